#include "tFile.h"

#include <bit>
#include <cstring>
#include <new>

#include "lzq.h"
#include "m3dTempAlloc.h"

tFile::~tFile() { m3d::FreeTemp(fullName); }

void tFile::SetFilename(const char* name) {
    // The copy is made before the old one goes: the name may be the file's own.
    char* copy = nullptr;
    const size_t length = name ? std::strlen(name) : 0;
    if (name && (copy = static_cast<char*>(m3d::MallocTemp(static_cast<unsigned int>(length + 1)))))
        std::memcpy(copy, name, length + 1);
    m3d::FreeTemp(fullName);
    fullName = copy;
    fileName = extension = nullptr;
    if (!fullName) return;
    fileName = fullName;
    extension = fullName + length;
    for (char* c = fullName; *c; ++c) {
        if (*c == '\\' || *c == '/') fileName = c + 1;
        if (*c == '.') extension = c;
    }
}

uint8_t tFile::GetByte() {
    uint8_t v = 0;
    GetData(&v, 1, BYTE);
    return v;
}

uint16_t tFile::GetWord() {
    uint16_t v = 0;
    GetData(&v, 1, WORD);
    return v;
}

uint32_t tFile::GetDWord() {
    uint32_t v = 0;
    GetData(&v, 1, DWORD);
    return v;
}

uint64_t tFile::GetQWord() {
    uint64_t v = 0;
    GetData(&v, 1, QWORD);
    return v;
}

bool tFile::UncompressBlock(const unsigned char* src, unsigned int packedSize, unsigned char* dst,
                            unsigned int unpackedSize) {
    return lzq_decompress(src, packedSize, dst, unpackedSize);
}

namespace {

// Byte-reverses count elements of `size` bytes from src into dst (which may be src itself). Plain
// loops of whole words, which the compiler turns into vector byte shuffles.
#if defined(__x86_64__) && defined(__GNUC__)
// The byte shuffles a vector unit needs for 4- and 8-byte elements come with SSSE3; the baseline
// has only SSE2, so a copy for newer processors is made beside it and picked at start-up.
__attribute__((target_clones("avx2", "default")))
#endif
void ReverseElements(unsigned char* dst, const unsigned char* src, unsigned int count, unsigned int size) {
    switch (size) {
        case 2:
            for (unsigned int i = 0; i < count; ++i) {
                uint16_t v;
                std::memcpy(&v, src + 2 * size_t{i}, 2);
                v = __builtin_bswap16(v);
                std::memcpy(dst + 2 * size_t{i}, &v, 2);
            }
            break;
        case 4:
            for (unsigned int i = 0; i < count; ++i) {
                uint32_t v;
                std::memcpy(&v, src + 4 * size_t{i}, 4);
                v = __builtin_bswap32(v);
                std::memcpy(dst + 4 * size_t{i}, &v, 4);
            }
            break;
        case 8:
            for (unsigned int i = 0; i < count; ++i) {
                uint64_t v;
                std::memcpy(&v, src + 8 * size_t{i}, 8);
                v = __builtin_bswap64(v);
                std::memcpy(dst + 8 * size_t{i}, &v, 8);
            }
            break;
        default:
            if (dst != src) std::memcpy(dst, src, size_t{count} * size);
            break;
    }
}

}  // namespace

bool tFile::InHostOrder() const {
    // Big-endian unless swapped, against the host's own order.
    return byteSwap == (std::endian::native == std::endian::little);
}

void tFile::ToHostOrder(void* elements, unsigned int count, unsigned int size) const {
    if (size == 1 || InHostOrder()) return;
    auto* p = static_cast<unsigned char*>(elements);
    ReverseElements(p, p, count, size);
}

void tFile::CopyToHostOrder(void* destination, const void* source, unsigned int count, unsigned int size) const {
    auto* dst = static_cast<unsigned char*>(destination);
    const auto* src = static_cast<const unsigned char*>(source);
    if (size == 1 || InHostOrder()) std::memcpy(dst, src, size_t{count} * size);
    else ReverseElements(dst, src, count, size);
}

namespace m3d {

tFile* openFile(const char* name, bool synchronous) { return new (std::nothrow) tFileVXT(name, synchronous); }

}  // namespace m3d
