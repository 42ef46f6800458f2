/*
 * Turns player input, live or replayed from a demo table, into moves of the falling piece, and
 * drives the well it owns once per update. ProcessMsg only records what was pressed and held,
 * apart from hold swaps and soft drops, which reach the well at once; Update later turns those
 * latches into turns, shifts and hard drops before the well advances. Initialize has to succeed
 * before there is a well to play, and StartNewGame then seeds the random sequence from which the
 * well's own seeds are drawn.
 */
#include "BZynQEManager.h"

#include "BAppGame.h"
#include "BMioMinoManager.h"
#include "BMsgFactory.h"
#include "BZynDemoData.h"
#include "BFlwGameFlow.h"
#include "BMsgUserInput.h"
#include "BPltConfig.h"
#include "BZynConvert.h"
#include "BZynWell.h"
#include "BZynZHSParser.h"

// The manager whose Initialize ran last, or null once that one is destroyed; it is not an owning
// pointer.
BZynQEManager* qeMgr = nullptr;

namespace {

constexpr uint8_t USER_INPUT_CATEGORY = 4;
// The configuration's own default, for a configuration that could not be made.
constexpr float DEFAULT_FIRST_REPEAT_FACTOR = 3.0f;

}  // namespace

BZynQEManager::BZynQEManager(uint8_t player)
    : BMsgMessageListener(BUtlString("QEManagerListener")), m_PlayerID(player) {}

BZynQEManager::~BZynQEManager() {
    delete m_pWell;
    // Another manager may have taken over the pointer since, and then it must stay.
    if (qeMgr == this) qeMgr = nullptr;
}

bool BZynQEManager::InDemo() {
    BAppGame* game = BAppGame::GetInstance();
    BFlwGameFlow* flow = game ? game->GetGameFlow() : nullptr;
    return flow && flow->GetCurrentState() == FLOW_STATE_DEMO;
}

// Whole milliseconds between repeats, rounded down and never below MIN_REPEAT_DELAY: 30 per second
// gives 33 unless the minimum is larger. A rate of 0 gives the minimum, not an endless wait.
uint32_t BZynQEManager::DelayFromRate(uint32_t perSecond) {
    const uint32_t delay = perSecond ? 1000u / perSecond : 0u;
    return delay <= MIN_REPEAT_DELAY ? MIN_REPEAT_DELAY : delay;
}

// Takes ownership and deletes the previous well. Passing the current well again must change
// nothing, or it would be deleted while still in use.
void BZynQEManager::SetWell(BZynWell* well) {
    if (well == m_pWell) return;
    delete m_pWell;
    m_pWell = well;
}

// The old well is dropped first, so a well present after parsing is one installed during it. On
// failure no well remains and m_Environment keeps its former value.
bool BZynQEManager::Initialize(EZentriEnvironment environment, bool alternate, uint32_t level) {
    SetWell(nullptr);
    qeMgr = this;
    BZynZHSParser* parser = BZynZHSParser::GetInstance();
    const bool parsed = parser && parser->ParseZHS(environment, alternate);
    if (!parsed || !m_pWell) {
        SetWell(nullptr);
        return false;
    }
    m_pWell->SetLevel(level);
    m_pWell->SetEnvironment(environment);
    m_Environment = environment;
    return true;
}

void BZynQEManager::ClearInput() {
    m_PreviousHeld = 0;
    m_LeftLatch = m_RightLatch = m_RotateCCWLatch = m_RotateCWLatch = m_HardDropLatch = false;
}

void BZynQEManager::StartNewGame(uint32_t seed) {
    ClearInput();
    m_ShiftAccumulator = 0;
    m_RotateAccumulator = 0;
    if (InDemo()) {
        // The demo replays recorded input, so its game is always dealt from seed 0.
        if (m_Environment >= ENVIRONMENT_ZENTRI && m_Environment <= ENVIRONMENT_FUSION) {
            m_Random.Seed(0, 0xFFFFFFFFu);
            m_DemoRecords = BZynGetDemoTable(m_Environment, &m_DemoRecordCount);
        }
    } else {
        m_Random.Seed(seed, 0xFFFFFFFFu);
    }
    if (!m_pWell) return;
    m_pWell->SetDropStyle(DROP_NORMAL);
    m_pWell->NewGame(m_Random.Rand(-1));
}

