// The 32 registered message classes: registration, creation state, wire bytes in both encodings,
// text forms and equality, from one table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <typeinfo>

#include "BMsgDebug.h"
#include "BMsgMood.h"
#include "BMsgPlayframe.h"
#include "BMsgSound.h"
#include "BMsgStat.h"
#include "BMsgUserInput.h"
#include "BMsgWorld.h"
#include "BUtlBoid.h"
#include "message_bus_support.h"

namespace {

// Checks the registered message classes against one table that gives each class its ids, pool,
// freshly created state, expected bytes and text. The tests create messages by name through the
// factory, fill them with the functions in the table, write them to a buffer and read them back
// into a new object. Further tests cover what the table cannot express: repeated registration,
// narrowed and fixed-point values, clearing, and truncated or scrambled input. Messages come from
// small pools, so the tests keep few of them alive at a time.
typedef BUtlSmartPointer<BMsgMessage> MsgPtr;
constexpr uint8_t NUL = BMsgMessage::NULLID;
// Appears as the high digit of the second header byte: "21" is player 2 with flag 1, and "20" is
// player 2 with flag 0. The first byte is built alike, so "a2" is message 10 of category 2.
constexpr uint8_t PLAYER = 2;

template <class T>
T& As(BMsgMessage& m) {
    // The cast is unchecked, so the caller must know the real class of the message. In the table
    // each function casts to the class its own row names.
    return static_cast<T&>(m);
}

// One row per class, shared by the registry, wire form and garbled input tests, so a new row is
// covered by all three.
struct ClassCase {
    const char* name;
    uint8_t category, message;
    int poolSize;
    // A reference is enough here because type_info objects last until the program ends.
    const std::type_info& type;
    // Just the address of the static pool is stored, so building the table does not need the pool
    // to be set up.
    const BMsgPool* pool;
    // State straight from the factory.
    uint8_t createdPlayer;
    // Also decides the low digit of the second header byte in the expected forms, since the fill
    // functions leave the flag as created.
    BMsgMessage::ERepFlags createdFlag;
    // Sets player PLAYER and the class's fields.
    void (*fill)(BMsgMessage&);
    // The whole wire form of the filled message: hex bytes, then the text encoding.
    const char* binary;
    // Every item ends in a space, the last one included, so the expected strings do too.
    const char* text;
    const char* human;
    // Changes a field; IsEqual must then say fieldCounts ? false : true. Null: no fields.
    void (*mutate)(BMsgMessage&);
    // True just for the mood and intensity rows. In the other rows that have a mutate function,
    // two messages with different fields still compare equal.
    bool fieldCounts;
};

// Fills two members of a row, type and pool, from one class name, so the two cannot name different
// classes.
#define POOL(T) typeid(T), &T::s_Msgs
const auto R = BMsgMessage::REP_REPLICATE;
const auto N0 = BMsgMessage::REP_NONE;

// The order of the rows matters: the registry test compares each position with the order of
// registration. A new class needs its row at the matching place and a change to the expected count
// of 32.
const ClassCase kClasses[] = {
    {"BMsgPlayframeSetup", 2, 1, 4, POOL(BMsgPlayframeSetup), 0, R,
     [](BMsgMessage& m) {
         auto& s = As<BMsgPlayframeSetup>(m);
         s.SetPlayerID(PLAYER);
         // None of these values appears in the expected "12 21". The message travels as a bare
         // header, and a field that started to be written would make the comparison fail.
         s.columns = 10, s.rows = 20, s.moveRate = 25.0f, s.turnRate = 0.277778f;
     },
     "12 21", "12 21 ", "BMsgMessage", [](BMsgMessage& m) { As<BMsgPlayframeSetup>(m).rows = 9; }, false},
    {"BMsgPlayframeCreate", 2, 2, 128, POOL(BMsgPlayframeCreate), NUL, R,
     [](BMsgMessage& m) {
         auto& c = As<BMsgPlayframeCreate>(m);
         c.SetPlayerID(PLAYER);
         BMsgPlayframeCreate::BlkGrp g;
         g.id = 4;
         // The group gets a piece and the message gets a group, so the header-only result is
         // tested with nested content and not just with empty lists.
         g.minos.Append(SZynMino(1, -1, 2));
         c.groups.Append(g);
         c.environment = ENVIRONMENT_FUSION;
     },
     "22 21", "22 21 ", "BMsgMessage", [](BMsgMessage& m) { As<BMsgPlayframeCreate>(m).visible = false; },
     false},
    {"BMsgPlayframeSetPos", 2, 3, 128, POOL(BMsgPlayframeSetPos), NUL, R,
     [](BMsgMessage& m) {
         auto& s = As<BMsgPlayframeSetPos>(m);
         s.SetPlayerID(PLAYER);
         s.id = 9, s.position = BMsgCell(3, 17), s.rotation = 2, s.landed = 1;
     },
     "32 21", "32 21 ", "BMsgMessage", [](BMsgMessage& m) { As<BMsgPlayframeSetPos>(m).id = 1; }, false},
    {"BMsgPlayframeMoveToPos", 2, 4, 32, POOL(BMsgPlayframeMoveToPos), NUL, R,
     [](BMsgMessage& m) {
         auto& s = As<BMsgPlayframeMoveToPos>(m);
         s.SetPlayerID(PLAYER);
         s.id = 9, s.time = 500.0f, s.pivot = BMsgCell(-1, 0);
     },
     "42 21", "42 21 ", "BMsgMessage", [](BMsgMessage& m) { As<BMsgPlayframeMoveToPos>(m).time = 1; }, false},
    {"BMsgPlayframeMoveGrpRelative", 2, 5, 32, POOL(BMsgPlayframeMoveGrpRelative), NUL, R,
     [](BMsgMessage& m) {
         auto& s = As<BMsgPlayframeMoveGrpRelative>(m);
         s.SetPlayerID(PLAYER);
         // Two ids are appended so that the mutation, which clears the list, really changes the
         // message before equality is checked.
         s.delta = BMsgCell(0, -2), s.ids.Append(5), s.ids.Append(6);
     },
     "52 21", "52 21 ", "BMsgMessage",
     [](BMsgMessage& m) { As<BMsgPlayframeMoveGrpRelative>(m).ids.clear(); }, false},
    {"BMsgPlayframeClear", 2, 6, 32, POOL(BMsgPlayframeClear), NUL, R,
     [](BMsgMessage& m) {
         auto& s = As<BMsgPlayframeClear>(m);
         s.SetPlayerID(PLAYER);
         s.kind = 1, s.duration = 500, s.groups.Append(BMsgPlayframeClear::SClearGroup{7});
     },
     "62 21", "62 21 ", "BMsgMessage", [](BMsgMessage& m) { As<BMsgPlayframeClear>(m).kind = 0; }, false},
    {"BMsgPlayframeDestroyAll", 2, 7, 125, POOL(BMsgPlayframeDestroyAll), NUL, R,
     [](BMsgMessage& m) { m.SetPlayerID(PLAYER); }, "72 21", "72 21 ", "BMsgMessage", nullptr, false},
    {"BMsgZentriCustomEvent", 2, 8, 16, POOL(BMsgZentriCustomEvent), NUL, R,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         As<BMsgZentriCustomEvent>(m).name = "Boom";
     },
     "82 21", "82 21 ", "BMsgMessage", [](BMsgMessage& m) { As<BMsgZentriCustomEvent>(m).name = "x"; },
     false},
    {"BMsgPlayframeListPushPiece", 2, 9, 64, POOL(BMsgPlayframeListPushPiece), NUL, R,
     [](BMsgMessage& m) {
         auto& s = As<BMsgPlayframeListPushPiece>(m);
         s.SetPlayerID(PLAYER);
         // The id and the list show up in the human text as "(7)" and "List Hold", although the
         // wire form carries neither.
         s.id = 7, s.list = BMsgPlayframeList::LIST_HOLD;
     },
     "92 21", "92 21 ", "BMsgPlayframeListPushPiece: Push BlkGrp (7) on List Hold",
     [](BMsgMessage& m) { As<BMsgPlayframeListPushPiece>(m).id = 8; }, false},
    {"BMsgPlayframeListPopPiece", 2, 10, 64, POOL(BMsgPlayframeListPopPiece), NUL, R,
     [](BMsgMessage& m) { m.SetPlayerID(PLAYER); }, "a2 21", "a2 21 ",
     "BMsgPlayframeListPopPiece: Pop off List Next",
     [](BMsgMessage& m) { As<BMsgPlayframeListPopPiece>(m).list = 1; }, false},
    {"BMsgPlayframeSetVisible", 2, 12, 32, POOL(BMsgPlayframeSetVisible), NUL, N0,
     [](BMsgMessage& m) {
         auto& s = As<BMsgPlayframeSetVisible>(m);
         s.SetPlayerID(PLAYER);
         s.target = BMsgPlayframeSetVisible::TARGET_NEXT, s.visible = false;
     },
     "c2 20", "c2 20 ", "BMsgMessage", [](BMsgMessage& m) { As<BMsgPlayframeSetVisible>(m).id = 3; }, false},
    {"BMsgWorldPause", 3, 1, 8, POOL(BMsgWorldPause), NUL, R, [](BMsgMessage& m) { m.SetPlayerID(PLAYER); },
     "13 21", "13 21 ", "World Pause", nullptr, false},
    {"BMsgWorldResume", 3, 2, 8, POOL(BMsgWorldResume), NUL, R, [](BMsgMessage& m) { m.SetPlayerID(PLAYER); },
     "23 21", "23 21 ", "World Resume", nullptr, false},
    {"BMsgWorldRestart", 3, 3, 8, POOL(BMsgWorldRestart), NUL, R,
     [](BMsgMessage& m) { m.SetPlayerID(PLAYER); }, "33 21", "33 21 ", "World Restart", nullptr, false},
    {"BMsgWorldExit", 3, 4, 8, POOL(BMsgWorldExit), NUL, R, [](BMsgMessage& m) { m.SetPlayerID(PLAYER); },
     "43 21", "43 21 ", "World Exit", nullptr, false},
    {"BMsgWorldGameOver", 3, 5, 8, POOL(BMsgWorldGameOver), NUL, R,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         // The flag takes one byte, 01, in binary but is spelled out as TRUE in text. It also
         // selects the "(WIN)" ending of the human text.
         As<BMsgWorldGameOver>(m).win = true;
     },
     "53 21 01", "53 21 TRUE ", "Game Over (WIN)",
     [](BMsgMessage& m) { As<BMsgWorldGameOver>(m).win = false; }, false},
    {"BMsgWorldNextLevel", 3, 6, 8, POOL(BMsgWorldNextLevel), NUL, R,
     [](BMsgMessage& m) { m.SetPlayerID(PLAYER); }, "63 21", "63 21 ", "Level Up", nullptr, false},
    {"BMsgWorldEnvironment", 3, 7, 8, POOL(BMsgWorldEnvironment), NUL, R,
     [](BMsgMessage& m) {
         auto& e = As<BMsgWorldEnvironment>(m);
         e.SetPlayerID(PLAYER);
         e.environment = ENVIRONMENT_STICKY;
         // The name is set but is missing from the expected bytes: after the header come only the
         // environment, 03, and the four signature bytes.
         e.name = "fire";
         // The last byte is above 127, so an encoding that treated the signature as signed would
         // not give "ab".
         const unsigned char sig[4] = {1, 2, 3, 0xAB};
         e.signature.Set(sig);
     },
     "73 21 03 01 02 03 ab", "73 21 3 01 02 03 ab ", "Environment",
     [](BMsgMessage& m) { As<BMsgWorldEnvironment>(m).environment = 1; }, false},
    {"BMsgWorldScoreboardText", 3, 8, 32, POOL(BMsgWorldScoreboardText), NUL, N0,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         As<BMsgWorldScoreboardText>(m).text = "Hello";
     },
     "83 20", "83 20 ", "Scoreboard Text: Hello",
     [](BMsgMessage& m) { As<BMsgWorldScoreboardText>(m).text = "x"; }, false},
    {"BMsgWorldGameEnd", 3, 9, 8, POOL(BMsgWorldGameEnd), NUL, N0,
     [](BMsgMessage& m) { m.SetPlayerID(PLAYER); }, "93 20", "93 20 ", "Game End", nullptr, false},
    {"BMsgUserInput", 4, 1, 256, POOL(BMsgUserInput), NUL, N0,
     [](BMsgMessage& m) {
         auto& u = As<BMsgUserInput>(m);
         u.SetPlayerID(PLAYER);
         // The two values differ only in their lowest byte, so swapping the fields would change
         // the output. Each is written as four bytes with the highest first: 0x101 becomes 00 00
         // 01 01.
         u.pressed = 0x100, u.held = 0x101;
     },
     // held before pressed
     "14 20 00 00 01 01 00 00 01 00", "14 20 00000101 00000100 ", "BMsgMessage",
     [](BMsgMessage& m) { As<BMsgUserInput>(m).held = 0; }, false},
    {"BMsgSound", 5, 1, 256, POOL(BMsgSound), NUL, R,
     [](BMsgMessage& m) {
         auto& s = As<BMsgSound>(m);
         s.SetPlayerID(PLAYER);
         // The name travels as its length, 07, followed by seven characters. The text form writes
         // those characters as decimal codes, so "F" is 46 in binary and 70 in text. The parameter
         // is left at its default of -1, which gives ff ff ff ff.
         s.name = "FX_HOLD", s.command = BMsgSound::PlayBGM;
     },
     "15 21 07 46 58 5f 48 4f 4c 44 08 ff ff ff ff", "15 21 07 70 88 95 72 79 76 68 08 -1 ",
     "BMsgMessage PlayBGM FX_HOLD", [](BMsgMessage& m) { As<BMsgSound>(m).parameter = 3; }, false},
    {"BMsgMoodMessage", 6, 1, 4, POOL(BMsgMoodMessage), NUL, N0,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         // 200 does not fit a signed byte. The binary form holds c8, and the text form prints the
         // same byte as 200 - 256 = -56.
         As<BMsgMoodMessage>(m).mood = 200;
     },
     "16 20 c8", "16 20 -56 ", "Mood 200", [](BMsgMessage& m) { As<BMsgMoodMessage>(m).mood = 1; }, true},
    {"BMsgIntensityMessage", 6, 2, 4, POOL(BMsgIntensityMessage), NUL, N0,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         As<BMsgIntensityMessage>(m).intensity = BMsgIntensityMessage::INTENSITY_HIGH;
     },
     "26 20 02", "26 20 2 ", "Intensity high",
     [](BMsgMessage& m) { As<BMsgIntensityMessage>(m).intensity = BMsgIntensityMessage::INTENSITY_LOW; },
     true},
    {"BMsgNetTest", 8, 1, 8, POOL(BMsgNetTest), NUL, N0, [](BMsgMessage& m) { m.SetPlayerID(PLAYER); },
     "18 20", "18 20 ", "BMsgMessage", nullptr, false},
    {"BMsgNetKeepalive", 8, 2, 8, POOL(BMsgNetKeepalive), NUL, N0,
     [](BMsgMessage& m) { m.SetPlayerID(PLAYER); }, "28 20", "28 20 ", "BMsgMessage", nullptr, false},
    {"BMsgGoal", 9, 1, 8, POOL(BMsgGoal), NUL, R,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         As<BMsgGoal>(m).goal = 5;
     },
     "19 21 05", "19 21 05 ", "Goal (5)", [](BMsgMessage& m) { As<BMsgGoal>(m).goal = 6; }, false},
    {"BMsgRank", 9, 2, 8, POOL(BMsgRank), NUL, R,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         As<BMsgRank>(m).rank = 3;
     },
     "29 21 03", "29 21 03 ", "Rank (3)", [](BMsgMessage& m) { As<BMsgRank>(m).rank = 6; }, false},
    {"BMsgStartTimer", 9, 3, 8, POOL(BMsgStartTimer), NUL, R,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         // The timer keeps its created value of 0, so the body is 00 for the timer and 01 for the
         // direction, shown as "Down".
         As<BMsgStartTimer>(m).direction = 1;
     },
     "39 21 00 01", "39 21 00 01 ", "Start Timer Marathon Timer (Down)",
     [](BMsgMessage& m) { As<BMsgStartTimer>(m).direction = 0; }, false},
    {"BMsgSetTimer", 9, 4, 8, POOL(BMsgSetTimer), NUL, R,
     [](BMsgMessage& m) {
         auto& t = As<BMsgSetTimer>(m);
         t.SetPlayerID(PLAYER);
         // Times travel as whole steps of 1/256: 1.5 * 256 = 384, which is 0x180 and is written as
         // 00 00 01 80.
         t.timer = BMsgTimer::TIMER_LEVEL, t.value = 1.5f;
     },
     "49 21 01 00 00 01 80", "49 21 01 384 ", "Set Timer Level Timer to 1.50",
     [](BMsgMessage& m) { As<BMsgSetTimer>(m).value = 2; }, false},
    {"BMsgEndTimer", 9, 5, 8, POOL(BMsgEndTimer), NUL, R,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         // -0.7 * 256 is -179.2, cut towards zero to -179, or ff ff ff 4d. The human text prints
         // the float itself, so it still says -0.700000.
         As<BMsgEndTimer>(m).stopTime = -0.7f;
     },
     "59 21 00 ff ff ff 4d", "59 21 00 -179 ", "End Timer Marathon Timer (stop at -0.700000)",
     [](BMsgMessage& m) { As<BMsgEndTimer>(m).timer = 1; }, false},
    {"BMsgDebug", 7, 1, 16, POOL(BMsgDebug), NUL, N0,
     [](BMsgMessage& m) {
         m.SetPlayerID(PLAYER);
         As<BMsgDebug>(m).text = "oops";
     },
     "17 20", "17 20 ", "$#%@##Debug (oops)", [](BMsgMessage& m) { As<BMsgDebug>(m).text = "x"; }, false},
};
#undef POOL

