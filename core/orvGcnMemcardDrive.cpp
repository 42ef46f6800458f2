/*
 * Drives a memory card slot through state machines that are re-entered with the card library's
 * results. An operation that needs the card claims a busy flag shared by both slots in Start, runs
 * its step method, and returns from it whenever a card request is pending; the callback enters the
 * step again at m_Phase until End or Fail gives the flag back. Mounts are counted: an open file or
 * search keeps one count, and an epoch raised at each detach tells whether it still belongs to the
 * mounted card. Replacing a save writes a copy named with a leading "~", which closing marks,
 * swaps in and renames, and a later mount settles copies left over from an interruption.
 */
#include "orvGcnMemcardDrive.h"

#include <cstdio>
#include <cstring>

#include "orvGcnMemcardGenerateIconsAsync.h"
#include "orvGcnMemcardResult.h"
#include "orvMemory.h"
#include "orvString.h"
#include "os.h"

// Claimed by Start and released by End, or by the destructor of the active drive. While it is set,
// a request on either slot gets 0 back and has to be made again.
bool orvGcnMemcardDrive::s_Busy = false;
orvGcnMemcardDrive* orvGcnMemcardDrive::s_ActiveDrive = nullptr;
bool orvGcnMemcardDrive::s_CardSystemInitialized = false;
// Set by the first drive constructed. SameGame compares against it and OpenStep stamps its codes
// into new files, so that later scans recognise them.
const HostDvdDiscId* orvGcnMemcardDrive::s_pDiskID = nullptr;
// Card callbacks carry just a channel number; this table leads from it back to the drive. A null
// entry makes a late callback do nothing.
orvGcnMemcardDrive* orvGcnMemcardDrive::m_ChannelToMemcardMapping[HOST_CARD_SLOTS] = {};

namespace {

// No case in RunAttach has this number, so it lands in the default branch, which reports the
// result and ends the mount.
constexpr int32_t kMountLast = 6;
// Limits how long Probe keeps asking a busy card, in units of hostOsGetTick.
constexpr uint32_t kProbeTicks = 100;
constexpr int kHeaderAllocator = 1;

// Open phases (the close, transfer, destroy and format phases count from 1 the same way).
enum OpenPhase : int32_t {
    OPEN_TAKE_SLOT = 1,
    OPEN_MOUNTED = 3,
    OPEN_LOOKED_UP = 4,
    OPEN_GENERATE = 5,
    OPEN_HEADER_READY = 6,
    OPEN_CREATED = 7,
    OPEN_HEADER_WRITTEN = 8,
    // Runs before OPEN_SUCCESS in spite of its larger number. Phases are compared for equality and
    // not for order.
    OPEN_STATUS_SET = 81,
    OPEN_SUCCESS = 9,
};

enum ClosePhase : int32_t {
    CLOSE_START = 1,
    CLOSE_MARKED = 3,
    CLOSE_OLD_DELETED = 4,
    CLOSE_RENAMED = 5,
    // A side branch from CLOSE_START for an incomplete copy; it does not follow CLOSE_RENAMED.
    CLOSE_COPY_DROPPED = 6,
};

// An exact multiple stays as it is: with a multiple of 32, 64 gives 95 / 32 = 2 and so 64, while
// 70 gives 101 / 32 = 3 and so 96. The multiple must not be 0, and value + multiple - 1 must fit
// 32 bits.
uint32_t RoundUp(uint32_t value, uint32_t multiple) { return (value + multiple - 1) / multiple * multiple; }

}  // namespace

void orvGcnMemcardDriveFactory(orvDrive** out, orvFileSystem* fileSystem, const char* name, int allocator) {
    *out = nullptr;
    orvGcnMemcardDrive* drive = new (allocator) orvGcnMemcardDrive(fileSystem, name);
    if (!drive) return;
    // Failure is told by *out staying null. A drive that was built but is not usable is released
    // here, so the caller has nothing to free.
    if (!drive->IsUsable()) {
        drive->Release();
        return;
    }
    *out = drive;
}

orvGcnMemcardDrive::orvGcnMemcardDrive(orvFileSystem* fileSystem, const char* name) : orvDrive(fileSystem, name) {
    // The card library is initialised once, with the codes of the current disc; later drives share
    // that state.
    if (!s_CardSystemInitialized) {
        s_CardSystemInitialized = true;
        s_pDiskID = hostDvdGetCurrentDiscId();
        hostCardInit(reinterpret_cast<const uint8_t*>(s_pDiskID->gameCode),
                     reinterpret_cast<const uint8_t*>(s_pDiskID->makerCode));
    }
    // A free slot is marked by a length of -1, so zeroed memory would look like a slot in use.
    for (FileSlot& slot : m_Slots) FreeSlot(&slot);
    // The slot letter stands before the colon.
    const char* colon = name ? std::strchr(name, ':') : nullptr;
    // "B:" gives 'B' and so channel 1. The test colon > name keeps a name that starts with the
    // colon from reading in front of the string.
    char letter = colon && colon > name ? colon[-1] : '\0';
    if (letter == 'A' || letter == 'B') {
        m_Channel = letter - 'A';
        // A second drive of the same slot leaves the callbacks with the first.
        if (!m_ChannelToMemcardMapping[m_Channel]) m_ChannelToMemcardMapping[m_Channel] = this;
        else m_Channel = -1;
    }
    // Handed to the card library at mount and kept for the life of the drive, since the card may
    // be mounted and unmounted many times.
    m_WorkArea = orvMemoryAllocAligned(m_Allocator, WORK_AREA_SIZE, 32);
    m_MediaInfo.state = 1;
    m_MediaInfo.sectorSize = SECTOR_SIZE;
}

orvGcnMemcardDrive::~orvGcnMemcardDrive() {
    // Clears the entry only if it is this drive's own. A callback that still arrives for the
    // channel then finds no drive and returns.
    if (m_Channel >= 0 && m_ChannelToMemcardMapping[m_Channel] == this) m_ChannelToMemcardMapping[m_Channel] = nullptr;
    // A drive destroyed in the middle of an operation would otherwise leave the flag set, and
    // Start would refuse every later request on both slots.
    if (s_ActiveDrive == this) {
        s_Busy = false;
        s_ActiveDrive = nullptr;
    }
    if (m_WorkArea) orvMemoryFreeAligned(m_Allocator, m_WorkArea);
    if (m_HeaderBlock) orvMemoryFreeAligned(kHeaderAllocator, m_HeaderBlock);
}

