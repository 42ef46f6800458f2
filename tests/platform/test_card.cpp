// Host memory-card layer: calls and results, asynchronous completions at delivery points, the
// card image, and every kind of injected fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "card_control.h"
#include "card_image.h"
#include "byte_order.h"
#include "os_control.h"

namespace {

// File sizes, transfer lengths and offsets must be whole sectors, so the tests build them from
// this.
constexpr uint32_t kSector = HOST_CARD_DEFAULT_SECTOR_SIZE;
// As it is not 0, a check for success through Complete() also fails when the callback never came.
constexpr int32_t kNoCallback = 1000;  // what Complete() gives when no callback came
// The identity given to hostCardInit. Files carry both codes, and the library opens by name only
// those of the running game; kOtherGame marks a file as foreign.
const uint8_t kGame[4] = {'G', 'Z', 'V', 'E'};
const uint8_t kMaker[2] = {'7', 'Z'};
const uint8_t kOtherGame[4] = {'G', 'X', 'X', 'E'};

// done and detach are separate lists and cannot show which callback came first; order records that
// across both.
struct Calls {
    std::vector<int32_t> done;    // completion and attach results, in order
    std::vector<int32_t> detach;  // detach results
    std::vector<char> order;      // 'c' completion, 'd' detach
};
Calls g_calls;

// The card callbacks carry no context pointer, so the results go to the global record. The channel
// is ignored.
void OnDone(int32_t, int32_t result) {
    g_calls.done.push_back(result);
    g_calls.order.push_back('c');
}
void OnDetach(int32_t, int32_t result) {
    g_calls.detach.push_back(result);
    g_calls.order.push_back('d');
}

// Transfers refuse a buffer that is not aligned to 32 bytes, so the alignment is part of the
// test's set-up. Tests pass bytes + 16 to provoke the refusal.
struct alignas(32) Buffer {
    uint8_t bytes[4 * kSector];
};

// Slot A holds a fresh, unmounted card when a test begins and slot B is empty. A test mounts
// through Mount() or by hand, and the callbacks it causes collect in g_calls.
class Card : public ::testing::Test {
protected:
    void SetUp() override {
        // Work left queued by an earlier test is delivered first, and g_calls is cleared only
        // later, so a late callback cannot appear in this test's record.
        hostOsControlDeliver();
        hostCardControlReset();
        hostCardInit(kGame, kMaker);
        g_calls = Calls{};
        hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
    }
    // Pending work is delivered while the fixture and its work area still exist. The reset comes
    // before the folder is removed, so the layer is back at its start when the image goes.
    void TearDown() override {
        hostOsControlDeliver();
        hostCardControlReset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // Delivers pending work and returns the last completion result.
    int32_t Complete() {
        // The count before and after tells a new result from an old one. Without it, a call that
        // never completed would seem to return the result of the call before it.
        size_t before = g_calls.done.size();
        hostOsControlDeliver();
        return g_calls.done.size() > before ? g_calls.done.back() : kNoCallback;
    }
    // Mounts and waits for the completion. A failed ASSERT in a helper like this ends only the
    // helper; the test is marked as failed but goes on after the call.
    void Mount(int32_t channel = 0) {
        ASSERT_EQ(0, hostCardMountAsync(channel, work_, OnDetach, OnDone));
        ASSERT_EQ(0, Complete());
    }
    // Creates a file of the running game through the library and leaves it open in info.
    void Create(const char* name, uint32_t size, HostCardFileInfo* info) {
        ASSERT_EQ(0, hostCardCreateAsync(0, name, size, info, OnDone));
        ASSERT_EQ(0, Complete());
    }
    // Fills the start of buf_ and writes it at the given offset in the file, so an earlier content
    // of buf_ is lost. Length and offset must both be whole sectors.
    void Write(HostCardFileInfo* info, uint8_t fill, int32_t length, int32_t offset) {
        std::memset(buf_.bytes, fill, static_cast<size_t>(length));
        ASSERT_EQ(0, hostCardWriteAsync(info, buf_.bytes, length, offset, OnDone));
        ASSERT_EQ(0, Complete());
    }
    // Starts over with a new card in slot A, mounted, holding the open file "save" filled with fill.
    void FreshCardWithSave(uint32_t size, uint8_t fill, HostCardFileInfo* info) {
        hostCardControlReset();
        hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
        Mount();
        Create("save", size, info);
        Write(info, fill, static_cast<int32_t>(size), 0);
        // The mount, create and write above have left results behind; after this the record holds
        // only what the test itself causes.
        g_calls = Calls{};
    }
    // Reads straight from the card image, so it works on an unmounted card and even on one pulled
    // out. The null codes match files of any game. The first read, without a buffer, gives the
    // size and the second copies the data; a missing file gives an empty vector.
    std::vector<uint8_t> FileBytes(int32_t channel, const char* name) {
        int32_t no = hostCardControlFindFile(channel, name, nullptr, nullptr);
        if (no < 0) return {};
        std::vector<uint8_t> out(static_cast<size_t>(hostCardControlReadFile(channel, no, nullptr, 0)));
        hostCardControlReadFile(channel, no, out.data(), static_cast<uint32_t>(out.size()));
        return out;
    }
    // The process number and test name keep runs that go on at the same time out of each other's
    // folders, and remains of an earlier run are deleted. SetUp put its card in before any folder
    // was set, so a caller sets the slot again to have an image stored.
    std::string UseFolder() {
        folder_ = (std::filesystem::temp_directory_path() /
                   ("zv_card_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                      .string();
        std::filesystem::remove_all(folder_);
        hostCardSetImageFolder(folder_.c_str());
        hostCardControlSetDurableWrites(false);
        return folder_;
    }

    // hostCardMountAsync refuses a work area that is not aligned to 32 bytes. The library uses it
    // while the card is mounted, so it belongs to the fixture and not to a helper's stack.
    alignas(32) uint8_t work_[HOST_CARD_WORK_AREA_SIZE];
    Buffer buf_;
    std::string folder_;
};

TEST_F(Card, CompletionsArriveOnlyAtDeliveryPoints) {
    ASSERT_EQ(0, hostCardMountAsync(0, work_, OnDetach, OnDone));
    EXPECT_TRUE(g_calls.done.empty());
    EXPECT_TRUE(hostCardControlPending(0));
    EXPECT_EQ(HOST_CARD_RESULT_BUSY, hostCardGetResultCode(0));
    EXPECT_EQ(HOST_CARD_RESULT_BUSY, hostCardCheckAsync(0, OnDone));  // one pending call per slot
    EXPECT_EQ(HOST_CARD_RESULT_BUSY, hostCardFreeBlocks(0, nullptr, nullptr));

    // Interrupts off: a yield is no delivery point; re-enabling them is.
    bool was = hostOsDisableInterrupts();
    // The mount is still queued here, and a yield with interrupts off must not run it. The restore
    // then delivers it, so no explicit delivery follows.
    hostOsYieldThread();
    EXPECT_TRUE(g_calls.done.empty());
    hostOsRestoreInterrupts(was);
    ASSERT_EQ(1u, g_calls.done.size());
    EXPECT_EQ(0, g_calls.done[0]);
    EXPECT_EQ(0, hostCardGetResultCode(0));

    HostCardMountStats s = hostCardControlMountStats(0);
    EXPECT_TRUE(s.mounted);
    EXPECT_EQ(HOST_CARD_RESULT_BUSY, hostCardMountAsync(0, work_, OnDetach, OnDone));  // already
    EXPECT_EQ(0, hostCardUnmount(0));
    // The first unmount ended the mount, so this one finds none and is counted as stray. The
    // refused second mount above does not count: mounts stays at 1.
    EXPECT_EQ(HOST_CARD_RESULT_NO_CARD, hostCardUnmount(0));
    s = hostCardControlMountStats(0);
    EXPECT_FALSE(s.mounted);
    EXPECT_EQ(1, s.mounts);
    EXPECT_EQ(1, s.unmounts);
    EXPECT_EQ(1, s.strayUnmounts);
    EXPECT_TRUE(g_calls.detach.empty());  // an unmount is no detach
}

TEST_F(Card, ProbeAndMountIssueFollowWhatIsInTheSlot) {
    // Three calls see the same slot differently. While the card is still busy, hostCardProbeEx and
    // the mount give BUSY, but hostCardProbe already gives 1.
    struct Case {
        HostCardSlotContent content;
        uint64_t busyTicks;
        int32_t probe, mount, simpleProbe;
    } cases[] = {
        {HOST_CARD_SLOT_CARD, 0, 0, 0, 1},
        {HOST_CARD_SLOT_EMPTY, 0, HOST_CARD_RESULT_NO_CARD, HOST_CARD_RESULT_NO_CARD, 0},
        {HOST_CARD_SLOT_WRONG_DEVICE, 0, HOST_CARD_RESULT_WRONG_DEVICE, HOST_CARD_RESULT_WRONG_DEVICE, 0},
        {HOST_CARD_SLOT_CARD, 1000000, HOST_CARD_RESULT_BUSY, HOST_CARD_RESULT_BUSY, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "content " << k.content << " busy " << k.busyTicks);
        hostCardControlSetSlot(0, k.content);
        // Far more ticks than the few calls of one case use up, so the slot stays busy throughout.
        hostCardControlSetProbeBusy(0, k.busyTicks);
        int32_t mem = -1, sector = -1;
        EXPECT_EQ(k.probe, hostCardProbeEx(0, &mem, &sector));
        if (k.probe == 0) {
            // The size is in megabits: (59 + 5) blocks of 8 KiB are 512 KiB, which is 4.
            EXPECT_EQ(4, mem);
            EXPECT_EQ(8192, sector);
        }
        EXPECT_EQ(k.simpleProbe, hostCardProbe(0));
        EXPECT_EQ(k.mount, hostCardMountAsync(0, work_, OnDetach, OnDone));
        hostOsControlDeliver();
        if (k.mount == 0) {
            EXPECT_EQ(0, hostCardUnmount(0));
        } else {
            EXPECT_FALSE(hostCardControlMountStats(0).mounted);
            EXPECT_TRUE(g_calls.done.empty());  // a refused call never calls back
        }
        g_calls = Calls{};
    }
    // Only channels 0 and 1 exist. On the next line the work area is off by 16 bytes; slot A is
    // still busy from the last case, so the bad argument is reported ahead of the busy slot.
    EXPECT_EQ(HOST_CARD_RESULT_FATAL, hostCardProbeEx(2, nullptr, nullptr));
    EXPECT_EQ(HOST_CARD_RESULT_FATAL, hostCardMountAsync(0, work_ + 16, OnDetach, OnDone));
    EXPECT_EQ(HOST_CARD_RESULT_NO_CARD, hostCardProbeEx(1, nullptr, nullptr));
}

TEST_F(Card, ProbeBusyEndsAfterItsTicks) {
    hostCardControlSetProbeBusy(0, 50);
    // No delivery is needed: the probing itself uses up the ticks. The bounds fit about one tick
    // per probe with some room either way, and the limit of 1000 ends the loop if the time never
    // moves.
    int busy = 0;
    while (hostCardProbeEx(0, nullptr, nullptr) == HOST_CARD_RESULT_BUSY && busy < 1000) ++busy;
    EXPECT_GT(busy, 10);
    EXPECT_LT(busy, 60);
    EXPECT_EQ(0, hostCardProbeEx(0, nullptr, nullptr));
}

// The four conditions differ in what a check can do. Only the repairable card goes from BROKEN to
// 0 by the check and then gives its file back; the broken one and the wrong encoding stay as they
// are until the format.
TEST_F(Card, ConditionDecidesMountAndCheckUntilAFormat) {
    struct Case {
        HostCardCondition condition;
        int32_t mount, check, afterCheck;
    } cases[] = {
        {HOST_CARD_CONDITION_SOUND, 0, 0, 0},
        {HOST_CARD_CONDITION_BROKEN, HOST_CARD_RESULT_BROKEN, HOST_CARD_RESULT_BROKEN, HOST_CARD_RESULT_BROKEN},
        {HOST_CARD_CONDITION_REPAIRABLE, HOST_CARD_RESULT_BROKEN, 0, 0},
        {HOST_CARD_CONDITION_WRONG_ENCODING, HOST_CARD_RESULT_ENCODING, HOST_CARD_RESULT_ENCODING,
         HOST_CARD_RESULT_ENCODING},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.condition);
        HostCardFileInfo info;
        hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
        Mount();
        Create("file", kSector, &info);
        EXPECT_EQ(0, hostCardClose(&info));
        EXPECT_EQ(0, hostCardUnmount(0));

        hostCardControlSetCondition(0, k.condition);
        hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);  // the condition is kept in the image
        ASSERT_EQ(0, hostCardMountAsync(0, work_, OnDetach, OnDone));
        EXPECT_EQ(k.mount, Complete());
        EXPECT_TRUE(hostCardControlMountStats(0).mounted);  // mounted, to be unmounted
        // Opens the file and hands the result back. hostCardFreeBlocks must give the same result,
        // as a card that cannot be read refuses both.
        auto openFile = [&] {
            int32_t r = hostCardOpen(0, "file", &info);
            if (r == 0) {
                EXPECT_EQ(0, hostCardClose(&info));
            }
            EXPECT_EQ(r, hostCardFreeBlocks(0, nullptr, nullptr));
            return r;
        };
        EXPECT_EQ(k.mount, openFile());
        ASSERT_EQ(0, hostCardCheckAsync(0, OnDone));
        EXPECT_EQ(k.check, Complete());
        EXPECT_EQ(k.afterCheck, openFile());  // a repair keeps the files
        // The format makes the card sound and empty. The next case relies on that, since it
        // creates "file" again on the same card.
        ASSERT_EQ(0, hostCardFormatAsync(0, OnDone));
        EXPECT_EQ(0, Complete());
        EXPECT_EQ(HOST_CARD_RESULT_NO_FILE, hostCardOpen(0, "file", &info));
        EXPECT_EQ(0, hostCardUnmount(0));
        // Putting the card in again shows that the format reached the image and not only the
        // mounted state.
        hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
        Mount();
        EXPECT_EQ(0, hostCardUnmount(0));
    }
}

TEST_F(Card, MountFailuresInjectedAtCompletionStillNeedTheUnmount) {
    for (int32_t result : {HOST_CARD_RESULT_IO_ERROR, HOST_CARD_RESULT_FATAL, HOST_CARD_RESULT_BROKEN,
                           HOST_CARD_RESULT_ENCODING}) {
        SCOPED_TRACE(result);
        // A reset for each result removes the override of the round before, which would otherwise
        // still be there for this mount.
        hostCardControlReset();
        hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
        hostCardControlOverride(0, HOST_CARD_CALL_MOUNT, 0, HOST_CARD_AT_COMPLETION, result);
        ASSERT_EQ(0, hostCardMountAsync(0, work_, OnDetach, OnDone));
        EXPECT_EQ(result, Complete());
        // The mount was accepted, so it has to be ended even though its completion failed. The
        // unmount succeeds and is not counted as stray.
        EXPECT_EQ(0, hostCardUnmount(0));
        EXPECT_EQ(0, hostCardControlMountStats(0).strayUnmounts);
    }
}

TEST_F(Card, FilesRoundTripWithStatusAndFreeSpace) {
    Mount();
    int32_t bytes = 0, files = 0;
    ASSERT_EQ(0, hostCardFreeBlocks(0, &bytes, &files));
    // A fresh card of this geometry has 59 free blocks and 127 free entries. The file of two
    // sectors below takes two blocks and one entry, leaving 57 and 126.
    EXPECT_EQ(59 * 8192, bytes);
    EXPECT_EQ(127, files);
    uint32_t sector = 0;
    EXPECT_EQ(0, hostCardGetSectorSize(0, &sector));
    EXPECT_EQ(8192u, sector);

    HostCardFileInfo info;
    Create("Saved Game and Options", 2 * kSector, &info);
    EXPECT_EQ(0, info.channel);
    EXPECT_EQ(2 * 8192, info.length);
    ASSERT_EQ(0, hostCardFreeBlocks(0, &bytes, &files));
    EXPECT_EQ(57 * 8192, bytes);
    EXPECT_EQ(126, files);

    // Only the second sector is written, so that the read below shows both the untouched zeros and
    // the 0xA5 bytes, and shows that the offset was kept to.
    Write(&info, 0xA5, kSector, kSector);
    std::memset(buf_.bytes, 0, sizeof buf_.bytes);
    ASSERT_EQ(0, hostCardReadAsync(&info, buf_.bytes, 2 * kSector, 0, OnDone));
    EXPECT_EQ(0, buf_.bytes[0]);  // nothing read before the completion
    EXPECT_EQ(0, Complete());
    EXPECT_EQ(0, buf_.bytes[kSector - 1]);  // a new file reads as zeros
    EXPECT_EQ(0xA5, buf_.bytes[kSector]);
    EXPECT_EQ(0xA5, buf_.bytes[2 * kSector - 1]);

    HostCardStat st;
    ASSERT_EQ(0, hostCardGetStatus(0, info.fileNo, &st));
    EXPECT_STREQ("Saved Game and Options", st.fileName);
    EXPECT_EQ(2u * 8192, st.length);
    EXPECT_EQ(0, std::memcmp(st.gameCode, kGame, 4));
    EXPECT_EQ(0, std::memcmp(st.makerCode, kMaker, 2));
    // A new file has no icon address, and without one there is no header layout, so the data
    // offset is 0 until the status is set.
    EXPECT_EQ(HOST_CARD_NO_ADDRESS, st.iconAddr);
    EXPECT_EQ(0u, st.offsetData);

    // With an icon address the library works out offsetData itself: the banner follows at 64, then
    // one icon frame and its palette. The caller does not fill that field in.
    st.bannerFormat = HOST_CARD_BANNER_RGB5A3;
    st.iconAddr = 64;
    st.iconFormat = HOST_CARD_ICON_C8;
    st.iconSpeed = 2;
    st.commentAddr = 0;
    ASSERT_EQ(0, hostCardSetStatusAsync(0, info.fileNo, &st, OnDone));
    EXPECT_EQ(0, Complete());
    HostCardStat again;
    ASSERT_EQ(0, hostCardGetStatus(0, info.fileNo, &again));
    EXPECT_EQ(7744u, again.offsetData);  // 64 + 6144 + 1024 + 512
    EXPECT_EQ(2, again.iconSpeed);

    EXPECT_EQ(0, hostCardClose(&info));
    // Closing marks the record with channel -1, which is how the second close is recognised and
    // refused. The file number stays in it and still names the same file when it is opened again.
    EXPECT_EQ(-1, info.channel);
    EXPECT_EQ(HOST_CARD_RESULT_FATAL, hostCardClose(&info));
    HostCardFileInfo reopened;
    ASSERT_EQ(0, hostCardOpen(0, "Saved Game and Options", &reopened));
    EXPECT_EQ(info.fileNo, reopened.fileNo);
    EXPECT_EQ(0, hostCardClose(&reopened));
    // The file must be closed first; deleting an open one gives BUSY.
    ASSERT_EQ(0, hostCardDeleteAsync(0, "Saved Game and Options", OnDone));
    EXPECT_EQ(0, Complete());
    EXPECT_EQ(0, hostCardControlFileCount(0));
    EXPECT_EQ(0, hostCardUnmount(0));
}

TEST_F(Card, DataOffsetFollowsTheHeaderLayout) {
    // iconFormat holds two bits per frame, the first frame in the lowest bits: 1 is a frame of
    // 1024 bytes that needs a 512-byte palette, 2 a frame of 2048, 0 no frame. 0x0009 is therefore
    // frame 0 with 1024, frame 1 with 2048 and one palette.
    struct Case {
        uint8_t banner;
        uint32_t iconAddr;
        uint16_t iconFormat;
        uint32_t offset;
    } cases[] = {
        {HOST_CARD_BANNER_RGB5A3, HOST_CARD_NO_ADDRESS, 0, 0},
        {HOST_CARD_BANNER_RGB5A3, 64, 0, 6208},
        {HOST_CARD_BANNER_RGB5A3 | HOST_CARD_ANIM_BOUNCE, 64, 0x0001, 6208 + 1024 + 512},
        {HOST_CARD_BANNER_RGB5A3, 64, 0x000A, 6208 + 4096},
        {HOST_CARD_BANNER_RGB5A3, 64, 0x0009, 6208 + 2048 + 1024 + 512},  // palette once
        {HOST_CARD_BANNER_RGB5A3, 64, 0xAAAA, 6208 + 8 * 2048},
        {HOST_CARD_BANNER_C8, 0, 0x0002, 3072 + 512 + 2048},
        {HOST_CARD_BANNER_NONE, 64, 0x0004, 64 + 1024 + 512},  // a gap in the frames
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.offset, hostcard::DataOffset(k.banner, k.iconAddr, k.iconFormat))
            << int(k.banner) << " " << k.iconAddr << " " << k.iconFormat;
}

TEST_F(Card, RefusalsOfCreateTransferAndStatus) {
    Mount();
    HostCardFileInfo info;
    // This file stays open through the table: the transfers need an open file, and "delete open
    // file" depends on it.
    Create("save", 2 * kSector, &info);
    HostCardFileInfo closed;
    Create("closed", kSector, &closed);
    ASSERT_EQ(0, hostCardClose(&closed));
    closed.channel = 0;  // a stale record of a closed file

    // A name may have 32 characters. These two lie on either side of the limit.
    const std::string longName(33, 'n'), maxName(32, 'm');
    // The calls are lambdas without captures, stored as plain function pointers, so what they need
    // comes in as arguments. Each returns the result of issuing the call; nothing in the table
    // should get as far as a completion.
    struct Case {
        const char* what;
        int32_t expected;
        int32_t (*call)(HostCardFileInfo*, Buffer*, const char*);
        const char* name = nullptr;
    } cases[] = {
        {"name of 33", HOST_CARD_RESULT_NAME_TOO_LONG,
         [](HostCardFileInfo* f, Buffer*, const char* n) { return hostCardCreateAsync(0, n, 8192, f, OnDone); },
         longName.c_str()},
        {"exists", HOST_CARD_RESULT_EXIST,
         [](HostCardFileInfo* f, Buffer*, const char*) { return hostCardCreateAsync(0, "save", 8192, f, OnDone); }},
        {"part sector", HOST_CARD_RESULT_FATAL,
         [](HostCardFileInfo* f, Buffer*, const char*) { return hostCardCreateAsync(0, "x", 8000, f, OnDone); }},
        {"too big", HOST_CARD_RESULT_INSUFFICIENT_SPACE,
         [](HostCardFileInfo* f, Buffer*, const char*) { return hostCardCreateAsync(0, "x", 60 * 8192, f, OnDone); }},
        {"unaligned read", HOST_CARD_RESULT_FATAL,
         [](HostCardFileInfo* f, Buffer* b, const char*) { return hostCardReadAsync(f, b->bytes + 16, 8192, 0, OnDone); }},
        {"part-sector read", HOST_CARD_RESULT_FATAL,
         [](HostCardFileInfo* f, Buffer* b, const char*) { return hostCardReadAsync(f, b->bytes, 512, 0, OnDone); }},
        {"write at 100", HOST_CARD_RESULT_FATAL,
         [](HostCardFileInfo* f, Buffer* b, const char*) { return hostCardWriteAsync(f, b->bytes, 8192, 100, OnDone); }},
        {"beyond the file", HOST_CARD_RESULT_LIMIT,
         [](HostCardFileInfo* f, Buffer* b, const char*) { return hostCardWriteAsync(f, b->bytes, 8192, 16384, OnDone); }},
        {"null buffer", HOST_CARD_RESULT_FATAL,
         [](HostCardFileInfo* f, Buffer*, const char*) { return hostCardWriteAsync(f, nullptr, 8192, 0, OnDone); }},
        {"status out of range", HOST_CARD_RESULT_FATAL,
         [](HostCardFileInfo*, Buffer*, const char*) { HostCardStat s; return hostCardGetStatus(0, 127, &s); }},
        {"status of no file", HOST_CARD_RESULT_NO_FILE,
         [](HostCardFileInfo*, Buffer*, const char*) { HostCardStat s; return hostCardGetStatus(0, 100, &s); }},
        {"layout beyond file", HOST_CARD_RESULT_FATAL,
         [](HostCardFileInfo* f, Buffer*, const char*) {
             HostCardStat s;
             // Reads the present status first, so the banner format is the file's own. With that
             // banner the header is 64 + 6144 + 8 * 2048 = 22,592 bytes.
             hostCardGetStatus(0, f->fileNo, &s);
             s.iconAddr = 64;
             s.iconFormat = 0xAAAA;  // 22,592 bytes of header in a 16,384-byte file
             return hostCardSetStatusAsync(0, f->fileNo, &s, OnDone);
         }},
        {"delete open file", HOST_CARD_RESULT_BUSY,
         [](HostCardFileInfo*, Buffer*, const char*) { return hostCardDeleteAsync(0, "save", OnDone); }},
        {"delete no file", HOST_CARD_RESULT_NO_FILE,
         [](HostCardFileInfo*, Buffer*, const char*) { return hostCardDeleteAsync(0, "none", OnDone); }},
        {"rename onto a file", HOST_CARD_RESULT_EXIST,
         [](HostCardFileInfo*, Buffer*, const char*) { return hostCardRenameAsync(0, "closed", "save", OnDone); }},
        {"rename no file", HOST_CARD_RESULT_NO_FILE,
         [](HostCardFileInfo*, Buffer*, const char*) { return hostCardRenameAsync(0, "none", "x", OnDone); }},
    };
    // Creating the two files left completions in the record. Cleared here, it must still be empty
    // after the delivery below, which proves that a refused call queues nothing.
    g_calls = Calls{};
    for (const Case& k : cases) EXPECT_EQ(k.expected, k.call(&info, &buf_, k.name)) << k.what;
    // The channel was set back to 0 by hand, so the record looks valid at a glance; the library
    // must know for itself that the file is closed.
    EXPECT_EQ(HOST_CARD_RESULT_FATAL, hostCardReadAsync(&closed, buf_.bytes, 8192, 0, OnDone));
    hostOsControlDeliver();
    EXPECT_TRUE(g_calls.done.empty());

    HostCardFileInfo max;
    Create(maxName.c_str(), kSector, &max);  // 32 characters are allowed
    ASSERT_EQ(0, hostCardOpen(0, maxName.c_str(), &max));
    EXPECT_EQ(HOST_CARD_RESULT_NAME_TOO_LONG, hostCardOpen(0, longName.c_str(), &max));
    EXPECT_EQ(HOST_CARD_RESULT_NO_FILE, hostCardOpen(0, "none", &max));
    EXPECT_EQ(0, hostCardUnmount(0));
    // After the unmount a name lookup and a transfer on the file that was still open both give
    // NO_CARD.
    EXPECT_EQ(HOST_CARD_RESULT_NO_CARD, hostCardOpen(0, "save", &max));
    EXPECT_EQ(HOST_CARD_RESULT_NO_CARD, hostCardWriteAsync(&info, buf_.bytes, 8192, 0, OnDone));
}

TEST_F(Card, FullCardRefusesNewFilesUntilSpaceIsFreed) {
    Mount();
    HostCardFileInfo info;
    Create("old", kSector, &info);
    ASSERT_EQ(0, hostCardClose(&info));
    // blocks and entries cap what the card reports as free. Entries count first: with both at 0
    // the result is NO_ENTRY, and INSUFFICIENT_SPACE comes only when an entry is left.
    struct Case {
        int32_t blocks, entries, create;
    } cases[] = {
        {0, 0, HOST_CARD_RESULT_NO_ENTRY},
        {0, 5, HOST_CARD_RESULT_INSUFFICIENT_SPACE},
        {5, 0, HOST_CARD_RESULT_NO_ENTRY},
        {1, 1, 0},
    };
    EXPECT_EQ(0, hostCardUnmount(0));
    for (const Case& k : cases) {
        hostCardControlSetFull(0, k.blocks, k.entries);
        hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);  // the cap stays with the card
        Mount();
        int32_t bytes = -1, files = -1;
        ASSERT_EQ(0, hostCardFreeBlocks(0, &bytes, &files));
        EXPECT_EQ(k.blocks * 8192, bytes);
        EXPECT_EQ(k.entries, files);
        EXPECT_EQ(k.create, hostCardCreateAsync(0, "new", kSector, &info, OnDone));
        hostOsControlDeliver();
        // Here the create succeeded and used the one block and entry. This is the last case, so
        // the card is simply left mounted.
        if (k.create == 0) continue;
        // Deleting the old file gives its block and entry back.
        ASSERT_EQ(0, hostCardDeleteAsync(0, "old", OnDone));
        ASSERT_EQ(0, Complete());
        ASSERT_EQ(0, hostCardFreeBlocks(0, &bytes, &files));
        EXPECT_EQ((k.blocks + 1) * 8192, bytes);
        EXPECT_EQ(k.entries + 1, files);
        // Uses up the block and entry just given back and restores "old", so the next case starts
        // from the same card content.
        ASSERT_EQ(0, hostCardCreateAsync(0, "old", kSector, &info, OnDone));
        ASSERT_EQ(0, Complete());
        ASSERT_EQ(0, hostCardClose(&info));
        EXPECT_EQ(0, hostCardUnmount(0));
    }
}

TEST_F(Card, OtherGamesFilesAreSeenButNotTouched) {
    std::vector<uint8_t> data(kSector, 0x33);
    // Files are put on the card before the mount and without the library, as another game would
    // have left them. The second one is this game's own, and passing null for its data is
    // accepted.
    int32_t foreign = hostCardControlAddFile(0, "Saved Game and Options", kOtherGame, kMaker, data.data(), kSector);
    ASSERT_GE(foreign, 0);
    int32_t temp = hostCardControlAddFile(0, "~Saved Game and Options", kGame, kMaker, nullptr, kSector);
    ASSERT_GE(temp, 0);
    Mount();

    HostCardStat st;
    ASSERT_EQ(0, hostCardGetStatus(0, foreign, &st));
    EXPECT_EQ(0, std::memcmp(st.gameCode, kOtherGame, 4));
    HostCardFileInfo info;
    // By name the foreign file does not exist for this game, although the status call can see it
    // by number. Acting on it by number is refused with NO_PERMISSION.
    EXPECT_EQ(HOST_CARD_RESULT_NO_FILE, hostCardOpen(0, "Saved Game and Options", &info));
    EXPECT_EQ(HOST_CARD_RESULT_NO_PERMISSION, hostCardFastDeleteAsync(0, foreign, OnDone));
    EXPECT_EQ(HOST_CARD_RESULT_NO_PERMISSION, hostCardSetStatusAsync(0, foreign, &st, OnDone));

    // The left-over copy of this game is opened, then renamed to the final name, which the other
    // game's file of that name does not block.
    ASSERT_EQ(0, hostCardOpen(0, "~Saved Game and Options", &info));
    EXPECT_EQ(temp, info.fileNo);
    ASSERT_EQ(0, hostCardClose(&info));
    ASSERT_EQ(0, hostCardRenameAsync(0, "~Saved Game and Options", "Saved Game and Options", OnDone));
    EXPECT_EQ(0, Complete());
    ASSERT_EQ(0, hostCardOpen(0, "Saved Game and Options", &info));
    // A rename keeps the file number, so the fast delete below, which takes a number, removes this
    // game's file and not the foreign one of the same name.
    EXPECT_EQ(temp, info.fileNo);
    ASSERT_EQ(0, hostCardClose(&info));
    ASSERT_EQ(0, hostCardFastDeleteAsync(0, temp, OnDone));
    EXPECT_EQ(0, Complete());
    EXPECT_EQ(1, hostCardControlFileCount(0));
    // One file is left, and its bytes are still the 0x33 it was added with: neither the rename nor
    // the delete touched it.
    EXPECT_EQ(std::vector<uint8_t>(data), FileBytes(0, "Saved Game and Options"));
    EXPECT_EQ(0, hostCardUnmount(0));
}

TEST_F(Card, PullOutBetweenIssueAndCompletionKeepsOnlyThePartialWrite) {
    // Nothing, part of a sector, one whole sector, and more than the write itself. The last is
    // capped at the 16,384 bytes written, so the file is then entirely new.
    for (int32_t partial : {0, 100, 8192, 3 * 8192}) {
        SCOPED_TRACE(partial);
        HostCardFileInfo info;
        FreshCardWithSave(2 * kSector, 0x11, &info);

        std::memset(buf_.bytes, 0x22, 2 * kSector);
        // The count plus one is the call made next, here the write. The call is still accepted
        // with 0; the loss shows at once in the mount state, but both callbacks wait for the
        // delivery.
        hostCardControlPullOutDuringCall(0, hostCardControlCallCount(0) + 1, partial);
        ASSERT_EQ(0, hostCardWriteAsync(&info, buf_.bytes, 2 * kSector, 0, OnDone));
        EXPECT_FALSE(hostCardControlMountStats(0).mounted);
        EXPECT_TRUE(g_calls.order.empty());
        hostOsControlDeliver();
        EXPECT_EQ((std::vector<char>{'d', 'c'}), g_calls.order);  // detach first
        EXPECT_EQ(std::vector<int32_t>{HOST_CARD_RESULT_NO_CARD}, g_calls.detach);
        EXPECT_EQ(std::vector<int32_t>{HOST_CARD_RESULT_NO_CARD}, g_calls.done);

        std::vector<uint8_t> bytes = FileBytes(0, "save");
        ASSERT_EQ(2 * kSector, bytes.size());
        // Bytes below kept must be new and the others old: for 100, bytes 0 to 99 are 0x22 and the
        // rest 0x11.
        int32_t kept = partial < int32_t(2 * kSector) ? partial : int32_t(2 * kSector);
        for (int32_t i = 0; i < int32_t(bytes.size()); ++i)
            ASSERT_EQ(i < kept ? 0x22 : 0x11, bytes[size_t(i)]) << i;
        EXPECT_EQ(HOST_CARD_RESULT_NO_CARD, hostCardGetResultCode(0));
        // The pull-out has already ended the mount, so an unmount afterwards finds no card.
        EXPECT_EQ(HOST_CARD_RESULT_NO_CARD, hostCardUnmount(0));

        // Back in the slot, the card holds what the image kept.
        hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
        EXPECT_EQ(bytes, FileBytes(0, "save"));
    }
}

// Records the result, then issues the next call from inside the callback, as the drive does.
std::vector<int32_t> g_nextIssue;
void OnDoneThenCheck(int32_t channel, int32_t result) {
    OnDone(channel, result);
    // The result of issuing is kept on its own, since a refused call never reaches OnDone and
    // would leave no trace in g_calls.
    g_nextIssue.push_back(hostCardCheckAsync(channel, OnDone));
}

TEST_F(Card, PullOutBeforeOrAfterACall) {
    // Before the call, the write is refused, only the detach comes, and the file stays 0x11. After
    // the call, the write counts in full: its completion comes first, then the detach, and the
    // file is 0x22.
    struct Case {
        bool before;
        int32_t writeIssue;
        std::vector<char> order;
        uint8_t kept;
    } cases[] = {
        {true, HOST_CARD_RESULT_NO_CARD, {'d'}, 0x11},
        {false, 0, {'c', 'd'}, 0x22},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.before);
        HostCardFileInfo info;
        FreshCardWithSave(kSector, 0x11, &info);
        g_nextIssue.clear();

        // The number of the call about to be made. Both kinds of pull-out name it by this number,
        // so no card call may be added between here and the write.
        int32_t call = hostCardControlCallCount(0) + 1;
        if (k.before) hostCardControlPullOutBeforeCall(0, call);
        else hostCardControlPullOutAfterCall(0, call);
        std::memset(buf_.bytes, 0x22, kSector);
        EXPECT_EQ(k.writeIssue, hostCardWriteAsync(&info, buf_.bytes, kSector, 0, OnDoneThenCheck));
        hostOsControlDeliver();
        EXPECT_EQ(k.order, g_calls.order);
        if (k.writeIssue == 0) {
            // The write took effect and its callback says so; the call it makes finds no card.
            EXPECT_EQ(std::vector<int32_t>{0}, g_calls.done);
            EXPECT_EQ(std::vector<int32_t>{HOST_CARD_RESULT_NO_CARD}, g_nextIssue);
        }
        EXPECT_EQ(k.kept, FileBytes(0, "save")[0]);
        EXPECT_FALSE(hostCardControlMountStats(0).mounted);
    }
}

