// Requests: every queued operation of a file or a drive handle. A drive's service loop calls the
// current request's step until it reports done or a final error; the step keeps its progress in
// the request. All requests come from one fixed pool, so queuing never touches a heap.
#pragma once

#include <cstddef>

#include "orvFileSystem.h"

class orvDrive;
class orvFile;
class orvInstanceDrive;
class orvCementLibrary;
class FileCompletionRequest;

// Room for `count` requests in the allocator; the pool never grows.
void orvRequestPoolInitialize(unsigned int count, int allocator);
void orvRequestPoolTerminate();
// The pool's element size: the largest request kind plus the word that finds the pool again.
unsigned int orvRequestPoolElementSize();

class orvRequest {
public:
    // One pool element, or null when the pool is empty (or not created); no constructor runs then.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p) noexcept;

    explicit orvRequest(void* owner) : m_Owner(owner) {}
    virtual ~orvRequest() = default;
    virtual int DoRequest(orvDrive* drive) = 0;
    // Same owner and not in flight on the hardware.
    virtual bool ShouldCancel(void* owner) { return m_State != 2 && owner == m_Owner; }
    virtual bool IsMatch(void* owner) { return owner == m_Owner; }
    // The kind the service loop finishes itself.
    virtual FileCompletionRequest* AsFileCompletion() { return nullptr; }

    int32_t m_State = 0;  // result of the last step; 2 while the hardware operation is in flight
    orvRequest* m_Next = nullptr;
    void* m_Owner;

    orvRequest(const orvRequest&) = delete;
    orvRequest& operator=(const orvRequest&) = delete;
};

// Holds a reference to its owner (a file or a drive handle) and counts as one of the owner's
// outstanding requests; finishing with state 1 clears the owner's last error.
template <class Owner>
class orvOwnedRequest : public orvRequest {
public:
    explicit orvOwnedRequest(Owner* owner);
    ~orvOwnedRequest() override;

protected:
    Owner* GetOwner() const { return static_cast<Owner*>(m_Owner); }
    // Issues the operation, or polls the drive while it is in flight; a failure copies the
    // drive's error into the owner.
    template <class Op>
    int Hardware(orvDrive* drive, Op op);
};

class orvFileRequest : public orvOwnedRequest<orvFile> {
public:
    using orvOwnedRequest::orvOwnedRequest;

protected:
    orvFile* File() const { return GetOwner(); }
};

class orvDriveRequest : public orvOwnedRequest<orvInstanceDrive> {
public:
    using orvOwnedRequest::orvOwnedRequest;

protected:
    orvInstanceDrive* Handle() const { return GetOwner(); }
};

// Queues an owner's request on the drive. A null request (the pool is empty) is reported through
// the debug text and sets the owner's error to 8; false then.
bool orvRequestQueue(orvDrive* drive, orvRequest* request, orvFilePriority priority, bool atFront,
                     orvFileError* ownerError);
// Turns the spin callback and the service until the owner's outstanding count is 0.
void orvRequestWait(void* waiter, const unsigned int* outstanding);

// ---- File requests ----

// Tries one candidate per step: the drive's archives and its own files in the order of its
// archive list.
class FileOpenRequest final : public orvFileRequest {
public:
    FileOpenRequest(orvFile* file, orvFileOpenFlags flags, bool writeAccess)
        : orvFileRequest(file), m_Flags(flags), m_WriteAccess(writeAccess) {}
    ~FileOpenRequest() override;
    int DoRequest(orvDrive* drive) override;

private:
    void ReleaseTarget();

    orvFileOpenFlags m_Flags;
    bool m_WriteAccess;
    bool m_FirstStep = true;
    orvDrive* m_Target = nullptr;  // referenced
    int32_t m_ShadowDriveId = 0;
    // Index of the candidate in the drive's archive list (past the end: every candidate failed).
    // An index stays meaningful when archives come and go between passes.
    unsigned int m_ListPosition = 0;
};

// Counts among the outstanding requests of the drive handle the file was opened through, and
// leaves its outcome in that handle's last error when it ends.
class FileCloseRequest final : public orvFileRequest {
public:
    explicit FileCloseRequest(orvFile* file);
    ~FileCloseRequest() override;
    int DoRequest(orvDrive* drive) override;
};

// Stops at the end of the file, serves reads no larger than the cache from the read cache, and
// reads archive members at their offset in the archive.
class FileReadRequest final : public orvFileRequest {
public:
    FileReadRequest(orvFile* file, void* destination, unsigned int bytes, orvMemorySpace space)
        : orvFileRequest(file), m_Destination(static_cast<unsigned char*>(destination)), m_Space(space),
          m_BytesAsked(bytes) {}
    int DoRequest(orvDrive* drive) override;

    unsigned int BytesAsked() const { return m_BytesAsked; }
    unsigned int BytesDone() const { return m_BytesDone; }

private:
    unsigned char* m_Destination;
    orvMemorySpace m_Space;
    unsigned int m_BytesAsked;
    unsigned int m_BytesDone = 0;
    unsigned int m_LastStep = 0;
    bool m_Filling = false;
    unsigned char* m_FillDestination = nullptr;
    orvMemorySpace m_FillSpace = orvMemorySpace_Main;
    unsigned int m_FillPosition = 0;
    unsigned int m_FillLength = 0;
    unsigned int m_LastFillStep = 0;
    unsigned int m_FillWindowStart = 0;  // the window this fill is for
    unsigned int m_FillWindowLength = 0;
};

