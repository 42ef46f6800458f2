/*
 * Carries out single script commands on the well. Execute picks the action by m_Type and takes its
 * operands from the child expressions, m_Constant and m_String, then changes the well's
 * properties, queue or grid, or sends a message. Values are worked out at the moment of execution,
 * so a command sees what earlier commands changed. The command owns its children, and IF is the
 * one kind whose return value carries an answer.
 */
#include "BZynCommand.h"

#include "BMsgMood.h"
#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BZynConvert.h"
#include "BZynExpression.h"
#include "BZynWell.h"

namespace {

constexpr int MIN_MOOD = -5;
constexpr int MAX_MOOD = 5;

// Keeps the low eight bits, so values wrap instead of saturating: a converted 300 becomes 300 -
// 256 = 44.
uint8_t ByteValue(float value) {
    return static_cast<uint8_t>(ZynFloatToUnsigned(value) & 0xFFu);
}

// A mino a script changed counts as a block group of its own and joins polyminos anew.
void ChangeMino(WellSpace& cell, BZynWell& well, int minoType) {
    // The mark is left as it was, so a cell marked for removal stays marked after its type
    // changes.
    cell.minoType = minoType;
    cell.groupId = static_cast<int>(well.GetCurrentStamp());
    cell.polyminoId = -1;
    well.SetGridChanged();
}

}  // namespace

BZynCommand::~BZynCommand() {
    // The loop variable is a reference so that the slot itself is nulled; empty slots are
    // harmless, as deleting null does nothing.
    for (BZynExpression*& child : m_pChildren) {
        delete child;
        child = nullptr;
    }
}

// On true the command owns the child and will delete it; on false the index was out of range and
// the child is still the caller's. A null child empties the slot.
bool BZynCommand::SetChild(BZynExpression* child, unsigned int index) {
    if (index >= CHILD_COUNT) return false;
    // Setting the same child again must not delete it, or the slot would keep a dangling pointer.
    if (m_pChildren[index] != child) {
        delete m_pChildren[index];
        m_pChildren[index] = child;
    }
    return true;
}

// A missing child counts as 0. The index is not checked, so callers must keep it below
// CHILD_COUNT.
float BZynCommand::Value(unsigned int index, const BZynWell& well) const {
    return m_pChildren[index] ? m_pChildren[index]->Evaluate(well) : 0.0f;
}

void BZynCommand::SendSound(BZynWell& well, int command) const {
    BUtlSmartPointer<BMsgMessage> msg;
    BMsgSound* sound = well.CreateMessage<BMsgSound>("BMsgSound", msg);
    if (!sound) return;
    sound->command = static_cast<BMsgSound::ESoundCmd>(command);
    // The two commands that act on all sounds carry no name.
    if (command != BMsgSound::StopAll && command != BMsgSound::UnloadAll) sound->name = m_String;
    BZynWell::Send(msg);
}

