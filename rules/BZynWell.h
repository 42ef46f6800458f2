// The whole game state of one player and the machine that plays it. A piece's turn is a cycle
// of phases (generation, falling, lock, pattern, iterate, eliminate, solidify, gravity,
// completion); the well steps the current phase on every update, runs the rule script of each
// event through its script manager and takes every tunable time from its expression manager. It
// never draws: everything the player sees is announced with messages that carry its player id.
#pragma once
#include <cstdint>

#include "BMsgFactory.h"
#include "BMsgHandler.h"
#include "BUtlMap.h"
#include "BUtlObjectQueue.h"
#include "BUtlPoint2D.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"
#include "BZynCascade.h"
#include "BZynExpressionManager.h"
#include "BZynLevelManager.h"
#include "BZynMinoTypes.h"
#include "BZynPieceMotion.h"
#include "BZynPattern.h"
#include "BZynPolyminos.h"
#include "BZynPropertyManager.h"
#include "BZynScriptManager.h"
#include "BZynTetraminoQueue.h"
#include "BZynTetraminoTypes.h"
#include "BZynWellGrid.h"
#include "EZentriEnvironment.h"
#include "EZynPhase.h"
#include "IZynExpressionContext.h"
#include "IZynPatternWell.h"
#include "SZynMino.h"
#include "SZynShape.h"
#include "guMemory.h"

class BZynWell : public IZynExpressionContext, public IZynPatternWell {
public:
    GU_MEMORY_CLASS_OPERATORS

    // Script runs nested deeper than this (custom events running themselves or each other) are
    // dropped.
    static constexpr int MAX_SCRIPT_DEPTH = 16;
    // Runs nested under one outermost run. The depth cap alone lets a script that starts several
    // runs of itself fan out (k runs per level give k^16); past this budget nested runs are dropped.
    static constexpr int MAX_NESTED_RUNS = 4096;
    static constexpr int SHOWN_NEXT_CAPACITY = 8;
    static constexpr int RECORDED_PATTERN_CAPACITY = 16;
    static constexpr int PATTERN_CAPACITY = 16;
    static constexpr int SHAPE_CAPACITY = 8;

    BZynWell(uint8_t columns, uint8_t rows, uint8_t player);
    ~BZynWell() override;
    BZynWell(const BZynWell&) = delete;
    BZynWell& operator=(const BZynWell&) = delete;

    // Property 1 := level.
    void SetLevel(uint32_t level);

    // One step of play: the game and level clocks advance (running the whole-second scripts and
    // timed events), then the current phase's handler runs.
    void Update(int ms);

    // A new game: the properties start afresh (the rank and, in a level game, the level kept),
    // the game-start script runs, then the well is reset.
    void NewGame(uint32_t seed);
    // A new level: the level clock restarts; a level game also resets the well.
    void NewLevel(uint32_t seed);
    // Empties the board and the playframe, deals the pieces afresh from the seed and starts a
    // resolution cycle over the (possibly pre-filled) board.
    void Reset(uint32_t seed);
    // Ends the game at once and tells the world. The machine stays stopped until the next Reset;
    // a second end before then changes nothing and sends nothing.
    void EndGame(bool won);

    // Leaves the current phase (its end script runs) and enters the new one: its timings are
    // loaded and its begin script runs. Nothing once the game has ended.
    void ChangePhases(EZynPhase phase);
    // Changes how the falling piece drops; nothing while a hard drop is under way.
    void SetDropStyle(EZynDropStyle style);

    // Player input on the active piece: a shift by one column (-1 left, +1 right) or a quarter
    // turn with the piece type's kicks, in the falling and lock phases and not during a hard drop.
    // True when the piece moved. A move the board refuses runs the failed script; outside those
    // phases and during a hard drop nothing runs.
    bool ShiftActivePiece(int direction);
    bool RotateActivePiece(bool clockwise, bool notify);
    bool SwapHoldPiece();
    // Shows or hides the playframe's hold and next lists.
    void SetHoldPiece(bool show);
    void SetNextPiece(bool show);
    // The ghost shows where the active piece would land; transparency 0.0-1.0.
    void SetGhostPiece(bool on, float transparency);
    void UpdateGhostPiece(bool notify, bool smooth, bool clockwise);
    // The next piece of the queue comes into play.
    void PopTetraminoQueue();
    // The queue changed from that position on (a sequence inserted, pieces drawn anew): when the
    // next list shows that position it is shown afresh from the queue.
    void QueueChangedFrom(uint32_t position);