// Draws on from the sequence seeded by StartNewGame without reseeding, so the levels of a game
// follow from its seed.
void BZynQEManager::StartNewLevel() {
    if (m_pWell) m_pWell->NewLevel(m_Random.Rand(-1));
}

// Input is forgotten both on pausing and on resuming, so a key held across the pause does not go
// on repeating by itself. StartNewGame does not lift the stop; PauseGame(false) does.
void BZynQEManager::PauseGame(bool pause) {
    m_Stopped = pause;
    ClearInput();
    if (m_pWell) m_pWell->SetDropStyle(DROP_NORMAL);
}

void BZynQEManager::GameOver() {
    PauseGame(true);
}

void BZynQEManager::FireCustomScript(const BUtlString& name) {
    if (m_pWell) m_pWell->GetScriptManager().Execute(name);
}

void BZynQEManager::SetRank(uint32_t rank) {
    if (rank < 1 || rank > 15 || !m_pWell) return;
    m_pWell->GetProperties().SetValue(static_cast<float>(rank), EXP_RANK);
}

// Returns true when the message was this player's input, even if it was ignored because play is
// stopped. During a demo live input is refused, and force lets the replayed records through.
bool BZynQEManager::ProcessMsg(const BUtlSmartPointer<BMsgMessage>& msg, bool force) {
    if (!force && InDemo()) return false;
    BMsgMessage* message = msg.GetPtr();
    if (!message || message->GetCatagoryID() != USER_INPUT_CATEGORY || message->GetPlayerID() != m_PlayerID)
        return false;
    if (m_Stopped) return true;
    const BMsgUserInput* input = static_cast<const BMsgUserInput*>(message);
    const uint32_t pressed = input->pressed;
    const uint32_t held = input->held;
    const uint32_t previous = m_PreviousHeld;
    // A press counts as new only if the previous message did not already report the key as held.
    // The latch outlives the key's release, so a tap shorter than one update still acts.
    auto isNew = [&](uint32_t bit) { return (pressed & bit) && !(previous & bit); };
    if (isNew(INPUT_LEFT)) m_LeftLatch = true;
    if (isNew(INPUT_RIGHT)) m_RightLatch = true;
    if (isNew(INPUT_ROTATE_CCW)) m_RotateCCWLatch = true;
    if (isNew(INPUT_ROTATE_CW)) m_RotateCWLatch = true;
    if ((pressed & INPUT_HOLD) && m_pWell) m_pWell->SwapHoldPiece();

    const bool hardDropPress = (pressed & INPUT_HARD_DROP) || ((pressed & INPUT_UP) && m_UpIsHardDrop);
    if (hardDropPress && !(pressed & (INPUT_LEFT | INPUT_RIGHT))) {
        // A hard drop together with a new sideways press is taken as a soft-drop decision.
        if (!(previous & INPUT_HARD_DROP)) m_HardDropLatch = true;
    } else if (m_pWell) {
        if (pressed & INPUT_SOFT_DROP)
            m_pWell->SetDropStyle(DROP_SOFT);
        else if (m_pWell->GetDropStyle() != DROP_NORMAL && !(held & INPUT_SOFT_DROP))
            m_pWell->SetDropStyle(DROP_NORMAL);
    }
    m_PreviousHeld = held;
    return true;
}

// Counterclockwise wins when both turns are wanted. A new press turns at once and restarts the
// timer; a held key then turns at most once per update, carrying the surplus time over. Needs a
// well, which Update has checked.
void BZynQEManager::UpdateRotation(uint32_t ms) {
    bool* latch = nullptr;
    bool clockwise = false;
    if (m_RotateCCWLatch || (m_PreviousHeld & INPUT_ROTATE_CCW)) {
        latch = &m_RotateCCWLatch;
    } else if (m_RotateCWLatch || (m_PreviousHeld & INPUT_ROTATE_CW)) {
        latch = &m_RotateCWLatch;
        clockwise = true;
    } else {
        return;
    }
    if (*latch) {
        m_pWell->RotateActivePiece(clockwise, true);
        m_RotateAccumulator = 0;
        *latch = false;
        return;
    }
    m_RotateAccumulator += ms;
    if (m_RotateAccumulator >= m_RotationDelay) {
        m_pWell->RotateActivePiece(clockwise, true);
        m_RotateAccumulator -= m_RotationDelay;
    }
}

