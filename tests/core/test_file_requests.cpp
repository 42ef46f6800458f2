// File requests: end-of-file cut, the read cache, writes and positions, failed opens, the request
// pool, and opens that look into the drive's archives first.
#include <cstring>
#include <map>

#include "file_test_support.h"
#include "orvCementLibrary.h"

namespace {

using Op = ScriptedDrive::Op;
using T = ScriptedDrive::Transfer;

// Base of the request tests. Its helper holds cached, direct and shortened reads to one rule: the
// bytes match their file position, and the position moves by what was delivered, so 960 + 40 gives
// 1000.
class RequestTest : public FileSystemTest {
protected:
    // Reads `bytes` at `position` and checks them against the pattern.
    void ReadAt(IOrvFile* f, unsigned int position, unsigned int bytes, unsigned int expectBytes) {
        // One byte more than asked for, so that index expectBytes exists even for a full read. For
        // 100 bytes at 960 of a 1000-byte file, 40 arrive and buffer[40] must still hold 0xEE.
        std::vector<uint8_t> buffer(bytes + 1, 0xEE);
        unsigned int after = 0;
        // The three calls may only be queued when they return. They run in order, so after
        // receives the position behind the read, and both locals must outlive the Wait.
        f->SetPositionAsync(position);
        f->ReadAsync(buffer.data(), bytes, orvMemorySpace_Main);
        f->GetPositionAsync(&after);
        Wait(f);
        EXPECT_EQ(f->GetLastError(), orvFileError_None);
        EXPECT_EQ(after, position + expectBytes);
        for (unsigned int i = 0; i < expectBytes; ++i)
            ASSERT_EQ(buffer[i], ScriptedDrive::PatternByte(position + i)) << "byte " << i;
        EXPECT_EQ(buffer[expectBytes], 0xEE);
    }
};

TEST_F(RequestTest, ReadsStopAtTheEndOfTheFile) {
    struct Case {
        unsigned int position, bytes, expect;
    };
    // With a size of 1000: a read cut to 40 bytes, one starting exactly at the end, one beyond it,
    // where 1000 - 1500 would wrap in unsigned arithmetic, the whole file, and its last byte.
    const Case cases[] = {{960, 100, 40}, {1000, 100, 0}, {1500, 10, 0}, {0, 1000, 1000}, {999, 1, 1}};
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 1000);
    IOrvFile* f = Open("a.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "+" << c.bytes);
        d->transfers.clear();
        ReadAt(f, c.position, c.bytes, c.expect);
        if (c.expect) {
            EXPECT_EQ(d->transfers, (std::vector<T>{{'R', 1, c.position, c.expect}}));
        } else {
            EXPECT_TRUE(d->transfers.empty());
        }
    }
    f->Release();
}

