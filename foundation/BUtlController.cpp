/*
 * Turns the raw values of a pad's input points into one word of game codes and sends its changes
 * as messages. The point callback stores each value and reports presses that may claim a player to
 * BUtlUserInput; it sends no input message itself. Update later builds the word from the stored
 * values and compares it with the last one sent, so a press that comes and goes between two
 * updates is not seen there. A pad must be bound through SetNativeController first, as an unbound
 * controller yields 0.
 */
#include "BUtlController.h"

#include "BMsgFactory.h"
#include "BMsgHandler.h"
#include "BMsgUserInput.h"
#include "BUtlUserInput.h"

namespace {

// A button counts as held above half travel; the stick counts as pushed beyond 0.2 of either end.
constexpr float kButtonDown = 0.5f;
constexpr float kStickLow = 0.2f;
constexpr float kStickHigh = 0.8f;

}  // namespace

BUtlController::BUtlController(unsigned int player) : m_InputMapping(16), m_Player(player) {
    // Left at 0, an axis that has not reported yet would lie below kStickLow and read as left or
    // down.
    m_Values[POINT_STICK_X] = 0.5f;  // the main stick at rest
    m_Values[POINT_STICK_Y] = 0.5f;
    InitMappingGC();
}

BUtlController::~BUtlController() {
    if (m_pNativeController) m_pNativeController->Release();
    m_pNativeController = nullptr;
}

void BUtlController::InitMappingGC() {
    MapInputToCode(POINT_DPAD_UP, INPUT_UP);
    MapInputToCode(POINT_DPAD_DOWN, INPUT_DOWN);
    MapInputToCode(POINT_DPAD_LEFT, INPUT_LEFT);
    MapInputToCode(POINT_DPAD_RIGHT, INPUT_RIGHT);
    MapInputToCode(POINT_TRIGGER_Z, INPUT_LEFT_TRIGGER);
    // L and R share one bit, so pressing one while the other is held does not change the word.
    MapInputToCode(POINT_TRIGGER_L, INPUT_HOLD);
    MapInputToCode(POINT_TRIGGER_R, INPUT_HOLD);
    MapInputToCode(POINT_MENU, INPUT_START);
    MapInputToCode(POINT_B, INPUT_ROTATE_CCW);
    MapInputToCode(POINT_A, INPUT_ROTATE_CW);
    MapInputToCode(POINT_Y, INPUT_HARD_DROP);
    MapInputToCode(POINT_X, INPUT_ROTATE_CCW);
    // Added to the entry made by the line before, so X carries 0x4200, both codes at once.
    MapInputToCode(POINT_X, INPUT_X);
}

// Codes accumulate: a second call for a point adds bits and does not replace the earlier ones.
void BUtlController::MapInputToCode(unsigned int point, EInput code) {
    int i = m_InputMapping.Find(point);
    if (i >= 0)
        m_InputMapping.PairAt(i).second |= code;
    else
        m_InputMapping.Append(point, code);
}

unsigned int BUtlController::Mapping(unsigned int point) const {
    int i = m_InputMapping.Find(point);
    return i >= 0 ? m_InputMapping.PairAt(i).second : 0;
}

void BUtlController::SetNativeController(IOrvController* controller) {
    if (m_Registered || !controller) return;
    if (controller != m_pNativeController) {
        controller->AddRef();
        if (m_pNativeController) m_pNativeController->Release();
        m_pNativeController = controller;
    }
    // Keeps the pad's full count, even when the loop below stops at MAX_POINTS.
    m_PointCount = controller->GetNumberOfInputPoints();
    for (unsigned int i = 0; i < m_PointCount && i < MAX_POINTS; ++i) {
        m_Points[i] = controller->GetInputPointByIndex(i);
        if (m_Points[i]) m_Points[i]->RegisterControllerInputPointCallback(this, i);
    }
    m_pMotor = controller->GetOutputPointByIndex(0);
    m_Registered = true;
}

void BUtlController::OnControllerInputPointChange(unsigned int point, float value) {
    if (point >= MAX_POINTS) return;
    // Stored before the notification below, so that code asking for the point's value from there
    // gets the new one.
    m_Values[point] = value;

    // Presses that may make this controller a player's.
    bool notify = false;
    bool start = false;
    switch (point) {
        case POINT_MENU:
            start = notify = value > kButtonDown;
            break;
        case POINT_DPAD_LEFT:
        case POINT_DPAD_RIGHT:
        case POINT_DPAD_DOWN:
        case POINT_DPAD_UP:
        case POINT_TRIGGER_R:
        case POINT_TRIGGER_L:
        case POINT_A:
        case POINT_B:
            notify = value > kButtonDown;
            break;
        case POINT_STICK_X:
        case POINT_STICK_Y:
            notify = value > kStickHigh || value < kStickLow;
            break;
        // X, Y and Z end here: their values count for the code word but do not notify.
        default:
            break;
    }
    // The test is on the level, not on the change: reports of 0.6 and then 0.9 for A notify twice.
    if (!notify) return;
    if (BUtlUserInput* input = BUtlUserInput::GetInstance()) input->ButtonPressed(this, start);
}

