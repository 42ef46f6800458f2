// Scripts and the script manager: If / Else / End / Exit over nesting tables, the script locals,
// the event table, custom events by name and by time, and the cap on nested runs.
#include <cmath>
#include <limits>

#include "well_builder.h"

using namespace well_test;

namespace {

using Marks_t = std::vector<std::string>;

struct NestingCase {
    const char* what;
    // Conditions of the If commands, in order of appearance.
    std::vector<float> conditions;
    Marks_t expected;
};

class ScriptTest : public WellTest {
protected:
    // Runs the script once and gives the marks it sent.
    Marks_t Run(BUtlSmartPointer<BZynScript> script) {
        script->Execute(*well);
        return PumpMarks();
    }
};

// If k, P, Else, Q, End
BUtlSmartPointer<BZynScript> SimpleIfElse(const std::vector<float>& k) {
    return Script({If(Const(k[0])), Mark("P"), Else(), Mark("Q"), End()});
}

// If k1, If k2, P, Else, Q, End, R, Else, S, End
BUtlSmartPointer<BZynScript> NestedIfElse(const std::vector<float>& k) {
    return Script({If(Const(k[0])), If(Const(k[1])), Mark("P"), Else(), Mark("Q"), End(), Mark("R"), Else(),
                   Mark("S"), End()});
}

TEST_F(ScriptTest, IfElseEndFollowTheNesting) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const NestingCase simple[] = {
        {"true", {1.0f}, {"P"}},
        {"false", {0.0f}, {"Q"}},
        {"negative", {-0.5f}, {"P"}},
        {"NaN counts as true", {nan}, {"P"}},
    };
    for (const NestingCase& c : simple) EXPECT_EQ(Run(SimpleIfElse(c.conditions)), c.expected) << c.what;

    const NestingCase nested[] = {
        {"outer false: the inner Else is passed over", {0.0f, 1.0f}, {"S"}},
        {"outer false, inner false", {0.0f, 0.0f}, {"S"}},
        {"outer true, inner false", {1.0f, 0.0f}, {"Q", "R"}},
        {"both true", {1.0f, 1.0f}, {"P", "R"}},
    };
    for (const NestingCase& c : nested) EXPECT_EQ(Run(NestedIfElse(c.conditions)), c.expected) << c.what;
}

TEST_F(ScriptTest, ExitEndsTheRunAndUnmatchedStructureIsTolerated) {
    EXPECT_EQ(Run(Script({Mark("A"), If(Const(1.0f)), Mark("B"), Exit(), Mark("C"), End(), Mark("D")})),
              (Marks_t{"A", "B"}));
    // A false If without Else or End skips to the end of the list.
    EXPECT_EQ(Run(Script({Mark("A"), If(Const(0.0f)), Mark("B"), Mark("C")})), (Marks_t{"A"}));
    // A false If whose block holds an Exit skips it too.
    EXPECT_EQ(Run(Script({If(Const(0.0f)), Exit(), End(), Mark("A")})), (Marks_t{"A"}));
    // An End without If only lowers the depth; an If with no condition is false.
    EXPECT_EQ(Run(Script({End(), Mark("A"), If(nullptr), Mark("B"), End(), Mark("C")})), (Marks_t{"A", "C"}));
    // An Else reached from a taken If with nested blocks skips to its own End.
    EXPECT_EQ(Run(Script({If(Const(1.0f)), Mark("A"), Else(), If(Const(1.0f)), Mark("B"), Else(), Mark("C"),
                          End(), Mark("D"), End(), Mark("E")})),
              (Marks_t{"A", "E"}));
    // An empty script and a null command change nothing.
    BUtlSmartPointer<BZynScript> empty = Script({nullptr});
    EXPECT_EQ(empty->GetCommandCount(), 0);
    EXPECT_TRUE(Run(empty).empty());
}

TEST_F(ScriptTest, LocalsAreClearedForEveryRunIncludingNestedOnes) {
    // The event clears the locals as it starts and writes one of its own; the caller finds its
    // values gone when the event returns, and the event's value in their place.
    Custom("Sub", Script({If(Node(EXP_EQUAL, Prop(41), Const(0.0f))), Mark("sub starts clear"), End(),
                          Set(42, Const(3.0f))}));
    BUtlSmartPointer<BZynScript> main = Script(
        {Set(41, Const(5.0f)), Set(50, Const(1.0f)), Event("sub"),
         If(Node(EXP_AND, Node(EXP_EQUAL, Prop(41), Const(0.0f)), Node(EXP_EQUAL, Prop(42), Const(3.0f)))),
         Mark("cleared after the event"), End()});
    SetProperty(45, 9.0f);
    SetProperty(11, 9.0f);
    EXPECT_EQ(Run(main), (Marks_t{"sub starts clear", "cleared after the event"}));
    EXPECT_EQ(Property(45), 0.0f);
    // Locals are 41-50 only.
    EXPECT_EQ(Property(11), 9.0f);
}

