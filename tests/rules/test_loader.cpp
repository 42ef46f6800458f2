// The rule-script loader over the core file system, and the demo recorder's printout.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BZynDemoData.h"
#include "BZynGameRecorder.h"
#include "BZynZHSParser.h"
#include "tFile.h"
#include "core/file_test_support.h"
#include "dvd_control.h"
#include "guMemory.h"
#include "orvGcnDVDDrive.h"

namespace {

// Leaves out the terminating zero, so a file's size equals the length of its text.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The file system over a scripted "DVD:" that holds every script as a short text naming it.
class LoaderTest : public FileSystemTest {
protected:
    void SetUp() override {
        FileSystemTest::SetUp();
        // The engine file's allocator is the game's temporary heap.
        guMemoryStartSystem();
        // The drive must be filled before the first GetInstance, because that call reads all the
        // scripts. Tests that change a file or script a failure therefore also do so before it.
        dvd = Dvd();
        ASSERT_NE(dvd, nullptr);
        for (int i = 0; i < BZynZHSParser::SCRIPT_COUNT; ++i) {
            AddScript(BZynZHSParser::s_FirstList[i]);
            AddScript(BZynZHSParser::s_AlternateList[i]);
        }
    }
    void TearDown() override {
        // Looks at the instance pointer directly, since GetInstance would create a loader just to
        // end it. The loader has to go before the file system does, and ending it makes the next
        // test load its own files.
        if (BZynZHSParser::sInstance) BZynZHSParser::sInstance->Terminate();
        FileSystemTest::TearDown();
    }
    void AddScript(const char* name) { dvd->AddFile(std::string("scripts\\") + name, Bytes(std::string("// ") + name)); }
    // Builds the string from the stored size, not from a terminator, and turns a null text into a
    // marker so that a missing script cannot pass for an empty one.
    std::string Text(BZynZHSParser* loader, int index, bool alternate) {
        const char* text = loader->GetScript(index, alternate);
        return text ? std::string(text, loader->GetScriptSize(index, alternate)) : std::string("<none>");
    }
    ScriptedDrive* dvd = nullptr;
};

TEST_F(LoaderTest, LoadsEveryScriptOnceAtStartUp) {
    BZynZHSParser* loader = BZynZHSParser::GetInstance();
    ASSERT_NE(loader, nullptr);
    for (int i = 0; i < BZynZHSParser::SCRIPT_COUNT; ++i) {
        EXPECT_EQ(Text(loader, i, false), std::string("// ") + BZynZHSParser::s_FirstList[i]);
        EXPECT_EQ(Text(loader, i, true), std::string("// ") + BZynZHSParser::s_AlternateList[i]);
    }
    // Two lists of seven scripts give 14 opens. The count is taken after all the texts were
    // fetched, so it also shows that GetScript does not open a file again.
    EXPECT_EQ(dvd->calls[ScriptedDrive::OpOpen], 14);
    EXPECT_EQ(dvd->OpenHandles(), 0);
    // Environments map onto the script table: cascade is entry 1, square entry 4.
    const int expected[] = {0, 4, 1, 3, 2, 5, 6};
    for (int environment = 0; environment < 7; ++environment)
        EXPECT_EQ(BZynZHSParser::GetTableIndex(environment), expected[environment]);
    // Numbers on either side of the seven environments give -1 and not a neighbouring entry.
    EXPECT_EQ(BZynZHSParser::GetTableIndex(7), -1);
    EXPECT_EQ(BZynZHSParser::GetTableIndex(-1), -1);
    EXPECT_EQ(Text(loader, BZynZHSParser::GetTableIndex(6), true), "// learning.zhs");
}

TEST_F(LoaderTest, MissingEmptyAndUnreadableScriptsKeepNoText) {
    // Adding a file under a name that SetUp already used replaces its contents, here with nothing.
    dvd->AddFile("scripts\\cascade.zhs", {});
    dvd->DestroyFile("scripts\\hotline.zhs");
    BZynZHSParser* loader = BZynZHSParser::GetInstance();
    ASSERT_NE(loader, nullptr);
    // GetScript takes an index into the script table, SelectScript an environment number. Cascade
    // is index 1 but environment 2, and hotline is index 2 but environment 4, which is why the
    // numbers differ between the two groups of checks.
    EXPECT_EQ(loader->GetScript(1, false), nullptr);  // empty
    EXPECT_EQ(loader->GetScriptSize(1, false), 0u);
    EXPECT_EQ(loader->GetScript(2, false), nullptr);  // missing
    EXPECT_EQ(loader->GetScriptSize(2, false), 0u);
    EXPECT_EQ(Text(loader, 1, true), "// mcascade.zhs");
    EXPECT_FALSE(loader->SelectScript(2, false));  // cascade
    EXPECT_FALSE(loader->SelectScript(4, false));  // hotline
    // The two lists are independent: the cascade script of the alternate list can be selected
    // although the one in the first list is empty.
    EXPECT_TRUE(loader->SelectScript(2, true));
    EXPECT_FALSE(loader->SelectScript(7, false));
    EXPECT_FALSE(loader->SelectScript(-1, true));
}

TEST_F(LoaderTest, ScriptThatCannotBeReadWholeKeepsNoText) {
    // Every read of the first script fails.
    dvd->Script(ScriptedDrive::OpRead, {{3, orvFileError_Hardware}});
    BZynZHSParser* loader = BZynZHSParser::GetInstance();
    ASSERT_NE(loader, nullptr);
    // A failed read costs only the script concerned; the loader is still created and the alternate
    // script of the same index is whole.
    EXPECT_EQ(loader->GetScript(0, false), nullptr);
    EXPECT_EQ(Text(loader, 0, true), "// mzentri.zhs");
}

TEST_F(LoaderTest, InputRoutineHandsOutTheScriptByCount) {
    std::string big(10000, 'a');
    // Newlines also mark the position. As 97 does not divide 8192, the first block has its first
    // newline at offset 0 and the second at 85 * 97 - 8192 = 53, so a block handed out twice would
    // not match.
    for (size_t i = 0; i < big.size(); i += 97) big[i] = '\n';
    dvd->AddFile("scripts\\sticky.zhs", Bytes(big));
    BZynZHSParser* loader = BZynZHSParser::GetInstance();
    ASSERT_NE(loader, nullptr);
    // The second pass shows that SelectScript rewinds: the text starts over and the line number,
    // left at 2 by the first pass, is 1 again.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(loader->SelectScript(3, false));
        EXPECT_EQ(loader->GetLineNumber(), 1);
        std::vector<char> buffer(8192, 'x');
        EXPECT_EQ(loader->GetInputFromFileBuffer(buffer.data(), 8192), 8192);
        EXPECT_EQ(std::string(buffer.data(), 8192), big.substr(0, 8192));
        // 10000 - 8192 = 1808 bytes are left. The return value counts script bytes only, not the
        // cleared bytes behind them.
        EXPECT_EQ(loader->GetInputFromFileBuffer(buffer.data(), 8192), 1808);
        EXPECT_EQ(std::string(buffer.data(), 1808), big.substr(8192));
        // The rest of the destination is cleared.
        EXPECT_EQ(buffer[1808], '\0');
        EXPECT_EQ(buffer[8191], '\0');
        // At the end of the script the count is 0, and the destination is cleared in this case
        // too.
        EXPECT_EQ(loader->GetInputFromFileBuffer(buffer.data(), 8192), 0);
        EXPECT_EQ(buffer[0], '\0');
        // Handing out text does not count its newlines. After a script with more than a hundred of
        // them the number is still 1, and only this call moves it on.
        loader->IncrementLineNumber();
        EXPECT_EQ(loader->GetLineNumber(), 2);
    }
}

