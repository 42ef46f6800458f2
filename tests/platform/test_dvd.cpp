// Host disc layer: the disc folder, polled transfers, drive status, directories and faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dvd_control.h"
#include "os_control.h"
#include "support/temp_folder.h"

namespace {

// A buffer whose start is 32-byte aligned, filled with a marker byte.
struct Buffer {
    // The 64 spare bytes cover the alignment skip of at most 31 bytes and still leave at least 33
    // marker bytes past the requested size, so a test can look just beyond its data for a stray
    // write.
    explicit Buffer(size_t size, unsigned char fill = 0xEE) : bytes(size + 64, fill) {}
    unsigned char* data() {
        auto p = reinterpret_cast<uintptr_t>(bytes.data());
        // The outer modulo matters when the storage is already aligned: p % 32 == 8 skips 24
        // bytes, while p % 32 == 0 gives 32 % 32 == 0 and skips nothing.
        return bytes.data() + ((32 - p % 32) % 32);
    }
    std::vector<unsigned char> bytes;
};

// Byte i is (i * 7 + seed * 13) mod 256, so seed 1 starts 13, 20, 27 and seed 2 starts 26, 33, 40.
// Different seeds let a test tell which file a read came from, and neither first byte equals the
// 0xEE marker.
std::string Pattern(size_t size, unsigned seed = 1) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + seed * 13) & 0xFF);
    return s;
}

class DvdTest : public ::testing::Test {
protected:
    // The disc layer's state outlives a single test, so it is reset before anything else. The
    // files are written before the root is set because a mounted disc does not notice later
    // additions until it is remounted.
    void SetUp() override {
        hostDvdControlReset();
        hostOsControlSetVirtualTime(true);
        disc.Write("Fe.ocf", Pattern(200));
        disc.Write("DATA/Level1.BIN", Pattern(64, 2));
        disc.Write("DATA/short.bin", Pattern(40, 3));
        disc.MakeFolder("empty");
        hostDvdControlSetRoot(disc.path().c_str());
        hostDvdInit();
    }
    // Runs before the fixture's members are destroyed, so the disc layer lets go of the folder
    // while it still exists.
    void TearDown() override { hostDvdControlReset(); }

    // Polls a block until it leaves the busy and waiting states; returns the final state.
    static int32_t PollToEnd(HostDvdFileInfo& f, int* polls = nullptr) {
        int n = 0;
        int32_t state;
        // The status call is itself what moves a transfer forward, so this loop drives the read as
        // well as watching it.
        while ((state = hostDvdGetCommandBlockStatus(&f.block)) == HOST_DVD_STATE_BUSY ||
               state == HOST_DVD_STATE_WAITING) {
            // A read that hangs ends the loop here with its state still busy or waiting, so the
            // caller's comparison fails instead of the test running forever.
            if (++n > 1000) break;
        }
        // Counts the polls that came back unfinished; the poll that reported the final state is
        // not included.
        if (polls) *polls = n;
        return state;
    }

    TempFolder disc;
};

// Each row is opened into a fresh block. The path matches whatever its case, with none, one or two
// leading slashes and with doubled inner slashes, while the reported length is the true file size,
// such as 40, not the padded one.
TEST_F(DvdTest, NamesMatchIgnoringCaseWithOrWithoutLeadingSlash) {
    struct Case {
        const char* path;
        bool opens;
        uint32_t length;
    } cases[] = {
        {"/fe.ocf", true, 200},           {"FE.OCF", true, 200},
        {"/data/level1.bin", true, 64},   {"//Data//LEVEL1.bin", true, 64},
        {"/data/short.bin", true, 40},    {"/data", false, 0},  // a directory is no file
        {"/missing.bin", false, 0},       {"/data/level1.bin/x", false, 0},
        {"", false, 0},                   {"/", false, 0},
    };
    for (const Case& c : cases) {
        HostDvdFileInfo f{};
        // A marker that is no real length here, so the failing rows can show that the open did not
        // touch the field.
        f.length = 0xFFFFFFFFu;
        EXPECT_EQ(hostDvdOpen(c.path, &f), c.opens) << c.path;
        if (c.opens) {
            EXPECT_EQ(f.length, c.length) << c.path;
            EXPECT_NE(f.file, 0u);
            // A block that has been opened but has had no read issued already reports the finished
            // state.
            EXPECT_EQ(hostDvdGetCommandBlockStatus(&f.block), HOST_DVD_STATE_END);
            EXPECT_TRUE(hostDvdClose(&f));
        } else {
            EXPECT_EQ(f.length, 0xFFFFFFFFu) << "a failed open leaves the length word";
        }
    }
    EXPECT_EQ(hostDvdControlOpenFiles(), 0);
}