TEST_F(RequestTest, ReadCacheFillsOnceAndServesCopies) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 20010);
    IOrvFile* f = Open("a.bin", orvFilePriority_1, 4096);
    orvFile* file = Obj(f);
    EXPECT_EQ(file->m_CacheSize, 4096u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(file->m_CacheBuffer) % 32, 0u);
    // The buffer is the allocation moved up to a 32-byte boundary, so it can start later than the
    // allocation and the full 4096 bytes must still fit behind it.
    EXPECT_GE(file->m_CacheBuffer, static_cast<unsigned char*>(file->m_CacheAllocation));
    EXPECT_LE(file->m_CacheBuffer + 4096, static_cast<unsigned char*>(file->m_CacheAllocation) + 4096 + 32);

    ReadAt(f, 0, 16, 16);
    ReadAt(f, 16, 16, 16);
    EXPECT_EQ(d->transfers, (std::vector<T>{{'R', 1, 0, 4096}}));
    // A read straddling the window's end: a copy, a fill, a copy.
    ReadAt(f, 4090, 16, 16);
    // Bytes 4090 to 4095 come from the first window and 4096 to 4105 from the next, which starts
    // at the first missing byte.
    EXPECT_EQ(d->transfers.back(), (T{'R', 1, 4096, 4096}));
    EXPECT_EQ(d->transfers.size(), 2u);
    // Larger than the cache: straight to the drive.
    ReadAt(f, 100, 8192, 8192);
    EXPECT_EQ(d->transfers.back(), (T{'R', 1, 100, 8192}));
    // Near the end the window is pulled back to end at the size rounded up to 32.
    ReadAt(f, 19990, 8, 8);
    // A window starting at 19990 would run far past the end. Pulled back it starts at 15936, so
    // the drive is asked for 4096 bytes although only 20010 - 15936 = 4074 exist there.
    EXPECT_EQ(d->transfers.back(), (T{'R', 1, 20032 - 4096, 4096}));
    // A write makes the cache invalid.
    d->transfers.clear();
    // The byte written equals the one already there, so later checks against the pattern still
    // hold.
    uint8_t byte = ScriptedDrive::PatternByte(19991);
    f->SetPositionAsync(19991);
    f->WriteAsync(&byte, 1, orvMemorySpace_Main);
    ReadAt(f, 19992, 4, 4);
    // The window held bytes 19992 to 19995 before the write, so without the invalidation there
    // would be no second transfer.
    EXPECT_EQ(d->transfers, (std::vector<T>{{'W', 1, 19991, 1}, {'R', 1, 20032 - 4096, 4096}}));
    f->Release();
}

// With a cache larger than the file, the window starts at 0 whatever position is asked for: the
// read at 500 brings in all 1000 bytes, and the read at 0 finds its bytes there.
TEST_F(RequestTest, FileSmallerThanItsCacheIsFilledWhole) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("small.bin", 1000);
    IOrvFile* f = Open("small.bin", orvFilePriority_1, 4096);
    ReadAt(f, 500, 10, 10);
    ReadAt(f, 0, 10, 10);
    EXPECT_EQ(d->transfers, (std::vector<T>{{'R', 1, 0, 1000}}));
    f->Release();
}

TEST_F(RequestTest, CacheFillInPiecesAndFailedFills) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 10000);
    d->SetReadWriteGranularity(1024);
    IOrvFile* f = Open("a.bin", orvFilePriority_1, 4096);
    ReadAt(f, 0, 100, 100);
    EXPECT_EQ(d->transfers, (std::vector<T>{{'R', 1, 0, 1024}, {'R', 1, 1024, 1024}, {'R', 1, 2048, 1024},
                                            {'R', 1, 3072, 1024}}));
    // A fill that fails leaves the cache invalid; the next read fills again.
    d->transfers.clear();
    d->Script(Op::OpRead, {{3, orvFileError_Hardware}});
    uint8_t buffer[10];
    f->SetPositionAsync(5000);
    f->ReadAsync(buffer, 10, orvMemorySpace_Main);
    Wait(f);
    EXPECT_EQ(f->GetLastError(), orvFileError_Hardware);
    ReadAt(f, 5000, 10, 10);
    // Four entries are one complete fill: the failed step logged no transfer, and the repeated
    // read started from the first piece instead of building on a part of the window.
    EXPECT_EQ(d->transfers.size(), 4u);
    f->Release();
}

TEST_F(RequestTest, CacheThatCannotBeAllocatedMeansDirectReads) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 1000);
    // Allocations of 4096 bytes or more fail while the file opens, which hits the 8192-byte cache
    // but not the small objects the open needs. The open still succeeds, with a cache size of 0.
    TestAllocator::Registered(kId).failAtOrAbove = 4096;
    IOrvFile* f = Open("a.bin", orvFilePriority_1, 8192);
    TestAllocator::Registered(kId).failAtOrAbove = 0;
    EXPECT_EQ(Obj(f)->m_CacheSize, 0u);
    ReadAt(f, 10, 20, 20);
    EXPECT_EQ(d->transfers, (std::vector<T>{{'R', 1, 10, 20}}));
    f->Release();
}

