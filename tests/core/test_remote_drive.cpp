// The remote drive over the fake channel and its in-process host: the protocol through the file
// system, reads and writes in pieces, waiting for the connection, and channel failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_order.h"
#include "core_test_support.h"
#include "orvFile.h"
#include "orvFileSystem.h"
#include "orvRemoteDrive.h"
#include "os_control.h"
#include "support/remote_host.h"
#include "support/temp_folder.h"

namespace {

// Copies each reported text into a std::string, so a test can still compare it after the pointer
// passed in has gone.
class Handler final : public IOrvDriveErrorCallback {
public:
    bool OnDriveError(orvFileError error, const char*, const char* message, void*) override {
        errors.push_back(error);
        messages.push_back(message);
        return false;
    }
    std::vector<orvFileError> errors;
    std::vector<std::string> messages;
};

// Byte i is i * 31 plus i >> 9, cut to eight bits. The first term repeats after 256 bytes, so the
// second one tells distant blocks apart: byte 0 is 0, while byte 30720 is 60. A second piece read
// from offset 0 by mistake would therefore not compare equal.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + (i >> 9));
    return s;
}

// Runs the drive against a fake channel on a virtual clock. Tests either go through file and drive
// handles or call the drive directly and pump orvFileService themselves. What they leave in files,
// handle and drive is released by TearDown, which then checks that nothing is still held.
class RemoteDrive : public ::testing::Test {
protected:
    static constexpr int kId = 18;
    static constexpr uint64_t kTicksPerMs = HOST_OS_TIMER_CLOCK / 1000;

    void SetUp() override {
        TestAllocator::Registered(kId).Clear();
        // With virtual time the five-second wait is tested by advancing the clock, not by
        // sleeping.
        hostOsControlSetVirtualTime(true);
        // These flags are static and outlast a test: a failed connection leaves the first one
        // false and using the drive sets the second, so both are set again for each test.
        orvFileSystem::s_RemoteDriveAvailable = true;
        orvFileSystem::s_ServiceDebugCommunication = false;
        orvFileInitialize(100, 38, kId);
    }
    // Files, the handle and the drive reference go back before the file system is terminated. The
    // counts are read last, since a leaked file, block or channel reference shows only once all of
    // that is done.
    void TearDown() override {
        for (IOrvFile* f : files) f->Release();
        files.clear();
        if (handle) handle->Release();
        handle = nullptr;
        if (drive) drive->Release();
        drive = nullptr;
        orvFileTerminate();
        EXPECT_EQ(orvFileSystem::s_DriveCount, 0);
        EXPECT_EQ(orvFile::s_CurrentOpenFiles, 0u);
        EXPECT_EQ(TestAllocator::Registered(kId).Live(), 0);
        EXPECT_EQ(fake.refs, 0);
        EXPECT_EQ(fake.attaches, fake.detaches);
    }

    // Waits until the open has finished, but a non-null result is not yet an open file: when the
    // host refuses, the object still exists and IsOpen is false. The file joins the list TearDown
    // releases, so a test that releases it earlier must clear the list first.
    IOrvFile* Open(const char* name, bool write = false, orvFileOpenFlags flags = orvFileOpen_Existing) {
        IOrvFile* f = nullptr;
        orvFileOpen(&f, name, write, flags, orvFilePriority_1, 0, kId, orvMemorySpace_Main);
        if (f) {
            files.push_back(f);
            f->WaitForCompletion();
        }
        return f;
    }
    // A handle on the drive with the recording error handler installed.
    void OpenHandle() {
        orvDriveOpen(&handle, "REMOTEDRIVE:", orvFilePriority_1, kId);
        ASSERT_NE(handle, nullptr);
        handle->WaitForCompletion();
        // Installed after the wait, so the handler hears only errors from operations that follow
        // the opening.
        handle->RegisterErrorHandler(&handler, nullptr);
    }
    // Fetches the drive once and keeps that reference until TearDown. The cast relies on the
    // REMOTEDRIVE: name belonging to an orvRemoteDrive.
    orvRemoteDrive* Drive() {
        if (!drive) {
            orvDrive* d = nullptr;
            orvFileSystem::GetDrive(&d, "REMOTEDRIVE:", kId);
            drive = static_cast<orvRemoteDrive*>(d);
        }
        return drive;
    }
    // Requests of one command sent so far, and the word at an offset of each.
    std::vector<uint32_t> Sent(uint32_t command, size_t at) const {
        // A request starts with its command as a little-endian word. Requests too short to hold a
        // word at the given offset are skipped instead of being read past their end. For a read,
        // offset 4 holds the host's handle, 8 the file position and 12 the byte count.
        std::vector<uint32_t> words;
        for (const auto& r : fake.requests)
            if (ReadLE32(r.data()) == command && r.size() >= at + 4) words.push_back(ReadLE32(r.data() + at));
        return words;
    }

