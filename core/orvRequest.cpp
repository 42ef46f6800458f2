/*
 * Implements the queued requests behind files and drive handles: each is an object whose DoRequest
 * is called with the drive, pass after pass, and moves the work one step on. m_State carries the
 * progress: 0 asks for another pass, 1 is done, 2 waits for the drive, 3 has failed and 4 is
 * partly done. Hardware turns that state into either a new drive call or a poll of the running
 * one. Requests come from one fixed pool and hold a reference to their owner, whose outstanding
 * count and last error they update when destroyed.
 */
#include "orvRequest.h"

#include <algorithm>
#include <cstring>

#include "orvDebug.h"
#include "orvDrive.h"
#include "orvFile.h"
#include "orvInstanceDrive.h"
#include "orvMemoryPool.h"

// ---- Pool ----

namespace {

IOrvMemoryPool* s_RequestPool = nullptr;

// Each element starts with the address of its pool, so a request deleted after the pool was
// handed back (the pool lives on while elements are out) still finds it.
constexpr size_t kElementHeader = alignof(std::max_align_t) > sizeof(void*) ? alignof(std::max_align_t) : sizeof(void*);

// Pool elements are all this large and operator new ignores the size it is given, so a new request
// class has to be added here or its objects could overrun their element.
constexpr size_t kLargestRequest = std::max({
    sizeof(FileOpenRequest), sizeof(FileCloseRequest), sizeof(FileReadRequest), sizeof(FileWriteRequest),
    sizeof(FileSetPositionRequest), sizeof(FileGetPositionRequest), sizeof(FileGetSizeRequest),
    sizeof(FileCancelRequest), sizeof(FileCompletionRequest), sizeof(DriveOpenRequest), sizeof(DriveMediaRequest),
    sizeof(DriveFormatRequest), sizeof(DriveCreateDirectoryRequest), sizeof(DriveDestroyDirectoryRequest),
    sizeof(DriveFileDestroyRequest), sizeof(DriveFindFirstRequest), sizeof(DriveFindNextRequest),
    sizeof(DriveFindCloseRequest), sizeof(DriveCancelRequest), sizeof(DriveCompletionRequest),
});

constexpr unsigned int kElementSize = static_cast<unsigned int>(kElementHeader + kLargestRequest);

}  // namespace

// A pool already in place is given up first, so a second call replaces it.
void orvRequestPoolInitialize(unsigned int count, int allocator) {
    orvRequestPoolTerminate();
    orvMemoryCreatePool(&s_RequestPool, kElementSize, count, 0, false, orvMemoryDebugLevel_None, allocator);
}

void orvRequestPoolTerminate() {
    if (!s_RequestPool) return;
    unsigned int used = 0;
    // Outstanding requests are only reported. They still find their pool through the address
    // stored in their element.
    s_RequestPool->GetStatus(nullptr, nullptr, &used);
    if (used) rDebugString_Implementation("orvRequestPool: requests still outstanding at termination\n");
    s_RequestPool->Release();
    s_RequestPool = nullptr;
}

unsigned int orvRequestPoolElementSize() { return kElementSize; }

// Being noexcept, a null result makes the new-expression yield null without running the
// constructor. orvRequestQueue then turns that null into an error for the owner.
void* orvRequest::operator new(size_t) noexcept {
    if (!s_RequestPool) return nullptr;
    auto* element = static_cast<unsigned char*>(s_RequestPool->GetMemory());
    if (!element) return nullptr;
    std::memcpy(element, &s_RequestPool, sizeof(s_RequestPool));
    return element + kElementHeader;
}

void orvRequest::operator delete(void* p) noexcept {
    if (!p) return;
    // The pool is read from the element and not from s_RequestPool, which by now may be null or a
    // newer pool.
    auto* element = static_cast<unsigned char*>(p) - kElementHeader;
    IOrvMemoryPool* pool;
    std::memcpy(&pool, element, sizeof(pool));
    pool->FreeMemory(element);
}

// ---- Bases ----

template <class Owner>
orvOwnedRequest<Owner>::orvOwnedRequest(Owner* owner) : orvRequest(owner) {
    // The reference keeps the owner alive for as long as the request exists, so DoRequest may use
    // it freely. The destructor undoes both steps.
    owner->AddRef();
    ++owner->m_Outstanding;
}

