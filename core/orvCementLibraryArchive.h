// A cement archive registered on a drive: opens the archive file, reads and checks its header and
// directory through the file's completion callbacks, then joins its drive's archive list and
// answers lookups by name hash from its entry table.
#pragma once

#include "orvCementLibrary.h"
#include "orvCementLibraryFormat.h"

class orvDrive;

// Creates the archive on the drive (its data file opened read-only at priority 0 with the cache
// size given) and starts registration. *out receives it with one reference, or null when the
// objects cannot be allocated or the path does not fit.
void orvCementLibraryCreate(IOrvCementLibrary** out, orvDrive* drive, const char* path, unsigned int cacheSize,
                            int allocator, orvMemorySpace space);

class orvCementLibraryArchive final : public orvCementLibrary, public IOrvFileCompletionCallback {
public:
    static constexpr orvCementLibraryPriority DEFAULT_PRIORITY = 3;

    enum State : int32_t { State_Registering = 0, State_Open = 1, State_Failed = 2 };

    orvCementLibraryArchive(orvDrive* drive, orvFile* dataFile);
    ~orvCementLibraryArchive() override;

    void AddRef() override { ++m_RefCount; }
    void Release() override;

    orvCementLibraryPriority GetPriority() override { return m_Priority; }
    void SetPriority(orvCementLibraryPriority priority) override;
    void CancelAsync() override;
    void SetCompletionCallback(IOrvCementLibraryCompletionCallback* callback, void* user) override;
    bool CheckForCompletion() override { return m_State != State_Registering; }
    void WaitForCompletion() override;
    orvFileError GetLastError() override { return m_LastError; }
    bool IsOpen() override { return m_State == State_Open; }

    // Registration steps; the step number is the user value.
    void OnFileOperationsComplete(void* step) override;
    int OpenFile(const char* name, orvFileHandle* handle, orvFile** dataFile, unsigned int* offset,
                 unsigned int* size) override;
    orvFile* GetDataFile() override;

    // Starts registration (the first completion callback on the data file).
    void Start();
    uint32_t GetEntryCount() const { return m_EntryCount; }

private:
    void Fail(orvFileError error);
    void Complete();
    void FreeHeader();
    // Bytes the last read of `asked` bytes at `position` moved, judged by the file's size.
    unsigned int BytesRead(unsigned int position, unsigned int asked);

    uint32_t m_RefCount = 1;
    orvDrive* m_Drive;     // referenced
    orvFile* m_DataFile;   // referenced
    int32_t m_State = State_Registering;
    orvFileError m_LastError = orvFileError_None;
    uint32_t m_EntryCount = 0;
    orvCementLibraryEntry* m_Entries = nullptr;  // 32-byte aligned; null when there are none
    unsigned char* m_Header = nullptr;           // 48 bytes, 32-byte aligned, until checked
    alignas(32) unsigned char m_DirectoryHeader[ORV_CEMENT_DIRECTORY_HEADER_SIZE] = {};
    uint32_t m_DirectoryOffset = 0;
    orvCementLibraryPriority m_Priority = DEFAULT_PRIORITY;
    IOrvCementLibraryCompletionCallback* m_Callback = nullptr;  // not referenced
    void* m_CallbackUser = nullptr;
};
