// Host memory-card layer: two slots, each with a card kept as an image file, asynchronous calls
// completed at the OS layer's delivery points, and the controls of card_control.h.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "card_control.h"
#include "card_image.h"
#include "os_control.h"

namespace {

using hostcard::Card;
using hostcard::CardFile;

// Models two card slots in one static state. Each counted call takes a number, which may trigger a
// planned pull-out, and then gets its answer from an injected override or from its own checks. A
// synchronous call ends there; an accepted asynchronous one is parked as the slot's single pending
// record, and queued work later performs it, logs it and runs its callback. Calls change a copy of
// the card, which becomes current only once its image is stored. The controls act on the same
// state but are neither counted nor logged.
constexpr size_t kLogCapacity = 4096;
// New cards get this encoding, and CardCondition reports a card holding another value as
// HOST_CARD_RESULT_ENCODING.
constexpr uint8_t kConsoleEncoding = 0;

// One planned failure. The occurrence counts calls of that kind from 1, and 0 matches every one.
// At issue the result replaces the call's checks; at completion it replaces the work, so the card
// stays unchanged.
struct Override {
    HostCardCall call;
    int32_t occurrence;
    HostCardPhase phase;
    int32_t result;
};

// The one asynchronous call a slot may have pending, with its parameters.
struct Pending {
    // Set from the issue until just before the callback; meanwhile the slot accepts no second
    // asynchronous call.
    bool active = false;
    bool cancelled = false;  // the card went away (or was unmounted) before the completion
    HostCardCall call = HOST_CARD_CALL_PROBE;
    int32_t index = 0;
    // Taken at the issue, so resetting the counters meanwhile does not change which completion
    // override matches.
    int32_t occurrence = 0;
    HostCardCallback callback = nullptr;
    int32_t fileNo = -1;
    // The file record and the two buffers belong to the caller and are used at the completion, so
    // they must stay valid until then. Names and status are copied into this structure instead.
    HostCardFileInfo* file = nullptr;
    void* readBuffer = nullptr;
    const void* writeBuffer = nullptr;
    int32_t length = 0;
    int32_t offset = 0;
    uint32_t size = 0;
    char name[HOST_CARD_FILENAME_MAX + 1] = {};
    char newName[HOST_CARD_FILENAME_MAX + 1] = {};
    HostCardStat stat = {};
};

// Everything about one slot. `content` tells whether a card is in it; `card` keeps its last state
// after the card leaves, and inserting a card loads it from the image again.
struct Channel {
    HostCardSlotContent content = HOST_CARD_SLOT_EMPTY;
    Card card;
    std::vector<uint8_t> memoryImage;  // the image when there is no image folder
    // True from an accepted mount until the unmount or pull-out, whatever result the mount
    // completes with.
    bool attached = false;
    HostCardCallback detach = nullptr;
    // Set when a mounted card is pulled out, cleared when the callback is delivered or a new mount
    // is accepted, so one pull-out runs the callback at most once.
    bool detachDue = false;
    Pending pending;
    int32_t lastResult = HOST_CARD_RESULT_NO_CARD;
    // How often each directory entry is open. Reading, writing and closing need a count above 0;
    // deleting needs 0.
    uint16_t openCount[HOST_CARD_MAX_FILES] = {};
    // Time-base value before which probe and mount answer busy; 0 switches this off.
    uint64_t probeBusyUntil = 0;
    // Blocks (and, below, entries) counted as taken although no file holds them, which makes a
    // card look full.
    uint32_t reservedBlocks = 0;
    int32_t reservedEntries = 0;