TEST_F(DvdTest, PathsNeverLeaveTheDiscFolder) {
    TempFolder outside;
    std::string secret = outside.Write("secret.txt", "secret");
    disc.Write("sub/inner.txt", Pattern(32));
    // Both links are made before the remount below, so the disc layer has the chance to pick them
    // up when it scans the folder.
    ASSERT_EQ(symlink(secret.c_str(), disc.Path("link.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), disc.Path("linkdir").c_str()), 0);
    hostDvdControlRemount();

    // The first entry takes the last component of the outside folder's path, which reaches the
    // secret file if both temporary folders share a parent. Paths such as /sub/../fe.ocf would end
    // up inside the disc and are still refused: a dot component fails wherever it leads.
    const std::string escapes[] = {"../" + std::string(std::strrchr(outside.path().c_str(), '/') + 1) +
                                       "/secret.txt",
                                   "/../secret.txt",
                                   "/sub/../fe.ocf",
                                   "/./fe.ocf",
                                   "/sub/./inner.txt",
                                   "..",
                                   secret,
                                   "/link.txt",
                                   "/linkdir/secret.txt"};
    for (const std::string& path : escapes) {
        HostDvdFileInfo f{};
        EXPECT_FALSE(hostDvdOpen(path.c_str(), &f)) << path;
        HostDvdDir d{};
        EXPECT_FALSE(hostDvdOpenDir(path.c_str(), &d)) << path;
    }
    HostDvdDir d{};
    EXPECT_FALSE(hostDvdOpenDir("/linkdir", &d));
    EXPECT_FALSE(hostDvdOpenDir(outside.path().c_str(), &d));
    HostDvdFileInfo f{};
    // Shows that the refusals above come from the paths themselves: a plain file in the same
    // subfolder still opens after the remount.
    EXPECT_TRUE(hostDvdOpen("/sub/inner.txt", &f));
    hostDvdClose(&f);
}

TEST_F(DvdTest, ReadCompletesOnlyWhenPolled) {
    for (uint32_t polls : {0u, 1u, 3u}) {
        hostDvdControlSetPollsPerRead(polls);
        HostDvdFileInfo f{};
        ASSERT_TRUE(hostDvdOpen("/data/level1.bin", &f));
        Buffer b(64);
        ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 64, 0, 2));
        // Reads the field directly, because asking through the status call would count as a poll
        // and, with a setting of 0, finish the read at once.
        EXPECT_EQ(f.block.state, HOST_DVD_STATE_BUSY);
        EXPECT_EQ(b.data()[0], 0xEE) << "nothing arrives inside the issuing call";
        hostOsControlDeliver();  // OS delivery points do not move the disc
        EXPECT_EQ(b.data()[0], 0xEE);
        int busyPolls = 0;
        EXPECT_EQ(PollToEnd(f, &busyPolls), HOST_DVD_STATE_END);
        // The setting is the number of busy answers before completion: with 3, polls one to three
        // say busy and the fourth finishes; with 0, the first poll finishes.
        EXPECT_EQ(busyPolls, static_cast<int>(polls));
        EXPECT_EQ(std::memcmp(b.data(), Pattern(64, 2).data(), 64), 0);
        EXPECT_EQ(hostDvdGetCommandBlockStatus(&f.block), HOST_DVD_STATE_END) << "finished stays finished";
        hostDvdClose(&f);
    }
}

TEST_F(DvdTest, ReadsMayRunToTheRoundedEndOnly) {
    HostDvdFileInfo f{};
    ASSERT_TRUE(hostDvdOpen("/data/short.bin", &f));  // 40 bytes: rounded end 64
    Buffer b(96);
    ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 64, 0, 2));
    ASSERT_EQ(PollToEnd(f), HOST_DVD_STATE_END);
    EXPECT_EQ(std::memcmp(b.data(), Pattern(40, 3).data(), 40), 0);
    for (int i = 40; i < 64; ++i) EXPECT_EQ(b.data()[i], 0) << "padding byte " << i;
    EXPECT_EQ(b.data()[64], 0xEE) << "nothing past the length read";

    ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 32, 32, 2));
    EXPECT_EQ(PollToEnd(f), HOST_DVD_STATE_END);
    EXPECT_FALSE(hostDvdReadAsyncPrio(&f, b.data(), 96, 0, 2));
    EXPECT_FALSE(hostDvdReadAsyncPrio(&f, b.data(), 32, 64, 2));
    // 0xFFFFFFE0 + 32 is exactly 2^32, which becomes 0 in 32 bits and would pass a simple
    // comparison with the file's end.
    EXPECT_FALSE(hostDvdReadAsyncPrio(&f, b.data(), 32, 0xFFFFFFE0u, 2)) << "offset + length must not wrap";
    // Refused reads take a place in the log as well: records 0 and 1 are the two good reads, so
    // record 2 is the 96-byte one.
    EXPECT_EQ(hostDvdControlRead(2).outcome, HOST_DVD_READ_REFUSED);
    EXPECT_EQ(hostDvdControlPendingTransfers(), 0);
    hostDvdClose(&f);
}

