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

class CommandTest : public WellTest {};

struct CommandCase {
    const char* what;
    std::function<BZynCommand*()> command;
    // Runs before the command; may be empty.
    std::function<void(BZynWell&)> prepare;
    // Sees the well after the command ran and the messages the pump delivered.
    std::function<void(BZynWell&, const CaptureListener&)> check;
};

float P(const BZynWell& well, int number) {
    return well.GetProperties().GetValue(static_cast<EZynExpType>(number));
}

// Checks that exactly one message was sent, of class T, from player 1, and gives it.
template <class T>
T* Only(const CaptureListener& capture) {
    EXPECT_EQ(capture.messages.size(), 1u);
    if (capture.messages.size() != 1u) return nullptr;
    T* msg = As<T>(capture.messages[0]);
    EXPECT_TRUE(msg);
    if (msg) {
        EXPECT_EQ(msg->GetPlayerID(), 1);
    }
    return msg;
}

void NoMessages(const CaptureListener& capture) {
    EXPECT_TRUE(capture.messages.empty());
}

void ExpectSound(const CaptureListener& capture, BMsgSound::ESoundCmd command, const char* name) {
    BMsgSound* sound = Only<BMsgSound>(capture);
    if (!sound) return;
    EXPECT_EQ(sound->command, command);
    EXPECT_STREQ(sound->name.GetChars(), name);
    EXPECT_EQ(sound->GetCatagoryID(), 5);
}

void ExpectMood(const CaptureListener& capture, int mood) {
    if (BMsgMoodMessage* msg = Only<BMsgMoodMessage>(capture)) {
        EXPECT_EQ(msg->mood, mood);
    }
}

void ExpectIntensity(const CaptureListener& capture, BMsgIntensityMessage::EIntensity intensity) {
    if (BMsgIntensityMessage* msg = Only<BMsgIntensityMessage>(capture)) {
        EXPECT_EQ(msg->intensity, intensity);
    }
}

BZynCommand* Sound(BZynCommand::EType kind, const char* name = "FX_DROP") {
    return Cmd(kind, 0, name);
}

BZynCommand* Mood(float value) {
    return Cmd(BZynCommand::MINO_MOOD, 0, "", Const(value));
}