TEST_F(RequestTest, WritesPositionsAndSizes) {
    ScriptedDrive* d = Dvd();
    d->SetReadWriteGranularity(4);
    IOrvFile* f = nullptr;
    orvFileOpen(&f, "new.bin", true, orvFileOpen_CreateIfNeeded, orvFilePriority_1, 0, kId, orvMemorySpace_Main);
    ASSERT_TRUE(f && f->IsOpen());
    EXPECT_EQ(f->GetSize(), 0u);
    const char text[] = "0123456789";
    unsigned int size = 0, position = 0;
    f->WriteAsync(text, 10, orvMemorySpace_Main);
    // Only the first 4 bytes are written inside WriteAsync. Both getters queue behind the write
    // and fill their targets when they run, so they see 10 only because all three pieces come
    // first.
    f->GetSizeAsync(&size);
    f->GetPositionAsync(&position);
    Wait(f);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(position, 10u);
    EXPECT_EQ(f->GetSize(), 10u);
    EXPECT_EQ(d->transfers, (std::vector<T>{{'W', 1, 0, 4}, {'W', 1, 4, 4}, {'W', 1, 8, 2}}));
    EXPECT_EQ(std::string(d->FileData("new.bin")->begin(), d->FileData("new.bin")->end()), "0123456789");
    f->Release();
}

TEST_F(RequestTest, FailedOpenLeavesSizeAndHandleZero) {
    ScriptedDrive* d = Dvd();
    // A failed open still yields an object; success shows only in IsOpen and GetLastError, and the
    // object needs its Release.
    IOrvFile* f = Open("missing.bin");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->IsOpen());
    EXPECT_EQ(f->GetLastError(), orvFileError_NotFound);
    orvFileHandle handle = 99;
    f->GetFileHandle(&handle);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(f->GetSize(), 0u);
    uint8_t buffer[8];
    f->ReadAsync(buffer, 8, orvMemorySpace_Main);
    EXPECT_TRUE(f->CheckForCompletion());
    EXPECT_TRUE(d->transfers.empty());
    // The read on the unopened file finishes at once and replaces NotFound by None, so the result
    // of an open has to be looked at before further requests are queued.
    EXPECT_EQ(f->GetLastError(), orvFileError_None);
    f->Release();
}

TEST_F(RequestTest, RetriedOpenStartsItsCandidatesAgain) {
    ScriptedDrive* d = Dvd();
    IOrvDrive* handle = Handle("DVD:");
    ScriptedErrorHandler handler;
    // One answer for each expected failure; true asks for another try. The first try runs inside
    // Open, the second in the service call, and the third succeeds.
    handler.answers = {true, true};
    handle->RegisterErrorHandler(&handler, nullptr);
    IOrvFile* f = Open("late.bin");
    EXPECT_EQ(handler.calls.size(), 1u);
    orvFileService();
    EXPECT_EQ(handler.calls.size(), 2u);
    d->AddPatternFile("late.bin", 10);  // the medium is back
    Wait(f);
    EXPECT_TRUE(f->IsOpen());
    EXPECT_EQ(d->calls[Op::OpOpen], 3);
    handle->UnregisterErrorHandler(&handler);
    f->Release();
    handle->Release();
}