TEST_F(Card, PowerLossKeepsTheImageOfThatMoment) {
    UseFolder();
    // Set again after UseFolder so that the card is stored in the folder; the later part of the
    // test reads it back from there.
    hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
    Mount();
    HostCardFileInfo info;
    Create("save", kSector, &info);
    Write(&info, 0x11, kSector, 0);
    // The two calls counted are the create and the rename. The third, for "later", must already
    // find no card, and its file must not be in the image.
    hostCardControlPowerLossAfterCall(0, hostCardControlCallCount(0) + 2);  // after the rename
    ASSERT_EQ(0, hostCardCreateAsync(0, "~save", kSector, &info, OnDone));  // call +1
    hostOsControlDeliver();
    ASSERT_EQ(0, hostCardRenameAsync(0, "save", "old", OnDone));            // call +2
    hostOsControlDeliver();
    EXPECT_EQ(HOST_CARD_RESULT_NO_CARD, hostCardCreateAsync(0, "later", kSector, &info, OnDone));
    EXPECT_EQ(0, hostCardProbe(0));
    EXPECT_EQ(1u, g_calls.detach.size());

    // A later start of the program finds the card as it was after the rename.
    hostCardControlReset();
    // The reset stands for a new start, so the folder has to be named again before the power is
    // restored and the image is looked at.
    hostCardSetImageFolder(folder_.c_str());
    hostCardControlRestorePower(0);
    // Two files and not three: the left-over "~save" and the renamed "old", which still has the
    // 0x11 written before the loss.
    EXPECT_EQ(2, hostCardControlFileCount(0));
    EXPECT_GE(hostCardControlFindFile(0, "old", kGame, kMaker), 0);
    EXPECT_GE(hostCardControlFindFile(0, "~save", kGame, kMaker), 0);
    EXPECT_EQ(0x11, FileBytes(0, "old")[0]);
}

