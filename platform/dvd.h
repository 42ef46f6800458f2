// Host stand-in for the console's disc library: open and close, prioritised asynchronous reads,
// command-block and drive status, directory reads and the disc id.
//
// The disc is a host folder: "/" is its root, names match ignoring ASCII case, and no disc path
// reaches outside the folder. The folder's tree of names is read when the disc is mounted (at
// hostDvdInit or first use); file contents are read when a transfer completes. Game code reaches the disc only through this
// header; tests steer it through dvd_control.h.
//
// Transfers complete only when polled: each hostDvdGetCommandBlockStatus call is a poll, and the
// transfer at the head of the disc's queue completes after a set number of polls (0 by default,
// so the first poll finds it finished). Nothing completes inside the call that issued it, and
// this layer runs no code at interrupt time.
#pragma once
#include <cstdint>

extern "C" {

// ---- States ---------------------------------------------------------------------------------------
// Values shared by the drive status and by a command block's status.
#define HOST_DVD_STATE_FATAL_ERROR (-1)
#define HOST_DVD_STATE_END 0  // command block: finished; drive: idle
#define HOST_DVD_STATE_BUSY 1
#define HOST_DVD_STATE_WAITING 2
#define HOST_DVD_STATE_COVER_CLOSED 3
#define HOST_DVD_STATE_NO_DISK 4
#define HOST_DVD_STATE_COVER_OPEN 5
#define HOST_DVD_STATE_WRONG_DISK 6
#define HOST_DVD_STATE_MOTOR_STOPPED 7
#define HOST_DVD_STATE_PAUSING 8
#define HOST_DVD_STATE_IGNORED 9
#define HOST_DVD_STATE_CANCELED 10
#define HOST_DVD_STATE_RETRY 11

// Transfers move whole 32-byte units: destination address, length and offset are multiples of it.
#define HOST_DVD_ALIGNMENT 32u
// Read priorities 0 (most urgent) to 3; transfers of equal priority run in the order issued.
#define HOST_DVD_PRIORITY_COUNT 4
// Longest name of one directory entry, in bytes.
#define HOST_DVD_NAME_MAX 255

// ---- Records --------------------------------------------------------------------------------------
// The state of one file's transfers. The layer writes it only inside calls given the block.
struct HostDvdCommandBlock {
    int32_t state;      // state last reported by hostDvdGetCommandBlockStatus
    uint32_t transfer;  // the layer's id of the block's current or last transfer; 0 for none
};

// One open disc file, owned by the caller.
struct HostDvdFileInfo {
    HostDvdCommandBlock block;
    uint32_t length;  // file length in bytes, written by a successful hostDvdOpen. The layer never
                      // reads it, so a caller may use it as it likes while the record is closed.
    uint32_t file;    // the layer's id of the open file; 0 while closed
};

// An open directory listing, owned by the caller.
struct HostDvdDir {
    uint32_t directory;  // the layer's id of the directory
    uint32_t position;   // next entry to read
    uint32_t mount;      // the mount the listing belongs to; a remount ends it
};

struct HostDvdDirEntry {
    uint32_t isDirectory;  // 1 for a directory, 0 for a file
    char name[HOST_DVD_NAME_MAX + 1];
};

// The id record of the disc in the drive.
struct HostDvdDiscId {
    char gameCode[4];
    char makerCode[2];
};

// ---- Drive ----------------------------------------------------------------------------------------
// Starts the disc library and mounts the disc (reads the disc folder's tree of names). Called by
// the program's and the engine's platform start-up and by the disc drive's constructor; calls
// after the first do nothing.
void hostDvdInit(void);

// The drive's state: HOST_DVD_STATE_END when idle, HOST_DVD_STATE_BUSY while transfers are
// queued, HOST_DVD_STATE_NO_DISK when the disc folder is missing, or a state set by a test (cover
// open, no disc, wrong disc, retry, fatal error, ...). Called before every disc drive operation.
int32_t hostDvdGetDriveStatus(void);

// The id of the disc in the drive. Read by the memory-card layer to mark the game's files.
const HostDvdDiscId* hostDvdGetCurrentDiscId(void);

// ---- Files ----------------------------------------------------------------------------------------
// Opens the file at a disc path ("/" separated; a path without a leading "/" starts at the root
// too; no "." or ".." components). Fills the record: length, file id, command block finished.
// Returns false when the path names no file of the disc, names a directory, is malformed, or the
// host file cannot be opened; the record's length word is then left as it was.
bool hostDvdOpen(const char* path, HostDvdFileInfo* info);

// Closes an open record. A transfer still pending on it is dropped unfinished. Returns false
// when the record is not open.
bool hostDvdClose(HostDvdFileInfo* info);

// Queues a read of length bytes at offset of the file into destination, at priority 0 to 3.
// Destination, length and offset must be multiples of HOST_DVD_ALIGNMENT, the record must be
// open and have no transfer pending: anything else is a bug of the caller, reported and fatal.
// A read may run past the end of the file up to its length rounded up to HOST_DVD_ALIGNMENT (the
// bytes beyond the end read as zeros); a read further out is refused. Returns false when refused,
// true when queued; the data arrives when a later poll finds the transfer finished.
bool hostDvdReadAsyncPrio(HostDvdFileInfo* info, void* destination, uint32_t length, uint32_t offset,
                          int32_t priority);

// Polls a command block: advances the transfer at the head of the disc's queue by one poll, then
// reports the block's state: HOST_DVD_STATE_BUSY while its transfer runs,
// HOST_DVD_STATE_WAITING while it waits behind another, HOST_DVD_STATE_END when it finished, or
// the failure state it ended in (no data is written then). A block with no transfer reports the
// state last stored in it.
int32_t hostDvdGetCommandBlockStatus(HostDvdCommandBlock* block);

// ---- Directories ----------------------------------------------------------------------------------
// Opens the directory at a disc path ("/" or "" for the root) for listing. Returns false when the
// path names no directory.
bool hostDvdOpenDir(const char* path, HostDvdDir* dir);

// Reads the next entry, in name order ignoring case. Returns false when there is none.
bool hostDvdReadDir(HostDvdDir* dir, HostDvdDirEntry* entry);

// Ends a listing. Returns false when it fails.
bool hostDvdCloseDir(HostDvdDir* dir);

}  // extern "C"