template <class Owner>
orvOwnedRequest<Owner>::~orvOwnedRequest() {
    // Success clears the owner's error; any other end, such as a request destroyed before it ran,
    // leaves it as it was. Release comes last, since it may destroy the owner.
    Owner* owner = GetOwner();
    if (m_State == 1) owner->m_LastError = orvFileError_None;
    --owner->m_Outstanding;
    owner->Release();
}

template <class Owner>
template <class Op>
int orvOwnedRequest<Owner>::Hardware(orvDrive* drive, Op op) {
    // State 2 polls the call already running; any other state issues op again. After a 4, op runs
    // with the advanced arguments and so asks for the rest.
    int r = m_State != 2 ? op() : drive->CheckForCompletion();
    if (r == 3) GetOwner()->m_LastError = drive->GetLastError();
    return r;
}

// The template bodies exist only in this file, so another owner type needs its own line here.
template class orvOwnedRequest<orvFile>;
template class orvOwnedRequest<orvInstanceDrive>;

bool orvRequestQueue(orvDrive* drive, orvRequest* request, orvFilePriority priority, bool atFront,
                     orvFileError* ownerError) {
    // A null request means that operator new found no pool or no free element.
    if (!request) {
        rDebugString_Implementation("orvRequest: request pool exhausted, request refused\n");
        *ownerError = orvFileError_Hardware;
        return false;
    }
    drive->QueueRequest(request, priority, atFront);
    return true;
}

// The service call in the loop is what moves the requests on. If the counter is an owner's
// m_Outstanding, the caller needs its own reference to that owner, because the last request
// releases it before the counter is read again.
void orvRequestWait(void* waiter, const unsigned int* outstanding) {
    while (*outstanding != 0) {
        orvFileSpinCallbackInvoke(waiter);
        orvFileService();
    }
}

// ---- Open ----

namespace {

// Walks from the head each time, as only an index is kept between passes. An index at or past the
// end gives null: with two nodes, index 2 does.
orvCementLibraryList* NodeAt(orvDrive* drive, unsigned int index) {
    orvCementLibraryList* node = drive->GetCementLibraries();
    while (node && index--) node = node->GetNext();
    return node;
}

}  // namespace

FileOpenRequest::~FileOpenRequest() { ReleaseTarget(); }

void FileOpenRequest::ReleaseTarget() {
    if (m_Target) {
        orvDrive* target = m_Target;
        m_Target = nullptr;
        target->Release();
    }
}