// A replacement done straight on the library, one call after the other, and the repair a later
// mount makes: together they must leave the old or the new file whatever call the card is lost at.
class CardSweep : public Card {
protected:
    // Two sectors, so that a partial write can end inside the file and leave a real mixture of old
    // and new bytes in the copy.
    static constexpr uint32_t kSize = 2 * kSector;

    // Waits for an accepted asynchronous call; the result of a call that did not complete is -3.
    int32_t Wait(int32_t issued) {
        // A refusal at issue is passed on without a delivery, because no callback will come for
        // it.
        if (issued != 0) return issued;
        int32_t r = Complete();
        return r == kNoCallback ? HOST_CARD_RESULT_NO_CARD : r;
    }
    // Runs the replacement; true when every call succeeded.
    bool Replace() {
        HostCardFileInfo old, copy;
        int32_t bytes, files;
        HostCardStat st;
        std::memset(buf_.bytes, 0x22, kSize);
        // The && chain stops at the first failure, so nothing is issued after a lost call. The
        // order carries the guarantee: the copy is complete and closed before the old file is
        // deleted, and the rename comes last, so a whole file exists at any moment. st.fileName +
        // 1 drops the '~', turning "~save" into "save".
        return hostCardProbeEx(0, nullptr, nullptr) == 0 &&
               Wait(hostCardMountAsync(0, work_, OnDetach, OnDone)) == 0 &&
               Wait(hostCardCheckAsync(0, OnDone)) == 0 && hostCardFreeBlocks(0, &bytes, &files) == 0 &&
               hostCardOpen(0, "save", &old) == 0 && hostCardClose(&old) == 0 &&
               Wait(hostCardCreateAsync(0, "~save", kSize, &copy, OnDone)) == 0 &&
               Wait(hostCardWriteAsync(&copy, buf_.bytes, kSize, 0, OnDone)) == 0 &&
               hostCardClose(&copy) == 0 && Wait(hostCardFastDeleteAsync(0, old.fileNo, OnDone)) == 0 &&
               hostCardGetStatus(0, copy.fileNo, &st) == 0 &&
               Wait(hostCardRenameAsync(0, st.fileName, st.fileName + 1, OnDone)) == 0 &&
               hostCardUnmount(0) == 0;
    }
    // Finishes or drops every left-over copy of this game.
    void Repair() {
        ASSERT_EQ(0, Wait(hostCardMountAsync(0, work_, OnDetach, OnDone)));
        for (int32_t no = 0; no < HOST_CARD_MAX_FILES; ++no) {
            HostCardStat st;
            // Entry numbers without a file give an error and are passed over, as are files whose
            // names do not begin with '~'.
            if (hostCardGetStatus(0, no, &st) != 0 || st.fileName[0] != '~') continue;
            // Another game's file may start with '~' as well; only files with both codes of this
            // game are finished or deleted.
            if (std::memcmp(st.gameCode, kGame, 4) != 0 || std::memcmp(st.makerCode, kMaker, 2) != 0) continue;
            HostCardFileInfo f;
            // The final name decides. If "save" is still there, the copy may be only partly
            // written and is deleted. If it is gone, the old file was deleted, which Replace does
            // only after a complete write, so the copy is renamed.
            int32_t r = hostCardOpen(0, st.fileName + 1, &f);
            if (r == 0) {
                ASSERT_EQ(0, hostCardClose(&f));
                ASSERT_EQ(0, Wait(hostCardDeleteAsync(0, st.fileName, OnDone)));
            } else {
                ASSERT_EQ(HOST_CARD_RESULT_NO_FILE, r);
                ASSERT_EQ(0, Wait(hostCardRenameAsync(0, st.fileName, st.fileName + 1, OnDone)));
            }
        }
        ASSERT_EQ(0, hostCardUnmount(0));
    }
    // The card holds one file "save" of this game, all old or all new; returns its fill byte.
    uint8_t SaveContent() {
        // Exactly one file also means that Repair left no "~save" behind.
        EXPECT_EQ(1, hostCardControlFileCount(0));
        std::vector<uint8_t> bytes = FileBytes(0, "save");
        EXPECT_EQ(kSize, bytes.size());
        // An empty file is answered here because bytes[0] below would not exist. 0 is neither fill
        // value, so the sweep rejects it, just as it rejects the mixture found by the loop.
        if (bytes.empty()) return 0;
        for (uint8_t b : bytes)
            if (b != bytes[0]) return 0;
        return bytes[0];
    }
    void Prepare() {
        HostCardFileInfo info;
        FreshCardWithSave(kSize, 0x11, &info);
        ASSERT_EQ(0, hostCardClose(&info));
        ASSERT_EQ(0, hostCardUnmount(0));
        // Making the card has used calls of its own. With the counters at 0, call k in the sweep
        // is the k-th call of Replace.
        hostCardControlResetCounters(0);
        g_calls = Calls{};
    }
};

