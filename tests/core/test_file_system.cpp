// The file-system interface: start and end, name resolution, the drive table, root directories
// and drive handles.
#include <cstring>

#include "file_test_support.h"

namespace {

using Op = ScriptedDrive::Op;

// Resolves names, opens files and drive handles, and then reads the outcome back from the scripted
// drives behind the interface: call counts, history, live-drive count and stored names. Requests
// run through a queue on the drive, and a drive's latency decides whether a request is already
// done when the call returns or has to be pumped or waited for. Drives come into being on first
// use and go with their last holder, so live-drive counts also show whether references balance.
// The tests work on the static state of orvFileSystem and orvFile, and a test that changes the
// remote-drive flag or the clock's step puts it back.
class NamesTest : public FileSystemTest {};

TEST_F(NamesTest, NamesResolveToTheirDriveAndStoredName) {
    // The hook fills a scripted drive as it is made, so the memory-card drives that the names
    // below bring into being have their files too, without the test holding them.
    onCreate = [](ScriptedDrive& d) {
        d.AddPatternFile("fe.ocf", 10);
        d.AddPatternFile("\\data\\x", 10);
        d.AddPatternFile("save", 10);
    };
    struct Case {
        const char* name;
        const char* drive;   // null: no file at all
        const char* stored;
    };
    const Case cases[] = {
        {"fe.ocf", "DVD:", "fe.ocf"},
        {"DVD:fe.ocf", "DVD:", "fe.ocf"},
        {"dvd:/data/x", "DVD:", "\\data\\x"},
        {"MEMCARDCHANNELA:save", "MEMCARDCHANNELA:", "save"},
        {"memcardchannelb:save", "MEMCARDCHANNELB:", "save"},
        {"NOPE:x", nullptr, nullptr},
        {"MEMCARDCHANNEL:x", nullptr, nullptr},
        {"AVERYLONGDRIVENAMEXX:x", nullptr, nullptr},
    };
    // Taken before the loop so that the DVD cases can be compared with this one object: names that
    // differ in case or leave the drive out must still share it.
    ScriptedDrive* dvd = Dvd();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IOrvFile* f = Open(c.name);
        if (!c.drive) {
            EXPECT_EQ(f, nullptr);
            continue;
        }
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->IsOpen());
        // The stored name has lost its drive part and its slashes are turned: "dvd:/data/x" is
        // kept as "\data\x". The drive reports its own spelling, "DVD:", not the caller's.
        EXPECT_STREQ(f->GetFilename(), c.stored);
        EXPECT_STREQ(Obj(f)->GetDrive()->GetName(), c.drive);
        if (std::strcmp(c.drive, "DVD:") == 0) {
            EXPECT_EQ(Obj(f)->GetDrive(), dvd);
        }
        f->Release();
    }
}

// The part up to the colon must name a known drive, and after the colon a single slash of either
// kind is accepted. "DVD:x" carries a path and is refused, as are a name without a colon, an empty
// one and a lone colon.
TEST_F(NamesTest, DriveOpenNeedsANameEndingInItsColon) {
    for (const char* bad : {"DVD", "DVD:x", "NOPE:", "", ":"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Handle(bad), nullptr);
    }
    // No remote drive is built here: asking for it marks it unavailable.
    EXPECT_TRUE(orvFileSystem::s_RemoteDriveAvailable);
    EXPECT_EQ(Handle("REMOTEDRIVE:"), nullptr);
    EXPECT_FALSE(orvFileSystem::s_RemoteDriveAvailable);
    // The flag is static and would otherwise stay cleared for the tests that follow.
    orvFileSystem::s_RemoteDriveAvailable = true;
    for (const char* good : {"DVD:", "dvd:\\", "DVD:/"}) {
        SCOPED_TRACE(good);
        IOrvDrive* h = Handle(good);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->GetCapabilities(), 6u);
        h->Release();
    }
    // The released handles were the last holders, so no drive may be left.
    EXPECT_EQ(ScriptedDrive::s_Alive, 0);
}