bool orvGcnMemcardDrive::BuildFileSpec(const char* path, char* out, unsigned int outSize) {
    // Directories do not exist on the card, so one leading separator is dropped and the others
    // become '_': "/dir/save" gives "dir_save".
    if (*path == '\\' || *path == '/') ++path;
    unsigned int n = 0;
    for (; path[n]; ++n) {
        // Leaves room for the terminator: an outSize of 4 takes at most 3 characters. On failure
        // out is not terminated, so callers set it to an empty string themselves.
        if (n + 1 >= outSize) return false;
        out[n] = (path[n] == '\\' || path[n] == '/') ? '_' : path[n];
    }
    out[n] = '\0';
    return true;
}

// ---- Operation frame ------------------------------------------------------------------------------

int orvGcnMemcardDrive::Start(Operation op, Step first) {
    // Return values are shared by the public operations: 0 is refused because of a running
    // operation, 1 done, 2 still running, 3 failed.
    if (s_Busy) return 0;
    s_Busy = true;
    s_ActiveDrive = this;
    m_Operation = op;
    m_Phase = 1;
    m_OperationMount = false;
    // Stands if the first step returns with a request pending. A step that finishes at once goes
    // through End, which replaces it with 1 or 3 before Start returns it.
    m_OperationResult = 2;
    SetError(orvFileError_None, "");
    (this->*first)(0);
    return m_OperationResult;
}

void orvGcnMemcardDrive::End(int result) {
    m_OperationResult = result;
    if (s_ActiveDrive == this) {
        s_Busy = false;
        s_ActiveDrive = nullptr;
    }
}

void orvGcnMemcardDrive::Fail(const char* text) {
    // Keeps an error that a step or ProcessResult has already recorded, and falls back to a
    // hardware error so that a failure does not report none.
    SetError(m_LastError == orvFileError_None ? orvFileError_Hardware : m_LastError, text);
    End(3);
}

void orvGcnMemcardDrive::FailReleasing(const char* text, bool probe) {
    // Saved because Probe overwrites m_LastError. A card that answers the probe well would reset
    // it to none, and Fail would then report a hardware error in place of the real cause.
    orvFileError error = m_LastError;
    ReleaseOperationMount();
    if (probe) Probe();  // for the media record
    else RefreshFreeSpace();
    m_LastError = error;
    Fail(text);
}

void orvGcnMemcardDrive::ProcessResult(int32_t result) {
    orvGcnMemcardResultMapping m = orvGcnMemcardMapResult(result);
    // Some results say nothing about the medium and leave its state alone. The error is
    // overwritten in any case, also by a result that maps to no error.
    if (m.mediaState != ORV_MEMCARD_STATE_UNCHANGED) SetMediaState(m.mediaState);
    m_LastError = static_cast<orvFileError>(m.error);
}

void orvGcnMemcardDrive::NoteNotMounted() {
    // State 3 is what Probe records for a wrong device in the slot, and it is kept so that the
    // caller learns more than that the card is absent.
    if (m_MediaInfo.state == 3) {
        m_LastError = orvFileError_WrongMedium;
    } else {
        SetMediaState(1);
        m_LastError = orvFileError_NoMedium;
    }
}

// The result goes to whatever m_Step holds, so each operation sets m_Step before its first card
// request. Requests made while mounting come back through OnAttach instead.
void orvGcnMemcardDrive::OnCardStep(int32_t channel, int32_t result) {
    if (channel < 0 || channel >= HOST_CARD_SLOTS) return;
    orvGcnMemcardDrive* drive = m_ChannelToMemcardMapping[channel];
    if (!drive) return;
    Step step = drive->m_Step;
    if (step) (drive->*step)(result);
}

// ---- Probe, mount, unmount -----------------------------------------------------------------------

bool orvGcnMemcardDrive::Probe() {
    uint32_t start = hostOsGetTick();
    int32_t memSize = 0, sectorSize = 0, r;
    for (;;) {
        r = hostCardProbeEx(m_Channel, &memSize, &sectorSize);
        // A card still busy when the time is up leaves the loop with the busy result and is
        // recorded below as no medium.
        if (r != HOST_CARD_RESULT_BUSY || hostOsGetTick() - start >= kProbeTicks) break;
    }
    // Both 0 and 1 count as a card being present. Success also clears m_LastError, which is why
    // callers that go on to other checks set it again afterwards.
    if (r == 0 || r == 1) {
        SetMediaState(0);
        m_LastError = orvFileError_None;
        m_MediaInfo.sectorSize = static_cast<uint32_t>(sectorSize);
        return true;
    }
    m_MediaInfo.sectorSize = SECTOR_SIZE;
    if (r == HOST_CARD_RESULT_WRONG_DEVICE) {
        SetMediaState(3);
        m_LastError = orvFileError_WrongMedium;
    } else {
        SetMediaState(1);
        m_LastError = orvFileError_NoMedium;
    }
    return false;
}

void orvGcnMemcardDrive::MountCardAsync(int32_t flags, Step then) {
    // The callback may run before this method returns: after a failed probe, on a card already
    // mounted, or on a refused mount. Callers therefore set m_Phase first and return straight
    // afterwards, since the operation may already be over.
    m_WasMounted = Mounted();
    m_MountCallback = then;
    m_MountFlags = flags;
    m_MountStep = 0;
    if (!Probe()) {
        // The media record tells the failure; the step sees that nothing is mounted.
        (this->*then)(0);
        return;
    }
    // Counted before the mount is issued, because RunAttach takes a drive without a mount for one
    // whose card was pulled out.
    ++m_MountCount;
    // Marks that the running operation owns one count. ReleaseOperationMount gives it back, while
    // a successful open or search clears the flag and keeps the count.
    m_OperationMount = true;
    // A card that is already mounted gains a count and skips the check and repair of RunAttach.
    // Repair must not run here, since the "~" copy of an open file would look like a leftover.
    if (m_WasMounted) {
        (this->*then)(0);
        return;
    }
    int32_t r = hostCardMountAsync(m_Channel, m_WorkArea, OnDetach, OnAttach);
    if (r == 0) return;
    // The mount was refused, so the count is dropped without an unmount call to the library.
    Detach();
    (this->*then)(r);
}

// Serves the mount itself as well as the check, delete and rename requests made during it, so all
// of these answers continue in RunAttach.
void orvGcnMemcardDrive::OnAttach(int32_t channel, int32_t result) {
    if (channel >= 0 && channel < HOST_CARD_SLOTS && m_ChannelToMemcardMapping[channel])
        m_ChannelToMemcardMapping[channel]->RunAttach(result);
}

void orvGcnMemcardDrive::OnDetach(int32_t channel, int32_t) {
    if (channel >= 0 && channel < HOST_CARD_SLOTS && m_ChannelToMemcardMapping[channel])
        m_ChannelToMemcardMapping[channel]->Detach();
}

