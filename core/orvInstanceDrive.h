// The object behind IOrvDrive: one client's handle on a shared drive, with its own priority,
// outstanding requests, last error and directory search. The error handler, error-clear reporting
// and granularity belong to the drive and are shared by all its handles.
#pragma once

#include "orvFileSystem.h"

class orvInstanceDrive final : public IOrvDrive, public orvObject {
public:
    // Takes a reference to the drive and queues the drive's (re)initialisation.
    orvInstanceDrive(orvDrive* drive, orvFilePriority priority);
    ~orvInstanceDrive() override;

    void AddRef() override { ++m_RefCount; }
    // The last release with a search open queues the search's close first.
    void Release() override;
    unsigned int GetCapabilities() override;
    void GetMediaInfoAsync(MediaInfo* info) override;
    void FormatAsync() override;
    void CreateDirectoryAsync(const char* name) override;
    void DestroyDirectoryAsync(const char* name) override;
    void FindFirstAsync(const char* pattern, DirectoryInfo* info) override;
    void FindNextAsync(DirectoryInfo* info) override;
    void DestroyFileAsync(const char* name) override;
    void CancelAsync() override;
    void AddCompletionCallback(IOrvDriveCompletionCallback* callback, void* user) override;
    bool CheckForCompletion() override { return m_Outstanding == 0; }
    void WaitForCompletion() override;
    orvFileError GetLastError() override { return m_LastError; }
    void RegisterErrorHandler(IOrvDriveErrorCallback* callback, void* user) override;
    void UnregisterErrorHandler(IOrvDriveErrorCallback* callback) override;
    void SetErrorClearReporting(bool on) override;
    void SetReadWriteGranularity(unsigned int bytes) override;
    unsigned int GetReadWriteGranularity() override;
    void FileOpen(IOrvFile** out, const char* path, bool writeAccess, orvFileOpenFlags flags, orvFilePriority priority,
                  unsigned int cacheSize, int allocator, orvMemorySpace space) override;
    void SetFileCreationSize(unsigned int bytes) override;

    orvDrive* GetDrive() const { return m_Drive; }
    orvFilePriority GetPriority() const { return m_Priority; }

    // Fields the requests work on.
    uint32_t m_RefCount = 1;
    orvDrive* m_Drive;  // referenced
    orvFilePriority m_Priority;
    orvFileError m_LastError = orvFileError_None;
    unsigned int m_Outstanding = 0;
    orvDriveSearch m_Search = orvDriveSearch_None;

private:
    bool Queue(class orvRequest* request, bool atFront);
    // Root directory inserted; false (error 1, nothing queued) when the name does not fit.
    bool PrepareName(const char* name, char* out);

    bool m_ClosingSearch = false;
};
