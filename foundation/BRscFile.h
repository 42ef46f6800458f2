// Whole-file loader: reads one file of the core file system asynchronously into a buffer of the
// temporary heap and tells a counted callback when the data is there (or that it is not).
#pragma once
#include <cstdint>

#include "guRefCount.h"
#include "orvFileSystem.h"

enum RscLoadEnum : int32_t {
    RscLoad_Loaded = 0,
    RscLoad_Failed = 2,
};

class BRscFile;

// Receives the data: after OnLoadComplete(RscLoad_Loaded) the file object (GetFile) holds the
// whole file until the callback is destroyed.
class BRscFileCallback : public guRefCount {
public:
    ~BRscFileCallback() override;
    virtual void OnLoadComplete(RscLoadEnum result) = 0;

    BRscFile* GetFile() const { return m_File; }

private:
    friend class BRscFile;
    BRscFile* m_File = nullptr;  // counted
};

class BRscFile : public IOrvFileCompletionCallback, public orvObject {
public:
    // The temporary heap's allocator id, from which the buffer comes.
    static constexpr int BUFFER_ALLOCATOR = 1;

    // The name (drive part optional) is copied.
    explicit BRscFile(const char* name);
    ~BRscFile() override;

    // Counted from 0: the callback's reference keeps the loader alive.
    void AddRef() override { ++m_RefCount; }
    void Release() override;

    // Starts the load: the loader and the callback hold each other, and the file is opened for
    // reading at priority 1 in allocator 1. True when the load was started (a load that fails at
    // once has told its callback already). False, with nothing changed, for a null callback and
    // while a load runs (also from inside its callback): the running load is not disturbed.
    bool Load(BRscFileCallback* callback);
    void OnFileOperationsComplete(void* user) override;
    // Works on the buffer before the callback hears of it; nothing here.
    virtual void ProcessFileMemory(const char* name);

    char* GetFileMemory(int size);
    char* GetMemory() const { return m_Memory; }
    unsigned int GetSize() const { return m_Size; }
    bool IsLoaded() const { return m_Loaded; }
    const char* GetName() const { return m_Name; }
    int32_t GetRefCount() const { return m_RefCount; }

private:
    void Finish(RscLoadEnum result);
    void ReleaseFile();
    void FreeMemory();

    int32_t m_RefCount = 0;
    IOrvFile* m_File = nullptr;  // counted
    char m_Name[ORV_DRIVE_NAME_MAX + ORV_FILE_NAME_MAX + 2] = {};
    bool m_NameFits = false;
    unsigned int m_Size = 0;
    char* m_Memory = nullptr;
    bool m_Loaded = false;
    BRscFileCallback* m_Callback = nullptr;  // counted
};
