// Every command kind run on a small well, each checked by its effect and by the messages it
// sends, as one table.
#include <functional>
#include <limits>

#include "BMsgMood.h"
#include "BMsgSound.h"
#include "BMsgWorld.h"
#include "well_builder.h"

using namespace well_test;

namespace {

// The tests below use what the fixture gives them: `well`, which the table test deletes and
// replaces for each row, `capture`, which holds the messages delivered, and Pump(), which has to
// run before a command's messages can be counted. The exact counts also need a capture that shows
// the last Pump alone, because preparing a well can send messages too.
class CommandTest : public WellTest {};

// One row of the table. The command comes from a function, so it is allocated when its row runs,
// after the well is prepared, and the loop owns and deletes it. std::function rather than a plain
// function pointer lets a row capture a value, as the NaN mood row does.
struct CommandCase {
    const char* what;
    std::function<BZynCommand*()> command;
    // Runs before the command; may be empty.
    std::function<void(BZynWell&)> prepare;
    // Sees the well after the command ran and the messages the pump delivered.
    std::function<void(BZynWell&, const MessageCapture&)> check;
};

// Takes an int so that a row can read properties by bare number, such as 21 or 95, as well as by
// an EXP_ name, which converts implicitly.
float P(const BZynWell& well, int number) {
    return well.GetProperties().GetValue(static_cast<EZynExpType>(number));
}

// Checks that exactly one message was sent, of class T, from player 1, and gives it.
template <class T>
const T* Only(const MessageCapture& capture) {
    // The count is tested twice on purpose. EXPECT records the failure, and the plain if then
    // returns before message 0 of an empty capture is asked for. ASSERT_EQ can't be used here,
    // since it needs a function that returns void.
    EXPECT_EQ(capture.Count(), 1u);
    if (capture.Count() != 1u) return nullptr;
    const T* msg = capture.As<T>(0);
    // A null here is taken to mean that the one message sent is of another class than T.
    EXPECT_TRUE(msg);
    if (msg) {
        EXPECT_EQ(msg->GetPlayerID(), 1);
    }
    // Null tells the caller that a failure is already recorded, so the callers skip their own
    // checks without reporting anything more.
    return msg;
}

// Stricter than looking for one class of message: a message of whatever class fails the row.
void NoMessages(const MessageCapture& capture) {
    EXPECT_EQ(capture.Count(), 0u);
}

// The expected name is passed in because it can differ from the one the command was built with:
// the two "All" rows build their command with FX_DROP and expect an empty name in the message.
void ExpectSound(const MessageCapture& capture, BMsgSound::ESoundCmd command, const char* name) {
    const BMsgSound* sound = Only<BMsgSound>(capture);
    if (!sound) return;
    EXPECT_EQ(sound->command, command);
    EXPECT_STREQ(sound->name.GetChars(), name);
    // The category is the same for all the sound commands, whether they play, stop, load or
    // unload.
    EXPECT_EQ(sound->GetCatagoryID(), 5);
}

// The mood is compared as the whole number the message carries, after the command has limited and
// truncated its operand.
void ExpectMood(const MessageCapture& capture, int mood) {
    if (const BMsgMoodMessage* msg = Only<BMsgMoodMessage>(capture)) {
        EXPECT_EQ(msg->mood, mood);
    }
}

// The operands 1, 2 and 3 map to low, medium and high; an operand outside them, such as 7, is
// expected to arrive as low.
void ExpectIntensity(const MessageCapture& capture, BMsgIntensityMessage::EIntensity intensity) {
    if (const BMsgIntensityMessage* msg = Only<BMsgIntensityMessage>(capture)) {
        EXPECT_EQ(msg->intensity, intensity);
    }
}

// Mino types Red (0, mutates to Blue) and Blue (1); piece types I (3 in the bag, index 0) and O
// (1, index 1); the sequence "OO"; a trash layout "Step" two rows high; garbage rows of nine
// Red minos. Then a reset deals from them.
void Stock(BZynWell& w) {
    // The order of registration sets the type indices, so Red has to come first to be 0. The
    // cells, the trash layout and the checks all use these bare indices.
    w.GetMinoTypes().RegisterMinoType("Red", false);
    w.GetMinoTypes().RegisterMinoType("Blue", false);
    // Blue gets no mutation, and the row about a type without one depends on that.
    w.GetMinoTypes().SetMutateMino(0, "Blue");
    w.GetTetraminoTypes().RegisterTetramino("I", 3, 1);
    w.GetTetraminoTypes().RegisterTetramino("O", 1, 2);
    for (uint32_t type = 0; type < 2; ++type) w.GetTetraminoTypes().AddMinoToPattern(type, SZynMino(0, 0, 0));
    // Each call appends one piece of type 1 to the sequence named "OO", so two calls make it two
    // pieces long.
    w.GetTetraminoQueue().AddToSequence("OO", 1);
    w.GetTetraminoQueue().AddToSequence("OO", 1);
    // The layout is filled in through the reference. It puts Red at (0, 0) and Blue at (1, 1), the
    // two cells the Trash row looks at.
    BZynWellGrid::STrash& trash = w.GetWellGrid().GetTrash("Step");
    trash.height = 2;
    trash.minos.Append(SZynMino(0, 0, 0));
    trash.minos.Append(SZynMino(1, 1, 1));
    // The constant 9 for type 0 gives nine Red minos to a garbage row, which leaves one hole in a
    // well ten columns wide.
    w.GetWellGrid().SetNormalGarbageType(0, BUtlSmartPointer<BZynExpression>(Const(9.0f)));
    // Has to come last, because the reset deals the queue and fills the bag from the types and
    // numbers registered above. Running the same steps on a second well gives the same garbage,
    // which the Mix Garbage row uses.
    w.Reset(5);
}

// A stocked well whose mino scripts work on the cell (3, 0), holding a Red mino of group 4.
void AtMino(BZynWell& w) {
    // The cell is written directly below, which doesn't raise the grid's changed flag. The rows
    // that expect a command to do nothing rely on that flag still being false.
    Stock(w);
    WellSpace* cell = w.GetWellGrid().GetSpace(3, 0);
    cell->minoType = 0;
    // Any number that differs from the run's stamp would do. Set Mino must replace it, and its row
    // checks that 4 is gone.
    cell->groupId = 4;
    // Gives the cell a polymino id, so that finding -1 there afterwards proves that the command
    // cleared it.
    w.CreatePolyminos();
    // Opens the run whose stamp Set Mino and Mutate Mino write as the group of the cell they
    // change. The current mino is set inside the run, and ending the run takes it away again.
    w.BeginStampedRun();
    w.SetCurrentMino(3, 0);
}

// Row 0 is the bottom row. A garbage row counts 9 here, one less than the width, because of its
// hole.
int Occupied(const BZynWell& w, int row) {
    int count = 0;
    for (int c = 0; c < w.GetWidth(); ++c) count += w.GetWellGrid().GetSpace(c, row)->IsOccupied() ? 1 : 0;
    return count;
}

// Flattens the queue into its piece types in order, so that a row can compare the whole queue,
// length included, with one expected list.
std::vector<uint32_t> QueueTypes(BZynWell& w) {
    std::vector<uint32_t> types;
    for (uint32_t i = 0; i < w.GetTetraminoQueue().GetCount(); ++i)
        types.push_back(w.GetTetraminoQueue().GetTetramino(i)->pieceType);
    return types;
}

// The default name is handed to the "All" kinds as well, which is what makes their empty name in
// the message worth checking.
BZynCommand* Sound(BZynCommand::EType kind, const char* name = "FX_DROP") {
    return Cmd(kind, 0, name);
}

// The value travels as an expression, so it is limited when the command runs. It is held to -5 to
// 5 and cut toward zero: 9.7 gives 5, 2.9 gives 2, -2.9 gives -2, and NaN ends at -5.
BZynCommand* Mood(float value) {
    return Cmd(BZynCommand::MINO_MOOD, 0, "", Const(value));
}

TEST_F(CommandTest, EveryKindHasItsEffectAndMessages) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // "X" (random) drawn once per evaluation.
    auto randomScore = [] { return Cmd(BZynCommand::SCORE, 0, "", Node(EXP_RANDOM)); };
    // Each row runs on a well of its own, so a row can be added or moved without touching its
    // neighbours. An empty prepare leaves the well as NewGame made it.
    const CommandCase cases[] = {
        {"none does nothing",
         [] { return Cmd(BZynCommand::NONE); },
         {},
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_EQ(P(w, EXP_SCORE), 0.0f);
             NoMessages(c);
         }},
        {"Set writes the property named by the constant",
         [] { return Set(21, Const(4.5f)); },
         {},
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_EQ(P(w, 21), 4.5f);
             NoMessages(c);
         }},
        {"Set to a number that names no property writes nothing",
         [] { return Set(95, Const(4.5f)); },
         {},
         [](BZynWell& w, const MessageCapture&) { EXPECT_EQ(P(w, 95), 0.0f); }},
        {"Set to a shared property",
         [] { return Set(88, Const(2.0f)); },
         {},
         [](BZynWell& w, const MessageCapture&) { EXPECT_EQ(P(w, 88), 2.0f); }},
        {"Next Level sets the request",
         [] { return Cmd(BZynCommand::NEXT_LEVEL); },
         {},
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_TRUE(w.GetNextLevelRequest());
             NoMessages(c);
         }},
        {"Win ends the game won",
         [] { return Cmd(BZynCommand::GAME_WIN); },
         {},
         [](BZynWell& w, const MessageCapture& c) {
             // Ending the game is visible in two places: the phase drops to none at once, and one
             // message tells whether the game was won.
             EXPECT_EQ(w.GetPhase(), PHASE_NONE);
             if (const BMsgWorldGameOver* over = Only<BMsgWorldGameOver>(c)) {
                 EXPECT_TRUE(over->win);
             }
         }},
        {"Lose ends the game lost",
         [] { return Cmd(BZynCommand::GAME_LOSE); },
         {},
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_EQ(w.GetPhase(), PHASE_NONE);
             if (const BMsgWorldGameOver* over = Only<BMsgWorldGameOver>(c)) {
                 EXPECT_FALSE(over->win);
             }
         }},
        {"Score adds to score and gain", [] { return Cmd(BZynCommand::SCORE, 0, "", Const(25.0f)); },
         [](BZynWell& w) {
             // Starts score and gain at different values, so that adding to one of them and
             // copying it to the other would show.
             w.GetProperties().SetValue(100.0f, EXP_SCORE);
             w.GetProperties().SetValue(5.0f, EXP_GAIN);
         },
         [](BZynWell& w, const MessageCapture& c) {
             // The same 25 goes to both: 100 + 25 = 125 and 5 + 25 = 30.
             EXPECT_EQ(P(w, EXP_SCORE), 125.0f);
             EXPECT_EQ(P(w, EXP_GAIN), 30.0f);
             NoMessages(c);
         }},
        {"Score evaluates its expression for each addition",
         randomScore,
         {},
         [](BZynWell& w, const MessageCapture&) {
             // Both properties start at 0 and each gets its own draw. Equal values would mean that
             // the expression was evaluated once and its result used twice.
             EXPECT_NE(P(w, EXP_SCORE), P(w, EXP_GAIN));
             EXPECT_GT(P(w, EXP_SCORE), 0.0f);
         }},
        {"Score Reset", [] { return Cmd(BZynCommand::SCORE_RESET); },
         [](BZynWell& w) {
             w.GetProperties().SetValue(100.0f, EXP_SCORE);
             w.GetProperties().SetValue(5.0f, EXP_GAIN);
         },
         [](BZynWell& w, const MessageCapture&) {
             // The gain keeps its 5, so a reset of the score leaves the other total alone.
             EXPECT_EQ(P(w, EXP_SCORE), 0.0f);
             EXPECT_EQ(P(w, EXP_GAIN), 5.0f);
         }},
        {"Pattern records the place, the row counted from the top",
         [] { return Cmd(BZynCommand::PATTERN, 0, "Lines", Const(3.0f), Const(2.0f)); },
         {},
         [](BZynWell& w, const MessageCapture& c) {
             // An ASSERT, because the lines below read entry 0, which exists only if the pattern
             // was recorded.
             ASSERT_EQ(w.GetRecordedPatternCount(), 1);
             EXPECT_STREQ(w.GetRecordedPattern(0).first.GetChars(), "Lines");
             EXPECT_EQ(w.GetRecordedPattern(0).second.x, 3);
             // The script counts rows from the top and the well from the bottom: row 2 of 20
             // becomes 20 - 1 - 2 = 17. The column is taken over unchanged.
             EXPECT_EQ(w.GetRecordedPattern(0).second.y, 17);
             NoMessages(c);
         }},
        {"Pattern with a script row below the well wraps to a byte outside it",
         [] { return Cmd(BZynCommand::PATTERN, 0, "Lines", Const(300.0f), Const(25.0f)); },
         {},
         [](BZynWell& w, const MessageCapture&) {
             ASSERT_EQ(w.GetRecordedPatternCount(), 1);
             // Coordinates are cut to a byte and not limited to the board: 300 becomes 44, and 20
             // - 1 - 25 = -6 becomes 250. Both lie outside a well of 10 by 20.
             EXPECT_EQ(w.GetRecordedPattern(0).second.x, 300 & 0xFF);
             EXPECT_EQ(w.GetRecordedPattern(0).second.y, (20 - 1 - 25) & 0xFF);
         }},
        {"IPattern with an unknown name keeps the result",
         [] { return Cmd(BZynCommand::IPATTERN, 0, "Nowhere", Const(1.0f), Const(1.0f)); },
         [](BZynWell& w) { w.GetProperties().SetValue(0.5f, EXP_RESULT); },
         [](BZynWell& w, const MessageCapture&) {
             // The 0.5 set beforehand is neither true nor false, so a command that wrote 0 or 1 as
             // its answer for the unknown name would be noticed.
             EXPECT_EQ(P(w, EXP_RESULT), 0.5f);
             EXPECT_EQ(w.GetRecordedPatternCount(), 0);
         }},
        {"Shape with an unknown name keeps the result",
         [] { return Cmd(BZynCommand::SHAPE, 0, "Nothing", Const(1.0f), Const(1.0f)); },
         [](BZynWell& w) { w.GetProperties().SetValue(0.5f, EXP_RESULT); },
         [](BZynWell& w, const MessageCapture&) { EXPECT_EQ(P(w, EXP_RESULT), 0.5f); }},
        {"Sound plays",
         [] { return Sound(BZynCommand::SOUND); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectSound(c, BMsgSound::Play, "FX_DROP"); }},
        {"Looping Sound",
         [] { return Sound(BZynCommand::LOOPING_SOUND); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectSound(c, BMsgSound::PlayLooping, "FX_DROP"); }},
        {"Stop Sound",
         [] { return Sound(BZynCommand::STOP_SOUND); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectSound(c, BMsgSound::Stop, "FX_DROP"); }},
        {"Stop All Sounds has no name",
         [] { return Sound(BZynCommand::STOP_ALL_SOUNDS); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectSound(c, BMsgSound::StopAll, ""); }},
        {"Preload Sound",
         [] { return Sound(BZynCommand::PRELOAD_SOUND); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectSound(c, BMsgSound::Preload, "FX_DROP"); }},
        {"Unload Sound",
         [] { return Sound(BZynCommand::UNLOAD_SOUND); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectSound(c, BMsgSound::Unload, "FX_DROP"); }},
        {"Unload All Sounds has no name",
         [] { return Sound(BZynCommand::UNLOAD_ALL_SOUNDS); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectSound(c, BMsgSound::UnloadAll, ""); }},
        {"Set Pattern To 0",
         [] { return Cmd(BZynCommand::PATTERN_PHASE_OFF); },
         {},
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_FALSE(w.GetPatternPhaseEnabled());
             NoMessages(c);
         }},
        {"Set Pattern To 1", [] { return Cmd(BZynCommand::PATTERN_PHASE_ON); },
         [](BZynWell& w) { w.SetPatternPhaseEnabled(false); },
         [](BZynWell& w, const MessageCapture&) { EXPECT_TRUE(w.GetPatternPhaseEnabled()); }},
        {"Send sends the custom event",
         [] { return Cmd(BZynCommand::SEND, 0, "Attack"); },
         {},
         [](BZynWell&, const MessageCapture& c) {
             const BMsgZentriCustomEvent* event = Only<BMsgZentriCustomEvent>(c);
             if (!event) return;
             EXPECT_STREQ(event->name.GetChars(), "Attack");
             // The event's category differs from the 5 of the sound messages.
             EXPECT_EQ(event->GetCatagoryID(), 2);
         }},
        {"Event runs the manual custom event", [] { return Event("BONUS"); },
         [](BZynWell& w) {
             // The script is registered as "Bonus" and called as "BONUS", so the name has to match
             // without regard to case. The empty condition must not keep it from running.
             w.GetScriptManager().AddScript(BUtlString("Bonus"), Script({Set(22, Const(8.0f))}),
                                            BZynScriptManager::TRIGGER_MANUAL,
                                            BUtlSmartPointer<BZynExpression>());
         },
         [](BZynWell& w, const MessageCapture& c) {
             // The 8 shows that the script ran inside Execute, and the lack of messages that an
             // Event stays in the well, unlike Send.
             EXPECT_EQ(P(w, 22), 8.0f);
             NoMessages(c);
         }},
        {"Set Gravity To 1",
         [] { return Cmd(BZynCommand::GRAVITY_ON); },
         {},
         [](BZynWell& w, const MessageCapture&) { EXPECT_TRUE(w.GetGravityEnabled()); }},
        {"Set Gravity To 0", [] { return Cmd(BZynCommand::GRAVITY_OFF); },
         [](BZynWell& w) { w.SetGravityEnabled(true); },
         [](BZynWell& w, const MessageCapture&) { EXPECT_FALSE(w.GetGravityEnabled()); }},
        {"Touch marks the grid changed",
         [] { return Cmd(BZynCommand::TOUCH); },
         {},
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_TRUE(w.GetGridChanged());
             NoMessages(c);
         }},
        {"Set Mino Using Sticky only marks the grid changed",
         [] { return Cmd(BZynCommand::SET_MINO_STICKY, 1); },
         {},
         [](BZynWell& w, const MessageCapture& c) {
             // The operand 1 looks like a mino type, yet the flag is the one effect checked,
             // together with the absence of messages.
             EXPECT_TRUE(w.GetGridChanged());
             NoMessages(c);
         }},
        {"Mino Mood 9.7 sends 5",
         [] { return Mood(9.7f); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectMood(c, 5); }},
        {"Mino Mood -12 sends -5",
         [] { return Mood(-12.0f); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectMood(c, -5); }},
        {"Mino Mood 2.9 sends 2",
         [] { return Mood(2.9f); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectMood(c, 2); }},
        {"Mino Mood -2.9 sends -2",
         [] { return Mood(-2.9f); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectMood(c, -2); }},
        {"Mino Mood NaN sends the lowest mood",
         [nan] { return Mood(nan); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectMood(c, -5); }},
        {"Mino Intensity Low",
         [] { return Cmd(BZynCommand::MINO_INTENSITY, 1); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectIntensity(c, BMsgIntensityMessage::INTENSITY_LOW); }},
        {"Mino Intensity Medium",
         [] { return Cmd(BZynCommand::MINO_INTENSITY, 2); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectIntensity(c, BMsgIntensityMessage::INTENSITY_MED); }},
        {"Mino Intensity High",
         [] { return Cmd(BZynCommand::MINO_INTENSITY, 3); },
         {},
         [](BZynWell&, const MessageCapture& c) {
             ExpectIntensity(c, BMsgIntensityMessage::INTENSITY_HIGH);
         }},
        {"Set Bag sets the number in the bag and refills the entry",
         [] { return Cmd(BZynCommand::SET_BAG, 1, "", Const(6.0f)); }, Stock,
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_EQ(w.GetTetraminoTypes().GetNumberInBag(1), 6u);
             EXPECT_EQ(w.GetTetraminoQueue().GetBagCount(1), 6u);
             EXPECT_EQ(w.GetTetraminoQueue().GetBagTotal(), 9u);
             NoMessages(c);
         }},
        {"Reset Bag refills the entry from the number in the bag",
         [] { return Cmd(BZynCommand::RESET_BAG, 0); },
         [](BZynWell& w) {
             Stock(w);
             // Changes the number after the bag was filled, so number and bag disagree until the
             // command refills the entry.
             w.GetTetraminoTypes().SetNumberInBag(0, 5);
         },
         [](BZynWell& w, const MessageCapture&) {
             EXPECT_EQ(w.GetTetraminoQueue().GetBagCount(0), 5u);
             // The entry of the other piece keeps its 1: the command refills just the one its
             // operand names.
             EXPECT_EQ(w.GetTetraminoQueue().GetBagCount(1), 1u);
         }},
        {"Sequence inserts the named pieces at the position",
         [] { return Cmd(BZynCommand::SEQUENCE, 0, "oo", Const(2.0f)); },
         [](BZynWell& w) {
             Stock(w);
             w.GetTetraminoTypes().SetNumberInBag(1, 0);
             w.Reset(5);
         },
         [](BZynWell& w, const MessageCapture& c) {
             std::vector<uint32_t> types = QueueTypes(w);
             ASSERT_EQ(types.size(), 10u);
             EXPECT_EQ(types, (std::vector<uint32_t>{0, 0, 1, 1, 0, 0, 0, 0, 0, 0}));
             NoMessages(c);
         }},
        {"Shuffle keeps the head of the queue", [] { return Cmd(BZynCommand::SHUFFLE, 0, "", Const(3.0f)); },
         [](BZynWell& w) {
             Stock(w);
             // The two inserts put four O pieces at the head. Shuffle keeps three, so the fourth
             // has to disappear, which shows exactly where the kept part ends.
             w.GetTetraminoQueue().InsertSequence("OO", 0);
             w.GetTetraminoQueue().InsertSequence("OO", 2);
             w.GetTetraminoTypes().SetNumberInBag(1, 0);
             // Comes after SetNumberInBag because it refills the bag entry from that number, here
             // 0. In the other order the bag could still give an O.
             w.GetTetraminoQueue().ResetIndexCount(1);
         },
         [](BZynWell& w, const MessageCapture&) {
             // Three of the inserted pieces stay; the rest is drawn from a bag of I pieces only.
             EXPECT_EQ(QueueTypes(w), (std::vector<uint32_t>{1, 1, 1, 0, 0, 0, 0, 0}));
         }},
        {"Mix Garbage lays out the next garbage row", [] { return Cmd(BZynCommand::MIX_GARBAGE); }, Stock,
         [](BZynWell& w, const MessageCapture& c) {
             // A second well goes through the same setup and then calls MixGarbage directly. Equal
             // templates show that the command does this one step and nothing else that would
             // alter the layout.
             BZynWell twin(10, 20, 1);
             Stock(twin);
             twin.GetWellGrid().MixGarbage();
             int holes = 0;
             for (int col = 0; col < 10; ++col) {
                 EXPECT_EQ(w.GetWellGrid().GetGarbageTemplate(col),
                           twin.GetWellGrid().GetGarbageTemplate(col));
                 // A template value of -1 stands for the hole; the other nine columns hold a mino
                 // type.
                 holes += w.GetWellGrid().GetGarbageTemplate(col) == -1 ? 1 : 0;
             }
             EXPECT_EQ(holes, 1);
             NoMessages(c);
         }},
        {"Garbage without a count adds one row", [] { return Cmd(BZynCommand::GARBAGE); }, Stock,
         [](BZynWell& w, const MessageCapture& c) {
             // One row when the operand is missing, which is not the same as an operand of 0: that
             // adds none, as a later row shows.
             EXPECT_EQ(Occupied(w, 0), 9);
             EXPECT_EQ(Occupied(w, 1), 0);
             EXPECT_TRUE(w.GetGridChanged());
             const auto moves = c.All<BMsgPlayframeMoveGrpRelative>();
             // Stops the check here if no move was sent, since moves[0] of an empty vector must
             // not be read.
             ASSERT_EQ(moves.size(), 1u);
             // The board moves up by the number of rows inserted, here one, and the new row is
             // announced by a single create message.
             EXPECT_EQ(moves[0]->delta.y, 1);
             EXPECT_EQ(c.All<BMsgPlayframeCreate>().size(), 1u);
         }},
        {"Garbage takes the low byte of its count",
         [] { return Cmd(BZynCommand::GARBAGE, 0, "", Const(258.0f)); }, Stock,
         [](BZynWell& w, const MessageCapture&) {
             // 258 is 0x102, so its low byte asks for 2 rows: rows 0 and 1 are filled and row 2
             // stays empty.
             EXPECT_EQ(Occupied(w, 1), 9);
             EXPECT_EQ(Occupied(w, 2), 0);
         }},
        {"Garbage of 0 rows does nothing", [] { return Cmd(BZynCommand::GARBAGE, 0, "", Const(256.0f)); },
         Stock,
         [](BZynWell& w, const MessageCapture& c) {
             // 256 has a low byte of 0. The command then leaves no trace at all: no minos, no
             // changed flag, no messages.
             EXPECT_EQ(Occupied(w, 0), 0);
             EXPECT_FALSE(w.GetGridChanged());
             NoMessages(c);
         }},
        {"Mixed Garbage adds rows laid out anew",
         [] { return Cmd(BZynCommand::MIXED_GARBAGE, 0, "", Const(3.0f)); }, Stock,
         [](BZynWell& w, const MessageCapture& c) {
             // Each of the three rows has one hole of its own; the trace adds the row number to a
             // failure.
             for (int row = 0; row < 3; ++row) EXPECT_EQ(Occupied(w, row), 9) << row;
             EXPECT_EQ(Occupied(w, 3), 0);
             // The board is moved once for all three rows, not once for each.
             EXPECT_EQ(c.All<BMsgPlayframeMoveGrpRelative>().size(), 1u);
         }},
        {"Trash lays the named layout in", [] { return Cmd(BZynCommand::TRASH, 0, "STEP"); }, Stock,
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_EQ(w.GetWellGrid().GetSpace(0, 0)->minoType, 0);
             EXPECT_EQ(w.GetWellGrid().GetSpace(1, 1)->minoType, 1);
             EXPECT_TRUE(w.GetGridChanged());
             const auto moves = c.All<BMsgPlayframeMoveGrpRelative>();
             ASSERT_EQ(moves.size(), 1u);
             // The board rises by the height of the layout, 2, whatever number of minos the layout
             // holds.
             EXPECT_EQ(moves[0]->delta.y, 2);
             EXPECT_EQ(c.All<BMsgPlayframeCreate>().size(), 1u);
         }},
        {"Trash of an unknown layout does nothing", [] { return Cmd(BZynCommand::TRASH, 0, "Nowhere"); },
         Stock,
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_FALSE(w.GetGridChanged());
             NoMessages(c);
         }},
        {"Shift Up moves the board one row", [] { return Cmd(BZynCommand::SHIFT_WELL, BZynWellGrid::UP); },
         AtMino,
         [](BZynWell& w, const MessageCapture& c) {
             // The mino of AtMino leaves (3, 0) and turns up one row higher at (3, 1) with its
             // type unchanged.
             EXPECT_FALSE(w.GetWellGrid().GetSpace(3, 0)->IsOccupied());
             EXPECT_EQ(w.GetWellGrid().GetSpace(3, 1)->minoType, 0);
             EXPECT_TRUE(w.GetGridChanged());
             NoMessages(c);
         }},
        {"Shift Left loses what leaves the board",
         [] { return Cmd(BZynCommand::SHIFT_WELL, BZynWellGrid::LEFT); },
         [](BZynWell& w) {
             Stock(w);
             // Placed in the leftmost column, so one step left takes it off the board. An empty
             // row afterwards shows that a shift doesn't wrap round as a rotation does.
             w.GetWellGrid().GetSpace(0, 0)->minoType = 1;
         },
         [](BZynWell& w, const MessageCapture&) { EXPECT_EQ(Occupied(w, 0), 0); }},
        {"Rotate Right wraps round", [] { return Cmd(BZynCommand::ROTATE_WELL, BZynWellGrid::RIGHT); },
         [](BZynWell& w) {
             Stock(w);
             // Column 9 is the right edge, so one step right must bring the mino back in at column
             // 0.
             w.GetWellGrid().GetSpace(9, 0)->minoType = 1;
         },
         [](BZynWell& w, const MessageCapture&) {
             EXPECT_EQ(w.GetWellGrid().GetSpace(0, 0)->minoType, 1);
             EXPECT_TRUE(w.GetGridChanged());
         }},
        {"Solidify rebuilds the polyminos", [] { return Cmd(BZynCommand::SOLIDIFY); },
         [](BZynWell& w) {
             Stock(w);
             // Type and group are written straight into the cell, so it belongs to no polymino
             // until the command builds one.
             w.GetWellGrid().GetSpace(2, 0)->minoType = 1;
             w.GetWellGrid().GetSpace(2, 0)->groupId = 3;
         },
         [](BZynWell& w, const MessageCapture& c) {
             EXPECT_NE(w.GetWellGrid().GetSpace(2, 0)->polyminoId, -1);
             const auto creates = c.All<BMsgPlayframeCreate>();
             ASSERT_EQ(creates.size(), 1u);
             EXPECT_EQ(creates[0]->GetPlayerID(), 1);
         }},
        {"Set Mino changes the current mino under the run's stamp",
         [] { return Cmd(BZynCommand::SET_MINO, 1); }, AtMino,
         [](BZynWell& w, const MessageCapture& c) {
             const WellSpace* cell = w.GetWellGrid().GetSpace(3, 0);
             EXPECT_EQ(cell->minoType, 1);
             // The new mino takes the stamp of the running pass as its group, which separates it
             // from the group it was part of.
             EXPECT_EQ(cell->groupId, static_cast<int>(w.GetCurrentStamp()));
             // Guards the check above: if the stamp happened to be 4, a group left untouched would
             // pass it.
             EXPECT_NE(cell->groupId, 4);
             // The cell drops out of its polymino and stays without one; this command doesn't
             // rebuild them, and so sends no message either.
             EXPECT_EQ(cell->polyminoId, -1);
             EXPECT_TRUE(w.GetGridChanged());
             NoMessages(c);
         }},
        {"Set Mino without a current mino does nothing", [] { return Cmd(BZynCommand::SET_MINO, 1); },
         [](BZynWell& w) {
             AtMino(w);
             // Ending the run leaves the well without a current mino, while the cell at (3, 0)
             // still holds its Red mino to check.
             w.EndStampedRun(BZynWell::SStamp());
         },
         [](BZynWell& w, const MessageCapture&) {
             EXPECT_EQ(w.GetWellGrid().GetSpace(3, 0)->minoType, 0);
             EXPECT_FALSE(w.GetGridChanged());
         }},
        {"Kill Mino marks the current mino", [] { return Cmd(BZynCommand::KILL_MINO); }, AtMino,
         [](BZynWell& w, const MessageCapture& c) {
             // The mino is marked and stays in its cell with its type; the command itself removes
             // nothing.
             EXPECT_TRUE(w.GetWellGrid().GetSpace(3, 0)->marked);
             EXPECT_EQ(w.GetWellGrid().GetSpace(3, 0)->minoType, 0);
             NoMessages(c);
         }},
        {"Kill Mino without a current mino does nothing", [] { return Cmd(BZynCommand::KILL_MINO); }, Stock,
         [](BZynWell& w, const MessageCapture&) {
             // The whole board is searched, because without a current mino a wrong mark could land
             // on any cell.
             for (int r = 0; r < 20; ++r)
                 for (int col = 0; col < 10; ++col) EXPECT_FALSE(w.GetWellGrid().GetSpace(col, r)->marked);
         }},
        {"Mutate Mino turns the current mino into its mutation", [] { return Cmd(BZynCommand::MUTATE_MINO); },
         AtMino,
         [](BZynWell& w, const MessageCapture&) {
             const WellSpace* cell = w.GetWellGrid().GetSpace(3, 0);
             // Red (0) becomes Blue (1) through the mutation set in Stock, and the cell is then
             // treated as Set Mino treats it: new group, no polymino, grid changed.
             EXPECT_EQ(cell->minoType, 1);
             EXPECT_EQ(cell->groupId, static_cast<int>(w.GetCurrentStamp()));
             EXPECT_EQ(cell->polyminoId, -1);
             EXPECT_TRUE(w.GetGridChanged());
         }},
        {"Mutate Mino of a type without a mutation does nothing",
         [] { return Cmd(BZynCommand::MUTATE_MINO); },
         [](BZynWell& w) {
             AtMino(w);
             // Turns the cell Blue after the polyminos were built, so it keeps its polymino id.
             // The check can then tell an untouched cell from one rewritten with the same type.
             w.GetWellGrid().GetSpace(3, 0)->minoType = 1;
         },
         [](BZynWell& w, const MessageCapture&) {
             EXPECT_EQ(w.GetWellGrid().GetSpace(3, 0)->minoType, 1);
             EXPECT_NE(w.GetWellGrid().GetSpace(3, 0)->polyminoId, -1);
             EXPECT_FALSE(w.GetGridChanged());
         }},
        {"Mino Intensity out of range sends low",
         [] { return Cmd(BZynCommand::MINO_INTENSITY, 7); },
         {},
         [](BZynWell&, const MessageCapture& c) { ExpectIntensity(c, BMsgIntensityMessage::INTENSITY_LOW); }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh well for each row keeps flags, properties and recorded patterns of one row from
        // showing up in the next.
        delete well;
        // Ten columns, twenty rows, player 1: the row checks and the player number tested in Only
        // depend on these values.
        well = new BZynWell(10, 20, 1);
        well->NewGame(7);
        // Delivers what the new game sent before the row begins. The Pump after prepare does the
        // same for the setup, so that the last one brings in the command's messages alone.
        Pump();
        // Calling an empty std::function throws std::bad_function_call, so rows without
        // preparation have to be skipped here.
        if (c.prepare) c.prepare(*well);
        Pump();
        BZynCommand* command = c.command();
        // Each kind in the table returns 0, even where it has nothing to do. If is the kind whose
        // return value carries an answer, and it has a test of its own.
        EXPECT_EQ(command->Execute(*well), 0.0f);
        // The command is gone before its messages are delivered and read, so a name in a message
        // must not depend on the command still being there.
        delete command;
        Pump();
        c.check(*well, *capture);
    }
}