// One step for a new press, then repeats while held. With a movement delay of 50 ms and a factor
// of 3, the first repeat comes after 150 ms and later ones every 50 ms; at 160 ms the spare 10 ms
// count toward the next.
void BZynQEManager::Shift(int direction, bool& latch, bool& ownPending, bool& otherPending, uint32_t ms) {
    if (latch) {
        m_pWell->ShiftActivePiece(direction);
        m_ShiftAccumulator = 0;
        latch = false;
        // Taking over from the other direction while it was already repeating keeps the short
        // interval.
        if (!otherPending) ownPending = false;
        otherPending = true;
        return;
    }
    m_ShiftAccumulator += ms;
    uint32_t threshold = m_MovementDelay;
    if (ownPending) {
        const BPltConfig* config = BPltConfig::GetInstance();
        const float factor = config ? config->GetFirstRepeatFactor() : DEFAULT_FIRST_REPEAT_FACTOR;
        threshold = ZynFloatToUnsigned(static_cast<float>(m_MovementDelay) * factor);
    }
    if (m_ShiftAccumulator >= threshold) {
        m_pWell->ShiftActivePiece(direction);
        m_ShiftAccumulator -= threshold;
        ownPending = false;
    }
}

// Left wins while both are held, and a latched right press waits until left is released. With
// neither wanted, both directions get their long first wait back.
void BZynQEManager::UpdateShift(uint32_t ms) {
    if (m_LeftLatch || (m_PreviousHeld & INPUT_LEFT))
        Shift(-1, m_LeftLatch, m_LeftFirstRepeatPending, m_RightFirstRepeatPending, ms);
    else if (m_RightLatch || (m_PreviousHeld & INPUT_RIGHT))
        Shift(+1, m_RightLatch, m_RightFirstRepeatPending, m_LeftFirstRepeatPending, ms);
    else
        m_LeftFirstRepeatPending = m_RightFirstRepeatPending = true;
}

// Each record waits for its frame count before it is delivered: with frames 3, three updates count
// up and the fourth delivers. After the last record its held keys stay in force.
void BZynQEManager::PlayDemo() {
    if (m_DemoRecordIndex >= m_DemoRecordCount || !m_DemoRecords) return;
    const SZynDemoRecord& record = m_DemoRecords[m_DemoRecordIndex];
    if (m_DemoFrameCounter != static_cast<int>(record.frames)) {
        ++m_DemoFrameCounter;
        return;
    }
    BMsgFactory* factory = BMsgFactory::GetInstance();
    BUtlSmartPointer<BMsgMessage> msg = factory ? factory->CreateMessage(BUtlString("BMsgUserInput")) : BUtlSmartPointer<BMsgMessage>();
    BMsgUserInput* input = static_cast<BMsgUserInput*>(msg.GetPtr());
    // With the input pool full the record waits for the next update, so the demo stays in step.
    if (!input) return;
    // ProcessMsg compares player ids, so only a manager for player 0 accepts the replayed input.
    input->SetPlayerID(0);
    input->pressed = record.pressed;
    input->held = record.held;
    ProcessMsg(msg, true);
    if (BMioMinoManager* minos = BMioMinoManager::GetInstance())
        if (BMioMino* mino = minos->GetMino()) mino->DemoPercieve(input);
    ++m_DemoRecordIndex;
    m_DemoFrameCounter = 0;
}

// Demo input goes first so that it acts in the same update. The hard drop style lasts for a single
// well update, then gives way to soft drop if that key is held, otherwise to normal.
void BZynQEManager::Update(uint32_t ms) {
    if (m_Stopped || !m_pWell) return;
    if (InDemo()) PlayDemo();
    UpdateRotation(ms);
    UpdateShift(ms);
    if (m_HardDropLatch) m_pWell->SetDropStyle(DROP_HARD);
    m_pWell->Update(static_cast<int>(ms));
    if (m_HardDropLatch) {
        if (m_PreviousHeld & INPUT_SOFT_DROP)
            m_pWell->SetDropStyle(DROP_SOFT);
        else if (m_pWell->GetDropStyle() != DROP_NORMAL)
            m_pWell->SetDropStyle(DROP_NORMAL);
        m_HardDropLatch = false;
    }
}
