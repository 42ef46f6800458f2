// The engine's files: reference-counted byte streams with typed reads. tFileMem reads a buffer
// already in memory; tFileVXT streams a disc file through the core file system in 256 KB reads,
// two buffers deep, and unpacks compressed scene files block by block.
//
// Byte order: elements of 2, 4 and 8 bytes are read big-endian (the console's order) and handed
// out in host order; with the byte-swap flag set they are read little-endian instead.
//
// Bad use and bad data never reach outside the buffers: bytes asked for past the end of a file
// (or after a failed read or a broken compressed block) read as zeros, and the file's error flag
// is set, which the chunk reader checks.
#pragma once
#include <cstdint>

#include "orvFileSystem.h"
#include "tRefCounted.h"

class tFile : public tRefCounted {
public:
    // Element sizes of GetData, in bytes.
    enum DataType { BYTE = 1, WORD = 2, DWORD = 4, QWORD = 8 };

    tFile() = default;
    ~tFile() override;

    virtual bool EndOfFile() = 0;
    // The file's size in bytes (the unpacked size once one is set); 0 for a file that could not
    // be opened.
    virtual int GetSize() = 0;
    virtual int GetPosition() = 0;
    virtual void SetPosition(int position) = 0;
    virtual void Advance(unsigned int bytes) = 0;
    virtual uint8_t GetByte();
    virtual uint16_t GetWord();
    virtual uint32_t GetDWord();
    virtual uint64_t GetQWord();
    // Reads count elements into destination and moves past them. Returns the whole elements
    // read: fewer at the end of the file or after a failed read (the rest of the destination is
    // zeroed and the error flag set).
    virtual unsigned int GetData(void* destination, unsigned int count, DataType type) = 0;
    // Compression can be switched on once, right after the compressed wrapper's header.
    virtual void SetCompressed(bool on) { compressed = on; }
    virtual void SetUncompressedSize(int) {}

    // Keeps a copy of the name (temporary memory); null clears it.
    void SetFilename(const char* name);
    // The whole name, the part after its last "\" or "/", and its last "." (or its end). Empty
    // texts when no name is set.
    const char* GetFullName() const { return fullName ? fullName : ""; }
    const char* GetFilename() const { return fileName ? fileName : ""; }
    const char* GetExtension() const { return extension ? extension : ""; }

    bool GetByteSwap() const { return byteSwap; }
    void SetByteSwap(bool on) { byteSwap = on; }
    bool IsCompressed() const { return compressed; }

    // Set by a read past the end, a seek outside the file, a failed read or a broken block.
    bool HasError() const { return error; }

    // Unpacks one lzq block (false when it is broken).
    static bool UncompressBlock(const unsigned char* src, unsigned int packedSize, unsigned char* dst,
                                unsigned int unpackedSize);

protected:
    // True when elements of the file's order are already in host order.
    bool InHostOrder() const;
    // Puts count elements of `size` bytes, read in the file's order, into host order in place,
    // or while copying them.
    void ToHostOrder(void* elements, unsigned int count, unsigned int size) const;
    void CopyToHostOrder(void* destination, const void* source, unsigned int count, unsigned int size) const;
    void SetError() { error = true; }

    char* fullName = nullptr;
    char* fileName = nullptr;
    char* extension = nullptr;
    bool byteSwap = false;
    bool compressed = false;
    bool error = false;
};

// A file over bytes in memory, named "temp.m3d".
class tFileMem final : public tFile {
public:
    // An owned buffer is freed with array delete.
    tFileMem(unsigned char* bytes, unsigned int size, bool ownsBuffer);
    ~tFileMem() override;

    bool EndOfFile() override { return cursor >= Readable(); }
    int GetSize() override { return size; }
    int GetPosition() override { return static_cast<int>(cursor); }
    // A position outside the file sets the error flag and leaves the file at its end.
    void SetPosition(int position) override;
    void Advance(unsigned int bytes) override;
    uint8_t GetByte() override;
    uint16_t GetWord() override;
    uint32_t GetDWord() override;
    uint64_t GetQWord() override;
    unsigned int GetData(void* destination, unsigned int count, DataType type) override;
    // Unpacks the blocks that follow the position into a new owned buffer of the unpacked size,
    // which becomes the file (its position restarts at 0). Broken input (a block that is cut off,
    // has a bad size or does not unpack, sizes that do not add up to the total, a total the
    // packed bytes could not hold) sets the error flag; what was unpacked before stays readable.
    void SetCompressed(bool on) override;
    void SetUncompressedSize(int bytes) override { size = bytes; }

private:
    // Bytes that can be read: the stated size, never more than the buffer holds.
    unsigned int Readable() const;
    // The next n bytes at the cursor, or null (error set, cursor at the end) when they are not
    // all there.
    const unsigned char* Take(unsigned int n);

