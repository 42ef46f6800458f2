// The object behind IOrvFile: what the requests need to know about one file (its drive, handle,
// position, size, priority, place inside an archive, read cache). Its open and close are requests
// like every other operation; it keeps itself alive until its close has run.
#pragma once

#include "orvFileSystem.h"

class orvInstanceDrive;

class orvFile final : public IOrvFile, public orvObject {
public:
    // Takes a reference to the drive, links itself into the file list, sets up the cache (cache
    // size 0 when the buffer cannot be allocated) and queues its open request. A null name stands
    // for a name that did not fit: the file is not opened and its last error is 1.
    orvFile(orvDrive* drive, const char* name, bool writeAccess, orvFileOpenFlags flags, orvFilePriority priority,
            unsigned int cacheSize, int allocator, orvMemorySpace space);
    ~orvFile() override;

    // A file on the drive (null when it cannot be allocated) for a drive-relative path: forward
    // slashes become backslashes and the drive's root directory is inserted. A name longer than
    // ORV_FILE_NAME_MAX is refused, never cut.
    static orvFile* Create(orvDrive* drive, const char* path, bool writeAccess, orvFileOpenFlags flags,
                           orvFilePriority priority, unsigned int cacheSize, int allocator, orvMemorySpace space);

    void AddRef() override { ++m_RefCount; }
    // The last release of an open file queues its close; the close request's end deletes it.
    void Release() override;
    void ReadAsync(void* buffer, unsigned int bytes, orvMemorySpace space) override;
    void WriteAsync(const void* buffer, unsigned int bytes, orvMemorySpace space) override;
    void SetPositionAsync(unsigned int position) override;
    void GetPositionAsync(unsigned int* position) override;
    void GetSizeAsync(unsigned int* size) override;
    unsigned int GetSize() override { return m_Size; }
    void CancelAsync() override;
    void AddCompletionCallback(IOrvFileCompletionCallback* callback, void* user) override;
    bool CheckForCompletion() override { return m_Outstanding == 0; }
    void WaitForCompletion() override;
    orvFileError GetLastError() override { return m_LastError; }
    bool IsOpen() override { return m_Open; }
    const char* GetFilename() override { return m_Name; }
    void GetFileHandle(orvFileHandle* handle) override;
    void SetPriority(orvFilePriority priority) override;
    orvFilePriority GetPriority() override { return m_Priority; }

    // False for an archive member, whose handle is the archive data file's.
    virtual bool OwnsFileHandle() { return m_ArchiveDataFile == nullptr; }

    orvDrive* GetDrive() const { return m_Drive; }
    // Replaces the drive (the file found on another drive); references move with it.
    void SetDrive(orvDrive* drive);
    // The drive handle the file was opened through (referenced), which hears how its close ends.
    void SetOpener(orvInstanceDrive* opener);
    orvInstanceDrive* GetOpener() const { return m_Opener; }
    orvFile* GetNextFile() const { return m_NextFile; }

    static unsigned int s_MaxOpenFiles;
    static unsigned int s_CurrentOpenFiles;
    static orvFile* s_OpenFileListHead;

    // Fields the requests work on.
    uint32_t m_RefCount = 1;
    orvDrive* m_Drive;  // referenced
    orvFilePriority m_Priority;
    orvFileError m_LastError = orvFileError_None;
    bool m_Open = false;
    unsigned int m_Outstanding = 0;
    bool m_WriteAccess;
    char m_Name[ORV_FILE_NAME_MAX + 1] = {};
    unsigned int m_Position = 0;
    unsigned int m_Size = 0;
    orvFileHandle m_Handle = 0;
    orvFile* m_ArchiveDataFile = nullptr;  // referenced
    unsigned int m_BaseOffset = 0;
    unsigned int m_CacheSize = 0;
    bool m_CacheValid = false;
    unsigned int m_CacheStart = 0;
    unsigned int m_CacheLength = 0;
    void* m_CacheAllocation = nullptr;
    unsigned char* m_CacheBuffer = nullptr;
    orvMemorySpace m_CacheSpace = orvMemorySpace_Main;

private:
    // Queues a request built by the caller; a null request (pool empty) fails deterministically.
    bool Queue(class orvRequest* request, bool atFront);

    orvFile* m_NextFile = nullptr;
    orvFile* m_PreviousFile = nullptr;
    orvInstanceDrive* m_Opener = nullptr;  // referenced
};
