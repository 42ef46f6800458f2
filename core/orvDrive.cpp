/*
 * Requests wait in one linked list per priority. InternalService takes them one at a time, lowest
 * index first, and steps each through DoRequest until it finishes. A pass starts inside
 * QueueRequest when the drive was idle; unfinished work goes on by queuing the drive itself in the
 * dispatcher, which comes back through OnDispatchCallack. m_RequestCount covers the waiting
 * requests plus m_Current, and whatever adds, removes or moves requests must keep it exact,
 * because it decides whether another pass is needed.
 */
#include "orvDrive.h"

#include <cstring>

#include "orvDebug.h"
#include "orvRequest.h"

namespace {

bool CopyText(char* out, unsigned int outSize, const char* text) {
    size_t length = std::strlen(text);
    if (length >= outSize) return false;
    std::memcpy(out, text, length + 1);
    return true;
}

}  // namespace

orvDrive::orvDrive(orvFileSystem* fileSystem, const char* name) : m_FileSystem(fileSystem) {
    if (name) {
        size_t length = std::strlen(name);
        if (length > ORV_DRIVE_NAME_MAX) length = ORV_DRIVE_NAME_MAX;
        std::memcpy(m_Name, name, length);
        m_Name[length] = '\0';
    }
    // The node standing for the drive's own files.
    orvCementLibraryList::AddLibrary(&m_CementLibraries, nullptr, m_Allocator);
}

orvDrive::~orvDrive() {
    // The drive map holds a plain pointer without a reference, so its entry has to go before the
    // object does, or GetDrive could hand out a dead drive.
    orvFileSystem::RemoveDrive(this);
    orvCementLibraryList::KillList(&m_CementLibraries);
}

void orvDrive::Release() {
    if (--m_RefCount == 0) delete this;
}

void orvDrive::OnDispatchCallack(void*) { InternalService(); }

bool orvDrive::IsCacheFile(const char*) { return false; }
bool orvDrive::IsCacheDrive() { return false; }
int orvDrive::OpenCacheFile(const char*, orvFileOpenFlags, bool, bool, unsigned int*, orvFileHandle*, unsigned int*) {
    return 3;
}
int orvDrive::WriteFile(orvFileHandle*, unsigned int, const void*, unsigned int, unsigned int*, unsigned int*,
                        orvMemorySpace) {
    return 3;
}
int orvDrive::Format() { return 3; }
int orvDrive::CreateDir(const char*) { return 3; }
int orvDrive::DestroyDir(const char*) { return 3; }
int orvDrive::DestroyFile(const char*) { return 3; }
int orvDrive::FindFirst(const char*, IOrvDrive::DirectoryInfo*, orvDriveSearch*) { return 3; }
int orvDrive::FindNext(orvDriveSearch*, IOrvDrive::DirectoryInfo*) { return 3; }
int orvDrive::FindCloseX(orvDriveSearch*) { return 3; }

bool orvDrive::GetShadowDrive(int id, orvDrive** drive) {
    if (id != 0) return false;
    AddRef();
    *drive = this;
    return true;
}
int orvDrive::GetLastValidShadowDriveID() { return 0; }
void orvDrive::SetLastValidShadowDriveID(int) {}
void orvDrive::SetFileCreationSize(unsigned int) {}

// A null archive is refused because the null entry in the list stands for the drive's own files.
void orvDrive::RegisterCementLibrary(orvCementLibrary* library) {
    if (!library || !orvCementLibraryList::AddLibrary(&m_CementLibraries, library, m_Allocator))
        rDebugString_Implementation("orvDrive: archive could not be registered\n");
}

void orvDrive::UnregisterCementLibrary(orvCementLibrary* library) {
    // The list's last hold on the archive may be the drive's last holder.
    AddRef();
    orvCementLibraryList::RemoveLibrary(&m_CementLibraries, library);
    Release();
}

void orvDrive::VerifyCementLibraryPriority(orvCementLibrary* library) {
    orvCementLibraryList::VerifyPriority(&m_CementLibraries, library);
}

orvCementLibraryList* orvDrive::GetCementLibraries() { return m_CementLibraries; }

// Longer text is cut: of 400 characters the first 355 are kept and the terminator lands at index
// 355. Null gives an empty text.
void orvDrive::SetError(orvFileError error, const char* text) {
    m_LastError = error;
    size_t length = text ? std::strlen(text) : 0;
    if (length > ERROR_TEXT_MAX) length = ERROR_TEXT_MAX;
    if (length) std::memcpy(m_ErrorText, text, length);
    m_ErrorText[length] = '\0';
}