unsigned int BUtlController::GetEventStateGC() {
    unsigned int s = 0;
    if (m_Values[POINT_DPAD_UP] > kButtonDown) s |= Mapping(POINT_DPAD_UP);
    // The soft drop bit is added outside the mapping, so down gives 0x402 and remapping the point
    // does not remove it.
    if (m_Values[POINT_DPAD_DOWN] > kButtonDown) s |= Mapping(POINT_DPAD_DOWN) | INPUT_SOFT_DROP;
    if (m_Values[POINT_DPAD_LEFT] > kButtonDown) s |= Mapping(POINT_DPAD_LEFT);
    if (m_Values[POINT_DPAD_RIGHT] > kButtonDown) s |= Mapping(POINT_DPAD_RIGHT);

    // The stick borrows the D-pad's mappings and so follows any change to them. Exactly 0.2 or 0.8
    // still counts as rest.
    float x = m_Values[POINT_STICK_X];
    if (x < kStickLow) s |= Mapping(POINT_DPAD_LEFT);
    else if (x > kStickHigh) s |= Mapping(POINT_DPAD_RIGHT);
    float y = m_Values[POINT_STICK_Y];
    if (y > kStickHigh) s |= Mapping(POINT_DPAD_UP);
    else if (y < kStickLow) s |= Mapping(POINT_DPAD_DOWN) | INPUT_SOFT_DROP;

    // A gives 0x120, rotate and confirm together, and B gives 0x210; the reader picks the bit that
    // suits its context.
    if (m_Values[POINT_A] > kButtonDown) s |= Mapping(POINT_A) | INPUT_CONFIRM;
    if (m_Values[POINT_B] > kButtonDown) s |= Mapping(POINT_B) | INPUT_BACK;
    static const unsigned int kPlain[] = {POINT_Y, POINT_X, POINT_TRIGGER_Z, POINT_MENU, POINT_TRIGGER_L, POINT_TRIGGER_R};
    for (unsigned int point : kPlain)
        if (m_Values[point] > kButtonDown) s |= Mapping(point);
    return s;
}

unsigned int BUtlController::GetEventState(unsigned int, bool*) {
    if (!m_Registered) return 0;
    // Up with right comes back as 0x9 and leaves as 0x8; down with a side direction keeps both.
    unsigned int s = GetEventStateGC();
    // A diagonal with up counts as the side direction alone.
    if (s & (INPUT_LEFT | INPUT_RIGHT)) s &= ~static_cast<unsigned int>(INPUT_UP);
    return s;
}

void BUtlController::Update() {
    for (unsigned int event = 0; event < GetEventCount(); ++event) m_CurrentState = GetEventState(event, nullptr);
    if (!m_Connected) {
        // Sent on every update while the pad is away.
        m_LastState = 0;
        // With the last state at 0 this bit makes the comparison below differ each time, and codes
        // still held are sent as pressed again. Once such a word was sent, the first update after
        // reconnecting differs too and sends a word without the bit.
        m_CurrentState |= INPUT_DISCONNECTED;
    }
    // A change that found no message (its pool full) is sent at a later update.
    if (m_CurrentState != m_LastState && CreateInputMessage(m_CurrentState, m_LastState))
        m_LastState = m_CurrentState;
}

bool BUtlController::CreateInputMessage(unsigned int current, unsigned int last) {
    BMsgFactory* factory = BMsgFactory::GetInstance();
    BMsgHandler* handler = BMsgHandler::GetInstance();
    if (!factory || !handler) return false;
    BUtlSmartPointer<BMsgMessage> msg = factory->CreateMessage(BUtlString("BMsgUserInput"));
    if (!msg.GetPtr()) return false;
    BUtlSmartPointer<BMsgUserInput> input = BUtlSmartPointerCast<BMsgUserInput>(msg);
    // Must be set for each message, since the message's own Clear leaves the player id alone.
    input->SetPlayerID(static_cast<uint8_t>(m_Player));
    // From 0x4 to 0x104 pressed is 0x100 and held is 0x104. A release shows only as a bit missing
    // from held.
    input->pressed = current & ~last;
    input->held = current;
    // Sent last, because msg and input refer to the same message and its fields must be complete
    // by now.
    handler->Send(msg);
    return true;
}
