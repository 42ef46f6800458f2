/*
 * Gives one client its own handle on a shared drive. Calls that work on the media are wrapped in
 * requests and put on the drive's queue at this handle's priority, with names first turned into
 * drive paths. Settings and error handlers skip the queue and go straight to the drive. The
 * constructor queues an open before a caller can add anything, and the last release queues a close
 * if a search is still open.
 */
#include "orvInstanceDrive.h"

#include <cstring>

#include "orvDebug.h"
#include "orvDrive.h"
#include "orvFile.h"
#include "orvRequest.h"

orvInstanceDrive::orvInstanceDrive(orvDrive* drive, orvFilePriority priority) : m_Drive(drive), m_Priority(priority) {
    m_Drive->AddRef();
    Queue(new DriveOpenRequest(this), false);
}

orvInstanceDrive::~orvInstanceDrive() {
    // The member is cleared before the reference is dropped, so nothing run by that Release can
    // reach the drive through this object.
    orvDrive* drive = m_Drive;
    m_Drive = nullptr;
    drive->Release();
}

bool orvInstanceDrive::Queue(orvRequest* request, bool atFront) {
    return orvRequestQueue(m_Drive, request, m_Priority, atFront, &m_LastError);
}

void orvInstanceDrive::Release() {
    if (--m_RefCount != 0) return;
    // One close of an open search; the close request's end deletes the handle.
    if (m_Search != orvDriveSearch_None && !m_ClosingSearch) {
        // Set before the request is queued, so the count reaching zero again goes on to the delete
        // instead of closing twice. If queuing fails, the delete follows at once.
        m_ClosingSearch = true;
        if (Queue(new DriveFindCloseRequest(this), false)) return;
    }
    delete this;
}

bool orvInstanceDrive::PrepareName(const char* name, char* out) {
    if (!m_Drive->RootPathInsert(name, out, ORV_REQUEST_NAME_MAX + 1)) {
        rDebugString_Implementation("orvInstanceDrive: name too long, request refused\n");
        // The caller learns of a refused name only through this error, as the calls that prepare
        // names return nothing and then queue no request.
        m_LastError = orvFileError_NotFound;
        return false;
    }
    return true;
}

unsigned int orvInstanceDrive::GetCapabilities() { return m_Drive->GetCapabilities(); }

void orvInstanceDrive::GetMediaInfoAsync(MediaInfo* info) { Queue(new DriveMediaRequest(this, info), false); }

void orvInstanceDrive::FormatAsync() { Queue(new DriveFormatRequest(this), false); }

void orvInstanceDrive::CreateDirectoryAsync(const char* name) {
    char path[ORV_REQUEST_NAME_MAX + 1];
    if (PrepareName(name, path)) Queue(new DriveCreateDirectoryRequest(this, path), false);
}

void orvInstanceDrive::DestroyDirectoryAsync(const char* name) {
    char path[ORV_REQUEST_NAME_MAX + 1];
    if (PrepareName(name, path)) Queue(new DriveDestroyDirectoryRequest(this, path), false);
}

void orvInstanceDrive::FindFirstAsync(const char* pattern, DirectoryInfo* info) {
    char path[ORV_REQUEST_NAME_MAX + 1];
    if (PrepareName(pattern, path)) Queue(new DriveFindFirstRequest(this, path, info), false);
}

void orvInstanceDrive::FindNextAsync(DirectoryInfo* info) { Queue(new DriveFindNextRequest(this, info), false); }

void orvInstanceDrive::DestroyFileAsync(const char* name) {
    char path[ORV_REQUEST_NAME_MAX + 1];
    if (PrepareName(name, path)) Queue(new DriveFileDestroyRequest(this, path), false);
}

// The one request put at the front: behind the waiting requests it would come too late to cancel
// them.
void orvInstanceDrive::CancelAsync() { Queue(new DriveCancelRequest(this), true); }

// The fallback runs the callback inside this call, so a caller must be ready for it before
// AddCompletionCallback returns.
void orvInstanceDrive::AddCompletionCallback(IOrvDriveCompletionCallback* callback, void* user) {
    if (!callback) return;
    // Without a request the callback still runs, so nobody waits for ever.
    if (!Queue(new DriveCompletionRequest(this, callback, user), false)) callback->OnDriveOperationsComplete(user);
}

void orvInstanceDrive::WaitForCompletion() { orvRequestWait(this, &m_Outstanding); }

void orvInstanceDrive::RegisterErrorHandler(IOrvDriveErrorCallback* callback, void* user) {
    m_Drive->RegisterErrorHandler(callback, user);
}

void orvInstanceDrive::UnregisterErrorHandler(IOrvDriveErrorCallback* callback) {
    m_Drive->UnregisterErrorHandler(callback);
}

void orvInstanceDrive::SetErrorClearReporting(bool on) { m_Drive->SetErrorClearReporting(on); }

void orvInstanceDrive::SetReadWriteGranularity(unsigned int bytes) { m_Drive->SetReadWriteGranularity(bytes); }

unsigned int orvInstanceDrive::GetReadWriteGranularity() { return m_Drive->GetReadWriteGranularity(); }

void orvInstanceDrive::FileOpen(IOrvFile** out, const char* path, bool writeAccess, orvFileOpenFlags flags,
                                orvFilePriority priority, unsigned int cacheSize, int allocator, orvMemorySpace space) {
    if (!out) return;
    orvFile* file = orvFile::Create(m_Drive, path, writeAccess, flags, priority, cacheSize, allocator, space);
    if (file) file->SetOpener(this);
    *out = file;
}

// Set on the drive itself without waiting for queued requests, so the value is not private to this
// handle.
void orvInstanceDrive::SetFileCreationSize(unsigned int bytes) { m_Drive->SetFileCreationSize(bytes); }