void orvGcnMemcardDrive::RunAttach(int32_t r) {
    // A break goes on with the next step at once, and a return waits for OnAttach. The order is
    // mount result, check, repair of leftover copies, free space, sector size, report.
    for (;;) {
        // Detach may have cleared the count between two callbacks. An error already in r is kept,
        // but a success becomes "no card". kMountLast is left out because steps that released the
        // mount on purpose arrive there with their result set.
        if (!Mounted() && m_MountStep != kMountLast) {
            // Pulled out meanwhile.
            if (r >= 0) r = HOST_CARD_RESULT_NO_CARD;
            m_MountStep = kMountLast;
        }
        switch (m_MountStep) {
        case 0:
            // These results end the mount but keep its count. FormatStep depends on that: it goes
            // on with a broken or wrongly encoded card, provided it is still mounted. For other
            // operations a broken card goes on to step 1, where a check can still clear it.
            if (r == HOST_CARD_RESULT_WRONG_DEVICE || r == HOST_CARD_RESULT_BUSY || r == HOST_CARD_RESULT_ENCODING ||
                r == HOST_CARD_RESULT_FATAL || r == HOST_CARD_RESULT_IO_ERROR ||
                (r == HOST_CARD_RESULT_BROKEN && m_Operation == OP_FORMAT))
                m_MountStep = kMountLast;
            else
                m_MountStep = 1;
            break;
        case 1:
            if (!(m_MountFlags & MOUNT_CHECK)) {
                m_MountStep = 3;
            } else if (r == 0 || r == HOST_CARD_RESULT_BROKEN) {
                // Set before the request, so that its answer is judged in step 2. If the request
                // is refused, its code becomes the result of the mount.
                m_MountStep = 2;
                int32_t issued = hostCardCheckAsync(m_Channel, OnAttach);
                if (issued == 0) return;
                r = issued;
                m_MountStep = kMountLast;
            } else {
                m_MountStep = kMountLast;
            }
            break;
        case 2:
            m_MountStep = r == 0 ? 3 : kMountLast;
            break;
        case 3:
            // Sees the result of the mount and also that of a repair. A failed repair therefore
            // ends the mount here rather than being tried again without end.
            if (r < 0) {
                ReleaseOperationMount();
                m_MountStep = kMountLast;
                break;
            }
            // The step number stays at 3 while repairs are pending. With two leftover copies this
            // step runs three times: two passes issue a request and the third finds nothing and
            // moves on.
            if (!m_WasMounted && (m_MountFlags & MOUNT_REPAIR)) {
                if (RepairOne(&r)) return;  // its answer comes back to this step
                if (r < 0) break;           // a refused call: this step ends the mount
            }
            m_MountStep = 4;
            break;
        case 4:
            if (r < 0) {
                ReleaseOperationMount();
                m_MountStep = kMountLast;
                break;
            }
            m_MountStep = 5;
            // Gives OpenStep current figures for deciding whether a copy fits beside the old file.
            if (m_MountFlags & MOUNT_FREE_SPACE) RefreshFreeSpace();
            break;
        case 5:
            m_MountStep = kMountLast;
            if (r < 0) {
                ReleaseOperationMount();
            } else if ((m_MountFlags & MOUNT_FREE_SPACE) && (m_MountFlags & MOUNT_SECTOR_SIZE)) {
                uint32_t size = 0;
                int32_t got = hostCardGetSectorSize(m_Channel, &size);
                // Transfers are aligned and offset in units of SECTOR_SIZE, so a card with another
                // sector size is turned away.
                if (got < 0 || size != SECTOR_SIZE) {
                    r = got < 0 ? got : ORV_MEMCARD_RESULT_SECTOR_SIZE;
                    ReleaseOperationMount();
                }
            }
            break;
        default:
            // Recorded before the callback runs, because the callback may finish the operation or
            // issue new requests. Nothing of the mount is touched after it.
            ProcessResult(r);
            (this->*m_MountCallback)(r);
            return;
        }
    }
}

bool orvGcnMemcardDrive::RepairOne(int32_t* result) {
    // Returns true when a request is pending. False means that nothing was left to repair, with
    // *result untouched, or that a call failed, with its code in *result. An interruption before
    // the old file's deletion leaves "save" and "~save", and the old file wins even if the copy is
    // marked. One after it leaves a marked "~save", which is renamed to "save".
    HostCardStat stat;
    for (int32_t n = 0; n < HOST_CARD_MAX_FILES; ++n) {
        // Files of other games are passed over, even if their names start with "~".
        if (hostCardGetStatus(m_Channel, n, &stat) != 0 || !SameGame(stat)) continue;
        if (stat.fileName[0] != '~') continue;
        const char* final = stat.fileName + 1;
        HostCardFileInfo file;
        int32_t opened = hostCardOpen(m_Channel, final, &file);
        int32_t issued;
        if (opened == 0) {
            // The old file is still there: the copy was not swapped in and is dropped.
            hostCardClose(&file);
            issued = hostCardDeleteAsync(m_Channel, stat.fileName, OnAttach);
        } else if (opened == HOST_CARD_RESULT_NO_FILE) {
            // A copy alone is the new file once its close marked it complete (the old one is
            // already gone then); an unmarked copy is an unfinished first save.
            if (stat.commentAddr != HOST_CARD_NO_ADDRESS)
                issued = hostCardRenameAsync(m_Channel, stat.fileName, final, OnAttach);
            else
                issued = hostCardDeleteAsync(m_Channel, stat.fileName, OnAttach);
        } else {
            *result = opened;  // nothing is deleted on an answer that proves nothing
            return false;
        }
        if (issued == 0) return true;
        *result = issued;
        return false;
    }
    return false;
}

void orvGcnMemcardDrive::Detach() {
    Probe();
    // Drops all counts at once, those of open files and searches included. m_OperationMount has to
    // go with them, or a later release would take a count from a new mount.
    m_MountCount = 0;
    m_OperationMount = false;
    // A file opened at epoch 4 keeps that number. After the card is pulled out the epoch is 5, so
    // the file is refused even if a card is mounted again.
    ++m_MountEpoch;
    RefreshFreeSpace();
}

int32_t orvGcnMemcardDrive::Unmount() {
    if (!Mounted()) return HOST_CARD_RESULT_NO_CARD;
    // Only the last holder reaches the library: with an open file and a running operation the
    // count goes from 2 to 1 and the card stays mounted.
    if (--m_MountCount > 0) return 0;
    // A card already pulled out has nothing to unmount; its detach callback may still be queued.
    if (!hostCardProbe(m_Channel)) return HOST_CARD_RESULT_NO_CARD;
    return hostCardUnmount(m_Channel);
}

void orvGcnMemcardDrive::ReleaseOperationMount() {
    if (!m_OperationMount) return;
    // Cleared first, so that a second release in the same operation does nothing.
    m_OperationMount = false;
    Unmount();
}