// Tries the places a file may be in, at most one per pass, in the order of the drive's library
// list. A library node looks for the name inside its archive; another node tries the shadow drives
// from m_ShadowDriveId upwards. m_Target holds a reference to the drive being asked, so that state
// 2 can poll it on later passes.
int FileOpenRequest::DoRequest(orvDrive* drive) {
    orvFile* file = File();
    if (m_FirstStep) {
        m_ListPosition = 0;
        ReleaseTarget();
        // Starts with the shadow drive that served an earlier open, as recorded at the end of this
        // method.
        m_ShadowDriveId = drive->GetLastValidShadowDriveID();
        m_FirstStep = false;
    }

    // A retry asked for by the error handler starts again from the first candidate.
    if (m_State == 3) {
        m_ListPosition = 0;
        ReleaseTarget();
        m_ShadowDriveId = drive->GetLastValidShadowDriveID();
    }

    orvCementLibraryList* node = NodeAt(drive, m_ListPosition);
    if (m_State == 2) {
        m_State = m_Target ? m_Target->CheckForCompletion() : 3;
    } else if (!node) {
        // Past the end of the list, or with an empty list, the open fails at once; the search for
        // a next candidate below is skipped, as it needs a node.
        m_State = 3;
    } else {
        char archiveName[ORV_FILE_NAME_MAX + 1];
        if (!drive->RootPathDelete(file->m_Name, archiveName, sizeof(archiveName))) archiveName[0] = '\0';
        bool cacheFile = drive->IsCacheFile(archiveName);
        if (node->IsLibrary()) {
            orvCementLibrary* library = node->GetLibrary();
            // Holds the library through the calls of this branch, until the Release at its end.
            library->AddRef();
            ReleaseTarget();
            if (orvFile* data = library->GetDataFile()) {
                // The member is read from the drive that holds the archive's data file. A library
                // without a data file leaves m_Target null and counts as a failed candidate.
                m_Target = data->GetDrive();
                m_Target->AddRef();
            }
            // A member found before (the retry after a step without a handle) lets its data file go.
            if (file->m_ArchiveDataFile) {
                orvFile* old = file->m_ArchiveDataFile;
                file->m_ArchiveDataFile = nullptr;
                old->Release();
            }
            m_State = m_Target ? library->OpenFile(archiveName, &file->m_Handle, &file->m_ArchiveDataFile,
                                                   &file->m_BaseOffset, &file->m_Size)
                               : 3;
            // A member found on a cache drive is opened a second time as a cache file, which may
            // replace the handle, offset and size just found.
            if (m_State == 1 && cacheFile && m_Target->IsCacheDrive())
                m_State = m_Target->OpenCacheFile(file->m_Name, m_Flags, m_WriteAccess, true, &file->m_BaseOffset,
                                                  &file->m_Handle, &file->m_Size);
            library->Release();
        } else {
            // m_Target may already be set by the previous pass, which looks up the next shadow
            // drive when one fails.
            if (!m_Target && !drive->GetShadowDrive(m_ShadowDriveId, &m_Target)) m_Target = nullptr;
            if (!m_Target) {
                m_State = 3;
            } else if (cacheFile) {
                m_State = m_Target->OpenCacheFile(file->m_Name, m_Flags, m_WriteAccess, false, nullptr, &file->m_Handle,
                                                  &file->m_Size);
            } else {
                m_State = m_Target->OpenFile(file->m_Name, m_Flags, m_WriteAccess, &file->m_Handle, &file->m_Size);
            }
        }
    }

    if (m_State == 3 && node) {
        // This candidate failed: the next one is tried on the next pass.
        m_State = 0;
        if (node->IsLibrary()) {
            ReleaseTarget();
            // Drops what the failed library left in the file. A base offset kept from here would
            // shift the reads of a file found elsewhere.
            if (orvFile* data = file->m_ArchiveDataFile) {
                file->m_ArchiveDataFile = nullptr;
                file->m_BaseOffset = 0;
                data->Release();
            }
            ++m_ListPosition;
        } else {
            ReleaseTarget();
            ++m_ShadowDriveId;
            orvDrive* shadow = nullptr;
            // More shadow drives keep the search on this node; when the ids run out it moves to
            // the next node.
            if (drive->GetShadowDrive(m_ShadowDriveId, &shadow)) {
                m_Target = shadow;
            } else {
                ++m_ListPosition;
            }
        }
        // The failure is reported only when no candidate is left. Until then state 0 asks for
        // another pass.
        if (!NodeAt(drive, m_ListPosition)) {
            m_State = 3;
            file->m_LastError = drive->GetLastError();
            ReleaseTarget();
        }
    }

    if (m_State == 1) {
        if (file->m_Handle != 0) {
            file->m_Open = true;
            if (m_Target && m_Target != drive) {
                // The handle belongs to the target drive, so the file switches to it and its
                // requests queued on the old drive move along; they would otherwise run against a
                // drive that does not know the handle.
                file->SetDrive(m_Target);
                drive->MoveRequests(file, this, m_Target, file->m_Priority);
            }
            // Later opens then start with the shadow drive that had this file.
            if (node && !node->IsLibrary() && m_ShadowDriveId != drive->GetLastValidShadowDriveID())
                drive->SetLastValidShadowDriveID(m_ShadowDriveId);
            ReleaseTarget();
        } else {
            // Success without a handle: ask again on the next pass.
            ReleaseTarget();
            m_Target = drive;
            // m_Target is released like any other target, so it needs a reference of its own even
            // when it is the request's own drive.
            drive->AddRef();
            m_State = 0;
        }
    }
    return m_State;
}

// ---- Close, position, size ----

FileCloseRequest::FileCloseRequest(orvFile* file) : orvFileRequest(file) {
    // The drive handle that opened the file counts the close as its own outstanding work too.
    if (orvInstanceDrive* opener = file->GetOpener()) ++opener->m_Outstanding;
}

// Runs before the base destructor, so file->m_LastError is read before a success could clear it
// there. A close that did not finish reports the file's error to the opener, or
// orvFileError_Hardware when the file has none recorded.
FileCloseRequest::~FileCloseRequest() {
    orvFile* file = File();
    if (orvInstanceDrive* opener = file->GetOpener()) {
        orvFileError outcome = orvFileError_None;
        if (m_State != 1) outcome = file->m_LastError != orvFileError_None ? file->m_LastError : orvFileError_Hardware;
        opener->m_LastError = outcome;
        --opener->m_Outstanding;
    }
}