    // Script services.
    // Pushes the board up by the named trash layout's height and lays the layout in.
    void AddTrash(const BUtlString& name);
    // Pushes the board up count rows of garbage (the template mixed before each row with mix).
    void AddGarbage(uint8_t count, bool mix);
    // Records a place for the named pattern's next search, or (immediate) tests it there at once
    // with the result in property 50.
    void MatchPattern(const BUtlString& name, uint8_t x, uint8_t y, bool immediate);
    // Tests the named shape at once; the result in property 50.
    void MatchShape(const BUtlString& name, uint8_t x, uint8_t y);
    // Rebuilds the polyminos from the board.
    void CreatePolyminos() { m_Polyminos.CreatePolyminos(); }

    // A run that works on minos (a mino script, a pattern match) has a fresh block-group id for
    // the minos it changes and, for mino scripts, a current cell. BeginStampedRun takes the id
    // and gives what it replaced, for EndStampedRun to put back.
    struct SStamp {
        uint32_t stamp = 0;
        bool iterating = false;
    };
    SStamp BeginStampedRun();
    void EndStampedRun(const SStamp& previous);
    // The cell mino scripts work on (null off the board).
    void SetCurrentMino(uint8_t column, uint8_t row) override { m_Polyminos.SetCurrentMino(column, row); }
    // The current cell while a stamped run works on one; null otherwise.
    WellSpace* GetCurrentCell() const { return m_Iterating ? m_Polyminos.GetCurrentCell() : nullptr; }
    uint32_t GetCurrentStamp() const { return m_CurrentStamp; }

    // The patterns in script order; the pattern phase searches with one per step.
    void AddPattern(BUtlSmartPointer<BZynPattern> pattern);
    int GetPatternCount() const { return m_Patterns.Size(); }
    // The shape of that name (case ignored), added empty (hotspot 0, 0, no points) when new.
    SZynShape& GetShape(const BUtlString& name);
    // A script asks for the same iterator pass again on the next step.
    void SetRepeatIteration(bool repeat) { m_RepeatIteration = repeat; }
    int GetIteratorStep() const { return m_IteratorStep; }
    bool GetGroupEventPending() const { return m_GroupEventPending; }

    // What pattern searches read of the well.
    const IZynExpressionContext& GetExpressionContext() const override { return *this; }
    const SZynShape* FindShape(const BUtlString& name) const override;
    void RunPatternScript(const BZynPattern& pattern, EPatternScript script) override;

    // Nesting of script runs: EnterScript gives false (with a soft error) when one more run would
    // exceed MAX_SCRIPT_DEPTH, or MAX_NESTED_RUNS under the current outermost run; every true is
    // paired with one LeaveScript.
    bool EnterScript();
    void LeaveScript() { --m_ScriptDepth; }

    // A new message of class T, registered under name, addressed from this well's player; null
    // when the factory gives none (unknown class, full pool). Send skips a null message.
    template <class T>
    T* CreateMessage(const char* name, BUtlSmartPointer<BMsgMessage>& msg) const {
        BMsgFactory* factory = BMsgFactory::GetInstance();
        msg = factory ? factory->CreateMessage(BUtlString(name)) : BUtlSmartPointer<BMsgMessage>();
        if (!msg.GetPtr()) return nullptr;
        msg->SetPlayerID(m_PlayerID);
        return static_cast<T*>(msg.GetPtr());
    }
    static void Send(const BUtlSmartPointer<BMsgMessage>& msg) {
        if (!msg.GetPtr()) return;
        if (BMsgHandler* handler = BMsgHandler::GetInstance()) handler->Send(msg);
    }

    // What expressions read.
    const BZynPropertyManager& GetProperties() const override { return m_Properties; }
    const BZynMinoTypes& GetMinoTypes() const override { return m_MinoTypes; }
    const BZynTetraminoTypes& GetTetraminoTypes() const override { return m_TetraminoTypes; }
    uint8_t GetRowCount() const override { return m_Rows; }
    bool GetCurrentMino(uint8_t& column, uint8_t& row, int& minoType) const override;
    const SZynTetramino& GetActivePiece() const override { return m_ActivePiece; }

