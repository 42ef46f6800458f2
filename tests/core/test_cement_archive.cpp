// Cement archives registered on the disc drive: registration in steps, lookups by hash ahead of
// the disc's own files, priorities, and every way registration fails.
#include <cstring>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "disc_test_support.h"
#include "orvCementLibraryArchive.h"
#include "orvCementLibraryHash.h"
#include "orvDrive.h"
#include "orvMemoryDlAllocator.h"

namespace {

using zvtools::ArchiveFault;
using zvtools::ArchiveMember;
using zvtools::ArchiveOptions;

// Counts its calls; `then` runs inside the callback.
class RegisteredProbe final : public IOrvCementLibraryCompletionCallback {
public:
    // References are only counted. The probes are local variables of the tests, so Release must
    // not delete them.
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    void OnCementLibraryRegistered(void* user) override {
        ++calls;
        users.push_back(user);
        if (then) then(user);
    }
    int refs = 0, calls = 0;
    std::vector<void*> users;
    std::function<void(void*)> then;
};

// The order is the order of registration: the first test uses one index for this list, the
// archives and the member texts.
const char* const kArchiveNames[18] = {
    "bootload.ocf", "fe.ocf",     "char.ocf",    "world.ocf",   "cloudwld.ocf", "firewld.ocf",
    "forstwld.ocf", "icewld.ocf", "mtnwld.ocf",  "multiwld.ocf", "oceanwld.ocf", "sound.ocf",
    "music.ocf",    "dialoge.ocf", "dialogf.ocf", "dialogg.ocf", "dialogi.ocf",  "dialogs.ocf",
};

// Adds archives to the disc fixture: PutArchive builds one and puts it on the disc, Register
// mounts it, and ReadFile shows who answers for a name.
class CementArchive : public DiscTest {
protected:
    // Archives go first, because the base class then shuts the file system down and expects no
    // open files or live blocks.
    void TearDown() override {
        for (IOrvCementLibrary* a : archives) a->Release();
        archives.clear();
        DiscTest::TearDown();
    }

    void PutArchive(const std::string& path, const std::vector<ArchiveMember>& members, ArchiveOptions options = {}) {
        auto built = zvtools::BuildArchive(members, options);
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE(built.ok) << built.error;
        Put(path, built.bytes);
    }

    IOrvCementLibrary* Register(const char* name, RegisteredProbe* probe = nullptr, bool wait = true) {
        IOrvCementLibrary* a = nullptr;
        orvFileRegisterCementLibrary(&a, name, 0, kId, orvMemorySpace_Main);
        if (!a) return nullptr;
        // The archive is listed before any wait, so that a callback can find it as
        // archives.back().
        archives.push_back(a);
        // The callback is set before the wait, so it is in place while registration runs.
        if (probe) a->SetCompletionCallback(probe, nullptr);
        if (wait) a->WaitForCompletion();
        return a;
    }

    std::string ReadFile(const char* name) {
        IOrvFile* f = Open(name);
        // A failed open gives the error number in angle brackets, so one comparison covers both
        // content and failure. "<1>" is orvFileError_NotFound.
        if (!f->IsOpen()) return "<" + std::to_string(f->GetLastError()) + ">";
        return ReadAll(f);
    }

