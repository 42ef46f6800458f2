// Host disc layer: a host folder mounted as the disc, a priority queue of polled transfers, and
// the faults tests inject.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "dvd_control.h"
#include "os.h"
#include "os_control.h"

#ifndef ZV_DISC_DEFAULT
#define ZV_DISC_DEFAULT "data/disc"
#endif

namespace {

constexpr size_t kPathMax = 1023;             // longest disc path accepted
// Records are appended from read 0 without gaps, so a read's number is also its index in the log.
// LogRecord depends on this and returns null for reads 65536 and up.
constexpr uint32_t kReadLogLimit = 1u << 16;  // reads recorded in the log; later ones only counted
const HostDvdDiscId kDefaultDiscId = {{'G', 'Z', 'V', 'E'}, {'Z', 'V'}};

struct Node {
    std::string name;  // as on the host
    std::string host;  // host path
    bool isDirectory = false;
    std::vector<uint32_t> children;  // node indices in listing order
};

// A file opened by hostDvdOpen. The length is the one seen at that moment, and later reads are
// checked and cut against it even if the host file changes size.
struct OpenFile {
    int fd = -1;
    uint32_t length = 0;
    std::string path;  // disc path as given to hostDvdOpen
};

// A queued read. The destination belongs to the caller and is written only when the transfer
// completes, so it must stay valid until then or until the file is closed.
struct Transfer {
    uint32_t id;
    uint32_t file;
    unsigned char* destination;
    uint32_t length;
    uint32_t offset;
    int32_t priority;
    uint32_t pollsLeft;
    uint32_t read;  // its number
};

// A result waiting for its block. It goes away when the block is polled, when a new read is queued
// on the block, or when the file is closed.
struct Finished {
    uint32_t file;
    int32_t state;
};

struct DvdState {
    std::string root;
    bool rootSet = false;
    bool needMount = true;
    bool mounted = false;
    // Stamp copied into each directory listing; a listing with another stamp is over. Zero is
    // skipped on wrap-around because hostDvdCloseDir uses it to mark an ended listing.
    uint32_t mount = 0;
    std::vector<Node> nodes;
    std::unordered_map<std::string, uint32_t> index;  // folded disc path -> node

    uint32_t nextFile = 1;
    std::unordered_map<uint32_t, OpenFile> files;
    uint32_t nextTransfer = 1;
    std::vector<Transfer> queue;                   // head first; the head is the one running
    std::unordered_map<uint32_t, Finished> done;  // finished transfers not yet polled by their block
    uint32_t pollsPerRead = 0;

    int32_t driveStatus = HOST_DVD_STATE_END;
    std::vector<HostDvdStatusStep> script;
    bool scriptUsesTime = false;
    uint32_t statusCalls = 0;

    // Faults are keyed by read or call number rather than by transfer id, so a test can set them
    // before the read or call happens. Paths are kept folded.
    std::unordered_map<uint32_t, int32_t> finalStates;
    std::set<uint32_t> refusedReads;
    std::set<std::string> failOpen, failOpenDir;
    std::set<uint32_t> failReadDir, failCloseDir;
    uint32_t readDirCalls = 0, closeDirCalls = 0;

    uint32_t reads = 0;
    std::vector<HostDvdReadRecord> log;