    // The loader's setters and getters.
    BZynPropertyManager& GetProperties() { return m_Properties; }
    BZynMinoTypes& GetMinoTypes() { return m_MinoTypes; }
    BZynTetraminoTypes& GetTetraminoTypes() { return m_TetraminoTypes; }
    BZynScriptManager& GetScriptManager() { return m_Scripts; }
    BZynExpressionManager& GetExpressionManager() { return m_Expressions; }
    SZynTetramino& GetActivePiece() { return m_ActivePiece; }
    BZynWellGrid& GetWellGrid() override { return m_Grid; }
    const BZynWellGrid& GetWellGrid() const { return m_Grid; }
    BZynTetraminoQueue& GetTetraminoQueue() { return m_Queue; }
    BZynPolyminos& GetPolyminos() { return m_Polyminos; }
    BZynLevelManager& GetLevelManager() { return m_Levels; }
    const SZynTetramino& GetHoldPiece() const { return m_HoldPiece; }
    uint8_t GetHeight() const { return m_Rows; }
    uint8_t GetWidth() const { return m_Columns; }
    void SetStartLocation(int8_t x, int8_t y) { m_StartLocation = SZynPoint(x, y); }
    const SZynPoint& GetStartLocation() const { return m_StartLocation; }
    void PiecesFallSmoothly(bool smooth) { m_PiecesFallSmoothly = smooth; }
    void SetMovementRestartsLockPhase(bool restarts) { m_MovementRestartsLock = restarts; }
    bool GetMovementRestartsLockPhase() const { return m_MovementRestartsLock; }
    void SetGravityEnabled(bool enabled) { m_GravityEnabled = enabled; }
    bool GetGravityEnabled() const { return m_GravityEnabled; }
    void CollapseEmptyLines(bool collapse) { m_CollapseEmptyLines = collapse; }
    void SetPrimaryIteratorTags(uint32_t tags) { m_PrimaryIteratorTags = tags; }
    void SetSecondaryIteratorTags(uint32_t tags) { m_SecondaryIteratorTags = tags; }
    void SetSolidifyIteratorTags(uint32_t tags) { m_SolidifyIteratorTags = tags; }
    void SetStickyBetweenPieces(bool sticky) { m_Polyminos.SetStickyBetweenPieces(sticky); }
    void SetLevelGame(bool levels) { m_LevelGame = levels; }
    bool IsLevelGame() const { return m_LevelGame; }
    void SetPatternPhaseEnabled(bool enabled) { m_PatternPhaseEnabled = enabled; }
    bool GetPatternPhaseEnabled() const { return m_PatternPhaseEnabled; }
    void SetEnvironment(EZentriEnvironment environment) {
        m_Environment = environment;
        m_Polyminos.SetEnvironment(environment);
    }
    EZentriEnvironment GetEnvironment() const { return m_Environment; }
    void SetSmoothOption(bool smooth) { m_SmoothOption = smooth; }
    void SetBounceOption(bool bounce) { m_BounceOption = bounce; }

