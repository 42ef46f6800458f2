// The disc drive over the host disc: paths, aligned and bounced reads in pieces, drive and
// command-block states, slots, error handler retries and directory searches.
#include <cstdlib>
#include <cstring>

#include "disc_test_support.h"
#include "orvInstanceDrive.h"
#include "orvMemoryDlAllocator.h"

namespace {

using DiscDrive = DiscTest;

// The 32-byte alignment lets a read land directly in the buffer, while passing bytes + 1 forces
// the bounced path. The tests create it with new because 300000 bytes is a lot for a stack frame.
struct alignas(32) Aligned {
    unsigned char bytes[300000];
};

TEST_F(DiscDrive, UnalignedReadGoesThroughABounceBufferFromAllocatorOne) {
    std::string content = Pattern(1000);
    Put("data/x.bin", content);
    IOrvFile* f = Open("DVD:data\\x.bin");
    ASSERT_TRUE(f->IsOpen());
    EXPECT_EQ(f->GetSize(), 1000u);
    auto* buffer = new Aligned;
    // Call counts are compared as differences, so allocations made earlier through the same
    // allocator do not matter.
    unsigned int bounceCalls = TestAllocator::Registered(1).calls;
    uint32_t before = hostDvdControlReadCount();
    // Bytes 5 to 14 lie within the first 32-byte block, so the drive is asked for 32 bytes at
    // offset 0 and the ten wanted bytes are copied out of the bounce buffer.
    f->SetPositionAsync(5);
    f->ReadAsync(buffer->bytes, 10, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(f->GetLastError(), orvFileError_None);
    ASSERT_EQ(hostDvdControlReadCount(), before + 1);
    HostDvdReadRecord r = hostDvdControlRead(before);
    EXPECT_STREQ(r.path, "/data/x.bin");
    EXPECT_EQ(r.offset, 0u);
    EXPECT_EQ(r.length, 32u);
    EXPECT_EQ(r.priority, 2);
    EXPECT_NE(r.destination, buffer->bytes);
    EXPECT_EQ(TestAllocator::Registered(1).calls, bounceCalls + 1);
    EXPECT_EQ(0, std::memcmp(buffer->bytes, content.data() + 5, 10));

    // The last bytes of the file, in a read that rounds up past its end.
    f->SetPositionAsync(990);
    // The start 990 rounds down to 960 and the end 1000 rounds up to 1024, giving a 64-byte read
    // although the file holds only 1000 bytes. The destination is off alignment as well as the
    // position.
    f->ReadAsync(buffer->bytes + 1, 10, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(0, std::memcmp(buffer->bytes + 1, content.data() + 990, 10));
    r = hostDvdControlRead(before + 1);
    EXPECT_EQ(r.offset, 960u);
    EXPECT_EQ(r.length, 64u);
    delete buffer;
}

TEST_F(DiscDrive, AlignedReadGoesStraightInInPiecesOfTheGranularity) {
    std::string content = Pattern(245760 + 64, 3);
    Put("big.bin", content);
    IOrvFile* f = Open("big.bin");
    ASSERT_TRUE(f->IsOpen());
    auto* buffer = new Aligned;
    hostDvdControlSetPollsPerRead(2);
    uint32_t before = hostDvdControlReadCount();
    unsigned int bounceCalls = TestAllocator::Registered(1).calls;
    f->ReadAsync(buffer->bytes, 245760, orvMemorySpace_Main);
    f->WaitForCompletion();
    ASSERT_EQ(hostDvdControlReadCount(), before + 3);
    // 245760 bytes split into two full pieces of 102400 and a remainder of 40960.
    const uint32_t lengths[] = {102400, 102400, 40960};
    uint32_t offset = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        HostDvdReadRecord r = hostDvdControlRead(before + i);
        EXPECT_EQ(r.length, lengths[i]);
        EXPECT_EQ(r.offset, offset);
        // Each destination is the caller's own buffer advanced by the bytes already read, which
        // shows that nothing was copied on the way.
        EXPECT_EQ(r.destination, buffer->bytes + offset);
        offset += lengths[i];
    }
    EXPECT_EQ(TestAllocator::Registered(1).calls, bounceCalls);
    EXPECT_EQ(0, std::memcmp(buffer->bytes, content.data(), 245760));

    // Unaligned, the same pieces each go through a bounce buffer.
    before = hostDvdControlReadCount();
    f->SetPositionAsync(7);
    f->ReadAsync(buffer->bytes + 1, 204805, orvMemorySpace_Main);
    f->WaitForCompletion();
    ASSERT_EQ(hostDvdControlReadCount(), before + 3);
    const uint32_t offsets[] = {0, 102400, 204800};
    // The read covers bytes 7 to 204811. The first piece ends at 102407 and widens to 0..102432,
    // the second ends at 204807 and widens to 102400..204832, and the last five bytes fit in the
    // block at 204800. Neighbouring disc reads therefore overlap by 32 bytes.
    const uint32_t bounced[] = {102432, 102432, 32};
    for (uint32_t i = 0; i < 3; ++i) {
        HostDvdReadRecord r = hostDvdControlRead(before + i);
        EXPECT_EQ(r.offset, offsets[i]);
        EXPECT_EQ(r.length, bounced[i]);
    }
    EXPECT_EQ(TestAllocator::Registered(1).calls, bounceCalls + 3);
    EXPECT_EQ(0, std::memcmp(buffer->bytes + 1, content.data() + 7, 204805));
    delete buffer;
}

TEST_F(DiscDrive, OpeningAMissingFileGivesErrorOneAndTheConvertedPath) {
    IOrvDrive* handle = nullptr;
    orvDriveOpen(&handle, "DVD:", orvFilePriority_1, kId);
    ASSERT_NE(handle, nullptr);
    RecordingErrorHandler handler;
    // The handler is registered through this handle, yet it hears of a failure on a file opened
    // separately, so error reporting belongs to the drive both of them use.
    handle->RegisterErrorHandler(&handler, nullptr);
    IOrvFile* f = Open("DVD:\\data\\nothere.bin");
    EXPECT_FALSE(f->IsOpen());
    EXPECT_EQ(f->GetLastError(), orvFileError_NotFound);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].error, orvFileError_NotFound);
    // The message carries the converted path: the DVD: prefix is gone and the backslashes have
    // become slashes.
    EXPECT_EQ(handler.calls[0].message, "Failed to open file /data/nothere.bin on DVD\n");
    // The handler is a local object, so it is unregistered before it goes out of scope.
    handle->UnregisterErrorHandler(&handler);
    handle->Release();
}

