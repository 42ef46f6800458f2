// The drive service loop: queuing, priorities, partial steps, the error-handler protocol, cancels,
// completion callbacks and lifetimes of files and drives around a pass.
#include <cstring>

#include "file_test_support.h"

namespace {

using Op = ScriptedDrive::Op;
using T = ScriptedDrive::Transfer;

// Nothing here runs in the background: after its first step, which runs inside the queuing call on
// an idle drive, a request moves on only when the test services the drive. That makes the numbers
// of services exact.
class ServiceTest : public FileSystemTest {};

TEST_F(ServiceTest, IdleDriveRunsRequestsInsideTheQueuingCall) {
    Dvd()->AddPatternFile("a.bin", 64);
    IOrvFile* f = Open("a.bin");
    ASSERT_TRUE(f);
    // The open ran inside orvFileOpen; nothing waits on the dispatcher.
    EXPECT_TRUE(f->IsOpen());
    EXPECT_TRUE(f->CheckForCompletion());
    EXPECT_EQ(Dvd()->GetRequestCount(), 0u);
    EXPECT_EQ(orvFileSystem::s_Dispatcher->Service(), 0u);

    uint8_t buffer[64] = {};
    CompletionProbe probe;
    f->ReadAsync(buffer, sizeof(buffer), orvMemorySpace_Main);
    f->AddCompletionCallback(probe.File(), reinterpret_cast<void*>(7));
    // Both finished before the calls returned.
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.users, std::vector<void*>{reinterpret_cast<void*>(7)});
    EXPECT_EQ(probe.refs, 0);
    EXPECT_EQ(buffer[63], ScriptedDrive::PatternByte(63));
    f->Release();
    EXPECT_EQ(Dvd()->calls[Op::OpClose], 1);
}

TEST_F(ServiceTest, EachPendingPollAndPartialStepCostsOneService) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 1000);
    d->SetReadWriteGranularity(300);
    IOrvFile* f = Open("a.bin");
    std::vector<uint8_t> buffer(1000);
    f->ReadAsync(buffer.data(), 1000, orvMemorySpace_Main);
    // 300 + 300 + 300 + 100: the first piece inline, one service for each further piece.
    EXPECT_EQ(d->transfers.size(), 1u);
    EXPECT_EQ(Pump([f] { return f->CheckForCompletion(); }), 3);
    EXPECT_EQ(d->transfers,
              (std::vector<T>{{'R', 1, 0, 300}, {'R', 1, 300, 300}, {'R', 1, 600, 300}, {'R', 1, 900, 100}}));
    for (unsigned int i = 0; i < 1000; ++i) ASSERT_EQ(buffer[i], ScriptedDrive::PatternByte(i)) << i;

    // With a latency of 2 polls, one read piece takes its issue and two polls.
    d->latency = 2;
    d->SetReadWriteGranularity(ScriptedDrive::s_DefaultGranularity);
    // The first read left the position at 1000, the end of the file; without the rewind this read
    // would be cut to nothing and cost no poll.
    f->SetPositionAsync(0);
    f->ReadAsync(buffer.data(), 10, orvMemorySpace_Main);
    EXPECT_EQ(Pump([f] { return f->CheckForCompletion(); }), 2);
    d->latency = 0;
    f->Release();
}

TEST_F(ServiceTest, HigherPriorityRequestOvertakesAPartialRead) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("big.bin", 1000);
    d->AddPatternFile("small.bin", 50);
    d->SetReadWriteGranularity(400);
    IOrvFile* low = Open("big.bin", orvFilePriority_2);
    IOrvFile* high = Open("small.bin", orvFilePriority_0);
    std::vector<uint8_t> a(1000), b(50);
    low->ReadAsync(a.data(), 1000, orvMemorySpace_Main);  // first piece runs inline
    high->ReadAsync(b.data(), 50, orvMemorySpace_Main);   // waits: the drive is busy
    Pump([&] { return low->CheckForCompletion() && high->CheckForCompletion(); });
    // The small read, handle 2, gets in at the boundary between two pieces, because a lower
    // priority number is served first. The big read then goes on at 400 and does not start again.
    EXPECT_EQ(d->transfers, (std::vector<T>{{'R', 1, 0, 400}, {'R', 2, 0, 50}, {'R', 1, 400, 400}, {'R', 1, 800, 200}}));
    low->Release();
    high->Release();
}