// Splitting looks at the text alone: "x:" passes although no such drive exists, and a name without
// a drive part gets "DVD:". Slashes are turned here, so "x:/a/b" gives "x:" and "\a\b".
TEST_F(NamesTest, ProcessFileNameSplitsDrivePartAndPath) {
    struct Case {
        const char* name;
        bool ok;
        const char* drive;
        const char* path;
    };
    const Case cases[] = {
        {"fe.ocf", true, "DVD:", "fe.ocf"},
        {"DVD:\\*.ocf", true, "DVD:", "\\*.ocf"},
        {"x:/a/b", true, "x:", "\\a\\b"},
        {"AVERYLONGDRIVENAMEXX:a", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char drive[ORV_DRIVE_NAME_MAX + 1] = {}, path[ORV_REQUEST_NAME_MAX + 1] = {};
        ASSERT_EQ(orvFileSystem::ProcessFileName(c.name, drive, sizeof(drive), path, sizeof(path)), c.ok);
        if (!c.ok) continue;
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(path, c.path);
    }
    char drive[ORV_DRIVE_NAME_MAX + 1], path[8];
    // The path "\abcdefgh" has 9 characters and needs 10 bytes with its terminator, but the buffer
    // has 8. The call must refuse it rather than hand back a shortened path.
    EXPECT_FALSE(orvFileSystem::ProcessFileName("DVD:\\abcdefgh", drive, sizeof(drive), path, sizeof(path)));
}

TEST_F(NamesTest, TwentyDrivesAtMost) {
    std::vector<IOrvDrive*> handles;
    handles.push_back(Handle("DVD:"));
    // The slots run from A to S, which makes 19 card drives and, with the DVD drive, fills the
    // table of 20. Z is not among them, so the later request for it needs a new entry.
    for (char slot = 'A'; slot < 'A' + 19; ++slot) handles.push_back(Handle((std::string("MEMCARDCHANNEL") + slot + ":").c_str()));
    for (IOrvDrive* h : handles) ASSERT_TRUE(h);
    EXPECT_EQ(orvFileSystem::s_DriveCount, 20);
    EXPECT_EQ(Handle("MEMCARDCHANNELZ:"), nullptr);
    EXPECT_EQ(Open("MEMCARDCHANNELZ:x"), nullptr);
    // Files on existing drives still open, and share the existing drive.
    ScriptedDrive::s_Last = nullptr;
    IOrvFile* f = Open("MEMCARDCHANNELC:x", orvFilePriority_1, 0, orvFileOpen_CreateIfNeeded);
    ASSERT_TRUE(f && f->IsOpen());
    // s_Last was cleared before the open, so a drive made during it would show here.
    EXPECT_EQ(ScriptedDrive::s_Last, nullptr);
    f->Release();
    for (IOrvDrive* h : handles) h->Release();
    // Releasing the last handle takes a drive out of the table as well as destroying it.
    EXPECT_EQ(orvFileSystem::s_DriveCount, 0);
    EXPECT_EQ(ScriptedDrive::s_Alive, 0);
}

// A name of exactly the maximum length opens, and one character more is refused before the drive
// is asked. The refusal still returns a file object, closed, with an empty name and a NotFound
// error, and the caller must release it. An unknown drive gives a null pointer instead.
TEST_F(NamesTest, NamesLongerThanTheirBuffersAreRefused) {
    ScriptedDrive* d = Dvd();
    std::string fits(ORV_FILE_NAME_MAX, 'a');
    std::string tooLong(ORV_FILE_NAME_MAX + 1, 'a');
    d->AddPatternFile(fits, 4);
    // The overlong name does exist on the drive, so its NotFound can come only from the length
    // check.
    d->AddPatternFile(tooLong, 4);
    IOrvFile* f = Open(fits.c_str());
    EXPECT_TRUE(f->IsOpen());
    f->Release();
    f = Open(tooLong.c_str());
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->IsOpen());
    EXPECT_EQ(f->GetLastError(), orvFileError_NotFound);
    EXPECT_STREQ(f->GetFilename(), "");
    f->Release();
    EXPECT_EQ(d->calls[Op::OpOpen], 1);

    // A root directory that makes the name too long refuses it too.
    ASSERT_TRUE(d->SetRootDirectory("DATA"));
    // The root adds "\DATA\", 6 characters, to a name 5 short of the limit, which makes it one
    // character too long.
    f = Open(std::string(ORV_FILE_NAME_MAX - 5, 'b').c_str());
    EXPECT_EQ(f->GetLastError(), orvFileError_NotFound);
    EXPECT_EQ(d->calls[Op::OpOpen], 1);
    f->Release();
    EXPECT_FALSE(d->SetRootDirectory(std::string(ORV_DRIVE_ROOT_MAX + 1, 'r').c_str()));
    // A refused root leaves the earlier one in force.
    EXPECT_STREQ(d->GetRootDirectory(), "DATA");
    ASSERT_TRUE(d->SetRootDirectory(""));

    // Request names: 255 characters at most.
    IOrvDrive* h = Handle("DVD:");
    IOrvDrive::DirectoryInfo info{};
    h->FindFirstAsync(std::string(ORV_REQUEST_NAME_MAX + 1, '*').c_str(), &info);
    EXPECT_EQ(h->GetLastError(), orvFileError_NotFound);
    EXPECT_EQ(d->calls[Op::OpFindFirst], 0);
    h->DestroyFileAsync(std::string(ORV_REQUEST_NAME_MAX, 'a').c_str());
    EXPECT_EQ(d->calls[Op::OpDestroyFile], 1);
    h->Release();
    EXPECT_NE(g_debugText.find("too long"), std::string::npos);
}