void orvDrive::RegisterErrorHandler(IOrvDriveErrorCallback* callback, void* user) {
    m_ErrorHandler = callback;
    m_ErrorHandlerUser = user;
}

void orvDrive::UnregisterErrorHandler(IOrvDriveErrorCallback*) { m_ErrorHandler = nullptr; }

// ---- Queues and the service loop ----

void orvDrive::QueueRequest(orvRequest* request, orvFilePriority priority, bool atFront) {
    if (!request) return;
    // An out-of-range priority goes to queue 2 here, whereas CancelRequests and MoveRequests
    // ignore such a value.
    if (priority < 0 || priority >= ORV_FILE_PRIORITY_COUNT) priority = orvFilePriority_2;
    orvRequest*& head = m_Queues[priority];
    if (atFront || !head) {
        request->m_Next = head;
        head = request;
    } else {
        orvRequest* last = head;
        while (last->m_Next) last = last->m_Next;
        request->m_Next = nullptr;
        last->m_Next = request;
    }
    // A count of 1 means nothing was running or waiting, so no other pass would pick the request
    // up. The pass started here may finish and delete the request, so callers must not touch it
    // afterwards.
    if (++m_RequestCount == 1) InternalService();
}

void orvDrive::InternalService() {
    // A pass that runs inside a queuing call may see its drive's last holder go.
    AddRef();
    for (;;) {
        if (m_RequestCount == 0) break;
        // m_Current survives between passes for results 0, 2 and a retried 3. The same request is
        // then stepped again, even if a lower-numbered queue has filled meanwhile.
        if (!m_Current) {
            for (int p = 0; p < ORV_FILE_PRIORITY_COUNT; ++p) {
                if (m_Queues[p]) {
                    m_Current = m_Queues[p];
                    m_Queues[p] = m_Current->m_Next;
                    m_Current->m_Next = nullptr;
                    m_CurrentPriority = static_cast<orvFilePriority>(p);
                    break;
                }
            }
            if (!m_Current) break;
        }

        if (FileCompletionRequest* completion = m_Current->AsFileCompletion()) {
            // Runs after every earlier request of its file and ends the pass, so the callback may
            // queue, cancel or release freely.
            void* user = nullptr;
            IOrvFileCompletionCallback* callback = completion->TakeCallback(&user);
            m_Current = nullptr;
            delete completion;
            --m_RequestCount;
            // Scheduled before the callback runs. If the count is 0 instead, a request queued by
            // the callback finds the drive idle and starts a nested pass, which works because
            // m_Current is already null.
            if (m_RequestCount && orvFileSystem::s_Dispatcher) orvFileSystem::s_Dispatcher->QueueCallback(this, nullptr);
            if (callback) {
                callback->OnFileOperationsComplete(user);
                callback->Release();
            }
            break;
        }

        int r = m_Current->DoRequest(this);
        if (r == 3) {
            if (m_ErrorHandler) {
                // True from the handler means retry: r stays 3, m_Current is kept and the next
                // pass steps it again. False gives the request up, as does having no handler.
                if (!m_ErrorHandler->OnDriveError(m_LastError, m_Name, m_ErrorText, m_ErrorHandlerUser)) r = 1;
            } else {
                r = 1;
            }
            m_ErrorReported = true;
        }
        if (r == 1) {
            // Reached when a request ends after an error, by a successful retry or by giving up.
            // The handler's answer to orvFileError_None is ignored.
            if (m_ErrorReported) {
                m_ErrorReported = false;
                if (m_ErrorHandler && m_ErrorClearReporting) m_ErrorHandler->OnDriveError(orvFileError_None, m_Name, "", m_ErrorHandlerUser);
            }
            orvRequest* done = m_Current;
            m_Current = nullptr;
            // The count still includes this request during its deletion. If that queues another
            // one here, such as a file's close, the count rises to at least 2, so no nested pass
            // starts and this loop picks the new request up.
            delete done;
            --m_RequestCount;
            continue;
        }
        // Going back to its queue lets lower-numbered queues in between pieces: while a long read
        // sits in queue 2, a request arriving in queue 0 runs on the next pass, and the read
        // resumes after it.
        if (r == 4) {
            m_Current->m_Next = m_Queues[m_CurrentPriority];
            m_Queues[m_CurrentPriority] = m_Current;
            m_Current = nullptr;
        }
        // Results 0, 2, 3 and 4 leave the request counted, so the drive queues itself again. The
        // dispatcher's reference keeps it alive until that pass.
        if (m_RequestCount && orvFileSystem::s_Dispatcher) orvFileSystem::s_Dispatcher->QueueCallback(this, nullptr);
        break;
    }
    Release();
}