float BZynCommand::Execute(BZynWell& well) const {
    BZynPropertyManager& properties = well.GetProperties();
    switch (m_Type) {
        case IF: {
            // A NaN is not equal to 0, so it counts as true.
            const float condition = Value(0, well);
            // Only the answer is given, as exactly 1 or 0; no branch is run here.
            return condition != 0.0f ? 1.0f : 0.0f;
        }
        case SET:
            // The constant names the property, the child gives its new value.
            properties.SetValue(Value(0, well), static_cast<EZynExpType>(m_Constant));
            break;
        case NEXT_LEVEL:
            well.SetNextLevelRequest();
            break;
        case GAME_WIN:
            well.EndGame(true);
            break;
        case GAME_LOSE:
            well.EndGame(false);
            break;
        case SCORE:
            properties.AddValue(Value(0, well), EXP_SCORE);
            properties.AddValue(Value(0, well), EXP_GAIN);
            break;
        case SCORE_RESET:
            properties.SetValue(0.0f, EXP_SCORE);
            break;
        case SET_BAG:
            well.GetTetraminoTypes().SetNumberInBag(static_cast<uint32_t>(m_Constant),
                                                    ZynFloatToUnsigned(Value(0, well)));
            well.GetTetraminoQueue().ResetIndexCount(static_cast<uint32_t>(m_Constant));
            break;
        case RESET_BAG:
            well.GetTetraminoQueue().ResetIndexCount(static_cast<uint32_t>(m_Constant));
            break;
        case SEQUENCE:
        {
            const uint32_t position = ZynFloatToUnsigned(Value(0, well));
            // The well hears of a change only if the sequence was really inserted, and then from
            // the insertion position on.
            if (well.GetTetraminoQueue().InsertSequence(m_String, position)) well.QueueChangedFrom(position);
        }
            break;
        case MIX_GARBAGE:
            well.GetWellGrid().MixGarbage();
            break;
        case SHUFFLE:
        {
            const uint32_t keep = ZynFloatToUnsigned(Value(0, well));
            // The same number serves both calls, so the well is told of a change exactly from
            // where the queue was regenerated.
            well.GetTetraminoQueue().RegenerateQueueAfter(keep);
            well.QueueChangedFrom(keep);
        }
            break;
        case SHIFT_WELL:
            well.GetWellGrid().ShiftWell(static_cast<BZynWellGrid::EDirection>(m_Constant), 1);
            well.SetGridChanged();
            break;
        case ROTATE_WELL:
            well.GetWellGrid().RotateWell(static_cast<BZynWellGrid::EDirection>(m_Constant), 1);
            well.SetGridChanged();
            break;
        case SET_MINO:
            // Does nothing when the well has no current cell.
            if (WellSpace* cell = well.GetCurrentCell()) {
                ChangeMino(*cell, well, m_Constant);
            }
            break;
        case KILL_MINO:
            // The mino is only marked; BZynCascade::RemoveMarked empties marked cells later.
            if (WellSpace* cell = well.GetCurrentCell()) cell->marked = true;
            break;
        case MUTATE_MINO: {
            WellSpace* cell = well.GetCurrentCell();
            uint32_t mutation = 0;
            // The sign is tested before the cast, because a type of -1 would turn into 4294967295.
            // A type without a mutation leaves the cell unchanged.
            if (cell && cell->minoType >= 0 &&
                well.GetMinoTypes().GetMutateMino(static_cast<uint32_t>(cell->minoType), mutation))
                ChangeMino(*cell, well, static_cast<int>(mutation));
            break;
        }
        case GARBAGE:
        case MIXED_GARBAGE:
            // Without a child the amount is 1. A given amount is cut to a byte, so 256 adds 0.
            well.AddGarbage(m_pChildren[0] ? ByteValue(Value(0, well)) : 1, m_Type == MIXED_GARBAGE);
            break;
        case TRASH:
            well.AddTrash(m_String);
            break;
        case PATTERN:
        case IPATTERN:
        case SHAPE: {
            // The row is evaluated first; script rows count from the top.
            const uint32_t scriptRow = ZynFloatToUnsigned(Value(1, well));
            // In a well of height 20, script row 0 is board row 20 - 1 - 0 = 19 and script row 19
            // is board row 0. Script row 20 wraps to 255 instead of becoming negative.
            const uint8_t row = static_cast<uint8_t>((well.GetHeight() - 1u - scriptRow) & 0xFFu);
            const uint8_t column = ByteValue(Value(0, well));
            if (m_Type == SHAPE)
                well.MatchShape(m_String, column, row);
            else
                well.MatchPattern(m_String, column, row, m_Type == IPATTERN);
            break;
        }
        case SOUND:
        case LOOPING_SOUND:
        case STOP_SOUND:
        case STOP_ALL_SOUNDS:
        case PRELOAD_SOUND:
        case UNLOAD_SOUND:
        case UNLOAD_ALL_SOUNDS:
            // The offset from SOUND is used directly as the sound command, so these kinds must
            // stay consecutive and in the order of BMsgSound::ESoundCmd.
            SendSound(well, m_Type - SOUND);
            break;
        case PATTERN_PHASE_ON:
            well.SetPatternPhaseEnabled(true);
            break;
        case PATTERN_PHASE_OFF:
            well.SetPatternPhaseEnabled(false);
            break;
        case SEND: {
            BUtlSmartPointer<BMsgMessage> msg;
            if (BMsgZentriCustomEvent* event =
                    well.CreateMessage<BMsgZentriCustomEvent>("BMsgZentriCustomEvent", msg))
                event->name = m_String;
            BZynWell::Send(msg);
            break;
        }
        case EVENT:
            well.GetScriptManager().Execute(m_String);
            break;
        case GRAVITY_OFF:
            well.SetGravityEnabled(false);
            break;
        case GRAVITY_ON:
            well.SetGravityEnabled(true);
            break;
        case TOUCH:
        case SET_MINO_STICKY:
            well.SetGridChanged();
            break;
        case SOLIDIFY:
            well.CreatePolyminos();
            break;
        case MINO_MOOD: {
            int mood = ZynFloatToInt(Value(0, well));
            // Limited after the conversion to a whole number: 9 is sent as 5 and -9 as -5.
            if (mood < MIN_MOOD) mood = MIN_MOOD;
            if (mood > MAX_MOOD) mood = MAX_MOOD;
            BUtlSmartPointer<BMsgMessage> msg;
            if (BMsgMoodMessage* message = well.CreateMessage<BMsgMoodMessage>("BMsgMoodMessage", msg))
                message->mood = mood;
            BZynWell::Send(msg);
            break;
        }
        case MINO_INTENSITY: {
            // Any constant other than 2 or 3 means low.
            BMsgIntensityMessage::EIntensity intensity = BMsgIntensityMessage::INTENSITY_LOW;
            if (m_Constant == 2) intensity = BMsgIntensityMessage::INTENSITY_MED;
            if (m_Constant == 3) intensity = BMsgIntensityMessage::INTENSITY_HIGH;
            BUtlSmartPointer<BMsgMessage> msg;
            if (BMsgIntensityMessage* message =
                    well.CreateMessage<BMsgIntensityMessage>("BMsgIntensityMessage", msg))
                message->intensity = intensity;
            BZynWell::Send(msg);
            break;
        }
        default:
            // None, the structure kinds (walked by the script), ghost, line colour, trace and
            // grid dump: nothing.
            break;
    }
    // Reached by every kind but IF, so a caller that reads the result as a condition gets false.
    return 0.0f;
}