class FileWriteRequest final : public orvFileRequest {
public:
    FileWriteRequest(orvFile* file, const void* source, unsigned int bytes, orvMemorySpace space)
        : orvFileRequest(file), m_Source(static_cast<const unsigned char*>(source)), m_Space(space),
          m_BytesAsked(bytes) {}
    int DoRequest(orvDrive* drive) override;

private:
    const unsigned char* m_Source;
    orvMemorySpace m_Space;
    unsigned int m_BytesAsked;
    unsigned int m_BytesDone = 0;
    unsigned int m_LastStep = 0;
};

class FileSetPositionRequest final : public orvFileRequest {
public:
    FileSetPositionRequest(orvFile* file, unsigned int position) : orvFileRequest(file), m_Position(position) {}
    int DoRequest(orvDrive* drive) override;

private:
    unsigned int m_Position;
};

class FileGetPositionRequest final : public orvFileRequest {
public:
    FileGetPositionRequest(orvFile* file, unsigned int* out) : orvFileRequest(file), m_Out(out) {}
    int DoRequest(orvDrive* drive) override;

private:
    unsigned int* m_Out;
};

class FileGetSizeRequest final : public orvFileRequest {
public:
    FileGetSizeRequest(orvFile* file, unsigned int* out) : orvFileRequest(file), m_Out(out) {}
    int DoRequest(orvDrive* drive) override;

private:
    unsigned int* m_Out;
};

class FileCancelRequest final : public orvFileRequest {
public:
    explicit FileCancelRequest(orvFile* file) : orvFileRequest(file) {}
    int DoRequest(orvDrive* drive) override;
};

class FileCompletionRequest final : public orvFileRequest {
public:
    FileCompletionRequest(orvFile* file, IOrvFileCompletionCallback* callback, void* user);
    ~FileCompletionRequest() override;
    int DoRequest(orvDrive* drive) override;
    bool ShouldCancel(void*) override { return false; }
    FileCompletionRequest* AsFileCompletion() override { return this; }

    // Hands the callback and its reference to the caller.
    IOrvFileCompletionCallback* TakeCallback(void** user);

private:
    IOrvFileCompletionCallback* m_Callback;  // referenced
    void* m_User;
};

// ---- Drive requests ----

class DriveOpenRequest final : public orvDriveRequest {
public:
    explicit DriveOpenRequest(orvInstanceDrive* handle) : orvDriveRequest(handle) {}
    int DoRequest(orvDrive* drive) override;
};

class DriveMediaRequest final : public orvDriveRequest {
public:
    DriveMediaRequest(orvInstanceDrive* handle, IOrvDrive::MediaInfo* out) : orvDriveRequest(handle), m_Out(out) {}
    int DoRequest(orvDrive* drive) override;

private:
    IOrvDrive::MediaInfo* m_Out;
};

class DriveFormatRequest final : public orvDriveRequest {
public:
    explicit DriveFormatRequest(orvInstanceDrive* handle) : orvDriveRequest(handle) {}
    int DoRequest(orvDrive* drive) override;
};

// Create-directory, destroy-directory and destroy-file: one stored name and one drive operation.
class DriveNameRequest : public orvDriveRequest {
public:
    // The caller has checked that the name fits.
    DriveNameRequest(orvInstanceDrive* handle, const char* name);

protected:
    char m_Name[ORV_REQUEST_NAME_MAX + 1];
};

class DriveCreateDirectoryRequest final : public DriveNameRequest {
public:
    using DriveNameRequest::DriveNameRequest;
    int DoRequest(orvDrive* drive) override;
};

class DriveDestroyDirectoryRequest final : public DriveNameRequest {
public:
    using DriveNameRequest::DriveNameRequest;
    int DoRequest(orvDrive* drive) override;
};

class DriveFileDestroyRequest final : public DriveNameRequest {
public:
    using DriveNameRequest::DriveNameRequest;
    int DoRequest(orvDrive* drive) override;
};

class DriveFindFirstRequest final : public DriveNameRequest {
public:
    DriveFindFirstRequest(orvInstanceDrive* handle, const char* pattern, IOrvDrive::DirectoryInfo* out)
        : DriveNameRequest(handle, pattern), m_Out(out) {}
    int DoRequest(orvDrive* drive) override;

private:
    IOrvDrive::DirectoryInfo* m_Out;
};

class DriveFindNextRequest final : public orvDriveRequest {
public:
    DriveFindNextRequest(orvInstanceDrive* handle, IOrvDrive::DirectoryInfo* out)
        : orvDriveRequest(handle), m_Out(out) {}
    int DoRequest(orvDrive* drive) override;

private:
    IOrvDrive::DirectoryInfo* m_Out;
};

class DriveFindCloseRequest final : public orvDriveRequest {
public:
    explicit DriveFindCloseRequest(orvInstanceDrive* handle) : orvDriveRequest(handle) {}
    int DoRequest(orvDrive* drive) override;
};

class DriveCancelRequest final : public orvDriveRequest {
public:
    explicit DriveCancelRequest(orvInstanceDrive* handle) : orvDriveRequest(handle) {}
    int DoRequest(orvDrive* drive) override;
};

class DriveCompletionRequest final : public orvDriveRequest {
public:
    DriveCompletionRequest(orvInstanceDrive* handle, IOrvDriveCompletionCallback* callback, void* user);
    ~DriveCompletionRequest() override;
    int DoRequest(orvDrive* drive) override;
    bool ShouldCancel(void*) override { return false; }

private:
    IOrvDriveCompletionCallback* m_Callback;  // referenced
    void* m_User;
};
