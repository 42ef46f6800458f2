// Wells built in code for rule-engine tests: expressions, commands and scripts put together by
// hand, and a fixture with the message bus and a capture of every delivered message.
//
// Scripts mark that they ran with Mark(name), a "Send" command: the custom-event messages they
// send arrive in the order the scripts ran, so Marks() after a pump tells the order.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "BMsgPlayframe.h"
#include "BUtlSmartPointer.h"
#include "BZynCommand.h"
#include "BZynExpression.h"
#include "BZynScript.h"
#include "BZynScriptManager.h"
#include "BZynWell.h"
#include "foundation/message_bus_support.h"
#include "message_capture.h"

namespace well_test {

inline BZynExpression* Node(EZynExpType kind, BZynExpression* a = nullptr, BZynExpression* b = nullptr) {
    BZynExpression* e = new BZynExpression;
    e->SetType(kind);
    e->SetChild(a, 0);
    e->SetChild(b, 1);
    return e;
}
inline BZynExpression* Const(float value) {
    BZynExpression* e = Node(EXP_CONSTANT);
    e->SetConstant(value);
    return e;
}
inline BZynExpression* Prop(int number) {
    return Node(static_cast<EZynExpType>(number));
}

inline BZynCommand* Cmd(BZynCommand::EType kind, int constant = 0, const char* text = "",
                        BZynExpression* e0 = nullptr, BZynExpression* e1 = nullptr) {
    BZynCommand* c = new BZynCommand;
    c->SetType(kind);
    c->SetConstant(constant);
    c->SetString(BUtlString(text));
    c->SetChild(e0, 0);
    c->SetChild(e1, 1);
    return c;
}
inline BZynCommand* If(BZynExpression* condition) {
    return Cmd(BZynCommand::IF, 0, "", condition);
}
inline BZynCommand* Else() {
    return Cmd(BZynCommand::ELSE);
}
inline BZynCommand* End() {
    return Cmd(BZynCommand::END);
}
inline BZynCommand* Exit() {
    return Cmd(BZynCommand::EXIT);
}
inline BZynCommand* Set(int property, BZynExpression* value) {
    return Cmd(BZynCommand::SET, property, "", value);
}
// property += 1
inline BZynCommand* Count(int property) {
    return Set(property, Node(EXP_ADD, Prop(property), Const(1.0f)));
}
inline BZynCommand* Mark(const char* name) {
    return Cmd(BZynCommand::SEND, 0, name);
}
inline BZynCommand* Event(const char* name) {
    return Cmd(BZynCommand::EVENT, 0, name);
}

inline BUtlSmartPointer<BZynScript> Script(std::initializer_list<BZynCommand*> commands) {
    BZynScript* s = new BZynScript;
    for (BZynCommand* c : commands) s->AddCommand(c);
    return BUtlSmartPointer<BZynScript>(s);
}

// The bus of the message tests with a capture listener on its handler, and a well of 10 x 20
// cells for player 1, fresh for each case.
class WellTest : public MessageBus {
protected:
    void SetUp() override {
        MessageBus::SetUp();
        captureRef = MakeCapture();
        capture = captureRef.GetPtr();
        Handler()->AttachListener(AsListener(captureRef));
        well = new BZynWell(10, 20, 1);
    }
    void TearDown() override {
        delete well;
        well = nullptr;
        capture->Clear();
        MessageBus::TearDown();
        captureRef = BUtlSmartPointer<MessageCapture>();
        // The shared properties outlive the well.
        BZynPropertyManager().ResetAll();
    }

    // Delivers what was sent and gives the messages delivered by this pump.
    void Pump() {
        capture->Clear();
        Handler()->Pump();
    }
    // The names of the custom events delivered by the last pump, in order.
    std::vector<std::string> Marks() const {
        std::vector<std::string> names;
        for (const BMsgZentriCustomEvent* e : capture->All<BMsgZentriCustomEvent>())
            names.push_back(e->name.GetChars());
        return names;
    }
    // Pumps and gives the marks.
    std::vector<std::string> PumpMarks() {
        Pump();
        return Marks();
    }

    void On(BZynScriptManager::EType type, BUtlSmartPointer<BZynScript> script) {
        well->GetScriptManager().AddScript(type, script);
    }
    void OnBegin(EZynPhase phase, BUtlSmartPointer<BZynScript> script) {
        On(BZynScriptManager::BeginScriptOf(phase), script);
    }
    void OnEnd(EZynPhase phase, BUtlSmartPointer<BZynScript> script) {
        On(BZynScriptManager::EndScriptOf(phase), script);
    }
    void Custom(const char* name, BUtlSmartPointer<BZynScript> script,
                BZynScriptManager::ETriggerType trigger = BZynScriptManager::TRIGGER_MANUAL,
                BZynExpression* at = nullptr) {
        well->GetScriptManager().AddScript(BUtlString(name), script, trigger,
                                           BUtlSmartPointer<BZynExpression>(at));
    }
    void Timing(BZynExpressionManager::EType slot, float seconds) {
        well->GetExpressionManager().SetExpression(slot, Const(seconds));
    }
    float Property(int number) const {
        return well->GetProperties().GetValue(static_cast<EZynExpType>(number));
    }
    void SetProperty(int number, float value) {
        well->GetProperties().SetValue(value, static_cast<EZynExpType>(number));
    }

    BZynWell* well = nullptr;
    MessageCapture* capture = nullptr;
    BUtlSmartPointer<MessageCapture> captureRef;
};

}  // namespace well_test