// Gives two lower-case digits per byte with a space between bytes but none at the ends, which is
// how the table writes its binary forms.
std::string Hex(const unsigned char* bytes, unsigned int n) {
    std::string out;
    // Holds exactly a space, two digits and the terminating zero.
    char b[4];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", bytes[i]);
        out += b;
    }
    return out;
}

// The message written in one encoding: hex of the bytes (binary) or the text itself.
std::string Written(const BMsgMessage& m, bool text) {
    unsigned char buffer[1024] = {};
    BUtlBoid out(buffer, sizeof buffer, text);
    m.WriteTo(out);
    EXPECT_FALSE(out.IsBroken());
    // The length comes from the stream, not from a terminator, so a stray zero byte inside the
    // text would show up in the comparison.
    return text ? std::string(reinterpret_cast<char*>(buffer), out.GetSize()) : Hex(buffer, out.GetSize());
}

std::string Upper(std::string s) {
    // The conversion to unsigned char is needed because toupper is undefined for negative values
    // other than EOF, which a plain char can hold. Lower does the same.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

MsgPtr Create(const char* name) {
    return BMsgFactory::GetInstance()->CreateMessage(BUtlString(name));
}

}  // namespace

class MessageClasses : public MessageBus {};

TEST_F(MessageClasses, RegistryHoldsEveryClassInOrderAndCreatesItInAnyCase) {
    ASSERT_EQ(Factory()->GetNameCount(), 32);
    ASSERT_EQ(Factory()->GetIdCount(), 32);
    // Registration order is the table's, except that debug comes last.
    int i = 0;
    // The counter moves on only for rows other than the debug one, so the other 31 classes are
    // expected at 0 to 30 and debug at 31.
    for (const ClassCase& c : kClasses) {
        if (std::string(c.name) == "BMsgDebug") {
            EXPECT_STREQ(Factory()->GetNameAt(31).GetChars(), c.name);
            continue;
        }
        EXPECT_STREQ(Factory()->GetNameAt(i++).GetChars(), c.name);
    }
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pool->GetSize(), c.poolSize);
        EXPECT_TRUE(c.pool->IsInitialized());
        // The message is released at the end of each round, so each of the three spellings must
        // find the pool empty and leave exactly one slot in use.
        for (const std::string& name : {std::string(c.name), Lower(c.name), Upper(c.name)}) {
            MsgPtr m = Create(name.c_str());
            ASSERT_NE(m.GetPtr(), nullptr);
            EXPECT_EQ(m.GetRefCount(), 1u);
            EXPECT_TRUE(typeid(*m.GetPtr()) == c.type);
            EXPECT_EQ(m->GetCatagoryID(), c.category);
            EXPECT_EQ(m->GetMessageID(), c.message);
            EXPECT_EQ(m->GetPlayerID(), c.createdPlayer);
            EXPECT_EQ(m->GetReplicationFlag(), c.createdFlag);
            // Every class reports the base name here, so the class that was really created has to
            // be checked through typeid.
            EXPECT_STREQ(m->GetClassName(), "BMsgMessage");
            EXPECT_EQ(c.pool->GetInUse(), 1);
        }
        EXPECT_EQ(c.pool->GetInUse(), 0);
    }
    EXPECT_FALSE(BErrHandler::GetInstance()->HasSoftError());
}