using DvdDeathTest = DvdTest;

TEST_F(DvdDeathTest, MisalignedOrMisusedReadsAreFatal) {
    // Each dying child is forked from this process and shares its disc folder: a child that ran
    // the fixture again (the threadsafe style) would make a folder of its own and never remove it.
    GTEST_FLAG_SET(death_test_style, "fast");
    // Created before TMPDIR is changed, so this folder is not inside itself. Temporary files that
    // a child makes through TMPDIR land here, where the last check can see them.
    TempFolder children;
    const char* tmp = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    std::string oldTmp = tmp ? tmp : "";
    setenv("TMPDIR", children.path().c_str(), 1);
    HostDvdFileInfo f{};
    ASSERT_TRUE(hostDvdOpen("/fe.ocf", &f));
    Buffer b(256);
    // One rule is broken at a time: first the destination by 4 bytes, then the length of 33, then
    // the offset of 16. The remaining arguments stay valid, so the message identifies the check
    // that fired.
    EXPECT_DEATH(hostDvdReadAsyncPrio(&f, b.data() + 4, 32, 0, 2), "not 32-byte aligned");
    EXPECT_DEATH(hostDvdReadAsyncPrio(&f, b.data(), 33, 0, 2), "not 32-byte aligned");
    EXPECT_DEATH(hostDvdReadAsyncPrio(&f, b.data(), 32, 16, 2), "not 32-byte aligned");
    EXPECT_DEATH(hostDvdReadAsyncPrio(&f, b.data(), 32, 0, 4), "priority");
    HostDvdFileInfo closed{};
    EXPECT_DEATH(hostDvdReadAsyncPrio(&closed, b.data(), 32, 0, 2), "not open");
    // Issued in the parent and left unpolled, so the forked child inherits a block whose read is
    // still outstanding and dies on the second request.
    ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 32, 0, 2));
    EXPECT_DEATH(hostDvdReadAsyncPrio(&f, b.data(), 32, 0, 2), "not finished");
    hostDvdClose(&f);
    // An unset variable is removed again instead of being set to an empty string, which other code
    // could treat differently.
    if (tmp)
        setenv("TMPDIR", oldTmp.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(children.path())) << "a dying child left files behind";
}