// Insertion puts the root behind the drive part. Deletion takes it off only at the very start of
// the path and takes both of its backslashes along, so "DVD:\DATA\x" becomes "DVD:x" and not
// "DVD:\x": the two are not exact inverses.
TEST_F(NamesTest, RootDirectoryInsertionAndRemoval) {
    ScriptedDrive* d = Dvd();
    char out[600];
    struct Case {
        const char* root;
        const char* path;
        // In the removal table this field holds the result expected from RootPathDelete.
        const char* inserted;
    };
    const Case inserts[] = {
        {"", "\\x\\y.ocf", "\\x\\y.ocf"},
        {"DATA", "\\x\\y.ocf", "\\DATA\\x\\y.ocf"},
        {"DATA", "x\\y.ocf", "\\DATA\\x\\y.ocf"},
        {"DATA", "DVD:\\x", "DVD:\\DATA\\x"},
    };
    for (const Case& c : inserts) {
        SCOPED_TRACE(c.path);
        d->SetRootDirectory(c.root);
        ASSERT_TRUE(d->RootPathInsert(c.path, out, sizeof(out)));
        EXPECT_STREQ(out, c.inserted);
    }
    const Case removes[] = {
        {"DATA", "\\DATA\\x\\y.ocf", "x\\y.ocf"},
        {"DATA", "DVD:\\DATA\\x", "DVD:x"},
        {"DATA", "\\x\\DATA\\y", "\\x\\DATA\\y"},
        {"DATA", "DATA\\y", "DATA\\y"},
        {"", "\\DATA\\y", "\\DATA\\y"},
    };
    for (const Case& c : removes) {
        SCOPED_TRACE(c.path);
        d->SetRootDirectory(c.root);
        ASSERT_TRUE(d->RootPathDelete(c.path, out, sizeof(out)));
        EXPECT_STREQ(out, c.inserted);
    }
    d->SetRootDirectory("DATA");
    // "\DATA\abcdef" has 12 characters and needs 13 bytes with its terminator, one more than is
    // offered.
    EXPECT_FALSE(d->RootPathInsert("abcdef", out, 12));
    // The handle's FileOpen turns slashes and inserts the root; without a root nothing is added.
    d->AddPatternFile("\\DATA\\x\\y\\z", 4);
    IOrvDrive* h = Handle("DVD:");
    IOrvFile* f = nullptr;
    h->FileOpen(&f, "x/y/z", false, orvFileOpen_Existing, orvFilePriority_0, 0, kId, orvMemorySpace_Main);
    EXPECT_STREQ(f->GetFilename(), "\\DATA\\x\\y\\z");
    EXPECT_TRUE(f->IsOpen());
    EXPECT_EQ(f->GetPriority(), orvFilePriority_0);
    f->Release();
    d->SetRootDirectory("");
    h->FileOpen(&f, "x/y/z", false, orvFileOpen_Existing, orvFilePriority_0, 0, kId, orvMemorySpace_Main);
    // No file of this name was added, so only the name is checked: the slashes are turned and no
    // leading backslash appears.
    EXPECT_STREQ(f->GetFilename(), "x\\y\\z");
    f->Release();
    h->Release();
}