    // State of play.
    uint8_t GetPlayerID() const { return m_PlayerID; }
    EZynPhase GetPhase() const { return m_Phase; }
    uint32_t GetPhaseClock() const { return m_PhaseClock; }
    uint32_t GetStepsInPhase() const { return m_StepsInPhase; }
    EZynDropStyle GetDropStyle() const { return m_DropStyle; }
    bool GetDropStyleChanged() const { return m_DropStyleChanged; }
    bool IsHardDropUnderWay() const { return m_HardDropUnderWay; }
    bool IsGameWon() const { return m_GameWon; }
    // EndGame has run since the last Reset.
    bool HasGameEnded() const { return m_GameEnded; }
    void SetNextLevelRequest() { m_NextLevelRequest = true; }
    bool GetNextLevelRequest() const { return m_NextLevelRequest; }
    void SetGridChanged() { m_GridChanged = true; }
    bool GetGridChanged() const { return m_GridChanged; }
    bool GetGhostOn() const { return m_GhostOn; }
    uint32_t GetGhostGroupId() const { return m_GhostGroupId; }
    uint32_t GetHoldGroupId() const { return m_HoldGroupId; }
    bool GetHoldUsed() const { return m_HoldUsed; }
    void SetGhostGroupId(uint32_t id) { m_GhostGroupId = id; }
    uint8_t GetGhostTransparency() const { return m_GhostTransparency; }
    int GetShownNextCount() const { return m_ShownNextPieces.Size(); }
    int GetRecordedPatternCount() const { return m_RecordedPatterns.Size(); }
    const BUtlPair<BUtlString, BUtlPoint2D<uint8_t>>& GetRecordedPattern(int i) const {
        return m_RecordedPatterns.PairAt(i);
    }
    // The timings loaded when their phases began, in milliseconds.
    uint32_t GetGenerationTime() const { return m_GenerationTime; }
    uint32_t GetFallInterval() const { return m_FallInterval; }
    uint32_t GetSoftDropInterval() const { return m_SoftDropInterval; }
    uint32_t GetHardDropInterval() const { return m_HardDropInterval; }
    uint32_t GetLockDuration() const { return m_LockDuration; }
    uint32_t GetEliminateInterval() const { return m_EliminateInterval; }
    uint32_t GetGravityInterval() const { return m_GravityInterval; }

    // The phase clock read as signed milliseconds: handlers that wait "until above 0" or compare
    // with an interval do so signed, so a clock set below zero counts as a delay still to come.
    int32_t GetSignedPhaseClock() const { return static_cast<int32_t>(m_PhaseClock); }
    // A timing the signed clock cannot pass (a huge or infinite rule value, saturated to
    // 4294967295 ms) is never reached: what it times does not happen within the game.
    static constexpr uint32_t TIMING_NEVER = INT32_MAX;
    bool PhaseClockReached(uint32_t interval) const {
        return interval < TIMING_NEVER && GetSignedPhaseClock() >= static_cast<int32_t>(interval);
    }
    bool PhaseClockPassed(uint32_t duration) const {
        return duration < TIMING_NEVER && GetSignedPhaseClock() > static_cast<int32_t>(duration);
    }

    // Runs the script of an event. False when the handler that asked must stop: the game has
    // ended, or the script changed the phase.
    bool RunScript(BZynScriptManager::EType type);

private:
    // The phase handlers, one step each.
    void UpdatePhase(int ms);
    void UpdateGenerationPhase(int ms);
    void UpdateFallingPhase(int ms);
    void UpdateLockPhase(int ms);
    // One step of the lock phase: the piece falls again when it can, else locks when expired.
    void StepLockPhase(bool expired);
    void UpdatePatternPhase(int ms);
    void UpdateIteratePhase(int ms);
    void UpdateEliminatePhase(int ms);
    void UpdateSolidifyPhase(int ms);
    void UpdateGravityPhase(int ms);
    void UpdateCompletionPhase(int ms);
    // Game or level clock (property 4 or 5) forward by ms; at each new whole second its script
    // and timed events run.
    void AdvanceClock(EZynExpType property, int ms, BZynScriptManager::EType secondScript, bool game);
    void ServeCheatTriggers();
    void ResetPhaseState();
    // Sends a position message for the active piece.
    void SendActivePosition(int clockwise);
    // A create message of one block group (minos may be null: none).
    void SendCreate(uint32_t id, uint8_t alpha, const SZynPoint& position,
                    const BUtlObjectVector<SZynMino>* minos, bool visible = true);
    // Creates and pushes next-list pieces until the list shows six.
    void FillNextList();
    // Fixes the active piece into the board and removes its ghost; the lock phase (clearGridChanged)
    // forgets the cycle's grid changes first.
    void LockActivePiece(bool clearGridChanged);
    // A push (with id and visibility) or pop of the next list (0) or the hold list (1).
    void SendList(bool push, int list, uint32_t id, bool visible);
    void SendVisible(uint32_t target, bool visible);
    // Moves every polymino and its records up rows (the board was pushed up under them).
    void RaisePolyminos(uint8_t rows);
    // One search of the pattern (the whole board, or from one cell) with a fresh stamp.
    bool RunStampedMatch(BZynPattern& pattern, bool whole, uint8_t x, uint8_t y);
    // Runs the script once with a fresh stamp for each mino (in cell order, bottom row first)
    // whose type carries one of the tags (any type for 0), that mino being the current one.
    // False when the handler must stop: the game ended or a script changed the phase.
    bool IterateMinos(uint32_t tags, BZynScriptManager::EType script);
    // The eliminate phase's first step: the marked minos go and the lines they empty are noted.
    void BeginElimination();
    // Tells the playframe that the groups move one row down over interval milliseconds.
    void SendMoveDown(const BUtlObjectVector<uint32_t>& ids, uint32_t interval) const;