TEST_F(CommandTest, EveryKindHasItsEffectAndMessages) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // "X" (random) drawn once per evaluation.
    auto randomScore = [] { return Cmd(BZynCommand::SCORE, 0, "", Node(EXP_RANDOM)); };
    const CommandCase cases[] = {
        {"none does nothing",
         [] { return Cmd(BZynCommand::NONE); },
         {},
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_EQ(P(w, EXP_SCORE), 0.0f);
             NoMessages(c);
         }},
        {"Set writes the property named by the constant",
         [] { return Set(21, Const(4.5f)); },
         {},
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_EQ(P(w, 21), 4.5f);
             NoMessages(c);
         }},
        {"Set to a number that names no property writes nothing",
         [] { return Set(95, Const(4.5f)); },
         {},
         [](BZynWell& w, const CaptureListener&) { EXPECT_EQ(P(w, 95), 0.0f); }},
        {"Set to a shared property",
         [] { return Set(88, Const(2.0f)); },
         {},
         [](BZynWell& w, const CaptureListener&) { EXPECT_EQ(P(w, 88), 2.0f); }},
        {"Next Level sets the request",
         [] { return Cmd(BZynCommand::NEXT_LEVEL); },
         {},
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_TRUE(w.GetNextLevelRequest());
             NoMessages(c);
         }},
        {"Win ends the game won",
         [] { return Cmd(BZynCommand::GAME_WIN); },
         {},
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_EQ(w.GetPhase(), PHASE_NONE);
             if (BMsgWorldGameOver* over = Only<BMsgWorldGameOver>(c)) {
                 EXPECT_TRUE(over->win);
             }
         }},
        {"Lose ends the game lost",
         [] { return Cmd(BZynCommand::GAME_LOSE); },
         {},
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_EQ(w.GetPhase(), PHASE_NONE);
             if (BMsgWorldGameOver* over = Only<BMsgWorldGameOver>(c)) {
                 EXPECT_FALSE(over->win);
             }
         }},
        {"Score adds to score and gain", [] { return Cmd(BZynCommand::SCORE, 0, "", Const(25.0f)); },
         [](BZynWell& w) {
             w.GetProperties().SetValue(100.0f, EXP_SCORE);
             w.GetProperties().SetValue(5.0f, EXP_GAIN);
         },
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_EQ(P(w, EXP_SCORE), 125.0f);
             EXPECT_EQ(P(w, EXP_GAIN), 30.0f);
             NoMessages(c);
         }},
        {"Score evaluates its expression for each addition",
         randomScore,
         {},
         [](BZynWell& w, const CaptureListener&) {
             EXPECT_NE(P(w, EXP_SCORE), P(w, EXP_GAIN));
             EXPECT_GT(P(w, EXP_SCORE), 0.0f);
         }},
        {"Score Reset", [] { return Cmd(BZynCommand::SCORE_RESET); },
         [](BZynWell& w) {
             w.GetProperties().SetValue(100.0f, EXP_SCORE);
             w.GetProperties().SetValue(5.0f, EXP_GAIN);
         },
         [](BZynWell& w, const CaptureListener&) {
             EXPECT_EQ(P(w, EXP_SCORE), 0.0f);
             EXPECT_EQ(P(w, EXP_GAIN), 5.0f);
         }},
        {"Pattern records the place, the row counted from the top",
         [] { return Cmd(BZynCommand::PATTERN, 0, "Lines", Const(3.0f), Const(2.0f)); },
         {},
         [](BZynWell& w, const CaptureListener& c) {
             ASSERT_EQ(w.GetRecordedPatternCount(), 1);
             EXPECT_STREQ(w.GetRecordedPattern(0).first.GetChars(), "Lines");
             EXPECT_EQ(w.GetRecordedPattern(0).second.x, 3);
             EXPECT_EQ(w.GetRecordedPattern(0).second.y, 17);
             NoMessages(c);
         }},
        {"Pattern with a script row below the well wraps to a byte outside it",
         [] { return Cmd(BZynCommand::PATTERN, 0, "Lines", Const(300.0f), Const(25.0f)); },
         {},
         [](BZynWell& w, const CaptureListener&) {
             ASSERT_EQ(w.GetRecordedPatternCount(), 1);
             EXPECT_EQ(w.GetRecordedPattern(0).second.x, 300 & 0xFF);
             EXPECT_EQ(w.GetRecordedPattern(0).second.y, (20 - 1 - 25) & 0xFF);
         }},
        {"IPattern with an unknown name keeps the result",
         [] { return Cmd(BZynCommand::IPATTERN, 0, "Nowhere", Const(1.0f), Const(1.0f)); },
         [](BZynWell& w) { w.GetProperties().SetValue(0.5f, EXP_RESULT); },
         [](BZynWell& w, const CaptureListener&) {
             EXPECT_EQ(P(w, EXP_RESULT), 0.5f);
             EXPECT_EQ(w.GetRecordedPatternCount(), 0);
         }},
        {"Shape with an unknown name keeps the result",
         [] { return Cmd(BZynCommand::SHAPE, 0, "Nothing", Const(1.0f), Const(1.0f)); },
         [](BZynWell& w) { w.GetProperties().SetValue(0.5f, EXP_RESULT); },
         [](BZynWell& w, const CaptureListener&) { EXPECT_EQ(P(w, EXP_RESULT), 0.5f); }},
        {"Sound plays",
         [] { return Sound(BZynCommand::SOUND); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectSound(c, BMsgSound::Play, "FX_DROP"); }},
        {"Looping Sound",
         [] { return Sound(BZynCommand::LOOPING_SOUND); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectSound(c, BMsgSound::PlayLooping, "FX_DROP"); }},
        {"Stop Sound",
         [] { return Sound(BZynCommand::STOP_SOUND); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectSound(c, BMsgSound::Stop, "FX_DROP"); }},
        {"Stop All Sounds has no name",
         [] { return Sound(BZynCommand::STOP_ALL_SOUNDS); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectSound(c, BMsgSound::StopAll, ""); }},
        {"Preload Sound",
         [] { return Sound(BZynCommand::PRELOAD_SOUND); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectSound(c, BMsgSound::Preload, "FX_DROP"); }},
        {"Unload Sound",
         [] { return Sound(BZynCommand::UNLOAD_SOUND); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectSound(c, BMsgSound::Unload, "FX_DROP"); }},
        {"Unload All Sounds has no name",
         [] { return Sound(BZynCommand::UNLOAD_ALL_SOUNDS); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectSound(c, BMsgSound::UnloadAll, ""); }},
        {"Set Pattern To 0",
         [] { return Cmd(BZynCommand::PATTERN_PHASE_OFF); },
         {},
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_FALSE(w.GetPatternPhaseEnabled());
             NoMessages(c);
         }},
        {"Set Pattern To 1", [] { return Cmd(BZynCommand::PATTERN_PHASE_ON); },
         [](BZynWell& w) { w.SetPatternPhaseEnabled(false); },
         [](BZynWell& w, const CaptureListener&) { EXPECT_TRUE(w.GetPatternPhaseEnabled()); }},
        {"Send sends the custom event",
         [] { return Cmd(BZynCommand::SEND, 0, "Attack"); },
         {},
         [](BZynWell&, const CaptureListener& c) {
             BMsgZentriCustomEvent* event = Only<BMsgZentriCustomEvent>(c);
             if (!event) return;
             EXPECT_STREQ(event->name.GetChars(), "Attack");
             EXPECT_EQ(event->GetCatagoryID(), 2);
         }},
        {"Event runs the manual custom event", [] { return Event("BONUS"); },
         [](BZynWell& w) {
             w.GetScriptManager().AddScript(BUtlString("Bonus"), Script({Set(22, Const(8.0f))}),
                                            BZynScriptManager::TRIGGER_MANUAL,
                                            BUtlSmartPointer<BZynExpression>());
         },
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_EQ(P(w, 22), 8.0f);
             NoMessages(c);
         }},
        {"Set Gravity To 1",
         [] { return Cmd(BZynCommand::GRAVITY_ON); },
         {},
         [](BZynWell& w, const CaptureListener&) { EXPECT_TRUE(w.GetGravityEnabled()); }},
        {"Set Gravity To 0", [] { return Cmd(BZynCommand::GRAVITY_OFF); },
         [](BZynWell& w) { w.SetGravityEnabled(true); },
         [](BZynWell& w, const CaptureListener&) { EXPECT_FALSE(w.GetGravityEnabled()); }},
        {"Touch marks the grid changed",
         [] { return Cmd(BZynCommand::TOUCH); },
         {},
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_TRUE(w.GetGridChanged());
             NoMessages(c);
         }},
        {"Set Mino Using Sticky only marks the grid changed",
         [] { return Cmd(BZynCommand::SET_MINO_STICKY, 1); },
         {},
         [](BZynWell& w, const CaptureListener& c) {
             EXPECT_TRUE(w.GetGridChanged());
             NoMessages(c);
         }},
        {"Mino Mood 9.7 sends 5",
         [] { return Mood(9.7f); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectMood(c, 5); }},
        {"Mino Mood -12 sends -5",
         [] { return Mood(-12.0f); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectMood(c, -5); }},
        {"Mino Mood 2.9 sends 2",
         [] { return Mood(2.9f); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectMood(c, 2); }},
        {"Mino Mood -2.9 sends -2",
         [] { return Mood(-2.9f); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectMood(c, -2); }},
        {"Mino Mood NaN sends the lowest mood",
         [nan] { return Mood(nan); },
         {},
         [](BZynWell&, const CaptureListener& c) { ExpectMood(c, -5); }},
        {"Mino Intensity Low",
         [] { return Cmd(BZynCommand::MINO_INTENSITY, 1); },
         {},
         [](BZynWell&, const CaptureListener& c) {
             ExpectIntensity(c, BMsgIntensityMessage::INTENSITY_LOW);
         }},
        {"Mino Intensity Medium",
         [] { return Cmd(BZynCommand::MINO_INTENSITY, 2); },
         {},
         [](BZynWell&, const CaptureListener& c) {
             ExpectIntensity(c, BMsgIntensityMessage::INTENSITY_MED);
         }},
        {"Mino Intensity High",
         [] { return Cmd(BZynCommand::MINO_INTENSITY, 3); },
         {},
         [](BZynWell&, const CaptureListener& c) {
             ExpectIntensity(c, BMsgIntensityMessage::INTENSITY_HIGH);
         }},
        {"Mino Intensity out of range sends low",
         [] { return Cmd(BZynCommand::MINO_INTENSITY, 7); },
         {},
         [](BZynWell&, const CaptureListener& c) {
             ExpectIntensity(c, BMsgIntensityMessage::INTENSITY_LOW);
         }},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        delete well;
        well = new BZynWell(10, 20, 1);
        well->NewGame(7);
        Pump();
        if (c.prepare) c.prepare(*well);
        BZynCommand* command = c.command();
        EXPECT_EQ(command->Execute(*well), 0.0f);
        delete command;
        Pump();
        c.check(*well, *capture);
    }
}