int FileCloseRequest::DoRequest(orvDrive* drive) {
    orvFile* file = File();
    // An archive member uses its data file's handle. Closing that handle here would cut off the
    // other members, so only the reference is given back and the drive is not asked.
    if (!file->OwnsFileHandle()) {
        file->m_Open = false;
        orvFile* data = file->m_ArchiveDataFile;
        file->m_ArchiveDataFile = nullptr;
        data->Release();
        m_State = 1;
        return m_State;
    }
    m_State = Hardware(drive, [&] { return drive->CloseFile(&file->m_Handle); });
    // A failed close also leaves the file not open; only 0 and 2, where the close is still to be
    // done, keep it open.
    if (m_State != 0 && m_State != 2) file->m_Open = false;
    return m_State;
}

// The position changes when this request runs, not when it is made, so requests that run before it
// still use the old one.
int FileSetPositionRequest::DoRequest(orvDrive*) {
    File()->m_Position = m_Position;
    return m_State = 1;
}

int FileGetPositionRequest::DoRequest(orvDrive*) {
    if (m_Out) *m_Out = File()->m_Position;
    return m_State = 1;
}

int FileGetSizeRequest::DoRequest(orvDrive*) {
    if (m_Out) *m_Out = File()->m_Size;
    return m_State = 1;
}

// Cancels what the file has queued at its current priority, then finishes in the same pass.
int FileCancelRequest::DoRequest(orvDrive* drive) {
    m_State = 2;
    drive->CancelRequests(File(), File()->m_Priority);
    return m_State = 1;
}

FileCompletionRequest::FileCompletionRequest(orvFile* file, IOrvFileCompletionCallback* callback, void* user)
    : orvFileRequest(file), m_Callback(callback), m_User(user) {
    if (m_Callback) m_Callback->AddRef();
}

FileCompletionRequest::~FileCompletionRequest() {
    if (m_Callback) m_Callback->Release();
}

// Passes the request's reference on to the caller. With m_Callback null, the destructor does not
// release it again.
IOrvFileCompletionCallback* FileCompletionRequest::TakeCallback(void** user) {
    IOrvFileCompletionCallback* callback = m_Callback;
    m_Callback = nullptr;
    *user = m_User;
    return callback;
}

// The callback is taken out before it is called, so it runs at most once. A request destroyed
// without running releases the callback uncalled.
int FileCompletionRequest::DoRequest(orvDrive*) {
    void* user;
    if (IOrvFileCompletionCallback* callback = TakeCallback(&user)) {
        callback->OnFileOperationsComplete(user);
        callback->Release();
    }
    return m_State = 1;
}

// ---- Write ----

int FileWriteRequest::DoRequest(orvDrive* drive) {
    orvFile* file = File();
    // Dropped before the outcome is known, since even a failed or partial write may have changed
    // the bytes on the medium.
    file->m_CacheValid = false;
    m_State = Hardware(drive, [&] {
        return drive->WriteFile(&file->m_Handle, file->m_Position, m_Source, m_BytesAsked - m_BytesDone, &m_LastStep,
                                &file->m_Size, m_Space);
    });
    // After a partial step the source, count and file position move on together. If 50,000 bytes
    // are asked and 30,720 written, the next pass writes 19,280 from the new position.
    if (m_State == 1 || m_State == 4) {
        m_Source += m_LastStep;
        m_BytesDone += m_LastStep;
        file->m_Position += m_LastStep;
    }
    return m_State;
}

// ---- Read ----