    HostDvdDiscId discId = kDefaultDiscId;
};

// Built on the first call, so controls used from another file's static constructors still find a
// constructed state.
DvdState& S() {
    static DvdState s;
    return s;
}

// Reports a caller's bug and ends the process. Callers need no check afterwards because this never
// returns; text beyond 511 characters is cut.
[[noreturn]] void Misuse(const char* format, ...) {
    char text[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    hostOsReport("host disc: ");
    hostOsReport(text);
    hostOsReport("\n");
    std::abort();
}

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Turns a disc path into the folded form the index uses ("/dir/name"). Refuses null, overlong
// paths and "." or ".." components, so no path can name anything outside the disc.
bool Normalize(const char* path, std::string* out) {
    if (!path) return false;
    size_t length = std::strlen(path);
    if (length > kPathMax) return false;
    out->clear();
    size_t i = 0;
    // Each round takes one component and writes it with a single leading slash, so runs of slashes
    // and a trailing one vanish: "Data//Map.BIN/" becomes "/data/map.bin", and "" or "///" becomes
    // "/".
    while (i < length) {
        while (i < length && path[i] == '/') ++i;
        size_t start = i;
        while (i < length && path[i] != '/') ++i;
        size_t n = i - start;
        if (n == 0) break;
        if ((n == 1 && path[start] == '.') || (n == 2 && path[start] == '.' && path[start + 1] == '.'))
            return false;
        out->push_back('/');
        for (size_t k = start; k < i; ++k) out->push_back(Fold(path[k]));
    }
    if (out->empty()) out->push_back('/');
    return true;
}

// Cuts the name to capacity - 1 bytes and terminates it, so capacity must be at least 1; with 0
// the subtraction would wrap.
void CopyName(char* out, size_t capacity, const std::string& name) {
    size_t n = std::min(name.size(), capacity - 1);
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

// Adds everything below one directory to the nodes and the index. The node is passed as an index
// and looked up afresh each time, since a push_back may move the whole vector. The prefix is the
// directory's folded disc path.
void ScanDirectory(uint32_t node, const std::string& prefix) {
    DvdState& s = S();
    DIR* dir = opendir(s.nodes[node].host.c_str());
    if (!dir) return;
    std::vector<std::pair<std::string, bool>> entries;
    int dirFd = dirfd(dir);
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (name.size() > HOST_DVD_NAME_MAX) continue;
        struct stat st;
        // Links are not followed: nothing outside the folder becomes part of the disc.
        if (fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            entries.emplace_back(name, true);
        } else if (S_ISREG(st.st_mode)) {
            entries.emplace_back(name, false);
        }
    }
    // Closed before the recursion below, so a deep tree does not pile up open descriptors.
    closedir(dir);
    // Byte order first, so that of names differing only in case the same one always wins.
    std::sort(entries.begin(), entries.end());
    std::vector<std::pair<uint32_t, std::string>> children;  // node, folded disc path
    for (auto& [name, isDirectory] : entries) {
        std::string folded = prefix;
        // The root's prefix is "/" itself and needs no second slash: "/" and "Map" give "/map",
        // while "/data" and "Map" give "/data/map".
        if (folded.size() > 1) folded.push_back('/');
        for (char c : name) folded.push_back(Fold(c));
        if (s.index.count(folded)) {
            hostOsReport(("host disc: ignoring " + s.nodes[node].host + "/" + name +
                          ", which differs from another name only in case\n")
                             .c_str());
            continue;
        }
        Node child;
        child.name = name;
        child.host = s.nodes[node].host + "/" + name;
        child.isDirectory = isDirectory;
        uint32_t id = static_cast<uint32_t>(s.nodes.size());
        s.nodes.push_back(std::move(child));
        s.index.emplace(folded, id);
        children.emplace_back(id, std::move(folded));
    }
    // Listing order: names ignoring case.
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& child : children) s.nodes[node].children.push_back(child.first);
    // Subdirectories are scanned only after this directory's own entries are complete. The list
    // walked here is a local one, so growth of the node vector does not disturb the loop.
    for (const auto& [child, folded] : children)
        if (s.nodes[child].isDirectory) ScanDirectory(child, folded);
}

// The default is looked up on first need and then kept, so a change of ZV_DISC has no effect until
// the root is set again or reset.
const std::string& Root() {
    DvdState& s = S();
    if (!s.rootSet) {
        s.root = hostDvdControlDefaultRoot();
        s.rootSet = true;
    }
    return s.root;
}

// Rebuilds the tree from nothing. Open files keep their descriptors and queued transfers go on, as
// neither refers to nodes. If the folder cannot be used, the tree stays empty and needMount stays
// false, so another attempt takes a remount, a new root or a reset.
void Mount() {
    DvdState& s = S();
    s.needMount = false;
    s.nodes.clear();
    s.index.clear();
    ++s.mount;
    if (s.mount == 0) s.mount = 1;
    struct stat st;
    const std::string& root = Root();
    s.mounted = !root.empty() && stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!s.mounted) return;
    Node top;
    top.name = "";
    top.host = root;
    top.isDirectory = true;
    s.nodes.push_back(std::move(top));
    s.index.emplace("/", 0u);
    ScanDirectory(0, "/");
}