    std::vector<IOrvCementLibrary*> archives;
};

TEST_F(CementArchive, EighteenArchivesRegisterOneAfterAnotherAndAnswerInOrder) {
    for (int i = 0; i < 18; ++i) {
        std::vector<ArchiveMember> members = {
            {"own\\" + std::to_string(i) + ".txt", "only in " + std::to_string(i)},
            {"shared.txt", "shared from " + std::to_string(i)},
        };
        // Archives 5 to 17 hold this name, so the search has to pass five archives without it
        // before number 5 answers.
        if (i >= 5) members.push_back({"late.txt", "late from " + std::to_string(i)});
        if (i == 0) members.push_back({"zero.txt", "zero from 0"});
        PutArchive(kArchiveNames[i], members);
    }
    // The disc has "shared.txt" and "zero.txt" too, which shows whether an archive or the disc is
    // asked first.
    Put("shared.txt", "shared from the disc");
    Put("disc.txt", "disc only");
    Put("zero.txt", "zero from the disc");

    // Each completion starts the next registration, as the game's start-up does.
    RegisteredProbe probe;
    int next = 0;
    std::vector<orvFileError> errors;
    // Only one registration runs at a time, so archives.back() is the one that has just finished.
    // The next one starts without waiting, because this code already runs inside a completion.
    probe.then = [&](void*) {
        errors.push_back(archives.back()->GetLastError());
        if (++next < 18) Register(kArchiveNames[next], &probe, false);
    };
    Register(kArchiveNames[0], &probe, false);
    // The bound ends the loop if a callback never comes; the count of calls below then fails.
    for (int n = 0; n < 1000 && next < 18; ++n) orvFileService();
    ASSERT_EQ(probe.calls, 18);
    ASSERT_EQ(archives.size(), 18u);
    for (int i = 0; i < 18; ++i) {
        EXPECT_TRUE(archives[i]->IsOpen()) << kArchiveNames[i];
        EXPECT_EQ(errors[i], orvFileError_None);
        // No test has set a priority yet, so 3 is what registration gives.
        EXPECT_EQ(archives[i]->GetPriority(), 3);
    }
    EXPECT_EQ(ReadFile("shared.txt"), "shared from 0");
    EXPECT_EQ(ReadFile("DVD:late.txt"), "late from 5");
    EXPECT_EQ(ReadFile("own\\17.txt"), "only in 17");
    // The drive name matches in lower case, and the forward slash finds a member stored with a
    // backslash.
    EXPECT_EQ(ReadFile("dvd:own/9.txt"), "only in 9");
    EXPECT_EQ(ReadFile("zero.txt"), "zero from 0");
    EXPECT_EQ(ReadFile("disc.txt"), "disc only");
    EXPECT_EQ(ReadFile("none.txt"), "<1>");

    // A file found in an archive reads through the archive's data file.
    IOrvFile* member = Open("own\\4.txt");
    orvFileHandle memberHandle = 0, dataHandle = 0;
    member->GetFileHandle(&memberHandle);
    static_cast<orvCementLibraryArchive*>(static_cast<orvCementLibrary*>(archives[4]))->GetDataFile()->GetFileHandle(&dataHandle);
    EXPECT_EQ(memberHandle, dataHandle);

    // Behind the disc's own files, an archive answers only what the disc lacks.
    archives[0]->SetPriority(0);
    EXPECT_EQ(ReadFile("zero.txt"), "zero from the disc");
    // Archive 1 is now first among those at priority 3, and they still come before the disc's own
    // "shared.txt".
    EXPECT_EQ(ReadFile("shared.txt"), "shared from 1");
    EXPECT_EQ(ReadFile("own\\0.txt"), "only in 0");
    // Back at 3 it goes behind the archives already there, still ahead of the disc.
    archives[0]->SetPriority(3);
    EXPECT_EQ(ReadFile("zero.txt"), "zero from 0");
    // Among equal priorities the one set last is asked last, so archive 0 does not get its old
    // place back.
    EXPECT_EQ(ReadFile("shared.txt"), "shared from 1");
    archives[1]->SetPriority(4);
    // Archive 1 now leads but has no "late.txt", so the search goes on to archive 5.
    EXPECT_EQ(ReadFile("late.txt"), "late from 5");
    EXPECT_EQ(ReadFile("shared.txt"), "shared from 1");
}

TEST_F(CementArchive, NamesHashWithCaseFoldedAndTheSeparatorHashed) {
    static_assert(orvCementLibraryHash("A") == 97);
    static_assert(orvCementLibraryHash("ab") == 3105);
    // Both members end in "x.bin", so a lookup that dropped the folder would mix them up. In the
    // hashes above, "A" folds to 97, and "ab" is 97 * 31 + 98 = 3105.
    PutArchive("h.ocf", {{"fe\\x.bin", "member x"}, {"x.bin", "plain x"}});
    Register("h.ocf");
    EXPECT_EQ(ReadFile("fe\\x.bin"), "member x");
    EXPECT_EQ(ReadFile("FE\\X.BIN"), "member x");
    EXPECT_EQ(ReadFile("DVD:Fe/X.bin"), "member x");
    // A leading separator is part of the name hashed.
    EXPECT_EQ(ReadFile("DVD:\\fe\\x.bin"), "<1>");
    EXPECT_EQ(ReadFile("x.bin"), "plain x");
    // Separator and dot are different characters to the hash, and the next line shows that a
    // separator is not skipped either.
    EXPECT_EQ(ReadFile("x\\bin"), "<1>");
    EXPECT_EQ(ReadFile("fex.bin"), "<1>");
}

TEST_F(CementArchive, MembersReadAtTheirOffsetAlignedOrNot) {
    std::vector<ArchiveMember> members;
    // Sizes run from 1 to 1074 bytes in odd steps, so members rarely end on a round boundary. The
    // seed differs for each member, so data from the wrong one does not match.
    for (int i = 0; i < 30; ++i) members.push_back({"m\\" + std::to_string(i), Pattern(i * 37 + 1, i)});
    ArchiveOptions unaligned;
    unaligned.unaligned = true;
    PutArchive("aligned.ocf", members);
    std::vector<ArchiveMember> others;
    for (int i = 0; i < 30; ++i) others.push_back({"u\\" + std::to_string(i), Pattern(i * 53 + 3, i + 100)});
    PutArchive("unaligned.ocf", others, unaligned);
    Register("aligned.ocf");
    Register("unaligned.ocf");
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(ReadFile(("m\\" + std::to_string(i)).c_str()), members[i].data);
        EXPECT_EQ(ReadFile(("u\\" + std::to_string(i)).c_str()), others[i].data);
    }
    // A read past a member's end stops at the end of the member.
    IOrvFile* f = Open("m\\3");
    // The filler shows where the read stopped writing.
    std::string buffer(500, '?');
    f->SetPositionAsync(100);
    f->ReadAsync(buffer.data(), 500, orvMemorySpace_Main);
    f->WaitForCompletion();
    EXPECT_EQ(f->GetLastError(), orvFileError_None);
    // Member 3 has 3 * 37 + 1 = 112 bytes. A read at 100 gives 12 bytes, and buffer[12] keeps its
    // filler; the short read is no error.
    EXPECT_EQ(buffer.substr(0, members[3].data.size() - 100), members[3].data.substr(100));
    EXPECT_EQ(buffer[members[3].data.size() - 100], '?');
}

