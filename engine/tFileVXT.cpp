/*
 * Streams a disc file through two buffers: while one is consumed, the next read is already on its
 * way into the other. GetData and Advance draw on the window described by data, dataOffset and
 * dataLength, and refill it when it runs out. In a plain file the window is a disc buffer; in a
 * compressed one it is the last unpacked block, and raw tracks the disc buffer the blocks come
 * from. The disc file is opened on first use, and waiting either blocks or lends the engine mutex.
 * After Stop, End() equals the position, so nothing more counts as available.
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "byte_order.h"
#include "lzq.h"
#include "m3dTempAlloc.h"
#include "tFile.h"
#include "tLoadManager.h"

tFileVXT::tFileVXT(const char* name, bool isSynchronous) : synchronous(isSynchronous) { SetFilename(name); }

tFileVXT::~tFileVXT() {
    if (orvFile) {
        // A read still in flight would land in the buffers given back below.
        if (readPending) {
            orvFile->CancelAsync();
            orvFile->WaitForCompletion();
        }
        orvFile->Release();
    }
    m3d::FreeTemp(bufferMemory[0]);
    m3d::FreeTemp(bufferMemory[1]);
    m3d::FreeTemp(blockBuffer);
}

void tFileVXT::OnFileOperationsComplete(void*) {
    ioDone = true;
    // The marker's own completion clears the file's error after this call: keep what it was.
    ioError = orvFile ? orvFile->GetLastError() : orvFileError_None;
}

void tFileVXT::OpenFile() {
    if (opened) return;
    opened = true;
    orvFileOpen(&orvFile, GetFullName(), false, orvFileOpen_Existing, orvFilePriority_1, 0, FILE_ALLOCATOR,
                orvMemorySpace_Main);
    if (!orvFile) {
        lastError = orvFileError_NotFound;
        return;
    }
    readPending = true;
    // The open is waited for in the same way as a read. The result is ignored here because IsOpen
    // decides, while lastError keeps the cause.
    Wait();
    if (!orvFile->IsOpen()) {
        if (lastError == orvFileError_None) lastError = orvFileError_NotFound;
        orvFile->Release();
        orvFile = nullptr;
        return;
    }
    const unsigned int discSize = orvFile->GetSize();
    // Sizes and positions are signed words.
    size = discSize > INT_MAX ? INT_MAX : static_cast<int>(discSize);
    physicalSize = size;

    const unsigned int total = static_cast<unsigned int>(size);
    // A file of 300,000 bytes gets buffers of 262,144 and 37,856 bytes; one that fits in the first
    // buffer gets no second.
    bufferCapacity[0] = std::min(total, READ_SIZE);
    bufferCapacity[1] = total > READ_SIZE ? std::min(total - READ_SIZE, READ_SIZE) : 0;
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && bufferCapacity[1] == 0) break;
        bufferMemory[i] = m3d::MallocTemp(bufferCapacity[i] + BUFFER_ALIGNMENT);
        if (!bufferMemory[i]) {
            Stop();
            return;
        }
        // The allocation's start rounded down to 128 bytes, plus 128: at least the capacity remains.
        const uintptr_t start = reinterpret_cast<uintptr_t>(bufferMemory[i]);
        buffers[i] = static_cast<unsigned char*>(bufferMemory[i]) +
                     ((start & ~uintptr_t{BUFFER_ALIGNMENT - 1}) + BUFFER_ALIGNMENT - start);
    }
    readSize = READ_SIZE;
    // bufferIndex starts at 1, so the first SwitchBuffer turns to buffer 0, which this read fills.
    IssueRead(0);
}

void tFileVXT::IssueRead(int index) {
    // Cleared first, so that when no read is issued the next FillBuffer finds a length of 0 and
    // reports the end.
    lastReadSize = 0;
    if (!orvFile || !buffers[index]) return;
    // Once the file is compressed, size is the unpacked total, so the disc reads are limited by
    // physicalSize instead.
    const int limit = compressed ? physicalSize : size;
    if (readPosition >= limit) return;
    const unsigned int n = std::min({readSize, static_cast<unsigned int>(limit - readPosition), bufferCapacity[index]});
    orvFile->ReadAsync(buffers[index], n, orvMemorySpace_Main);
    readPosition += static_cast<int>(n);
    lastReadSize = n;
    readPending = true;
}

bool tFileVXT::Wait() {
    if (!orvFile) return false;
    orvFileError result;
    if (synchronous) {
        orvFile->WaitForCompletion();
        result = orvFile->GetLastError();
    } else {
        // Both are reset before the callback is registered, or a completion that comes at once
        // would be wiped out and the loop would not end.
        ioDone = false;
        ioError = orvFileError_None;
        orvFile->AddCompletionCallback(this, nullptr);
        while (!ioDone) tLoadManager::LoadThreadIdle();
        result = ioError;
    }
    readPending = false;
    if (result == orvFileError_None) return true;
    lastError = result;
    return false;
}

bool tFileVXT::SwitchBuffer() {
    if (!Wait() || !buffers[bufferIndex ^ 1]) return false;
    bufferIndex ^= 1;
    return true;
}

void tFileVXT::Stop() {
    stopped = true;
    SetError();
}

int64_t tFileVXT::End() const {
    // Reporting the current position as the end makes EndOfFile true and leaves GetData and
    // Advance with 0 bytes available.
    if (stopped) return position;
    return compressed ? int64_t{streamStart} + size : size;
}

bool tFileVXT::FillBuffer() {
    if (stopped || !orvFile) return false;
    if (!SwitchBuffer()) {
        Stop();
        return false;
    }
    data = buffers[bufferIndex];
    dataOffset = 0;
    // The length has to be taken before IssueRead, which overwrites lastReadSize with the size of
    // the following read.
    dataLength = lastReadSize;
    IssueRead(bufferIndex ^ 1);
    return dataLength > 0;
}

bool tFileVXT::FillBufferCompressed() {
    if (stopped || !orvFile || !blockBuffer || unpacked >= size) return false;
    auto fail = [this] {
        Stop();
        return false;
    };
    // The block header, perhaps split between two buffers.
    unsigned char header[8];
    // With 3 header bytes left in the old buffer, 5 more come from the new one and rawOffset
    // becomes 5. The first part is saved in header, so the old buffer can be read into again at
    // once.
    unsigned int have = raw ? rawLength - rawOffset : 0;
    if (have >= 8) {
        std::memcpy(header, raw + rawOffset, 8);
        rawOffset += 8;
    } else {
        if (have) std::memcpy(header, raw + rawOffset, have);
        if (!SwitchBuffer()) return fail();
        raw = buffers[bufferIndex];
        rawOffset = 0;
        rawLength = lastReadSize;
        IssueRead(bufferIndex ^ 1);
        if (rawLength < 8 - have) return fail();
        std::memcpy(header + have, raw, 8 - have);
        rawOffset = 8 - have;
    }
    // In the wrapper's byte order, as the in-memory file reads them.
    const uint32_t packed = blockByteSwap ? ReadLE32(header) : ReadBE32(header);
    const uint32_t unpackedSize = blockByteSwap ? ReadLE32(header + 4) : ReadBE32(header + 4);
    // The unpacked size may exceed neither blockBuffer nor what is still missing from the total,
    // so the blocks can never give more than size bytes.
    if (unpackedSize == 0 || unpackedSize > LZQ_BLOCK_SIZE || unpackedSize > size - unpacked ||
        packed > LZQ_MAX_PACKED_SIZE)
        return fail();

    have = rawLength - rawOffset;
    if (packed <= have) {
        if (!UncompressBlock(raw + rawOffset, packed, blockBuffer, unpackedSize)) return fail();
        rawOffset += packed;
    } else {
        // The packed bytes go on in the next buffer: the part at hand moves to the start of its
        // buffer, the rest is appended behind it, and that buffer is read into again only once
        // the block is unpacked.
        const int held = bufferIndex;
        // For a block of 3,000 packed bytes with 1,000 at hand, those 1,000 move to the front of
        // this buffer, 2,000 are copied in behind them, and rawOffset becomes 2,000 in the new
        // buffer. The move may overlap itself, hence memmove.
        unsigned char* joined = buffers[held];
        if (packed > bufferCapacity[held]) return fail();
        std::memmove(joined, raw + rawOffset, have);
        if (!SwitchBuffer()) return fail();
        raw = buffers[bufferIndex];
        rawLength = lastReadSize;
        const unsigned int rest = packed - have;
        if (rest > rawLength) return fail();
        std::memcpy(joined + have, raw, rest);
        rawOffset = rest;
        if (!UncompressBlock(joined, packed, blockBuffer, unpackedSize)) return fail();
        IssueRead(held);
    }
    unpacked += unpackedSize;
    data = blockBuffer;
    dataOffset = 0;
    dataLength = unpackedSize;
    return true;
}

unsigned int tFileVXT::Read(unsigned char* destination, unsigned int n, bool* refilled) {
    unsigned int done = 0;
    while (done < n) {
        if (dataOffset >= dataLength) {
            // Callers limit n to what End() allows, so a refill that fails here means the data
            // ended early, and the file is stopped.
            if (!(compressed ? FillBufferCompressed() : FillBuffer())) {
                Stop();
                break;
            }
            *refilled = true;
            continue;
        }
        const unsigned int take = std::min(n - done, dataLength - dataOffset);
        if (destination) std::memcpy(destination + done, data + dataOffset, take);
        dataOffset += take;
        done += take;
        position += static_cast<int>(take);
    }
    return done;
}

bool tFileVXT::EndOfFile() {
    OpenFile();
    return position >= End();
}

int tFileVXT::GetSize() {
    OpenFile();
    return size;
}

unsigned int tFileVXT::GetData(void* destination, unsigned int count, DataType type) {
    OpenFile();
    if (count == 0) return 0;
    const unsigned int element = static_cast<unsigned int>(type);
    if (!destination || (element != 1 && element != 2 && element != 4 && element != 8)) {
        SetError();
        return 0;
    }
    auto* out = static_cast<unsigned char*>(destination);
    const int64_t available = std::max<int64_t>(0, End() - position);
    // Only whole elements are counted: 10 bytes available give 2 DWORDs.
    const unsigned int whole = static_cast<unsigned int>(std::min<int64_t>(count, available / element));
    bool refilled = false;
    unsigned int got = 0;
    while (got < whole) {
        // The whole elements at hand are put into host order as they are copied; one that runs
        // across two buffers is gathered first.
        const unsigned int atHand = std::min(whole - got, (dataLength - dataOffset) / element);
        unsigned char* to = out + size_t{got} * element;
        if (atHand) {
            CopyToHostOrder(to, data + dataOffset, atHand, element);
            dataOffset += atHand * element;
            position += static_cast<int>(atHand * element);
            got += atHand;
        } else {
            // An element cut short is not counted in got, so the bytes already copied for it are
            // zeroed below.
            if (Read(to, element, &refilled) < element) break;
            ToHostOrder(to, 1, element);
            ++got;
        }
    }
    if (got < count) {
        std::memset(out + size_t{got} * element, 0, (size_t{count} - got) * element);
        SetError();
    }
    if (!synchronous) {
        // The counter is tested before this call's bytes are added, and calls that refilled the
        // window add nothing. With reads of 1,000 bytes it stands at 5,000 after the fifth, and
        // the sixth lends the mutex and resets it.
        if (bytesSinceIdle > IDLE_BYTES) {
            bytesSinceIdle = 0;
            tLoadManager::LoadThreadIdle();
        } else if (!refilled) {
            bytesSinceIdle += static_cast<int>(got * element);
        }
    }
    return got;
}

void tFileVXT::Advance(unsigned int bytes) {
    OpenFile();
    const int64_t available = std::max<int64_t>(0, End() - position);
    const unsigned int skip = static_cast<unsigned int>(std::min<int64_t>(bytes, available));
    bool refilled = false;
    if (Read(nullptr, skip, &refilled) < bytes) SetError();
}

void tFileVXT::SetPosition(int n) {
    // The file position of the window's first byte. At position 5,000 with dataOffset 1,000 and
    // dataLength 4,096, targets from 4,000 to 8,096 need no disc access; the last of these leaves
    // the window used up, and the next read refills it.
    const int64_t dataStart = int64_t{position} - dataOffset;
    if (n >= dataStart && n <= dataStart + dataLength) {
        dataOffset = static_cast<unsigned int>(n - dataStart);
        position = n;
        return;
    }
    OpenFile();
    if (n < 0 || n > End() || compressed || !orvFile) {
        Stop();
        return;
    }
    // For n = 5,000 the disc goes to 4,096 and the first 904 bytes read are skipped below.
    const int boundary = n & ~static_cast<int>(SEEK_ALIGNMENT - 1);
    // IssueRead measures what is left of the file from readPosition, so it has to follow the disc
    // position before the next read is issued.
    readPosition = boundary;
    orvFile->SetPositionAsync(static_cast<unsigned int>(boundary));
    IssueRead(bufferIndex ^ 1);
    data = nullptr;
    dataOffset = dataLength = 0;
    // Set before the refill, so if that fails the file reads as ended at n.
    position = n;
    if (!FillBuffer()) return;
    // Reading goes on at n, past the bytes between the boundary and n.
    const unsigned int skip = static_cast<unsigned int>(n - boundary);
    if (skip > dataLength) Stop();
    dataOffset = std::min(skip, dataLength);
}

void tFileVXT::SetUncompressedSize(int bytes) {
    OpenFile();
    // The size on disc is kept for IssueRead before size takes on the unpacked total.
    physicalSize = size;
    if (bytes < 0) {
        Stop();
        return;
    }
    size = bytes;
}

void tFileVXT::SetCompressed(bool on) {
    if (!on || compressed) return;
    OpenFile();
    compressed = true;
    // Bytes already read past the header are the start of the packed stream, so the window is
    // handed over to raw. Emptying data makes the next read unpack a block.
    raw = data;
    rawOffset = dataOffset;
    rawLength = dataLength;
    data = nullptr;
    dataOffset = dataLength = 0;
    // End() counts from here: a stream that starts at position 16 and unpacks to 10,000 bytes ends
    // at 10,016.
    streamStart = position;
    blockByteSwap = byteSwap;
    blockBuffer = static_cast<unsigned char*>(m3d::MallocTemp(LZQ_BLOCK_SIZE));
    if (!blockBuffer) Stop();
}
