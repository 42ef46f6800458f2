/*
 * Files scripts by event type or by name and runs them against the one well given at construction.
 * Execute finds a typed script through m_Index, not by a search, so a change to m_Scripts has to
 * be followed by IndexScripts. Each run first copies the script's smart pointer out of its table,
 * because a running script may start another one.
 */
#include "BZynScriptManager.h"

#include "BZynConvert.h"
#include "BZynWell.h"

BZynScriptManager::BZynScriptManager(BZynWell& well)
    : m_Well(well), m_Scripts(INITIAL_ENTRIES), m_CustomEvents(INITIAL_ENTRIES) {}

void BZynScriptManager::AddScript(EType type, BUtlSmartPointer<BZynScript> script) {
    int i = m_Scripts.Find(type);
    if (i >= 0) {
        if (script.GetPtr())
            m_Scripts.PairAt(i).second = script;
        else
            m_Scripts.Erase(type);
    } else if (script.GetPtr()) {
        m_Scripts.Append(type, script);
    }
    // Erasing can shift the entries behind the erased one, so the positions are indexed anew after
    // a change.
    IndexScripts();
}

// Positions are stored plus one so that 0 can mean none: a script at position 3 is stored as 4,
// and FindScript subtracts 1 to give 3, or -1 for an empty slot.
void BZynScriptManager::IndexScripts() {
    for (int16_t& entry : m_Index) entry = 0;
    // The first entry of a type is the one a search finds.
    for (int i = m_Scripts.Size() - 1; i >= 0; --i) {
        const EType type = m_Scripts.PairAt(i).first;
        if (type >= 0 && type <= LAST_TYPE) m_Index[type] = static_cast<int16_t>(i + 1);
    }
}

void BZynScriptManager::AddScript(const BUtlString& name, BUtlSmartPointer<BZynScript> script,
                                  ETriggerType trigger, BUtlSmartPointer<BZynExpression> expression) {
    BUtlString key = BUtlString::ToLowerCase(name);
    int i = m_CustomEvents.Find(key);
    if (i >= 0) {
        if (!script.GetPtr()) {
            m_CustomEvents.Erase(key);
            return;
        }
        SCustomEvent& event = m_CustomEvents.PairAt(i).second;
        event.script = script;
        event.trigger = trigger;
        event.expression = expression;
    } else if (script.GetPtr()) {
        SCustomEvent event;
        event.script = script;
        event.trigger = trigger;
        event.expression = expression;
        m_CustomEvents.Append(key, event);
    }
}

void BZynScriptManager::Execute(EType type) {
    const int i = FindScript(type);
    if (i < 0) return;
    // The run holds its own reference, so the script outlives a change of the table.
    BUtlSmartPointer<BZynScript> script = m_Scripts.PairAt(i).second;
    if (script.GetPtr()) script->Execute(m_Well);
}

void BZynScriptManager::Execute(const BUtlString& name) {
    int i = m_CustomEvents.Find(name);
    if (i < 0) return;
    const SCustomEvent& event = m_CustomEvents.PairAt(i).second;
    if (event.trigger != TRIGGER_MANUAL) return;
    BUtlSmartPointer<BZynScript> script = event.script;
    if (script.GetPtr()) script->Execute(m_Well);
}

void BZynScriptManager::TriggerTimeEvents(ETriggerType trigger, uint32_t seconds) {
    for (int i = 0; i < m_CustomEvents.Size(); ++i) {
        const SCustomEvent& event = m_CustomEvents.PairAt(i).second;
        if (event.trigger != trigger) continue;
        // Without an expression a timed event counts as due at second 0.
        float at = event.expression.GetPtr() ? event.expression->Evaluate(m_Well) : 0.0f;
        if (ZynFloatToUnsigned(at) != seconds) continue;
        BUtlSmartPointer<BZynScript> script = event.script;
        if (script.GetPtr()) script->Execute(m_Well);
    }
}

void BZynScriptManager::ClearAll() {
    m_Scripts.Clear();
    m_CustomEvents.Clear();
    // Without this the index would still name entries of the emptied table, and Execute would read
    // them.
    IndexScripts();
}
