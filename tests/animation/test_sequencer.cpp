// Sequencer text files: tokens, blocks and their messages, the sequencers and event animations
// stored, and the file handler in the default loaders.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "animation_classes.h"
#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "os_control.h"
#include "sequencer_texts.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"
#include "tSequencer.h"

namespace {

// The tests hand sequencer text to the file handler and check two results: the messages printed on
// the way and the entities left in a store. Load wraps the text in a memory file, the handler
// parses it and stores what it completes, and the print hook appends each message to this vector.
// The vector is global because the hook is a plain function without a context. The fixture empties
// it and sets the hook before each of its tests, but several loads in one test add up unless the
// test clears it. Stored entities are then read by index, so their order of storing matters.
std::vector<std::string> g_Messages;
// Copies the text into a string, so the pointer need only be valid during the call.
void Capture(const char* text) { g_Messages.emplace_back(text); }

// Holds what is stored, in order, with one reference each.
struct ListStore final : tEntityStore {
    // Gives back the one reference that Store took for each entry; an entity stored twice is in
    // the list twice and is released twice.
    ~ListStore() override {
        for (tEntity* e : stored) e->Release();
    }
    // Walks the list in storing order and returns the first entity that has the UID and passes the
    // caster. An entity of another type under the same name is passed over, not taken as a
    // failure. The result carries no new reference.
    tEntity* Find(tSafeEntityCasterBase& caster, uint64_t uid) override {
        for (tEntity* e : stored)
            if (e->GetUID() == uid && caster.safe_cast(e)) return e;
        return nullptr;
    }
    // Takes its own reference, so a caller that holds one may release it afterwards. Names are not
    // compared: two entities with one UID both stay, and Find gives the earlier one.
    void Store(tEntity* entity) override {
        entity->AddRef();
        stored.push_back(entity);
    }
    template <class T>
    T* Get(size_t i) const {
        // Null for an index past the end as well as for an entity of another type, so one null
        // check in a test covers both.
        return i < stored.size() ? dynamic_cast<T*>(stored[i]) : nullptr;
    }
    std::vector<tEntity*> stored;
};

// Copies the text into a heap buffer and returns the file with one reference, which the caller has
// to release. The buffer has one byte more than the text, which keeps the allocation non-empty for
// empty text; the size given to the file leaves that byte out, so the parser has to stop by length
// and not by a closing zero.
tFile* TextFile(const std::string& text) {
    auto* bytes = new unsigned char[text.size() + 1];
    std::memcpy(bytes, text.data(), text.size());
    tFile* file = new tFileMem(bytes, static_cast<unsigned int>(text.size()), true);
    file->AddRef();
    return file;
}

// Gives each test a fresh handler and an empty store, with the messages going to Capture. Within
// one test the store is shared by all its loads, so indexes go on counting from one load to the
// next.
struct SequencerText : ::testing::Test {
    void SetUp() override {
        g_Messages.clear();
        SetSequencerPrintHook(Capture);
        // The store is a member of the fixture, not a heap object. This reference is never
        // released, so balanced AddRef and Release calls made during a load cannot bring its count
        // down to zero.
        store.AddRef();
    }
    // The hook is global to the process; taking it back keeps later tests from writing into this
    // file's vector.
    void TearDown() override { SetSequencerPrintHook(nullptr); }
    // Loads the text through the file handler into the store; the load's status.
    tLoadStatus Load(const std::string& text) {
        // The file arrives with the reference TextFile took. It is released only after the handler
        // has returned, and the status is kept in a local across that release.
        tFile* file = TextFile(text);
        const tLoadStatus status = handler.Load(file, &store);
        file->Release();
        return status;
    }
    tSEQFileHandler handler;
    ListStore store;
};

// One text with what it should leave behind. The stored count is what this text alone adds, not
// the store's total, and a null text marks the case whose text is built in the loop.
struct MessageCase {
    const char* what;
    const char* text;
    size_t stored;
    std::vector<std::string> messages;
};

// Text errors are messages, not a failed load: LOAD_OK is expected for every case. A block with
// unknown words in it is still stored, while a sequencer or event animation whose end brace is
// missing is not.
TEST_F(SequencerText, MessagesOfEveryBlockInOrder) {
    const MessageCase cases[] = {
        {"only comments and blank lines", "// one\n\n  // two\n", 0, {}},
        {"a top-level token at the end of line 3", "\n// comment\nsequencer { } stray", 1,
         {"Script Unrecognised token on line 3: stray\n"}},
        {"tokens before the brace pass silently", "eventanim junk more {\n}\n", 1, {}},
        {"a keyword against its brace", "eventanim{\n}", 0,
         {"Script Unrecognised token on line 1: eventanim{\n", "Script Unrecognised token on line 2: }\n"}},
        {"a sequencer without an open brace", "sequencer", 0, {"Sequencer definition on line 1 missing open brace.\n"}},
        {"a token in each block",
         "sequencer { x1 states { x2 state { x3 transitions { x4 transition { x5 } } } } }\n"
         "eventanim { y1 event { y2 data { y3 } } }",
         2,
         {"Sequencer Unrecognised token on line 1: x1\n", "States Unrecognised token on line 1: x2\n",
          "State Unrecognised token on line 1: x3\n", "Transitions unrecognised token on line 1: x4\n",
          "Transition Unrecognised token on line 1: x5\n", "ParseEventAnim Unrecognised token on line 2: y1\n",
          "ParseEvent Unrecognised token on line 2: y2\n", "ParseEventData Unrecognised token on line 2: y3\n",
          "ParseEventData Unrecognised token on line 2: y3\n"}},
        {"the text ends inside a state",
         "sequencer {\n states {\n  state {\n   name a", 0,
         {"State Unrecognised token on line 4: \n", "Error parsing state defined on line 3.  No end brace!\n",
          "Error parsing states defined on line 2  No end brace!\n",
          "Error parsing sequener defined on line 1  No end brace!\n"}},
        {"the text ends inside a transition",
         "sequencer { states { state { transitions {\ndefault {", 0,
         {"Transition Unrecognised token on line 2: \n", "Error parsing transition defined on line 2.  No end brace!\n",
          "Error parsing transitions defined on line 1.  No end brace!\n",
          "Error parsing state defined on line 1.  No end brace!\n",
          "Error parsing states defined on line 1  No end brace!\n",
          "Error parsing sequener defined on line 1  No end brace!\n"}},
        {"missing braces at the end", "sequencer { states { state { outtransition", 0,
         {"outtransition definition on line 1 missing open brace.\n",
          "Error parsing state defined on line 1.  No end brace!\n",
          "Error parsing states defined on line 1  No end brace!\n",
          "Error parsing sequener defined on line 1  No end brace!\n"}},
        {"the text ends inside event data", "eventanim {\nevent {\ndata {\nint 3", 0,
         {"ParseEventData Unrecognised token on line 4: \n", "ParseEventData Unrecognised token on line 4: \n",
          "Error parsing event data defined on line 3  No end brace!\n",
          "Error parsing event defined on line 2  No end brace!\n",
          "Error parsing event anim defined on line 1  No end brace!\n"}},
        {"other missing open braces", "eventanim { event { data } }", 0,
         {"EventData definition on line 1 missing open brace.\n", "Error parsing event defined on line 1  No end brace!\n",
          "Error parsing event anim defined on line 1  No end brace!\n"}},
        {"states and event without braces", "sequencer { states", 0,
         {"States definition on line 1 missing open brace.\n",
          "Error parsing sequener defined on line 1  No end brace!\n"}},
        {"event and anim without braces", "eventanim { event", 0,
         {"Event definition on line 1 missing open brace.\n",
          "Error parsing event anim defined on line 1  No end brace!\n"}},
        {"eventanim without a brace", "eventanim", 0, {"EventAnim definition on line 1 missing open brace.\n"}},
        {"state, transitions without braces", "sequencer { states { state", 0,
         {"State definition on line 1 missing open brace.\n", "Error parsing states defined on line 1  No end brace!\n",
          "Error parsing sequener defined on line 1  No end brace!\n"}},
        {"transitions without a brace", "sequencer { states { state { transitions", 0,
         {"Transitions definition on line 1 missing open brace.\n",
          "Error parsing state defined on line 1.  No end brace!\n",
          "Error parsing states defined on line 1  No end brace!\n",
          "Error parsing sequener defined on line 1  No end brace!\n"}},
        {"bad loop and command words",
         "sequencer { states { state { loop\nsideways transitions { transition {\ncommand jump } } } } }", 1,
         {"Error parsing State, Bad loop type on line 2\n", "Error parsing Transition, Bad command on line 3\n"}},
        {"a second data block", "eventanim { event { data { int 1 }\ndata { int 2 } } }", 1,
         {"ParesEventData error: Data already defined for event. error on line 2\n",
          "ParseEvent Unrecognised token on line 2: {\n", "ParseEvent Unrecognised token on line 2: int\n",
          "ParseEvent Unrecognised token on line 2: 2\n", "Script Unrecognised token on line 2: }\n"}},
        {"from and dest in the wrong blocks",
         "sequencer { states { state { outtransition { from a } transitions { transition { dest b } } } } }", 1,
         {"Transition Unrecognised token on line 1: from\n", "Transition Unrecognised token on line 1: a\n",
          "Transition Unrecognised token on line 1: dest\n", "Transition Unrecognised token on line 1: b\n"}},
        {"a token longer than 127 characters is cut", nullptr, 0, {}},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text ? c.text : "";
        std::vector<std::string> expected = c.messages;
        // The long token is 200 characters and the message holds 127 of them. A single message is
        // expected, so the other 73 are dropped and do not come back as a second token.
        if (!c.text) {
            text = std::string(200, 'q');
            expected = {"Script Unrecognised token on line 1: " + std::string(127, 'q') + "\n"};
        }
        // Capture only appends, so without this each case would also see the messages of the cases
        // before it.
        g_Messages.clear();
        // The store keeps the entities of earlier cases; the difference from this count is what
        // the case itself added.
        const size_t before = store.stored.size();
        EXPECT_EQ(Load(text), LOAD_OK);
        // Compares whole vectors, so an extra, missing or reordered message fails as well as a
        // wrong text.
        EXPECT_EQ(g_Messages, expected);
        EXPECT_EQ(store.stored.size() - before, c.stored);
    }
}

TEST_F(SequencerText, TooManyStatesAndEventsAreReportedNotWrittenPastTheirArrays) {
    // The nested "state" and "event" under unknown keywords are not counted.
    EXPECT_EQ(Load("sequencer { states { state { name a } odd { state { name b } } } }\n"
                   "eventanim { event { param 1 } odd { event { param 2 } x } y }"),
              LOAD_OK);
    // The surplus state is reported but its block is not skipped: its brace, "name" and "b" come
    // back as unknown tokens, its end brace closes the states and the next one the sequencer,
    // which leaves two braces at script level. The surplus event is different: its block is
    // consumed without a message, so "x" is the next token reported, and the brace after it closes
    // the animation, which leaves "y" and one brace over.
    const std::vector<std::string> expected = {
        "States Unrecognised token on line 1: odd\n",
        "States Unrecognised token on line 1: {\n",
        "Error parsing states line 1, more states have been defined thet the count specifies.\n",
        "States Unrecognised token on line 1: {\n",
        "States Unrecognised token on line 1: name\n",
        "States Unrecognised token on line 1: b\n",
        "Script Unrecognised token on line 1: }\n",
        "Script Unrecognised token on line 1: }\n",
        "ParseEventAnim Unrecognised token on line 2: odd\n",
        "ParseEventAnim Unrecognised token on line 2: {\n",
        "ParseEventAnim error: more events in an event animation then specified, line 2\n",
        "ParseEventAnim Unrecognised token on line 2: x\n",
        "Script Unrecognised token on line 2: y\n",
        "Script Unrecognised token on line 2: }\n",
    };
    EXPECT_EQ(g_Messages, expected);
    // Both definitions are stored in spite of the messages, the sequencer first because it comes
    // first in the text.
    ASSERT_EQ(store.stored.size(), 2u);
    auto* sequencer = store.Get<tSequencer>(0);
    ASSERT_NE(sequencer, nullptr);
    ASSERT_EQ(sequencer->stateCount, 1);
    EXPECT_EQ(sequencer->states[0]->GetUID(), tEntity::MakeUID("a"));
    auto* events = store.Get<tEventAnimation>(1);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->GetNumEvents(), 1);
    // The value 1 shows that the counted event was kept and that the surplus one, with 2, did not
    // overwrite it.
    EXPECT_EQ(events->GetEvent(0)->GetParameter(), 1u);
}