    bool ownsBuffer;
    unsigned char* buffer;
    unsigned int cursor = 0;      // read offset into buffer, at most Readable()
    int size;                     // the stated size
    unsigned int bufferSize;      // bytes in buffer
};

// A disc file read through the core file system. A synchronous file waits for the disc by
// blocking; an asynchronous one (read on the load task) waits by lending the engine mutex through
// tLoadManager::LoadThreadIdle, and after about every 4 KB it reads it lends the mutex once more.
// An asynchronous file must be held (AddRef) while it is read: the reference its completion
// callback takes is the file's own.
class tFileVXT final : public tFile, public IOrvFileCompletionCallback {
public:
    // The core file system's allocator for the file object and its requests.
    static constexpr int FILE_ALLOCATOR = 1;
    static constexpr unsigned int READ_SIZE = 0x40000;
    static constexpr unsigned int BUFFER_ALIGNMENT = 128;
    static constexpr unsigned int SEEK_ALIGNMENT = 2048;
    static constexpr int IDLE_BYTES = 4096;

    // The disc file is not opened until it is first used.
    tFileVXT(const char* name, bool synchronous);
    // Waits for a read still in flight before it gives the buffers back.
    ~tFileVXT() override;

    // The completion callback's count is the file's own.
    void AddRef() override { tFile::AddRef(); }
    void Release() override { tFile::Release(); }
    void OnFileOperationsComplete(void* user) override;

    bool EndOfFile() override;
    int GetSize() override;
    int GetPosition() override { return position; }
    // Inside the bytes at hand only the position moves; otherwise the disc is repositioned at
    // the 2,048-byte boundary below and reading goes on from the position. Outside the file, or
    // away from the block at hand in a compressed file, the error flag is set and the file reads
    // as ended.
    void SetPosition(int position) override;
    void Advance(unsigned int bytes) override;
    unsigned int GetData(void* destination, unsigned int count, DataType type) override;
    // From here on the bytes read are unpacked from lzq blocks; the position counts on.
    void SetCompressed(bool on) override;
    void SetUncompressedSize(int bytes) override;

    bool IsSynchronous() const { return synchronous; }
    // The core's error of the open or of the last read that failed (0: none).
    orvFileError GetLastError() const { return lastError; }

private:
    // Opens the disc file on first use, makes the buffers and issues the first read.
    void OpenFile();
    // Issues the next read into a buffer, up to the end of the disc file and the buffer's room.
    void IssueRead(int index);
    // Waits for the reads issued; false (error set) when one failed.
    bool Wait();
    // Waits and makes the other buffer current (as `data`, or as `raw` when compressed).
    bool SwitchBuffer();
    // Refills `data`; false at the end of what can be read.
    bool FillBuffer();
    bool FillBufferCompressed();
    // Copies (or with destination null, skips) up to n bytes; the bytes that could be read.
    unsigned int Read(unsigned char* destination, unsigned int n, bool* refilled);
    // Ends reading here: the error flag is set and nothing more is read.
    void Stop();
    // The position one past the last byte that can be read.
    int64_t End() const;

    bool synchronous;
    bool opened = false;
    bool stopped = false;
    IOrvFile* orvFile = nullptr;  // one reference
    int size = 0;
    int physicalSize = 0;
    int position = 0;
    int readPosition = 0;
    int bufferIndex = 1;
    unsigned char* buffers[2] = {nullptr, nullptr};
    unsigned int bufferCapacity[2] = {0, 0};
    void* bufferMemory[2] = {nullptr, nullptr};
    unsigned char* blockBuffer = nullptr;
    unsigned char* data = nullptr;
    unsigned int dataOffset = 0;
    unsigned int dataLength = 0;
    int bytesSinceIdle = 0;
    unsigned char* raw = nullptr;
    unsigned int rawOffset = 0;
    unsigned int rawLength = 0;
    unsigned int lastReadSize = 0;
    unsigned int readSize = READ_SIZE;
    bool readPending = false;
    // Compressed: where the unpacked stream starts in the position count, and how much of it the
    // blocks so far have given.
    int streamStart = 0;
    int64_t unpacked = 0;
    // The wrapper's byte order, kept for the block headers: the stream inside may be of the
    // other order, which the reader switches to after reading its first word.
    bool blockByteSwap = false;
    bool ioDone = false;
    orvFileError ioError = orvFileError_None;  // the file's error when the callback came
    orvFileError lastError = orvFileError_None;
};

namespace m3d {
// A new engine file (count 0: the caller's Release destroys it) for a file of the disc; a name
// without a drive part is on "DVD:". Null only when memory ran out.
tFile* openFile(const char* name, bool synchronous);
}  // namespace m3d
