// The core's asynchronous file system: files named by drive and path, drive handles and archives,
// all worked through requests that each drive's service loop carries out inside orvFileService.
// Nothing runs on a thread of its own; a caller that must wait spins orvFileService.
#pragma once
#include <cstdint>

#include "orvMemorySpace.h"
#include "orvObject.h"

class IOrvDispatcher;
class orvDrive;

// One FIFO queue per priority on every drive; 0 is always served before 1, and 1 before 2.
enum orvFilePriority : int32_t {
    orvFilePriority_0 = 0,
    orvFilePriority_1 = 1,
    orvFilePriority_2 = 2,
};
constexpr int ORV_FILE_PRIORITY_COUNT = 3;

enum orvFileOpenFlags : int32_t {
    orvFileOpen_Existing = 0,       // open an existing file only
    orvFileOpen_CreateIfNeeded = 1, // open; create the file when it does not exist
    orvFileOpen_Create = 2,         // create a new file without looking for an existing one
    orvFileOpen_Replace = 3,        // writes go to a copy that replaces the file when it closes
};

enum orvFileError : int32_t {
    orvFileError_None = 0,
    orvFileError_NotFound = 1,  // also: no archive entry, no more search results
    orvFileError_CoverOpen = 2,
    orvFileError_WrongMedium = 3,
    orvFileError_NoMedium = 4,
    orvFileError_Unused5 = 5,
    orvFileError_Corrupt = 6,
    orvFileError_OutOfSpace = 7,
    orvFileError_Hardware = 8,  // also every failure without a code of its own
    orvFileError_Retry = 9,
    orvFileError_Encoding = 10,
    orvFileError_UnsupportedMedium = 11,
};

// A drive's word for an open file or an open directory search. It may hold an address, so it is
// pointer-sized. A file handle of 0 means no handle; a search word of all ones means no search.
typedef uintptr_t orvFileHandle;
typedef uintptr_t orvDriveSearch;
constexpr orvDriveSearch orvDriveSearch_None = ~orvDriveSearch{0};

// Name limits, terminators not counted.
constexpr unsigned int ORV_FILE_NAME_MAX = 258;     // a file's stored name
constexpr unsigned int ORV_REQUEST_NAME_MAX = 255;  // names and patterns carried by drive requests
constexpr unsigned int ORV_DRIVE_NAME_MAX = 19;     // a drive name, colon included
constexpr unsigned int ORV_DRIVE_ROOT_MAX = 259;    // a drive's root directory
constexpr unsigned int ORV_MEDIA_NAME_MAX = 64;

// Completion callbacks are counted: the file system holds a reference until it has called them.
class IOrvFileCompletionCallback : public IRefCount {
public:
    virtual void OnFileOperationsComplete(void* user) = 0;
};

class IOrvDriveCompletionCallback : public IRefCount {
public:
    virtual void OnDriveOperationsComplete(void* user) = 0;
};

class IOrvCementLibraryCompletionCallback : public IRefCount {
public:
    virtual void OnCementLibraryRegistered(void* user) = 0;
};

// A drive's one error handler. True asks the drive to repeat the failed request on the next pass,
// false gives it up. With error-clear reporting on it also hears error 0 and an empty message
// when a failed request finally finishes.
class IOrvDriveErrorCallback {
public:
    virtual bool OnDriveError(orvFileError error, const char* driveName, const char* message, void* user) = 0;

protected:
    ~IOrvDriveErrorCallback() = default;
};

// Called once per turn of every WaitForCompletion, before orvFileService, with the object waited on.
class IOrvFileSpinCallback {
public:
    virtual void OnFileSystemSpin(void* waiter) = 0;

protected:
    ~IOrvFileSpinCallback() = default;
};