// A lower number is more urgent. Read a (3) is issued first and becomes the head, then c (2) and b
// (0) queue behind it. The head keeps its place, so completion runs a, b, c although b is the most
// urgent and was issued last.
TEST_F(DvdTest, QueueRunsByPriorityWithoutPreemptingTheHead) {
    hostDvdControlSetPollsPerRead(1);
    HostDvdFileInfo a{}, b{}, c{};
    ASSERT_TRUE(hostDvdOpen("/fe.ocf", &a));
    ASSERT_TRUE(hostDvdOpen("/data/level1.bin", &b));
    ASSERT_TRUE(hostDvdOpen("/data/short.bin", &c));
    Buffer ba(64), bb(64), bc(64);
    ASSERT_TRUE(hostDvdReadAsyncPrio(&a, ba.data(), 32, 0, 3));
    ASSERT_TRUE(hostDvdReadAsyncPrio(&c, bc.data(), 32, 0, 2));
    ASSERT_TRUE(hostDvdReadAsyncPrio(&b, bb.data(), 32, 0, 0));
    EXPECT_EQ(a.block.state, HOST_DVD_STATE_BUSY);
    EXPECT_EQ(c.block.state, HOST_DVD_STATE_WAITING);
    EXPECT_EQ(hostDvdControlPendingTransfers(), 3);
    EXPECT_EQ(hostDvdGetDriveStatus(), HOST_DVD_STATE_BUSY) << "the drive is busy while reads are queued";

    // Any poll moves the head; the most urgent waiting read runs next.
    std::vector<char> order;
    // The cap of 20 rounds turns a stuck queue into a failed order check instead of an endless
    // loop.
    for (int i = 0; i < 20 && order.size() < 3; ++i) {
        for (auto [info, name] : {std::pair{&a, 'a'}, {&b, 'b'}, {&c, 'c'}}) {
            // A finished block keeps reporting the end state, so a collected one must be skipped
            // or its name would be pushed again in the next round.
            if (info->block.transfer == 0) continue;
            if (hostDvdGetCommandBlockStatus(&info->block) == HOST_DVD_STATE_END) {
                order.push_back(name);
                info->block.transfer = 0;  // collected
            }
        }
    }
    EXPECT_EQ(order, (std::vector<char>{'a', 'b', 'c'}));
    EXPECT_EQ(hostDvdGetDriveStatus(), HOST_DVD_STATE_END);
    EXPECT_EQ(std::memcmp(bc.data(), Pattern(40, 3).data(), 32), 0);
    for (auto* f : {&a, &b, &c}) hostDvdClose(f);
}

TEST_F(DvdTest, FinishTransfersCompletesEverythingQueued) {
    // High enough that the two status calls below could not finish the reads by themselves; the
    // completion has to come from the finishing call.
    hostDvdControlSetPollsPerRead(100);
    HostDvdFileInfo a{}, b{};
    ASSERT_TRUE(hostDvdOpen("/fe.ocf", &a));
    ASSERT_TRUE(hostDvdOpen("/data/level1.bin", &b));
    Buffer ba(64), bb(64);
    ASSERT_TRUE(hostDvdReadAsyncPrio(&a, ba.data(), 64, 0, 2));
    ASSERT_TRUE(hostDvdReadAsyncPrio(&b, bb.data(), 64, 0, 2));
    EXPECT_EQ(hostDvdControlFinishTransfers(), 2);
    EXPECT_EQ(hostDvdGetCommandBlockStatus(&b.block), HOST_DVD_STATE_END);
    EXPECT_EQ(hostDvdGetCommandBlockStatus(&a.block), HOST_DVD_STATE_END);
    EXPECT_EQ(std::memcmp(ba.data(), Pattern(200).data(), 64), 0);
    hostDvdClose(&a);
    hostDvdClose(&b);
}

