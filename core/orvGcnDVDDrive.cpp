/*
 * Carries out the "DVD:" drive's operations on a fixed table of open host files, where a file
 * handle is the slot's index plus one. Result codes steer the caller: 1 is finished, 3 failed with
 * the error set, 2 a transfer now running, 4 a piece finished with bytes still to read, and 0 not
 * started, so ask again. ReadFile issues one transfer and CheckForCompletion polls it; they share
 * a single set of read and bounce members, so one transfer must be finished before the next is
 * issued. Searches keep their state in a heap object whose address is the search word, passed from
 * FindFirst through FindNext to FindCloseX.
 */
#include "orvGcnDVDDrive.h"

#include <cstdio>
#include <cstring>

#include "orvMemory.h"
#include "orvString.h"

namespace {

// Free slots are marked in the length field, so a length of 0 is an open, empty file and not a
// free slot.
constexpr uint32_t kSlotFree = 0xFFFFFFFFu;
// A name of 258 characters plus the leading slash makes 259, which stays within this limit of 260.
constexpr unsigned int kPathMax = ORV_FILE_NAME_MAX + 2;

bool IsUsed(const HostDvdFileInfo& slot) { return slot.length != kSlotFree; }

// Copies at most `size - 1` characters of [begin, end) and the zero; false when they do not fit.
bool CopyPart(char* out, size_t size, const char* begin, const char* end) {
    size_t length = static_cast<size_t>(end - begin);
    // The terminator needs a place too: a size of 4 takes "abc" but refuses "abcd", leaving out
    // untouched.
    if (length >= size) return false;
    std::memcpy(out, begin, length);
    out[length] = '\0';
    return true;
}

}  // namespace

// The search word is this object's address, so a caller must start its word at
// orvDriveSearch_None; any other value is taken for a live object.
struct orvGcnDVDDrive::Search : public orvObject {
    HostDvdDir dir{};
    char pattern[PATTERN_MAX + 1] = {};
};

void orvGcnDVDDriveFactory(orvDrive** out, orvFileSystem* fileSystem, const char* name, int allocator) {
    if (!out) return;
    *out = new (allocator) orvGcnDVDDrive(fileSystem, name);
}

orvGcnDVDDrive::orvGcnDVDDrive(orvFileSystem* fileSystem, const char* name) : orvDrive(fileSystem, name) {
    hostDvdInit();
    for (HostDvdFileInfo& slot : m_Slots) {
        slot = HostDvdFileInfo{};
        // A zeroed slot has length 0 and would count as open, so the mark has to follow the
        // clearing.
        slot.length = kSlotFree;
    }
}

orvGcnDVDDrive::~orvGcnDVDDrive() {
    // Files close their handles before their drive goes; a slot still open here would leak a
    // host file.
    for (HostDvdFileInfo& slot : m_Slots)
        if (IsUsed(slot)) hostDvdClose(&slot);
    // A transfer that failed leaves its bounce buffer allocated, and this may be the last chance
    // to free it.
    FreeBounce();
}

int orvGcnDVDDrive::OpenSlots() const {
    int n = 0;
    for (const HostDvdFileInfo& slot : m_Slots) n += IsUsed(slot) ? 1 : 0;
    return n;
}

int orvGcnDVDDrive::Initialize() {
    switch (hostDvdGetDriveStatus()) {
        case HOST_DVD_STATE_NO_DISK:
        case HOST_DVD_STATE_COVER_OPEN: m_MediaInfo.state = 1; break;
        // These states keep the media state as it was and still let initialisation succeed;
        // operations ask for the drive status again when they run.
        case HOST_DVD_STATE_FATAL_ERROR:
        case HOST_DVD_STATE_CANCELED:
        case HOST_DVD_STATE_RETRY: break;
        default: m_MediaInfo.state = 0; break;
    }
    m_MediaInfo.freeBytes = 0;
    m_MediaInfo.sectorSize = 32;
    std::snprintf(m_MediaInfo.name, sizeof(m_MediaInfo.name), "%s", "Game Cube DVD");
    m_LastError = orvFileError_None;
    return 1;
}

