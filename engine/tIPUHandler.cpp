// IPU pictures: a 16-byte header in the file's byte order (a tag, a size, 16-bit width and height,
// a word not used), then the coded picture, handed to the builder whole.
#include <algorithm>
#include <new>

#include "byte_order.h"
#include "tFile.h"
#include "tImageHandlers.h"

bool tIPUHandler::CreateImage(tFile* file, Builder* builder) {
    if (!file || !builder) return false;
    builder->SetTextureType(static_cast<mddiTextureType>(9));
    const int expected = builder->GetExpectedFileSize();
    builder->SetExpectedFileSize(-1);

    const int start = file->GetPosition();
    unsigned char header[HEADER_SIZE];
    file->GetData(header, HEADER_SIZE, tFile::BYTE);
    const bool little = file->GetByteSwap();
    const int width = little ? ReadLE16(header + 8) : ReadBE16(header + 8);
    const int height = little ? ReadLE16(header + 10) : ReadBE16(header + 10);
    if (!SideAccepted(width) || !SideAccepted(height)) return false;
    builder->BeginImage(width, height, 32, ORIGIN_TOP, nullptr);

    // Header and data: the expected size when it is known, else the rest of the file; never
    // more than the file holds from the header on.
    const int available = file->GetSize() - start;
    int size = expected >= 0 && expected < available ? expected : available;
    if (size < HEADER_SIZE) return false;
    auto* picture = new (std::nothrow) unsigned char[size_t(size) + SPARE_BYTES];
    if (!picture) return false;
    std::copy(header, header + HEADER_SIZE, picture);
    file->GetData(picture + HEADER_SIZE, unsigned(size - HEADER_SIZE), tFile::BYTE);
    std::fill(picture + size, picture + size + SPARE_BYTES, 0);
    builder->SetCompressedData(0, picture, size);
    builder->EndImage();
    return true;
}
