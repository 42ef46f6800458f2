// DirectDraw surfaces: the magic "DDS ", a 124-byte description of 31 little-endian words, then
// the picture. Only the top level of a DXT1 to DXT5 picture is read.
#include <algorithm>
#include <climits>
#include <cstring>

#include "m3dTempAlloc.h"
#include "tFile.h"
#include "tImageHandlers.h"

namespace {

// Word indices into the description (offset 4 + 4 x index in the file).
constexpr int kFlags = 1, kHeight = 2, kWidth = 3, kPitchOrLinearSize = 4, kFourCC = 20, kBitCount = 21;
constexpr int kDescriptionWords = 31;
constexpr unsigned int kReadAlignment = 32;

// DXT1 to DXT5 become the texture types 4 to 8; 0 for any other code.
int DecodePixelFormat(uint32_t fourCC) {
    for (uint32_t n = 1; n <= 5; ++n)
        if (fourCC == (0x00545844u | ('0' + n) << 24)) return int(3 + n);
    return 0;
}

// Bytes of a level of DXT blocks: 8 a block of 4 x 4 texels for DXT1, 16 for the others.
uint64_t LevelSize(int width, int height, int type) {
    const uint64_t blocks = uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4);
    return blocks * (type == 4 ? 8 : 16);
}

}  // namespace

bool tDXTNHandler::CreateImage(tFile* file, Builder* builder) {
    if (!file || !builder) return false;
    uint8_t magic[4];
    file->GetData(magic, 4, tFile::BYTE);
    if (std::memcmp(magic, "DDS ", 4) == 0) file->SetByteSwap(true);  // the description is little-endian
    uint32_t d[kDescriptionWords];
    for (uint32_t& word : d) word = file->GetDWord();
    const int type = DecodePixelFormat(d[kFourCC]);
    if (!type) return false;
    const int width = static_cast<int>(d[kWidth]), height = static_cast<int>(d[kHeight]);
    if (!SideAccepted(width) || !SideAccepted(height)) return false;
    const bool linear = (d[kFlags] & LINEAR_SIZE_FLAG) != 0;
    const uint32_t linearSize = d[kPitchOrLinearSize];
    // A picture larger than its level is refused: the builder's memory holds one level.
    if (linear && linearSize > LevelSize(width, height, type)) return false;

    builder->SetTextureType(static_cast<mddiTextureType>(type));
    builder->BeginImage(width, height, 2, ORIGIN_TOP, nullptr);
    if (linear) {
        // Read in spans aligned to 32 bytes, as the disc reads them, never past the file's end.
        const int position = file->GetPosition();
        const int alignedStart = position & ~int(kReadAlignment - 1);
        const unsigned int lead = unsigned(position - alignedStart);
        unsigned int span = (lead + linearSize + kReadAlignment - 1) & ~(kReadAlignment - 1);
        const int size = file->GetSize();
        if (size > alignedStart) span = std::min(span, unsigned(size - alignedStart));
        auto* buffer = static_cast<unsigned char*>(m3d::MallocTemp(linearSize + 2 * kReadAlignment));
        if (!buffer) return false;
        std::memset(buffer, 0, linearSize + 2 * kReadAlignment);
        file->SetPosition(alignedStart);
        file->GetData(buffer, span, tFile::BYTE);
        builder->DirectCopy(buffer + lead, linearSize);
        m3d::FreeTemp(buffer);
        const int64_t end = int64_t{position} + linearSize;
        file->SetPosition(end > INT_MAX ? INT_MAX : int(end));
    } else {
        auto* memory = static_cast<unsigned char*>(builder->GetMemoryImagePtr());
        const int pitch = builder->GetMemoryImagePitch();
        if (!memory || pitch <= 0) return false;
        // Each file row goes to one row of the memory, at most a memory row of it.
        const uint64_t rowBytes = uint64_t(width) * d[kBitCount] / 8;
        const uint64_t copy = std::min<uint64_t>(rowBytes, uint64_t(pitch));
        const uint64_t step = std::min<uint64_t>(d[kPitchOrLinearSize], uint64_t(pitch));
        const uint64_t room = builder->GetMemoryImageSize();
        for (int y = 0; y < height; ++y) {
            const uint64_t at = uint64_t(y) * step;
            if (at + copy > room) return false;
            file->GetData(memory + at, unsigned(copy), tFile::BYTE);
            if (rowBytes > copy) file->Advance(unsigned(std::min<uint64_t>(rowBytes - copy, 0xFFFFFFFFu)));
        }
    }
    builder->EndImage();
    return true;
}