bool orvGcnDVDDrive::CheckDrive() {
    orvFileError error;
    switch (hostDvdGetDriveStatus()) {
        case HOST_DVD_STATE_FATAL_ERROR: error = orvFileError_Hardware; break;
        case HOST_DVD_STATE_NO_DISK: error = orvFileError_NoMedium; break;
        case HOST_DVD_STATE_COVER_OPEN: error = orvFileError_CoverOpen; break;
        case HOST_DVD_STATE_WRONG_DISK: error = orvFileError_WrongMedium; break;
        case HOST_DVD_STATE_RETRY: error = orvFileError_Retry; break;
        // Busy, waiting and cancelled states also pass, so a transfer under way does not turn
        // other requests into errors.
        default: return true;
    }
    SetError(error, "");
    return false;
}

HostDvdFileInfo* orvGcnDVDDrive::Slot(const orvFileHandle* handle) {
    // A null pointer becomes handle 0, which names no slot; the range test comes first so that the
    // table is not indexed outside 0 to 63.
    orvFileHandle h = handle ? *handle : 0;
    if (h < 1 || h > SLOT_COUNT || !IsUsed(m_Slots[h - 1])) {
        SetError(orvFileError_Hardware, "Invalid file handle on DVD\n");
        return nullptr;
    }
    return &m_Slots[h - 1];
}

void orvGcnDVDDrive::FreeBounce() {
    if (!m_BounceBlock) return;
    orvMemoryFreeAligned(BOUNCE_ALLOCATOR, m_BounceBlock);
    m_BounceBlock = nullptr;
    m_Bounce = nullptr;
}

void* orvGcnDVDDrive::AllocateBounce(unsigned int bytes, orvFileHandle handle, unsigned int position, void* buffer) {
    // Handle, position and buffer together identify a waiting read. When a different one arrives,
    // the count restarts, so it gets a full wait of its own.
    if (m_BounceWaits == 0 || handle != m_BounceWaitHandle || position != m_BounceWaitPosition ||
        buffer != m_BounceWaitBuffer) {
        m_BounceWaits = 0;
        m_BounceWaitHandle = handle;
        m_BounceWaitPosition = position;
        m_BounceWaitBuffer = buffer;
        return orvMemoryAllocAligned(BOUNCE_ALLOCATOR, bytes, ALIGNMENT);
    }
    IOrvMemoryAllocator* allocator = orvMemoryGetAllocator(BOUNCE_ALLOCATOR);
    return allocator ? allocator->GetMemoryAligned(bytes, ALIGNMENT) : nullptr;
}

// Flags and write access are ignored: even a request to create only looks for an existing file.
int orvGcnDVDDrive::OpenFile(const char* name, orvFileOpenFlags, bool, orvFileHandle* handle, unsigned int* size) {
    if (!CheckDrive()) return 3;
    if (!name) name = "";
    // Backslashes become slashes, and every path starts at the root.
    char path[kPathMax + 1];
    size_t at = 0;
    if (name[0] != '\\') path[at++] = '/';
    for (const char* c = name; *c; ++c) {
        // A long name is refused and not cut, since a shortened path could name another file.
        if (at >= kPathMax) {
            SetError(orvFileError_NotFound, "Failed to open file: name too long for the DVD\n");
            return 3;
        }
        path[at++] = *c == '\\' ? '/' : *c;
    }
    path[at] = '\0';

    char text[ERROR_TEXT_MAX + 1];
    int index = 0;
    while (index < SLOT_COUNT && IsUsed(m_Slots[index])) ++index;
    if (index == SLOT_COUNT) {
        std::snprintf(text, sizeof(text), "No free file slot on DVD to open %s\n", path);
        SetError(orvFileError_Hardware, text);
        return 3;
    }
    HostDvdFileInfo& slot = m_Slots[index];
    // Takes the free mark off before the host call; a failed open has to put it back or the slot
    // would stay taken.
    slot.length = 0;
    if (!hostDvdOpen(path, &slot)) {
        slot = HostDvdFileInfo{};
        slot.length = kSlotFree;
        std::snprintf(text, sizeof(text), "Failed to open file %s on DVD\n", path);
        SetError(orvFileError_NotFound, text);
        return 3;
    }
    if (size) *size = slot.length;
    // The first slot gives handle 1, because 0 means no handle.
    if (handle) *handle = static_cast<orvFileHandle>(index + 1);
    m_LastError = orvFileError_None;
    return 1;
}