TEST_F(CardSweep, EveryLostCallLeavesTheOldOrTheNewFile) {
    Prepare();
    // A first run without a fault shows that the replacement works and counts its calls, which
    // sets the range of the sweep.
    ASSERT_TRUE(Replace());
    EXPECT_EQ(0x22, SaveContent());
    const int32_t calls = hostCardControlCallCount(0);
    // Probe, mount, check, free blocks, open, close, create, write, close, delete, status, rename
    // and unmount. A change to Replace changes this number.
    ASSERT_EQ(13, calls);

    enum Fault { kBefore, kDuring, kAfter, kPower };
    for (Fault fault : {kBefore, kDuring, kAfter, kPower}) {
        bool sawOld = false, sawNew = false;
        for (int32_t k = 1; k <= calls; ++k) {
            SCOPED_TRACE(testing::Message() << "fault " << fault << " at call " << k);
            Prepare();
            switch (fault) {
            case kBefore: hostCardControlPullOutBeforeCall(0, k); break;
            // 8197 bytes, five into the second sector, so the copy is cut in the middle of a
            // sector. The length matters only for the write.
            case kDuring: hostCardControlPullOutDuringCall(0, k, int32_t(kSize / 2) + 5); break;
            case kAfter: hostCardControlPullOutAfterCall(0, k); break;
            case kPower: hostCardControlPowerLossAfterCall(0, k); break;
            }
            bool completed = Replace();
            // When Replace stops early, the detach or a completion may still be queued; it must
            // not run into the repair that follows.
            hostOsControlDeliver();
            // The replacement only fails because the card is gone (a pull-out "during" a
            // synchronous call never happens).
            EXPECT_TRUE(completed || hostCardProbe(0) == 0);
            // If the replacement completed in spite of a "during" fault, the call was a
            // synchronous one and the card must still be in the slot.
            EXPECT_TRUE(fault != kDuring || !completed || hostCardProbe(0) == 1);
            // Holds either way: a completed run has unmounted the card itself, and a lost card is
            // no longer mounted.
            EXPECT_FALSE(hostCardControlMountStats(0).mounted);
            if (fault == kPower) hostCardControlRestorePower(0);
            else hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
            Repair();
            uint8_t content = SaveContent();
            EXPECT_TRUE(content == 0x11 || content == 0x22) << int(content);
            // The turning point is call 10, the delete. A card lost before it gives the old file,
            // a card lost after it the new one. Seeing both for a fault shows that the sweep
            // really crossed that point.
            sawOld |= content == 0x11;
            sawNew |= content == 0x22;
            hostCardControlResetCounters(0);
        }
        EXPECT_TRUE(sawOld);
        EXPECT_TRUE(sawNew);
    }
}