    uint8_t m_PlayerID;
    uint8_t m_Columns;
    uint8_t m_Rows;
    BZynWellGrid m_Grid;
    SZynTetramino m_ActivePiece;
    // Where a turn puts the active piece; a member so that its minos keep their storage.
    BZynPieceMotion::SRotation m_Turn;
    SZynTetramino m_HoldPiece;
    BUtlObjectQueue<uint32_t> m_ShownNextPieces;
    BZynTetraminoTypes m_TetraminoTypes;
    BZynMinoTypes m_MinoTypes;
    BZynTetraminoQueue m_Queue;
    BZynPolyminos m_Polyminos;
    SZynPoint m_StartLocation;
    uint32_t m_FallInterval = 0;
    uint32_t m_SoftDropInterval = 0;
    uint32_t m_HardDropInterval = 0;
    uint32_t m_EliminateInterval = 0;
    uint32_t m_GravityInterval = 0;
    bool m_GravityEnabled = false;
    EZynDropStyle m_DropStyle = DROP_NORMAL;
    bool m_DropStyleChanged = false;
    EZynPhase m_Phase = PHASE_NONE;
    uint32_t m_PhaseClock = 0;
    uint32_t m_GenerationTime = 0;
    uint32_t m_LockDuration = 0;
    bool m_GridChanged = false;
    bool m_GameWon = false;
    bool m_LevelGame = false;
    BZynPropertyManager m_Properties;
    BZynScriptManager m_Scripts;
    BZynExpressionManager m_Expressions;
    BZynLevelManager m_Levels;
    bool m_MovementRestartsLock = false;
    BUtlMap<BUtlString, BUtlPoint2D<uint8_t>> m_RecordedPatterns;
    bool m_Iterating = false;
    bool m_CollapseEmptyLines = true;
    int m_IteratorStep = 1;
    uint32_t m_PrimaryIteratorTags = 0;
    uint32_t m_SecondaryIteratorTags = 0;
    uint32_t m_SolidifyIteratorTags = 0;
    bool m_RepeatIteration = false;
    uint32_t m_StepsInPhase = 0;
    bool m_PatternPhaseEnabled = true;
    bool m_PiecesFallSmoothly = false;
    bool m_GroupEventPending = false;
    bool m_NextLevelRequest = false;
    bool m_GhostOn = false;
    uint32_t m_GhostGroupId = 0;
    uint32_t m_HoldGroupId = 0;
    uint8_t m_GhostTransparency = 0;
    bool m_HoldShown = true;
    bool m_HoldUsed = false;
    bool m_NextShown = true;
    bool m_SmoothOption = false;
    bool m_BounceOption = false;
    uint32_t m_CurrentStamp = 0;
    EZentriEnvironment m_Environment = ENVIRONMENT_NONE;
    bool m_HardDropUnderWay = false;
    float m_LockTime = 0.0f;
    // Set by EndGame, cleared by Reset: nothing of the machine moves in between.
    bool m_GameEnded = false;
    // Counts phase changes and game ends, so a handler can tell whether a script it ran moved the
    // machine on.
    uint32_t m_PhaseSerial = 0;
    int m_ScriptDepth = 0;
    int m_NestedRuns = 0;  // runs entered under the current outermost run
    BUtlObjectVector<BUtlSmartPointer<BZynPattern>> m_Patterns;
    BUtlMap<BUtlString, SZynShape> m_Shapes;
    BZynCascade m_Cascade;
    BUtlObjectVector<uint32_t> m_WorkIds;  // the groups a step clears or moves
    uint32_t m_ClearedPieceGroup = 0;      // the landed piece whose group the playframe cleared
};