void orvGcnMemcardDrive::RefreshFreeSpace() {
    if (!Mounted()) {
        m_MediaInfo.freeBytes = 0;
        return;
    }
    int32_t bytes = 0, entries = 0;
    // If the query fails, the last known figures stay.
    if (hostCardFreeBlocks(m_Channel, &bytes, &entries) == 0) {
        m_MediaInfo.freeBytes = static_cast<uint32_t>(bytes);
        m_MediaInfo.freeEntries = static_cast<uint32_t>(entries);
    }
}

// ---- Files and searches ----------------------------------------------------------------------------

orvGcnMemcardDrive::FileSlot* orvGcnMemcardDrive::SlotOf(const orvFileHandle* handle) {
    // Handles count from 1, so handle 1 is m_Slots[0] and 0 is not valid. A slot freed since, with
    // its length of -1, is refused as well.
    if (!handle || *handle < 1 || *handle > FILE_SLOTS) return nullptr;
    FileSlot* slot = &m_Slots[*handle - 1];
    return slot->file.length != -1 ? slot : nullptr;
}

void orvGcnMemcardDrive::FreeSlot(FileSlot* slot) {
    std::memset(slot, 0, sizeof *slot);
    // 0 is a valid channel and a valid file number, so "none" has to be written as -1 after the
    // clearing.
    slot->file.channel = -1;
    slot->file.length = -1;
    slot->oldFileNo = -1;
    slot->createdFileNo = -1;
}

void orvGcnMemcardDrive::NoteWriteStart(FileSlot* slot, uint32_t position, uint32_t bytes) {
    // A failed write may be made good by repeating it with the same position and size. A write
    // elsewhere means the gap stays: after a failure at 8192, a write at 16384 sets writeFailed,
    // and closing will drop the copy.
    if (!slot->retryPending || (position == slot->retryPosition && bytes == slot->retryBytes)) return;
    slot->retryPending = false;
    slot->writeFailed = true;
}

void orvGcnMemcardDrive::NoteWriteFailed(FileSlot* slot, uint32_t position, uint32_t bytes, orvFileError error) {
    // Called first because there is room for one pending retry. An earlier failure at another
    // place becomes final before its record is overwritten.
    NoteWriteStart(slot, position, bytes);
    slot->retryPending = true;
    slot->retryPosition = position;
    slot->retryBytes = bytes;
    slot->writeError = error;
}

bool orvGcnMemcardDrive::SameGame(const HostCardStat& stat) const {
    return std::memcmp(stat.gameCode, s_pDiskID->gameCode, 4) == 0 &&
           std::memcmp(stat.makerCode, s_pDiskID->makerCode, 2) == 0;
}

void orvGcnMemcardDrive::Scan(Search* search, IOrvDrive::DirectoryInfo* info) {
    HostCardStat stat;
    // Begins at the stored position itself, so FindNext has to step past the last match before it
    // calls this.
    for (int32_t n = search->position; n < HOST_CARD_MAX_FILES; ++n) {
        if (hostCardGetStatus(m_Channel, n, &stat) != 0 || !SameGame(stat)) continue;
        if (!orvStringMatchesWildCardPattern(stat.fileName, search->pattern)) continue;
        search->position = n;
        info->type = 0;
        std::snprintf(info->name, sizeof info->name, "%s", stat.fileName);
        return;
    }
    search->position = HOST_CARD_MAX_FILES;
    // Type 2 tells the caller that no match is left, while a match has type 0.
    info->type = 2;
    info->name[0] = '\0';
}

void orvGcnMemcardDrive::CloseSearch(orvDriveSearch* word) {
    Search* search = reinterpret_cast<Search*>(*word);
    // Worked out before the search is freed. If the card was detached since, the count was already
    // cleared, and an Unmount here would take one from somebody else.
    bool current = search->mountEpoch == m_MountEpoch && Mounted();
    orvMemoryFree(kHeaderAllocator, search);
    *word = orvDriveSearch_None;
    if (current) ProcessResult(Unmount());
    else NoteNotMounted();
}

// ---- Initialise ----------------------------------------------------------------------------------

int orvGcnMemcardDrive::Initialize() {
    if (s_Busy) return 0;
    // A provisional state until the mount probes the slot. It is set after the busy test, so that
    // a refused call does not disturb the record.
    SetMediaState(3);
    m_MediaInfo.freeBytes = 0;
    m_MediaInfo.sectorSize = SECTOR_SIZE;
    std::snprintf(m_MediaInfo.name, sizeof m_MediaInfo.name, "GCN Memcard %c", 'A' + m_Channel);
    return Start(OP_INITIALIZE, &orvGcnMemcardDrive::InitializeMounted);
}

void orvGcnMemcardDrive::InitializeMounted(int32_t) {
    if (m_Phase == 1) {
        // This method is its own mount callback and may be called before MountCardAsync returns.
        // Without the new phase it would mount again and again.
        m_Phase = 2;
        m_Step = &orvGcnMemcardDrive::InitializeMounted;
        MountCardAsync(-1, &orvGcnMemcardDrive::InitializeMounted);
        return;
    }
    // The media record carries the outcome.
    ReleaseOperationMount();
    // A failed mount still ends with result 1 and no error, so callers have to look at the media
    // state.
    SetError(orvFileError_None, "");
    End(1);
}

// ---- Open -------------------------------------------------------------------------------------------

int orvGcnMemcardDrive::OpenFile(const char* name, orvFileOpenFlags flags, bool writeAccess, orvFileHandle* handle,
                                 unsigned int* size) {
    if (s_Busy) return 0;
    // The block has to outlive the asynchronous header write, so it is kept past the end of its
    // open and freed by the next one or by the destructor.
    if (m_HeaderBlock) {
        orvMemoryFreeAligned(kHeaderAllocator, m_HeaderBlock);
        m_HeaderBlock = nullptr;
    }
    // A name that does not fit becomes empty rather than being cut short, since a shortened name
    // could belong to another file.
    if (!BuildFileSpec(name ? name : "", m_FileName, sizeof m_FileName)) m_FileName[0] = '\0';
    m_Flags = flags;
    m_WriteAccess = writeAccess;
    m_Handle = handle;
    m_Size = size;
    // Copied so that a creation size set for a later file cannot change an open that is already
    // running.
    m_OpenCreationSize = m_CreationSize;
    m_Step = &orvGcnMemcardDrive::OpenStep;
    return Start(OP_OPEN, &orvGcnMemcardDrive::OpenStep);
}