TEST_F(LoaderTest, EngineFileReadsWholeElementsUpToItsEnd) {
    dvd->AddPatternFile("data\\seven.bin", 7);
    // The forward slash finds the file that was added with a backslash.
    tFile* file = m3d::openFile("data/seven.bin", true);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSize(), 7);
    uint16_t words[2] = {};
    // Counts are in elements and positions in bytes: two words read leave the position at 4.
    EXPECT_EQ(file->GetData(words, 2, tFile::WORD), 2u);  // big-endian words
    EXPECT_EQ(file->GetPosition(), 4);
    // Word 1, for example, is made of file bytes 2 and 3, with byte 2 in the high half.
    for (unsigned int i = 0; i < 2; ++i)
        EXPECT_EQ(words[i], ScriptedDrive::PatternByte(2 * i) << 8 | ScriptedDrive::PatternByte(2 * i + 1)) << i;
    uint8_t bytes[16] = {};
    // Of the four bytes asked for only 7 - 4 = 3 are left, and the return value says so. Writing
    // at bytes + 4 keeps each array index equal to the file offset for the comparison below.
    EXPECT_EQ(file->GetData(bytes + 4, 4, tFile::BYTE), 3u);  // cut at the end
    EXPECT_TRUE(file->EndOfFile());
    EXPECT_EQ(file->GetData(bytes, 1, tFile::BYTE), 0u);
    for (unsigned int i = 4; i < 7; ++i) EXPECT_EQ(bytes[i], ScriptedDrive::PatternByte(i)) << i;
    file->Release();

    tFile* missing = m3d::openFile("DVD:data/none.bin", true);
    // A file that cannot be opened still gives an object, which looks empty and has to be released
    // like any other. Callers tell the failure from the size or the last error, not from the
    // pointer.
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetSize(), 0);
    EXPECT_TRUE(missing->EndOfFile());
    EXPECT_EQ(missing->GetData(bytes, 1, tFile::BYTE), 0u);
    EXPECT_EQ(static_cast<tFileVXT*>(missing)->GetLastError(), orvFileError_NotFound);
    missing->Release();
}

