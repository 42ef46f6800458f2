// Base of every drive: three request queues run one request at a time by the service loop, the
// error-handler protocol, the drive's last error and text, media record, archive list, root
// directory and granularity, and defaults for what a concrete drive does not support.
#pragma once

#include "orvCementLibrary.h"
#include "orvDispatch.h"
#include "orvFileSystem.h"

class orvRequest;

// Results of every low-level drive operation and of every request step.
enum orvDriveResult : int32_t {
    orvDriveResult_Busy = 0,     // not started yet: try again next pass
    orvDriveResult_Done = 1,     // finish; the next request runs in the same pass
    orvDriveResult_Pending = 2,  // started: the next pass asks CheckForCompletion
    orvDriveResult_Error = 3,    // the drive's last error says why
    orvDriveResult_Partial = 4,  // a piece was done: back to the head of its queue
};

class orvDrive : public IOrvDispatchCallback, public orvObject {
public:
    static constexpr unsigned int s_DefaultGranularity = 102400;
    static constexpr unsigned int ERROR_TEXT_MAX = 355;

    orvDrive(orvFileSystem* fileSystem, const char* name);
    ~orvDrive() override;

    void AddRef() override { ++m_RefCount; }
    void Release() override;
    // A queued service pass arriving from the dispatcher.
    void OnDispatchCallack(void* user) override;

    virtual bool IsCacheFile(const char* name);
    virtual bool IsCacheDrive();
    virtual unsigned int GetCapabilities() = 0;
    // Examines the medium and fills the media record.
    virtual int Initialize() = 0;
    // On success writes the drive's handle word and the file size.
    virtual int OpenFile(const char* name, orvFileOpenFlags flags, bool writeAccess, orvFileHandle* handle,
                         unsigned int* size) = 0;
    virtual int OpenCacheFile(const char* name, orvFileOpenFlags flags, bool writeAccess, bool inArchive,
                              unsigned int* offset, orvFileHandle* handle, unsigned int* size);
    virtual int CloseFile(orvFileHandle* handle) = 0;
    // *done receives the bytes this step moves.
    virtual int ReadFile(orvFileHandle* handle, unsigned int position, void* buffer, unsigned int bytes,
                         unsigned int* done, orvMemorySpace space) = 0;
    virtual int WriteFile(orvFileHandle* handle, unsigned int position, const void* buffer, unsigned int bytes,
                          unsigned int* done, unsigned int* size, orvMemorySpace space);
    virtual int Format();
    virtual int CreateDir(const char* name);
    virtual int DestroyDir(const char* name);
    virtual int DestroyFile(const char* name);
    virtual int FindFirst(const char* pattern, IOrvDrive::DirectoryInfo* info, orvDriveSearch* search);
    virtual int FindNext(orvDriveSearch* search, IOrvDrive::DirectoryInfo* info);
    virtual int FindCloseX(orvDriveSearch* search);
    // The final result of the operation in flight, or 2 while it runs.
    virtual int CheckForCompletion() = 0;
    // *drive receives this drive (one reference added) for id 0 only.
    virtual bool GetShadowDrive(int id, orvDrive** drive);
    virtual int GetLastValidShadowDriveID();
    virtual void SetLastValidShadowDriveID(int id);
    virtual void SetFileCreationSize(unsigned int bytes);
    virtual void RegisterCementLibrary(orvCementLibrary* library);
    virtual void UnregisterCementLibrary(orvCementLibrary* library);
    virtual void VerifyCementLibraryPriority(orvCementLibrary* library);
    virtual orvCementLibraryList* GetCementLibraries();

    // Appends the request to its priority queue (or makes it the head). On an idle drive the
    // service pass runs at once, inside this call.
    void QueueRequest(orvRequest* request, orvFilePriority priority, bool atFront);
    void InternalService();
    // Deletes the owner's waiting requests of that queue that may be cancelled.
    void CancelRequests(void* owner, orvFilePriority priority);
    // Moves the owner's waiting requests of that queue, other than `except`, to the end of the
    // target's queue of the same priority.
    void MoveRequests(void* owner, orvRequest* except, orvDrive* target, orvFilePriority priority);

    // False (and the root unchanged) when the root is longer than its buffer.
    bool SetRootDirectory(const char* root);
    const char* GetRootDirectory() const { return m_RootDirectory; }
    // With a root R: "X:rest" gives "X:\R\rest", "rest" gives "\R\rest" (leading backslashes of the
    // rest skipped). False when the result does not fit outSize bytes.
    bool RootPathInsert(const char* path, char* out, unsigned int outSize) const;
    // The inverse: the root counts only right after a leading backslash or after a colon and a
    // backslash; elsewhere the path is copied unchanged. False when the result does not fit.
    bool RootPathDelete(const char* path, char* out, unsigned int outSize) const;

    void RegisterErrorHandler(IOrvDriveErrorCallback* callback, void* user);
    void UnregisterErrorHandler(IOrvDriveErrorCallback* callback);
    void SetErrorClearReporting(bool on) { m_ErrorClearReporting = on; }
    void SetReadWriteGranularity(unsigned int bytes) { m_Granularity = bytes; }
    unsigned int GetReadWriteGranularity() const { return m_Granularity; }

    const IOrvDrive::MediaInfo& GetMediaInfo() const { return m_MediaInfo; }
    orvFileError GetLastError() const { return m_LastError; }
    const char* GetErrorText() const { return m_ErrorText; }
    const char* GetName() const { return m_Name; }
    unsigned int GetRequestCount() const { return m_RequestCount; }

protected:
    // For the low-level operations: the error and the text the handler will see.
    void SetError(orvFileError error, const char* text);

    IOrvDrive::MediaInfo m_MediaInfo{};
    orvCementLibraryList* m_CementLibraries = nullptr;
    unsigned int m_Granularity = s_DefaultGranularity;
    orvFileError m_LastError = orvFileError_None;
    char m_ErrorText[ERROR_TEXT_MAX + 1] = {};
    char m_Name[ORV_DRIVE_NAME_MAX + 1] = {};
    orvFileSystem* m_FileSystem;
    char m_RootDirectory[ORV_DRIVE_ROOT_MAX + 1] = {};

private:
    uint32_t m_RefCount = 1;
    IOrvDriveErrorCallback* m_ErrorHandler = nullptr;
    void* m_ErrorHandlerUser = nullptr;
    orvRequest* m_Queues[ORV_FILE_PRIORITY_COUNT] = {};
    unsigned int m_RequestCount = 0;
    orvRequest* m_Current = nullptr;
    orvFilePriority m_CurrentPriority = orvFilePriority_0;
    bool m_ErrorReported = false;
    bool m_ErrorClearReporting = false;
};