// ---- Start and end ----

class LifecycleTest : public FileSystemTest {};

TEST_F(LifecycleTest, InitializeAsTheGameDoes) {
    // The fixture has already started the file system, and an initialize on top of that would
    // change nothing.
    orvFileTerminate();
    orvFileInitialize(100, 38, 2);
    EXPECT_TRUE(orvFileSystem::s_Initialized);
    EXPECT_EQ(orvFile::s_MaxOpenFiles, 38u);
    orvFileInitialize(5, 5, kId);  // a second call changes nothing
    EXPECT_EQ(orvFile::s_MaxOpenFiles, 38u);
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a", 4);
    std::vector<IOrvFile*> files;
    d->latency = 1;
    for (int i = 0; i < 99; ++i) files.push_back(Open("a"));
    // With a latency of 1 the opens do not finish as they are issued, so all 99 are still queued.
    // They all end up open at once, although s_MaxOpenFiles is 38.
    EXPECT_EQ(d->GetRequestCount(), 99u);
    for (IOrvFile* f : files) Wait(f);
    for (IOrvFile* f : files) EXPECT_TRUE(f->IsOpen());
    d->latency = 0;
    for (IOrvFile* f : files) f->Release();
    EXPECT_EQ(g_debugText, "");
}

TEST_F(LifecycleTest, TerminateGivesUpOnADriveThatNeverFinishes) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a", 4);
    IOrvFile* f = Open("a");
    // Raised only after the open, so the file is open and it is the read that never finishes.
    d->latency = 1 << 30;
    uint8_t buffer[4];
    f->ReadAsync(buffer, 4, orvMemorySpace_Main);
    // Every clock read moves the virtual clock by 50 ms.
    hostOsControlSetTicksPerRead(HOST_OS_TIMER_CLOCK / 20);
    uint64_t before = hostOsControlPeekTime();
    orvFileTerminate();
    uint64_t seconds = (hostOsControlPeekTime() - before) / HOST_OS_TIMER_CLOCK;
    hostOsControlSetTicksPerRead(1);
    // Terminate is expected to give up after about ten seconds, some 200 clock reads at this step.
    // The division drops fractions, hence the margin of one second on both sides.
    EXPECT_GE(seconds, 9u);
    EXPECT_LE(seconds, 11u);
    EXPECT_FALSE(orvFileSystem::s_Initialized);
    EXPECT_FALSE(f->CheckForCompletion());

    // Start again and let the drive finish: the pass the old dispatcher dropped kept its
    // reference on the drive, which the test gives back.
    orvFileInitialize(100, 38, kId);
    d->latency = 0;
    d->FinishPendingSoon();
    // The drive's queued pass went with the old dispatcher, so the drive has to be queued again
    // before the pending read can complete.
    orvFileSystem::s_Dispatcher->QueueCallback(d, nullptr);
    d->Release();
    Wait(f);
    f->Release();
}

TEST_F(LifecycleTest, TerminateDrainsQueuedWork) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a", 4);
    // The latency keeps the open and the close that follows it unfinished, so terminate has to
    // work through both before the drive can go.
    d->latency = 3;
    IOrvFile* f = Open("a");
    f->Release();
    // Without this the test's own reference would keep the drive alive past terminate.
    DropHolders();
    orvFileTerminate();
    EXPECT_EQ(ScriptedDrive::s_Alive, 0);
    EXPECT_EQ(orvFile::s_CurrentOpenFiles, 0u);
}

// ---- Drive handles ----

class HandleTest : public FileSystemTest {};