TEST_F(MessageClasses, UnknownNamesAndSecondRegistrations) {
    // Some of these are names the code uses as scopes but that have no row in the table. The last
    // has a trailing space, which shows that names are not trimmed before the lookup.
    for (const char* name : {"BMsgNothing", "", "BMsgPlayframeList", "BMsgStat", "BMsgTimer", "BMsgSound "}) {
        // Cleared before each attempt so that the error checked below comes from this creation and
        // not from an earlier one.
        BErrHandler::GetInstance()->ClearErrors();
        EXPECT_EQ(Create(name).GetPtr(), nullptr) << name;
        EXPECT_EQ(LastErrorCode(), 0x30020002u);
        EXPECT_EQ(LastError(), "### SOFT ERR: Unregistered message");
        // Through a handle, twice: the second creation takes what the first found.
        BMsgClassHandle handle;
        // The second round covers a handle that has already seen a failed lookup: it must still
        // return null and report the error again.
        for (int twice = 0; twice < 2; ++twice) {
            BErrHandler::GetInstance()->ClearErrors();
            EXPECT_EQ(Factory()->CreateMessage(name, handle).GetPtr(), nullptr) << name;
            EXPECT_EQ(LastError(), "### SOFT ERR: Unregistered message");
        }
    }
    BMsgClassHandle sound;
    MsgPtr made = Factory()->CreateMessage("bmsgSOUND", sound);
    ASSERT_NE(made.GetPtr(), nullptr);
    EXPECT_TRUE(typeid(*made.GetPtr()) == typeid(BMsgSound));
    // The same handle is now used with another name. It must not keep creating sounds, so what it
    // found before may be reused only for a matching name.
    made = Factory()->CreateMessage("BMsgUserInput", sound);
    ASSERT_NE(made.GetPtr(), nullptr);
    EXPECT_TRUE(typeid(*made.GetPtr()) == typeid(BMsgUserInput));
    made = MsgPtr();
    EXPECT_NE(Factory()->CreateMessage("BMsgSound", sound).GetPtr(), nullptr);

    // The same name in another case, or the same id pair, replaces the entry's functions; a
    // handle that found the entry before creates with the new ones.
    BMsgFactory::RegisterMsg(
        BUtlString("bmsgsound"), 5, 1, [] { return MsgPtr(); }, [](MsgPtr) {});
    // An unchanged count shows that the entry was replaced and not added next to the old one.
    EXPECT_EQ(Factory()->GetNameCount(), 32);
    EXPECT_EQ(Factory()->GetIdCount(), 32);
    // The replacement creator returns null. The factory takes null from a registered class to mean
    // a full pool, hence the error below, although the sound pool has free slots.
    EXPECT_EQ(Create("BMsgSound").GetPtr(), nullptr);
    EXPECT_NE(LastError().find("pool full"), std::string::npos);
    BErrHandler::GetInstance()->ClearErrors();
    EXPECT_EQ(Factory()->CreateMessage("BMsgSound", sound).GetPtr(), nullptr);
    EXPECT_EQ(LastError(), "### SOFT ERR: Message pool full: BMsgSound");
    // Registering everything again restores the classes and keeps the pools.
    MsgPtr kept = Create("BMsgUserInput");
    // One message is alive across this call. Its pool must not be reset: the message still counts
    // as in use and still sits in slot 0.
    ZHMessages::RegisterMessages();
    EXPECT_EQ(Factory()->GetNameCount(), 32);
    EXPECT_EQ(BMsgUserInput::s_Msgs.GetInUse(), 1);
    EXPECT_EQ(BMsgUserInput::s_Msgs.SlotOf(kept.GetPtr()), 0);
    EXPECT_NE(Create("BMsgSound").GetPtr(), nullptr);
}