TEST_F(DvdTest, InjectedReadFaults) {
    HostDvdFileInfo f{};
    ASSERT_TRUE(hostDvdOpen("/fe.ocf", &f));
    Buffer b(64);
    // Faults are keyed by read number, counted from 0 since the reset and including refused reads.
    // Read 0 is refused, 1 and 2 end in error states, 3 has no fault and 4 stays busy.
    hostDvdControlRefuseRead(0);
    hostDvdControlSetReadFinalState(1, HOST_DVD_STATE_COVER_OPEN);
    hostDvdControlSetReadFinalState(2, HOST_DVD_STATE_FATAL_ERROR);
    hostDvdControlSetReadFinalState(4, HOST_DVD_STATE_BUSY);

    EXPECT_FALSE(hostDvdReadAsyncPrio(&f, b.data(), 32, 0, 2));
    ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 32, 0, 2));
    EXPECT_EQ(PollToEnd(f), HOST_DVD_STATE_COVER_OPEN);
    EXPECT_EQ(b.data()[0], 0xEE) << "a failed transfer writes nothing";
    ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 32, 0, 2));
    EXPECT_EQ(PollToEnd(f), HOST_DVD_STATE_FATAL_ERROR);
    ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 32, 0, 2));
    EXPECT_EQ(PollToEnd(f), HOST_DVD_STATE_END);
    EXPECT_EQ(std::memcmp(b.data(), Pattern(200).data(), 32), 0);
    ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 32, 32, 2));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(hostDvdGetCommandBlockStatus(&f.block), HOST_DVD_STATE_BUSY);
    // The result counts the transfers that were completed, so the hung read adds nothing to it,
    // and the call still returns.
    EXPECT_EQ(hostDvdControlFinishTransfers(), 0) << "a hung read never finishes";

    ASSERT_EQ(hostDvdControlReadCount(), 5u);
    // The outcome tells how far a read got, not whether it succeeded: reads 1 and 2 count as
    // finished although they failed, and the error itself is kept in the record's state.
    const int32_t outcomes[] = {HOST_DVD_READ_REFUSED, HOST_DVD_READ_FINISHED, HOST_DVD_READ_FINISHED,
                                HOST_DVD_READ_FINISHED, HOST_DVD_READ_QUEUED};
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(hostDvdControlRead(i).outcome, outcomes[i]) << i;
    HostDvdReadRecord r = hostDvdControlRead(4);
    EXPECT_STREQ(r.path, "/fe.ocf");
    EXPECT_EQ(r.offset, 32u);
    EXPECT_EQ(r.length, 32u);
    EXPECT_EQ(r.priority, 2);
    EXPECT_EQ(r.destination, b.data());
    EXPECT_EQ(hostDvdControlRead(1).state, HOST_DVD_STATE_COVER_OPEN);

    EXPECT_TRUE(hostDvdClose(&f));
    // Closing the file takes its outstanding read off the queue and changes that record from
    // queued to dropped.
    EXPECT_EQ(hostDvdControlRead(4).outcome, HOST_DVD_READ_DROPPED);
    EXPECT_EQ(hostDvdControlPendingTransfers(), 0);
    EXPECT_FALSE(hostDvdClose(&f)) << "closing twice fails";
}

TEST_F(DvdTest, InjectedOpenFailureMatchesIgnoringCase) {
    // The fault is set with a leading slash and different capitals from the open below, so it must
    // be matched by the same rules as ordinary paths.
    hostDvdControlFailOpen("/DATA/level1.bin");
    HostDvdFileInfo f{};
    EXPECT_FALSE(hostDvdOpen("data/Level1.bin", &f));
    EXPECT_TRUE(hostDvdOpen("/fe.ocf", &f));
    hostDvdClose(&f);
}

TEST_F(DvdTest, DriveStatusFollowsScriptByCallAndByTime) {
    EXPECT_EQ(hostDvdGetDriveStatus(), HOST_DVD_STATE_END);
    // A step takes effect from the call with its number, counted from 0, and holds until the next
    // step. Calls 0 and 1 give the end state, 2 and 3 cover open, 4 cover closed, and 5 onwards
    // the end state again.
    HostDvdStatusStep byCall[] = {{HOST_DVD_STEP_AT_CALL, 2, HOST_DVD_STATE_COVER_OPEN},
                                  {HOST_DVD_STEP_AT_CALL, 4, HOST_DVD_STATE_COVER_CLOSED},
                                  {HOST_DVD_STEP_AT_CALL, 5, HOST_DVD_STATE_END}};
    hostDvdControlSetDriveStatusScript(byCall, 3);
    std::vector<int32_t> seen;
    for (int i = 0; i < 7; ++i) seen.push_back(hostDvdGetDriveStatus());
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 5, 5, 3, 0, 0}));
    // The query made before the script was installed is not included, so installing a script
    // restarts the count that its steps are measured against.
    EXPECT_EQ(hostDvdControlDriveStatusCalls(), 7u);

    hostOsControlSetTime(1000);
    HostDvdStatusStep byTime[] = {{HOST_DVD_STEP_AT_TIME, 2000, HOST_DVD_STATE_RETRY},
                                  {HOST_DVD_STEP_AT_TIME, 3000, HOST_DVD_STATE_WRONG_DISK}};
    hostDvdControlSetDriveStatusScript(byTime, 2);
    EXPECT_EQ(hostDvdGetDriveStatus(), HOST_DVD_STATE_END);
    EXPECT_EQ(hostOsControlPeekTime(), 1000u) << "asking the drive does not move the clock";
    hostOsControlSetTime(2500);
    EXPECT_EQ(hostDvdGetDriveStatus(), HOST_DVD_STATE_RETRY);
    // A timed step applies at exactly its own time, not just after it.
    hostOsControlSetTime(3000);
    EXPECT_EQ(hostDvdGetDriveStatus(), HOST_DVD_STATE_WRONG_DISK);

    // Removing the script lets the fixed status set in the loop show through.
    hostDvdControlSetDriveStatusScript(nullptr, 0);
    for (int32_t state : {HOST_DVD_STATE_FATAL_ERROR, HOST_DVD_STATE_NO_DISK, HOST_DVD_STATE_MOTOR_STOPPED,
                          HOST_DVD_STATE_CANCELED, HOST_DVD_STATE_END}) {
        hostDvdControlSetDriveStatus(state);
        EXPECT_EQ(hostDvdGetDriveStatus(), state);
    }
}