TEST_F(SequencerText, TransitionsBeyondTheCountAreReadAndDropped) {
    // The second "transition" sits under an unknown keyword, so only one is counted.
    ASSERT_EQ(Load("sequencer { states { state { transitions {\n transition { from a }\n odd { transition { from b } } } } } }"),
              LOAD_OK);
    // The word "transition" is reported but its block is read whole, so "from" and "b" give no
    // messages. The brace meant for "odd" then closes the transitions, each later brace closes one
    // level earlier than it was written for, and the sixth is left at script level.
    const std::vector<std::string> expected = {
        "Transitions unrecognised token on line 3: odd\n",
        "Transitions unrecognised token on line 3: {\n",
        "Transitions unrecognised token on line 3: transition\n",
        "Script Unrecognised token on line 3: }\n",
    };
    EXPECT_EQ(g_Messages, expected);
    auto* sequencer = store.Get<tSequencer>(0);
    ASSERT_NE(sequencer, nullptr);
    EXPECT_EQ(sequencer->states[0]->transitionCount, 1);
}

TEST_F(SequencerText, ASequencerWithItsStatesAndTransitions) {
    // The target and the animation must be in the store before the load, because the names in the
    // text are looked up there while it is read. They take the first two places, so the text's
    // event animation is at index 2 and its sequencer at index 3.
    anim_test::BlendController* target = new anim_test::BlendController();
    target->SetName("target");
    store.Store(target);
    anim_test::Animation* walk = new anim_test::Animation(20, 0);
    walk->SetName("walk");
    store.Store(walk);
    walk->Release();  // the store's reference remains
    ASSERT_EQ(Load("eventanim { name steps event { } }\n"
                   "sequencer {\n"
                   " name seq animtarget target speed -3\n"
                   " states {\n"
                   "  state { name idle anim walk event steps minframe 2 maxframe 9 subpart 2 loop playkill\n"
                   "          loopcount 4 speed -2\n"
                   "          outtransition { dest run command crossfade time 0.5 }\n"
                   "          transitions {\n"
                   "            transition { from run outframerange 10 20 startframerange 10 20 command kill }\n"
                   "            transition { from nowhere outframe 3 startframe 4 }\n"
                   "            default { command usedefault } } }\n"
                   "  state { name run anim nothing event later subpart -1 loop loopnhold }\n"
                   "  state { subpart 0 }\n"
                   " }\n"
                   "}\n"),
              LOAD_OK);
    // The unknown names in the text (nothing, later, nowhere) pass without a message; they only
    // leave null pointers, checked below.
    EXPECT_TRUE(g_Messages.empty());
    ASSERT_EQ(store.stored.size(), 4u);
    auto* steps = store.Get<tEventAnimation>(2);
    auto* sequencer = store.Get<tSequencer>(3);
    ASSERT_NE(sequencer, nullptr);
    EXPECT_EQ(sequencer->GetUID(), tEntity::MakeUID("seq"));
    // The text says -3: a negative sequencer speed is not kept and the speed stays at 1. A state's
    // speed may be negative, as the -2 of the first state shows.
    EXPECT_FLOAT_EQ(sequencer->speed, 1.0f);
    EXPECT_EQ(sequencer->animTarget, target);
    ASSERT_EQ(sequencer->stateCount, 3);
    // States keep the order of the text, and the third one has no name.
    tSequencerState* idle = sequencer->states[0];
    tSequencerState* run = sequencer->states[1];
    tSequencerState* unnamed = sequencer->states[2];
    EXPECT_EQ(idle->animation, walk);
    EXPECT_EQ(idle->eventAnimation, steps);
    EXPECT_FLOAT_EQ(idle->minFrame, 2.0f);
    EXPECT_FLOAT_EQ(idle->maxFrame, 9.0f);
    // The loop words are stored as numbers: playkill gives 3 here, and loopnhold gives 1 for the
    // second state.
    EXPECT_EQ(idle->loopType, 3);
    EXPECT_EQ(idle->loopCount, 4);
    EXPECT_FLOAT_EQ(idle->speed, -2.0f);
    ASSERT_NE(idle->outTransition, nullptr);
    // The state "run" is defined after "idle", so names of states may point forward within a
    // sequencer. The link cannot be made while the block of "idle" is being read.
    EXPECT_EQ(idle->outTransition->otherState, run);
    // The command words become numbers too: crossfade is 6, kill is 3 and usedefault is 7.
    EXPECT_EQ(idle->outTransition->command, 6);
    EXPECT_FLOAT_EQ(idle->outTransition->time, 0.5f);
    // Only the two "transition" blocks are in the array; the "default" block is kept apart in
    // defaultTransition and is not counted.
    ASSERT_EQ(idle->transitionCount, 2);
    const tStateTransition& first = idle->transitions[0];
    EXPECT_EQ(first.otherState, run);
    EXPECT_EQ(first.command, 3);
    EXPECT_FLOAT_EQ(first.outFrame, 10.0f);
    // The two ranges are stored differently though both are written 10 20. The out range becomes a
    // count of frames with both ends included, 20 - 10 + 1 = 11, while startFrameRange holds the
    // second number as written, 20.
    EXPECT_FLOAT_EQ(first.outFrameRange, 11.0f);
    EXPECT_FLOAT_EQ(first.startFrame, 10.0f);
    EXPECT_FLOAT_EQ(first.startFrameRange, 20.0f);
    const tStateTransition& second = idle->transitions[1];
    // A name that no state has leaves a null state, but the transition keeps its place and its
    // frames, so code that walks the array has to allow for null.
    EXPECT_EQ(second.otherState, nullptr);
    EXPECT_FLOAT_EQ(second.outFrame, 3.0f);
    // A single outframe is a range of one frame, in line with the inclusive count above.
    EXPECT_FLOAT_EQ(second.outFrameRange, 1.0f);
    EXPECT_FLOAT_EQ(second.startFrame, 4.0f);
    // No "from": the first state without a name.
    EXPECT_EQ(idle->defaultTransition.otherState, unnamed);
    EXPECT_EQ(idle->defaultTransition.command, 7);
    // Neither name is in the store, so both pointers stay null and the state itself is still kept.
    EXPECT_EQ(run->animation, nullptr);
    EXPECT_EQ(run->eventAnimation, nullptr);
    EXPECT_EQ(run->loopType, 1);
    EXPECT_EQ(run->outTransition, nullptr);
    EXPECT_EQ(run->transitionCount, 0);
    // Sub-parts 2, -1 and 0: three, each with a clone of the target and an event controller.
    ASSERT_EQ(sequencer->subPartCount, 3);
    // Three is one more than the highest sub-part named, 2. No state names sub-part 1, yet it gets
    // its two controllers like the others.
    for (int i = 0; i < 3; ++i) {
        const tSubPartState& part = sequencer->subParts[i];
        EXPECT_NE(dynamic_cast<anim_test::BlendController*>(part.frameController), nullptr);
        // Each part has a controller other than the target itself, so playing one part does not
        // move the shared target.
        EXPECT_NE(part.frameController, target);
        ASSERT_NE(part.eventController, nullptr);
        // The event controllers point at a member of the sequencer, so that address is good only
        // while the sequencer lives.
        EXPECT_EQ(part.eventController->GetOrigin(), &sequencer->eventOrigin);
        EXPECT_EQ(part.eventController->GetOrigin()->Origin(), 1);
        EXPECT_EQ(part.eventController->GetRecipient(), nullptr);
    }
    // The test gave up its own reference before the load, so a count of 2 means that the state
    // took one and that the lookup left none behind.
    EXPECT_EQ(walk->GetRefCount(), 2);  // the store's and the state's
}