TEST_F(ServiceTest, ErrorHandlerProtocol) {
    struct Case {
        const char* name;
        bool installHandler;
        // One answer for each error reported: true tries the request again, false lets it fail.
        // The report that the error has cleared needs no answer.
        std::deque<bool> answers;
        // With this set, one more call with orvFileError_None follows the errors, whether the
        // request succeeded in the end or was given up. Two failures and a success therefore give
        // three calls.
        bool clearReporting;
        int failures;              // scripted read failures before success
        int expectReadCalls;       // how often the read ran
        orvFileError expectError;  // the file's error afterwards
        std::vector<orvFileError> expectHeard;
    };
    const Case cases[] = {
        {"no handler: finished after one step", false, {}, false, 1, 1, orvFileError_CoverOpen, {}},
        {"retry until it succeeds", true, {true, true}, true, 2, 3, orvFileError_None,
         {orvFileError_CoverOpen, orvFileError_CoverOpen, orvFileError_None}},
        {"retry without clear reporting", true, {true}, false, 1, 2, orvFileError_None, {orvFileError_CoverOpen}},
        {"given up with clear reporting", true, {false}, true, 1, 1, orvFileError_CoverOpen,
         {orvFileError_CoverOpen, orvFileError_None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fetched anew in each round, because the round before ends with the drive destroyed.
        // Scripts, logs and handlers cannot carry over from one case into the next.
        ScriptedDrive* d = Dvd();
        d->AddPatternFile("a.bin", 100);
        IOrvDrive* handle = Handle("DVD:");
        ScriptedErrorHandler handler;
        handler.answers = c.answers;
        if (c.installHandler) handle->RegisterErrorHandler(&handler, nullptr);
        handle->SetErrorClearReporting(c.clearReporting);
        IOrvFile* f = Open("a.bin");
        int readsBefore = d->calls[Op::OpRead];
        for (int i = 0; i < c.failures; ++i) d->Script(Op::OpRead, {{3, orvFileError_CoverOpen}});
        uint8_t buffer[10];
        f->ReadAsync(buffer, 10, orvMemorySpace_Main);
        int services = Pump([f] { return f->CheckForCompletion(); });
        EXPECT_EQ(d->calls[Op::OpRead] - readsBefore, c.expectReadCalls);
        // Each retry costs one service.
        EXPECT_EQ(services, c.expectReadCalls - 1);
        EXPECT_EQ(f->GetLastError(), c.expectError);
        std::vector<orvFileError> heard;
        for (auto& call : handler.calls) {
            heard.push_back(call.error);
            EXPECT_EQ(call.drive, "DVD:");
            EXPECT_EQ(call.message.empty(), call.error == orvFileError_None);
        }
        EXPECT_EQ(heard, c.expectHeard);
        // The handler is local to this round, so it must be off the drive before it goes out of
        // scope.
        handle->UnregisterErrorHandler(&handler);
        handle->SetErrorClearReporting(false);
        f->Release();
        handle->Release();
        DropHolders();
        EXPECT_EQ(ScriptedDrive::s_Alive, 0);
    }
}

TEST_F(ServiceTest, CancelKeepsTheRunningReadAndCompletionCallbacks) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 1000);
    d->AddPatternFile("b.bin", 1000);
    IOrvFile* f = Open("a.bin", orvFilePriority_1);
    IOrvFile* other = Open("b.bin", orvFilePriority_1);
    d->latency = 3;
    uint8_t buffer[4][10];
    CompletionProbe probe, otherProbe;
    f->ReadAsync(buffer[0], 10, orvMemorySpace_Main);  // in flight
    f->ReadAsync(buffer[1], 10, orvMemorySpace_Main);
    other->ReadAsync(buffer[2], 10, orvMemorySpace_Main);
    f->AddCompletionCallback(probe.File(), nullptr);
    f->ReadAsync(buffer[3], 10, orvMemorySpace_Main);
    other->AddCompletionCallback(otherProbe.File(), nullptr);
    // Drops only this file's waiting reads, those into buffer[1] and buffer[3]. The read in flight
    // finishes, so buffer[0] must stay valid after a cancel, and the callback queued between the
    // dropped reads still runs once.
    f->CancelAsync();
    Pump([&] { return f->CheckForCompletion() && other->CheckForCompletion(); });
    // The running read and the other file's read ran; the file's waiting reads did not.
    ASSERT_EQ(d->transfers.size(), 2u);
    EXPECT_EQ(d->transfers[0].handle, 1u);
    EXPECT_EQ(d->transfers[1].handle, 2u);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(otherProbe.calls, 1);
    EXPECT_EQ(probe.refs, 0);
    d->latency = 0;
    f->Release();
    other->Release();
}