TEST_F(CementArchive, BrokenArchivesFailWithErrorOneAndCallBackOnce) {
    const ArchiveFault faults[] = {
        ArchiveFault::BadSignature,     ArchiveFault::BadFirstVersion, ArchiveFault::BadSecondVersion,
        ArchiveFault::Byte35Zero,       ArchiveFault::TruncatedHeader, ArchiveFault::DirectoryPastEnd,
        ArchiveFault::TablePastEnd,     ArchiveFault::CountOverflow,   ArchiveFault::EntryPastEnd,
        ArchiveFault::EntryOverflow,
    };
    // The disc has its own "x.bin", so a broken archive that still answered would be noticed.
    Put("x.bin", "from the disc");
    for (ArchiveFault fault : faults) {
        SCOPED_TRACE(zvtools::ArchiveFaultName(fault));
        ArchiveOptions options;
        options.fault = fault;
        std::string name = std::string(zvtools::ArchiveFaultName(fault)) + ".ocf";
        PutArchive(name, {{"x.bin", "from the archive"}, {"y.bin", "y"}}, options);
        RegisteredProbe probe;
        // The probe ends with this pass while the archive stays listed until the end of the test,
        // so the callback has to have run by now. Register waits for that.
        IOrvCementLibrary* a = Register(name.c_str(), &probe);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->CheckForCompletion());
        EXPECT_FALSE(a->IsOpen());
        EXPECT_EQ(a->GetLastError(), orvFileError_NotFound);
        EXPECT_EQ(probe.calls, 1);
        EXPECT_EQ(ReadFile("x.bin"), "from the disc");
        EXPECT_EQ(ReadFile("y.bin"), "<1>");
    }
    // Empty and missing archive files.
    Put("empty.ocf", "");
    RegisteredProbe empty, missing;
    // Even for an empty or missing file an archive object comes back, and it carries the error.
    EXPECT_EQ(Register("empty.ocf", &empty)->GetLastError(), orvFileError_NotFound);
    EXPECT_EQ(Register("missing.ocf", &missing)->GetLastError(), orvFileError_NotFound);
    EXPECT_EQ(empty.calls, 1);
    EXPECT_EQ(missing.calls, 1);
    EXPECT_EQ(archives.back()->CheckForCompletion(), true);
    // No drive for the name: no archive at all.
    IOrvCementLibrary* none = reinterpret_cast<IOrvCementLibrary*>(1);
    // The pointer starts out as 1 and not null, so a null afterwards proves that the call wrote
    // it.
    orvFileRegisterCementLibrary(&none, "NODRIVE:x.ocf", 0, kId, orvMemorySpace_Main);
    EXPECT_EQ(none, nullptr);
}