TEST_F(Card, OverridesHitTheirOccurrenceAndPhase) {
    Mount();
    HostCardFileInfo info;
    Create("save", kSector, &info);
    // Occurrences are counted per kind of call from here, so the write below is number 1 and the
    // override hits the second.
    hostCardControlResetCounters(0);
    hostCardControlOverride(0, HOST_CARD_CALL_WRITE, 2, HOST_CARD_AT_COMPLETION, HOST_CARD_RESULT_IO_ERROR);
    hostCardControlOverride(0, HOST_CARD_CALL_OPEN, 1, HOST_CARD_AT_ISSUE, HOST_CARD_RESULT_NO_PERMISSION);
    Write(&info, 0x01, kSector, 0);
    std::memset(buf_.bytes, 0x02, kSector);
    // Accepted with 0, since this fault belongs to the completion. The override on the open works
    // the other way: it is returned at issue, and the second open goes through.
    ASSERT_EQ(0, hostCardWriteAsync(&info, buf_.bytes, kSector, 0, OnDone));
    EXPECT_EQ(HOST_CARD_RESULT_IO_ERROR, Complete());
    EXPECT_EQ(0x01, FileBytes(0, "save")[0]);  // the failed write had no effect
    Write(&info, 0x03, kSector, 0);
    EXPECT_EQ(0x03, FileBytes(0, "save")[0]);

    HostCardFileInfo other;
    EXPECT_EQ(HOST_CARD_RESULT_NO_PERMISSION, hostCardOpen(0, "save", &other));
    EXPECT_EQ(0, hostCardOpen(0, "save", &other));

    // The log holds every call and completion with its number.
    ASSERT_GE(hostCardControlLogCount(0), 7);
    // A write makes two entries, one at issue and one at completion. Entries 0 and 1 are the first
    // write, so entry 3 is the completion of the second.
    HostCardLogEntry e = hostCardControlLogEntry(0, 3);
    EXPECT_EQ(HOST_CARD_CALL_WRITE, e.call);
    EXPECT_EQ(HOST_CARD_AT_COMPLETION, e.phase);
    EXPECT_EQ(2, e.index);
    EXPECT_EQ(HOST_CARD_RESULT_IO_ERROR, e.result);
    // Three writes and two opens. FileBytes goes through the control functions and is not counted.
    EXPECT_EQ(5, hostCardControlCallCount(0));
}