int FileReadRequest::DoRequest(orvDrive* drive) {
    // Reads straight from the drive or through a cache window. The cached way takes several
    // passes: one sets up the fill, the next ones run it piece by piece, and the last copies out
    // of the window. An open fill is marked by m_Filling and survives between passes in the m_Fill
    // fields.
    orvFile* file = File();
    unsigned int g = drive->GetMediaInfo().sectorSize ? drive->GetMediaInfo().sectorSize : 32;

    // Stop at the end of the file.
    unsigned int remainder = m_BytesAsked - m_BytesDone;
    // With a size of 100 and a position of 90, a read of 20 is cut to 10. m_BytesAsked is lowered
    // to match, so the finished request shows the true count.
    unsigned int cut = remainder;
    if (file->m_Position >= file->m_Size) {
        cut = 0;
    } else if (file->m_Size - file->m_Position < remainder) {
        cut = file->m_Size - file->m_Position;
    }
    if (cut != remainder) {
        remainder = cut;
        m_BytesAsked = m_BytesDone + remainder;
    }
    // A read at or past the end succeeds with no bytes added.
    if (remainder == 0) return m_State = 1;

    // The members of an archive whose data file has a cache share that cache.
    orvFile* holder = file;
    if (file->m_ArchiveDataFile && file->m_ArchiveDataFile->m_CacheSize > 0) holder = file->m_ArchiveDataFile;
    // A shared cache counts in archive positions: a member at offset 4,096 read at 100 looks for
    // 4,196. A file's own cache counts in file positions, and the base offset is added only in the
    // drive call.
    unsigned int cachePosition = file->m_Position + (holder != file ? file->m_BaseOffset : 0);

    // A window that cannot hold the read (a member said to lie past its archive's end) is not
    // cached: the drive answers for those bytes directly.
    if (holder->m_CacheSize < m_BytesAsked || cachePosition >= holder->m_Size) {
        // Files without a cache come here too: their cache size of 0 is below m_BytesAsked, which
        // is at least 1 at this point.
        m_State = Hardware(drive, [&] {
            return drive->ReadFile(&file->m_Handle, file->m_Position + file->m_BaseOffset, m_Destination, remainder,
                                   &m_LastStep, m_Space);
        });
        if (m_State == 1 || m_State == 4) {
            m_Destination += m_LastStep;
            m_BytesDone += m_LastStep;
            file->m_Position += m_LastStep;
        }
        return m_State;
    }

    // A shared cache may have been given another window by a member's read that ran between two
    // pieces of this fill; its bytes are then no longer this fill's, so it starts again.
    if (m_Filling && m_State != 2 &&
        (holder->m_CacheStart != m_FillWindowStart || holder->m_CacheLength != m_FillWindowLength))
        m_Filling = false;

    if (m_Filling) {
        int r = Hardware(drive, [&] {
            return drive->ReadFile(&file->m_Handle, m_FillPosition + holder->m_BaseOffset, m_FillDestination,
                                   m_FillLength, &m_LastFillStep, m_FillSpace);
        });
        if (r == 4) {
            m_FillDestination += m_LastFillStep;
            m_FillPosition += m_LastFillStep;
            // The minimum keeps the unsigned length from wrapping if a drive reports more bytes
            // than were asked.
            m_FillLength -= std::min(m_LastFillStep, m_FillLength);
        }
        // Pending, partial and failed pieces all leave m_Filling set, so the next pass goes on
        // with the same fill.
        if (r != 1) return m_State = r;
        // The window becomes valid only when it is complete, so another member's read cannot copy
        // from a half-filled buffer.
        holder->m_CacheValid = true;
        m_Filling = false;
    }

    bool copied = false;
    if (holder->m_CacheValid && cachePosition >= holder->m_CacheStart &&
        cachePosition - holder->m_CacheStart < holder->m_CacheLength) {
        unsigned int offset = cachePosition - holder->m_CacheStart;
        // With a window of 32,768 bytes from 0, a read of 1,000 at 32,000 copies 768 here. The
        // other 232 need a new window, which is set up below to start at 32,768 if the file is
        // long enough.
        unsigned int n = std::min(holder->m_CacheLength - offset, remainder);
        std::memcpy(m_Destination, holder->m_CacheBuffer + offset, n);
        m_Destination += n;
        m_BytesDone += n;
        file->m_Position += n;
        if (n == remainder) return m_State = 1;
        cachePosition += n;
        copied = true;
    }

    // Fill the cache with the window that starts at the read, kept inside the holder's size
    // rounded up to the sector size.
    unsigned int fillPosition = cachePosition;
    unsigned int fillLength = holder->m_CacheSize;
    // Done in 64 bits, as rounding up or adding the window length could overflow 32 bits near 4
    // GiB.
    uint64_t roundedSize = (uint64_t{holder->m_Size} + g - 1) / g * g;
    if (uint64_t{fillPosition} + fillLength > roundedSize) {
        // A holder smaller than its cache is loaded whole, from position 0.
        if (holder->m_Size < holder->m_CacheSize) {
            fillPosition = 0;
            fillLength = holder->m_Size;
        } else {
            // The window slides back to end at the rounded size. With size 100,000, sectors of 512
            // and a cache of 32,768, the rounded size is 100,352, so a read at 90,000 fills from
            // 67,584.
            fillPosition = static_cast<unsigned int>(roundedSize - fillLength);
        }
    }
    m_FillPosition = fillPosition;
    m_FillLength = fillLength;
    m_FillDestination = holder->m_CacheBuffer;
    m_FillSpace = holder->m_CacheSpace;
    holder->m_CacheStart = m_FillWindowStart = fillPosition;
    holder->m_CacheLength = m_FillWindowLength = fillLength;
    // The old contents count as lost from here on, because the pieces of the fill overwrite them.
    holder->m_CacheValid = false;
    m_Filling = true;
    // A copy was made: yield like any partial step. Otherwise the fill is issued next pass.
    return m_State = copied ? 4 : 0;
}