TEST_F(RequestTest, SetPriorityWaitsForNothingOutstanding) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 100);
    IOrvFile* f = Open("a.bin", orvFilePriority_2);
    d->latency = 2;
    uint8_t buffer[4];
    f->ReadAsync(buffer, 4, orvMemorySpace_Main);
    // While the read is outstanding the change is ignored, not deferred: the priority is still 2
    // here, and only the call repeated after the wait takes effect.
    f->SetPriority(orvFilePriority_0);
    EXPECT_EQ(f->GetPriority(), orvFilePriority_2);
    // Receives the object being waited for once per turn of the wait loop. With a latency of 2 the
    // read needs two polls, hence two turns.
    struct Spin final : IOrvFileSpinCallback {
        void OnFileSystemSpin(void* w) override {
            waiter = w;
            ++turns;
        }
        void* waiter = nullptr;
        int turns = 0;
    } spin;
    orvFileSetSpinCallback(&spin);
    f->WaitForCompletion();
    orvFileSetSpinCallback(nullptr);
    EXPECT_EQ(spin.waiter, static_cast<void*>(f));
    EXPECT_EQ(spin.turns, 2);
    f->SetPriority(orvFilePriority_0);
    EXPECT_EQ(f->GetPriority(), orvFilePriority_0);
    d->latency = 0;
    f->Release();
}

// ---- Request pool ----

class SmallPoolTest : public RequestTest {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp, so that the pool is created with three elements.
        poolSize = 3;
        RequestTest::SetUp();
    }
};

TEST_F(SmallPoolTest, ExhaustedPoolFailsWithoutCrashingAndCallbacksStillRun) {
    EXPECT_GE(orvRequestPoolElementSize(), sizeof(DriveFindFirstRequest));
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 100);
    IOrvFile* f = Open("a.bin");
    ASSERT_TRUE(f->IsOpen());
    d->latency = 5;
    uint8_t buffer[4][4];
    for (auto& b : buffer) f->ReadAsync(b, 4, orvMemorySpace_Main);  // the fourth finds no element
    EXPECT_NE(g_debugText.find("request pool exhausted"), std::string::npos);
    EXPECT_EQ(f->GetLastError(), orvFileError_Hardware);
    CompletionProbe probe;
    f->AddCompletionCallback(probe.File(), nullptr);
    // With no element to queue it, the callback runs inside the call, ahead of the three reads
    // still pending. Dropping it instead would leave its owner waiting for a call that never
    // comes.
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.refs, 0);
    Wait(f);
    EXPECT_EQ(d->calls[Op::OpRead], 3);
    // Elements came back: requests queue again.
    d->latency = 0;
    f->AddCompletionCallback(probe.File(), nullptr);
    EXPECT_EQ(probe.calls, 2);
    f->Release();
}

// ---- Archives ----

// An archive of named members over a data file, answering lookups at once.
class TestArchive final : public orvCementLibrary {
public:
    // Takes over the caller's reference to data without adding one; the destructor gives it back.
    // The cast relies on data being an orvFile.
    TestArchive(IOrvFile* data, orvCementLibraryPriority priority) : m_Data(static_cast<orvFile*>(data)), m_Priority(priority) {}
    ~TestArchive() override { m_Data->Release(); }
    void AddRef() override { ++m_Refs; }
    void Release() override {
        if (--m_Refs == 0) delete this;
    }
    orvCementLibraryPriority GetPriority() override { return m_Priority; }
    void SetPriority(orvCementLibraryPriority p) override {
        m_Priority = p;
        // A new priority changes the place in the drive's list, so the drive must be told. The
        // call goes to the data file's drive, so it fits archives registered on that same drive.
        m_Data->GetDrive()->VerifyCementLibraryPriority(this);
    }
    void CancelAsync() override {}
    void SetCompletionCallback(IOrvCementLibraryCompletionCallback*, void*) override {}
    bool CheckForCompletion() override { return true; }
    void WaitForCompletion() override {}
    orvFileError GetLastError() override { return orvFileError_None; }
    bool IsOpen() override { return true; }
    // Returns 1 on a hit and 3 on a miss. A hit passes out the data file's own handle, the
    // member's range and a new reference to the data file, which the receiver has to release. A
    // miss leaves the outputs untouched.
    int OpenFile(const char* name, orvFileHandle* handle, orvFile** dataFile, unsigned int* offset,
                 unsigned int* size) override {
        ++lookups;
        auto it = members.find(name);
        if (it == members.end()) return 3;
        *handle = m_Data->m_Handle;
        m_Data->AddRef();
        *dataFile = m_Data;
        *offset = it->second.first;
        *size = it->second.second;
        return 1;
    }
    orvFile* GetDataFile() override { return m_Data; }