TEST_F(SequencerText, WithoutStatesOrTargetOneSubPartWithOnlyAnEventController) {
    // No states block and a target name the store does not have: the sequencer is still stored,
    // and it gets one sub-part rather than none. The positive speed is kept as written.
    ASSERT_EQ(Load("sequencer { animtarget missing speed 2.5 }"), LOAD_OK);
    auto* sequencer = store.Get<tSequencer>(0);
    ASSERT_NE(sequencer, nullptr);
    EXPECT_FLOAT_EQ(sequencer->speed, 2.5f);
    EXPECT_EQ(sequencer->animTarget, nullptr);
    ASSERT_EQ(sequencer->subPartCount, 1);
    // There is no target to clone, so this pointer is null; code that uses a sub-part must check
    // it.
    EXPECT_EQ(sequencer->subParts[0].frameController, nullptr);
    EXPECT_NE(sequencer->subParts[0].eventController, nullptr);
}

TEST_F(SequencerText, EventAnimationsWithTypedData) {
    ASSERT_EQ(Load("eventanim { name hits framerate 15 length 40 cyclic 7\n"
                   "  event { name boom address stage param 9 time 12.5\n"
                   "          data { int 7 float 0.5 string abcde } }\n"
                   "  event { data { string abcd } }\n"
                   "  event { data { } }\n"
                   "  event { param 99999999999 }\n"
                   "}"),
              LOAD_OK);
    // Absent fields, an empty data block and a number out of range are all accepted without a
    // message.
    EXPECT_TRUE(g_Messages.empty());
    auto* hits = store.Get<tEventAnimation>(0);
    ASSERT_NE(hits, nullptr);
    EXPECT_EQ(hits->GetUID(), tEntity::MakeUID("hits"));
    EXPECT_FLOAT_EQ(hits->GetFrameRate(), 15.0f);
    EXPECT_EQ(hits->GetNumFrames(), 40);
    // The text says 7; any reader of the flag gets 1, so the value is reduced to a yes or no.
    EXPECT_EQ(hits->GetCyclic(), 1);
    ASSERT_EQ(hits->GetNumEvents(), 4);
    auto* boom = dynamic_cast<tGenericEvent*>(hits->GetEvent(0));
    ASSERT_NE(boom, nullptr);
    EXPECT_EQ(boom->GetName(), tEntity::MakeUID("boom"));
    EXPECT_EQ(boom->GetAddressName(), tEntity::MakeUID("stage"));
    EXPECT_EQ(boom->GetParameter(), 9u);
    EXPECT_FLOAT_EQ(hits->GetEventTime(0), 12.5f);
    // The int and the float take 4 bytes each and the string a slot of 4. Its text "abcde" with
    // the closing zero is 6 bytes, padded to 8, so the whole is 4 + 4 + 4 + 8 = 20.
    ASSERT_EQ(boom->GetDataLength(), 20u);
    const auto* bytes = static_cast<const unsigned char*>(boom->GetData());
    int32_t i;
    float f;
    // Copied out with memcpy, which needs no alignment of the data block and breaks no aliasing
    // rule.
    std::memcpy(&i, bytes, 4);
    std::memcpy(&f, bytes + 4, 4);
    EXPECT_EQ(i, 7);
    EXPECT_FLOAT_EQ(f, 0.5f);
    // The argument is the position among the values, not a byte offset: the string is the third
    // value, so 2.
    EXPECT_STREQ(boom->GetDataString(2), "abcde");
    auto* four = dynamic_cast<tGenericEvent*>(hits->GetEvent(1));
    EXPECT_EQ(four->GetDataLength(), 12u);  // a slot and 8 bytes for 4 characters and their zero
    EXPECT_STREQ(four->GetDataString(0), "abcd");
    // An event without a time sits at time 0.
    EXPECT_FLOAT_EQ(hits->GetEventTime(1), 0.0f);
    // An empty data block is valid and gives a length of 0.
    EXPECT_EQ(dynamic_cast<tGenericEvent*>(hits->GetEvent(2))->GetDataLength(), 0u);
    // A number beyond the 32-bit range is held at its end.
    EXPECT_EQ(hits->GetEvent(3)->GetParameter(), 2147483647u);
}