void orvGcnMemcardDrive::OpenFail() {
    if (m_Slot) {
        // A channel of -1 means that no file is open in the slot. Paths that close the file
        // themselves, or whose create failed, set it so that nothing is closed twice.
        if (m_Slot->file.channel >= 0) hostCardClose(&m_Slot->file);
        FreeSlot(m_Slot);
        m_Slot = nullptr;
    }
    char text[ERROR_TEXT_MAX + 1];
    std::snprintf(text, sizeof text, "Failed to open file %s on card\n", m_FileName);
    FailReleasing(text, false);
}

void orvGcnMemcardDrive::OpenStep(int32_t r) {
    for (;;) {
        switch (m_Phase) {
        case OPEN_TAKE_SLOT: {
            m_LastError = orvFileError_Hardware;
            m_Slot = nullptr;
            for (FileSlot& slot : m_Slots)
                if (slot.file.length == -1) {
                    m_Slot = &slot;
                    break;
                }
            if (!m_Slot) {
                OpenFail();
                return;
            }
            FreeSlot(m_Slot);
            m_Slot->file.length = 0;  // taken
            m_Slot->writeAccess = m_WriteAccess;
            // Written before the outcome is known: the third slot gives handle 3. If the open
            // fails the slot is freed, and SlotOf then refuses the handle.
            if (m_Handle) *m_Handle = static_cast<orvFileHandle>(m_Slot - m_Slots + 1);
            m_Phase = OPEN_MOUNTED;
            MountCardAsync(-1, &orvGcnMemcardDrive::OpenStep);
            return;
        }
        case OPEN_MOUNTED:
            // A failed mount's own result tells more than the unmounted card it leaves.
            if (r != 0) {
                ProcessResult(r);
                OpenFail();
                return;
            }
            if (!Mounted()) {
                NoteNotMounted();
                OpenFail();
                return;
            }
            m_LastError = orvFileError_Hardware;
            // Create makes no lookup; a name already in use is left to the create request to
            // answer.
            if (m_Flags == orvFileOpen_Create) {
                m_Phase = OPEN_GENERATE;
            } else {
                r = hostCardOpen(m_Channel, m_FileName, &m_Slot->file);
                if (r != 0) m_Slot->file = HostCardFileInfo{-1, -1, 0, 0, 0};
                m_Phase = OPEN_LOOKED_UP;
            }
            break;
        case OPEN_LOOKED_UP: {
            // A copy is possible when "~" + name still fits a card name.
            bool copyFits = std::strlen(m_FileName) + 1 <= HOST_CARD_FILENAME_MAX;
            if (r == 0) {
                // Old file and copy are on the card together until the close, so there must be
                // room for the whole new file and one more directory entry. The 64-bit sum cannot
                // wrap for a very large creation size. Without the room, the old file itself is
                // overwritten.
                uint64_t needed = uint64_t{m_OpenCreationSize} + REPLACEMENT_SLACK;
                if (m_Flags == orvFileOpen_Replace && copyFits && m_MediaInfo.freeBytes >= needed &&
                    m_MediaInfo.freeEntries >= 1) {
                    m_Slot->temporary = true;
                    // CloseStep deletes the old file by this number once the copy is complete.
                    m_Slot->oldFileNo = m_Slot->file.fileNo;
                    hostCardClose(&m_Slot->file);
                    m_Slot->file.channel = -1;
                    // The ranges overlap, hence memmove. The extra byte carries the terminator:
                    // for "save" 5 bytes move up, and the next line makes it "~save".
                    std::memmove(m_FileName + 1, m_FileName, std::strlen(m_FileName) + 1);
                    m_FileName[0] = '~';
                    m_Phase = OPEN_GENERATE;
                } else {
                    m_Phase = OPEN_SUCCESS;  // written in place
                }
            } else if (m_Flags == orvFileOpen_CreateIfNeeded || m_Flags == orvFileOpen_Replace) {
                if (m_Flags == orvFileOpen_Replace && copyFits && r == HOST_CARD_RESULT_NO_FILE) {
                    // A first save is written as a copy too, so that no half-written file ever
                    // carries the name. Only a card that said the name is free gets one: after
                    // another answer the file may be there, and the create under the name tells.
                    m_Slot->temporary = true;
                    std::memmove(m_FileName + 1, m_FileName, std::strlen(m_FileName) + 1);
                    m_FileName[0] = '~';
                }
                m_Phase = OPEN_GENERATE;
            } else {
                ProcessResult(r);
                OpenFail();
                return;
            }
            break;
        }
        case OPEN_GENERATE:
            // Set before the generator starts, because OnHeaderReady frees the block and drops the
            // answer in any other phase.
            m_Phase = OPEN_HEADER_READY;
            m_HeaderOk = false;
            // The header is made for the final name, without the "~" of a copy.
            orvGcnMemcardGenerateIconsAsync::Start(m_Channel, m_FileName[0] == '~' ? m_FileName + 1 : m_FileName);
            return;
        case OPEN_HEADER_READY: {
            if (!m_HeaderOk) {
                m_LastError = orvFileError_Hardware;
                OpenFail();
                return;
            }
            uint64_t total = uint64_t{m_OpenCreationSize} + m_HeaderSize;
            // The next phase is set before the request, here and in the phases that follow. A
            // refused request breaks with r not 0 and goes round into that phase, whose error
            // branch handles it like a failed answer.
            m_Phase = OPEN_CREATED;
            // Card sizes and positions are passed as signed 32-bit values. A creation size of
            // 0x7FFFFFFF with any header exceeds that and fails without a card request.
            r = total > 0x7FFFFFFFu ? HOST_CARD_RESULT_FATAL
                                    : hostCardCreateAsync(m_Channel, m_FileName, static_cast<uint32_t>(total),
                                                          &m_Slot->file, OnCardStep);
            if (r == 0) return;
            m_Slot->file.channel = -1;
            break;
        }
        case OPEN_CREATED:
            if (r != 0) {
                m_Slot->file.channel = -1;
                ProcessResult(r);
                OpenFail();
                return;
            }
            // A number of 0 or more tells CloseStep that this open created the file.
            m_Slot->createdFileNo = m_Slot->file.fileNo;
            RefreshFreeSpace();
            m_Phase = OPEN_HEADER_WRITTEN;
            r = hostCardWriteAsync(&m_Slot->file, m_HeaderBlock, static_cast<int32_t>(m_HeaderSize), 0, OnCardStep);
            if (r == 0) return;
            break;
        case OPEN_HEADER_WRITTEN: {
            if (r != 0) {
                ProcessResult(r);
                OpenFail();
                return;
            }
            HostCardStat stat;
            // The entry is read first, so that fields outside the template keep their values when
            // it is written back.
            r = hostCardGetStatus(m_Channel, m_Slot->createdFileNo, &stat);
            m_Phase = OPEN_STATUS_SET;
            if (r != 0) break;
            stat.bannerFormat = m_StatusTemplate.bannerFormat;
            stat.iconAddr = m_StatusTemplate.iconAddr;
            stat.iconFormat = m_StatusTemplate.iconFormat;
            stat.iconSpeed = m_StatusTemplate.iconSpeed;
            // A copy stays without its comment address until its close marks it complete.
            stat.commentAddr = m_Slot->temporary ? HOST_CARD_NO_ADDRESS : m_StatusTemplate.commentAddr;
            // SameGame looks at these codes, so searches and the repair at mount would pass over a
            // file without them.
            std::memcpy(stat.gameCode, s_pDiskID->gameCode, 4);
            std::memcpy(stat.makerCode, s_pDiskID->makerCode, 2);
            r = hostCardSetStatusAsync(m_Channel, m_Slot->createdFileNo, &stat, OnCardStep);
            if (r == 0) return;
            break;
        }
        case OPEN_STATUS_SET:
            if (r != 0) {
                ProcessResult(r);
                OpenFail();
                return;
            }
            m_Phase = OPEN_SUCCESS;
            break;
        case OPEN_SUCCESS: {
            HostCardStat stat;
            // Reached by a file opened in place and by a newly created one alike.
            r = hostCardGetStatus(m_Channel, m_Slot->file.fileNo, &stat);
            if (r != 0) {
                ProcessResult(r);
                OpenFail();
                return;
            }
            // This is the length of the whole card file. For a file created here it includes the
            // header.
            if (m_Size) *m_Size = stat.length;
            RefreshFreeSpace();
            // Ties the open file to this mount. Transfers and the close compare it before they use
            // the card.
            m_Slot->mountEpoch = m_MountEpoch;
            m_OperationMount = false;  // the open file holds it now
            m_Slot = nullptr;
            SetError(orvFileError_None, "");
            End(1);
            return;
        }
        default:
            return;
        }
    }
}

