/*
 * Reads typed values from a memory buffer through a cursor that stays within the readable bytes.
 * The single-value reads and Advance go through Take, which yields all the bytes asked for or
 * none, while GetData delivers the whole elements that fit and zeroes the rest. SetCompressed
 * replaces the buffer with its unpacked contents; it takes the stated size as the unpacked total,
 * so SetUncompressedSize has to come before it.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "byte_order.h"
#include "lzq.h"
#include "tFile.h"

tFileMem::tFileMem(unsigned char* bytes, unsigned int bytesSize, bool owns)
    : ownsBuffer(owns),
      buffer(bytes),
      size(bytesSize > INT_MAX ? INT_MAX : static_cast<int>(bytesSize)),
      bufferSize(bytes ? bytesSize : 0) {
    SetFilename("temp.m3d");
}

tFileMem::~tFileMem() {
    if (ownsBuffer) delete[] buffer;
}

unsigned int tFileMem::Readable() const {
    return size <= 0 ? 0u : std::min(static_cast<unsigned int>(size), bufferSize);
}

const unsigned char* tFileMem::Take(unsigned int n) {
    const unsigned int end = Readable();
    // The cursor can lie past the end once SetUncompressedSize has lowered the size; testing that
    // first keeps end - cursor from wrapping. With 6 bytes left, Take(8) consumes them all and
    // returns null.
    if (cursor > end || n > end - cursor) {
        cursor = end;
        SetError();
        return nullptr;
    }
    const unsigned char* p = buffer + cursor;
    cursor += n;
    return p;
}

void tFileMem::SetPosition(int n) {
    if (n < 0 || static_cast<unsigned int>(n) > Readable()) {
        cursor = Readable();
        SetError();
        return;
    }
    cursor = static_cast<unsigned int>(n);
}

void tFileMem::Advance(unsigned int bytes) { Take(bytes); }

uint8_t tFileMem::GetByte() {
    const unsigned char* p = Take(1);
    return p ? *p : 0;
}

uint16_t tFileMem::GetWord() {
    const unsigned char* p = Take(2);
    return p ? (byteSwap ? ReadLE16(p) : ReadBE16(p)) : 0;
}

uint32_t tFileMem::GetDWord() {
    const unsigned char* p = Take(4);
    return p ? (byteSwap ? ReadLE32(p) : ReadBE32(p)) : 0;
}

uint64_t tFileMem::GetQWord() {
    const unsigned char* p = Take(8);
    return p ? (byteSwap ? ReadLE64(p) : ReadBE64(p)) : 0;
}

unsigned int tFileMem::GetData(void* destination, unsigned int count, DataType type) {
    const unsigned int element = static_cast<unsigned int>(type);
    if (count == 0) return 0;
    if (!destination || (element != 1 && element != 2 && element != 4 && element != 8)) {
        SetError();
        return 0;
    }
    const unsigned int end = Readable();
    const unsigned int available = cursor < end ? end - cursor : 0;
    const unsigned int whole = std::min(count, available / element);
    auto* out = static_cast<unsigned char*>(destination);
    if (whole) CopyToHostOrder(out, buffer + cursor, whole, element);
    cursor += whole * element;
    if (whole < count) {
        std::memset(out + size_t{whole} * element, 0, (size_t{count} - whole) * element);
        // A partial element at the end is dropped: with 10 bytes left, a request for 3 DWORDs
        // returns 2, zeroes the third and moves the cursor over the last 2 bytes.
        cursor = end;
        SetError();
    }
    return whole;
}

void tFileMem::SetCompressed(bool on) {
    if (!on || compressed) return;
    compressed = true;
    // The source is whatever the buffer holds past the header; the stated size is now the total.
    const unsigned char* src = buffer + std::min(cursor, bufferSize);
    const unsigned int srcSize = bufferSize - std::min(cursor, bufferSize);
    // Every block takes at least 9 bytes (header and one token) and gives at most 4,096.
    const uint64_t most = (uint64_t{srcSize} / 9 + 1) * LZQ_BLOCK_SIZE;
    if (size < 0 || static_cast<uint64_t>(size) > most) {
        SetError();
        size = 0;
        return;
    }
    const unsigned int total = static_cast<unsigned int>(size);
    unsigned char* out = new (std::nothrow) unsigned char[total ? total : 1];
    if (!out) {
        SetError();
        size = 0;
        return;
    }
    unsigned int at = 0, produced = 0;
    while (produced < total) {
        if (srcSize - at < 8) break;
        const uint32_t packed = byteSwap ? ReadLE32(src + at) : ReadBE32(src + at);
        const uint32_t unpackedSize = byteSwap ? ReadLE32(src + at + 4) : ReadBE32(src + at + 4);
        at += 8;
        // Checking against total - produced keeps the block inside out, and checking packed
        // against srcSize - at keeps the subtraction at the top of the loop from wrapping.
        if (unpackedSize == 0 || unpackedSize > LZQ_BLOCK_SIZE || unpackedSize > total - produced ||
            packed > LZQ_MAX_PACKED_SIZE || packed > srcSize - at)
            break;
        if (!UncompressBlock(src + at, packed, out + produced, unpackedSize)) break;
        produced += unpackedSize;
        at += packed;
    }
    if (produced < total) SetError();
    // The old buffer can go only now, because src points into it during the loop.
    if (ownsBuffer) delete[] buffer;
    buffer = out;
    ownsBuffer = true;
    bufferSize = produced;  // a broken stream reads as ending where it broke
    cursor = 0;
}