TEST_F(ServiceTest, CompletionCallbackRunsAfterFailedRequestsAndMayReleaseItsFile) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 100);
    IOrvFile* f = Open("a.bin");
    d->latency = 1;
    // One failure for each of the three reads. With no error handler a failure finishes its
    // request, even with orvFileError_Retry, so the read runs three times in all and the last
    // error is that of the third.
    d->Script(Op::OpRead, {{3, orvFileError_Retry}, {3, orvFileError_Retry}, {3, orvFileError_NoMedium}});
    uint8_t buffer[3][10];
    for (auto& b : buffer) f->ReadAsync(b, 10, orvMemorySpace_Main);
    CompletionProbe probe;
    bool sawDone = false;
    orvFileError sawError = orvFileError_None;
    probe.onComplete = [&](void*) {
        // The file already counts as complete while its callback runs. Its state has to be read
        // before the release, after which f may be gone.
        sawDone = f->CheckForCompletion();
        sawError = f->GetLastError();
        f->Release();  // the last reference: the close follows
    };
    f->AddCompletionCallback(probe.File(), nullptr);
    // The condition does not use f, as the callback may have released it. s_Alive comes first so
    // that d is not touched once no drive is left.
    Pump([&] { return ScriptedDrive::s_Alive == 0 || (probe.calls == 1 && d->GetRequestCount() == 0); });
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(sawDone);
    EXPECT_EQ(sawError, orvFileError_NoMedium);
    EXPECT_EQ(d->calls[Op::OpRead], 3);
    EXPECT_EQ(d->calls[Op::OpClose], 1);
    d->latency = 0;
}

TEST_F(ServiceTest, ReleasingRightAfterOpenKeepsTheFileUntilItsClose) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 100);
    d->latency = 2;
    IOrvFile* f = Open("a.bin");
    f->Release();
    // The release came while the open was still in flight; the object has to live on until the
    // open has answered and the handle it brought is closed again.
    EXPECT_EQ(orvFile::s_CurrentOpenFiles, 1u);
    Pump([] { return orvFile::s_CurrentOpenFiles == 0; });
    EXPECT_EQ(orvFile::s_CurrentOpenFiles, 0u);
    EXPECT_EQ(d->history, (std::vector<Op>{Op::OpOpen, Op::OpClose}));
    EXPECT_EQ(d->OpenHandles(), 0);

    // A file that never opened goes at its last release, without a close.
    IOrvFile* missing = Open("missing.bin");
    Pump([missing] { return missing->CheckForCompletion(); });
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_EQ(missing->GetLastError(), orvFileError_NotFound);
    missing->Release();
    EXPECT_EQ(orvFile::s_CurrentOpenFiles, 0u);
    // Still the one close from above: a failed open brought no handle to close.
    EXPECT_EQ(d->calls[Op::OpClose], 1);
    d->latency = 0;
}

TEST_F(ServiceTest, DriveWhoseLastHolderGoesDuringAnInlinePass) {
    // Each of the two opens below creates the drive, so its file has to be added at every
    // creation. Taking the drive through Dvd() beforehand would give it another holder and keep it
    // alive.
    onCreate = [](ScriptedDrive& d) { d.AddPatternFile("a.bin", 10); };
    IOrvFile* f = Open("a.bin");
    ASSERT_TRUE(f && f->IsOpen());
    EXPECT_EQ(ScriptedDrive::s_Alive, 1);
    // The close runs inline; its end deletes the file, whose release is the drive's last.
    f->Release();
    // The drive goes as a result of a pass it was running itself, so the pass must not use the
    // drive's members after that last release.
    EXPECT_EQ(ScriptedDrive::s_Alive, 0);
    EXPECT_EQ(orvFileSystem::s_DriveCount, 0);
    // The next open of the name creates the drive anew.
    f = Open("a.bin");
    ASSERT_TRUE(f && f->IsOpen());
    f->Release();
    EXPECT_EQ(ScriptedDrive::s_Alive, 0);
}

TEST_F(ServiceTest, CancelRemovesOnlyTheOwnersPriorityQueue) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.bin", 100);
    // Two handles on one drive at different priorities. The query of h2 and the second read of the
    // file, both at priority 2, must survive the cancel made through h0.
    IOrvDrive* h0 = Handle("DVD:", orvFilePriority_0);
    IOrvDrive* h2 = Handle("DVD:", orvFilePriority_2);
    IOrvFile* f = Open("a.bin", orvFilePriority_2);
    d->latency = 1;
    uint8_t buffer[2][10];
    f->ReadAsync(buffer[0], 10, orvMemorySpace_Main);  // in flight
    IOrvDrive::MediaInfo info{};
    h0->GetMediaInfoAsync(&info);
    h2->GetMediaInfoAsync(&info);
    f->ReadAsync(buffer[1], 10, orvMemorySpace_Main);
    h0->CancelAsync();  // removes only h0's queued media query
    Pump([&] { return f->CheckForCompletion() && h0->CheckForCompletion() && h2->CheckForCompletion(); });
    EXPECT_EQ(d->transfers.size(), 2u);
    EXPECT_EQ(std::count(d->history.begin(), d->history.end(), Op::OpInitialize), 3);  // two opens, one query
    d->latency = 0;
    f->Release();
    h0->Release();
    h2->Release();
}

}  // namespace