    std::map<std::string, std::pair<unsigned int, unsigned int>> members;
    int lookups = 0;

private:
    orvFile* m_Data;
    orvCementLibraryPriority m_Priority;
    int m_Refs = 1;
};

class ArchiveOpenTest : public RequestTest {
protected:
    // An archive over `archiveName` on `archiveDrive`, registered on `registerOn`.
    TestArchive* Register(ScriptedDrive* archiveDrive, const char* archiveName, ScriptedDrive* registerOn,
                          orvCementLibraryPriority priority, unsigned int cache = 0) {
        IOrvFile* data = nullptr;
        orvFileOpen(&data, (std::string(archiveDrive->GetName()) + archiveName).c_str(), false, orvFileOpen_Existing,
                    orvFilePriority_0, cache, kId, orvMemorySpace_Main);
        // The data file has to be open before the archive is registered, because lookups hand out
        // its handle.
        Wait(data);
        EXPECT_TRUE(data->IsOpen());
        auto* archive = new (kId) TestArchive(data, priority);
        registerOn->RegisterCementLibrary(archive);
        archives.push_back({archive, registerOn});
        return archive;
    }
    void TearDown() override {
        for (auto& [archive, drive] : archives) {
            // The archive leaves the drive's list before its reference goes, and both happen
            // before the base TearDown, because each archive still holds an open data file.
            drive->UnregisterCementLibrary(archive);
            archive->Release();
        }
        archives.clear();
        RequestTest::TearDown();
    }
    std::vector<std::pair<TestArchive*, ScriptedDrive*>> archives;
};

TEST_F(ArchiveOpenTest, MemberIsServedFromTheArchiveBeforeTheDrivesOwnFile) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("pack.ocf", 5000);
    d->AddFile("x.bin", {1, 2, 3});
    TestArchive* archive = Register(d, "pack.ocf", d, 3);
    archive->members["x.bin"] = {1000, 300};
    int opensBefore = d->calls[Op::OpOpen];
    IOrvFile* f = Open("x.bin");
    ASSERT_TRUE(f->IsOpen());
    EXPECT_EQ(f->GetSize(), 300u);
    orvFileHandle handle = 0, dataHandle = 0;
    f->GetFileHandle(&handle);
    archive->GetDataFile()->GetFileHandle(&dataHandle);
    EXPECT_EQ(handle, dataHandle);
    EXPECT_FALSE(Obj(f)->OwnsFileHandle());
    d->transfers.clear();
    std::vector<uint8_t> buffer(400);
    // Asks for more than the member holds. The cut comes at the member's end, 300 bytes, although
    // the archive goes on to 5000; position 0 of the member becomes 1000 in the archive.
    f->ReadAsync(buffer.data(), 400, orvMemorySpace_Main);
    Wait(f);
    EXPECT_EQ(d->transfers, (std::vector<T>{{'R', dataHandle, 1000, 300}}));
    EXPECT_EQ(buffer[0], ScriptedDrive::PatternByte(1000));
    EXPECT_EQ(buffer[299], ScriptedDrive::PatternByte(1299));
    // The lookup needed no drive open.
    EXPECT_EQ(d->calls[Op::OpOpen], opensBefore);
    int closes = d->calls[Op::OpClose];
    f->Release();
    EXPECT_EQ(d->calls[Op::OpClose], closes);  // a member only lets its data file go

    // Below priority 1 the drive's own file wins.
    archive->members["x.bin"] = {0, 10};
    archive->SetPriority(0);
    f = Open("x.bin");
    ASSERT_TRUE(f->IsOpen());
    EXPECT_TRUE(Obj(f)->OwnsFileHandle());
    EXPECT_EQ(f->GetSize(), 3u);
    f->Release();
}