    // Must stay declared before the channel, whose initialiser takes this folder's path; members
    // are built in declaration order.
    TempFolder host;
    FakeRemoteChannel fake{host.path()};
    Handler handler;
    IOrvDrive* handle = nullptr;
    orvRemoteDrive* drive = nullptr;
    std::vector<IOrvFile*> files;
};

TEST(RemoteDriveWithoutChannel, IsUnavailable) {
    TestAllocator::Registered(19);
    orvFileSystem::s_RemoteDriveAvailable = true;
    orvFileInitialize(10, 38, 19);
    // Starts as a non-null dummy, so the null found afterwards proves that the call wrote the
    // result.
    IOrvDrive* handle = reinterpret_cast<IOrvDrive*>(1);
    orvDriveOpen(&handle, "REMOTEDRIVE:", orvFilePriority_1, 19);
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(orvFileSystem::s_RemoteDriveAvailable);
    IOrvFile* f = reinterpret_cast<IOrvFile*>(1);
    orvFileOpen(&f, "REMOTEDRIVE:x.bin", false, orvFileOpen_Existing, orvFilePriority_1, 0, 19, orvMemorySpace_Main);
    EXPECT_EQ(f, nullptr);
    orvFileTerminate();
}

TEST_F(RemoteDrive, ReadsLargerThanOneMessageProceedInPieces) {
    std::string content = Pattern(50000);
    host.Write("data/big.bin", content);
    IOrvFile* f = Open("REMOTEDRIVE:data\\big.bin");
    ASSERT_TRUE(f->IsOpen());
    EXPECT_EQ(f->GetSize(), 50000u);
    EXPECT_EQ(fake.attaches, 1);
    EXPECT_TRUE(orvFileSystem::s_ServiceDebugCommunication);
    // The host's first handle is 0; the drive keeps it one up.
    orvFileHandle word = 0;
    f->GetFileHandle(&word);
    EXPECT_EQ(word, 1u);
    std::string data(50000, '\0');
    f->ReadAsync(data.data(), 50000, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(f->GetLastError(), orvFileError_None);
    EXPECT_EQ(data, content);
    // One message carries at most 30720 bytes of data, so 50000 splits into 30720 and the
    // remaining 19280, the second starting at position 30720.
    EXPECT_EQ(Sent(orvRemoteCommand_Read, 12), (std::vector<uint32_t>{30720, 19280}));
    EXPECT_EQ(Sent(orvRemoteCommand_Read, 8), (std::vector<uint32_t>{0, 30720}));
    // The wire carries the host's own handle, 0, not the 1 the caller sees.
    EXPECT_EQ(Sent(orvRemoteCommand_Read, 4), (std::vector<uint32_t>{0, 0}));
    // The last receive has room for the 16-byte reply header and exactly the data still wanted.
    EXPECT_EQ(fake.receiveSizes.back(), 16u + 19280u);
    // Cleared first so that TearDown does not release the file a second time. The close request
    // goes out during the service rounds that follow.
    files.clear();
    f->Release();
    for (int i = 0; i < 8; ++i) orvFileService();
    EXPECT_EQ(Sent(orvRemoteCommand_Close, 4), (std::vector<uint32_t>{0}));
}

TEST_F(RemoteDrive, ShortAndEmptyRepliesNeverOverrunAndNeverHang) {
    std::string content = Pattern(5000);
    host.Write("f.bin", content);
    IOrvFile* f = Open("REMOTEDRIVE:f.bin");
    ASSERT_TRUE(f->IsOpen());
    // A host that sends 1,000 bytes per reply: five pieces.
    fake.maxReadReply = 1000;
    std::string data(5000, '\0');
    f->ReadAsync(data.data(), 5000, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(data, content);
    // Each request asks for all that is still missing, and the count drops by the 1000 bytes that
    // the reply before it brought.
    EXPECT_EQ(Sent(orvRemoteCommand_Read, 12), (std::vector<uint32_t>{5000, 4000, 3000, 2000, 1000}));

    // A reply that claims more bytes than arrived copies only those that did.
    fake.maxReadReply = 0xFFFFFFFFu;
    fake.tamper = [](std::vector<unsigned char>& r) {
        if (ReadLE32(r.data()) == orvRemoteCommand_Read) {
            // The reply claims 100000 bytes but is cut to its 16-byte header and 10 bytes of data.
            WriteLE32(r.data() + 4, 100000);
            r.resize(16 + 10);
        }
    };
    // The read asks for 20 of these 64 bytes, so the 44 marks behind them must survive.
    std::string guard(64, '#');
    f->SetPositionAsync(0);
    f->ReadAsync(guard.data(), 20, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(guard.substr(0, 10), content.substr(0, 10));
    EXPECT_EQ(guard.substr(20), std::string(44, '#'));

    // A reply with no data ends the read.
    fake.tamper = [](std::vector<unsigned char>& r) {
        if (ReadLE32(r.data()) == orvRemoteCommand_Read) {
            WriteLE32(r.data() + 4, 0);
            r.resize(16);
        }
    };
    size_t before = fake.requests.size();
    f->SetPositionAsync(0);
    f->ReadAsync(guard.data(), 40, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(f->GetLastError(), orvFileError_None);
    // Exactly one request more: the empty reply is taken as the end and not asked for again.
    EXPECT_EQ(fake.requests.size(), before + 1);
    // Starts at 1 so that the 0 expected below shows both that the position was written and that
    // the empty read did not advance it.
    unsigned int position = 1;
    f->GetPositionAsync(&position);
    f->WaitForCompletion();
    EXPECT_EQ(position, 0u);
    fake.tamper = nullptr;
}

TEST_F(RemoteDrive, HostRefusalsGiveErrorOneWithTheirTexts) {
    OpenHandle();
    IOrvFile* f = Open("REMOTEDRIVE:\\nothere.bin");
    EXPECT_FALSE(f->IsOpen());
    EXPECT_EQ(f->GetLastError(), orvFileError_NotFound);
    ASSERT_FALSE(handler.messages.empty());
    // The leading backslash of the name is gone by the time it reaches the message.
    EXPECT_EQ(handler.messages.back(), "Failed to open file [ nothere.bin ] on host server\n");

    handle->DestroyFileAsync("gone.txt");
    handle->WaitForCompletion();
    EXPECT_EQ(handle->GetLastError(), orvFileError_NotFound);
    // This text has no file name in it, hence the two spaces in a row.
    EXPECT_EQ(handler.messages.back(), "Failed to destroy file  on host server\n");

    IOrvDrive::DirectoryInfo info{};
    handle->FindFirstAsync("*.none", &info);
    handle->WaitForCompletion();
    EXPECT_EQ(handle->GetLastError(), orvFileError_NotFound);
    EXPECT_EQ(handler.messages.back(), "FindFirst [ *.none ] failed on host server.\n");
    handle->UnregisterErrorHandler(&handler);
}

TEST_F(RemoteDrive, DestroySendsBackslashesAndSearchesList) {
    host.Write("dir/f.txt", "x");
    host.Write("a.txt", "a");
    host.Write("b.txt", "b");
    host.MakeFolder("sub");
    orvRemoteDrive* d = Drive();
    // The drive's calls answer 2 while an operation is under way, 1 when it is done, 3 when it
    // failed and 0 when it was not accepted. A pending one moves on only while the loop keeps
    // checking it and running the service.
    ASSERT_EQ(d->DestroyFile("\\dir/f.txt"), 2);
    while (d->CheckForCompletion() == 2) orvFileService();
    EXPECT_EQ(d->GetLastError(), orvFileError_None);
    const auto& r = fake.requests.back();
    // The path follows the command word as a terminated string, with the leading backslash dropped
    // and the slash turned round.
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 4), "dir\\f.txt");
    EXPECT_FALSE(std::filesystem::exists(host.Path("dir/f.txt")));

    OpenHandle();
    IOrvDrive::DirectoryInfo info{};
    std::vector<std::string> names;
    handle->FindFirstAsync("*", &info);
    handle->WaitForCompletion();
    // The search has no separate end signal: the FindNext that finds nothing more fails, and that
    // error ends the loop.
    while (handle->GetLastError() == orvFileError_None) {
        names.push_back((info.type == 1 ? "D:" : "") + std::string(info.name));
        handle->FindNextAsync(&info);
        handle->WaitForCompletion();
    }
    // The folder dir is still listed, as only the file inside it was destroyed.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "D:dir", "D:sub"}));
    EXPECT_EQ(handler.messages.back(), "FindNext [  ] failed on host server.\n");
    handle->UnregisterErrorHandler(&handler);
    // Releasing the handle closes its search on the host.
    handle->Release();
    handle = nullptr;
    for (int i = 0; i < 8; ++i) orvFileService();
    EXPECT_EQ(Sent(orvRemoteCommand_FindClose, 4).size(), 1u);
}

TEST_F(RemoteDrive, WritesProceedInPieces) {
    IOrvFile* f = Open("REMOTEDRIVE:out.bin", true, orvFileOpen_CreateIfNeeded);
    ASSERT_TRUE(f->IsOpen());
    std::string content = Pattern(40000);
    f->WriteAsync(content.data(), 40000, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(f->GetLastError(), orvFileError_None);
    EXPECT_EQ(f->GetSize(), 40000u);
    // 40000 bytes go out as one full message of 30720 and a rest of 9280.
    EXPECT_EQ(Sent(orvRemoteCommand_Write, 12), (std::vector<uint32_t>{30720, 9280}));
    // The file is released and its close serviced before the test reads the result straight from
    // the host's folder.
    files.clear();
    f->Release();
    for (int i = 0; i < 8; ++i) orvFileService();
    FILE* in = std::fopen(host.Path("out.bin").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string back(40000, '\0');
    EXPECT_EQ(std::fread(back.data(), 1, back.size(), in), 40000u);
    std::fclose(in);
    EXPECT_EQ(back, content);
}

TEST_F(RemoteDrive, OneOperationAtATime) {
    host.Write("f.bin", "abc");
    orvRemoteDrive* d = Drive();
    orvFileHandle h1 = 0, h2 = 0;
    unsigned int size = 0;
    ASSERT_EQ(d->OpenFile("f.bin", orvFileOpen_Existing, false, &h1, &size), 2);
    // Taken while the open is pending; the two refused calls below must leave it unchanged, so
    // nothing of theirs reached the channel.
    size_t sent = fake.requests.size();
    EXPECT_EQ(d->OpenFile("f.bin", orvFileOpen_Existing, false, &h2, &size), 0);
    EXPECT_EQ(d->Initialize(), 0);
    EXPECT_EQ(fake.requests.size(), sent);
    EXPECT_EQ(d->GetOperation(), orvRemoteDrive::Op_Open);
    int r = 2;
    while ((r = d->CheckForCompletion()) == 2) orvFileService();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(h1, 1u);
    // The refused open did not touch its handle.
    EXPECT_EQ(h2, 0u);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(d->GetOperation(), orvRemoteDrive::Op_None);
    // This handle came straight from the drive and is not in the list TearDown releases, so the
    // test closes it itself.
    ASSERT_EQ(d->CloseFile(&h1), 2);
    while (d->CheckForCompletion() == 2) orvFileService();
}

TEST_F(RemoteDrive, WithoutAConnectionOperationsWaitFiveSecondsThenFail) {
    fake.status = 0;
    orvRemoteDrive* d = Drive();
    EXPECT_EQ(d->GetMediaInfo().state, 1);
    orvFileHandle h = 0;
    unsigned int size = 0;
    ASSERT_EQ(d->OpenFile("f.bin", orvFileOpen_Existing, false, &h, &size), 2);
    EXPECT_TRUE(fake.requests.empty());
    // At 4999 ms the operation still waits; two more milliseconds make 5001 and pass the limit.
    hostOsControlAdvanceTime(4999 * kTicksPerMs);
    EXPECT_EQ(d->CheckForCompletion(), 2);
    hostOsControlAdvanceTime(2 * kTicksPerMs);
    EXPECT_EQ(d->CheckForCompletion(), 3);
    EXPECT_EQ(d->GetLastError(), orvFileError_NoMedium);
    EXPECT_STREQ(d->GetErrorText(), "orvFileSystem: Could not connect to Orvanic File Server on host\n");
    EXPECT_FALSE(orvFileSystem::s_RemoteDriveAvailable);
    EXPECT_EQ(d->GetOperation(), orvRemoteDrive::Op_None);

    // Initialise waits the same way and finishes once the host is there.
    ASSERT_EQ(d->Initialize(), 2);
    EXPECT_EQ(d->CheckForCompletion(), 2);
    fake.status = ORV_DBGCOM_CONNECTED;
    EXPECT_EQ(d->CheckForCompletion(), 1);
    EXPECT_EQ(d->GetMediaInfo().state, 0);
    EXPECT_EQ(d->GetLastError(), orvFileError_None);

    // An operation started while disconnected is sent once the connection comes.
    host.Write("late.bin", "late");
    fake.status = 0;
    // Accepted although nothing can be sent yet; the drive holds the request until a later check
    // sees the connection.
    ASSERT_EQ(d->OpenFile("late.bin", orvFileOpen_Existing, false, &h, &size), 2);
    EXPECT_EQ(d->CheckForCompletion(), 2);
    fake.status = ORV_DBGCOM_CONNECTED;
    int r = 2;
    while ((r = d->CheckForCompletion()) == 2) orvFileService();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(size, 4u);
    ASSERT_EQ(d->CloseFile(&h), 2);
    while (d->CheckForCompletion() == 2) orvFileService();
}

TEST_F(RemoteDrive, ChannelFailuresEndTheOperationWithNoMedium) {
    host.Write("f.bin", "abc");
    // Each case breaks the channel in one way. The last two alter the reply itself: a first word
    // that does not match the request, and a reply of 4 bytes where a read header takes 16.
    struct Case {
        const char* what;
        std::function<void(FakeRemoteChannel&)> set;
    } cases[] = {
        {"send fails", [](FakeRemoteChannel& c) { c.failSend = true; }},
        {"receive fails", [](FakeRemoteChannel& c) { c.failReceive = true; }},
        {"wrong command", [](FakeRemoteChannel& c) { c.tamper = [](auto& r) { WriteLE32(r.data(), 7); }; }},
        {"short read header", [](FakeRemoteChannel& c) { c.tamper = [](auto& r) { r.resize(4); }; }},
    };
    orvRemoteDrive* d = Drive();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.failSend = fake.failReceive = false;
        fake.tamper = nullptr;
        orvFileHandle h = 0;
        unsigned int size = 0;
        ASSERT_EQ(d->OpenFile("f.bin", orvFileOpen_Existing, false, &h, &size), 2);
        while (d->CheckForCompletion() == 2) orvFileService();
        ASSERT_EQ(d->Initialize(), 1);
        // Armed only after the open has succeeded, so the read is the operation that meets the
        // failure.
        c.set(fake);
        char buffer[8];
        unsigned int done = 0;
        ASSERT_EQ(d->ReadFile(&h, 0, buffer, 3, &done, orvMemorySpace_Main), 2);
        int r = 2;
        // Limited to ten rounds, so a drive that never ends the read fails the check on r instead
        // of hanging the test.
        for (int i = 0; i < 10 && (r = d->CheckForCompletion()) == 2; ++i) orvFileService();
        EXPECT_EQ(r, 3);
        EXPECT_EQ(d->GetLastError(), orvFileError_NoMedium);
        EXPECT_EQ(d->GetMediaInfo().state, 1);
        // The channel works again before the close, so the host's handle is given back before the
        // next case opens the file anew.
        fake.failSend = fake.failReceive = false;
        fake.tamper = nullptr;
        ASSERT_EQ(d->CloseFile(&h), 2);
        while (d->CheckForCompletion() == 2) orvFileService();
    }
}

}  // namespace