TEST_F(Card, WorkQueuedBeforeAResetIsIgnored) {
    // The mount is left pending on purpose. After the reset its queued work still reaches the next
    // delivery point, where it must neither call OnDone nor touch the new state.
    ASSERT_EQ(0, hostCardMountAsync(0, work_, OnDetach, OnDone));
    hostCardControlReset();
    hostOsControlDeliver();
    EXPECT_TRUE(g_calls.done.empty());
    EXPECT_FALSE(hostCardControlPending(0));
}

TEST_F(Card, ImageFileIsReplacedWholeAndReadBack) {
    std::string folder = UseFolder();
    hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
    std::string path = hostCardControlImagePath(0);
    EXPECT_EQ(folder + "/card_a.img", path);
    EXPECT_TRUE(std::filesystem::exists(path));  // a new card is stored at once
    Mount();
    HostCardFileInfo info;
    Create("save", kSector, &info);
    Write(&info, 0x5A, kSector, 0);
    // The new image is written under this name and then takes the old one's place, so after a
    // finished write it is gone.
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    // A half-written new image left by a host crash does not matter: the old one is whole.
    { std::ofstream(path + ".new") << "torn"; }
    hostCardControlReset();
    hostCardSetImageFolder(folder.c_str());
    hostCardInsertCards(1);  // as the program starts: slot A only
    EXPECT_EQ(1, hostCardProbe(0));
    EXPECT_EQ(0, hostCardProbe(1));
    // The content comes from the disk alone, as the reset has cleared the state in memory.
    EXPECT_EQ(0x5A, FileBytes(0, "save")[0]);

    // A damaged image reads as a broken card and stays on disk until the card is formatted.
    std::vector<char> bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // One flipped bit inside the first file's entry. The length stays the same, so the damage has
    // to be found from the content.
    bytes[40] ^= 1;
    { std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size())); }
    hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
    ASSERT_EQ(0, hostCardMountAsync(0, work_, OnDetach, OnDone));
    EXPECT_EQ(HOST_CARD_RESULT_BROKEN, Complete());
    // The failed mount must not have replaced the file by a fresh card's image, which would
    // destroy data that might still be recovered.
    EXPECT_EQ(bytes.size(), std::filesystem::file_size(path));
    ASSERT_EQ(0, hostCardFormatAsync(0, OnDone));
    EXPECT_EQ(0, Complete());
    EXPECT_EQ(0, hostCardUnmount(0));
    // Inserting the card again reads the image back: the format has replaced the damaged one by a
    // sound, empty card.
    hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
    Mount();
    EXPECT_EQ(0, hostCardControlFileCount(0));
    EXPECT_EQ(0, hostCardUnmount(0));
}