TEST_F(DvdTest, MissingDiscFolderIsNoDisc) {
    hostDvdControlSetRoot(disc.Path("nowhere").c_str());
    EXPECT_EQ(hostDvdGetDriveStatus(), HOST_DVD_STATE_NO_DISK);
    HostDvdFileInfo f{};
    EXPECT_FALSE(hostDvdOpen("/fe.ocf", &f));
    HostDvdDir d{};
    EXPECT_FALSE(hostDvdOpenDir("/", &d));
    // Setting a valid root brings the disc back without another start-up call.
    hostDvdControlSetRoot(disc.path().c_str());
    EXPECT_EQ(hostDvdGetDriveStatus(), HOST_DVD_STATE_END);
    EXPECT_STREQ(hostDvdControlRoot(), disc.path().c_str());
}

TEST_F(DvdTest, DefaultRootComesFromTheEnvironment) {
    setenv("ZV_DISC", disc.path().c_str(), 1);
    // The reset must come after setenv, since it is the point where the root falls back to the
    // default taken from the environment.
    hostDvdControlReset();
    EXPECT_STREQ(hostDvdControlRoot(), disc.path().c_str());
    HostDvdFileInfo f{};
    EXPECT_TRUE(hostDvdOpen("/fe.ocf", &f)) << "the disc mounts at first use";
    hostDvdClose(&f);
    // Cleared so that later tests in this process do not inherit the folder; the next line shows
    // that the default is worked out again after the change.
    unsetenv("ZV_DISC");
    EXPECT_STRNE(hostDvdControlDefaultRoot(), disc.path().c_str());
}

// Returns the names with their directory flags in the order the disc layer gives them. A directory
// that cannot be opened yields the same empty list as one without entries.
std::vector<std::pair<std::string, uint32_t>> List(const char* path) {
    std::vector<std::pair<std::string, uint32_t>> out;
    HostDvdDir d{};
    if (!hostDvdOpenDir(path, &d)) return out;
    HostDvdDirEntry e{};
    while (hostDvdReadDir(&d, &e)) out.emplace_back(e.name, e.isDirectory);
    EXPECT_TRUE(hostDvdCloseDir(&d));
    return out;
}

TEST_F(DvdTest, DirectoriesListInNameOrderIgnoringCase) {
    disc.Write("b.txt", "b");
    disc.Write("A.txt", "a");
    disc.Write("a.TXT", "duplicate");  // differs only in case: one of the two is on the disc
    hostDvdControlRemount();
    using L = std::vector<std::pair<std::string, uint32_t>>;
    // Plain byte order would put DATA and Fe.ocf before b.txt; ignoring case puts b.txt second.
    // Only one of the two names that differ in case appears.
    EXPECT_EQ(List("/"), (L{{"A.txt", 0}, {"b.txt", 0}, {"DATA", 1}, {"empty", 1}, {"Fe.ocf", 0}}));
    EXPECT_EQ(List(""), List("/"));
    EXPECT_EQ(List("data"), (L{{"Level1.BIN", 0}, {"short.bin", 0}}));
    EXPECT_EQ(List("/EMPTY"), L{});
    HostDvdDir d{};
    EXPECT_FALSE(hostDvdOpenDir("/fe.ocf", &d)) << "a file is no directory";
    EXPECT_FALSE(hostDvdOpenDir("/nothing", &d));
    HostDvdFileInfo f{};
    ASSERT_TRUE(hostDvdOpen("/a.txt", &f));
    // One byte is the content "a", so the listed A.txt is also the file that opens; the other
    // spelling holds nine bytes.
    EXPECT_EQ(f.length, 1u);
    hostDvdClose(&f);
}