TEST_F(CommandTest, KindsThatDoNothingChangeNothing) {
    // Includes two numbers cast to the enumeration, to show that they are passed over like the
    // named kinds here.
    const BZynCommand::EType kinds[] = {BZynCommand::NONE,
                                        BZynCommand::ELSE,
                                        BZynCommand::END,
                                        BZynCommand::EXIT,
                                        BZynCommand::SET_GHOST,
                                        BZynCommand::LINE_COLOR_EXPRESSION,
                                        BZynCommand::LINE_COLOR,
                                        BZynCommand::LINE_COLOR_CLEAR,
                                        BZynCommand::KILL_MINO_STICKY,
                                        BZynCommand::TRACE,
                                        BZynCommand::TRACE_EXPRESSION,
                                        BZynCommand::DUMP_GRID,
                                        static_cast<BZynCommand::EType>(40),
                                        static_cast<BZynCommand::EType>(57)};
    well->NewGame(7);
    Pump();
    for (BZynCommand::EType kind : kinds) {
        // Number, name and both operands are filled in, so a kind that used one of them would have
        // something to act on.
        BZynCommand* command = Cmd(kind, 3, "name", Const(1.0f), Const(2.0f));
        EXPECT_EQ(command->Execute(*well), 0.0f) << kind;
        delete command;
    }
    // All the kinds share one well and the state is checked once after the loop, so a failure here
    // doesn't say which kind caused it.
    EXPECT_FALSE(well->GetGridChanged());
    EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);
    // These are the values a new game leaves: property 1 is 1, properties 2 to 50 are 0, and 51 to
    // 80 are -1.
    for (int p = 1; p <= 80; ++p) EXPECT_EQ(Property(p), p == 1 ? 1.0f : (p > 50 ? -1.0f : 0.0f)) << p;
    Pump();
    EXPECT_TRUE(capture->Count() == 0u);
}