int orvGcnDVDDrive::CloseFile(orvFileHandle* handle) {
    // No drive check: a close touches no disc, and the file counts as closed whatever the result,
    // so a refused close would lose its slot.
    HostDvdFileInfo* slot = Slot(handle);
    if (!slot) return 3;
    hostDvdClose(slot);
    *slot = HostDvdFileInfo{};
    slot->length = kSlotFree;
    m_LastError = orvFileError_None;
    return 1;
}

int orvGcnDVDDrive::ReadFile(orvFileHandle* handle, unsigned int position, void* buffer, unsigned int bytes,
                             unsigned int* done, orvMemorySpace) {
    if (!CheckDrive()) return 3;
    HostDvdFileInfo* slot = Slot(handle);
    if (!slot) return 3;
    // Only a transfer still running keeps the slot busy; a failed one leaves it free.
    int32_t blockState = hostDvdGetCommandBlockStatus(&slot->block);
    if (blockState == HOST_DVD_STATE_BUSY || blockState == HOST_DVD_STATE_WAITING) return 0;
    // Drops the buffer a failed transfer left behind; otherwise an aligned read would end by
    // copying from it. This also means a read on another slot must not start while a bounced one
    // is running.
    FreeBounce();

    unsigned int step = bytes;
    m_ReadResult = 1;
    // A granularity of 0 sets no limit. With 65536, a request for 70000 bytes moves 65536 and ends
    // in 4; asking for the remaining 4464 ends in 1.
    if (m_Granularity && step > m_Granularity) {
        step = m_Granularity;
        m_ReadResult = 4;
    }
    // Set when the piece is chosen, before any data arrives, so it counts only once the read has
    // succeeded.
    if (done) *done = step;
    if (step == 0) {
        m_LastError = orvFileError_None;
        return 1;
    }

    void* destination = buffer;
    unsigned int length = step;
    unsigned int offset = position;
    // The piece is tested, not the whole request: of 70000 bytes to an aligned buffer, the 65536
    // go straight there, while the last 4464, not a multiple of 32, take the bounce buffer.
    bool unaligned = position % ALIGNMENT || reinterpret_cast<uintptr_t>(buffer) % ALIGNMENT || step % ALIGNMENT;
    if (unaligned) {
        // Room for the lead-in and the rounding on both ends, whatever alignment the block has.
        void* block = AllocateBounce(step + 96, *handle, position, buffer);
        if (!block) {
            // Try again on a later pass, for a while: memory freed meanwhile lets the read go on.
            if (++m_BounceWaits < BOUNCE_WAIT_PASSES) return 0;
            // Reached on the 540th failed attempt, after 539 returns of 0.
            m_BounceWaits = 0;
            SetError(orvFileError_Hardware, "Not enough memory for a read from DVD\n");
            return 3;
        }
        // Without this reset, a later read with the same handle, position and buffer would pass
        // for the old wait continuing.
        m_BounceWaits = 0;
        m_BounceBlock = block;
        // Rounds up to the next multiple of 32, 0x1008 to 0x1020 for example. The block's own
        // address is kept apart because that is the one to free.
        uintptr_t aligned = (reinterpret_cast<uintptr_t>(block) + ALIGNMENT - 1) & ~uintptr_t{ALIGNMENT - 1};
        m_Bounce = reinterpret_cast<unsigned char*>(aligned);
        // For 50 bytes at position 100, the lead-in is 4, the disc read starts at 96 and covers 64
        // bytes, and the 50 wanted ones are later copied from m_Bounce + 4.
        m_LeadIn = position % ALIGNMENT;
        offset = position - m_LeadIn;
        length = orvMemoryRoundUp(step + m_LeadIn, ALIGNMENT);
        destination = m_Bounce;
        m_CopyDestination = buffer;
        m_CopyBytes = step;
    }
    if (!hostDvdReadAsyncPrio(slot, destination, length, offset, READ_PRIORITY)) {
        FreeBounce();
        SetError(orvFileError_Hardware, "Failed to issue read on DVD\n");
        return 3;
    }
    // Set only once the host has accepted the read, as CheckForCompletion takes it as proof that
    // there is a transfer to poll.
    m_ReadInFlight = 1;
    m_ReadHandle = *handle;
    return 2;
}