TEST_F(CementArchive, CancelledRegistrationFailsWithErrorEightAndCallsBackOnce) {
    PutArchive("c.ocf", {{"c.bin", "c"}});
    // Three polls per read keep the registration unfinished, so there is something left to cancel.
    hostDvdControlSetPollsPerRead(3);
    RegisteredProbe probe;
    IOrvCementLibrary* a = Register("c.ocf", &probe, false);
    EXPECT_FALSE(a->CheckForCompletion());
    a->CancelAsync();
    // The callback has run before CancelAsync returned; no service call lies in between.
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(a->GetLastError(), orvFileError_Hardware);
    a->CancelAsync();
    a->WaitForCompletion();
    // Further services give a late completion the chance to call back a second time, which must
    // not happen.
    for (int i = 0; i < 20; ++i) orvFileService();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(ReadFile("c.bin"), "<1>");
}

TEST_F(CementArchive, EntryTableThatCannotBeAllocatedFailsWithErrorEight) {
    std::vector<ArchiveMember> members;
    // 400 entries of 12 bytes make a table of 4800 bytes, which is the size the allocator is told
    // to refuse.
    for (int i = 0; i < 400; ++i) members.push_back({"e\\" + std::to_string(i), "e"});
    PutArchive("e.ocf", members);
    // The delayed read keeps the table from being allocated inside Register, before the limit is
    // set.
    hostDvdControlSetPollsPerRead(1);
    RegisteredProbe probe;
    IOrvCementLibrary* a = Register("e.ocf", &probe, false);
    ASSERT_NE(a, nullptr);
    // Only the table is this large.
    TestAllocator::Registered(kId).failAtOrAbove = 400 * 12;
    // TestAllocator::Registered clears the limit whenever it is called, so no call to it may come
    // between setting the limit and this wait.
    a->WaitForCompletion();
    TestAllocator::Registered(kId).Clear();
    EXPECT_FALSE(a->IsOpen());
    EXPECT_EQ(a->GetLastError(), orvFileError_Hardware);
    EXPECT_EQ(probe.calls, 1);
}

TEST_F(CementArchive, ReadFailuresEndRegistrationWithTheReadError) {
    PutArchive("r.ocf", {{"r.bin", "r"}});
    for (uint32_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        hostDvdControlReset();
        // The reset may not be the last step: the disc's root is set again after it, as in SetUp.
        hostDvdControlSetRoot(disc.path().c_str());
        // Reads of registration: header, directory header, entry table.
        hostDvdControlSetReadFinalState(step, HOST_DVD_STATE_NO_DISK);
        RegisteredProbe probe;
        IOrvCementLibrary* a = Register("r.ocf", &probe);
        EXPECT_FALSE(a->IsOpen());
        EXPECT_EQ(a->GetLastError(), orvFileError_NoMedium);
        EXPECT_EQ(probe.calls, 1);
        // The archive is released here and taken off the list, so TearDown does not release it
        // twice.
        a->Release();
        archives.pop_back();
    }
}

TEST_F(CementArchive, EmptyArchiveRegistersAndFindsNothing) {
    PutArchive("none.ocf", {});
    IOrvCementLibrary* a = Register("none.ocf");
    EXPECT_TRUE(a->IsOpen());
    // An archive without members is valid: it opens, counts 0 entries and leaves each lookup to
    // the disc.
    EXPECT_EQ(static_cast<orvCementLibraryArchive*>(static_cast<orvCementLibrary*>(a))->GetEntryCount(), 0u);
    Put("d.txt", "disc");
    EXPECT_EQ(ReadFile("d.txt"), "disc");
    EXPECT_EQ(ReadFile("anything"), "<1>");
}