TEST_F(CommandTest, IfGivesTheTruthOfItsCondition) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The condition is compared with zero exactly. Negative zero is false, while 1e-30 is true
    // because there is no tolerance, and NaN is true because it is unequal to zero.
    const struct {
        float value;
        float result;
    } cases[] = {{0.0f, 0.0f}, {-0.0f, 0.0f}, {1.0f, 1.0f}, {-3.0f, 1.0f}, {nan, 1.0f}, {1e-30f, 1.0f}};
    for (const auto& c : cases) {
        BZynCommand* command = If(Const(c.value));
        EXPECT_EQ(command->Execute(*well), c.result) << c.value;
        delete command;
    }
}

TEST_F(CommandTest, OperandsAreOwnedAndReplaced) {
    BZynCommand command;
    EXPECT_TRUE(command.SetChild(Const(1.0f), 0));
    // Filling the place again frees the first operand, which the command has owned since the call
    // above. That is why the test never deletes it.
    EXPECT_TRUE(command.SetChild(Const(2.0f), 0));
    EXPECT_EQ(command.GetChild(0)->GetConstant(), 2.0f);
    BZynExpression* extra = Const(3.0f);
    // A command has places 0 and 1. The call refuses place 2 and leaves the operand with the
    // caller, who has to delete it.
    EXPECT_FALSE(command.SetChild(extra, 2));
    delete extra;
    // Asking for a place outside the range gives null, the same answer as for an empty place.
    EXPECT_EQ(command.GetChild(2), nullptr);
    // Null is a valid operand: it empties the place, and the call still reports success.
    EXPECT_TRUE(command.SetChild(nullptr, 0));
    EXPECT_EQ(command.GetChild(0), nullptr);
}

}  // namespace