int orvGcnDVDDrive::CheckForCompletion() {
    if (!m_ReadInFlight || m_ReadHandle < 1 || m_ReadHandle > SLOT_COUNT) {
        SetError(orvFileError_Hardware, "No read in flight on DVD\n");
        return 3;
    }
    int32_t state = hostDvdGetCommandBlockStatus(&m_Slots[m_ReadHandle - 1].block);
    if (state == HOST_DVD_STATE_BUSY || state == HOST_DVD_STATE_WAITING) return 2;
    m_ReadInFlight = 0;
    if (state == HOST_DVD_STATE_END) {
        m_LastError = orvFileError_None;
        // Without a bounce buffer the data is already in the caller's memory. With one, the
        // caller's buffer must stay valid until this copy.
        if (m_Bounce) {
            std::memcpy(m_CopyDestination, m_Bounce + m_LeadIn, m_CopyBytes);
            FreeBounce();
        }
        // Gives the 1 or 4 that ReadFile chose when it sized the piece.
        return m_ReadResult;
    }
    m_ReadResult = 3;
    orvFileError error;
    switch (state) {
        case HOST_DVD_STATE_NO_DISK: error = orvFileError_NoMedium; break;
        case HOST_DVD_STATE_COVER_OPEN: error = orvFileError_CoverOpen; break;
        case HOST_DVD_STATE_WRONG_DISK: error = orvFileError_WrongMedium; break;
        case HOST_DVD_STATE_RETRY: error = orvFileError_Retry; break;
        // Takes in the fatal and cancelled states; a cancelled transfer is an error here, although
        // CheckDrive lets that state pass.
        default: error = orvFileError_Hardware; break;
    }
    SetError(error, "");
    return 3;
}

// ---- Directory search ----

bool orvGcnDVDMatchPattern(const char* name, const char* pattern) {
    const char* patternDot = std::strchr(pattern, '.');
    if (!patternDot) return orvStringMatchesWildCardPattern(name, pattern);
    char nameBase[HOST_DVD_NAME_MAX + 1], patternBase[orvGcnDVDDrive::PATTERN_MAX + 1];
    // "level.1.dat" splits into "level" and "1.dat", so the pattern "*.dat" does not match it:
    // "dat" is compared with "1.dat".
    const char* nameDot = std::strchr(name, '.');
    const char* nameExtension = nameDot ? nameDot + 1 : "";
    if (!CopyPart(nameBase, sizeof(nameBase), name, nameDot ? nameDot : name + std::strlen(name))) return false;
    if (!CopyPart(patternBase, sizeof(patternBase), pattern, patternDot)) return false;
    return orvStringMatchesWildCardPattern(nameBase, patternBase) &&
           orvStringMatchesWildCardPattern(nameExtension, patternDot + 1);
}