TEST_F(MessageClasses, WireFormTextFormAndEquality) {
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        MsgPtr m = Create(c.name);
        // With the reader's object below, at most three messages of a class live at once, which
        // fits the smallest pools of four. Keeping more alive in this loop would make creation
        // fail for those classes.
        MsgPtr twin = Create(c.name);
        ASSERT_NE(m.GetPtr(), nullptr);
        c.fill(*m.GetPtr());
        c.fill(*twin.GetPtr());

        for (bool text : {false, true}) {
            SCOPED_TRACE(text ? "text" : "binary");
            const std::string written = Written(*m.GetPtr(), text);
            EXPECT_EQ(written, text ? c.text : c.binary);

            // Read back into a fresh object: every byte is consumed and writing it again gives
            // the same bytes.
            unsigned char buffer[1024] = {};
            BUtlBoid out(buffer, sizeof buffer, text);
            m->WriteTo(out);
            // The stream is limited to the bytes just written, so reading one field too many
            // breaks it, and reading one too few leaves the position short of the end.
            BUtlBoid in(buffer, sizeof buffer, text, out.GetSize());
            MsgPtr fresh = Create(c.name);
            fresh->ReadFrom(in);
            EXPECT_FALSE(in.IsBroken());
            EXPECT_EQ(in.GetPosition(), out.GetSize());
            EXPECT_EQ(fresh->GetPlayerID(), PLAYER);
            EXPECT_TRUE(fresh->HasSameHeader(*m.GetPtr()));
            // Compares the fields that travel without naming them: a value lost while reading
            // would change the second output.
            EXPECT_EQ(Written(*fresh.GetPtr(), text), written);
        }

        EXPECT_STREQ(m->ToHumanString().GetChars(), c.human);

        EXPECT_TRUE(m->IsEqual(*twin.GetPtr()));
        if (c.mutate) {
            c.mutate(*twin.GetPtr());
            // Equality turns false only where the row says that the field counts; elsewhere the
            // changed field must go unnoticed.
            EXPECT_EQ(m->IsEqual(*twin.GetPtr()), !c.fieldCounts);
            // Restores the changed field, so that the inequality checked next can come only from
            // the player id.
            c.fill(*twin.GetPtr());
        }
        twin->SetPlayerID(PLAYER + 1);
        EXPECT_FALSE(m->IsEqual(*twin.GetPtr()));
    }
    EXPECT_FALSE(BErrHandler::GetInstance()->HasSoftError());
    EXPECT_FALSE(BErrHandler::GetInstance()->HasFatalError());
}