    std::vector<Override> overrides;
    int32_t callCount = 0;
    int32_t kindCount[HOST_CARD_CALL_KINDS] = {};
    // Call numbers at which the card leaves the slot, except pullDuringPartial, which is a byte
    // count. Calls are numbered from 1, so 0 means not planned.
    int32_t pullBefore = 0, pullAfter = 0, pullDuring = 0, pullDuringPartial = 0, powerAfter = 0;
    std::vector<HostCardLogEntry> log;
    HostCardMountStats stats = {};
    std::string imagePath;
};

// State shared by both slots. The game and maker codes decide which files count as the caller's
// own, and an empty folder means that images live in memory.
struct State {
    uint8_t gameCode[4] = {};
    uint8_t makerCode[2] = {};
    std::string folder;
    bool durable = true;
    // Raised by a reset. Queued work carries the value it was queued under and is dropped when the
    // two differ.
    uintptr_t generation = 1;
    Channel channels[HOST_CARD_SLOTS];
};

// Built on first use, so a call made during static initialization also finds it ready.
State& S() {
    static State s;
    return s;
}

Channel* Ch(int32_t channel) {
    if (channel < 0 || channel >= HOST_CARD_SLOTS) return nullptr;
    return &S().channels[channel];
}

// Needs a reference to the element inside S().channels; a copy of a Channel would give a
// meaningless index.
int32_t ChannelOf(const Channel& c) { return static_cast<int32_t>(&c - S().channels); }

// ---- Image persistence ----

std::string ImagePath(int32_t channel) {
    // An empty path tells Persist and LoadCard to use the channel's memoryImage instead of a file.
    if (S().folder.empty()) return std::string();
    return S().folder + (channel == 0 ? "/card_a.img" : "/card_b.img");
}

// Writes the image beside the old one and renames it over, so the old image stays whole until the
// new one is complete.
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary file sits in the same folder, so the rename stays within one file system,
    // where it replaces the old image in one step.
    std::string temp = path + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that interrupts the write before any byte is written is no failure; a short
        // write is continued from `done`.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // The bytes must reach the disk before the rename gives them the final name; otherwise a power
    // loss could leave that name on incomplete data.
    if (ok && S().durable && ::fsync(fd) != 0) ok = false;
    // Some file systems report a failed write only at close, so this result also decides whether
    // the old image is replaced.
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (S().durable) {
        // The rename is a change to the folder, so the folder is synced too. The new image is
        // already in place here, and a failure of this step does not change the result.
        std::string dir = std::filesystem::path(path).parent_path().string();
        int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

// False when the file cannot be opened or a read fails; an empty file gives true and an empty
// vector.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    out.clear();
    unsigned char chunk[65536];
    size_t n;
    // Stops soon after the size limit is passed, so a huge file is not read whole: `out` may then
    // exceed kMaxImageBytes by up to one chunk.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && out.size() <= hostcard::kMaxImageBytes)
        out.insert(out.end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Takes the card apart from the channel so that Commit can store a new state before making it
// current; the channel only selects where the image goes.
bool Persist(Channel& c, const Card& card) {
    std::vector<uint8_t> bytes = hostcard::SerializeCard(card);
    std::string path = ImagePath(ChannelOf(c));
    if (path.empty()) {
        c.memoryImage = std::move(bytes);
        return true;
    }
    return WriteFileAtomic(path, bytes);
}

// Makes next the card's content once its image is stored; -5 (card unchanged) when it cannot be.
int32_t Commit(Channel& c, Card&& next) {
    if (!Persist(c, next)) return HOST_CARD_RESULT_IO_ERROR;
    c.card = std::move(next);
    return HOST_CARD_RESULT_READY;
}

// An empty card of the given geometry. LoadCard, formatting and the new-card control share it, so
// their cards start out alike.
Card NewCard(uint32_t blocks, uint32_t sectorSize) {
    Card card;
    card.blocks = blocks;
    card.sectorSize = sectorSize;
    card.encoding = kConsoleEncoding;
    return card;
}

// Loads the slot's card from its image; a missing image becomes a new card, a damaged one a
// broken card (the image is left as it is until the card is formatted).
void LoadCard(Channel& c) {
    int32_t channel = ChannelOf(c);
    std::string path = ImagePath(channel);
    std::vector<uint8_t> bytes;
    // Without a folder, an empty memoryImage stands for a missing image.
    bool found = path.empty() ? !c.memoryImage.empty() : ReadWholeFile(path, bytes);
    if (path.empty()) bytes = c.memoryImage;
    if (!found) {
        Card card = NewCard(HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
        Persist(c, card);
        c.card = std::move(card);
        return;
    }
    Card card;
    if (!hostcard::ParseCardImage(bytes.data(), bytes.size(), card)) {
        char text[160];
        std::snprintf(text, sizeof text, "memory card image of slot %c is damaged; it reads as broken\n",
                      'A' + channel);
        hostOsReport(text);
        // Formatting keeps the geometry of the card in memory, so a card whose image was damaged
        // comes out of a format with the default block count and sector size.
        card = NewCard(HOST_CARD_DEFAULT_BLOCKS, HOST_CARD_DEFAULT_SECTOR_SIZE);
        card.damage = hostcard::kDamageBroken;
    }
    c.card = std::move(card);
}

// ---- Card state helpers ----

bool OwnFile(const CardFile& f) {
    // Both codes must match those given to hostCardInit. A file of the same name from another game
    // is therefore neither found by name nor in the way of a create or rename.
    return f.used && std::memcmp(f.gameCode, S().gameCode, 4) == 0 &&
           std::memcmp(f.makerCode, S().makerCode, 2) == 0;
}

// Needs a non-null name, so callers run NameRefusal first.
int32_t FindOwn(const Card& card, const char* name) {
    for (int32_t i = 0; i < HOST_CARD_MAX_FILES; ++i)
        if (OwnFile(card.files[i]) && std::strcmp(card.files[i].name, name) == 0) return i;
    return -1;
}

int32_t FreeBlocks(const Channel& c) {
    // Signed 64-bit arithmetic lets an overbooked card go below zero instead of wrapping: 10
    // blocks with 6 used and 7 reserved give -3, reported as 0.
    int64_t free = static_cast<int64_t>(c.card.blocks) - c.card.UsedBlocks() - c.reservedBlocks;
    return free < 0 ? 0 : static_cast<int32_t>(free);
}

int32_t FreeEntries(const Channel& c) {
    int32_t free = HOST_CARD_MAX_FILES - c.card.UsedEntries() - c.reservedEntries;
    return free < 0 ? 0 : free;
}

// Result of reading the card's file system: broken, other encoding, or sound.
int32_t CardCondition(const Channel& c) {
    // Damage is tested first, so a damaged card with a foreign encoding reports broken.
    if (c.card.damage != hostcard::kDamageNone) return HOST_CARD_RESULT_BROKEN;
    if (c.card.encoding != kConsoleEncoding) return HOST_CARD_RESULT_ENCODING;
    return HOST_CARD_RESULT_READY;
}

// Common refusals of calls on the mounted card's file system.
int32_t FileSystemRefusal(const Channel& c) {
    if (!c.attached) return HOST_CARD_RESULT_NO_CARD;
    // A pending call may still change the directory, so opening a file or asking for free space
    // has to wait for its completion.
    if (c.pending.active) return HOST_CARD_RESULT_BUSY;
    return CardCondition(c);
}

// Leaves out the card's condition, so that check and format are accepted on a broken card. Callers
// that need a sound card test CardCondition themselves, after their argument checks.
int32_t MountedRefusal(Channel& c) {
    if (!c.attached) return HOST_CARD_RESULT_NO_CARD;
    if (c.pending.active) return HOST_CARD_RESULT_BUSY;
    return HOST_CARD_RESULT_READY;
}

int32_t NameRefusal(const char* name) {
    if (!name) return HOST_CARD_RESULT_FATAL;
    // Looks at no more than one byte beyond the limit. A name of exactly HOST_CARD_FILENAME_MAX
    // characters passes, since the stored arrays have one more byte for the terminator.
    if (strnlen(name, HOST_CARD_FILENAME_MAX + 1) > HOST_CARD_FILENAME_MAX)
        return HOST_CARD_RESULT_NAME_TOO_LONG;
    return HOST_CARD_RESULT_READY;
}

void FillStat(const CardFile& f, HostCardStat* stat) {
    // Any field not filled in below reads as zero.
    std::memset(stat, 0, sizeof *stat);
    std::memcpy(stat->fileName, f.name, sizeof f.name);
    stat->length = static_cast<uint32_t>(f.data.size());
    std::memcpy(stat->gameCode, f.gameCode, 4);
    std::memcpy(stat->makerCode, f.makerCode, 2);
    stat->bannerFormat = f.bannerFormat;
    stat->iconAddr = f.iconAddr;
    stat->iconFormat = f.iconFormat;
    stat->iconSpeed = f.iconSpeed;
    stat->commentAddr = f.commentAddr;
    // Derived from the banner and icon fields at each call rather than stored with the file.
    stat->offsetData = hostcard::DataOffset(f.bannerFormat, f.iconAddr, f.iconFormat);
}

// ---- Calls, faults and completions ----

void Log(Channel& c, HostCardCall call, HostCardPhase phase, int32_t index, int32_t result) {
    // Entries beyond 4,096 are dropped and the earliest stay. An accepted asynchronous call takes
    // two: one at its issue and one at its completion.
    if (c.log.size() < kLogCapacity) c.log.push_back({call, phase, index, result});
}

// Packs the work's identity into one word: the slot in bit 0, the detach mark in bit 1 and the
// generation above them. Generation 1, detach and slot 1 give 4 | 2 | 1 = 7, which OnWork takes
// apart again. No memory is allocated, so dropped work leaves nothing to free.
void* WorkContext(int32_t channel, bool detach) {
    return reinterpret_cast<void*>((S().generation << 2) | (detach ? 2u : 0u) |
                                   static_cast<uintptr_t>(channel));
}

// Declared ahead because PullOut and Issue queue it, while it reaches PullOut itself through
// AfterCall.
void OnWork(void* context);

// Puts the first bytes of a pending write on the card.
int32_t ApplyWrite(Channel& c, const Pending& p, int32_t bytes) {
    const CardFile& f = c.card.files[p.fileNo];
    // Checked again because the file was validated at the issue and the card may have changed
    // since. The 64-bit sum cannot wrap.
    if (!f.used || static_cast<uint64_t>(p.offset) + static_cast<uint64_t>(bytes) > f.data.size())
        return HOST_CARD_RESULT_NO_FILE;
    // The copy covers the whole card, so when the image cannot be stored the current card still
    // holds the old bytes.
    Card next = c.card;
    std::memcpy(next.files[p.fileNo].data.data() + p.offset, p.writeBuffer, static_cast<size_t>(bytes));
    return Commit(c, std::move(next));
}

// The card leaves the slot: open files are gone, a pending call will complete with -3 (a write
// leaving its first partialBytes bytes on the card) and the detach callback of a mounted card runs
// at the next delivery point.
void PullOut(Channel& c, int32_t partialBytes) {
    c.content = HOST_CARD_SLOT_EMPTY;
    std::memset(c.openCount, 0, sizeof c.openCount);
    c.lastResult = HOST_CARD_RESULT_NO_CARD;
    // Only a mounted card owes a detach callback. It is queued rather than called here, because
    // this code can run in the middle of another card call.
    if (c.attached) {
        c.attached = false;
        c.detachDue = true;
        hostOsQueueInterruptWork(OnWork, WorkContext(ChannelOf(c), true));
    }
    // A call that is already cancelled is left alone, so a second pull-out does not write its
    // first bytes again.
    if (c.pending.active && !c.pending.cancelled) {
        c.pending.cancelled = true;
        // The part is cut to the call's length: of an 8,192-byte write, partialBytes 4,096 stores
        // the first half, while 20,000 stores all 8,192. The call still completes with no-card.
        if (c.pending.call == HOST_CARD_CALL_WRITE && partialBytes > 0)
            ApplyWrite(c, c.pending, partialBytes < c.pending.length ? partialBytes : c.pending.length);
    }
}

// Numbers the call, counts its kind and carries out a pull-out planned before it. It must run
// ahead of overrides and checks: those match the new kind count, and the checks must already see
// the empty slot.
int32_t BeginCall(Channel& c, HostCardCall call) {
    int32_t index = ++c.callCount;
    ++c.kindCount[call];
    if (c.pullBefore == index) PullOut(c, 0);
    return index;
}

bool FindOverride(const Channel& c, HostCardCall call, int32_t occurrence, HostCardPhase phase,
                  int32_t& result) {
    // The first match in the order of registration wins, so an earlier entry with occurrence 0
    // hides later ones for the same call and phase. `result` is left untouched when nothing
    // matches.
    for (const Override& o : c.overrides) {
        if (o.call == call && o.phase == phase && (o.occurrence == 0 || o.occurrence == occurrence)) {
            result = o.result;
            return true;
        }
    }
    return false;
}

bool IssueOverride(const Channel& c, HostCardCall call, int32_t& result) {
    // BeginCall has already counted this call, so the first call of a kind is occurrence 1.
    return FindOverride(c, call, c.kindCount[call], HOST_CARD_AT_ISSUE, result);
}

// Runs when a call has ended: in Finish for synchronous or refused calls, in OnWork for accepted
// ones. Power loss acts as a pull-out here; the image keeps what was last stored.
void AfterCall(Channel& c, int32_t index) {
    if (c.pullAfter == index || c.powerAfter == index) PullOut(c, 0);
}

// Ends a synchronous call, or an asynchronous one refused at its issue.
int32_t Finish(Channel& c, HostCardCall call, int32_t index, int32_t result) {
    Log(c, call, HOST_CARD_AT_ISSUE, index, result);
    // Set before AfterCall, since a pull-out there replaces it with no-card. The caller still
    // receives `result`.
    c.lastResult = result;
    AfterCall(c, index);
    return result;
}

// Accepts an asynchronous call: its completion is queued for the next delivery point.
int32_t Issue(Channel& c, Pending&& p, HostCardCall call, int32_t index, HostCardCallback done) {
    p.active = true;
    p.cancelled = false;
    p.call = call;
    p.index = index;
    p.occurrence = c.kindCount[call];
    p.callback = done;
    // Must be stored before the planned pull-out below, which looks for an active pending call to
    // cancel.
    c.pending = std::move(p);
    Log(c, call, HOST_CARD_AT_ISSUE, index, HOST_CARD_RESULT_READY);
    hostOsQueueInterruptWork(OnWork, WorkContext(ChannelOf(c), false));
    // Only accepted asynchronous calls get here, so a planned number that falls on a synchronous
    // or refused call has no effect. The issue still answers ready; the completion reports
    // no-card.
    if (c.pullDuring == index) PullOut(c, c.pullDuringPartial);
    return HOST_CARD_RESULT_READY;
}

// Carries out an accepted call at its completion.
int32_t Perform(Channel& c, const Pending& p) {
    switch (p.call) {
    // The condition is read at the completion, so a change made after the issue shows in the
    // answer.
    case HOST_CARD_CALL_MOUNT: return CardCondition(c);
    case HOST_CARD_CALL_CHECK: {
        // Only repairable damage is mended, and the mended card must be stored before it counts. A
        // broken card passes through unchanged, and a mended one can still report a foreign
        // encoding below.
        if (c.card.damage == hostcard::kDamageRepairable) {
            Card next = c.card;
            next.damage = hostcard::kDamageNone;
            if (int32_t r = Commit(c, std::move(next))) return r;
        }
        return CardCondition(c);
    }
    case HOST_CARD_CALL_FORMAT: {
        // Records opened before the format are refused from here on, as their files are gone.
        std::memset(c.openCount, 0, sizeof c.openCount);
        return Commit(c, NewCard(c.card.blocks, c.card.sectorSize));
    }
    case HOST_CARD_CALL_CREATE: {
        // The entry is searched for now, not at the issue, because a control may have added a file
        // in between; the lowest free one is taken.
        int32_t no = 0;
        while (no < HOST_CARD_MAX_FILES && c.card.files[no].used) ++no;
        if (no == HOST_CARD_MAX_FILES) return HOST_CARD_RESULT_NO_ENTRY;
        Card next = c.card;
        CardFile& f = next.files[no];
        f = CardFile{};
        f.used = true;
        std::memcpy(f.name, p.name, sizeof f.name);
        std::memcpy(f.gameCode, S().gameCode, 4);
        std::memcpy(f.makerCode, S().makerCode, 2);
        // A new file reads as zeros until it is written.
        f.data.assign(p.size, 0);
        int32_t result = Commit(c, std::move(next));
        if (result == HOST_CARD_RESULT_READY) {
            // A created file is already open and has to be closed like an opened one. The caller's
            // record is filled in only on success.
            ++c.openCount[no];
            *p.file = HostCardFileInfo{ChannelOf(c), no, 0, static_cast<int32_t>(p.size),
                                       static_cast<uint16_t>(no)};
        }
        return result;
    }
    case HOST_CARD_CALL_READ: {
        const CardFile& f = c.card.files[p.fileNo];
        // The same recheck as in ApplyWrite: the file may have changed since the issue.
        if (!f.used || static_cast<uint64_t>(p.offset) + static_cast<uint64_t>(p.length) > f.data.size())
            return HOST_CARD_RESULT_NO_FILE;
        std::memcpy(p.readBuffer, f.data.data() + p.offset, static_cast<size_t>(p.length));
        p.file->offset = p.offset;
        return HOST_CARD_RESULT_READY;
    }
    case HOST_CARD_CALL_WRITE: {
        int32_t result = ApplyWrite(c, p, p.length);
        // The record's offset moves only after a successful transfer, and to the start of the
        // transferred range, not its end.
        if (result == HOST_CARD_RESULT_READY) p.file->offset = p.offset;
        return result;
    }
    case HOST_CARD_CALL_DELETE:
    case HOST_CARD_CALL_FAST_DELETE: {
        Card next = c.card;
        // A default entry clears the name, owner, status and data together and makes the number
        // available to the next create.
        next.files[p.fileNo] = CardFile{};
        return Commit(c, std::move(next));
    }
    case HOST_CARD_CALL_RENAME: {
        Card next = c.card;
        std::memcpy(next.files[p.fileNo].name, p.newName, sizeof p.newName);
        return Commit(c, std::move(next));
    }
    case HOST_CARD_CALL_SET_STATUS: {
        Card next = c.card;
        // Only these five fields are taken from the caller's status; the name, length and owner
        // codes in it are ignored.
        CardFile& f = next.files[p.fileNo];
        f.bannerFormat = p.stat.bannerFormat;
        f.iconAddr = p.stat.iconAddr;
        f.iconFormat = p.stat.iconFormat;
        f.iconSpeed = p.stat.iconSpeed;
        f.commentAddr = p.stat.commentAddr;
        return Commit(c, std::move(next));
    }
    default: return HOST_CARD_RESULT_FATAL;
    }
}

// Both fields are cleared before the callback runs, so the callback can mount again and register a
// new one without it being lost.
void DeliverDetach(Channel& c) {
    if (!c.detachDue) return;
    c.detachDue = false;
    HostCardCallback detach = c.detach;
    c.detach = nullptr;
    if (detach) detach(ChannelOf(c), HOST_CARD_RESULT_NO_CARD);
}

void OnWork(void* context) {
    auto word = reinterpret_cast<uintptr_t>(context);
    if ((word >> 2) != S().generation) return;  // queued before a reset
    Channel& c = S().channels[word & 1];
    // Runs for either kind of work, so when a pull-out interrupts a call, the detach callback
    // comes before the call's own callback. The detach work queued separately may then find
    // nothing left to do.
    DeliverDetach(c);
    if ((word & 2) || !c.pending.active) return;

    // Worked on as a copy, because the callback below may issue a new call that overwrites the
    // slot's record.
    Pending p = c.pending;
    int32_t result;
    if (p.cancelled) {
        result = HOST_CARD_RESULT_NO_CARD;
    } else if (!FindOverride(c, p.call, p.occurrence, HOST_CARD_AT_COMPLETION, result)) {
        result = Perform(c, p);
    }
    // Released before the callback, so that the callback can start the next call without being
    // refused as busy.
    c.pending.active = false;
    c.lastResult = result;
    Log(c, p.call, HOST_CARD_AT_COMPLETION, p.index, result);
    // A pull-out planned after this call happens before its callback, which thus sees the slot
    // empty although it is given the call's own result.
    AfterCall(c, p.index);
    if (p.callback) p.callback(ChannelOf(c), result);
}

// Validates an open-file record and returns its channel, or null.
Channel* FileChannel(const HostCardFileInfo* file) { return file ? Ch(file->channel) : nullptr; }

// Buffers and the mount's work area must start on a 32-byte boundary: an address ending in 0x20
// passes, one ending in 0x10 does not.
bool Aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 31) == 0; }

int32_t TransferRefusal(const Channel& c, const HostCardFileInfo* file, const void* buffer,
                        int32_t length, int32_t offset) {
    if (!c.attached) return HOST_CARD_RESULT_NO_CARD;
    if (c.pending.active) return HOST_CARD_RESULT_BUSY;
    // Lengths and offsets must be whole sectors. With 8,192-byte sectors, length 8,192 at offset
    // 16,384 passes, while length 512 is refused as fatal.
    uint32_t sector = c.card.sectorSize;
    if (!buffer || !Aligned(buffer) || length <= 0 || offset < 0 ||
        static_cast<uint32_t>(length) % sector != 0 || static_cast<uint32_t>(offset) % sector != 0)
        return HOST_CARD_RESULT_FATAL;
    if (int32_t r = CardCondition(c)) return r;
    // The count is 0 again after an unmount, pull-out or format, so a record kept from before is
    // refused. The range test comes first because fileNo indexes the array.
    if (file->fileNo < 0 || file->fileNo >= HOST_CARD_MAX_FILES || c.openCount[file->fileNo] == 0)
        return HOST_CARD_RESULT_FATAL;
    const CardFile& f = c.card.files[file->fileNo];
    if (!f.used) return HOST_CARD_RESULT_NO_FILE;
    // Ending exactly at the end of the file is allowed. For a 16,384-byte file, offset 8,192 with
    // length 8,192 passes; length 16,384 would end at 24,576 and gives the limit result.
    if (static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > f.data.size())
        return HOST_CARD_RESULT_LIMIT;
    return HOST_CARD_RESULT_READY;
}

// Shared by reading and writing, which pass null for the buffer they do not use. A null buffer
// from the caller leaves both null, and TransferRefusal turns that down.
int32_t Transfer(HostCardCall call, HostCardFileInfo* file, void* readBuffer, const void* writeBuffer,
                 int32_t length, int32_t offset, HostCardCallback done) {
    Channel* c = FileChannel(file);
    // Without a slot there is nothing to count or log in, so a null or closed record is answered
    // directly.
    if (!c) return HOST_CARD_RESULT_FATAL;
    int32_t index = BeginCall(*c, call);
    int32_t result;
    if (!IssueOverride(*c, call, result))
        result = TransferRefusal(*c, file, readBuffer ? readBuffer : writeBuffer, length, offset);
    if (result != HOST_CARD_RESULT_READY) return Finish(*c, call, index, result);
    Pending p;
    p.file = file;
    p.fileNo = file->fileNo;
    p.readBuffer = readBuffer;
    p.writeBuffer = writeBuffer;
    p.length = length;
    p.offset = offset;
    return Issue(*c, std::move(p), call, index, done);
}

void CopyName(char (&to)[HOST_CARD_FILENAME_MAX + 1], const char* from) {
    // The whole array is zeroed first, so the copy is terminated even at the maximum length and
    // carries no leftover bytes into the image.
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from, strnlen(from, HOST_CARD_FILENAME_MAX));
}

// Starts an asynchronous call whose refusal reasons refuse() gives; fill() sets its parameters.
template <typename Refuse, typename Fill>
int32_t StartAsync(int32_t channel, HostCardCall call, HostCardCallback done, Refuse refuse, Fill fill) {
    Channel* c = Ch(channel);
    if (!c) return HOST_CARD_RESULT_FATAL;
    int32_t index = BeginCall(*c, call);
    int32_t result;
    // refuse() is skipped when an override answers, so a simulated failure needs no otherwise
    // valid call.
    if (!IssueOverride(*c, call, result)) result = refuse(*c);
    if (result != HOST_CARD_RESULT_READY) return Finish(*c, call, index, result);
    Pending p;
    // Runs only for an accepted call and before Issue, so that a pull-out planned during a mount
    // already finds the card attached.
    fill(*c, p);
    return Issue(*c, std::move(p), call, index, done);
}

// Runs a synchronous call whose work body() does.
template <typename Body>
int32_t RunSync(int32_t channel, HostCardCall call, Body body) {
    Channel* c = Ch(channel);
    if (!c) return HOST_CARD_RESULT_FATAL;
    int32_t index = BeginCall(*c, call);
    int32_t result;
    // An override skips body() entirely, so an open made to fail this way adds no open count.
    if (!IssueOverride(*c, call, result)) result = body(*c);
    return Finish(*c, call, index, result);
}

}  // namespace