int orvGcnDVDDrive::FindFirst(const char* pattern, IOrvDrive::DirectoryInfo* info, orvDriveSearch* search) {
    if (*search != orvDriveSearch_None) {
        delete reinterpret_cast<Search*>(*search);
        *search = orvDriveSearch_None;
    }
    if (!CheckDrive()) return 3;

    char drivePart[ORV_DRIVE_NAME_MAX + 1];
    char path[ORV_REQUEST_NAME_MAX + 2];
    if (!orvFileSystem::ProcessFileName(pattern, drivePart, sizeof(drivePart), path, sizeof(path))) {
        SetError(orvFileError_NotFound, "Search pattern too long for the DVD.\n");
        return 3;
    }
    for (char* c = path; *c; ++c)
        if (*c == '\\') *c = '/';
    char directory[sizeof(path)];
    const char* slash = std::strrchr(path, '/');
    const char* filePattern = slash ? slash + 1 : path;
    if (!slash || slash == path) {
        std::memcpy(directory, "/", 2);
    } else {
        CopyPart(directory, sizeof(directory), path, slash);
    }

    auto* object = new (m_Allocator) Search;
    if (!object) {
        SetError(orvFileError_Hardware, "Failed to start a search on DVD.\n");
        return 3;
    }
    // The result needs no check: the path holds at most 256 characters and the pattern field takes
    // 259.
    CopyPart(object->pattern, sizeof(object->pattern), filePattern, filePattern + std::strlen(filePattern));
    // The search word is written only after this succeeds, so on failure it still says no search.
    if (!hostDvdOpenDir(directory, &object->dir)) {
        delete object;
        char text[ERROR_TEXT_MAX + 1];
        std::snprintf(text, sizeof(text), "Failed to open directory %s on DVD for searching.\n", directory);
        SetError(orvFileError_NotFound, text);
        return 3;
    }
    *search = reinterpret_cast<orvDriveSearch>(object);
    m_LastError = orvFileError_None;
    // If the drive check in there fails, the search stays open and its word set, so the caller
    // still has to close it.
    return FindNext(search, info);
}

int orvGcnDVDDrive::FindNext(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info) {
    auto* object = *search != orvDriveSearch_None ? reinterpret_cast<Search*>(*search) : nullptr;
    for (;;) {
        // Checked again for each entry, so trouble in the middle of a long listing ends it with an
        // error and not as an end of results.
        if (!CheckDrive()) return 3;
        HostDvdDirEntry entry;
        // A missing search and an exhausted directory both count as success, told apart from a
        // match only by entry type 2.
        if (!object || !hostDvdReadDir(&object->dir, &entry)) {
            info->type = 2;
            info->name[0] = '\0';
            m_LastError = orvFileError_None;
            return 1;
        }
        if (!orvGcnDVDMatchPattern(entry.name, object->pattern)) continue;
        size_t length = std::strlen(entry.name);
        // Matching used the full name; only the copy handed back is cut to 255 characters.
        if (length > ORV_REQUEST_NAME_MAX) length = ORV_REQUEST_NAME_MAX;
        for (size_t i = 0; i < length; ++i) info->name[i] = entry.name[i] == '/' ? '\\' : entry.name[i];
        info->name[length] = '\0';
        info->type = entry.isDirectory ? 1 : 0;
        m_LastError = orvFileError_None;
        return 1;
    }
}

int orvGcnDVDDrive::FindCloseX(orvDriveSearch* search) {
    if (!CheckDrive()) return 3;
    m_LastError = orvFileError_None;
    int result = 1;
    if (*search != orvDriveSearch_None) {
        auto* object = reinterpret_cast<Search*>(*search);
        // A failed host close is reported, but the object and the word go all the same, so the
        // close cannot be repeated.
        if (!hostDvdCloseDir(&object->dir)) {
            SetError(orvFileError_Hardware, "Failed to close directory on DVD.\n");
            result = 3;
        }
        delete object;
        *search = orvDriveSearch_None;
    }
    return result;
}