void orvDrive::CancelRequests(void* owner, orvFilePriority priority) {
    if (priority < 0 || priority >= ORV_FILE_PRIORITY_COUNT) return;
    // Unlink first, delete afterwards: a deletion may queue (a file's close) on this queue.
    orvRequest* cancelled = nullptr;
    // link addresses the pointer leading to r, so head and inner entries unlink alike. The request
    // in m_Current is in no queue and is not cancelled here.
    orvRequest** link = &m_Queues[priority];
    while (orvRequest* r = *link) {
        if (r->ShouldCancel(owner)) {
            *link = r->m_Next;
            r->m_Next = cancelled;
            cancelled = r;
            --m_RequestCount;
        } else {
            link = &r->m_Next;
        }
    }
    while (orvRequest* r = cancelled) {
        cancelled = r->m_Next;
        delete r;
    }
}

void orvDrive::MoveRequests(void* owner, orvRequest* except, orvDrive* target, orvFilePriority priority) {
    if (!target || target == this || priority < 0 || priority >= ORV_FILE_PRIORITY_COUNT) return;
    orvRequest* moved = nullptr;
    orvRequest** movedTail = &moved;
    unsigned int count = 0;
    orvRequest** link = &m_Queues[priority];
    while (orvRequest* r = *link) {
        if (r != except && r->IsMatch(owner)) {
            *link = r->m_Next;
            r->m_Next = nullptr;
            *movedTail = r;
            movedTail = &r->m_Next;
            ++count;
        } else {
            link = &r->m_Next;
        }
    }
    if (!count) return;
    m_RequestCount -= count;
    orvRequest** tail = &target->m_Queues[priority];
    while (*tail) tail = &(*tail)->m_Next;
    *tail = moved;
    // An idle target has no pass coming. Without the call below the moved requests would be stuck,
    // since later QueueRequest calls would no longer see the count go from 0 to 1.
    bool wasIdle = target->m_RequestCount == 0;
    target->m_RequestCount += count;
    if (wasIdle) target->InternalService();
}

// ---- Root directory ----

bool orvDrive::SetRootDirectory(const char* root) {
    if (!root) root = "";
    if (!CopyText(m_RootDirectory, sizeof(m_RootDirectory), root)) {
        rDebugString_Implementation("orvDrive: root directory too long, refused\n");
        return false;
    }
    return true;
}

bool orvDrive::RootPathInsert(const char* path, char* out, unsigned int outSize) const {
    if (!path) path = "";
    if (m_RootDirectory[0] == '\0') return CopyText(out, outSize, path);
    const char* colon = std::strchr(path, ':');
    size_t prefix = colon ? static_cast<size_t>(colon - path) + 1 : 0;
    const char* rest = path + prefix;
    while (*rest == '\\') ++rest;
    size_t rootLength = std::strlen(m_RootDirectory);
    size_t restLength = std::strlen(rest);
    // Leaves out the terminator, hence the >= test. With root "game", "DVD:\a.bin" gives 4 + 1 + 4
    // + 1 + 5 = 15 characters, "DVD:\game\a.bin", and needs 16 bytes.
    size_t total = prefix + 1 + rootLength + 1 + restLength;
    if (total >= outSize) return false;
    char* o = out;
    std::memcpy(o, path, prefix);
    o += prefix;
    *o++ = '\\';
    std::memcpy(o, m_RootDirectory, rootLength);
    o += rootLength;
    *o++ = '\\';
    std::memcpy(o, rest, restLength + 1);
    return true;
}

bool orvDrive::RootPathDelete(const char* path, char* out, unsigned int outSize) const {
    if (!path) path = "";
    if (m_RootDirectory[0] == '\0') return CopyText(out, outSize, path);
    const char* at = std::strstr(path, m_RootDirectory);
    bool counts = false;
    if (at) {
        size_t index = static_cast<size_t>(at - path);
        if (index == 1 && path[0] == '\\') counts = true;
        if (index >= 2 && path[index - 2] == ':' && path[index - 1] == '\\') counts = true;
    }
    if (!counts) return CopyText(out, outSize, path);
    size_t before = static_cast<size_t>(at - path);
    // The backslashes around the root go with it: in "DVD:\game\a.bin" the root "game" is at index
    // 5, before becomes 4 and the result is "DVD:a.bin".
    if (before && path[before - 1] == '\\') --before;
    const char* rest = at + std::strlen(m_RootDirectory);
    while (*rest == '\\') ++rest;
    size_t restLength = std::strlen(rest);
    if (before + restLength >= outSize) return false;
    std::memcpy(out, path, before);
    std::memcpy(out + before, rest, restLength + 1);
    return true;
}