TEST_F(Card, NewCardGeometryAndSlotsAreSeparate) {
    // A sector of 4096 bytes and a card without blocks are both refused. Neither may leave a card
    // behind in slot B.
    EXPECT_EQ(HOST_CARD_RESULT_FATAL, hostCardControlNewCard(1, 59, 4096));
    EXPECT_EQ(HOST_CARD_RESULT_FATAL, hostCardControlNewCard(1, 0, 8192));
    ASSERT_EQ(0, hostCardControlNewCard(1, 123, 16384));
    int32_t mem = 0, sector = 0;
    ASSERT_EQ(0, hostCardProbeEx(1, &mem, &sector));
    EXPECT_EQ(16384, sector);
    EXPECT_EQ(16, mem);  // (123 + 5) blocks of 16 KiB
    Mount(1);
    uint32_t size = 0;
    EXPECT_EQ(0, hostCardGetSectorSize(1, &size));
    EXPECT_EQ(16384u, size);
    HostCardFileInfo info;
    // One default sector is only half of this card's 16,384-byte sector, so the size is refused.
    // Limits follow the card and not the constant.
    EXPECT_EQ(HOST_CARD_RESULT_FATAL, hostCardCreateAsync(1, "x", 8192, &info, OnDone));
    // Slot A is untouched by slot B's calls.
    EXPECT_FALSE(hostCardControlMountStats(0).mounted);
    EXPECT_EQ(0, hostCardControlCallCount(0));
    EXPECT_EQ(0, hostCardUnmount(1));
}