TEST_F(MessageClasses, SoundNamesCommandsAndDefaults) {
    MsgPtr m = Create("BMsgSound");
    auto& sound = As<BMsgSound>(*m.GetPtr());
    EXPECT_EQ(sound.command, BMsgSound::Play);
    EXPECT_EQ(sound.parameter, -1);
    EXPECT_EQ(sound.name.GetLength(), 0);

    // 300 characters travel as a length of 44 and 44 characters; 255 come back whole.
    for (int length : {300, 255}) {
        // The length goes out as one byte, so 300 wraps to 300 - 256 = 44, while 255 is the
        // longest name that survives.
        const std::string name(static_cast<size_t>(length), 'q');
        sound.name = name.c_str();
        sound.command = BMsgSound::SetBGMIndex;
        sound.parameter = 123456;
        for (bool text : {false, true}) {
            // Larger than the buffers of the other tests because of the text form: each "q"
            // becomes "113 ", so 255 of them take 1020 bytes before the header and the other
            // fields are added.
            unsigned char buffer[2048];
            BUtlBoid out(buffer, sizeof buffer, text);
            sound.WriteTo(out);
            if (!text) {
                // Index 2 is the first byte after the two header bytes, where the length of the
                // name is stored.
                EXPECT_EQ(buffer[2], length % 256);
                // Header, length byte, characters, command byte and four parameter bytes: 2 + 1 +
                // 44 + 1 + 4 = 52 for the wrapped name and 263 for the full one.
                EXPECT_EQ(out.GetSize(), 2u + 1 + length % 256 + 1 + 4);
            }
            BUtlBoid in(buffer, sizeof buffer, text, out.GetSize());
            MsgPtr back = Create("BMsgSound");
            auto& read = As<BMsgSound>(*back.GetPtr());
            read.ReadFrom(in);
            EXPECT_EQ(std::string(read.name.GetChars()), name.substr(0, length % 256));
            EXPECT_EQ(read.command, BMsgSound::SetBGMIndex);
            EXPECT_EQ(read.parameter, 123456);
        }
    }
    // Commands 0 to 9 have names; the values just outside, 10 and -1, must fall back to the
    // placeholder, spelled as it is in the code.
    for (int cmd = 0; cmd < 10; ++cmd) EXPECT_STRNE(BMsgSound::EnumSoundCmdToString(cmd), "UKNOWN");
    EXPECT_STREQ(BMsgSound::EnumSoundCmdToString(9), "StopBGM");
    EXPECT_STREQ(BMsgSound::EnumSoundCmdToString(10), "UKNOWN");
    EXPECT_STREQ(BMsgSound::EnumSoundCmdToString(-1), "UKNOWN");
}