TEST_F(CommandTest, KindsThatDoNothingChangeNothing) {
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
        BZynCommand* command = Cmd(kind, 3, "name", Const(1.0f), Const(2.0f));
        EXPECT_EQ(command->Execute(*well), 0.0f) << kind;
        delete command;
    }
    EXPECT_FALSE(well->GetGridChanged());
    EXPECT_EQ(well->GetPhase(), PHASE_PATTERN);
    for (int p = 1; p <= 80; ++p) EXPECT_EQ(Property(p), p == 1 ? 1.0f : (p > 50 ? -1.0f : 0.0f)) << p;
    Pump();
    EXPECT_TRUE(capture->messages.empty());
}

TEST_F(CommandTest, IfGivesTheTruthOfItsCondition) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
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
    EXPECT_TRUE(command.SetChild(Const(2.0f), 0));
    EXPECT_EQ(command.GetChild(0)->GetConstant(), 2.0f);
    BZynExpression* extra = Const(3.0f);
    EXPECT_FALSE(command.SetChild(extra, 2));
    delete extra;
    EXPECT_EQ(command.GetChild(2), nullptr);
    EXPECT_TRUE(command.SetChild(nullptr, 0));
    EXPECT_EQ(command.GetChild(0), nullptr);
}

}  // namespace
