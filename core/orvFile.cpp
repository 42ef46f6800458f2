/*
 * Each operation on a file becomes a request object queued on the file's drive at the file's
 * priority, and its outcome appears later in the fields the requests work on. m_Outstanding is 0
 * when nothing is left to run, and m_LastError also receives a failure to queue. A file holds
 * references to its drive, archive data file and opener, and stays in a global list from
 * construction to destruction.
 */
#include "orvFile.h"

#include <climits>
#include <cstring>

#include "orvDebug.h"
#include "orvDrive.h"
#include "orvInstanceDrive.h"
#include "orvMemory.h"
#include "orvRequest.h"

unsigned int orvFile::s_MaxOpenFiles = 0;
unsigned int orvFile::s_CurrentOpenFiles = 0;
orvFile* orvFile::s_OpenFileListHead = nullptr;

orvFile::orvFile(orvDrive* drive, const char* name, bool writeAccess, orvFileOpenFlags flags, orvFilePriority priority,
                 unsigned int cacheSize, int allocator, orvMemorySpace)
    : m_Drive(drive), m_Priority(priority), m_WriteAccess(writeAccess) {
    m_Drive->AddRef();
    m_NextFile = s_OpenFileListHead;
    if (m_NextFile) m_NextFile->m_PreviousFile = this;
    s_OpenFileListHead = this;
    ++s_CurrentOpenFiles;

    // The 32 spare bytes allow rounding the start up to a multiple of 32: address 0x1004 becomes
    // 0x1020, 28 bytes further on. The upper bound keeps cacheSize + 32 from wrapping.
    if (cacheSize > 0 && cacheSize <= UINT_MAX - 32) {
        m_CacheAllocation = orvMemoryAlloc(allocator, cacheSize + 32);
        if (m_CacheAllocation) {
            auto address = reinterpret_cast<uintptr_t>(m_CacheAllocation);
            m_CacheBuffer = reinterpret_cast<unsigned char*>((address + 31) & ~uintptr_t{31});
            m_CacheSize = cacheSize;
        }
    }

    size_t length = name ? std::strlen(name) : 0;
    if (!name || length > ORV_FILE_NAME_MAX) {
        rDebugString_Implementation("orvFile: file name too long, not opened\n");
        m_LastError = orvFileError_NotFound;
        return;
    }
    std::memcpy(m_Name, name, length + 1);
    // Has to stay last: an idle drive may run the request inside the queuing call, and the open
    // works on the fields set above.
    Queue(new FileOpenRequest(this, flags, writeAccess), false);
}

orvFile* orvFile::Create(orvDrive* drive, const char* path, bool writeAccess, orvFileOpenFlags flags,
                         orvFilePriority priority, unsigned int cacheSize, int allocator, orvMemorySpace space) {
    if (!path) path = "";
    char converted[ORV_FILE_NAME_MAX + 1];
    char name[ORV_FILE_NAME_MAX + 1];
    size_t length = std::strlen(path);
    bool fits = length <= ORV_FILE_NAME_MAX;
    if (fits) {
        for (size_t i = 0; i <= length; ++i) converted[i] = path[i] == '/' ? '\\' : path[i];
        // A second buffer is needed because the pieces are copied with memcpy. With root "game",
        // "data/a.bin" becomes "data\a.bin", then "\game\data\a.bin".
        fits = drive->RootPathInsert(converted, name, sizeof(name));
    }
    return new (allocator) orvFile(drive, fits ? name : nullptr, writeAccess, flags, priority, cacheSize, allocator,
                                   space);
}

orvFile::~orvFile() {
    // Frees the allocation itself, not m_CacheBuffer, which may point up to 31 bytes into it.
    orvMemoryFree(m_CacheAllocation);
    if (orvFile* data = m_ArchiveDataFile) {
        m_ArchiveDataFile = nullptr;
        data->Release();
    }
    if (m_PreviousFile) {
        m_PreviousFile->m_NextFile = m_NextFile;
    } else {
        s_OpenFileListHead = m_NextFile;
    }
    if (m_NextFile) m_NextFile->m_PreviousFile = m_PreviousFile;
    --s_CurrentOpenFiles;
    orvDrive* drive = m_Drive;
    m_Drive = nullptr;
    // This may be the drive's last reference. When the file dies inside the drive's service pass,
    // the reference held by InternalService delays the drive's deletion until the pass ends.
    drive->Release();
    if (orvInstanceDrive* opener = m_Opener) {
        m_Opener = nullptr;
        opener->Release();
    }
}

bool orvFile::Queue(orvRequest* request, bool atFront) {
    return orvRequestQueue(m_Drive, request, m_Priority, atFront, &m_LastError);
}

void orvFile::Release() {
    if (--m_RefCount != 0) return;
    if (m_Open) {
        // The close request holds the file until it has run; its end deletes the file.
        if (Queue(new FileCloseRequest(this), false)) return;
        if (m_Opener) m_Opener->m_LastError = m_LastError;  // the close could not be asked for
    }
    delete this;
}

// The buffer is only passed on, so it must stay valid until the request has run.
void orvFile::ReadAsync(void* buffer, unsigned int bytes, orvMemorySpace space) {
    Queue(new FileReadRequest(this, buffer, bytes, space), false);
}

void orvFile::WriteAsync(const void* buffer, unsigned int bytes, orvMemorySpace space) {
    Queue(new FileWriteRequest(this, buffer, bytes, space), false);
}

void orvFile::SetPositionAsync(unsigned int position) { Queue(new FileSetPositionRequest(this, position), false); }

void orvFile::GetPositionAsync(unsigned int* position) { Queue(new FileGetPositionRequest(this, position), false); }

void orvFile::GetSizeAsync(unsigned int* size) { Queue(new FileGetSizeRequest(this, size), false); }

// Goes to the front, since at the end it would run only after the requests it is meant to cancel.
void orvFile::CancelAsync() { Queue(new FileCancelRequest(this), true); }

void orvFile::AddCompletionCallback(IOrvFileCompletionCallback* callback, void* user) {
    // The callback can run before this call returns, if the drive is idle or the request cannot be
    // queued.
    if (!callback) return;
    // Without a request the callback still runs, so nobody waits for ever.
    if (!Queue(new FileCompletionRequest(this, callback, user), false)) callback->OnFileOperationsComplete(user);
}

void orvFile::WaitForCompletion() { orvRequestWait(this, &m_Outstanding); }

void orvFile::GetFileHandle(orvFileHandle* handle) {
    if (handle) *handle = m_ArchiveDataFile ? m_ArchiveDataFile->m_Handle : m_Handle;
}

void orvFile::SetPriority(orvFilePriority priority) {
    // Outstanding requests sit in the old priority's queue, and CancelRequests and MoveRequests
    // search just the one queue they are given.
    if (m_Outstanding == 0) m_Priority = priority;
}

void orvFile::SetOpener(orvInstanceDrive* opener) {
    if (opener == m_Opener) return;
    if (opener) opener->AddRef();
    orvInstanceDrive* old = m_Opener;
    m_Opener = opener;
    if (old) old->Release();
}

// The drive must not be null. Waiting requests stay in the old drive's queues; transferring them
// is the job of MoveRequests.
void orvFile::SetDrive(orvDrive* drive) {
    if (drive == m_Drive) return;
    drive->AddRef();
    orvDrive* old = m_Drive;
    m_Drive = drive;
    old->Release();
}