// Numbers read as the C library reads the token's first 127 characters: strtof for floats, strtoll
// held at the 32-bit limits for integers; bit for bit, whatever shortcut the reader takes.
TEST_F(SequencerText, NumbersAreReadAsTheLibraryReadsThem) {
    // With 200 zeros ahead of it the final 5 lies past the 127 characters that are read, so zeros
    // + "5" has to read as 0, both as a float and as an integer.
    const std::string zeros(200, '0');
    // The values sit where a shortcut could go wrong: around 16777216, which is 2 to the 24th and
    // the end of the exact integers in a float, beyond the largest float (1e39 reads as infinity),
    // signs and points without digits, and text after the number, where 1.2.3 reads as 1.2.
    const std::vector<std::string> floats = {
        "0.1", "-0", "0", "16777215", "16777216", "167772.17", "1.2345678", "0.0000000001", "0.00000000001",
        "3.4e38", "1e39", ".5", "5.", "-.25", "+2.5", "1.2.3", "abc", "-", ".", "12x", zeros + "5", "9999999999",
        "0.3333333", "123456.7", "-8388607.5", "0.0000001192"};
    // Around the 32-bit limits: 2147483647 fits, 2147483648 is held at 2147483647 and -2147483649
    // at -2147483648. A token without digits reads as 0 and 12abc as 12.
    const std::vector<std::string> ints = {"7",           "-0",         "+12",        "999999999", "1000000000",
                                           "2147483647",  "2147483648", "-2147483649", "12abc",    "x",
                                           "0005",        zeros + "5",  "-",          "+"};
    // All numbers go into one data block, the floats first. Float k is then at byte 4 * k and
    // integer k at 4 * (number of floats + k), which the loops below depend on.
    std::string text = "eventanim { event { data {";
    for (const std::string& f : floats) text += " float " + f;
    for (const std::string& i : ints) text += " int " + i;
    ASSERT_EQ(Load(text + " } } }"), LOAD_OK);
    auto* animation = store.Get<tEventAnimation>(0);
    ASSERT_NE(animation, nullptr);
    auto* event = dynamic_cast<tGenericEvent*>(animation->GetEvent(0));
    ASSERT_NE(event, nullptr);
    // There are no strings, so each value is exactly 4 bytes: 26 floats and 14 integers make 160.
    ASSERT_EQ(event->GetDataLength(), 4 * (floats.size() + ints.size()));
    const auto* bytes = static_cast<const unsigned char*>(event->GetData());
    for (size_t k = 0; k < floats.size(); ++k) {
        const float expected = std::strtof(floats[k].substr(0, 127).c_str(), nullptr);
        uint32_t got, want;
        std::memcpy(&got, bytes + 4 * k, 4);
        // Compares the bits and not the values: as floats -0 and 0 are equal, and a lost sign
        // would go unseen.
        std::memcpy(&want, &expected, 4);
        EXPECT_EQ(got, want) << floats[k];
    }
    for (size_t k = 0; k < ints.size(); ++k) {
        // A long long has at least 64 bits, so numbers just past the 32-bit range are still exact
        // here and can be compared with the limits before the narrowing cast.
        const long long wide = std::strtoll(ints[k].substr(0, 127).c_str(), nullptr, 10);
        const int32_t expected = wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : static_cast<int32_t>(wide);
        int32_t got;
        std::memcpy(&got, bytes + 4 * (floats.size() + k), 4);
        EXPECT_EQ(got, expected) << ints[k];
    }
}