// Works on the image format alone, without slots or callbacks. Files 3 and 9 leave gaps in the
// numbering, which the round trip has to keep.
TEST(CardImage, ParserRefusesEveryDamage) {
    hostcard::Card card;
    card.files[3].used = true;
    std::strcpy(card.files[3].name, "Saved Game and Options");
    std::memcpy(card.files[3].gameCode, kGame, 4);
    card.files[3].iconAddr = 64;
    card.files[3].data.assign(2 * kSector, 7);
    card.files[9].used = true;
    // The longest name fills its 32 characters, so the parser has to add the terminator itself;
    // the strlen check below proves that it does.
    std::memset(card.files[9].name, 'x', 32);  // a name of exactly 32 characters
    card.files[9].data.assign(kSector, 9);
    std::vector<uint8_t> image = hostcard::SerializeCard(card);

    hostcard::Card back;
    ASSERT_TRUE(hostcard::ParseCardImage(image.data(), image.size(), back));
    // Comparing the serialised bytes covers the fields that are not checked one by one.
    EXPECT_EQ(image, hostcard::SerializeCard(back));
    EXPECT_EQ(32u, std::strlen(back.files[9].name));
    EXPECT_EQ(64u, back.files[3].iconAddr);

    // Damage that keeps the hash right must be caught by the field checks.
    auto rehash = [](std::vector<uint8_t>& v) {
        // The last four bytes are a big-endian hash of the bytes before them. It is renewed after
        // the damage so that the image is not refused for its hash alone.
        WriteBE32(v.data() + v.size() - 4, hostcard::ImageHash(v.data(), v.size() - 4));
    };
    // The offsets follow the layout: sector size at 12, blocks at 16, encoding at 20, file count
    // at 22, then 64-byte entries from 24 with the number at 0, the name at 4 and the length at
    // 56. The two files use three blocks, so a card of 2 is too small, and the second entry at 24
    // + 64 gets the number 3 twice.
    struct Case {
        const char* what;
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"magic", [](std::vector<uint8_t>& v) { v[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& v) { v[11] = 2; }},
        {"sector size", [](std::vector<uint8_t>& v) { WriteBE32(v.data() + 12, 12000); }},
        {"no blocks", [](std::vector<uint8_t>& v) { WriteBE32(v.data() + 16, 0); }},
        {"too few blocks", [](std::vector<uint8_t>& v) { WriteBE32(v.data() + 16, 2); }},
        {"count", [](std::vector<uint8_t>& v) { WriteBE16(v.data() + 22, 3); }},
        {"count above 127", [](std::vector<uint8_t>& v) { WriteBE16(v.data() + 22, 128); }},
        {"file number", [](std::vector<uint8_t>& v) { WriteBE16(v.data() + 24, 127); }},
        {"duplicate number", [](std::vector<uint8_t>& v) { WriteBE16(v.data() + 24 + 64, 3); }},
        {"length", [](std::vector<uint8_t>& v) { WriteBE32(v.data() + 24 + 56, 8191); }},
        {"length beyond", [](std::vector<uint8_t>& v) { WriteBE32(v.data() + 24 + 56, 4 * 8192); }},
        {"junk after name", [](std::vector<uint8_t>& v) { v[24 + 4 + 30] = 'z'; }},
        {"encoding", [](std::vector<uint8_t>& v) { v[20] = 2; }},
    };
    for (const Case& k : cases) {
        // Each case damages its own copy, so a refusal comes from one change only.
        std::vector<uint8_t> bad = image;
        k.damage(bad);
        rehash(bad);
        EXPECT_FALSE(hostcard::ParseCardImage(bad.data(), bad.size(), back)) << k.what;
    }
    std::vector<uint8_t> bad = image;
    // No new hash this time, so the hash check has to catch the changed bit.
    bad[100] ^= 0x40;
    EXPECT_FALSE(hostcard::ParseCardImage(bad.data(), bad.size(), back)) << "hash";
    // Empty, one byte short of the 28 that header and hash need, and one byte short of the whole.
    // The first two must be refused before the end is looked for, as the hash would lie outside
    // the data.
    for (size_t n : {size_t(0), size_t(27), image.size() - 1})
        EXPECT_FALSE(hostcard::ParseCardImage(image.data(), n, back)) << "truncated to " << n;
}

}  // namespace
