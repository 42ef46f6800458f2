// Whole-file loader over the host disc: exact temporary-heap buffers, the processing hook before
// the callback, empty files, and every failure reported as 2 with the counts back to zero.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BRscFile.h"
#include "dvd_control.h"
#include "game_heaps.h"
#include "orvMemory.h"
#include "os_control.h"
#include "support/temp_folder.h"

namespace {

// Drives loads against a temporary folder posing as the disc, and checks results, buffers and
// reference counts. Each test puts a file on the disc, starts a load and runs the file service by
// hand until the callback has stored a result. The callback copies what it can see at that moment,
// while a loader subclass changes the buffer beforehand, so the order of the two can be proved.
// Tests hold their own reference to the callback, so it outlives the loader's release, and
// dropping that reference last frees the loader too.
class Receiver : public BRscFileCallback {
public:
    // Copies the bytes, since the buffer belongs to the loader and goes with it. An empty seenData
    // can mean no loader, no buffer or a size of zero.
    void OnLoadComplete(RscLoadEnum result) override {
        results.push_back(result);
        BRscFile* f = GetFile();
        seenData = f && f->GetMemory() ? std::string(f->GetMemory(), f->GetSize()) : std::string();
        seenProcessed = processed ? *processed : false;
    }
    int32_t Count() const { return m_RefCount; }
    std::vector<RscLoadEnum> results;
    std::string seenData;
    bool* processed = nullptr;
    bool seenProcessed = false;
};

// A loader that works on the buffer before the callback runs.
class UpcaseFile final : public BRscFile {
public:
    using BRscFile::BRscFile;
    // Runs to GetSize() and not to a terminator, as the buffer is exactly as long as the file.
    // Only a to z move: 'r' (114) becomes 'R' (82), while digits and signs stay.
    void ProcessFileMemory(const char* name) override {
        processedName = name;
        for (unsigned int i = 0; i < GetSize(); ++i)
            if (GetMemory()[i] >= 'a' && GetMemory()[i] <= 'z') GetMemory()[i] -= 32;
        // Set after the loop, so a callback that sees true knows the whole buffer has been worked
        // on.
        processed = true;
    }
    std::string processedName;
    bool processed = false;
};

class RscFileTest : public ::testing::Test {
protected:
    static constexpr int kFileSystemAllocator = 9;

    void SetUp() override {
        // The heaps must be up before their objects can be counted. The baseline is taken before
        // the file system starts, so a temporary block which that system fails to give back shows
        // up in TearDown as well.
        guMemoryStartSystem();
        tempObjects = Objects(BRscFile::BUFFER_ALLOCATOR);
        hostOsControlSetVirtualTime(true);
        hostDvdControlReset();
        hostDvdControlSetRoot(disc.path().c_str());
        orvFileInitialize(100, 38, kFileSystemAllocator);
    }
    void TearDown() override {
        // Lets queued completions and closes run before the file system stops. The checks come
        // after the stop, when its own blocks should be gone too.
        for (int i = 0; i < 20; ++i) orvFileService();
        orvFileTerminate();
        EXPECT_EQ(Objects(BRscFile::BUFFER_ALLOCATOR), tempObjects);
        EXPECT_EQ(hostDvdControlOpenFiles(), 0);
        EXPECT_EQ(orvFileSystem::s_DriveCount, 0);
        hostDvdControlReset();
    }
    // Remounts after each write, so a test can add files although the root was set in SetUp.
    void Put(const std::string& path, const std::string& bytes) {
        disc.Write(path, bytes);
        hostDvdControlRemount();
    }
    // Gives up after 1000 rounds, so a load that never ends fails the next comparison instead of
    // hanging. It returns at once if a result is already stored, so results must be emptied before
    // a second load.
    static void Pump(Receiver& r) {
        for (int i = 0; i < 1000 && r.results.empty(); ++i) orvFileService();
    }