// The same sequencer stands before and after the animation it names. The first keeps a null
// pointer even after the animation is stored, so event names are not looked up again later, unlike
// the names of states within one sequencer.
TEST_F(SequencerText, StatesUseOnlyEventAnimationsDefinedBefore) {
    ASSERT_EQ(Load("sequencer { states { state { event later } } }\neventanim { name later }\n"
                   "sequencer { states { state { event later } } }"),
              LOAD_OK);
    ASSERT_EQ(store.stored.size(), 3u);
    EXPECT_EQ(store.Get<tSequencer>(0)->states[0]->eventAnimation, nullptr);
    EXPECT_EQ(store.Get<tSequencer>(2)->states[0]->eventAnimation, store.Get<tEventAnimation>(1));
}

TEST_F(SequencerText, TheFixtureTextsLoad) {
    const std::vector<zvtools::NamedText> samples = zvtools::SequencerSamples();
    // The first sample has to load without messages and the loop below expects at least one from
    // each of the others, so the order of the samples matters.
    ASSERT_EQ(samples[0].name, "states.seq");
    EXPECT_EQ(Load(samples[0].text), LOAD_OK);
    EXPECT_TRUE(g_Messages.empty());
    ASSERT_EQ(store.stored.size(), 2u);
    auto* walker = store.Get<tSequencer>(1);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->subPartCount, 3);
    EXPECT_EQ(walker->states[0]->eventAnimation, store.Get<tEventAnimation>(0));
    // The remaining samples each give a message and still return LOAD_OK; the store goes on
    // growing, since nothing empties it between loads.
    for (size_t i = 1; i < samples.size(); ++i) {
        g_Messages.clear();
        EXPECT_EQ(Load(samples[i].text), LOAD_OK);
        EXPECT_FALSE(g_Messages.empty()) << samples[i].name;
    }
    // Counted again here because the samples in the loop may have stored entities of their own.
    const size_t before = store.stored.size();
    g_Messages.clear();
    EXPECT_EQ(Load(zvtools::GenerateSequencerText(20000)), LOAD_OK);
    EXPECT_TRUE(g_Messages.empty());
    // The absence of messages alone would also hold for a text that defined nothing, so the number
    // of stored entities is checked as well.
    EXPECT_GT(store.stored.size() - before, 20u);
}

