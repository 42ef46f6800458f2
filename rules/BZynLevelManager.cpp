/*
 * Keeps levels in a list that is filled by name and read by number. AddLevel must come before the
 * setters for that name, which fail otherwise. The trash and script calls look a number up through
 * GetLevel and do nothing for one out of range.
 */
#include "BZynLevelManager.h"

#include "BZynFindByName.h"
#include "BZynScript.h"
#include "BZynWell.h"
#include "BZynWellGrid.h"

BZynLevelManager::BZynLevelManager(BZynWell& well) : m_Well(well), m_Levels(INITIAL_LEVELS) {}

// Defined here, where BZynScript is a complete type, because destroying the levels releases their
// script pointers.
BZynLevelManager::~BZynLevelManager() = default;

void BZynLevelManager::AddLevel(const BUtlString& name) {
    if (name.GetLength() == 0) return;
    SLevel level;
    level.name = name;
    // A repeated name still takes the next number, but Find stops at the first, so the later level
    // can get no trash or scripts.
    m_Levels.Append(level);
}

BZynLevelManager::SLevel* BZynLevelManager::Find(const BUtlString& name) {
    uint32_t index = 0;
    if (!BZynFindByName(m_Levels, name, index)) return nullptr;
    return &m_Levels[static_cast<int>(index)];
}

bool BZynLevelManager::SetTrash(const BUtlString& level, const BUtlString& trash) {
    SLevel* found = Find(level);
    if (!found) return false;
    found->trash = trash;
    return true;
}

bool BZynLevelManager::SetBeginScript(const BUtlString& level, BUtlSmartPointer<BZynScript> script) {
    SLevel* found = Find(level);
    if (!found) return false;
    found->beginScript = script;
    return true;
}

bool BZynLevelManager::SetEndScript(const BUtlString& level, BUtlSmartPointer<BZynScript> script) {
    SLevel* found = Find(level);
    if (!found) return false;
    found->endScript = script;
    return true;
}

const BZynLevelManager::SLevel* BZynLevelManager::GetLevel(unsigned int level) const {
    // Zero must be turned away before the subtraction, where it would wrap; with three levels, 1
    // to 3 map to indexes 0 to 2.
    if (level < 1 || level > static_cast<unsigned int>(m_Levels.Size())) return nullptr;
    return &m_Levels[static_cast<int>(level - 1)];
}

void BZynLevelManager::InsertLevelTrash(unsigned int level) {
    if (const SLevel* found = GetLevel(level)) m_Well.GetWellGrid().AddTrash(found->trash);
}

void BZynLevelManager::RunBeginLevelScript(unsigned int level) {
    const SLevel* found = GetLevel(level);
    // The level keeps its reference while the script runs, whatever the script does.
    if (found && found->beginScript.GetPtr()) {
        BUtlSmartPointer<BZynScript> script = found->beginScript;
        script->Execute(m_Well);
    }
}

void BZynLevelManager::RunEndLevelScript(unsigned int level) {
    const SLevel* found = GetLevel(level);
    if (found && found->endScript.GetPtr()) {
        BUtlSmartPointer<BZynScript> script = found->endScript;
        script->Execute(m_Well);
    }
}