// ---- Drive requests ----

int DriveOpenRequest::DoRequest(orvDrive* drive) {
    return m_State = Hardware(drive, [&] { return drive->Initialize(); });
}

int DriveMediaRequest::DoRequest(orvDrive* drive) {
    // A result of 1 does not prove that a medium is there: the remote drive ends a failed
    // connection as 1 with media state 1, so the caller has to look at the state copied below.
    m_State = Hardware(drive, [&] { return drive->Initialize(); });
    if (m_State == 1 && m_Out) {
        const IOrvDrive::MediaInfo& info = drive->GetMediaInfo();
        m_Out->state = info.state;
        m_Out->freeBytes = info.freeBytes;
        m_Out->freeEntries = info.freeEntries;
        m_Out->sectorSize = info.sectorSize;
        std::memcpy(m_Out->name, info.name, sizeof(m_Out->name));
    }
    return m_State;
}

int DriveFormatRequest::DoRequest(orvDrive* drive) {
    return m_State = Hardware(drive, [&] { return drive->Format(); });
}

// Copies the name, so the caller's string need not outlive the call. Null becomes an empty name,
// and a name over ORV_REQUEST_NAME_MAX characters is cut.
DriveNameRequest::DriveNameRequest(orvInstanceDrive* handle, const char* name) : orvDriveRequest(handle) {
    size_t length = name ? std::min(std::strlen(name), size_t{ORV_REQUEST_NAME_MAX}) : 0;
    if (length) std::memcpy(m_Name, name, length);
    m_Name[length] = '\0';
}

int DriveCreateDirectoryRequest::DoRequest(orvDrive* drive) {
    return m_State = Hardware(drive, [&] { return drive->CreateDir(m_Name); });
}

int DriveDestroyDirectoryRequest::DoRequest(orvDrive* drive) {
    return m_State = Hardware(drive, [&] { return drive->DestroyDir(m_Name); });
}

int DriveFileDestroyRequest::DoRequest(orvDrive* drive) {
    return m_State = Hardware(drive, [&] { return drive->DestroyFile(m_Name); });
}

int DriveFindFirstRequest::DoRequest(orvDrive* drive) {
    // The search is kept in the drive handle and not in the request, so the find-next and
    // find-close requests of the same handle carry on with it. A handle therefore has room for one
    // search at a time.
    return m_State = Hardware(drive, [&] { return drive->FindFirst(m_Name, m_Out, &Handle()->m_Search); });
}

int DriveFindNextRequest::DoRequest(orvDrive* drive) {
    return m_State = Hardware(drive, [&] { return drive->FindNext(&Handle()->m_Search, m_Out); });
}

int DriveFindCloseRequest::DoRequest(orvDrive* drive) {
    return m_State = Hardware(drive, [&] { return drive->FindCloseX(&Handle()->m_Search); });
}

int DriveCancelRequest::DoRequest(orvDrive* drive) {
    m_State = 2;
    // Limited to this handle's requests and its current priority.
    drive->CancelRequests(Handle(), Handle()->m_Priority);
    return m_State = 1;
}

DriveCompletionRequest::DriveCompletionRequest(orvInstanceDrive* handle, IOrvDriveCompletionCallback* callback,
                                               void* user)
    : orvDriveRequest(handle), m_Callback(callback), m_User(user) {
    if (m_Callback) m_Callback->AddRef();
}

DriveCompletionRequest::~DriveCompletionRequest() {
    if (m_Callback) m_Callback->Release();
}

int DriveCompletionRequest::DoRequest(orvDrive*) {
    if (IOrvDriveCompletionCallback* callback = m_Callback) {
        // Cleared before the call, which leaves the release below as the only one; the destructor
        // then finds null.
        m_Callback = nullptr;
        callback->OnDriveOperationsComplete(m_User);
        callback->Release();
    }
    return m_State = 1;
}