// The loader over the disc drive, on the sample disc.
TEST(LoaderOnTheSampleDisc, ReadsAllFourteenScriptsWhole) {
    constexpr int kId = 18;
    // The game's heaps, as the program has them: the drive's bounce buffers come from the
    // temporary heap.
    guMemoryStartSystem();
    TestAllocator::Registered(kId);
    // The factory is set before the file system starts, so that the disc drive is in place when
    // the loader asks for its scripts.
    orvFileSystem::s_DVDDriveFactory = orvGcnDVDDriveFactory;
    hostOsControlSetVirtualTime(true);
    hostDvdControlReset();
    hostDvdControlSetRoot(ZV_DISC_DIR);
    orvFileInitialize(100, 38, kId);
    BZynZHSParser* loader = BZynZHSParser::GetInstance();
    ASSERT_NE(loader, nullptr);
    for (int list = 0; list < 2; ++list)
        for (int i = 0; i < BZynZHSParser::SCRIPT_COUNT; ++i) {
            const char* name = list ? BZynZHSParser::s_AlternateList[i] : BZynZHSParser::s_FirstList[i];
            SCOPED_TRACE(name);
            // Binary mode keeps the line ends as they are on disc, so the comparison is byte for
            // byte.
            std::ifstream in(std::string(ZV_DISC_DIR) + "/scripts/" + name, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // Stops the test on a null text, because building a std::string from a null pointer is
            // undefined.
            ASSERT_NE(loader->GetScript(i, list != 0), nullptr);
            EXPECT_EQ(std::string(loader->GetScript(i, list != 0), loader->GetScriptSize(i, list != 0)), text.str());
        }
    // The loader ends first, while the file system it used is still there. Open files and live
    // allocations are counted only after both are down, so anything either of them leaves behind
    // shows up.
    loader->Terminate();
    orvFileTerminate();
    EXPECT_EQ(hostDvdControlOpenFiles(), 0);
    hostDvdControlReset();
    EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0);
}

// ---- Demo recorder ----

std::string g_printed;
// The handler receives the text and no context, so the pieces are collected in a global string.
void CapturePrinted(const char* text) { g_printed += text; }

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_printed.clear();
        g_pDebugHandler = CapturePrinted;
    }
    // Without this, output of later tests would still end up in the captured string.
    void TearDown() override { g_pDebugHandler = rDebuggerString_Implementation; }
};

TEST_F(RecorderTest, PrintsOnlyARecordingUnderWay) {
    {
        // The inner scopes matter: each recorder is destroyed before the output is checked, so
        // whatever its destructor prints is included.
        BZynGameRecorder recorder;
        recorder.StopRecording();
        EXPECT_FALSE(recorder.IsRecording());
    }
    EXPECT_EQ(g_printed, "");
    {
        BZynGameRecorder recorder;
        // StopRecording is not called here; the line with the record count has to come from the
        // destructor. The button values are printed in decimal.
        recorder.StartRecording(ENVIRONMENT_CASCADE);
        EXPECT_TRUE(recorder.AddRecord(0, 0x8, 0x8));
        // 65535 is the largest 16-bit value; wrapping round would have given 70000 - 65536 = 4464
        // instead.
        EXPECT_TRUE(recorder.AddRecord(70000, 0, 0));  // the delay saturates
    }
    EXPECT_EQ(g_printed, "    {0,8,8},\n    {65535,0,0},\nconst int waterDataItems = 2;\n");
    EXPECT_STREQ(g_str256, "const int waterDataItems = 2;\n");
}