TEST_F(DiscDrive, DriveStatesRefuseOperationsAndSetTheMediaState) {
    Put("a.bin", "abc");
    orvGcnDVDDrive* drive = Drive();
    // Each row pairs a drive status with the media state after Initialize and the error that
    // OpenFile gives. CANCELED shows that the two are independent: it leaves the media state alone
    // and still lets the open proceed.
    struct Case {
        int32_t status;
        int mediaState;  // -1: unchanged
        orvFileError refusal;  // None: the open goes on
    } cases[] = {
        {HOST_DVD_STATE_END, 0, orvFileError_None},
        {HOST_DVD_STATE_BUSY, 0, orvFileError_None},
        {HOST_DVD_STATE_COVER_CLOSED, 0, orvFileError_None},
        {HOST_DVD_STATE_NO_DISK, 1, orvFileError_NoMedium},
        {HOST_DVD_STATE_COVER_OPEN, 1, orvFileError_CoverOpen},
        {HOST_DVD_STATE_WRONG_DISK, 0, orvFileError_WrongMedium},
        {HOST_DVD_STATE_MOTOR_STOPPED, 0, orvFileError_None},
        {HOST_DVD_STATE_PAUSING, 0, orvFileError_None},
        {HOST_DVD_STATE_IGNORED, 0, orvFileError_None},
        {HOST_DVD_STATE_CANCELED, -1, orvFileError_None},
        {HOST_DVD_STATE_RETRY, -1, orvFileError_Retry},
        {HOST_DVD_STATE_FATAL_ERROR, -1, orvFileError_Hardware},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Every case starts from the no-disk state, which sets the media state to 1. A status that
        // changes nothing must then still show 1, and one that reports a usable disc must bring it
        // back to 0.
        hostDvdControlSetDriveStatus(HOST_DVD_STATE_NO_DISK);
        ASSERT_EQ(drive->Initialize(), 1);
        ASSERT_EQ(drive->GetMediaInfo().state, 1);
        hostDvdControlSetDriveStatus(c.status);
        // Initialize succeeds even under a status that refuses file operations; the refusal only
        // appears when a file is opened.
        EXPECT_EQ(drive->Initialize(), 1);
        EXPECT_EQ(drive->GetMediaInfo().state, c.mediaState < 0 ? 1 : c.mediaState);
        EXPECT_EQ(drive->GetMediaInfo().sectorSize, 32u);
        EXPECT_STREQ(drive->GetMediaInfo().name, "Game Cube DVD");
        orvFileHandle handle = 0;
        unsigned int size = 0;
        int r = drive->OpenFile("a.bin", orvFileOpen_Existing, false, &handle, &size);
        if (c.refusal == orvFileError_None) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(size, 3u);
            EXPECT_EQ(drive->CloseFile(&handle), 1);
        } else {
            // A refused open returns 3 and leaves its reason in GetLastError. It must leave no
            // trace: the handle stays 0 and neither a drive slot nor a host file remains open.
            EXPECT_EQ(r, 3);
            EXPECT_EQ(drive->GetLastError(), c.refusal);
            EXPECT_EQ(handle, 0u);
            EXPECT_EQ(drive->OpenSlots(), 0);
            EXPECT_EQ(hostDvdControlOpenFiles(), 0);
        }
    }
    // A close frees its slot whatever the drive reports: a refused close would lose the slot.
    hostDvdControlSetDriveStatus(HOST_DVD_STATE_END);
    orvFileHandle handle = 0;
    unsigned int size = 0;
    ASSERT_EQ(drive->OpenFile("a.bin", orvFileOpen_Existing, false, &handle, &size), 1);
    hostDvdControlSetDriveStatus(HOST_DVD_STATE_COVER_OPEN);
    EXPECT_EQ(drive->CloseFile(&handle), 1);
    EXPECT_EQ(drive->OpenSlots(), 0);
    hostDvdControlSetDriveStatus(HOST_DVD_STATE_END);
    drive->Release();
}

