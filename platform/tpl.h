// Host stand-in for the console's texture-palette (TPL) file access: reads the image table, the
// image and palette headers and the data of a TPL file held in memory.
//
// The memory-card drive calls it on the icon file when it builds a save file's header block. The
// file stays as it was read: offsets are resolved through these accessors, never written back as
// addresses, and every offset and size is checked against the file before anything points into it.
//
// File layout, all numbers big-endian:
//   header (12 bytes):        version 0x0020AF30, image count, image table offset
//   image table entry (8):    image header offset, palette header offset (0: none)
//   image header (36):        height u16, width u16, format, data offset, wrap s, wrap t,
//                             min filter, mag filter, LOD bias (float), edge LOD u8, min LOD u8,
//                             max LOD u8, bound flag u8
//   palette header (12):      entry count u16, bound flag u8, pad u8, format, data offset
#pragma once
#include <cstdint>

extern "C" {

#define HOST_TPL_VERSION 0x0020AF30u
#define HOST_TPL_FORMAT_RGB5A3 5u
#define HOST_TPL_FORMAT_CI8 9u
#define HOST_TPL_ICON_SIZE 32            // icon frames are 32 x 32 pixels
#define HOST_TPL_ICON_PALETTE_BYTES 512  // 256 entries of 16 bits

#define HOST_TPL_OK 0
#define HOST_TPL_ERROR_SHORT (-1)    // shorter than its header
#define HOST_TPL_ERROR_VERSION (-2)  // not a TPL file
#define HOST_TPL_ERROR_RANGE (-3)    // an offset or a size reaches outside the file
#define HOST_TPL_ERROR_INDEX (-4)    // no image of that number
#define HOST_TPL_ERROR_FRAME (-5)    // an RGB5A3 or CI8 image that cannot be an icon frame

// An opened file: the caller's bytes, which must outlive it.
struct HostTplFile {
    const uint8_t* data;
    uint32_t size;
    uint32_t imageCount;
    uint32_t imageTable;
};

// One image with its palette, all offsets from the start of the file. dataSize is known for the
// formats RGB5A3 and CI8 (0 for the others, whose data is not checked or handed out).
struct HostTplImage {
    uint16_t width;
    uint16_t height;
    uint32_t format;
    uint32_t wrapS, wrapT, minFilter, magFilter;
    float lodBias;
    uint8_t edgeLod, minLod, maxLod;
    uint32_t dataOffset;
    uint32_t dataSize;
    bool hasPalette;
    uint16_t paletteEntries;
    uint32_t paletteFormat;
    uint32_t paletteOffset;
    uint32_t paletteSize;  // entries times 2 bytes
};

// An icon frame as the card's header block takes it: RGB5A3 pixels (2,048 bytes), or CI8 pixels
// (1,024 bytes) with their 256-entry palette (512 bytes). An image of any other format is a frame
// without bytes (pixels null, pixelBytes 0).
struct HostTplIconFrame {
    uint32_t format;
    const uint8_t* pixels;
    uint32_t pixelBytes;
    const uint8_t* palette;  // CI8 only
};

// Checks the header and that the image table lies inside the file. HOST_TPL_OK, or
// HOST_TPL_ERROR_SHORT, _VERSION, _RANGE.
int32_t hostTplOpen(HostTplFile* tpl, const void* data, uint32_t size);

// Reads image index (from 0) with its palette header. HOST_TPL_OK, or HOST_TPL_ERROR_INDEX,
// HOST_TPL_ERROR_RANGE (a header, the data of an RGB5A3 or CI8 image, or a palette outside the file).
int32_t hostTplGetImage(const HostTplFile* tpl, uint32_t index, HostTplImage* image);

// The image's data and its palette's data inside the file, or null when there is none to hand out.
const uint8_t* hostTplImageData(const HostTplFile* tpl, const HostTplImage* image);
const uint8_t* hostTplPaletteData(const HostTplFile* tpl, const HostTplImage* image);

// Image index as an icon frame. HOST_TPL_OK; the errors of hostTplGetImage; HOST_TPL_ERROR_FRAME
// for an RGB5A3 or CI8 image that is not 32 x 32, or a CI8 image without a palette of 256 entries.
int32_t hostTplGetIconFrame(const HostTplFile* tpl, uint32_t index, HostTplIconFrame* frame);

}  // extern "C"