TEST_F(RecorderTest, StoppedRecordingPrintsEveryRecordAndTheTableLength) {
    // A null table name marks an environment without a demo table: its records are printed, but no
    // length line follows them.
    struct Case {
        EZentriEnvironment environment;
        int records;
        const char* table;
    };
    const Case cases[] = {
        {ENVIRONMENT_ZENTRI, 177, "forest"}, {ENVIRONMENT_SQUARE, 294, "mountain"}, {ENVIRONMENT_CASCADE, 252, "water"},
        {ENVIRONMENT_STICKY, 214, "fire"},   {ENVIRONMENT_HOTLINE, 320, "sky"},     {ENVIRONMENT_FUSION, 282, "ice"},
        {ENVIRONMENT_ORIGINAL, 3, nullptr},  {ENVIRONMENT_NONE, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        g_printed.clear();
        BZynGameRecorder recorder;
        recorder.StartRecording(c.environment);
        std::string expected;
        for (int i = 0; i < c.records; ++i) {
            // Varies delay and buttons so that a swapped or repeated record would show. Record 5
            // has delay 5 and pressed 0x100 << 2 = 1024, and prints as {5,1024,1024}.
            ASSERT_TRUE(recorder.AddRecord(i % 40, 0x100u << (i % 3), 0x400));
            expected += "    {" + std::to_string(i % 40) + "," + std::to_string(0x100u << (i % 3)) + ",1024},\n";
        }
        if (c.table) expected += "const int " + std::string(c.table) + "DataItems = " + std::to_string(c.records) + ";\n";
        recorder.StopRecording();
        EXPECT_FALSE(recorder.IsRecording());
        EXPECT_EQ(g_printed, expected);
        EXPECT_FALSE(recorder.AddRecord(1, 1, 1));
    }
}

TEST(DemoTables, OneTableOfItsLengthPerEnvironmentWithADemo) {
    // Both arrays are indexed by environment number, so their order must follow the enumeration.
    const int lengths[] = {177, 294, 252, 214, 320, 282};
    const int* items[] = {&forestDataItems, &mountainDataItems, &waterDataItems,
                          &fireDataItems,   &skyDataItems,      &iceDataItems};
    for (int environment = 0; environment < 6; ++environment) {
        // Starts at a value no table has, so the checks prove that the call wrote the count.
        int count = -1;
        const SZynDemoRecord* table = BZynGetDemoTable(environment, &count);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(count, lengths[environment]);
        EXPECT_EQ(*items[environment], lengths[environment]);
        // Recorded input: only the buttons the front plays on, pressed bits held down too.
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(table[i].pressed & ~0xF4Du, 0u) << environment << ":" << i;
            // Pressed 0x100 with held 0x500 leaves 0 and passes; with held 0x400 it would leave
            // 0x100 and fail.
            EXPECT_EQ(table[i].pressed & ~table[i].held, 0u) << environment << ":" << i;
        }
    }
    for (int environment : {6, 7, -1}) {
        int count = -1;
        EXPECT_EQ(BZynGetDemoTable(environment, &count), nullptr);
        // The count is set to 0 along with the null table, so a loop over it does nothing.
        EXPECT_EQ(count, 0);
    }
}

TEST_F(RecorderTest, TheLastRecordThatFitsStopsTheRecording) {
    auto recorder = std::make_unique<BZynGameRecorder>();
    recorder->StartRecording(ENVIRONMENT_FUSION);
    // The record that fills the buffer is still accepted and returns true, although it also ends
    // the recording; the next one is refused.
    for (int i = 0; i < BZynGameRecorder::MAX_RECORDS; ++i) ASSERT_TRUE(recorder->AddRecord(1, 0, 0));
    EXPECT_FALSE(recorder->IsRecording());
    EXPECT_FALSE(recorder->AddRecord(1, 0, 0));
    EXPECT_EQ(recorder->GetRecordCount(), BZynGameRecorder::MAX_RECORDS);
    const std::string tail = "const int iceDataItems = 2000;\n";
    ASSERT_GE(g_printed.size(), tail.size());
    EXPECT_EQ(g_printed.substr(g_printed.size() - tail.size()), tail);
    // A new recording starts empty.
    g_printed.clear();
    // The same recorder is used again after it was full, and its count starts from 0: the length
    // printed is 1, not 2001.
    recorder->StartRecording(ENVIRONMENT_ZENTRI);
    recorder->AddRecord(5, 1, 1);
    // Destroys the recorder at this point, which prints the recording still under way before the
    // check.
    recorder.reset();
    EXPECT_EQ(g_printed, "    {5,1,1},\nconst int forestDataItems = 1;\n");
}

}  // namespace