TEST_F(HandleTest, HandlesKeepTheirOwnPrioritiesAndErrors) {
    ScriptedDrive* d = Dvd();
    d->sectorSize = 32;
    d->AddPatternFile("a", 4);
    IOrvDrive* first = Handle("DVD:", orvFilePriority_0);
    IOrvDrive* second = Handle("DVD:", orvFilePriority_2);
    EXPECT_EQ(d->calls[Op::OpInitialize], 2);  // each handle (re)initialises the drive
    d->latency = 1;
    IOrvFile* busy = Open("a");  // keeps the drive busy while both queue
    IOrvDrive::DirectoryInfo info{};
    second->FindFirstAsync("*", &info);
    IOrvDrive::MediaInfo media{};
    first->GetMediaInfoAsync(&media);
    d->history.clear();
    Pump([&] { return first->CheckForCompletion() && second->CheckForCompletion() && busy->CheckForCompletion(); });
    // The media request, which shows up as OpInitialize, was queued second but has priority 0 and
    // runs before the search at priority 2. The history was cleared after the busy open had begun,
    // so that open is not in it.
    EXPECT_EQ(d->history, (std::vector<Op>{Op::OpInitialize, Op::OpFindFirst}));
    EXPECT_EQ(media.sectorSize, 32u);
    EXPECT_STREQ(media.name, "Scripted drive DVD:");
    EXPECT_EQ(info.type, 0);
    EXPECT_STREQ(info.name, "a");

    // Errors stay with the handle whose request failed, until its next success.
    d->latency = 0;
    d->Script(Op::OpFormat, {{3, orvFileError_Corrupt}});
    first->FormatAsync();
    EXPECT_EQ(first->GetLastError(), orvFileError_Corrupt);
    EXPECT_EQ(second->GetLastError(), orvFileError_None);
    // An operation the drive does not have fails without touching the error.
    first->CreateDirectoryAsync("dir");
    EXPECT_EQ(first->GetLastError(), orvFileError_Corrupt);
    // A drive completion callback still counts as outstanding while it runs, and clears the error.
    CompletionProbe probe;
    bool outstanding = false;
    probe.onComplete = [&](void*) { outstanding = !first->CheckForCompletion(); };
    first->AddCompletionCallback(probe.Drive(), nullptr);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(outstanding);
    EXPECT_EQ(first->GetLastError(), orvFileError_None);
    // The handle took a reference on the probe and must have given it back after the call.
    EXPECT_EQ(probe.refs, 0);

    // Granularity and the error handler are the drive's, shared by every handle.
    first->SetReadWriteGranularity(4096);
    EXPECT_EQ(second->GetReadWriteGranularity(), 4096u);
    busy->Release();
    first->Release();
    second->Release();
}

TEST_F(HandleTest, ReleasingAHandleClosesItsSearchFirst) {
    ScriptedDrive* d = Dvd();
    d->AddPatternFile("a.ocf", 4);
    d->AddPatternFile("b.ocf", 4);
    d->AddPatternFile("c.bin", 4);
    IOrvDrive* h = Handle("DVD:");
    IOrvDrive::DirectoryInfo info{};
    std::vector<std::string> names;
    h->FindFirstAsync("DVD:\\*.ocf", &info);
    // With no latency a FindNextAsync is done when it returns, so the loop needs no pumping. A
    // type of 2 marks the end of the search.
    while (info.type != 2) {
        names.push_back(info.name);
        h->FindNextAsync(&info);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.ocf", "b.ocf"}));
    // Reaching the end does not close the search; the handle's release does.
    EXPECT_EQ(d->OpenSearches(), 1);
    d->latency = 1;
    h->Release();
    // The close is queued by the release but has not run yet because of the latency.
    EXPECT_EQ(d->OpenSearches(), 1);
    DropHolders();
    EXPECT_EQ(ScriptedDrive::s_Alive, 1);  // the close still holds the handle, and so the drive
    Pump([] { return ScriptedDrive::s_Alive == 0; });
    EXPECT_EQ(ScriptedDrive::s_Alive, 0);

    // A search the drive cannot close does not keep the handle for ever.
    d = Dvd();
    d->AddPatternFile("a", 4);
    h = Handle("DVD:");
    h->FindFirstAsync("*", &info);
    d->Script(Op::OpFindClose, {{3, orvFileError_Hardware}});
    h->Release();
    DropHolders();
    EXPECT_EQ(ScriptedDrive::s_Alive, 0);
}

}  // namespace