void EnsureMounted() {
    if (S().needMount) Mount();
}

const Node* Find(const char* path) {
    std::string folded;
    if (!Normalize(path, &folded)) return nullptr;
    auto it = S().index.find(folded);
    return it == S().index.end() ? nullptr : &S().nodes[it->second];
}

bool InFaultSet(const std::set<std::string>& set, const char* path) {
    std::string folded;
    return Normalize(path, &folded) && set.count(folded);
}

// Points into the log vector, so do not keep it across an append. Null for a read past the log's
// limit, which callers must allow for.
HostDvdReadRecord* LogRecord(uint32_t read) {
    auto& log = S().log;
    return read < log.size() ? &log[read] : nullptr;
}

// Carries out a transfer: its final state, and its data when it finishes well.
int32_t Complete(const Transfer& t) {
    DvdState& s = S();
    // A forced END behaves as no fault at all: the data is still read. Any other forced state
    // skips the read and leaves the destination untouched.
    auto forced = s.finalStates.find(t.read);
    int32_t state = forced != s.finalStates.end() ? forced->second : HOST_DVD_STATE_END;
    if (state == HOST_DVD_STATE_END) {
        const OpenFile& f = s.files.at(t.file);  // a closed file's transfers are dropped
        // With a 100-byte file, offset 96 and length 32, available and wanted are 4, and the other
        // 28 bytes are zeroed below. An offset at or past the end gives 0, not a wrapped
        // difference.
        uint32_t available = f.length > t.offset ? f.length - t.offset : 0;
        uint32_t wanted = std::min(t.length, available);
        uint32_t got = 0;
        bool failed = false;
        while (got < wanted) {
            ssize_t n = pread(f.fd, t.destination + got, wanted - got, static_cast<off_t>(t.offset) + got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;  // a file cut short since it was opened reads as zeros beyond its end
            got += static_cast<uint32_t>(n);
        }
        // A host read error ends the transfer as a drive failure would.
        if (failed)
            state = HOST_DVD_STATE_FATAL_ERROR;
        else
            std::memset(t.destination + got, 0, t.length - got);
    }
    if (HostDvdReadRecord* r = LogRecord(t.read)) {
        r->outcome = HOST_DVD_READ_FINISHED;
        r->state = state;
    }
    return state;
}

// True for a read that a test keeps from ever finishing. At the head it also blocks everything
// behind it, since only the head can complete.
bool Hung(const Transfer& t) {
    auto forced = S().finalStates.find(t.read);
    return forced != S().finalStates.end() &&
           (forced->second == HOST_DVD_STATE_BUSY || forced->second == HOST_DVD_STATE_WAITING);
}

// Finishes the head of the queue. Returns false when there is none or it never finishes.
bool FinishHead() {
    DvdState& s = S();
    if (s.queue.empty() || Hung(s.queue.front())) return false;
    Transfer t = s.queue.front();
    s.queue.erase(s.queue.begin());
    s.done[t.id] = Finished{t.file, Complete(t)};
    return true;
}

// One poll either counts the head down or finishes it, not both: with pollsLeft 2 the first two
// polls count and the third completes. A hung head does not count down.
void Poll() {
    DvdState& s = S();
    if (s.queue.empty()) return;
    Transfer& head = s.queue.front();
    if (Hung(head)) return;
    if (head.pollsLeft > 0) {
        --head.pollsLeft;
        return;
    }
    FinishHead();
}

// Forgets both the queued transfers and the unclaimed results of a file. It has to run before the
// file leaves the table, because Complete looks the file up with at(), which would throw.
void DropTransfersOf(uint32_t file) {
    DvdState& s = S();
    for (auto it = s.queue.begin(); it != s.queue.end();) {
        if (it->file == file) {
            if (HostDvdReadRecord* r = LogRecord(it->read)) r->outcome = HOST_DVD_READ_DROPPED;
            it = s.queue.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = s.done.begin(); it != s.done.end();) {
        if (it->second.file == file) {
            it = s.done.erase(it);
        } else {
            ++it;
        }
    }
}

// File and transfer numbering goes on afterwards, so a record left over from before does not match
// the next file opened.
void CloseAll() {
    DvdState& s = S();
    for (auto& [id, f] : s.files)
        if (f.fd >= 0) close(f.fd);
    s.files.clear();
    s.queue.clear();
    s.done.clear();
}

}  // namespace

extern "C" {

void hostDvdInit(void) { EnsureMounted(); }

// The answer is built in layers: the set state, BUSY when that is END and transfers are queued,
// then the script over both, and last NO_DISK if the result is END with no folder mounted.
int32_t hostDvdGetDriveStatus(void) {
    DvdState& s = S();
    EnsureMounted();
    uint32_t call = s.statusCalls++;
    int32_t state = s.driveStatus;
    if (state == HOST_DVD_STATE_END && !s.queue.empty()) state = HOST_DVD_STATE_BUSY;
    uint64_t now = s.scriptUsesTime ? hostOsControlPeekTime() : 0;
    // The list is walked to its end, so the last reached step wins. With steps at call 0 (cover
    // open) and call 2 (END), calls 0 and 1 report cover open and call 2 goes back to END.
    for (const HostDvdStatusStep& step : s.script) {
        bool reached = step.trigger == HOST_DVD_STEP_AT_TIME ? now >= step.at : call >= step.at;
        if (reached) state = step.state;
    }
    if (state == HOST_DVD_STATE_END && !s.mounted) state = HOST_DVD_STATE_NO_DISK;
    return state;
}

const HostDvdDiscId* hostDvdGetCurrentDiscId(void) { return &S().discId; }

bool hostDvdOpen(const char* path, HostDvdFileInfo* info) {
    DvdState& s = S();
    if (!info) Misuse("open without a file record");
    EnsureMounted();
    const Node* node = Find(path);
    if (!node || node->isDirectory || InFaultSet(s.failOpen, path)) return false;
    int fd = open(node->host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The tree dates from the mount, so the host file is checked again on the open descriptor. Its
    // size must fit the record's 32-bit length.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFull) {
        close(fd);
        return false;
    }
    uint32_t id = s.nextFile++;
    if (s.nextFile == 0) s.nextFile = 1;
    OpenFile f;
    f.fd = fd;
    f.length = static_cast<uint32_t>(st.st_size);
    f.path = path;
    s.files[id] = std::move(f);
    info->length = static_cast<uint32_t>(st.st_size);
    info->file = id;
    info->block.state = HOST_DVD_STATE_END;
    info->block.transfer = 0;
    return true;
}

bool hostDvdClose(HostDvdFileInfo* info) {
    DvdState& s = S();
    if (!info) return false;
    auto it = s.files.find(info->file);
    if (info->file == 0 || it == s.files.end()) return false;
    DropTransfersOf(info->file);
    close(it->second.fd);
    s.files.erase(it);
    info->file = 0;
    info->block.transfer = 0;
    return true;
}

bool hostDvdReadAsyncPrio(HostDvdFileInfo* info, void* destination, uint32_t length, uint32_t offset,
                          int32_t priority) {
    DvdState& s = S();
    if (!info) Misuse("read without a file record");
    auto fileIt = s.files.find(info->file);
    if (info->file == 0 || fileIt == s.files.end()) Misuse("read on a file that is not open");
    if (!destination) Misuse("read into a null destination");
    if (reinterpret_cast<uintptr_t>(destination) % HOST_DVD_ALIGNMENT != 0 || length % HOST_DVD_ALIGNMENT != 0 ||
        offset % HOST_DVD_ALIGNMENT != 0)
        Misuse("read of %u bytes at offset %u into %p of %s is not 32-byte aligned", length, offset, destination,
               fileIt->second.path.c_str());
    if (priority < 0 || priority >= HOST_DVD_PRIORITY_COUNT) Misuse("read at priority %d", priority);
    // Only the queue is searched. A read that finished but was not polled does not count as
    // pending; its result is thrown away further down.
    for (const Transfer& t : s.queue)
        if (t.id == info->block.transfer && t.id != 0) Misuse("read on a file whose last read has not finished");

    uint32_t read = s.reads++;
    if (read < kReadLogLimit) {
        HostDvdReadRecord r{};
        CopyName(r.path, sizeof r.path, fileIt->second.path);
        r.destination = destination;
        r.length = length;
        r.offset = offset;
        r.priority = priority;
        r.outcome = HOST_DVD_READ_QUEUED;
        r.state = HOST_DVD_STATE_BUSY;
        s.log.push_back(r);
    }
    // Rounds up to whole units: 100 becomes 128, and 128 stays. The 64-bit sums keep a length or
    // offset near 4 GiB from wrapping to a small value that would pass.
    uint64_t padded = (uint64_t{fileIt->second.length} + HOST_DVD_ALIGNMENT - 1) / HOST_DVD_ALIGNMENT *
                      HOST_DVD_ALIGNMENT;
    // A refused read leaves the block as it was, along with any earlier result still waiting for
    // it.
    if (s.refusedReads.count(read) || uint64_t{offset} + length > padded) {
        if (HostDvdReadRecord* r = LogRecord(read)) r->outcome = HOST_DVD_READ_REFUSED;
        return false;
    }

    // The block's earlier result is no longer wanted.
    s.done.erase(info->block.transfer);
    Transfer t{};
    t.id = s.nextTransfer++;
    if (s.nextTransfer == 0) s.nextTransfer = 1;
    t.file = info->file;
    t.destination = static_cast<unsigned char*>(destination);
    t.length = length;
    t.offset = offset;
    t.priority = priority;
    t.pollsLeft = s.pollsPerRead;
    t.read = read;
    // Behind every transfer of the same or a more urgent priority; never before the running head.
    auto at = s.queue.begin();
    if (at != s.queue.end()) ++at;
    while (at != s.queue.end() && at->priority <= priority) ++at;
    // With a head at priority 3 followed by 0 and 2, a read at priority 1 goes between the 0 and
    // the 2.
    s.queue.insert(at, t);
    info->block.transfer = t.id;
    info->block.state = s.queue.front().id == t.id ? HOST_DVD_STATE_BUSY : HOST_DVD_STATE_WAITING;
    return true;
}

// Any block's poll moves the whole queue, so asking about one file can finish another's read. That
// result then waits in done until its own block asks.
int32_t hostDvdGetCommandBlockStatus(HostDvdCommandBlock* block) {
    DvdState& s = S();
    if (!block) Misuse("status of a null command block");
    Poll();
    if (block->transfer == 0) return block->state;
    for (size_t i = 0; i < s.queue.size(); ++i) {
        if (s.queue[i].id != block->transfer) continue;
        auto forced = s.finalStates.find(s.queue[i].read);
        if (Hung(s.queue[i]))
            block->state = forced->second;
        else
            block->state = i == 0 ? HOST_DVD_STATE_BUSY : HOST_DVD_STATE_WAITING;
        return block->state;
    }
    // A result is handed over once; after that the id is in neither place and the block's stored
    // state answers.
    auto it = s.done.find(block->transfer);
    if (it != s.done.end()) {
        block->state = it->second.state;
        s.done.erase(it);
    }
    return block->state;
}

bool hostDvdOpenDir(const char* path, HostDvdDir* dir) {
    DvdState& s = S();
    if (!dir) Misuse("directory open without a directory record");
    EnsureMounted();
    const Node* node = Find(path);
    if (!node || !node->isDirectory || InFaultSet(s.failOpenDir, path)) return false;
    dir->directory = static_cast<uint32_t>(node - s.nodes.data());
    dir->position = 0;
    dir->mount = s.mount;
    return true;
}

bool hostDvdReadDir(HostDvdDir* dir, HostDvdDirEntry* entry) {
    DvdState& s = S();
    if (!dir || !entry) Misuse("directory read without a record");
    uint32_t call = s.readDirCalls++;
    // An injected failure does not advance the listing, so the next call can return the entry this
    // one withheld.
    if (s.failReadDir.count(call)) return false;
    // After a reset the stamp still matches, so needMount has to be tested as well.
    if (dir->mount != s.mount || s.needMount || dir->directory >= s.nodes.size()) return false;
    const Node& node = s.nodes[dir->directory];
    if (!node.isDirectory || dir->position >= node.children.size()) return false;
    const Node& child = s.nodes[node.children[dir->position++]];
    entry->isDirectory = child.isDirectory ? 1 : 0;
    CopyName(entry->name, sizeof entry->name, child.name);
    return true;
}

bool hostDvdCloseDir(HostDvdDir* dir) {
    DvdState& s = S();
    if (!dir) Misuse("directory close without a directory record");
    uint32_t call = s.closeDirCalls++;
    dir->mount = 0;
    return s.failCloseDir.count(call) == 0;
}

// ---- controls ----

void hostDvdControlReset(void) {
    DvdState& s = S();
    CloseAll();
    s.rootSet = false;
    s.needMount = true;
    s.pollsPerRead = 0;
    s.driveStatus = HOST_DVD_STATE_END;
    s.script.clear();
    s.scriptUsesTime = false;
    s.statusCalls = 0;
    s.finalStates.clear();
    s.refusedReads.clear();
    s.failOpen.clear();
    s.failOpenDir.clear();
    s.failReadDir.clear();
    s.failCloseDir.clear();
    s.readDirCalls = 0;
    s.closeDirCalls = 0;
    s.reads = 0;
    s.log.clear();
    s.discId = kDefaultDiscId;
}

const char* hostDvdControlDefaultRoot(void) {
    const char* env = std::getenv("ZV_DISC");
    return (env && *env) ? env : ZV_DISC_DEFAULT;
}

void hostDvdControlSetRoot(const char* folder) {
    DvdState& s = S();
    s.root = folder ? folder : hostDvdControlDefaultRoot();
    s.rootSet = true;
    Mount();
}

const char* hostDvdControlRoot(void) { return Root().c_str(); }

void hostDvdControlRemount(void) { Mount(); }

void hostDvdControlSetPollsPerRead(uint32_t polls) { S().pollsPerRead = polls; }

// Ignores the polls left. It stops at a hung head, leaving that one and everything behind it
// queued. Blocks learn of the results at their next status call.
int hostDvdControlFinishTransfers(void) {
    int n = 0;
    while (FinishHead()) ++n;
    return n;
}

int hostDvdControlPendingTransfers(void) { return static_cast<int>(S().queue.size()); }

void hostDvdControlSetDriveStatus(int32_t state) { S().driveStatus = state; }

void hostDvdControlSetDriveStatusScript(const HostDvdStatusStep* steps, int count) {
    DvdState& s = S();
    s.script.clear();
    s.scriptUsesTime = false;
    s.statusCalls = 0;
    for (int i = 0; steps && i < count; ++i) {
        s.script.push_back(steps[i]);
        if (steps[i].trigger == HOST_DVD_STEP_AT_TIME) s.scriptUsesTime = true;
    }
}

uint32_t hostDvdControlDriveStatusCalls(void) { return S().statusCalls; }

void hostDvdControlSetReadFinalState(uint32_t read, int32_t state) { S().finalStates[read] = state; }
void hostDvdControlRefuseRead(uint32_t read) { S().refusedReads.insert(read); }

// The path need not exist on the disc yet; a malformed one is ignored.
void hostDvdControlFailOpen(const char* path) {
    std::string folded;
    if (Normalize(path, &folded)) S().failOpen.insert(folded);
}
void hostDvdControlFailOpenDir(const char* path) {
    std::string folded;
    if (Normalize(path, &folded)) S().failOpenDir.insert(folded);
}
void hostDvdControlFailReadDir(uint32_t call) { S().failReadDir.insert(call); }
void hostDvdControlFailCloseDir(uint32_t call) { S().failCloseDir.insert(call); }

void hostDvdControlSetDiscId(const char gameCode[4], const char makerCode[2]) {
    std::memcpy(S().discId.gameCode, gameCode, 4);
    std::memcpy(S().discId.makerCode, makerCode, 2);
}

int hostDvdControlOpenFiles(void) { return static_cast<int>(S().files.size()); }

uint32_t hostDvdControlReadCount(void) { return S().reads; }

// A copy, so it stays valid whatever happens to the log. Reads counted past the log's limit give
// the zeroed record too.
HostDvdReadRecord hostDvdControlRead(uint32_t read) {
    const HostDvdReadRecord* r = LogRecord(read);
    return r ? *r : HostDvdReadRecord{};
}

}  // extern "C"
