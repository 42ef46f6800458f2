// TPL file reader: headers read field by field, every offset checked against the file.
#include "tpl.h"

#include <cstring>

#include "byte_order.h"

namespace {

// Resolves images inside a TPL file that stays in the caller's memory, handing out pointers into
// it rather than copies. hostTplOpen fills the HostTplFile that the other calls need.
// hostTplGetImage follows a table entry to the image header and the palette header and records
// offsets, which the two data accessors turn into pointers after testing the range again.
// hostTplGetIconFrame chains these steps and adds the icon limits.
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kTableEntrySize = 8;
constexpr uint32_t kImageHeaderSize = 36;
constexpr uint32_t kPaletteHeaderSize = 12;

// True when [offset, offset + size) lies inside the file.
bool Inside(const HostTplFile* tpl, uint64_t offset, uint64_t size) {
    // Comparing with the space left avoids offset + size, which could wrap. The first test keeps
    // the subtraction from going below zero: in a 100-byte file, 8 bytes at offset 96 fail because
    // only 4 remain.
    return offset <= tpl->size && size <= tpl->size - offset;
}

uint32_t RoundUp(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

// Bytes of image data of the formats handed out; their pixels are stored in tiles of 4 x 4
// (16 bits each) and 8 x 4 (8 bits each).
uint32_t DataSize(uint32_t format, uint32_t width, uint32_t height) {
    // Partial tiles count as whole ones: a 5 x 5 image takes 8 * 8 * 2 = 128 bytes as RGB5A3 and 8
    // * 8 = 64 as CI8. The 0 for other formats makes hostTplGetImage skip the data check and
    // hostTplImageData return null.
    switch (format) {
    case HOST_TPL_FORMAT_RGB5A3: return RoundUp(width, 4) * RoundUp(height, 4) * 2;
    case HOST_TPL_FORMAT_CI8: return RoundUp(width, 8) * RoundUp(height, 4);
    default: return 0;
    }
}

}  // namespace

extern "C" {

int32_t hostTplOpen(HostTplFile* tpl, const void* data, uint32_t size) {
    // Clearing first leaves data null after a failed open, which hostTplGetImage then reports as
    // an index error.
    std::memset(tpl, 0, sizeof *tpl);
    if (!data || size < kHeaderSize) return HOST_TPL_ERROR_SHORT;
    auto p = static_cast<const uint8_t*>(data);
    if (ReadBE32(p) != HOST_TPL_VERSION) return HOST_TPL_ERROR_VERSION;
    HostTplFile t{p, size, ReadBE32(p + 4), ReadBE32(p + 8)};
    // The product is taken in 64 bits because a large count times 8 would wrap in 32 and pass as a
    // small table.
    if (!Inside(&t, t.imageTable, uint64_t{t.imageCount} * kTableEntrySize)) return HOST_TPL_ERROR_RANGE;
    *tpl = t;
    return HOST_TPL_OK;
}

int32_t hostTplGetImage(const HostTplFile* tpl, uint32_t index, HostTplImage* image) {
    std::memset(image, 0, sizeof *image);
    if (!tpl->data || index >= tpl->imageCount) return HOST_TPL_ERROR_INDEX;
    if (!Inside(tpl, tpl->imageTable + uint64_t{index} * kTableEntrySize, kTableEntrySize))
        return HOST_TPL_ERROR_RANGE;
    const uint8_t* entry = tpl->data + tpl->imageTable + uint64_t{index} * kTableEntrySize;
    uint32_t imageHeader = ReadBE32(entry);
    uint32_t paletteHeader = ReadBE32(entry + 4);
    if (!Inside(tpl, imageHeader, kImageHeaderSize)) return HOST_TPL_ERROR_RANGE;

    const uint8_t* h = tpl->data + imageHeader;
    HostTplImage im{};
    im.height = ReadBE16(h);
    im.width = ReadBE16(h + 2);
    im.format = ReadBE32(h + 4);
    im.dataOffset = ReadBE32(h + 8);
    im.wrapS = ReadBE32(h + 12);
    im.wrapT = ReadBE32(h + 16);
    im.minFilter = ReadBE32(h + 20);
    im.magFilter = ReadBE32(h + 24);
    im.lodBias = ReadBEFloat(h + 28);
    im.edgeLod = h[32];
    im.minLod = h[33];
    im.maxLod = h[34];
    im.dataSize = DataSize(im.format, im.width, im.height);
    if (im.dataSize != 0 && !Inside(tpl, im.dataOffset, im.dataSize)) return HOST_TPL_ERROR_RANGE;

    // Offset 0 leaves the palette fields zero, so later tests see a palette of no bytes.
    if (paletteHeader != 0) {
        if (!Inside(tpl, paletteHeader, kPaletteHeaderSize)) return HOST_TPL_ERROR_RANGE;
        const uint8_t* ph = tpl->data + paletteHeader;
        im.hasPalette = true;
        im.paletteEntries = ReadBE16(ph);
        im.paletteFormat = ReadBE32(ph + 4);
        im.paletteOffset = ReadBE32(ph + 8);
        im.paletteSize = uint32_t{im.paletteEntries} * 2;
        if (!Inside(tpl, im.paletteOffset, im.paletteSize)) return HOST_TPL_ERROR_RANGE;
    }
    *image = im;
    return HOST_TPL_OK;
}

const uint8_t* hostTplImageData(const HostTplFile* tpl, const HostTplImage* image) {
    if (image->dataSize == 0 || !Inside(tpl, image->dataOffset, image->dataSize)) return nullptr;
    return tpl->data + image->dataOffset;
}

const uint8_t* hostTplPaletteData(const HostTplFile* tpl, const HostTplImage* image) {
    if (!image->hasPalette || image->paletteSize == 0 ||
        !Inside(tpl, image->paletteOffset, image->paletteSize))
        return nullptr;
    return tpl->data + image->paletteOffset;
}

int32_t hostTplGetIconFrame(const HostTplFile* tpl, uint32_t index, HostTplIconFrame* frame) {
    std::memset(frame, 0, sizeof *frame);
    HostTplImage im;
    if (int32_t r = hostTplGetImage(tpl, index, &im)) return r;
    frame->format = im.format;
    if (im.format != HOST_TPL_FORMAT_RGB5A3 && im.format != HOST_TPL_FORMAT_CI8) return HOST_TPL_OK;
    if (im.width != HOST_TPL_ICON_SIZE || im.height != HOST_TPL_ICON_SIZE) return HOST_TPL_ERROR_FRAME;
    if (im.format == HOST_TPL_FORMAT_CI8) {
        // An image without a palette has paletteSize 0 and fails here too.
        if (im.paletteSize < HOST_TPL_ICON_PALETTE_BYTES) return HOST_TPL_ERROR_FRAME;
        frame->palette = hostTplPaletteData(tpl, &im);
    }
    frame->pixels = hostTplImageData(tpl, &im);
    frame->pixelBytes = im.dataSize;
    return HOST_TPL_OK;
}

}  // extern "C"