TEST_F(ArchiveOpenTest, ArchiveListKeepsPriorityOrderWithTheDrivesOwnNodeAtOne) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("pack.ocf", 100);
    TestArchive* a = Register(d, "pack.ocf", d, 3);
    TestArchive* b = Register(d, "pack.ocf", d, 3);
    TestArchive* low = Register(d, "pack.ocf", d, 0);
    TestArchive* top = Register(d, "pack.ocf", d, 5);
    auto order = [d] {
        std::vector<orvCementLibrary*> nodes;
        for (orvCementLibraryList* n = d->GetCementLibraries(); n; n = n->GetNext()) nodes.push_back(n->GetLibrary());
        return nodes;
    };
    EXPECT_EQ(order(), (std::vector<orvCementLibrary*>{top, a, b, nullptr, low}));
    a->SetPriority(1);  // behind equal priorities added before it: after the drive's own node
    EXPECT_EQ(order(), (std::vector<orvCementLibrary*>{top, b, nullptr, a, low}));
    // Opens try every candidate, one per pass.
    for (TestArchive* t : {a, b, low, top}) t->lookups = 0;
    IOrvFile* f = Open("nowhere");  // the first candidate inline, then one per pass
    // Five candidates, top, b, the drive's own files, a and low: one is tried inside Open and four
    // in services.
    EXPECT_EQ(Pump([f] { return f->CheckForCompletion(); }), 4);
    EXPECT_EQ(f->GetLastError(), orvFileError_NotFound);
    for (TestArchive* t : {a, b, low, top}) EXPECT_EQ(t->lookups, 1);
    f->Release();
}

TEST_F(ArchiveOpenTest, MembersShareTheArchivesReadCache) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("pack.ocf", 10000);
    // The cache belongs to the data file, not to the members, which are opened without one. The
    // window filled for a starts at 2000 and covers b's range 2100 to 2199, so b needs no
    // transfer.
    TestArchive* archive = Register(d, "pack.ocf", d, 3, 4096);
    archive->members["a"] = {2000, 100};
    archive->members["b"] = {2100, 100};
    IOrvFile* a = Open("a");
    IOrvFile* b = Open("b");
    d->transfers.clear();
    std::vector<uint8_t> buffer(100);
    a->ReadAsync(buffer.data(), 100, orvMemorySpace_Main);
    Wait(a);
    EXPECT_EQ(buffer[0], ScriptedDrive::PatternByte(2000));
    b->ReadAsync(buffer.data(), 100, orvMemorySpace_Main);
    Wait(b);
    EXPECT_EQ(buffer[99], ScriptedDrive::PatternByte(2199));
    EXPECT_EQ(d->transfers.size(), 1u);
    EXPECT_EQ(d->transfers[0].position, 2000u);
    a->Release();
    b->Release();
}

TEST_F(ArchiveOpenTest, MemberReadBetweenTwoPiecesOfAFillGetsItsOwnBytes) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("pack.ocf", 20000);
    d->SetReadWriteGranularity(1024);
    TestArchive* archive = Register(d, "pack.ocf", d, 3, 4096);
    archive->members["low"] = {2500, 1000};
    archive->members["high"] = {2000, 3000};
    IOrvFile* low = Open("low", orvFilePriority_2);
    IOrvFile* high = Open("high", orvFilePriority_0);
    Pump([&] { return low->CheckForCompletion() && high->CheckForCompletion(); });
    std::vector<uint8_t> a(100), b(100);
    low->ReadAsync(a.data(), 100, orvMemorySpace_Main);
    orvFileService();  // the first piece of the low fill
    // Both members use the one cache. The higher priority lets this read in between two pieces of
    // the other fill, and its bytes from 2000 lie before the window being filled from 2500.
    high->ReadAsync(b.data(), 100, orvMemorySpace_Main);
    Pump([&] { return low->CheckForCompletion() && high->CheckForCompletion(); });
    // The window the cache ends with must hold its own bytes.
    std::vector<uint8_t> c(100);
    // Position 1500 of this member is 3500 in the archive, inside a window from 2000 as well as
    // one from 2500. Pieces of one fill left in the other's window would show here as bytes 500
    // off.
    high->SetPositionAsync(1500);
    high->ReadAsync(c.data(), 100, orvMemorySpace_Main);
    Wait(high);
    for (unsigned int i = 0; i < 100; ++i) {
        ASSERT_EQ(a[i], ScriptedDrive::PatternByte(2500 + i)) << i;
        ASSERT_EQ(b[i], ScriptedDrive::PatternByte(2000 + i)) << i;
        ASSERT_EQ(c[i], ScriptedDrive::PatternByte(3500 + i)) << i;
    }
    low->Release();
    high->Release();
}

