#include "tFile.h"

#include <bit>
#include <cstring>
#include <new>

#include "byte_order.h"
#include "lzq.h"
#include "m3dTempAlloc.h"

tFile::~tFile() { m3d::FreeTemp(fullName); }

void tFile::SetFilename(const char* name) {
    m3d::FreeTemp(fullName);
    fullName = fileName = extension = nullptr;
    if (!name) return;
    const size_t length = std::strlen(name);
    fullName = static_cast<char*>(m3d::MallocTemp(static_cast<unsigned int>(length + 1)));
    if (!fullName) return;
    std::memcpy(fullName, name, length + 1);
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

void tFile::ToHostOrder(void* elements, unsigned int count, unsigned int size) const {
    // Already in host order when the file's order is the host's.
    if (byteSwap == (std::endian::native == std::endian::little)) return;
    auto* p = static_cast<unsigned char*>(elements);
    switch (size) {
        case 2:
            for (unsigned int i = 0; i < count; ++i, p += 2) {
                const uint16_t v = byteSwap ? ReadLE16(p) : ReadBE16(p);
                std::memcpy(p, &v, 2);
            }
            break;
        case 4:
            for (unsigned int i = 0; i < count; ++i, p += 4) {
                const uint32_t v = byteSwap ? ReadLE32(p) : ReadBE32(p);
                std::memcpy(p, &v, 4);
            }
            break;
        case 8:
            for (unsigned int i = 0; i < count; ++i, p += 8) {
                const uint64_t v = byteSwap ? ReadLE64(p) : ReadBE64(p);
                std::memcpy(p, &v, 8);
            }
            break;
        default:
            break;
    }
}

namespace m3d {

tFile* openFile(const char* name, bool synchronous) { return new (std::nothrow) tFileVXT(name, synchronous); }

}  // namespace m3d