TEST_F(MessageClasses, ByteFieldsReadBackSignedOrUnsignedAsTheirClassSays) {
    // Values are passed as int on both sides, so a case can name a number that does not fit the
    // single byte sent for it and show what comes back.
    struct Case {
        const char* name;
        int written;
        int readBack;
        // Reads one field as an int. It has no captures, so it converts to a plain function
        // pointer, as does the setter.
        int (*field)(BMsgMessage&);
        void (*set)(BMsgMessage&, int);
    };
    const Case cases[] = {
        {"BMsgMoodMessage", 200, 200, [](BMsgMessage& m) { return int(As<BMsgMoodMessage>(m).mood); },
         [](BMsgMessage& m, int v) { As<BMsgMoodMessage>(m).mood = v; }},
        {"BMsgMoodMessage", -1, 255, [](BMsgMessage& m) { return int(As<BMsgMoodMessage>(m).mood); },
         [](BMsgMessage& m, int v) { As<BMsgMoodMessage>(m).mood = v; }},
        {"BMsgIntensityMessage", 200, -56,
         [](BMsgMessage& m) { return int(As<BMsgIntensityMessage>(m).intensity); },
         [](BMsgMessage& m, int v) {
             // The cast puts 200 into an enum whose named levels are far lower. It returns as -56
             // because this class reads the byte as signed, while the mood class reads the same
             // byte as 200.
             As<BMsgIntensityMessage>(m).intensity = BMsgIntensityMessage::EIntensity(v);
         }},
        {"BMsgGoal", 300, 44, [](BMsgMessage& m) { return int(As<BMsgGoal>(m).goal); },
         [](BMsgMessage& m, int v) { As<BMsgGoal>(m).goal = v; }},
        {"BMsgRank", -1, 255, [](BMsgMessage& m) { return int(As<BMsgRank>(m).rank); },
         [](BMsgMessage& m, int v) { As<BMsgRank>(m).rank = v; }},
        {"BMsgWorldEnvironment", 200, -56,
         [](BMsgMessage& m) { return int(As<BMsgWorldEnvironment>(m).environment); },
         [](BMsgMessage& m, int v) { As<BMsgWorldEnvironment>(m).environment = v; }},
    };
    for (const Case& c : cases) {
        for (bool text : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (text ? " text" : " binary"));
            MsgPtr m = Create(c.name);
            c.set(*m.GetPtr(), c.written);
            unsigned char buffer[64];
            BUtlBoid out(buffer, sizeof buffer, text);
            m->WriteTo(out);
            BUtlBoid in(buffer, sizeof buffer, text, out.GetSize());
            MsgPtr back = Create(c.name);
            back->ReadFrom(in);
            EXPECT_EQ(c.field(*back.GetPtr()), c.readBack);
        }
    }
    const char* names[] = {"low", "med", "high", "??", "??"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(
            BMsgIntensityMessage::IntensityToString(BMsgIntensityMessage::EIntensity(i == 4 ? -1 : i))
                .GetChars(),
            names[i]);
}