void orvGcnMemcardDrive::OnHeaderReady(uint8_t* block, uint32_t size, const orvGcnMemcardHeaderStatus& status,
                                       bool ok) {
    // The block belongs to the drive from this call on. If the open has ended meanwhile, it is
    // freed at once; otherwise it is stored, even when ok is false, and the next open frees it.
    bool waiting = s_ActiveDrive == this && m_Operation == OP_OPEN && m_Phase == OPEN_HEADER_READY;
    if (!waiting) {
        if (block) orvMemoryFreeAligned(kHeaderAllocator, block);
        return;
    }
    m_HeaderBlock = block;
    m_HeaderSize = size;
    m_StatusTemplate = status;
    m_HeaderOk = ok && block;
    OpenStep(0);
}

// ---- Close ------------------------------------------------------------------------------------------

int orvGcnMemcardDrive::CloseFile(orvFileHandle* handle) {
    if (s_Busy) return 0;
    m_Slot = SlotOf(handle);
    m_Step = &orvGcnMemcardDrive::CloseStep;
    return Start(OP_CLOSE, &orvGcnMemcardDrive::CloseStep);
}

void orvGcnMemcardDrive::CloseStep(int32_t r) {
    // A break without finish goes on to the next phase. With finish set the loop ends and the sign
    // of r decides the outcome. The slot is freed on failure too, so a failed close cannot be
    // repeated with the same handle.
    FileSlot* slot = m_Slot;
    bool finish = false;
    for (;;) {
        if (!slot) {
            SetError(orvFileError_Hardware, "Failed to close file on card\n");
            End(3);
            return;
        }
        switch (m_Phase) {
        case CLOSE_START: {
            if (!Mounted() || slot->mountEpoch != m_MountEpoch) {
                // Pulled out while open: the card now in the slot is not the one it was opened on.
                if (Probe()) m_LastError = orvFileError_Hardware;
                r = -1;
                finish = true;
                break;
            }
            hostCardClose(&slot->file);
            // A file written in place, or created directly under its name, is finished once it is
            // closed; the remaining phases concern copies.
            if (!slot->temporary || slot->createdFileNo < 0) {
                r = 0;
                finish = true;
                break;
            }
            // A copy without a single successful write holds no data from the caller, so it counts
            // as incomplete. So does one whose last failed write was not repeated with success.
            if (slot->writeFailed || slot->retryPending || slot->writes == 0) {
                // An incomplete copy never replaces the file: it is dropped and the old one stays.
                m_Phase = CLOSE_COPY_DROPPED;
                r = hostCardFastDeleteAsync(m_Channel, slot->createdFileNo, OnCardStep);
                if (r == 0) return;
                break;
            }
            // The copy is complete: marked so, it is the file from now on, even before its rename.
            HostCardStat stat;
            r = hostCardGetStatus(m_Channel, slot->createdFileNo, &stat);
            m_Phase = CLOSE_MARKED;
            if (r != 0) break;
            // A value other than HOST_CARD_NO_ADDRESS is the mark RepairOne looks for. It has to
            // be on the card before the old file is deleted: an unmarked copy standing alone is
            // deleted at the next mount, and both versions would be lost.
            stat.commentAddr = 0;
            r = hostCardSetStatusAsync(m_Channel, slot->createdFileNo, &stat, OnCardStep);
            if (r == 0) return;
            break;
        }
        case CLOSE_MARKED:
            if (r < 0) {
                ProcessResult(r);
                finish = true;
                break;
            }
            m_Phase = CLOSE_OLD_DELETED;
            // A first save has no old file. r still holds the success of the marking, so the loop
            // goes straight on to the rename.
            if (slot->oldFileNo >= 0) {
                r = hostCardFastDeleteAsync(m_Channel, slot->oldFileNo, OnCardStep);
                if (r == 0) return;
            }
            break;
        case CLOSE_OLD_DELETED: {
            // Both files are still on the card here. The next mount that repairs finds the old
            // name and drops the copy.
            if (r < 0) {
                ProcessResult(r);
                finish = true;
                break;
            }
            HostCardStat stat;
            r = hostCardGetStatus(m_Channel, slot->createdFileNo, &stat);
            m_Phase = CLOSE_RENAMED;
            if (r != 0) break;
            // The name is taken from the card entry, since m_FileName may have been overwritten by
            // another open or a delete while this file was open. "~save" becomes "save" by
            // skipping one character.
            r = hostCardRenameAsync(m_Channel, stat.fileName, stat.fileName + 1, OnCardStep);
            if (r == 0) return;
            break;
        }
        case CLOSE_RENAMED:
            // The copy is marked complete and no old file is left beside it: the save is on the
            // card whatever the rename gave, since every mount finishes a rename left undone.
            if (r < 0) ProcessResult(r);
            r = 0;
            finish = true;
            break;
        case CLOSE_COPY_DROPPED:
            // The close fails whatever the deletion gave, and it reports the error of the failed
            // write if one was recorded.
            m_LastError = slot->writes == 0 || slot->writeError == orvFileError_None ? orvFileError_Hardware
                                                                                    : slot->writeError;
            r = -1;
            finish = true;
            break;
        default:
            return;
        }
        if (finish) break;
    }
    // Worked out before FreeSlot wipes the epoch. After a detach the slot's count is already gone
    // and must not be given back again.
    bool current = Mounted() && slot->mountEpoch == m_MountEpoch;
    // Done while the card is still mounted, because an unmounted card would be recorded with 0
    // free bytes.
    RefreshFreeSpace();
    if (current) Unmount();
    FreeSlot(slot);
    m_Slot = nullptr;
    if (r >= 0) {
        SetError(orvFileError_None, "");
        End(1);
    } else {
        Fail("Failed to close file on card\n");
    }
}