TEST_F(DvdTest, InjectedDirectoryFaultsAndRemount) {
    hostDvdControlFailOpenDir("/Data");
    HostDvdDir d{};
    EXPECT_FALSE(hostDvdOpenDir("/data", &d));

    HostDvdDirEntry e{};
    ASSERT_TRUE(hostDvdOpenDir("/", &d));
    // Directory reads are numbered from 0 in the same way as file reads, and the fault hits one of
    // them: read 0 gives an entry, read 1 fails and read 2 carries on.
    hostDvdControlFailReadDir(1);
    EXPECT_TRUE(hostDvdReadDir(&d, &e));
    EXPECT_FALSE(hostDvdReadDir(&d, &e)) << "read 1 reports no further entry";
    EXPECT_TRUE(hostDvdReadDir(&d, &e));
    hostDvdControlFailCloseDir(0);
    // The injected fault changes the result, yet the listing is closed all the same, as the next
    // read shows.
    EXPECT_FALSE(hostDvdCloseDir(&d));
    EXPECT_FALSE(hostDvdReadDir(&d, &e)) << "a closed listing reads nothing";

    ASSERT_TRUE(hostDvdOpenDir("/", &d));
    HostDvdFileInfo f{};
    ASSERT_TRUE(hostDvdOpen("/fe.ocf", &f));
    disc.Write("later.bin", Pattern(32));
    hostDvdInit();
    EXPECT_TRUE(hostDvdReadDir(&d, &e)) << "a second start-up changes nothing";
    // This failed open is given the block that already holds /fe.ocf and leaves it open; the read
    // after the remount depends on that.
    EXPECT_FALSE(hostDvdOpen("/later.bin", &f));
    hostDvdControlRemount();
    EXPECT_FALSE(hostDvdReadDir(&d, &e)) << "a remount ends open listings";
    // A listing ended by the remount still accepts its close, unlike a file closed twice, which
    // reports failure.
    EXPECT_TRUE(hostDvdCloseDir(&d));
    Buffer b(32);
    ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 32, 0, 2)) << "open files stay open";
    EXPECT_EQ(PollToEnd(f), HOST_DVD_STATE_END);
    hostDvdClose(&f);
    EXPECT_TRUE(hostDvdOpen("/later.bin", &f));
    hostDvdClose(&f);
}

TEST_F(DvdTest, DiscIdIsConfigurable) {
    const HostDvdDiscId* id = hostDvdGetCurrentDiscId();
    // The explicit lengths compare exactly four and two characters, without relying on a
    // terminator after the codes.
    EXPECT_EQ(std::string(id->gameCode, 4), "GZVE");
    EXPECT_EQ(std::string(id->makerCode, 2), "ZV");
    hostDvdControlSetDiscId("ABCD", "EF");
    EXPECT_EQ(std::string(hostDvdGetCurrentDiscId()->gameCode, 4), "ABCD");
    EXPECT_EQ(std::string(hostDvdGetCurrentDiscId()->makerCode, 2), "EF");
    hostDvdControlReset();
    EXPECT_EQ(std::string(hostDvdGetCurrentDiscId()->gameCode, 4), "GZVE");
}

TEST_F(DvdTest, ResetClosesEverything) {
    HostDvdFileInfo f{};
    ASSERT_TRUE(hostDvdOpen("/fe.ocf", &f));
    Buffer b(32);
    ASSERT_TRUE(hostDvdReadAsyncPrio(&f, b.data(), 32, 0, 2));
    // The reset happens with a file open and a read outstanding. The read is discarded, not
    // completed, which is why the buffer still holds its marker, and the read log is emptied too.
    hostDvdControlReset();
    EXPECT_EQ(hostDvdControlOpenFiles(), 0);
    EXPECT_EQ(hostDvdControlPendingTransfers(), 0);
    EXPECT_EQ(hostDvdControlReadCount(), 0u);
    EXPECT_EQ(b.data()[0], 0xEE);
}

}  // namespace