TEST_F(MessageClasses, TimerFixedPointSaturatesAndReadsBackInSteps) {
    EXPECT_EQ(BMsgTimer::ToFixed(1.5f), 384);
    EXPECT_EQ(BMsgTimer::ToFixed(-0.7f), -179);
    // Values beyond the range of a 32-bit integer stop at its limits. Converting such a float
    // directly would be undefined in C++, and so would converting infinity or NaN.
    EXPECT_EQ(BMsgTimer::ToFixed(1e20f), INT32_MAX);
    EXPECT_EQ(BMsgTimer::ToFixed(-1e20f), INT32_MIN);
    EXPECT_EQ(BMsgTimer::ToFixed(INFINITY), INT32_MAX);
    EXPECT_EQ(BMsgTimer::ToFixed(NAN), 0);
    // -179 / 256 is exactly -0.69921875, so a time of -0.7 comes back slightly changed after a
    // trip over the wire.
    EXPECT_FLOAT_EQ(BMsgTimer::FromFixed(-179), -0.69921875f);

    MsgPtr m = Create("BMsgSetTimer");
    As<BMsgSetTimer>(*m.GetPtr()).value = -0.7f;
    unsigned char buffer[16];
    BUtlBoid out(buffer, sizeof buffer, false);
    m->WriteTo(out);
    BUtlBoid in(buffer, sizeof buffer, false, out.GetSize());
    MsgPtr back = Create("BMsgSetTimer");
    back->ReadFrom(in);
    // An exact comparison works because multiples of 1/256 of this size have an exact float form.
    EXPECT_EQ(As<BMsgSetTimer>(*back.GetPtr()).value, -0.69921875f);

    // Clear: timer 0, value 0, player NULLID, flag 1.
    As<BMsgSetTimer>(*back.GetPtr()).timer = 1;
    // The player and the timer are first moved away from their cleared values, so the checks below
    // prove that Clear resets them.
    back->SetPlayerID(1);
    back->Clear();
    EXPECT_EQ(As<BMsgSetTimer>(*back.GetPtr()).timer, 0);
    EXPECT_EQ(As<BMsgSetTimer>(*back.GetPtr()).value, 0.0f);
    EXPECT_EQ(back->GetPlayerID(), BMsgMessage::NULLID);
    EXPECT_EQ(back->GetReplicationFlag(), BMsgMessage::REP_REPLICATE);
}