// Operations ending in Async only queue a request at the end of the file's priority queue on its
// drive (CancelAsync at the front) and return at once; a file's requests run in the order queued.
class IOrvFile : public IRefCount {
public:
    // Reads from the current position; a read that reaches the end of the file stops there
    // without an error. The position advances by the bytes read.
    virtual void ReadAsync(void* buffer, unsigned int bytes, orvMemorySpace space) = 0;
    virtual void WriteAsync(const void* buffer, unsigned int bytes, orvMemorySpace space) = 0;
    // No bound check.
    virtual void SetPositionAsync(unsigned int position) = 0;
    // The word is written when the request runs.
    virtual void GetPositionAsync(unsigned int* position) = 0;
    virtual void GetSizeAsync(unsigned int* size) = 0;
    // The size as known now (valid once the open has succeeded; 0 after a failed open).
    virtual unsigned int GetSize() = 0;
    // Removes the file's requests that wait in its priority queue; the running one, one in flight
    // on the hardware and completion callbacks stay.
    virtual void CancelAsync() = 0;
    // Calls callback->OnFileOperationsComplete(user) once every request queued before it has
    // finished (failed ones included), then releases it.
    virtual void AddCompletionCallback(IOrvFileCompletionCallback* callback, void* user) = 0;
    virtual bool CheckForCompletion() = 0;
    virtual void WaitForCompletion() = 0;
    // The error of the last request that failed; a request that succeeds sets it back to 0.
    virtual orvFileError GetLastError() = 0;
    virtual bool IsOpen() = 0;
    // The drive-relative path, root directory inserted.
    virtual const char* GetFilename() = 0;
    virtual void GetFileHandle(orvFileHandle* handle) = 0;
    // Ignored while requests are outstanding.
    virtual void SetPriority(orvFilePriority priority) = 0;
    virtual orvFilePriority GetPriority() = 0;
};

// One client's handle on a shared drive, with its own priority, error and directory search.
class IOrvDrive : public IRefCount {
public:
    struct MediaInfo {
        int32_t state;             // 0 usable, 1 no medium (or cover open), 2 corrupt, 3 wrong device,
                                   // 4 unsupported sector size, 5 wrong encoding, 6 input/output failure
        uint32_t freeBytes;
        uint32_t freeEntries;
        uint32_t sectorSize;
        char name[ORV_MEDIA_NAME_MAX + 1];
    };
    struct DirectoryInfo {
        int32_t type;  // 0 file, 1 directory, 2 no further entry (empty name)
        char name[ORV_REQUEST_NAME_MAX + 1];
    };

    virtual unsigned int GetCapabilities() = 0;
    // Re-examines the medium; on success the drive's media record is copied into *info.
    virtual void GetMediaInfoAsync(MediaInfo* info) = 0;
    virtual void FormatAsync() = 0;
    virtual void CreateDirectoryAsync(const char* name) = 0;
    virtual void DestroyDirectoryAsync(const char* name) = 0;
    // Starts a search (closing any this handle had open) and fills *info with the first match.
    virtual void FindFirstAsync(const char* pattern, DirectoryInfo* info) = 0;
    // The next match, or entry type 2.
    virtual void FindNextAsync(DirectoryInfo* info) = 0;
    virtual void DestroyFileAsync(const char* name) = 0;
    virtual void CancelAsync() = 0;
    virtual void AddCompletionCallback(IOrvDriveCompletionCallback* callback, void* user) = 0;
    virtual bool CheckForCompletion() = 0;
    virtual void WaitForCompletion() = 0;
    virtual orvFileError GetLastError() = 0;
    // The drive's one handler, shared by all its handles; no reference is taken.
    virtual void RegisterErrorHandler(IOrvDriveErrorCallback* callback, void* user) = 0;
    // Removes whatever handler is installed.
    virtual void UnregisterErrorHandler(IOrvDriveErrorCallback* callback) = 0;
    virtual void SetErrorClearReporting(bool on) = 0;
    // The largest piece the drive moves in one step.
    virtual void SetReadWriteGranularity(unsigned int bytes) = 0;
    virtual unsigned int GetReadWriteGranularity() = 0;
    // Opens a file on this drive; the path has no drive part and forward slashes become
    // backslashes. The priority is the call's, not the handle's. The close that the file's last
    // Release queues counts among this handle's operations: WaitForCompletion waits for it, and
    // GetLastError then gives its outcome (a save whose close failed is not on the medium).
    virtual void FileOpen(IOrvFile** out, const char* path, bool writeAccess, orvFileOpenFlags flags,
                          orvFilePriority priority, unsigned int cacheSize, int allocator, orvMemorySpace space) = 0;
    // Size of the data part of files created later on this drive.
    virtual void SetFileCreationSize(unsigned int bytes) = 0;
};

// An archive's place in its drive's search order; the drive's own files stand at 1.
typedef int32_t orvCementLibraryPriority;

class IOrvCementLibrary : public IRefCount {
public:
    virtual orvCementLibraryPriority GetPriority() = 0;
    virtual void SetPriority(orvCementLibraryPriority priority) = 0;
    virtual void CancelAsync() = 0;
    virtual void SetCompletionCallback(IOrvCementLibraryCompletionCallback* callback, void* user) = 0;
    virtual bool CheckForCompletion() = 0;
    virtual void WaitForCompletion() = 0;
    virtual orvFileError GetLastError() = 0;
    virtual bool IsOpen() = 0;
};