// ---- Read and write ----------------------------------------------------------------------------------

int orvGcnMemcardDrive::ReadFile(orvFileHandle* handle, unsigned int position, void* buffer, unsigned int bytes,
                                 unsigned int* done, orvMemorySpace) {
    // The buffer must be aligned to 32 bytes, so 0x1020 passes and 0x1010 does not, and the size
    // must be whole sectors. This is tested before the busy flag, so bad arguments give 3 even
    // during another operation.
    if ((reinterpret_cast<uintptr_t>(buffer) & 31) || bytes % SECTOR_SIZE) {
        SetError(orvFileError_Hardware, "Failed to read from file.\n");
        return 3;
    }
    if (s_Busy) return 0;
    m_Slot = SlotOf(handle);
    m_Position = position;
    m_Buffer = static_cast<uint8_t*>(buffer);
    m_Bytes = bytes;
    m_Done = done;
    // A read reports no size. A pointer left from an earlier open or write would otherwise be
    // written through in TransferStep.
    m_Size = nullptr;
    m_Step = &orvGcnMemcardDrive::TransferStep;
    return Start(OP_READ, &orvGcnMemcardDrive::TransferStep);
}

int orvGcnMemcardDrive::WriteFile(orvFileHandle* handle, unsigned int position, const void* buffer,
                                  unsigned int bytes, unsigned int* done, unsigned int* size, orvMemorySpace) {
    if ((reinterpret_cast<uintptr_t>(buffer) & 31) || bytes % SECTOR_SIZE || position % SECTOR_SIZE) {
        SetError(orvFileError_Hardware, "Failed to write to file.\n");
        // A refused write leaves a gap in the file just like a failed one, so it counts against
        // the copy until it is repeated with success.
        if (FileSlot* slot = SlotOf(handle)) NoteWriteFailed(slot, position, bytes, orvFileError_Hardware);
        return 3;
    }
    if (s_Busy) return 0;
    m_Slot = SlotOf(handle);
    if (m_Slot) NoteWriteStart(m_Slot, position, bytes);
    m_Position = position;
    // m_Position is moved past the header later. The retry record needs the position as the caller
    // gave it, or a repeated write would not be recognised.
    m_CallerPosition = position;
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(buffer));
    m_Bytes = bytes;
    m_Done = done;
    m_Size = size;
    m_Step = &orvGcnMemcardDrive::TransferStep;
    return Start(OP_WRITE, &orvGcnMemcardDrive::TransferStep);
}

void orvGcnMemcardDrive::TransferStep(int32_t r) {
    bool write = m_Operation == OP_WRITE;
    FileSlot* slot = m_Slot;
    for (;;) {
        bool failed = false;
        switch (m_Phase) {
        case 1: {
            m_LastError = orvFileError_Hardware;
            if (!Probe()) {
                failed = true;
                break;
            }
            // Set again because the successful probe has just cleared it, and a stale handle would
            // have no error of its own.
            m_LastError = orvFileError_Hardware;
            if (!slot) {
                failed = true;
                break;
            }
            if (!Mounted() || slot->mountEpoch != m_MountEpoch) {
                NoteNotMounted();
                failed = true;
                break;
            }
            HostCardStat stat;
            r = hostCardGetStatus(m_Channel, slot->file.fileNo, &stat);
            if (r != 0) {
                ProcessResult(r);
                failed = true;
                break;
            }
            // Callers count positions from the end of the header, which takes up whole sectors.
            // With sectors of 8192 bytes and an offsetData of 5000, position 0 becomes 8192. The
            // sum is made in 64 bits so that it cannot wrap before the limit test.
            uint64_t position = uint64_t{m_Position} + RoundUp(stat.offsetData, SECTOR_SIZE);
            if (position > 0x7FFFFFFFu) {
                r = HOST_CARD_RESULT_LIMIT;
                ProcessResult(r);
                failed = true;
                break;
            }
            m_Position = static_cast<uint32_t>(position);
            if (m_Size) *m_Size = stat.length;
            m_Phase = 2;
            // The card is checked before each transfer, and a failed check ends the operation
            // without touching the file.
            r = hostCardCheckAsync(m_Channel, OnCardStep);
            if (r == 0) return;
            break;
        }
        case 2:
            if (r != 0) {
                ProcessResult(r);
                failed = true;
                break;
            }
            m_Phase = 3;
            r = write ? hostCardWriteAsync(&slot->file, m_Buffer, static_cast<int32_t>(m_Bytes),
                                           static_cast<int32_t>(m_Position), OnCardStep)
                      : hostCardReadAsync(&slot->file, m_Buffer, static_cast<int32_t>(m_Bytes),
                                          static_cast<int32_t>(m_Position), OnCardStep);
            if (r == 0) return;
            break;
        case 3:
            if (r != 0) {
                ProcessResult(r);
                failed = true;
                break;
            }
            // Written only after full success, so the caller's count stays as it was on failure.
            if (m_Done) *m_Done = m_Bytes;
            if (write) {
                ++slot->writes;
                // The pending failure has been made good. writeFailed is left alone, because an
                // earlier gap that was given up is still in the file.
                slot->retryPending = false;
            }
            SetError(orvFileError_None, "");
            End(1);
            return;
        default:
            return;
        }
        if (failed) {
            if (write && slot) NoteWriteFailed(slot, m_CallerPosition, m_Bytes, m_LastError);
            Fail(write ? "Failed to write to file.\n" : "Failed to read from file.\n");
            return;
        }
    }
}

// ---- Find ---------------------------------------------------------------------------------------------

