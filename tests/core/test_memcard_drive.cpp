// Memory-card drive over the host card: saves with their header block, replacement through a
// copy, writing in place, reads, searches, destroy and format, the media record for every kind of
// card, refusals, and a sweep of pull-outs and power losses over every card call of a save.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "card_control.h"
#include "core_test_support.h"
#include "orvFile.h"
#include "orvFileSystem.h"
#include "orvGcnMemcardDrive.h"
#include "orvGcnMemcardHeader.h"
#include "orvPlatform.h"
#include "os_control.h"
#include "platform/tpl_builder.h"
#include "support/scripted_drive.h"
#include "support/temp_folder.h"

namespace {

// Runs the memory-card drive against the host's card, from the file interface down to the single
// card call. Requests move only while Spin alternates the file service with the host's
// completions, so a test issues a request, spins and then reads the result. A save is written
// under a "~" name, one header sector and then the data, and its close swaps it in; the next mount
// finishes or drops a copy left behind. The host controls arrange faults, log calls and show the
// card's raw files, so what the drive reports can be held against what the card contains.
constexpr int kAlloc = 2;
// One card sector, which is also the data size of a save. Transfers have to start on a sector and
// cover whole ones.
constexpr unsigned int kSave = 8192;
const char* const kName = "Saved Game and Options";
// The name a save is written under until its close renames it to the final one.
const char* const kCopy = "~Saved Game and Options";

// Card transfers need a buffer aligned on 32 bytes. The block is twice a save long, so the refused
// transfer that starts 16 bytes in still lies inside it.
struct alignas(32) Block {
    uint8_t bytes[2 * kSave];
};

// Builds the least the header generator accepts: the mark, a picture from byte 32 on and a short
// name. The picture bytes step by 5 and wrap, so byte 50 is 251 and byte 51 is 0; a picture copied
// from the wrong place does not match.
std::vector<uint8_t> BannerFile() {
    std::vector<uint8_t> b(ORV_MEMCARD_BANNER_FILE, 0);
    std::memcpy(b.data(), "BNR1", 4);
    for (uint32_t i = 0; i < ORV_MEMCARD_BANNER_PICTURE_BYTES; ++i) b[32 + i] = static_cast<uint8_t>(i * 5 + 1);
    std::memcpy(b.data() + ORV_MEMCARD_BANNER_SHORT_NAME, "Zentriverse", 11);
    return b;
}

// One byte short of a banner file, with all else intact, so that the length alone makes it fail.
std::vector<uint8_t> ShortBanner() {
    std::vector<uint8_t> b = BannerFile();
    b.pop_back();
    return b;
}

std::vector<uint8_t> IconFile() { return tpltest::Build({{32, 32, HOST_TPL_FORMAT_CI8, 256}}).bytes; }

// Joins the real memory-card drive to a scripted disc drive and a host card in a temporary folder.
// Save and Load act as the game does, through one drive handle that Drive opens on first use,
// while CardFile and the helpers built on it read the card without the drive.
class MemcardDrive : public ::testing::Test {
protected:
    void SetUp() override {
        for (int id = 0; id <= kAlloc; ++id) TestAllocator::Registered(id);
        hostOsControlSetVirtualTime(true);
        // Completions still waiting from earlier work are delivered before the reset, so that none
        // arrives in the new card's state.
        hostOsControlDeliver();
        hostCardControlReset();
        hostCardSetImageFolder(folder_.Path("cards").c_str());
        hostCardControlSetDurableWrites(false);
        hostCardControlNewCard(0, HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
        // These statics outlive a drive. A busy flag left set would make later card operations
        // answer "not started" and be retried without end.
        orvGcnMemcardDrive::s_Busy = false;
        orvGcnMemcardDrive::s_ActiveDrive = nullptr;

        orvPlatformInitialize();
        IOrvGcnMemcardInformation* info = nullptr;
        orvPlatformGcnMemcardInformationCreate(&info, 0);
        info->SetComment("Zentriverse Save Game");
        info->SetIconTplFile(iconName.c_str());
        orvPlatformGet()->SetMemoryCardInformation(info);
        // The platform keeps the record, and a test can fetch it again and change it; only the
        // reference taken here is given up.
        info->Release();

        // The disc's files are read from the members when the drive is made, not when the test
        // sets them. A test that changes banner or icon must therefore start a new file system. An
        // empty vector means that the file is not on the disc.
        ScriptedDrive::s_OnCreate = [this](ScriptedDrive& d) {
            if (std::strcmp(d.GetName(), "DVD:") != 0) return;
            // A file is added with and without a leading backslash, so it is found under either
            // form of its name.
            for (const char* prefix : {"", "\\"}) {
                if (!banner.empty()) d.AddFile(std::string(prefix) + "opening.bnr", banner);
                if (!icon.empty()) d.AddFile(std::string(prefix) + "icon.tpl", icon);
            }
        };
        orvFileSystem::s_DVDDriveFactory = ScriptedDrive::Factory;
        orvFileSystem::s_MemcardDriveFactory = orvGcnMemcardDriveFactory;
        orvFileInitialize(100, 38, kAlloc);
    }
    void TearDown() override {
        // The handle goes first and the queue then gets time to run its last closes. The file
        // system and the platform follow, and only after both are down can the allocator and mount
        // counts be final.
        if (drive_) drive_->Release();
        Spin();
        orvFileTerminate();
        ScriptedDrive::Uninstall();
        orvPlatformTerminate();
        EXPECT_EQ(0, TestAllocator::Registered(1).Live());  // header blocks, buffers, searches
        HostCardMountStats stats = hostCardControlMountStats(0);
        EXPECT_FALSE(stats.mounted);
        // A stray unmount is one without a mount to match it, so the two checks together ask for
        // balanced mounts.
        EXPECT_EQ(0, stats.strayUnmounts);
        hostOsControlDeliver();
        hostCardControlReset();
    }

    // A completion delivered at the end of a turn is taken up by the service in the next one, so
    // an operation made of several card calls needs several turns.
    void Spin(int turns = 40) {
        for (int i = 0; i < turns; ++i) {
            orvFileService();
            hostOsControlDeliver();
        }
    }
    IOrvDrive* Drive() {
        if (!drive_) {
            orvDriveOpen(&drive_, "MEMCARDCHANNELA:", orvFilePriority_1, kAlloc);
            // New files get room for one sector of data. The drive adds its header sector, so a
            // save takes 16384 bytes on the card.
            drive_->SetFileCreationSize(kSave);
        }
        return drive_;
    }
    // Gives the drive behind the handle, for its error text, media record and direct calls. The
    // reference is given back at once, so the pointer stays good only while something else, as a
    // rule drive_, holds the drive.
    orvGcnMemcardDrive* Low() {
        orvDrive* d = nullptr;
        orvFileSystem::GetDrive(&d, "MEMCARDCHANNELA:", kAlloc);
        if (d) d->Release();
        return static_cast<orvGcnMemcardDrive*>(d);
    }
    IOrvDrive::MediaInfo Media() {
        IOrvDrive::MediaInfo info{};
        Drive()->GetMediaInfoAsync(&info);
        // The request writes into the local record, so it has to finish before the function
        // returns.
        Spin();
        return info;
    }

    // The game's save: open with flags 3, one sector of data, close. What the saver is told: the
    // open's error, else the write's, else the close's (the drive handle's last error once the
    // close that the release queued has run); 0 when the save is done.
    orvFileError Save(uint8_t fill, orvFileOpenFlags flags = orvFileOpen_Replace) {
        std::memset(data_.bytes, fill, kSave);
        IOrvFile* f = nullptr;
        Drive()->FileOpen(&f, kName, true, flags, orvFilePriority_1, 0, kAlloc, orvMemorySpace_Main);
        Spin();
        orvFileError error = f->GetLastError();
        // A failed open still gives an object. It carries the error and has to be released like an
        // open file.
        if (f->IsOpen()) {
            f->WriteAsync(data_.bytes, kSave, orvMemorySpace_Main);
            Spin();
            error = f->GetLastError();
        }
        f->Release();
        // The release only queues the close. Until the close has run, the new data lies on the
        // card under the copy's name.
        Spin();
        EXPECT_TRUE(Drive()->CheckForCompletion());
        if (error == orvFileError_None) error = Drive()->GetLastError();
        return error;
    }
    // The game's load: open existing, read one sector. The bytes read, or empty.
    std::vector<uint8_t> Load(orvFileError* error = nullptr) {
        IOrvFile* f = nullptr;
        Drive()->FileOpen(&f, kName, false, orvFileOpen_Existing, orvFilePriority_1, 0, kAlloc, orvMemorySpace_Main);
        Spin();
        std::vector<uint8_t> out;
        if (f->IsOpen()) {
            f->ReadAsync(data_.bytes, kSave, orvMemorySpace_Main);
            Spin();
            if (f->GetLastError() == orvFileError_None) out.assign(data_.bytes, data_.bytes + kSave);
        }
        // Read before the release, because the file object holds the error and may be gone
        // afterwards.
        if (error) *error = f->GetLastError();
        f->Release();
        Spin();
        return out;
    }

    // The card's file of that name, whole, or empty.
    std::vector<uint8_t> CardFile(const char* name) {
        int32_t n = hostCardControlFindFile(0, name, nullptr, nullptr);
        if (n < 0) return {};
        std::vector<uint8_t> bytes(64 * 1024);
        int32_t length = hostCardControlReadFile(0, n, bytes.data(), static_cast<uint32_t>(bytes.size()));
        bytes.resize(static_cast<size_t>(length));
        return bytes;
    }
    // Goes through all directory entries instead of searching by name, so that two files of the
    // same name would count as 2.
    int NamedFiles(const char* name) {
        int count = 0;
        for (int32_t n = 0; n < HOST_CARD_MAX_FILES; ++n) {
            HostCardStat stat;
            if (hostCardControlFileStatus(0, n, &stat) == 0 && std::strcmp(stat.fileName, name) == 0) ++count;
        }
        return count;
    }
    // The data part of the save on the card (after its one-sector header), or empty.
    std::vector<uint8_t> SavedData() {
        std::vector<uint8_t> f = CardFile(kName);
        // A file of any size other than header plus data is treated as no save at all.
        if (f.size() != 2 * kSave) return {};
        return std::vector<uint8_t>(f.begin() + kSave, f.end());
    }
    // Renames a file straight through the card library, as an interrupted close leaves it.
    void RenameOnCard(const char* from, const char* to) {
        // Static and aligned, because the card library works in this area for as long as the card
        // is mounted.
        alignas(32) static uint8_t work[HOST_CARD_WORK_AREA_SIZE];
        auto ignore = [](int32_t, int32_t) {};
        ASSERT_EQ(0, hostCardMountAsync(0, work, ignore, ignore));
        // The mount completes only when its interrupt is delivered, and the rename needs a mounted
        // card. The same holds for the rename before the unmount.
        hostOsControlDeliver();
        ASSERT_EQ(0, hostCardRenameAsync(0, from, to, ignore));
        hostOsControlDeliver();
        ASSERT_EQ(0, hostCardUnmount(0));
    }
    static std::vector<uint8_t> Filled(uint8_t fill) { return std::vector<uint8_t>(kSave, fill); }

    TempFolder folder_;
    std::string iconName = "icon.tpl";
    std::vector<uint8_t> banner = BannerFile();
    std::vector<uint8_t> icon = IconFile();
    IOrvDrive* drive_ = nullptr;
    // Save and Load share this buffer. Transfers run in it after the call that starts them, so it
    // must outlive them, and a load overwrites what the last save put there.
    Block data_;
};

TEST_F(MemcardDrive, FirstSaveWritesTheHeaderBlockAndStatus) {
    ASSERT_EQ(orvFileError_None, Save(0x5A));
    EXPECT_EQ(1, NamedFiles(kName));
    EXPECT_EQ(0, NamedFiles(kCopy));
    std::vector<uint8_t> file = CardFile(kName);
    ASSERT_EQ(2 * kSave, file.size());

    orvGcnMemcardIconLayout layout;
    ASSERT_TRUE(orvGcnMemcardLayoutIcons(icon.data(), static_cast<uint32_t>(icon.size()), &layout));
    std::vector<uint8_t> header(layout.blockSize);
    orvGcnMemcardHeaderStatus expected;
    // The expected header comes from the same generator the drive uses. The comparison therefore
    // proves that the block reaches the card's first sector unchanged, while the fields checked
    // after it prove its contents.
    orvGcnMemcardFillHeader(banner.data(), layout, kName, "", 2, 0, header.data(), &expected);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    EXPECT_STREQ(kName, reinterpret_cast<const char*>(file.data() + 32));
    EXPECT_EQ(Filled(0x5A), SavedData());

    HostCardStat stat;
    ASSERT_EQ(0, hostCardControlFileStatus(0, hostCardControlFindFile(0, kName, nullptr, nullptr), &stat));
    EXPECT_EQ(HOST_CARD_BANNER_RGB5A3, stat.bannerFormat);
    EXPECT_EQ(64u, stat.iconAddr);
    EXPECT_EQ(0u, stat.commentAddr);
    EXPECT_EQ(HOST_CARD_ICON_C8, stat.iconFormat);
    EXPECT_EQ(2u, stat.iconSpeed);
    const HostDvdDiscId* id = hostDvdGetCurrentDiscId();
    // The drive marks the file with the disc's game and maker codes, by which searches and the
    // clean-up of copies later tell this game's files from others.
    EXPECT_EQ(0, std::memcmp(stat.gameCode, id->gameCode, 4));
    EXPECT_EQ(0, std::memcmp(stat.makerCode, id->makerCode, 2));

    // The drive hides the header: a read from position 0 gives the first byte of the card file's
    // second sector.
    EXPECT_EQ(Filled(0x5A), Load());
}

TEST_F(MemcardDrive, SecondSaveGoesThroughTheCopy) {
    ASSERT_EQ(orvFileError_None, Save(1));
    // Empties the log so that it shows the second save alone.
    hostCardControlResetCounters(0);
    ASSERT_EQ(orvFileError_None, Save(2));
    bool copyCreated = false;
    // Both ways of saving end with the same file on the card; the rename in the log is what proves
    // that this one went through a copy.
    for (int32_t i = 0; i < hostCardControlLogCount(0); ++i)
        if (hostCardControlLogEntry(0, i).call == HOST_CARD_CALL_RENAME) copyCreated = true;
    EXPECT_TRUE(copyCreated);
    EXPECT_EQ(1, NamedFiles(kName));
    EXPECT_EQ(0, NamedFiles(kCopy));
    EXPECT_EQ(Filled(2), SavedData());
    EXPECT_EQ(Filled(2), Load());
}

TEST_F(MemcardDrive, TooLittleRoomWritesInPlace) {
    ASSERT_EQ(orvFileError_None, Save(1));
    hostCardControlSetFull(0, 2, 1);  // room for the file, not for a copy beside it
    hostCardControlResetCounters(0);
    ASSERT_EQ(orvFileError_None, Save(2));
    // With neither a create nor a rename in the log, the data can only have gone over the old
    // file.
    for (int32_t i = 0; i < hostCardControlLogCount(0); ++i) {
        EXPECT_NE(HOST_CARD_CALL_CREATE, hostCardControlLogEntry(0, i).call);
        EXPECT_NE(HOST_CARD_CALL_RENAME, hostCardControlLogEntry(0, i).call);
    }
    EXPECT_EQ(Filled(2), SavedData());
}

TEST_F(MemcardDrive, FailedCopyKeepsTheOldSave) {
    ASSERT_EQ(orvFileError_None, Save(1));
    hostCardControlResetCounters(0);
    // The fault hits the second write since the counters were reset. The old file has not been
    // touched at that point, so the failed save must leave it whole and take the copy away.
    hostCardControlOverride(0, HOST_CARD_CALL_WRITE, 2, HOST_CARD_AT_COMPLETION, HOST_CARD_RESULT_IO_ERROR);
    EXPECT_NE(orvFileError_None, Save(2));
    EXPECT_EQ(Filled(1), SavedData());
    EXPECT_EQ(0, NamedFiles(kCopy));
}

TEST_F(MemcardDrive, GeneratorFailuresFailTheOpenAndKeepTheSave) {
    ASSERT_EQ(orvFileError_None, Save(1));
    struct Case {
        const char* what;
        std::vector<uint8_t> banner, icon;
        std::string iconName;
    } cases[] = {
        {"no banner", {}, IconFile(), "icon.tpl"},
        {"short banner", ShortBanner(), IconFile(), "icon.tpl"},
        {"not a banner", std::vector<uint8_t>(ORV_MEMCARD_BANNER_FILE, 0), IconFile(), "icon.tpl"},
        {"no icon file", BannerFile(), {}, "icon.tpl"},
        {"no icon name", BannerFile(), IconFile(), ""},
        {"bad icon file", BannerFile(), std::vector<uint8_t>(64, 0x20), "icon.tpl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new file system, so that the disc drive is made again with this case's files.
        if (drive_) drive_->Release();
        // Cleared so that the next Drive call opens a handle on the new file system instead of
        // using the released one.
        drive_ = nullptr;
        Spin();
        orvFileTerminate();
        banner = c.banner;
        icon = c.icon;
        IOrvGcnMemcardInformation* info = nullptr;
        orvPlatformGet()->GetMemoryCardInformation(&info);
        // The record belongs to the platform and outlives the file system, so a case has to set
        // the name even where it is the usual one.
        info->SetIconTplFile(c.iconName.c_str());
        info->Release();
        orvFileInitialize(100, 38, kAlloc);
        // The header is made during the open, so a bad banner or icon fails there, before anything
        // is written to the existing save.
        EXPECT_EQ(orvFileError_Hardware, Save(2));
        EXPECT_EQ(Filled(1), SavedData());
        // Exactly one file: the failed open must not leave a copy beside the save.
        EXPECT_EQ(1, hostCardControlFileCount(0));
    }
}

TEST_F(MemcardDrive, NoMemoryCardInformationFailsTheCreation) {
    orvPlatformGet()->SetMemoryCardInformation(nullptr);
    EXPECT_EQ(orvFileError_Hardware, Save(1));
    EXPECT_EQ(0, hostCardControlFileCount(0));
    // The text names the "~" file, which shows that a first save is created under the copy's name
    // too.
    EXPECT_NE(std::string::npos, std::string(Low()->GetErrorText()).find("Failed to open file ~Saved Game"));
}

// Card files have no folders. One leading slash is dropped and the others turn into underscores,
// so a path with two leading backslashes, "\\x", keeps the second one as "_x".
TEST(MemcardFileSpec, PathsBecomeFlatCardNames) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {{"save\\game", "save_game"}, {"\\save\\game", "save_game"}, {"/a/b", "a_b"},
                 {"\\\\x", "_x"},          {"", ""},                          {"plain", "plain"}};
    for (const Case& c : cases) {
        char out[64];
        ASSERT_TRUE(orvGcnMemcardDrive::BuildFileSpec(c.path, out, sizeof out));
        EXPECT_STREQ(c.name, out);
    }
    char small[4];
    // Four characters and a terminator need 5 bytes where 4 are offered; the name is refused, not
    // cut.
    EXPECT_FALSE(orvGcnMemcardDrive::BuildFileSpec("abcd", small, sizeof small));
}

TEST_F(MemcardDrive, CreateFlagsMakeTheHeaderAndRefuseAnExistingFile) {
    ASSERT_EQ(orvFileError_None, Save(7, orvFileOpen_Create));
    EXPECT_EQ(Filled(7), SavedData());
    EXPECT_EQ(orvFileError_Hardware, Save(8, orvFileOpen_Create));  // the create answers "exists"
    EXPECT_EQ(Filled(7), SavedData());
    orvFileError error;
    hostCardControlNewCard(0, HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
    EXPECT_TRUE(Load(&error).empty());
    EXPECT_EQ(orvFileError_NotFound, error);
}

TEST_F(MemcardDrive, MediaRecordForEveryKindOfCard) {
    IOrvDrive::MediaInfo m = Media();
    EXPECT_EQ(0, m.state);
    EXPECT_EQ(uint32_t{HOST_CARD_DEFAULT_BLOCKS} * kSave, m.freeBytes);
    EXPECT_EQ(uint32_t{HOST_CARD_MAX_FILES}, m.freeEntries);
    EXPECT_STREQ("GCN Memcard A", m.name);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // As the table shows, 0 stands for a usable card, also one that the mount could repair, 1
        // for none, 2 for broken, 3 for another device, 4 for an unsupported sector size, 5 for
        // the wrong encoding and 6 for an input/output error.
        int32_t state;
    } cases[] = {
        {"empty slot", [] { hostCardControlSetSlot(0, HOST_CARD_SLOT_EMPTY); }, 1},
        {"wrong device", [] { hostCardControlSetSlot(0, HOST_CARD_SLOT_WRONG_DEVICE); }, 3},
        {"broken", [] { hostCardControlSetCondition(0, HOST_CARD_CONDITION_BROKEN); }, 2},
        {"wrong encoding", [] { hostCardControlSetCondition(0, HOST_CARD_CONDITION_WRONG_ENCODING); }, 5},
        {"repairable", [] { hostCardControlSetCondition(0, HOST_CARD_CONDITION_REPAIRABLE); }, 0},
        {"probe busy too long", [] { hostCardControlSetProbeBusy(0, 1000); }, 1},
        {"mount i/o error",
         [] { hostCardControlOverride(0, HOST_CARD_CALL_MOUNT, 0, HOST_CARD_AT_COMPLETION, HOST_CARD_RESULT_IO_ERROR); }, 6},
        {"sector size", [] { hostCardControlNewCard(0, 16, 16384); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostOsControlDeliver();
        // The reset drops the last case's slot, condition and overrides. Folder, card and fault
        // then follow in the same order as in SetUp, so a case starts from a sound, empty card.
        hostCardControlReset();
        hostCardSetImageFolder(folder_.Path("cards").c_str());
        hostCardControlNewCard(0, HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
        c.arrange();
        EXPECT_EQ(c.state, Media().state);
        // A mount that fails half-way must leave nothing mounted, or the next operation would
        // start from a held card.
        EXPECT_FALSE(hostCardControlMountStats(0).mounted);
        EXPECT_EQ(0, hostCardControlMountStats(0).strayUnmounts);
    }
}

TEST_F(MemcardDrive, OpenReportsTheMountsOwnFailure) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        orvFileError error;
        int32_t state;
    } cases[] = {
        {"sector size", [] { hostCardControlNewCard(0, 16, 16384); }, orvFileError_UnsupportedMedium, 4},
        {"empty slot", [] { hostCardControlSetSlot(0, HOST_CARD_SLOT_EMPTY); }, orvFileError_NoMedium, 1},
        {"wrong device", [] { hostCardControlSetSlot(0, HOST_CARD_SLOT_WRONG_DEVICE); }, orvFileError_WrongMedium, 3},
        {"full card", [] { hostCardControlSetFull(0, 0, 0); }, orvFileError_OutOfSpace, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostCardControlNewCard(0, HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
        c.arrange();
        EXPECT_EQ(c.error, Save(1));
        // Read from the drive itself, without a new mount, so it is the record that the failed
        // save left. The full card has state 0, because its mount succeeds and only the create
        // fails.
        EXPECT_EQ(c.state, Low()->GetMediaInfo().state);
    }
}

TEST_F(MemcardDrive, FormatRepairsBrokenAndWronglyEncodedCards) {
    for (HostCardCondition condition : {HOST_CARD_CONDITION_BROKEN, HOST_CARD_CONDITION_WRONG_ENCODING}) {
        hostCardControlSetCondition(0, condition);
        EXPECT_NE(0, Media().state);
        Drive()->FormatAsync();
        Spin();
        EXPECT_EQ(orvFileError_None, Drive()->GetLastError());
        // The format must also renew the media record, after which the card takes a save again
        // without a new handle.
        EXPECT_EQ(0, Media().state);
        EXPECT_EQ(orvFileError_None, Save(3));
        EXPECT_EQ(Filled(3), Load());
    }
    hostCardControlSetSlot(0, HOST_CARD_SLOT_EMPTY);
    Drive()->FormatAsync();
    Spin();
    EXPECT_EQ(orvFileError_NoMedium, Drive()->GetLastError());
}

TEST_F(MemcardDrive, BrokenAndWronglyEncodedCardsRefuseReadsSavesAndErases) {
    ASSERT_EQ(orvFileError_None, Save(1));
    struct Case {
        HostCardCondition condition;
        orvFileError error;
    } cases[] = {{HOST_CARD_CONDITION_BROKEN, orvFileError_Corrupt},
                 {HOST_CARD_CONDITION_WRONG_ENCODING, orvFileError_Encoding}};
    for (const Case& c : cases) {
        hostCardControlSetCondition(0, c.condition);
        orvFileError error;
        EXPECT_TRUE(Load(&error).empty());
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(c.error, Save(2));
        Drive()->DestroyFileAsync(kName);
        Spin();
        EXPECT_EQ(c.error, Drive()->GetLastError());
        hostCardControlSetCondition(0, HOST_CARD_CONDITION_SOUND);
        // Back in sound condition, the card still holds the first save: the refused save and
        // destroy have changed nothing.
        EXPECT_EQ(Filled(1), Load());
    }
    // A card that only lost one directory copy is repaired by the mount's check.
    hostCardControlSetCondition(0, HOST_CARD_CONDITION_REPAIRABLE);
    EXPECT_EQ(Filled(1), Load());
}

TEST_F(MemcardDrive, DestroyAndFindSeeOnlyThisGame) {
    ASSERT_EQ(orvFileError_None, Save(1));
    const HostDvdDiscId* id = hostDvdGetCurrentDiscId();
    const uint8_t* game = reinterpret_cast<const uint8_t*>(id->gameCode);
    const uint8_t* maker = reinterpret_cast<const uint8_t*>(id->makerCode);
    // Differs from the disc's game code while the maker is the same, so the game code alone has to
    // keep save_b out of the search.
    const uint8_t other[4] = {'G', 'X', 'X', 'E'};
    hostCardControlAddFile(0, "save_a", game, maker, nullptr, kSave);
    hostCardControlAddFile(0, "save_b", other, maker, nullptr, kSave);
    hostCardControlAddFile(0, "save_c", game, maker, nullptr, kSave);
    hostCardControlAddFile(0, "other", game, maker, nullptr, kSave);

    IOrvDrive::DirectoryInfo info{};
    std::vector<std::string> found;
    // The pattern is flattened like a file name and becomes "save_*". It leaves out "other" by
    // name and save_b by its game code.
    Drive()->FindFirstAsync("save\\*", &info);
    Spin();
    // Type 0 is a file found and type 2 the end of the search, which is also when the search gives
    // its mount back.
    while (info.type == 0) {
        found.push_back(info.name);
        Drive()->FindNextAsync(&info);
        Spin();
    }
    EXPECT_EQ(2, info.type);
    EXPECT_EQ((std::vector<std::string>{"save_a", "save_c"}), found);
    EXPECT_FALSE(hostCardControlMountStats(0).mounted);  // the ended search gave its mount back

    Drive()->DestroyFileAsync(kName);
    Spin();
    EXPECT_EQ(orvFileError_None, Drive()->GetLastError());
    // -4 is the card library's result for a file that does not exist.
    EXPECT_EQ(-4, hostCardControlFindFile(0, kName, nullptr, nullptr));
    Drive()->DestroyFileAsync(kName);
    Spin();
    EXPECT_EQ(orvFileError_NotFound, Drive()->GetLastError());
    EXPECT_NE(std::string::npos, std::string(Low()->GetErrorText()).find("Failed to destroy file [Saved Game"));
}

TEST_F(MemcardDrive, FindNextWithTheCardOutAndAfter) {
    const HostDvdDiscId* id = hostDvdGetCurrentDiscId();
    hostCardControlAddFile(0, "a1", reinterpret_cast<const uint8_t*>(id->gameCode),
                           reinterpret_cast<const uint8_t*>(id->makerCode), nullptr, kSave);
    hostCardControlAddFile(0, "a2", reinterpret_cast<const uint8_t*>(id->gameCode),
                           reinterpret_cast<const uint8_t*>(id->makerCode), nullptr, kSave);
    IOrvDrive::DirectoryInfo info{};
    Drive()->FindFirstAsync("a*", &info);
    Spin();
    ASSERT_EQ(0, info.type);
    // The open search still holds its mount here, so the card goes away underneath it and the next
    // step has to report that.
    hostCardControlPullOut(0, 0);
    Spin();
    Drive()->FindNextAsync(&info);
    Spin();
    EXPECT_EQ(orvFileError_NoMedium, Drive()->GetLastError());
    hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
    // The search that lost its card must not leave a mount or the busy flag behind, or these
    // operations could not run.
    EXPECT_EQ(0, Media().state);
    EXPECT_EQ(orvFileError_None, Save(4));
}

TEST_F(MemcardDrive, TransfersMustBeAlignedWholeSectors) {
    ASSERT_EQ(orvFileError_None, Save(1));
    IOrvFile* f = nullptr;
    Drive()->FileOpen(&f, kName, true, orvFileOpen_Existing, orvFilePriority_1, 0, kAlloc, orvMemorySpace_Main);
    Spin();
    ASSERT_TRUE(f->IsOpen());
    orvFileHandle handle = 0;
    f->GetFileHandle(&handle);
    // Calling the drive directly, past the request queue, lets the test see the answer to a single
    // call: 3 stands for a failure.
    orvGcnMemcardDrive* low = Low();
    unsigned int done = 0, size = 0;
    // The three calls break one rule at a time: a buffer 16 bytes off its alignment, a length of
    // 100 bytes, and a file offset of 100.
    EXPECT_EQ(3, low->ReadFile(&handle, 0, data_.bytes + 16, kSave, &done, orvMemorySpace_Main));
    EXPECT_EQ(orvFileError_Hardware, low->GetLastError());
    EXPECT_EQ(3, low->ReadFile(&handle, 0, data_.bytes, 100, &done, orvMemorySpace_Main));
    EXPECT_EQ(3, low->WriteFile(&handle, 100, data_.bytes, kSave, &done, &size, orvMemorySpace_Main));
    EXPECT_STREQ("Failed to write to file.\n", low->GetErrorText());
    // The refusals come before any card call is issued, so no completion is outstanding.
    EXPECT_FALSE(hostCardControlPending(0));
    f->Release();
    Spin();
}

// Calls two drives without the service loop to show the shared lock. A result of 2 means in
// progress, 0 not started because the other slot is busy, and 1 done.
TEST_F(MemcardDrive, OneCardOperationAtATimeOverBothSlots) {
    hostCardControlNewCard(1, HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
    orvDrive* a = nullptr;
    orvDrive* b = nullptr;
    orvFileSystem::GetDrive(&a, "MEMCARDCHANNELA:", kAlloc);
    orvFileSystem::GetDrive(&b, "MEMCARDCHANNELB:", kAlloc);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(2, a->Initialize());
    EXPECT_TRUE(orvGcnMemcardDrive::s_Busy);
    EXPECT_EQ(0, b->Initialize());  // retried by the service loop
    while (a->CheckForCompletion() == 2 && hostCardControlPending(0)) hostOsControlDeliver();
    EXPECT_EQ(1, a->CheckForCompletion());
    // The flag is static and covers both slots, so the operation that set it must clear it when it
    // ends; only then can drive B start.
    EXPECT_FALSE(orvGcnMemcardDrive::s_Busy);
    EXPECT_EQ(2, b->Initialize());
    while (b->CheckForCompletion() == 2 && hostCardControlPending(1)) hostOsControlDeliver();
    EXPECT_EQ(1, b->CheckForCompletion());
    EXPECT_EQ(0, b->GetMediaInfo().state);
    EXPECT_STREQ("GCN Memcard B", b->GetMediaInfo().name);
    EXPECT_FALSE(hostCardControlMountStats(1).mounted);
    a->Release();
    b->Release();
    IOrvDrive* c = nullptr;
    orvDriveOpen(&c, "MEMCARDCHANNELC:", orvFilePriority_1, kAlloc);
    // Only slots A and B exist, so the factory gives no drive for C.
    EXPECT_EQ(nullptr, c);
}

// Records what the drive reports and gives every failed request up.
struct Reports final : IOrvDriveErrorCallback {
    bool OnDriveError(orvFileError error, const char*, const char* message, void*) override {
        errors.push_back(error);
        messages.push_back(message);
        return false;
    }
    std::vector<orvFileError> errors;
    std::vector<std::string> messages;
};

TEST_F(MemcardDrive, CloseAfterTheCardWasExchangedFails) {
    struct Case {
        const char* what;
        bool newCard;
        orvFileError error;
    } cases[] = {{"another card", true, orvFileError_Hardware}, {"empty slot", false, orvFileError_NoMedium}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostCardControlNewCard(0, HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
        ASSERT_EQ(orvFileError_None, Save(1));
        Reports reports;
        // The handler lives in the loop body, so it is taken off again before the body ends; the
        // drive must not be left with a pointer to it.
        Drive()->RegisterErrorHandler(&reports, nullptr);
        IOrvFile* f = nullptr;
        Drive()->FileOpen(&f, kName, true, orvFileOpen_Replace, orvFilePriority_1, 0, kAlloc, orvMemorySpace_Main);
        Spin();
        ASSERT_TRUE(f->IsOpen());
        // The open already has its copy on the card. Taking the card out now leaves the close to
        // finish the save without its mount.
        hostCardControlPullOut(0, 0);
        Spin();
        if (c.newCard) hostCardControlNewCard(0, HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
        f->Release();
        Spin();
        // The handler gives up, so the failed close is reported once and not tried again.
        ASSERT_EQ(1u, reports.errors.size());
        EXPECT_EQ(c.error, reports.errors[0]);
        Drive()->UnregisterErrorHandler(&reports);
        hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
        EXPECT_EQ(0, Media().state);  // the next operation starts normally
    }
}

// Answers "retry" a set number of times, then gives up.
struct Retry final : IOrvDriveErrorCallback {
    bool OnDriveError(orvFileError error, const char*, const char*, void*) override {
        errors.push_back(error);
        // With retries at 2 the first two errors are answered with a retry and the third with
        // giving up. The error is recorded in either case.
        return retries-- > 0;
    }
    int retries = 1;
    std::vector<orvFileError> errors;
};

TEST_F(MemcardDrive, ARetriedTransferCountsItsBytesOnce) {
    ASSERT_EQ(orvFileError_None, Save(9));
    Retry retry;
    Drive()->RegisterErrorHandler(&retry, nullptr);
    hostCardControlResetCounters(0);
    // The error arrives when the read completes, not when it is issued. The drive then starts the
    // transfer again, and that second start must not add its bytes to the first.
    hostCardControlOverride(0, HOST_CARD_CALL_READ, 1, HOST_CARD_AT_COMPLETION, HOST_CARD_RESULT_IO_ERROR);
    IOrvFile* f = nullptr;
    Drive()->FileOpen(&f, kName, false, orvFileOpen_Existing, orvFilePriority_1, 0, kAlloc, orvMemorySpace_Main);
    Spin();
    ASSERT_TRUE(f->IsOpen());
    // The save left the buffer full of the very bytes expected below, so without clearing it a
    // read that did nothing would pass.
    std::memset(data_.bytes, 0, sizeof data_.bytes);
    f->ReadAsync(data_.bytes, kSave, orvMemorySpace_Main);
    unsigned int position = 0;
    // Queued behind the read, so it gives the position after it: 8192, where bytes counted for
    // both tries would give 16384.
    f->GetPositionAsync(&position);
    Spin();
    EXPECT_EQ((std::vector<orvFileError>{orvFileError_Hardware}), retry.errors);
    EXPECT_EQ(orvFileError_None, f->GetLastError());
    EXPECT_EQ(kSave, position);
    EXPECT_EQ(Filled(9), std::vector<uint8_t>(data_.bytes, data_.bytes + kSave));
    f->Release();
    Spin();
    Drive()->UnregisterErrorHandler(&retry);
}

// The drive has eight file slots. The ninth open fails with an error but still gives an object,
// which is released with the others.
TEST_F(MemcardDrive, AllFileSlotsInUse) {
    ASSERT_EQ(orvFileError_None, Save(1));
    std::vector<IOrvFile*> files;
    for (int i = 0; i < 9; ++i) {
        IOrvFile* f = nullptr;
        Drive()->FileOpen(&f, kName, false, orvFileOpen_Existing, orvFilePriority_1, 0, kAlloc, orvMemorySpace_Main);
        Spin();
        files.push_back(f);
    }
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(files[i]->IsOpen());
    EXPECT_FALSE(files[8]->IsOpen());
    EXPECT_EQ(orvFileError_Hardware, files[8]->GetLastError());
    for (IOrvFile* f : files) f->Release();
    Spin();
}

TEST_F(MemcardDrive, MountFinishesOrDropsLeftOverCopies) {
    const HostDvdDiscId* id = hostDvdGetCurrentDiscId();
    const uint8_t* game = reinterpret_cast<const uint8_t*>(id->gameCode);
    const uint8_t* maker = reinterpret_cast<const uint8_t*>(id->makerCode);
    // Both names: the copy was never swapped in.
    ASSERT_EQ(orvFileError_None, Save(1));
    // The size is that of a real save, so the copy cannot be told apart by its length; beside a
    // file of the final name it is dropped.
    hostCardControlAddFile(0, kCopy, game, maker, nullptr, 2 * kSave);
    EXPECT_EQ(Filled(1), Load());
    EXPECT_EQ(0, NamedFiles(kCopy));
    // A copy alone that no close marked complete is an unfinished first save: dropped.
    Drive()->DestroyFileAsync(kName);
    Spin();
    hostCardControlAddFile(0, kCopy, game, maker, nullptr, 2 * kSave);
    EXPECT_TRUE(Load().empty());
    EXPECT_EQ(0, hostCardControlFileCount(0));
    // A copy alone that its close marked complete (the old file already deleted) becomes the file.
    ASSERT_EQ(orvFileError_None, Save(5));
    // Renaming a finished save back gives the state of a power loss between the close's delete of
    // the old file and its rename of the copy.
    RenameOnCard(kName, kCopy);
    EXPECT_EQ(Filled(5), Load());
    EXPECT_EQ(1, NamedFiles(kName));
    EXPECT_EQ(0, NamedFiles(kCopy));
    // An open of the final name that proves nothing ends the mount and deletes nothing.
    hostCardControlAddFile(0, kCopy, game, maker, nullptr, 2 * kSave);
    hostCardControlResetCounters(0);
    // The mount opens the final name to learn whether that file is there. An input/output error
    // answers neither yes nor no, and deleting or renaming on such an answer could destroy the
    // only good save.
    hostCardControlOverride(0, HOST_CARD_CALL_OPEN, 1, HOST_CARD_AT_ISSUE, HOST_CARD_RESULT_IO_ERROR);
    orvFileError error;
    EXPECT_TRUE(Load(&error).empty());
    EXPECT_EQ(orvFileError_Hardware, error);
    EXPECT_EQ(1, NamedFiles(kCopy));
    EXPECT_EQ(1, NamedFiles(kName));
    // The next mount finds both names with no fault in the way, so it drops the copy and keeps the
    // file.
    EXPECT_EQ(Filled(5), Load());
    EXPECT_EQ(0, NamedFiles(kCopy));
    // Another game's "~" file is never touched.
    const uint8_t other[4] = {'G', 'X', 'X', 'E'};
    hostCardControlAddFile(0, "~theirs", other, maker, nullptr, kSave);
    // Asking for the media record mounts the card, which runs the clean-up of copies; that is the
    // step the foreign file has to survive.
    Media();
    EXPECT_EQ(1, NamedFiles("~theirs"));
}

// One card call of a save as the card's log shows it.
struct CardCall {
    HostCardCall kind;
    int32_t occurrence;  // among the calls of its kind
    // Set when the log also holds a completion for the call; it decides where the single failure
    // is placed.
    bool async;
};

// Every card call of a save, in turn: the card pulled out before it, during it (a write keeps a
// part) or after it, the power lost after it, or the call failing once with an input/output error
// that the error handler answers with a retry; then the card is mounted again. The card then holds
// its save under the final name, whole: the new content when the saver was told that the save was
// done, the earlier save (or none) when it was told that it failed. A data write that succeeds on
// its retry makes a done save.
TEST_F(MemcardDrive, SaveSurvivesAPullOutOrPowerLossAtEveryCall) {
    enum Fault { BEFORE, DURING, AFTER, POWER, FAIL_ONCE };
    int outcomes[2][3] = {};  // per kind of save: failed without a file, failed with the old, done
    for (bool replace : {false, true}) {
        // Calls of a clean save through the open drive handle, counted once.
        hostCardControlNewCard(0, HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
        if (replace) {
            ASSERT_EQ(orvFileError_None, Save(1));
        } else {
            Media();
        }
        hostCardControlResetCounters(0);
        ASSERT_EQ(orvFileError_None, Save(2));
        const int32_t calls = hostCardControlCallCount(0);
        // Guards the sweep itself: with too few calls counted, the loops below would prove little.
        ASSERT_GT(calls, 10);
        // Call indices start at 1, so the table has one entry more than there are calls and entry
        // 0 stays unused.
        std::vector<CardCall> log(static_cast<size_t>(calls) + 1, CardCall{HOST_CARD_CALL_KINDS, 0, false});
        int32_t seen[HOST_CARD_CALL_KINDS] = {};
        int32_t dataWrite = 0;
        for (int32_t i = 0; i < hostCardControlLogCount(0); ++i) {
            HostCardLogEntry e = hostCardControlLogEntry(0, i);
            ASSERT_LE(e.index, calls);
            // A call's issue is logged before its completion under the same index. The issue fills
            // the entry with async off, and the completion then only switches it on.
            if (e.phase == HOST_CARD_AT_COMPLETION) {
                log[static_cast<size_t>(e.index)].async = true;
                continue;
            }
            log[static_cast<size_t>(e.index)] = CardCall{e.call, ++seen[e.call], false};
            // Overwritten by each write, so it ends on the last one.
            if (e.call == HOST_CARD_CALL_WRITE) dataWrite = e.index;  // the last write: the save's data
        }
        for (Fault fault : {BEFORE, DURING, AFTER, POWER, FAIL_ONCE}) {
            for (int32_t k = 1; k <= calls; ++k) {
                SCOPED_TRACE(testing::Message() << (replace ? "replacement" : "first save") << " fault " << fault
                                                << " at call " << k);
                hostCardControlReset();  // no fault left armed from the last round
                hostCardSetImageFolder(folder_.Path("cards").c_str());
                hostCardControlSetDurableWrites(false);
                hostCardControlNewCard(0, HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
                if (replace) {
                    ASSERT_EQ(orvFileError_None, Save(1));
                }
                hostCardControlResetCounters(0);
                const CardCall& call = log[static_cast<size_t>(k)];
                Retry retry;
                // The armed fault strikes once, so a first retry is enough; the limit keeps a
                // lasting error from being retried for ever.
                retry.retries = 2;
                if (fault == BEFORE) hostCardControlPullOutBeforeCall(0, k);
                if (fault == DURING) hostCardControlPullOutDuringCall(0, k, 100);
                if (fault == AFTER) hostCardControlPullOutAfterCall(0, k);
                if (fault == POWER) hostCardControlPowerLossAfterCall(0, k);
                if (fault == FAIL_ONCE) {
                    // The override counts calls of one kind, while k counts all of them, so the
                    // log translates: k might stand for the second write, for example. A call
                    // without a completion can fail only when it is issued.
                    hostCardControlOverride(0, call.kind, call.occurrence,
                                            call.async ? HOST_CARD_AT_COMPLETION : HOST_CARD_AT_ISSUE,
                                            HOST_CARD_RESULT_IO_ERROR);
                    Drive()->RegisterErrorHandler(&retry, nullptr);
                }
                const orvFileError saved = Save(2);
                if (fault == FAIL_ONCE) Drive()->UnregisterErrorHandler(&retry);
                // Only the data write is required to succeed here. A retry at another call may end
                // either way, as long as the report matches the card below.
                if (fault == FAIL_ONCE && k == dataWrite) {
                    EXPECT_EQ(orvFileError_None, saved) << "a write that succeeded on its retry failed the save";
                }
                // The card as its image holds it, in the slot again; a fault the save never
                // reached is dropped with the rest.
                hostCardControlReset();
                hostCardSetImageFolder(folder_.Path("cards").c_str());
                hostCardControlSetDurableWrites(false);
                hostCardControlSetSlot(0, HOST_CARD_SLOT_CARD);
                std::vector<uint8_t> loaded = Load();  // mounts again, finishing or dropping a copy
                EXPECT_EQ(0, NamedFiles(kCopy));
                std::vector<uint8_t> data = SavedData();
                if (saved == orvFileError_None) {
                    EXPECT_EQ(1, NamedFiles(kName));
                    EXPECT_TRUE(data == Filled(2)) << "a save reported done is not on the card";
                } else if (replace) {
                    EXPECT_EQ(1, NamedFiles(kName));
                    EXPECT_TRUE(data == Filled(1)) << "a failed save did not leave the earlier one";
                } else {
                    EXPECT_EQ(0, NamedFiles(kName)) << "a failed first save left a file";
                }
                // What the drive loads must equal what lies on the card; both are empty when no
                // file is left.
                EXPECT_TRUE(data == loaded);
                // The second index is 2 for a done save, else 1 for a replacement and 0 for a
                // first save. A failed replacement thus counts in [1][1].
                ++outcomes[replace][saved != orvFileError_None ? (replace ? 1 : 0) : 2];
                EXPECT_FALSE(hostCardControlMountStats(0).mounted);
                EXPECT_EQ(0, hostCardControlMountStats(0).strayUnmounts);
            }
        }
    }
    // The sweep reached both sides of the swap.
    EXPECT_GT(outcomes[0][0], 0);
    EXPECT_GT(outcomes[0][2], 0);
    EXPECT_GT(outcomes[1][1], 0);
    EXPECT_GT(outcomes[1][2], 0);
}

}  // namespace