TEST(SequencerFiles, NamesAndTheDefaultLoaders) {
    tSEQFileHandler handler;
    handler.AddRef();
    EXPECT_TRUE(handler.CheckExtension("walk.seq"));
    EXPECT_TRUE(handler.CheckExtension("WALK.SEQ"));
    EXPECT_TRUE(handler.CheckExtension("a.Seq"));
    // The dot is part of the match: a bare "seq" and "walkseq" are refused, and so is a longer
    // ending. Upper and lower case do not matter.
    EXPECT_FALSE(handler.CheckExtension("seq"));
    EXPECT_FALSE(handler.CheckExtension(".sq"));
    EXPECT_FALSE(handler.CheckExtension("walkseq"));
    EXPECT_FALSE(handler.CheckExtension("walk.seqs"));
    // Missing arguments give an error status, whereas faulty text gives messages and LOAD_OK.
    EXPECT_EQ(handler.Load(nullptr, nullptr), LOAD_ERROR);

    // Through the load manager the file goes to the sequencer handler, registered last.
    hostOsControlSetReportSink([](const char*) {});
    m3d::SetAnimationLoaderMakers();
    auto* manager = new tLoadManager(8);
    manager->AddRef();
    m3d::InstallDefaultLoaders(manager);
    auto* inventory = new tInventory();
    inventory->AddRef();
    // The section is added and selected before the load, so the inventory has a current section
    // when the animation arrives.
    inventory->AddSection("seq");
    inventory->SelectSection(tEntity::MakeUID("seq"));
    tFile* file = TextFile("eventanim { name found }");
    // A file made from memory gets its name here. The manager needs the ending to pick a handler,
    // and the capitals show that the match ignores case on this path too.
    file->SetFilename("Moves.SEQ");
    EXPECT_EQ(manager->Load(file, inventory), LOAD_OK);
    file->Release();
    tSafeEntityCaster<tEventAnimation> caster;
    // Finding the animation by name proves that the text was parsed and stored, which the status
    // alone does not.
    EXPECT_NE(inventory->Find(caster, tEntity::MakeUID("found")), nullptr);
    inventory->Release();
    manager->Release();
}

}  // namespace
