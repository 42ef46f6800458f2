// The levels of a level game, in the order of the rule script's "Level" blocks: level n is the
// n-th block. Each may name a trash layout dropped into the emptied well when the level starts,
// and carry a script run when it begins and one run when it ends. Filled once while the script
// loads; the well asks it when a level starts or ends.
#pragma once

#include "BUtlObjectVector.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"
#include "guMemory.h"

class BZynScript;
class BZynWell;

class BZynLevelManager {
public:
    GU_MEMORY_CLASS_OPERATORS

    struct SLevel {
        BUtlString name;
        BUtlString trash;  // trash layout name; empty when none
        BUtlSmartPointer<BZynScript> beginScript;
        BUtlSmartPointer<BZynScript> endScript;
    };

    static constexpr int INITIAL_LEVELS = 16;

    explicit BZynLevelManager(BZynWell& well);
    ~BZynLevelManager();
    BZynLevelManager(const BZynLevelManager&) = delete;
    BZynLevelManager& operator=(const BZynLevelManager&) = delete;

    // Appends a level of that name with no trash and no scripts; an empty name adds nothing.
    void AddLevel(const BUtlString& name);
    // The first level of that name (case ignored) takes the trash name or the script (releasing
    // the one it held). False when no level has the name.
    bool SetTrash(const BUtlString& level, const BUtlString& trash);
    bool SetBeginScript(const BUtlString& level, BUtlSmartPointer<BZynScript> script);
    bool SetEndScript(const BUtlString& level, BUtlSmartPointer<BZynScript> script);

    // For levels 1 to the number of levels: the well's grid inserts the level's trash layout (an
    // empty name when it has none). Other numbers do nothing.
    void InsertLevelTrash(unsigned int level);
    // For levels 1 to the number of levels: runs the level's begin (end) script on the well when
    // it has one. Other numbers do nothing.
    void RunBeginLevelScript(unsigned int level);
    void RunEndLevelScript(unsigned int level);

    int GetLevelCount() const { return m_Levels.Size(); }
    // Level number 1 to the count, or null.
    const SLevel* GetLevel(unsigned int level) const;

private:
    SLevel* Find(const BUtlString& name);

    BZynWell& m_Well;
    BUtlObjectVector<SLevel> m_Levels;
};