TEST_F(ArchiveOpenTest, MemberSaidToLiePastTheArchivesEndIsNotCached) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("pack.ocf", 5000);
    TestArchive* archive = Register(d, "pack.ocf", d, 3, 4096);
    archive->members["bad"] = {4000, 2000};  // ends 1000 bytes past the archive
    IOrvFile* f = Open("bad");
    Pump([f] { return f->CheckForCompletion(); });
    std::vector<uint8_t> buffer(100, 0xEE);
    // 4000 + 1500 = 5500 lies past the archive's 5000 bytes, so no window over the archive could
    // cover it.
    f->SetPositionAsync(1500);
    f->ReadAsync(buffer.data(), 100, orvMemorySpace_Main);
    EXPECT_LT(Pump([f] { return f->CheckForCompletion(); }, 100), 100);
    // The handle is copied from the entry itself, as only position and length matter: 100 bytes
    // asked for directly, not a 4096-byte fill.
    EXPECT_EQ(d->transfers.back(), (T{'R', d->transfers.back().handle, 5500, 100}));
    f->Release();
}

TEST_F(ArchiveOpenTest, MemberOnAnotherDriveMovesTheFilesRequests) {
    ScriptedDrive* dvd = Dvd();
    ScriptedDrive* card = Drive("MEMCARDCHANNELA:");
    card->AddPatternFile("pack.ocf", 5000);
    dvd->AddPatternFile("own.bin", 10);
    TestArchive* archive = Register(card, "pack.ocf", dvd, 3);
    archive->members["m.bin"] = {100, 50};
    // The DVD is busy, so the open and the read wait together in its queue.
    dvd->latency = 1;
    IOrvFile* busy = Open("own.bin");
    IOrvFile* f = Open("m.bin");
    uint8_t buffer[50];
    // Queued before the open has found out which drive holds the member. Once it has, this read
    // must follow the file to the card, or it would go to the DVD with a handle of the other
    // drive.
    f->ReadAsync(buffer, 50, orvMemorySpace_Main);
    Wait(f);
    Wait(busy);
    ASSERT_TRUE(f->IsOpen());
    EXPECT_EQ(Obj(f)->GetDrive(), card);
    EXPECT_EQ(buffer[0], ScriptedDrive::PatternByte(100));
    ASSERT_FALSE(card->transfers.empty());
    EXPECT_EQ(card->transfers.back().position, 100u);
    EXPECT_TRUE(dvd->transfers.empty());

    // A name the archive lacks is looked for on the DVD itself, not on the archive's drive.
    dvd->latency = 0;
    int cardOpens = card->calls[Op::OpOpen];
    IOrvFile* own = Open("own.bin");
    EXPECT_FALSE(own->IsOpen());  // one candidate per pass: the drive's own files come next
    orvFileService();
    EXPECT_TRUE(own->IsOpen());
    EXPECT_EQ(Obj(own)->GetDrive(), dvd);
    EXPECT_EQ(card->calls[Op::OpOpen], cardOpens);
    own->Release();
    f->Release();
    busy->Release();
}

}  // namespace