    TempFolder disc;
    unsigned int tempObjects = 0;
};

TEST_F(RscFileTest, LoadsTheWholeFileIntoAnExactTemporaryBufferAfterProcessingIt) {
    std::string content;
    for (int i = 0; i < 5000; ++i) content += static_cast<char>('a' + i % 26);
    Put("world/forest/rankup.txt", content);
    auto* receiver = new Receiver;
    // The count starts at zero: this reference and the one taken by Load make the 2 expected
    // below. Without it the loader's release would destroy the receiver before the test reads it.
    receiver->AddRef();
    char name[] = "world\\forest\\rankup.txt";
    auto* file = new (4) UpcaseFile(name);
    receiver->processed = &file->processed;
    file->Load(receiver);
    std::memset(name, 'z', sizeof(name) - 1);  // the loader keeps its own copy
    EXPECT_EQ(receiver->Count(), 2);           // the test's and the loader's
    EXPECT_EQ(file->GetRefCount(), 2);         // the callback's and the queued completion's
    Pump(*receiver);
    EXPECT_EQ(file->GetRefCount(), 1);
    ASSERT_EQ(receiver->results, std::vector<RscLoadEnum>{RscLoad_Loaded});
    EXPECT_TRUE(receiver->seenProcessed);
    EXPECT_EQ(file->processedName, "world\\forest\\rankup.txt");
    EXPECT_TRUE(file->IsLoaded());
    // The callback has been released by the loader; it still holds the loader and its data.
    EXPECT_EQ(receiver->Count(), 1);
    ASSERT_EQ(receiver->GetFile(), file);
    ASSERT_EQ(file->GetSize(), content.size());
    EXPECT_TRUE(InHeap(BRscFile::BUFFER_ALLOCATOR, file->GetMemory()));
    std::string upper = content;
    for (char& c : upper) c = static_cast<char>(c - 32);
    EXPECT_EQ(std::string(file->GetMemory(), file->GetSize()), upper);
    // The upper-case text was already in place when the callback ran, which ties the hook to the
    // time before it.
    EXPECT_EQ(receiver->seenData, upper);
    // The open file was let go at once.
    for (int i = 0; i < 4; ++i) orvFileService();
    EXPECT_EQ(hostDvdControlOpenFiles(), 0);
    EXPECT_EQ(Objects(BRscFile::BUFFER_ALLOCATOR), tempObjects + 1);  // the buffer alone
    // The receiver's end drops the last reference to the loader, whose end frees the buffer.
    // Neither pointer may be used after this.
    receiver->Release();  // frees the loader and its buffer
    EXPECT_EQ(Objects(BRscFile::BUFFER_ALLOCATOR), tempObjects);
}

TEST_F(RscFileTest, EmptyFileLoadsWithNoData) {
    Put("empty.txt", "");
    auto* receiver = new Receiver;
    receiver->AddRef();
    // Here the drive is named; the other tests load by bare path, and both forms reach the same
    // disc.
    auto* file = new (4) BRscFile("DVD:empty.txt");
    file->Load(receiver);
    Pump(*receiver);
    EXPECT_EQ(receiver->results, std::vector<RscLoadEnum>{RscLoad_Loaded});
    // A size of zero is a success here, so callers have to go by the result or IsLoaded(), not by
    // the size.
    EXPECT_EQ(file->GetSize(), 0u);
    EXPECT_TRUE(file->IsLoaded());
    receiver->Release();
}

TEST_F(RscFileTest, FailuresReportTwoAndLeaveNothingBehind) {
    Put("ok.txt", "fine");
    struct Case {
        const char* name;
        bool failRead;
    } cases[] = {
        {"NODRIVE:x.txt", false},  // no drive: reported inside Load
        {"missing.txt", false},
        {"ok.txt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of reads so far picks the next read as the one to fail, so this has to come
        // before Load.
        if (c.failRead) hostDvdControlSetReadFinalState(hostDvdControlReadCount(), HOST_DVD_STATE_FATAL_ERROR);
        auto* receiver = new Receiver;
        receiver->AddRef();
        auto* file = new (4) BRscFile(c.name);
        file->Load(receiver);
        // For the missing drive the result is already there, and this returns without a single
        // service round.
        Pump(*receiver);
        EXPECT_EQ(receiver->results, std::vector<RscLoadEnum>{RscLoad_Failed});
        EXPECT_FALSE(file->IsLoaded());
        EXPECT_EQ(file->GetMemory(), nullptr);
        EXPECT_EQ(receiver->Count(), 1);
        EXPECT_EQ(file->GetRefCount(), 1);
        // Even after a failure the receiver holds its loader, so this release is what frees both.
        receiver->Release();
        for (int i = 0; i < 4; ++i) orvFileService();
        EXPECT_EQ(Objects(BRscFile::BUFFER_ALLOCATOR), tempObjects);
        EXPECT_EQ(hostDvdControlOpenFiles(), 0);
    }
}

TEST_F(RscFileTest, LoadingAgainWithTheSameCallbackKeepsTheCounts) {
    Put("a.txt", "first");
    auto* receiver = new Receiver;
    receiver->AddRef();
    auto* file = new (4) BRscFile("a.txt");
    file->Load(receiver);
    Pump(*receiver);
    ASSERT_EQ(receiver->Count(), 1);
    ASSERT_EQ(file->GetRefCount(), 1);
    // Otherwise Pump would return at once on the first load's result.
    receiver->results.clear();
    file->Load(receiver);
    // The receiver already holds the loader, and that reference is not taken twice: it and the
    // queued completion make 2.
    EXPECT_EQ(receiver->Count(), 2);
    EXPECT_EQ(file->GetRefCount(), 2);
    Pump(*receiver);
    EXPECT_EQ(receiver->results, std::vector<RscLoadEnum>{RscLoad_Loaded});
    EXPECT_EQ(std::string(file->GetMemory(), file->GetSize()), "first");
    EXPECT_EQ(receiver->Count(), 1);
    for (int i = 0; i < 4; ++i) orvFileService();
    EXPECT_EQ(Objects(BRscFile::BUFFER_ALLOCATOR), tempObjects + 1);  // the first buffer went with the second load
    receiver->Release();
}

// A Load while a load runs is refused and changes nothing, whether the open or the read of the
// running load is under way: the running load ends as if alone and the heaps stay sound.
TEST_F(RscFileTest, ASecondLoadWhileOneRunsIsRefused) {
    std::string content(100000, '\0');
    // 7 and 26 share no factor, so the text runs through all 26 letters (a, h, o, v, c and so on)
    // and misplaced data shows.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + (i * 7) % 26);
    Put("big.txt", content);
    Put("other.txt", "x");
    for (bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "while its read runs" : "while its open waits");
        hostDvdControlSetPollsPerRead(3);
        // Before any service: a read of another file keeps the drive busy, so the open waits.
        IOrvFile* busy = nullptr;
        char byte = 0;
        if (!reading) {
            orvFileOpen(&busy, "other.txt", false, orvFileOpen_Existing, orvFilePriority_1, 0, 9, orvMemorySpace_Main);
            busy->ReadAsync(&byte, 1, orvMemorySpace_Main);
        }
        auto* receiver = new Receiver;
        receiver->AddRef();
        auto* other = new Receiver;
        other->AddRef();
        auto* file = new (4) BRscFile("big.txt");
        EXPECT_TRUE(file->Load(receiver));
        // The size becomes known when the open is done and before the data has arrived, so a size
        // above zero marks the read phase.
        if (reading)
            for (int i = 0; i < 100 && file->GetSize() == 0; ++i) orvFileService();
        EXPECT_EQ(file->GetSize(), reading ? content.size() : 0u);
        // Recorded instead of written as a number, since the point is that a refusal leaves it
        // unchanged in either phase.
        const int32_t count = file->GetRefCount();
        EXPECT_FALSE(file->Load(receiver));
        EXPECT_FALSE(file->Load(other));
        EXPECT_EQ(file->GetRefCount(), count);
        EXPECT_EQ(receiver->Count(), 2);
        EXPECT_EQ(other->Count(), 1);
        EXPECT_EQ(other->GetFile(), nullptr);
        Pump(*receiver);
        EXPECT_EQ(receiver->results, std::vector<RscLoadEnum>{RscLoad_Loaded});
        // A plain truth check keeps 100000 characters out of the failure message.
        EXPECT_TRUE(receiver->seenData == content);
        for (int i = 0; i < 20; ++i) orvFileService();
        EXPECT_TRUE(other->results.empty());
        if (busy) busy->Release();
        other->Release();
        receiver->Release();
        for (int i = 0; i < 4; ++i) orvFileService();
        EXPECT_EQ(hostDvdControlOpenFiles(), 0);
        ExpectGameHeapsSound();
    }
}

}  // namespace