TEST_F(DiscDrive, FailedTransfersMapTheirCommandBlockStateAndFreeTheSlot) {
    std::string content = Pattern(64);
    Put("f.bin", content);
    // These are results of a single transfer, not of the drive as a whole, and they map
    // differently. A canceled, cover-closed or motor-stopped status lets an open go on, but the
    // same state at the end of a read becomes a hardware error.
    struct Case {
        int32_t state;
        orvFileError error;
    } cases[] = {
        {HOST_DVD_STATE_NO_DISK, orvFileError_NoMedium},     {HOST_DVD_STATE_COVER_OPEN, orvFileError_CoverOpen},
        {HOST_DVD_STATE_WRONG_DISK, orvFileError_WrongMedium}, {HOST_DVD_STATE_RETRY, orvFileError_Retry},
        {HOST_DVD_STATE_FATAL_ERROR, orvFileError_Hardware}, {HOST_DVD_STATE_CANCELED, orvFileError_Hardware},
        {HOST_DVD_STATE_COVER_CLOSED, orvFileError_Hardware}, {HOST_DVD_STATE_MOTOR_STOPPED, orvFileError_Hardware},
    };
    IOrvFile* f = Open("f.bin");
    // An aligned buffer and a length of 64 keep these reads on the direct path, without a bounce
    // buffer.
    alignas(32) unsigned char buffer[64];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The current read count is the index of the next read, so the forced state hits that one
        // read and the repeat after it succeeds.
        hostDvdControlSetReadFinalState(hostDvdControlReadCount(), c.state);
        f->SetPositionAsync(0);
        f->ReadAsync(buffer, 64, orvMemorySpace_Main);
        f->WaitForCompletion();
        EXPECT_EQ(f->GetLastError(), c.error);
        // The next read is not held up by the failed one.
        std::memset(buffer, 0, sizeof(buffer));
        f->SetPositionAsync(0);
        f->ReadAsync(buffer, 64, orvMemorySpace_Main);
        f->WaitForCompletion();
        EXPECT_EQ(f->GetLastError(), orvFileError_None);
        // The buffer was zeroed after the failure, so a match proves that the second read
        // delivered the bytes.
        EXPECT_EQ(0, std::memcmp(buffer, content.data(), 64));
    }
    // A failed bounced read keeps its bounce buffer until the next read step frees it.
    hostDvdControlSetReadFinalState(hostDvdControlReadCount(), HOST_DVD_STATE_FATAL_ERROR);
    // Position 3 and length 7 are both off alignment, which sends this read through a bounce
    // buffer.
    f->SetPositionAsync(3);
    f->ReadAsync(buffer, 7, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(f->GetLastError(), orvFileError_Hardware);
    f->SetPositionAsync(3);
    f->ReadAsync(buffer, 7, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(0, std::memcmp(buffer, content.data() + 3, 7));
}

TEST_F(DiscDrive, RefusedReadAndMissingBounceBuffer) {
    std::string content = Pattern(100);
    Put("f.bin", content);
    IOrvDrive* handle = nullptr;
    orvDriveOpen(&handle, "DVD:", orvFilePriority_1, kId);
    RecordingErrorHandler handler;
    handle->RegisterErrorHandler(&handler, nullptr);
    IOrvFile* f = Open("f.bin");
    alignas(32) unsigned char buffer[128];
    // Here the host turns the read down when it is issued, whereas a forced final state lets the
    // read start and then fail. The handler's message tells this case apart.
    hostDvdControlRefuseRead(hostDvdControlReadCount());
    f->ReadAsync(buffer, 64, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(f->GetLastError(), orvFileError_Hardware);
    ASSERT_EQ(handler.calls.size(), 1u);
    EXPECT_EQ(handler.calls[0].message, "Failed to issue read on DVD\n");

    // Without a bounce buffer the step waits for a later pass; it never reads into null.
    TestAllocator::Registered(1).FailAfter(0, 3);
    uint32_t before = hostDvdControlReadCount();
    // Position 1 makes a bounce buffer necessary, so the forced allocation failures take effect.
    // WaitForCompletion keeps servicing the file until an allocation succeeds.
    f->SetPositionAsync(1);
    f->ReadAsync(buffer, 10, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(f->GetLastError(), orvFileError_None);
    // Only one disc read is counted, so the passes without a buffer issued none.
    EXPECT_EQ(hostDvdControlReadCount(), before + 1);
    EXPECT_EQ(0, std::memcmp(buffer, content.data() + 1, 10));
    handle->UnregisterErrorHandler(&handler);
    handle->Release();
}

// A temporary heap cut into small free pieces has room in all but no block for a bounce buffer:
// the read waits a bounded number of passes, then fails through the drive's error path, and the
// out-of-memory callback hears of the shortage once. With the pieces joined again it goes through.
TEST_F(DiscDrive, ReadWithoutRoomForItsBounceBufferFailsAfterABoundedWait) {
    std::string content = Pattern(20000, 5);
    Put("frag.bin", content);
    IOrvMemoryHeap* heap = orvMemoryCreateDougLeaHeap(128 * 1024, -1);
    ASSERT_NE(heap, nullptr);
    // This reference is held until the Release at the end of the test, keeping the heap alive
    // while the bounce allocator draws on it.
    heap->AddRef();
    std::vector<void*> pieces;
    while (void* p = heap->GetMemory(2000)) pieces.push_back(p);
    // Freeing every second piece leaves holes of about 2000 bytes, each fenced in by pieces still
    // in use. The 128 KB heap yields at most 65 pieces, so roughly 64000 bytes are free in total,
    // but no hole can hold a block of 10096 bytes.
    for (size_t i = 0; i < pieces.size(); i += 2) heap->FreeMemory(pieces[i]);
    unsigned int freeBytes = 0;
    heap->GetStatus(&freeBytes, nullptr, nullptr, nullptr);
    EXPECT_GT(freeBytes, 50000u);
    TestAllocator& temp = TestAllocator::Registered(orvGcnDVDDrive::BOUNCE_ALLOCATOR);
    // Requests to the bounce allocator are now served from the fragmented heap.
    temp.backing = heap;
    // The callback is a lambda without captures, so it can reach this list only because the list
    // is static. It therefore outlives the test run and has to be cleared first.
    static std::vector<unsigned int> shortages;
    shortages.clear();
    orvMemorySetOutOfMemoryCallback(
        [](void*, int id, unsigned int size) {
            // Shortages of other allocators are ignored; filling the heap above is not what is
            // being measured.
            if (id == orvGcnDVDDrive::BOUNCE_ALLOCATOR) shortages.push_back(size);
        },
        nullptr);

    IOrvDrive* handle = nullptr;
    orvDriveOpen(&handle, "DVD:", orvFilePriority_1, kId);
    RecordingErrorHandler handler;
    handle->RegisterErrorHandler(&handler, nullptr);
    IOrvFile* f = Open("frag.bin");
    ASSERT_TRUE(f->IsOpen());
    // It notes the file's error at the moment of completion. The reference methods do nothing
    // because the object lives on the stack and nobody may delete it.
    struct Completion final : IOrvFileCompletionCallback {
        void AddRef() override {}
        void Release() override {}
        void OnFileOperationsComplete(void*) override { seen.push_back(file->GetLastError()); }
        IOrvFile* file = nullptr;
        std::vector<orvFileError> seen;
    } completion;
    completion.file = f;
    // The question marks act as a filler: if they are all still there after the failure, no
    // partial data reached the caller.
    std::string buffer(10000, '?');
    const uint32_t reads = hostDvdControlReadCount();
    f->SetPositionAsync(1);
    f->ReadAsync(buffer.data(), 10000, orvMemorySpace_Main);
    // A completion callback is used in place of WaitForCompletion so that the test can drive the
    // service itself and count the passes.
    f->AddCompletionCallback(&completion, nullptr);
    unsigned int passes = 0;
    // Ten times the expected wait is the limit, so a read that never gives up fails the checks
    // below instead of hanging the test.
    while (completion.seen.empty() && passes < 10 * orvGcnDVDDrive::BOUNCE_WAIT_PASSES) {
        orvFileService();
        ++passes;
    }
    // The failure may come up to two passes early or late. Adding 2 on the left avoids an unsigned
    // subtraction that could wrap below zero.
    EXPECT_GE(passes + 2, orvGcnDVDDrive::BOUNCE_WAIT_PASSES);
    EXPECT_LE(passes, orvGcnDVDDrive::BOUNCE_WAIT_PASSES + 2);
    EXPECT_EQ(completion.seen, std::vector<orvFileError>{orvFileError_Hardware});
    EXPECT_EQ(handler.calls.size(), 1u);
    if (!handler.calls.empty()) {
        EXPECT_EQ(handler.calls[0].error, orvFileError_Hardware);
        EXPECT_EQ(handler.calls[0].message, "Not enough memory for a read from DVD\n");
    }
    // A single entry is expected although the allocation is tried on many passes. The size asked
    // for is the 10000 bytes of the read plus 96.
    EXPECT_EQ(shortages, std::vector<unsigned int>{10000 + 96});
    EXPECT_EQ(hostDvdControlReadCount(), reads);
    EXPECT_EQ(buffer, std::string(10000, '?'));

    // The even pieces are already free, so releasing the odd ones lets neighbouring holes join
    // into a block large enough for the same read.
    for (size_t i = 1; i < pieces.size(); i += 2) heap->FreeMemory(pieces[i]);
    f->SetPositionAsync(1);
    f->ReadAsync(buffer.data(), 10000, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(f->GetLastError(), orvFileError_None);
    // Position 1 skips the first byte, hence the comparison with the 10000 bytes from index 1.
    EXPECT_EQ(buffer, content.substr(1, 10000));
    EXPECT_EQ(shortages.size(), 1u);
    EXPECT_EQ(temp.Live(), 0);
    // The allocator must stop using the heap before the heap is released. The check above has
    // already shown that it holds no live block there.
    temp.backing = nullptr;
    orvMemorySetOutOfMemoryCallback(nullptr, nullptr);
    handle->UnregisterErrorHandler(&handler);
    handle->Release();
    heap->Release();
}

TEST_F(DiscDrive, SixtyFourSlotsThenErrorEight) {
    Put("s.bin", "x");
    orvGcnDVDDrive* drive = Drive();
    orvFileHandle handles[65] = {};
    unsigned int size = 0;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(drive->OpenFile("s.bin", orvFileOpen_Existing, false, &handles[i], &size), 1);
    // Handles count from 1, slot 0 giving handle 1, which leaves 0 free to mean that no file is
    // open.
    EXPECT_EQ(handles[0], 1u);
    EXPECT_EQ(handles[63], 64u);
    // With all 64 slots taken the open fails before a handle is given out, so handles[64] stays 0.
    EXPECT_EQ(drive->OpenFile("s.bin", orvFileOpen_Existing, false, &handles[64], &size), 3);
    EXPECT_EQ(drive->GetLastError(), orvFileError_Hardware);
    EXPECT_STREQ(drive->GetErrorText(), "No free file slot on DVD to open /s.bin\n");
    EXPECT_EQ(handles[64], 0u);
    EXPECT_EQ(drive->CloseFile(&handles[10]), 1);
    EXPECT_EQ(drive->OpenFile("s.bin", orvFileOpen_Existing, false, &handles[64], &size), 1);
    // handles[10] was 11, and the next open takes the slot it freed and returns the same number.
    EXPECT_EQ(handles[64], 11u);
    // Entry 10 is left out because it was closed above and its slot now belongs to handles[64].
    // Each of the 64 open slots is thus closed once.
    for (int i = 0; i < 65; ++i)
        if (i != 10) drive->CloseFile(&handles[i]);
    EXPECT_EQ(drive->OpenSlots(), 0);
    // A handle that names no open slot is refused.
    EXPECT_EQ(drive->CloseFile(&handles[0]), 3);
    // 99 lies beyond the 64 slots, while handles[0] above is in range but already closed.
    orvFileHandle bad = 99;
    EXPECT_EQ(drive->CloseFile(&bad), 3);
    drive->Release();
}

TEST_F(DiscDrive, CoverOpenRetryThroughTheHandlerEndsWithTheAllClear) {
    Put("c.bin", "cover");
    IOrvDrive* handle = nullptr;
    orvDriveOpen(&handle, "DVD:", orvFilePriority_1, kId);
    // The drive's own opening has to finish first, or its status calls would use up steps of the
    // script set below.
    handle->WaitForCompletion();
    RecordingErrorHandler handler;
    // Each cover-open report gets a true answer, which asks for another attempt; three are needed
    // to outlast the three failing status calls.
    handler.answers = {true, true, true};
    handle->RegisterErrorHandler(&handler, nullptr);
    handle->SetErrorClearReporting(true);
    // Cover open from the next status call, closed again three calls later.
    HostDvdStatusStep steps[] = {{HOST_DVD_STEP_AT_CALL, 0, HOST_DVD_STATE_COVER_OPEN},
                                 {HOST_DVD_STEP_AT_CALL, 3, HOST_DVD_STATE_END}};
    hostDvdControlSetDriveStatusScript(steps, 2);
    IOrvFile* f = Open("c.bin");
    EXPECT_TRUE(f->IsOpen());
    // Three cover-open reports are followed by one report without an error and with an empty text.
    // That last one is the all-clear requested through SetErrorClearReporting.
    ASSERT_EQ(handler.calls.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(handler.calls[i].error, orvFileError_CoverOpen);
    EXPECT_EQ(handler.calls[3].error, orvFileError_None);
    EXPECT_EQ(handler.calls[3].message, "");
    EXPECT_EQ(ReadAll(f), "cover");
    handle->UnregisterErrorHandler(&handler);
    handle->Release();
}

TEST_F(DiscDrive, SearchesApplyTheDotRule) {
    Put("a.ocf", "1");
    Put("a.b.ocf", "2");
    Put("b.txt", "3");
    Put("noext", "4");
    Put("sub/inner.ocf", "5");
    IOrvDrive* handle = nullptr;
    orvDriveOpen(&handle, "DVD:", orvFilePriority_1, kId);
    // Runs a whole search and returns the names, with directories marked by D:. Type 2 ends the
    // search and so does an error, so a failed search gives a shorter or empty list. Each name is
    // copied before FindNextAsync, which fills the same info again.
    auto list = [&](const char* pattern) {
        std::vector<std::string> names;
        IOrvDrive::DirectoryInfo info{};
        handle->FindFirstAsync(pattern, &info);
        handle->WaitForCompletion();
        while (handle->GetLastError() == orvFileError_None && info.type != 2) {
            names.push_back((info.type == 1 ? "D:" : "") + std::string(info.name));
            handle->FindNextAsync(&info);
            handle->WaitForCompletion();
        }
        return names;
    };
    // a.b.ocf is left out because the star in front of the dot does not reach across the name's
    // first dot, which leaves b.ocf to be compared with ocf.
    EXPECT_EQ(list("DVD:\\*.ocf"), (std::vector<std::string>{"a.ocf"}));
    // A pattern without a dot is not bound by that rule, so the star here runs on over the dots of
    // both names.
    EXPECT_EQ(list("DVD:\\a*"), (std::vector<std::string>{"a.b.ocf", "a.ocf"}));
    // A name without a dot has an empty part after it, which "*" matches.
    EXPECT_EQ(list("DVD:*.*"), (std::vector<std::string>{"a.b.ocf", "a.ocf", "b.txt", "noext", "D:sub"}));
    EXPECT_EQ(list("*"), (std::vector<std::string>{"a.b.ocf", "a.ocf", "b.txt", "noext", "D:sub"}));
    // The folder may be written with a backslash or a slash, and with or without a leading one.
    EXPECT_EQ(list("DVD:sub\\*.ocf"), (std::vector<std::string>{"inner.ocf"}));
    EXPECT_EQ(list("DVD:/sub/*.ocf"), (std::vector<std::string>{"inner.ocf"}));
    EXPECT_EQ(list("DVD:noext.*"), (std::vector<std::string>{"noext"}));

    IOrvDrive::DirectoryInfo info{};
    handle->FindFirstAsync("DVD:\\missing\\*", &info);
    handle->WaitForCompletion();
    // A missing directory is an error and not an empty result, which is why it is tested without
    // the list helper.
    EXPECT_EQ(handle->GetLastError(), orvFileError_NotFound);
    handle->Release();

    // The matcher is called directly here, so the dot rule is checked apart from paths and
    // directory reading.
    EXPECT_TRUE(orvGcnDVDMatchPattern("a.ocf", "*.ocf"));
    EXPECT_FALSE(orvGcnDVDMatchPattern("a.b.ocf", "*.ocf"));
    EXPECT_TRUE(orvGcnDVDMatchPattern("a.b.ocf", "a.b*"));
    EXPECT_TRUE(orvGcnDVDMatchPattern("abc", "a?c"));
    EXPECT_FALSE(orvGcnDVDMatchPattern("abc.x", "a?c"));
}

TEST_F(DiscDrive, DirectoryReadAndCloseFailures) {
    Put("a.ocf", "1");
    Put("b.ocf", "2");
    orvGcnDVDDrive* drive = Drive();
    IOrvDrive::DirectoryInfo info{};
    orvDriveSearch search = orvDriveSearch_None;
    hostDvdControlFailOpenDir("/");
    EXPECT_EQ(drive->FindFirst("*.ocf", &info, &search), 3);
    EXPECT_STREQ(drive->GetErrorText(), "Failed to open directory / on DVD for searching.\n");
    // The search word stays at none after the failed open, so there is nothing to close.
    EXPECT_EQ(search, orvDriveSearch_None);
    // The reset lifts the forced failure, and the host root is set again before the next search
    // needs it.
    hostDvdControlReset();
    hostDvdControlSetRoot(disc.path().c_str());

    ASSERT_EQ(drive->FindFirst("*.ocf", &info, &search), 1);
    EXPECT_STREQ(info.name, "a.ocf");
    // A second search in the same word replaces the first.
    ASSERT_EQ(drive->FindFirst("b*", &info, &search), 1);
    EXPECT_STREQ(info.name, "b.ocf");
    hostDvdControlFailCloseDir(0);
    EXPECT_EQ(drive->FindCloseX(&search), 3);
    EXPECT_EQ(drive->GetLastError(), orvFileError_Hardware);
    EXPECT_STREQ(drive->GetErrorText(), "Failed to close directory on DVD.\n");
    // The search word is cleared even though the close failed, so it cannot be closed twice.
    // Closing again finds no search and succeeds.
    EXPECT_EQ(search, orvDriveSearch_None);
    EXPECT_EQ(drive->FindCloseX(&search), 1);
    drive->Release();
}

}  // namespace