TEST_F(CementArchive, CompletionCallbackIsStoredOnceAndCalledOnce) {
    PutArchive("cb.ocf", {{"a", "a"}});
    IOrvCementLibrary* a = Register("cb.ocf");
    ASSERT_TRUE(a->IsOpen());
    RegisteredProbe late, second;
    int user = 0;
    // Registration is already over, so setting the callback calls it at once, with the user
    // pointer given here.
    a->SetCompletionCallback(&late, &user);
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(late.users[0], &user);
    EXPECT_EQ(late.refs, 0);  // no reference is taken

    // The slower reads keep the second archive unfinished while both callbacks are set. The first
    // one stays and the second is ignored.
    hostDvdControlSetPollsPerRead(2);
    RegisteredProbe first;
    IOrvCementLibrary* b = Register("cb.ocf", nullptr, false);
    b->SetCompletionCallback(&first, nullptr);
    b->SetCompletionCallback(&second, nullptr);
    b->WaitForCompletion();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
}

TEST_F(CementArchive, ReleasingArchivesLeavesTheDriveListAndFreesEverything) {
    PutArchive("a.ocf", {{"k", "archive"}});
    Put("k", "disc");
    IOrvCementLibrary* a = Register("a.ocf");
    EXPECT_EQ(ReadFile("k"), "archive");
    // A member kept open outlives its archive: it holds the archive's data file.
    IOrvFile* member = Open("k");
    // The list is emptied first, because the archive is released by hand and TearDown would
    // release it again.
    archives.clear();
    a->Release();
    // A new open no longer finds the archive and falls back to the disc, while the member opened
    // earlier still reads the archive's bytes.
    EXPECT_EQ(ReadFile("k"), "disc");
    EXPECT_EQ(ReadAll(member), "archive");
}

// The game registers its archives in its main heap (id 4), a region heap whose blocks are 16-byte
// aligned; an archive's class asks for 32. A spacer of one 16-byte chunk before every other
// registration moves the blocks that follow by half of 32 now and then.
TEST_F(CementArchive, ArchivesInTheMainRegionHeapAreBuiltAtTheirAlignment) {
    constexpr int kMain = 4;
    // The heap is static because it stays registered under its id after the test; a repeated run
    // must use the same one and not register another.
    static auto* heap = [] {
        IOrvMemoryHeap* h = orvMemoryCreateDougLeaHeap(1u << 20, -1);
        orvMemoryRegisterAllocator(kMain, -1, h);
        return static_cast<orvMemoryDlAllocator*>(h);
    }();
    ASSERT_NE(heap, nullptr);
    unsigned int objects = 0;
    // The number of live blocks before the test is the baseline for the leak check at the end.
    heap->GetStatus(nullptr, nullptr, &objects, nullptr);
    PutArchive("main.ocf", {{"m.txt", "from the main heap"}});
    std::vector<void*> spacers;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The second and fourth passes add a spacer, so the archives do not all start from the
        // same offset.
        if (i % 2) spacers.push_back(orvMemoryAlloc(kMain, 8));
        IOrvCementLibrary* a = nullptr;
        // Register is not used here because it passes kId, and this test needs the main heap's id.
        orvFileRegisterCementLibrary(&a, "main.ocf", 0, kMain, orvMemorySpace_Main);
        ASSERT_NE(a, nullptr);
        archives.push_back(a);
        auto* archive = static_cast<orvCementLibraryArchive*>(static_cast<orvCementLibrary*>(a));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(archive) % alignof(orvCementLibraryArchive), 0u);
        // The address handed out must still be one the heap recognises as its own block, even
        // after alignment.
        EXPECT_TRUE(heap->CanFreeMemory(archive));
        a->WaitForCompletion();
        EXPECT_TRUE(a->IsOpen());
    }
    EXPECT_EQ(ReadFile("m.txt"), "from the main heap");
    // Files and archives are released here and not in TearDown, since the block count below is
    // only right once they are gone. Clearing both lists keeps TearDown from releasing them again.
    for (IOrvFile* f : files) f->Release();
    files.clear();
    for (IOrvCementLibrary* a : archives) a->Release();
    archives.clear();
    for (int i = 0; i < 20; ++i) orvFileService();
    for (void* spacer : spacers) orvMemoryFree(kMain, spacer);
    unsigned int after = 0;
    heap->GetStatus(nullptr, nullptr, &after, nullptr);
    // The count is back at its baseline, so neither archives nor spacers left a block behind.
    EXPECT_EQ(after, objects);
    dlHeapReport report{};
    EXPECT_TRUE(heap->CheckHeap(&report)) << (report.problem ? report.problem : "");
}

}  // namespace