extern "C" {

// Null or empty switches to images in memory. Trailing slashes are removed, but a lone "/" is
// kept. Cards already in the slots are not reloaded; their next stored change goes to the new
// folder.
void hostCardSetImageFolder(const char* path) {
    S().folder = path ? path : "";
    while (S().folder.size() > 1 && S().folder.back() == '/') S().folder.pop_back();
    if (!S().folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(S().folder, ec);
    }
    for (int32_t i = 0; i < HOST_CARD_SLOTS; ++i) S().channels[i].imagePath = ImagePath(i);
}

// Bit 0 stands for the first slot and bit 1 for the second, so a mask of 3 fills both. Slots whose
// bit is clear are left as they are.
void hostCardInsertCards(uint32_t slotMask) {
    for (int32_t i = 0; i < HOST_CARD_SLOTS; ++i)
        if (slotMask & (1u << i)) hostCardControlSetSlot(i, HOST_CARD_SLOT_CARD);
}

// A null code leaves the previous one in place. The codes are compared at each lookup, so a change
// also alters which existing files count as own.
void hostCardInit(const uint8_t gameCode[4], const uint8_t makerCode[2]) {
    if (gameCode) std::memcpy(S().gameCode, gameCode, 4);
    if (makerCode) std::memcpy(S().makerCode, makerCode, 2);
}

// Looks only at the slot's content: it is not counted or logged and ignores overrides and the busy
// time.
int32_t hostCardProbe(int32_t channel) {
    Channel* c = Ch(channel);
    return c && c->content == HOST_CARD_SLOT_CARD ? 1 : 0;
}

int32_t hostCardProbeEx(int32_t channel, int32_t* memSize, int32_t* sectorSize) {
    return RunSync(channel, HOST_CARD_CALL_PROBE, [&](Channel& c) {
        if (c.content == HOST_CARD_SLOT_EMPTY) return HOST_CARD_RESULT_NO_CARD;
        if (c.content == HOST_CARD_SLOT_WRONG_DEVICE) return HOST_CARD_RESULT_WRONG_DEVICE;
        if (c.probeBusyUntil != 0 && hostOsGetTime() < c.probeBusyUntil) return HOST_CARD_RESULT_BUSY;
        // The size covers the system blocks too and is reported in units of 128 KiB, that is in
        // megabits: 64 blocks of 8,192 bytes in total are 524,288 bytes, which gives 4.
        uint64_t bytes = static_cast<uint64_t>(c.card.blocks + hostcard::kSystemBlocks) * c.card.sectorSize;
        if (memSize) *memSize = static_cast<int32_t>(bytes / (128 * 1024));
        if (sectorSize) *sectorSize = static_cast<int32_t>(c.card.sectorSize);
        return HOST_CARD_RESULT_READY;
    });
}

int32_t hostCardGetResultCode(int32_t channel) {
    Channel* c = Ch(channel);
    if (!c) return HOST_CARD_RESULT_FATAL;
    // While a call is pending the answer is busy, whatever the last finished call returned.
    return c->pending.active ? HOST_CARD_RESULT_BUSY : c->lastResult;
}

int32_t hostCardMountAsync(int32_t channel, void* workArea, HostCardCallback detach,
                           HostCardCallback attach) {
    return StartAsync(
        channel, HOST_CARD_CALL_MOUNT, attach,
        [&](Channel& c) {
            if (!workArea || !Aligned(workArea)) return HOST_CARD_RESULT_FATAL;
            if (c.content == HOST_CARD_SLOT_EMPTY) return HOST_CARD_RESULT_NO_CARD;
            if (c.content == HOST_CARD_SLOT_WRONG_DEVICE) return HOST_CARD_RESULT_WRONG_DEVICE;
            if (c.probeBusyUntil != 0 && hostOsGetTime() < c.probeBusyUntil) return HOST_CARD_RESULT_BUSY;
            // A cancelled call still counts as pending until its completion is delivered, so a
            // mount right after an unmount or pull-out may have to wait.
            if (c.pending.active || c.attached) return HOST_CARD_RESULT_BUSY;
            return HOST_CARD_RESULT_READY;
        },
        [&](Channel& c, Pending&) {
            // The card counts as mounted from the issue: whatever the mount answers, the caller
            // unmounts it, unless it is pulled out first.
            c.attached = true;
            c.detach = detach;
            // A detach still owed from an earlier pull-out is dropped here, since it would
            // otherwise run the new mount's callback.
            c.detachDue = false;
            ++c.stats.mounts;
        });
}

int32_t hostCardUnmount(int32_t channel) {
    return RunSync(channel, HOST_CARD_CALL_UNMOUNT, [](Channel& c) {
        if (!c.attached) {
            // Counts unmounts of a card that is not mounted, which includes one already pulled
            // out.
            ++c.stats.strayUnmounts;
            return HOST_CARD_RESULT_NO_CARD;
        }
        c.attached = false;
        // An unmount by the caller does not report a detach.
        c.detach = nullptr;
        std::memset(c.openCount, 0, sizeof c.openCount);
        // The pending call is not forgotten: its callback still runs, with no-card, and the work
        // itself is not done.
        if (c.pending.active) c.pending.cancelled = true;
        ++c.stats.unmounts;
        return HOST_CARD_RESULT_READY;
    });
}

int32_t hostCardCheckAsync(int32_t channel, HostCardCallback done) {
    return StartAsync(channel, HOST_CARD_CALL_CHECK, done, MountedRefusal, [](Channel&, Pending&) {});
}

int32_t hostCardFormatAsync(int32_t channel, HostCardCallback done) {
    return StartAsync(channel, HOST_CARD_CALL_FORMAT, done, MountedRefusal, [](Channel&, Pending&) {});
}

int32_t hostCardFreeBlocks(int32_t channel, int32_t* bytesFree, int32_t* filesFree) {
    return RunSync(channel, HOST_CARD_CALL_FREE_BLOCKS, [&](Channel& c) {
        if (int32_t r = FileSystemRefusal(c)) return r;
        // Reservations set through the controls lower both numbers, and create applies the same
        // ones.
        if (bytesFree) *bytesFree = static_cast<int32_t>(static_cast<uint32_t>(FreeBlocks(c)) * c.card.sectorSize);
        if (filesFree) *filesFree = FreeEntries(c);
        return HOST_CARD_RESULT_READY;
    });
}

int32_t hostCardGetSectorSize(int32_t channel, uint32_t* size) {
    // Neither the card's condition nor a pending call matters here, so the size can be read on a
    // broken card before it is formatted.
    return RunSync(channel, HOST_CARD_CALL_SECTOR_SIZE, [&](Channel& c) {
        if (!c.attached) return HOST_CARD_RESULT_NO_CARD;
        if (size) *size = c.card.sectorSize;
        return HOST_CARD_RESULT_READY;
    });
}

int32_t hostCardOpen(int32_t channel, const char* name, HostCardFileInfo* file) {
    return RunSync(channel, HOST_CARD_CALL_OPEN, [&](Channel& c) {
        if (int32_t r = FileSystemRefusal(c)) return r;
        if (!file) return HOST_CARD_RESULT_FATAL;
        // The name must be checked before FindOwn, which compares it as a terminated string.
        if (int32_t r = NameRefusal(name)) return r;
        int32_t no = FindOwn(c.card, name);
        if (no < 0) return HOST_CARD_RESULT_NO_FILE;
        // Each successful open adds one, and the file stays undeletable until as many closes have
        // followed.
        ++c.openCount[no];
        *file = HostCardFileInfo{channel, no, 0, static_cast<int32_t>(c.card.files[no].data.size()),
                                 static_cast<uint16_t>(no)};
        return HOST_CARD_RESULT_READY;
    });
}

int32_t hostCardClose(HostCardFileInfo* file) {
    // RunSync needs the slot from the record, so a null or already closed record is refused first
    // and is not counted.
    if (!FileChannel(file)) return HOST_CARD_RESULT_FATAL;
    return RunSync(file->channel, HOST_CARD_CALL_CLOSE, [&](Channel& c) {
        if (!c.attached) return HOST_CARD_RESULT_NO_CARD;
        if (file->fileNo < 0 || file->fileNo >= HOST_CARD_MAX_FILES || c.openCount[file->fileNo] == 0)
            return HOST_CARD_RESULT_FATAL;
        --c.openCount[file->fileNo];
        // Marks the record as closed; FileChannel then finds no slot for it, and a later transfer
        // or close is fatal.
        file->channel = -1;
        return HOST_CARD_RESULT_READY;
    });
}

int32_t hostCardCreateAsync(int32_t channel, const char* name, uint32_t size, HostCardFileInfo* file,
                            HostCardCallback done) {
    return StartAsync(
        channel, HOST_CARD_CALL_CREATE, done,
        [&](Channel& c) {
            if (int32_t r = MountedRefusal(c)) return r;
            if (!file) return HOST_CARD_RESULT_FATAL;
            if (int32_t r = NameRefusal(name)) return r;
            // Files take whole sectors: with 8,192-byte sectors, 16,384 is accepted, while 0 and
            // 10,000 are fatal.
            if (size == 0 || size % c.card.sectorSize != 0) return HOST_CARD_RESULT_FATAL;
            if (int32_t r = CardCondition(c)) return r;
            // Only the caller's own files clash; the same name under other codes is allowed.
            if (FindOwn(c.card, name) >= 0) return HOST_CARD_RESULT_EXIST;
            if (FreeEntries(c) <= 0) return HOST_CARD_RESULT_NO_ENTRY;
            if (static_cast<uint32_t>(FreeBlocks(c)) < size / c.card.sectorSize)
                return HOST_CARD_RESULT_INSUFFICIENT_SPACE;
            return HOST_CARD_RESULT_READY;
        },
        [&](Channel&, Pending& p) {
            // Copied, so the caller's string may go away after the issue; the file record must
            // stay.
            CopyName(p.name, name);
            p.size = size;
            p.file = file;
        });
}

int32_t hostCardReadAsync(HostCardFileInfo* file, void* buffer, int32_t length, int32_t offset,
                          HostCardCallback done) {
    return Transfer(HOST_CARD_CALL_READ, file, buffer, nullptr, length, offset, done);
}

int32_t hostCardWriteAsync(HostCardFileInfo* file, const void* buffer, int32_t length, int32_t offset,
                           HostCardCallback done) {
    return Transfer(HOST_CARD_CALL_WRITE, file, nullptr, buffer, length, offset, done);
}

int32_t hostCardDeleteAsync(int32_t channel, const char* name, HostCardCallback done) {
    // Found by refuse() and stored by fill(). Both lambdas run before StartAsync returns, so
    // holding this local by reference is sound.
    int32_t fileNo = -1;
    return StartAsync(
        channel, HOST_CARD_CALL_DELETE, done,
        [&](Channel& c) {
            if (int32_t r = FileSystemRefusal(c)) return r;
            if (int32_t r = NameRefusal(name)) return r;
            fileNo = FindOwn(c.card, name);
            if (fileNo < 0) return HOST_CARD_RESULT_NO_FILE;
            if (c.openCount[fileNo] != 0) return HOST_CARD_RESULT_BUSY;
            return HOST_CARD_RESULT_READY;
        },
        [&](Channel&, Pending& p) { p.fileNo = fileNo; });
}

int32_t hostCardFastDeleteAsync(int32_t channel, int32_t fileNo, HostCardCallback done) {
    return StartAsync(
        channel, HOST_CARD_CALL_FAST_DELETE, done,
        [&](Channel& c) {
            if (int32_t r = MountedRefusal(c)) return r;
            if (fileNo < 0 || fileNo >= HOST_CARD_MAX_FILES) return HOST_CARD_RESULT_FATAL;
            if (int32_t r = CardCondition(c)) return r;
            const CardFile& f = c.card.files[fileNo];
            if (!f.used) return HOST_CARD_RESULT_NO_FILE;
            // Deleting by number can point at another game's file, which is refused here; deleting
            // by name reports such a file as not found.
            if (!OwnFile(f)) return HOST_CARD_RESULT_NO_PERMISSION;
            if (c.openCount[fileNo] != 0) return HOST_CARD_RESULT_BUSY;
            return HOST_CARD_RESULT_READY;
        },
        [&](Channel&, Pending& p) { p.fileNo = fileNo; });
}

int32_t hostCardRenameAsync(int32_t channel, const char* oldName, const char* newName,
                            HostCardCallback done) {
    int32_t fileNo = -1;
    return StartAsync(
        channel, HOST_CARD_CALL_RENAME, done,
        [&](Channel& c) {
            if (int32_t r = FileSystemRefusal(c)) return r;
            if (int32_t r = NameRefusal(oldName)) return r;
            if (int32_t r = NameRefusal(newName)) return r;
            fileNo = FindOwn(c.card, oldName);
            if (fileNo < 0) return HOST_CARD_RESULT_NO_FILE;
            // Renaming a file to its present name also ends here, as the file finds itself. An
            // open file may be renamed, since records refer to it by number.
            if (FindOwn(c.card, newName) >= 0) return HOST_CARD_RESULT_EXIST;
            return HOST_CARD_RESULT_READY;
        },
        [&](Channel&, Pending& p) {
            p.fileNo = fileNo;
            CopyName(p.newName, newName);
        });
}

int32_t hostCardGetStatus(int32_t channel, int32_t fileNo, HostCardStat* stat) {
    return RunSync(channel, HOST_CARD_CALL_GET_STATUS, [&](Channel& c) {
        if (int32_t r = MountedRefusal(c)) return r;
        if (fileNo < 0 || fileNo >= HOST_CARD_MAX_FILES || !stat) return HOST_CARD_RESULT_FATAL;
        if (int32_t r = CardCondition(c)) return r;
        // Unlike setting the status, reading it asks for no ownership, so the files of other games
        // can be listed.
        if (!c.card.files[fileNo].used) return HOST_CARD_RESULT_NO_FILE;
        FillStat(c.card.files[fileNo], stat);
        return HOST_CARD_RESULT_READY;
    });
}

int32_t hostCardSetStatusAsync(int32_t channel, int32_t fileNo, const HostCardStat* stat,
                               HostCardCallback done) {
    return StartAsync(
        channel, HOST_CARD_CALL_SET_STATUS, done,
        [&](Channel& c) {
            if (int32_t r = MountedRefusal(c)) return r;
            if (fileNo < 0 || fileNo >= HOST_CARD_MAX_FILES || !stat) return HOST_CARD_RESULT_FATAL;
            if (int32_t r = CardCondition(c)) return r;
            const CardFile& f = c.card.files[fileNo];
            if (!f.used) return HOST_CARD_RESULT_NO_FILE;
            if (!OwnFile(f)) return HOST_CARD_RESULT_NO_PERMISSION;
            uint64_t length = f.data.size();
            // The banner and icon data described by the new status must fit within the file.
            if (hostcard::DataOffset(stat->bannerFormat, stat->iconAddr, stat->iconFormat) > length)
                return HOST_CARD_RESULT_FATAL;
            // HOST_CARD_NO_ADDRESS means no comment. Otherwise the whole comment must lie inside
            // the file, and the 64-bit sum keeps an address near the top of the range from
            // wrapping round to a small one.
            if (stat->commentAddr != HOST_CARD_NO_ADDRESS &&
                uint64_t{stat->commentAddr} + HOST_CARD_COMMENT_SIZE > length)
                return HOST_CARD_RESULT_FATAL;
            return HOST_CARD_RESULT_READY;
        },
        [&](Channel&, Pending& p) {
            p.fileNo = fileNo;
            p.stat = *stat;
        });
}

// ---- Controls ----

void hostCardControlReset(void) {
    State& s = S();
    // Work queued before the reset stays in the queue but no longer matches, so it cannot touch
    // the fresh channels. The game and maker codes survive a reset.
    ++s.generation;
    for (Channel& c : s.channels) c = Channel{};
    s.folder.clear();
    s.durable = true;
}

void hostCardControlSetDurableWrites(bool on) { S().durable = on; }

// The text belongs to the channel and stays valid until the folder is set again or the controls
// are reset; it is empty while images live in memory.
const char* hostCardControlImagePath(int32_t channel) {
    Channel* c = Ch(channel);
    return c ? c->imagePath.c_str() : "";
}

void hostCardControlSetSlot(int32_t channel, HostCardSlotContent content) {
    Channel* c = Ch(channel);
    if (!c) return;
    // Whatever was in the slot leaves first, even when a card replaces a card, so a mounted one
    // gets its detach and a pending call ends with no-card.
    PullOut(*c, 0);
    if (content == HOST_CARD_SLOT_CARD) {
        LoadCard(*c);
        c->lastResult = HOST_CARD_RESULT_READY;
    } else if (content == HOST_CARD_SLOT_WRONG_DEVICE) {
        c->lastResult = HOST_CARD_RESULT_WRONG_DEVICE;
    }
    c->content = content;
}

int32_t hostCardControlNewCard(int32_t channel, uint32_t blocks, uint32_t sectorSize) {
    Channel* c = Ch(channel);
    if (!c || !hostcard::ValidSectorSize(sectorSize) || blocks == 0 || blocks > hostcard::kMaxBlocks ||
        uint64_t{blocks} * sectorSize > hostcard::kMaxCardBytes)
        return HOST_CARD_RESULT_FATAL;
    // The old card goes first, so that a write still pending is cancelled before the new image
    // replaces its file.
    PullOut(*c, 0);
    c->reservedBlocks = 0;
    c->reservedEntries = 0;
    if (Commit(*c, NewCard(blocks, sectorSize)) != HOST_CARD_RESULT_READY) return HOST_CARD_RESULT_IO_ERROR;
    // Inserts the card by loading the image just stored, the same path any other insertion takes.
    hostCardControlSetSlot(channel, HOST_CARD_SLOT_CARD);
    return HOST_CARD_RESULT_READY;
}

void hostCardControlSetCondition(int32_t channel, HostCardCondition condition) {
    Channel* c = Ch(channel);
    if (!c) return;
    // Changes the card in place without a pull-out, so a mounted card stays mounted and the next
    // call sees the new condition. The conditions exclude each other: setting broken also restores
    // the console's encoding.
    Card next = c->card;
    next.damage = condition == HOST_CARD_CONDITION_BROKEN       ? hostcard::kDamageBroken
                  : condition == HOST_CARD_CONDITION_REPAIRABLE ? hostcard::kDamageRepairable
                                                                : hostcard::kDamageNone;
    next.encoding = condition == HOST_CARD_CONDITION_WRONG_ENCODING ? kConsoleEncoding ^ 1 : kConsoleEncoding;
    Commit(*c, std::move(next));
}

void hostCardControlSetProbeBusy(int32_t channel, uint64_t ticks) {
    if (Channel* c = Ch(channel)) c->probeBusyUntil = ticks ? hostOsGetTime() + ticks : 0;
}

void hostCardControlSetFull(int32_t channel, int32_t freeBlocks, int32_t freeEntries) {
    Channel* c = Ch(channel);
    if (!c) return;
    // The old reservations are cleared first, so that the counts below are the true free space.
    c->reservedBlocks = 0;
    c->reservedEntries = 0;
    int32_t blocks = FreeBlocks(*c), entries = FreeEntries(*c);
    // With 59 blocks free and 5 asked for, 54 are reserved; asking for 100 reserves none, since a
    // card cannot gain space. A negative request counts as 0. The reservation is a fixed amount,
    // so deleting files later raises the free count again.
    c->reservedBlocks = blocks > freeBlocks ? static_cast<uint32_t>(blocks - (freeBlocks < 0 ? 0 : freeBlocks)) : 0;
    c->reservedEntries = entries > freeEntries ? entries - (freeEntries < 0 ? 0 : freeEntries) : 0;
}

int32_t hostCardControlAddFile(int32_t channel, const char* name, const uint8_t gameCode[4],
                               const uint8_t makerCode[2], const void* data, uint32_t length) {
    Channel* c = Ch(channel);
    if (!c || !gameCode || !makerCode) return HOST_CARD_RESULT_FATAL;
    if (int32_t r = NameRefusal(name)) return r;
    if (length == 0 || length % c->card.sectorSize != 0) return HOST_CARD_RESULT_FATAL;
    // The lookup uses the codes given here, so files of other games can be placed beside those of
    // the running one.
    if (hostCardControlFindFile(channel, name, gameCode, makerCode) >= 0) return HOST_CARD_RESULT_EXIST;
    int32_t no = 0;
    while (no < HOST_CARD_MAX_FILES && c->card.files[no].used) ++no;
    if (no == HOST_CARD_MAX_FILES) return HOST_CARD_RESULT_NO_ENTRY;
    // Counts only real files, so a file can be added even while reservations make the card look
    // full to the game.
    if (c->card.UsedBlocks() + length / c->card.sectorSize > c->card.blocks)
        return HOST_CARD_RESULT_INSUFFICIENT_SPACE;
    Card next = c->card;
    CardFile& f = next.files[no];
    f.used = true;
    CopyName(f.name, name);
    std::memcpy(f.gameCode, gameCode, 4);
    std::memcpy(f.makerCode, makerCode, 2);
    f.data.assign(length, 0);
    if (data) std::memcpy(f.data.data(), data, length);
    int32_t r = Commit(*c, std::move(next));
    // Gives the new file's number on success and a negative result otherwise.
    return r == HOST_CARD_RESULT_READY ? no : r;
}

void hostCardControlOverride(int32_t channel, HostCardCall call, int32_t occurrence,
                             HostCardPhase phase, int32_t result) {
    Channel* c = Ch(channel);
    // Results of 0 or more are ignored: a ready result at issue would let a call through without
    // its checks. The kind must be in range, as it also indexes the counters.
    if (!c || result >= 0 || call < 0 || call >= HOST_CARD_CALL_KINDS) return;
    c->overrides.push_back({call, occurrence, phase, result});
}

void hostCardControlPullOutBeforeCall(int32_t channel, int32_t k) {
    if (Channel* c = Ch(channel)) c->pullBefore = k;
}
void hostCardControlPullOutAfterCall(int32_t channel, int32_t k) {
    if (Channel* c = Ch(channel)) c->pullAfter = k;
}
// The byte count matters only when call k is a write; 0 leaves the card as it was.
void hostCardControlPullOutDuringCall(int32_t channel, int32_t k, int32_t partialBytes) {
    if (Channel* c = Ch(channel)) {
        c->pullDuring = k;
        c->pullDuringPartial = partialBytes;
    }
}
void hostCardControlPowerLossAfterCall(int32_t channel, int32_t k) {
    if (Channel* c = Ch(channel)) c->powerAfter = k;
}
void hostCardControlPullOut(int32_t channel, int32_t partialBytes) {
    if (Channel* c = Ch(channel)) PullOut(*c, partialBytes);
}
void hostCardControlRestorePower(int32_t channel) { hostCardControlSetSlot(channel, HOST_CARD_SLOT_CARD); }

// Numbering starts again at 1, so planned pull-outs and overrides still in place can match once
// more. Mount statistics are kept.
void hostCardControlResetCounters(int32_t channel) {
    Channel* c = Ch(channel);
    if (!c) return;
    c->callCount = 0;
    std::memset(c->kindCount, 0, sizeof c->kindCount);
    c->log.clear();
}

int32_t hostCardControlCallCount(int32_t channel) {
    Channel* c = Ch(channel);
    return c ? c->callCount : 0;
}
bool hostCardControlPending(int32_t channel) {
    Channel* c = Ch(channel);
    return c && c->pending.active;
}
HostCardMountStats hostCardControlMountStats(int32_t channel) {
    Channel* c = Ch(channel);
    if (!c) return HostCardMountStats{};
    HostCardMountStats s = c->stats;
    // Filled in at the time of the question; the stored statistics hold only the counts.
    s.mounted = c->attached;
    return s;
}
int32_t hostCardControlLogCount(int32_t channel) {
    Channel* c = Ch(channel);
    return c ? static_cast<int32_t>(c->log.size()) : 0;
}
HostCardLogEntry hostCardControlLogEntry(int32_t channel, int32_t i) {
    Channel* c = Ch(channel);
    if (!c || i < 0 || static_cast<size_t>(i) >= c->log.size())
        return HostCardLogEntry{HOST_CARD_CALL_KINDS, HOST_CARD_AT_ISSUE, 0, 0};
    return c->log[static_cast<size_t>(i)];
}

// Null codes match any file, and the lowest matching number is returned. It reads the card held in
// memory, so neither a mount nor a card in the slot is needed.
int32_t hostCardControlFindFile(int32_t channel, const char* name, const uint8_t gameCode[4],
                                const uint8_t makerCode[2]) {
    Channel* c = Ch(channel);
    if (!c || !name) return HOST_CARD_RESULT_NO_FILE;
    for (int32_t i = 0; i < HOST_CARD_MAX_FILES; ++i) {
        const CardFile& f = c->card.files[i];
        if (!f.used || std::strncmp(f.name, name, HOST_CARD_FILENAME_MAX + 1) != 0) continue;
        if (gameCode && std::memcmp(f.gameCode, gameCode, 4) != 0) continue;
        if (makerCode && std::memcmp(f.makerCode, makerCode, 2) != 0) continue;
        return i;
    }
    return HOST_CARD_RESULT_NO_FILE;
}

int32_t hostCardControlFileCount(int32_t channel) {
    Channel* c = Ch(channel);
    return c ? c->card.UsedEntries() : 0;
}

int32_t hostCardControlFileStatus(int32_t channel, int32_t fileNo, HostCardStat* stat) {
    Channel* c = Ch(channel);
    if (!c || fileNo < 0 || fileNo >= HOST_CARD_MAX_FILES || !stat || !c->card.files[fileNo].used)
        return HOST_CARD_RESULT_NO_FILE;
    FillStat(c->card.files[fileNo], stat);
    return HOST_CARD_RESULT_READY;
}

int32_t hostCardControlReadFile(int32_t channel, int32_t fileNo, void* out, uint32_t capacity) {
    Channel* c = Ch(channel);
    if (!c || fileNo < 0 || fileNo >= HOST_CARD_MAX_FILES || !c->card.files[fileNo].used)
        return HOST_CARD_RESULT_NO_FILE;
    const std::vector<uint8_t>& data = c->card.files[fileNo].data;
    // Copies no more than `capacity` bytes but returns the full length, so a call with a null
    // buffer asks for the size and a result above the capacity shows a shortened copy.
    if (out) std::memcpy(out, data.data(), data.size() < capacity ? data.size() : capacity);
    return static_cast<int32_t>(data.size());
}

}  // extern "C"