int orvGcnMemcardDrive::FindFirst(const char* pattern, IOrvDrive::DirectoryInfo* info, orvDriveSearch* search) {
    if (s_Busy) return 0;
    if (!search || !info) {
        SetError(orvFileError_Hardware, "Find files operation failed\n");
        return 3;
    }
    // Any value other than orvDriveSearch_None is taken for a pointer to an open search, so the
    // caller has to set the word to that value before its first use.
    if (*search != orvDriveSearch_None) CloseSearch(search);
    Search* s = static_cast<Search*>(orvMemoryAlloc(kHeaderAllocator, sizeof(Search)));
    if (!s) {
        SetError(orvFileError_Hardware, "Find files operation failed\n");
        return 3;
    }
    s->position = 0;
    s->mountEpoch = m_MountEpoch;
    if (!BuildFileSpec(pattern ? pattern : "", s->pattern, sizeof s->pattern)) s->pattern[0] = '\0';
    *search = reinterpret_cast<orvDriveSearch>(s);
    m_Info = info;
    m_Search = search;
    m_Step = &orvGcnMemcardDrive::FindMounted;
    return Start(OP_FIND, &orvGcnMemcardDrive::FindMounted);
}

void orvGcnMemcardDrive::FindMounted(int32_t r) {
    if (m_Phase == 1) {
        m_Phase = 2;
        m_LastError = orvFileError_Hardware;
        MountCardAsync(-1, &orvGcnMemcardDrive::FindMounted);
        return;
    }
    Search* s = reinterpret_cast<Search*>(*m_Search);
    if (!Mounted() || r != 0) {
        if (r != 0) ProcessResult(r);
        else NoteNotMounted();
        // The caller's word is reset together with this, so that a later call does not close a
        // search that is already freed.
        orvMemoryFree(kHeaderAllocator, s);
        *m_Search = orvDriveSearch_None;
        FailReleasing("Find files operation failed\n", false);
        return;
    }
    // Taken again after the mount, as the value from FindFirst was stored before the card was
    // known to be mounted.
    s->mountEpoch = m_MountEpoch;
    m_OperationMount = false;  // the open search holds it
    // Finding nothing is still a success, told by the type in the info. The search then stays open
    // and keeps its mount count until it is closed.
    Scan(s, m_Info);
    SetError(orvFileError_None, "");
    End(1);
}

int orvGcnMemcardDrive::FindNext(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info) {
    if (s_Busy) return 0;
    if (!search || *search == orvDriveSearch_None || !info) {
        SetError(orvFileError_Hardware, "Find files operation failed\n");
        return 3;
    }
    Search* s = reinterpret_cast<Search*>(*search);
    // The search is not freed here. Its word stays valid for FindCloseX or a new FindFirst, which
    // free it.
    if (!Mounted() || s->mountEpoch != m_MountEpoch) {
        SetMediaState(1);
        SetError(orvFileError_NoMedium, "Find files operation failed\n");
        return 3;
    }
    ++s->position;
    Scan(s, info);
    // Reaching the end closes the search and resets the caller's word, so one more FindNext fails
    // with 3. The error is cleared afterwards, because CloseSearch records one of its own.
    if (info->type == 2) CloseSearch(search);
    SetError(orvFileError_None, "");
    return 1;
}

int orvGcnMemcardDrive::FindCloseX(orvDriveSearch* search) {
    if (s_Busy) return 0;
    // Cleared before CloseSearch, so an error from the unmount stays recorded although the call
    // returns 1.
    SetError(orvFileError_None, "");
    if (search && *search != orvDriveSearch_None) CloseSearch(search);
    return 1;
}

// ---- Destroy and format ---------------------------------------------------------------------------------

int orvGcnMemcardDrive::DestroyFile(const char* name) {
    if (s_Busy) return 0;
    if (!BuildFileSpec(name ? name : "", m_FileName, sizeof m_FileName)) m_FileName[0] = '\0';
    m_Step = &orvGcnMemcardDrive::DestroyStep;
    return Start(OP_DESTROY, &orvGcnMemcardDrive::DestroyStep);
}

void orvGcnMemcardDrive::DestroyStep(int32_t r) {
    for (;;) {
        // Here a break leads to the shared failure exit below the switch, and continue goes on to
        // the next phase with a refused request's result.
        switch (m_Phase) {
        case 1:
            m_LastError = orvFileError_Hardware;
            // The probe records why no card can be used, and the failure exit keeps that error.
            if (!Probe()) break;
            m_Phase = 2;
            MountCardAsync(-1, &orvGcnMemcardDrive::DestroyStep);
            return;
        case 2:
            if (r != 0) {
                ProcessResult(r);
                break;
            }
            if (!Mounted()) {
                NoteNotMounted();
                break;
            }
            m_Phase = 3;
            r = hostCardDeleteAsync(m_Channel, m_FileName, OnCardStep);
            if (r == 0) return;
            continue;
        case 3:
            if (r != 0) {
                ProcessResult(r);
                break;
            }
            ReleaseOperationMount();
            RefreshFreeSpace();
            SetError(orvFileError_None, "");
            End(1);
            return;
        default:
            return;
        }
        char text[ERROR_TEXT_MAX + 1];
        std::snprintf(text, sizeof text, "Failed to destroy file [%s]\n", m_FileName);
        FailReleasing(text, false);
        return;
    }
}

int orvGcnMemcardDrive::Format() {
    if (s_Busy) return 0;
    m_Step = &orvGcnMemcardDrive::FormatStep;
    return Start(OP_FORMAT, &orvGcnMemcardDrive::FormatStep);
}

void orvGcnMemcardDrive::FormatStep(int32_t r) {
    for (;;) {
        switch (m_Phase) {
        case 1:
            if (!Probe()) break;
            m_Phase = 2;
            // RunAttach sees OP_FORMAT and passes a broken card on without checking it.
            MountCardAsync(1 | MOUNT_SECTOR_SIZE, &orvGcnMemcardDrive::FormatStep);
            return;
        case 2:
            // A broken or wrongly encoded card can still be formatted, so these two results do not
            // stop the operation.
            if (r != 0 && r != HOST_CARD_RESULT_BROKEN && r != HOST_CARD_RESULT_ENCODING) {
                ProcessResult(r);
                break;
            }
            if (!Mounted()) {
                NoteNotMounted();
                break;
            }
            m_Phase = 3;
            r = hostCardFormatAsync(m_Channel, OnCardStep);
            if (r == 0) return;
            continue;
        case 3:
            if (r != 0) {
                ProcessResult(r);
                break;
            }
            ReleaseOperationMount();
            // The mount may have recorded another state for a damaged card; after formatting it is
            // set to the same state as after a good probe.
            SetMediaState(0);
            SetError(orvFileError_None, "");
            End(1);
            return;
        default:
            return;
        }
        // Probes again so that the media record shows what is in the slot now, while FailReleasing
        // keeps the error of the format itself.
        FailReleasing("Failed to format memory card\n", true);
        return;
    }
}
