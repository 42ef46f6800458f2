// The engine's files: a readable byte stream with a size and a read position. m3d::openFile gives
// one for a file of the disc (or of a registered archive), read through the core file system.
#pragma once
#include <cstdint>

#include "orvFileSystem.h"
#include "tRefCounted.h"

class tFile : public tRefCounted {
public:
    // Element sizes of GetData, in bytes.
    enum DataType { BYTE = 1, WORD = 2, DWORD = 4, QWORD = 8 };

    // The file's size in bytes; 0 for a file that could not be opened.
    virtual int GetSize() = 0;
    // Bytes read so far.
    virtual int GetPosition() = 0;
    virtual bool EndOfFile() = 0;
    // Reads count elements of the given size from the current position into destination and moves
    // the position past them. Returns the whole elements read: fewer at the end of the file or when
    // the medium fails, 0 for a file that could not be opened.
    virtual unsigned int GetData(void* destination, unsigned int count, DataType type) = 0;
};

// A file of the core file system, opened on first use and read on the calling thread: each read
// is queued and waited for, spinning the file-system service, before the call returns. A file that
// is missing or cannot be read reads as empty.
class tFileVXT final : public tFile {
public:
    // The core file system's allocator for the file object and its request.
    static constexpr int FILE_ALLOCATOR = 2;

    // The name is copied (cut to the core's longest name). Only synchronous files are made here.
    tFileVXT(const char* name, bool synchronous);
    ~tFileVXT() override;

    int GetSize() override;
    int GetPosition() override { return m_Position; }
    bool EndOfFile() override;
    unsigned int GetData(void* destination, unsigned int count, DataType type) override;

    const char* GetName() const { return m_Name; }
    bool IsSynchronous() const { return m_Synchronous; }
    // The core's error of the open or the last read (0: none).
    orvFileError GetLastError() const { return m_Error; }

private:
    void Open();

    char m_Name[ORV_DRIVE_NAME_MAX + ORV_FILE_NAME_MAX + 2] = {};
    bool m_Synchronous;
    bool m_Opened = false;
    IOrvFile* m_File = nullptr;  // one reference
    int m_Size = 0;
    int m_Position = 0;
    orvFileError m_Error = orvFileError_None;
};

namespace m3d {
// A new file object (count 0: the caller's Release destroys it) for a file of the disc; a name
// without a drive part is on "DVD:". Never null unless memory ran out.
tFile* openFile(const char* name, bool synchronous);
}  // namespace m3d