TEST_F(MessageClasses, ClearsKeepWhatTheirClassKeeps) {
    MsgPtr m = Create("BMsgPlayframeCreate");
    auto& create = As<BMsgPlayframeCreate>(*m.GetPtr());
    // Read before anything is appended, so this is the room a fresh message brings along.
    EXPECT_EQ(create.groups.Capacity(), 12);
    EXPECT_EQ(create.environment, ENVIRONMENT_NONE);
    for (int i = 0; i < 3; ++i) create.groups.Append(BMsgPlayframeCreate::BlkGrp());
    EXPECT_EQ(create.groups[0].alpha, 255);
    EXPECT_EQ(create.groups[0].minos.Capacity(), 32);
    // These three values differ from the created ones. Clear puts back only the replication flag
    // and empties the groups; the environment and the visibility keep what is set here.
    create.environment = ENVIRONMENT_CASCADE;
    create.visible = false;
    create.SetReplicationFlag(BMsgMessage::REP_NONE);
    create.Clear();
    EXPECT_EQ(create.groups.Size(), 0);
    EXPECT_EQ(create.environment, ENVIRONMENT_CASCADE);
    EXPECT_FALSE(create.visible);
    EXPECT_EQ(create.GetReplicationFlag(), BMsgMessage::REP_REPLICATE);

    MsgPtr push = Create("BMsgPlayframeListPushPiece");
    As<BMsgPlayframeListPushPiece>(*push.GetPtr()).list = 1;
    As<BMsgPlayframeListPushPiece>(*push.GetPtr()).id = 5;
    push->Clear();
    // The push message keeps its list when cleared and resets only the id, while the pop message
    // below goes back to list 0. Code that reuses a cleared push message must set the list itself.
    EXPECT_EQ(As<BMsgPlayframeListPushPiece>(*push.GetPtr()).list, 1);
    EXPECT_EQ(As<BMsgPlayframeListPushPiece>(*push.GetPtr()).id, 0u);
    MsgPtr pop = Create("BMsgPlayframeListPopPiece");
    As<BMsgPlayframeListPopPiece>(*pop.GetPtr()).list = 1;
    pop->Clear();
    EXPECT_EQ(As<BMsgPlayframeListPopPiece>(*pop.GetPtr()).list, 0);

    // The debug text does not travel, but its header is written and read back.
    MsgPtr debug = Create("BMsgDebug");
    debug->SetPlayerID(3);
    unsigned char buffer[8];
    BUtlBoid out(buffer, sizeof buffer, false);
    debug->WriteTo(out);
    BUtlBoid in(buffer, sizeof buffer, false, out.GetSize());
    MsgPtr back = Create("BMsgDebug");
    back->ReadFrom(in);
    // The whole message is the two header bytes, so nothing may be left over once the header has
    // been read.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(back->GetPlayerID(), 3);
}

TEST_F(MessageClasses, TruncatedBodiesStopAtTheFirstMissingByte) {
    // A sound whose body breaks off after the name: the fields from there keep their values
    // and the stream reports the short read once.
    MsgPtr m = Create("BMsgSound");
    As<BMsgSound>(*m.GetPtr()).name = "FX_DROP";
    As<BMsgSound>(*m.GetPtr()).parameter = 9;
    unsigned char buffer[32];
    BUtlBoid out(buffer, sizeof buffer, false);
    m->WriteTo(out);
    // The full message has 2 + 1 + 7 + 1 + 4 = 15 bytes. Leaving out three keeps the header, the
    // name, the command and a single byte of the parameter.
    BUtlBoid in(buffer, sizeof buffer, false, out.GetSize() - 3);
    MsgPtr back = Create("BMsgSound");
    back->ReadFrom(in);
    EXPECT_TRUE(in.IsBroken());
    EXPECT_STREQ(As<BMsgSound>(*back.GetPtr()).name.GetChars(), "FX_DROP");
    // The parameter must still be the -1 of a new message: neither the 9 that was sent nor a value
    // pieced together from the one byte that arrived.
    EXPECT_EQ(As<BMsgSound>(*back.GetPtr()).parameter, -1);
    EXPECT_EQ(LastErrorCode(), 0x30010002u);
    EXPECT_FALSE(BErrHandler::GetInstance()->HasFatalError());
}

TEST_F(MessageClasses, ShortAndGarbledInputNeverReadsPastTheDataOrRaisesAFatalError) {
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(c.name);
        MsgPtr m = Create(c.name);
        c.fill(*m.GetPtr());
        for (bool text : {false, true}) {
            unsigned char full[256];
            BUtlBoid out(full, sizeof full, text);
            m->WriteTo(out);
            // Every prefix, and then the same length of scrambled bytes.
            for (int garble = 0; garble < 2; ++garble) {
                // Starts at 0, an empty input, and includes the full size, so the complete message
                // and a complete scrambled one are tried as well.
                for (unsigned int n = 0; n <= out.GetSize(); ++n) {
                    // Short reads raise soft errors as a matter of course. Clearing them each
                    // round ties the check for a fatal error to this one input.
                    BErrHandler::GetInstance()->ClearErrors();
                    unsigned char data[256];
                    // The scrambling depends only on value and position, so a failure can be
                    // repeated: 0x12 at index 0 becomes 18 * 37 + 1 = 667, stored as 0x9b, and
                    // 0x21 at index 1 becomes 0xd1.
                    for (unsigned int i = 0; i < n; ++i)
                        data[i] = garble ? static_cast<unsigned char>(full[i] * 37 + i * 11 + 1) : full[i];
                    BUtlBoid in(data, n, text, n);
                    MsgPtr fresh = Create(c.name);
                    fresh->ReadFrom(in);
                    // A read that fails must not move the position past the end of the data it was
                    // given.
                    EXPECT_LE(in.GetPosition(), n);
                    EXPECT_FALSE(BErrHandler::GetInstance()->HasFatalError()) << n << " bytes";
                    // The result is ignored. The call shows that formatting copes with whatever
                    // the reading left behind, including command, list or timer numbers outside
                    // the named ones.
                    fresh->ToHumanString();
                }
            }
        }
    }
}