TEST_F(ScriptTest, EventTableReplacesAndRemoves) {
    BZynScriptManager& scripts = well->GetScriptManager();
    scripts.AddScript(BZynScriptManager::LOCKDOWN, Script({Mark("first")}));
    scripts.AddScript(BZynScriptManager::TOUCHDOWN, Script({Mark("touch")}));
    scripts.AddScript(BZynScriptManager::LOCKDOWN, Script({Mark("second")}));
    EXPECT_EQ(scripts.GetScriptCount(), 2);
    scripts.Execute(BZynScriptManager::LOCKDOWN);
    EXPECT_EQ(PumpMarks(), (Marks_t{"second"}));

    scripts.AddScript(BZynScriptManager::LOCKDOWN, BUtlSmartPointer<BZynScript>());
    EXPECT_FALSE(scripts.HasScript(BZynScriptManager::LOCKDOWN));
    EXPECT_EQ(scripts.GetScriptCount(), 1);
    // A null script for a new type adds nothing; types without a script run nothing.
    scripts.AddScript(BZynScriptManager::FALL_STEP, BUtlSmartPointer<BZynScript>());
    EXPECT_EQ(scripts.GetScriptCount(), 1);
    scripts.Execute(BZynScriptManager::LOCKDOWN);
    scripts.Execute(BZynScriptManager::FALL_STEP);
    scripts.Execute(BZynScriptManager::TOUCHDOWN);
    EXPECT_EQ(PumpMarks(), (Marks_t{"touch"}));

    scripts.ClearAll();
    EXPECT_EQ(scripts.GetScriptCount(), 0);
    EXPECT_EQ(scripts.GetCustomEventCount(), 0);
}

TEST_F(ScriptTest, CustomEventsRunByNameIgnoringCaseAndOnlyWhenManual) {
    BZynScriptManager& scripts = well->GetScriptManager();
    Custom("Attack", Script({Mark("attack")}));
    Custom("Timed", Script({Mark("timed")}), BZynScriptManager::TRIGGER_GAME_TIME, Const(1.0f));
    scripts.Execute(BUtlString("aTTACK"));
    scripts.Execute(BUtlString("timed"));
    scripts.Execute(BUtlString("unknown"));
    EXPECT_EQ(PumpMarks(), (Marks_t{"attack"}));

    // Same name in other letters replaces all three values; a null script removes the event.
    Custom("ATTACK", Script({Mark("attack at 2")}), BZynScriptManager::TRIGGER_GAME_TIME, Const(2.0f));
    EXPECT_EQ(scripts.GetCustomEventCount(), 2);
    scripts.Execute(BUtlString("Attack"));
    scripts.TriggerGameTimeEvents(2);
    EXPECT_EQ(PumpMarks(), (Marks_t{"attack at 2"}));
    Custom("attack", BUtlSmartPointer<BZynScript>());
    Custom("never", BUtlSmartPointer<BZynScript>());
    EXPECT_EQ(scripts.GetCustomEventCount(), 1);
}

TEST_F(ScriptTest, TimedEventsFireAtTheirTruncatedSecondInOrderOfAddition) {
    BZynScriptManager& scripts = well->GetScriptManager();
    Custom("b", Script({Mark("game 3 (2.9 + 1)")}), BZynScriptManager::TRIGGER_GAME_TIME,
           Node(EXP_ADD, Const(2.9f), Const(1.0f)));
    Custom("a", Script({Mark("game 3")}), BZynScriptManager::TRIGGER_GAME_TIME, Const(3.0f));
    Custom("c", Script({Mark("level 3")}), BZynScriptManager::TRIGGER_LEVEL_TIME, Const(3.5f));
    Custom("d", Script({Mark("game 0")}), BZynScriptManager::TRIGGER_GAME_TIME, Const(-4.0f));
    scripts.TriggerGameTimeEvents(3);
    EXPECT_EQ(PumpMarks(), (Marks_t{"game 3 (2.9 + 1)", "game 3"}));
    scripts.TriggerLevelTimeEvents(3);
    EXPECT_EQ(PumpMarks(), (Marks_t{"level 3"}));
    scripts.TriggerGameTimeEvents(0);
    EXPECT_EQ(PumpMarks(), (Marks_t{"game 0"}));
    // The second is evaluated at each trigger.
    Custom("e", Script({Mark("at property 11")}), BZynScriptManager::TRIGGER_LEVEL_TIME, Prop(11));
    SetProperty(11, 7.0f);
    scripts.TriggerLevelTimeEvents(7);
    EXPECT_EQ(PumpMarks(), (Marks_t{"at property 11"}));
}

TEST_F(ScriptTest, NestedRunsAreCappedPerWell) {
    // An event that runs itself without a condition stops at the cap with a soft error.
    Custom("loop", Script({Count(11), Event("loop"), Count(12)}));
    well->GetScriptManager().Execute(BUtlString("loop"));
    EXPECT_EQ(Property(11), static_cast<float>(BZynWell::MAX_SCRIPT_DEPTH));
    EXPECT_EQ(Property(12), static_cast<float>(BZynWell::MAX_SCRIPT_DEPTH));
    EXPECT_TRUE(BErrHandler::GetInstance()->HasSoftError());

    // Two events calling each other count together; the depth is free again afterwards.
    BErrHandler::GetInstance()->ClearErrors();
    SetProperty(11, 0.0f);
    Custom("ping", Script({Count(11), Event("pong")}));
    Custom("pong", Script({Count(11), Event("ping")}));
    well->GetScriptManager().Execute(BUtlString("ping"));
    EXPECT_EQ(Property(11), static_cast<float>(BZynWell::MAX_SCRIPT_DEPTH));
    BErrHandler::GetInstance()->ClearErrors();
    well->GetScriptManager().Execute(BUtlString("ping"));
    EXPECT_EQ(Property(11), 2.0f * BZynWell::MAX_SCRIPT_DEPTH);

    // Exactly at the cap nothing is dropped.
    BErrHandler::GetInstance()->ClearErrors();
    SetProperty(13, 0.0f);
    Custom("bounded", Script({Count(13), If(Node(EXP_LESS, Prop(13), Const(BZynWell::MAX_SCRIPT_DEPTH))),
                              Event("bounded"), End()}));
    well->GetScriptManager().Execute(BUtlString("bounded"));
    EXPECT_EQ(Property(13), static_cast<float>(BZynWell::MAX_SCRIPT_DEPTH));
    EXPECT_FALSE(BErrHandler::GetInstance()->HasSoftError());
}

}  // namespace
