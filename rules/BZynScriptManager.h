// A well's scripts: at most one script per event of play, and the named custom events, which run
// when a script or another player asks for them by name (manual) or at a whole second of game or
// level time.
#pragma once
#include <cstdint>

#include "BUtlMap.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"
#include "BZynExpression.h"
#include "BZynScript.h"

class BZynWell;

class BZynScriptManager {
public:
    enum EType : int32_t {
        GAME_START = 0,
        MINOS_PUSHED_OFF_TOP = 1,  // kept, never run
        LEVEL_START = 2,
        LEVEL_END = 3,
        PIECE_GENERATION = 4,
        MOVE_SUCCESSFUL = 5,
        MOVE_FAILED = 6,
        ROTATE_SUCCESSFUL = 7,
        ROTATE_FAILED = 8,
        HARD_DROP_START = 9,
        HARD_DROP_STEP = 10,
        SOFT_DROP_START = 11,
        SOFT_DROP_STEP = 12,
        FALL_STEP = 13,
        TOUCHDOWN = 14,
        LOCKDOWN = 15,
        ELIMINATE_LINE_COLLAPSED = 16,
        ELIMINATE_START_FALLING = 17,
        PRIMARY_ITERATOR = 18,
        SECONDARY_ITERATOR = 19,
        SOLIDIFY_ITERATOR = 20,
        GAME_SECOND = 21,
        LEVEL_SECOND = 22,
        ELIMINATE_GROUP_LANDED = 23,
        GRAVITY_GROUP_LANDED = 24,
        // 25 + 2p and 26 + 2p: begin and end script of phase p (0 generation .. 8 completion).
        PHASE_BEGIN = 25,
        PHASE_END = 26,
        LAST_TYPE = 42,
    };

    enum ETriggerType : int32_t {
        TRIGGER_MANUAL = 0,      // run by name
        TRIGGER_GAME_TIME = 1,   // at a whole second of game time
        TRIGGER_LEVEL_TIME = 2,  // at a whole second of level time
    };

    struct SCustomEvent {
        BUtlSmartPointer<BZynScript> script;
        ETriggerType trigger = TRIGGER_MANUAL;
        // The second a timed event fires at; null for manual events.
        BUtlSmartPointer<BZynExpression> expression;
    };

    static constexpr int INITIAL_ENTRIES = 32;

    static EType BeginScriptOf(int phase) { return static_cast<EType>(PHASE_BEGIN + 2 * phase); }
    static EType EndScriptOf(int phase) { return static_cast<EType>(PHASE_END + 2 * phase); }

    explicit BZynScriptManager(BZynWell& well);
    ~BZynScriptManager() { ClearAll(); }
    BZynScriptManager(const BZynScriptManager&) = delete;
    BZynScriptManager& operator=(const BZynScriptManager&) = delete;

    // A held type: a null script removes its entry, another replaces the script. A new type: a
    // null script is ignored, another is appended.
    void AddScript(EType type, BUtlSmartPointer<BZynScript> script);
    // The same for a named event (stored in lower case, compared ignoring case); a replacement
    // takes all three values.
    void AddScript(const BUtlString& name, BUtlSmartPointer<BZynScript> script, ETriggerType trigger,
                   BUtlSmartPointer<BZynExpression> expression);

    // Runs the type's script; nothing when it has none.
    void Execute(EType type);
    // Runs the first custom event of that name (case ignored) when it is manual; timed events and
    // unknown names do nothing.
    void Execute(const BUtlString& name);
    // In the order they were added, runs every game-time (level-time) event whose second, evaluated
    // now and truncated to an unsigned number, equals seconds.
    void TriggerGameTimeEvents(uint32_t seconds) { TriggerTimeEvents(TRIGGER_GAME_TIME, seconds); }
    void TriggerLevelTimeEvents(uint32_t seconds) { TriggerTimeEvents(TRIGGER_LEVEL_TIME, seconds); }

    // Releases every script and event and empties both tables.
    void ClearAll();

    bool HasScript(EType type) const { return FindScript(type) >= 0; }
    int GetScriptCount() const { return m_Scripts.Size(); }
    int GetCustomEventCount() const { return m_CustomEvents.Size(); }

private:
    void TriggerTimeEvents(ETriggerType trigger, uint32_t seconds);
    // Index of the type's entry, or -1: from the table for the types it covers.
    int FindScript(EType type) const {
        if (type >= 0 && type <= LAST_TYPE) return m_Index[type] - 1;
        return m_Scripts.Find(type);
    }
    // The table again after the entries changed.
    void IndexScripts();

    BZynWell& m_Well;
    BUtlMap<EType, BUtlSmartPointer<BZynScript>> m_Scripts;
    // By type 0 .. LAST_TYPE: index of its entry + 1, 0 for none.
    int16_t m_Index[LAST_TYPE + 1] = {};
    BUtlMap<BUtlString, SCustomEvent> m_CustomEvents;
};