// ---- Free functions --------------------------------------------------------------------------

// Records the open-file maximum (not enforced), creates the request pool for maxRequests requests
// and the dispatcher (20 entries) in the allocator, clears the drive-root table. A second call
// while initialised does nothing.
void orvFileInitialize(unsigned int maxRequests, unsigned int maxOpenFiles, int allocator);
// Runs the dispatcher until no work remains or about 10 s of clock time have passed, then
// releases the pool and the dispatcher.
void orvFileTerminate();
// Runs every queued drive service pass once.
void orvFileService();
void orvFileSetSpinCallback(IOrvFileSpinCallback* callback);
void orvFileSpinCallbackInvoke(void* waiter);

// *out receives a file (one reference) whenever the name's drive exists or can be created, whether
// or not the open will succeed: IsOpen and GetLastError tell after completion. A name without a
// drive part is on "DVD:". Null when the drive part names no drive or the drive table is full.
void orvFileOpen(IOrvFile** out, const char* name, bool writeAccess, orvFileOpenFlags flags, orvFilePriority priority,
                 unsigned int cacheSize, int allocator, orvMemorySpace space);
// Registers the archive file of that name on its drive: *out receives the archive (one reference),
// which opens the file and reads its header and directory asynchronously and joins the drive's
// search list when they check out. Null when the name's drive does not exist and cannot be created.
void orvFileRegisterCementLibrary(IOrvCementLibrary** out, const char* name, unsigned int cacheSize, int allocator,
                                  orvMemorySpace space);
// A new handle on the named drive (which it (re)initialises with its first request), or null.
void orvDriveOpen(IOrvDrive** out, const char* driveName, orvFilePriority priority, int allocator);

// ---- File-system state -----------------------------------------------------------------------

// Hands back a new drive with one reference, or null.
typedef void (*orvDriveFactory)(orvDrive** out, class orvFileSystem* fileSystem, const char* name, int allocator);

class orvFileSystem {
public:
    static constexpr int DRIVE_MAP_SIZE = 20;
    static constexpr int DRIVE_ROOT_NAME_MAX = 16;
    static constexpr int DRIVE_ROOT_PATH_MAX = 256;
    static constexpr unsigned int DISPATCHER_ENTRIES = 20;

    struct DriveMapEntry {
        char name[ORV_DRIVE_NAME_MAX + 1];
        orvDrive* drive;  // holds no reference; the entry is free while it is null
    };
    struct DriveRootEntry {
        char name[DRIVE_ROOT_NAME_MAX + 1];
        char root[DRIVE_ROOT_PATH_MAX + 1];
    };

    // Finds or creates the drive of a name that ends in its colon (optionally followed by one
    // slash); *out gets one reference, or null.
    static void GetDrive(orvDrive** out, const char* name, int allocator);
    static void RemoveDrive(orvDrive* drive);

    // Splits a name into its drive part (up to and including the first colon, "DVD:" when there is
    // none) and its path, turning forward slashes into backslashes. False when a part does not
    // fit its buffer.
    static bool ProcessFileName(const char* name, char* drivePart, unsigned int drivePartSize, char* path,
                                unsigned int pathSize);

    static IOrvDispatcher* GetDispatcher() { return s_Dispatcher; }

    static orvFileSystem s_Instance;
    static DriveMapEntry s_DriveMap[DRIVE_MAP_SIZE];
    static DriveRootEntry s_DriveRoot[DRIVE_MAP_SIZE];
    static int s_DriveCount;
    static IOrvDispatcher* s_Dispatcher;
    static IOrvFileSpinCallback* s_SpinCallback;
    static bool s_Initialized;
    static bool s_ServiceDebugCommunication;
    static bool s_RemoteDriveAvailable;
    // Milliseconds the remote drive waits for its host before it gives an operation up.
    static unsigned int s_RemoteDriveConnectTimeout;

    // The drives by name. A drive module sets its factory here; a null factory gives no drive.
    static orvDriveFactory s_DVDDriveFactory;      // "DVD:"
    static orvDriveFactory s_MemcardDriveFactory;  // "MEMCARDCHANNEL?:", the slot letter before the colon
    static orvDriveFactory s_RemoteDriveFactory;   // "REMOTEDRIVE:"
};
