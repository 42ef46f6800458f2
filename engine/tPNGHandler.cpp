// PNG through libpng: rows are read one at a time with the transformations that give either
// palette indices (4- and 8-bit palette files) or blue, green, red and alpha bytes (everything
// else), which are 0xAARRGGBB words as they stand on a little-endian host.
//
// libpng reports an error by a long jump out of the decode: the hook appends the text to the
// engine log and jumps back to the setjmp in Decode. Nothing with a destructor lives in the frames
// the jump skips (ReadPng and libpng's own); what the decode allocated is kept in PngDecode and
// freed after it.
#include <png.h>

#include <bit>
#include <climits>
#include <csetjmp>

#include "m3dTempAlloc.h"
#include "tDebug.h"
#include "tFile.h"
#include "tImageHandlers.h"

namespace {

// The log stream the hooks last wrote to; its message is ended when the decode is over.
tDebugLog* s_PngLog = nullptr;

void pngRead(png_structp png, png_bytep buffer, png_size_t length) {
    tFile* file = static_cast<tFile*>(png_get_io_ptr(png));
    while (length) {
        const unsigned int n = length > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(length);
        file->GetData(buffer, n, tFile::BYTE);  // past the end: zeros, which libpng refuses
        buffer += n;
        length -= n;
    }
}

void m3d_png_err(png_structp png, png_const_charp text) {
    s_PngLog = &(tDebug::Log(tDebug::DEBUG_ERROR) << text);
    png_longjmp(png, 1);
}

void m3d_png_warn(png_structp, png_const_charp text) {
    s_PngLog = &(tDebug::Log(tDebug::DEBUG_WARNING) << text);
}

png_voidp m3d_png_malloc(png_structp, png_alloc_size_t size) {
    return size <= UINT_MAX ? m3d::MallocTemp(static_cast<unsigned int>(size)) : nullptr;
}

void m3d_png_free(png_structp, png_voidp block) {
    m3d::FreeTemp(block);
}

// Everything that must outlive a long jump out of ReadPng.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    tFile* file = nullptr;
    tImageHandler::Builder* builder = nullptr;
    void* row = nullptr;
    uint8_t* indices = nullptr;
    bool ended = false;
};

// Fills a 256-entry palette from the PLTE chunk (the rest 0), with the tRNS chunk's alphas.
void ReadPalette(PngDecode* d, mddiColour* palette) {
    for (int i = 0; i < 256; ++i) palette[i] = 0u;
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(d->png, d->info, &entries, &count) && entries)
        for (int i = 0; i < count && i < 256; ++i)
            palette[i] = 0xFF000000u | uint32_t{entries[i].red} << 16 | uint32_t{entries[i].green} << 8 |
                         entries[i].blue;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    png_color_16p transparent = nullptr;
    if (png_get_tRNS(d->png, d->info, &alphas, &alphaCount, &transparent) && alphas)
        for (int i = 0; i < alphaCount && i < 256; ++i)
            palette[i] = (uint32_t(palette[i]) & 0x00FFFFFFu) | uint32_t{alphas[i]} << 24;
}

[[gnu::noinline]] void ReadPng(PngDecode* d) {
    png_structp png = d->png;
    png_infop info = d->info;
    tImageHandler::Builder* builder = d->builder;
    png_set_user_limits(png, tImageHandler::MAX_SIDE, tImageHandler::MAX_SIDE);
    png_set_read_fn(png, d->file, pngRead);
    png_read_info(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    if (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_PALETTE &&
        colourType != PNG_COLOR_TYPE_RGBA)
        return;
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) return;
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    if (!tImageHandler::SideAccepted(width) || !tImageHandler::SideAccepted(height)) return;

    const bool palettised = colourType == PNG_COLOR_TYPE_PALETTE;
    if (palettised && png_get_valid(png, info, PNG_INFO_PLTE)) png_set_strip_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    png_set_bgr(png);
    const int channels = palettised ? 1 : colourType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    if (channels * bitDepth != 32) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (palettised && bitDepth <= 2) png_set_expand(png);
    // The palette and its transparency before the update, which drops the transparency of a
    // file whose alpha is stripped.
    mddiColour palette[256];
    if (palettised) ReadPalette(d, palette);
    png_read_update_info(png, info);

    const size_t rowBytes = png_get_rowbytes(png, info);
    const bool indexed = palettised && (bitDepth == 4 || bitDepth == 8);
    const size_t needed =
        indexed ? (bitDepth == 8 ? size_t(width) : size_t(width + 1) / 2) : size_t(width) * 4;
    // The rows libpng gives must be what the reader takes.
    if (rowBytes != needed) return;
    d->row = m3d::MallocTemp(static_cast<unsigned int>((rowBytes + 3) & ~size_t{3}));
    if (!d->row) return;
    auto* row = static_cast<png_bytep>(d->row);

    if (indexed) {
        if (bitDepth == 4) {
            d->indices = static_cast<uint8_t*>(m3d::MallocTemp(static_cast<unsigned int>(width)));
            if (!d->indices) return;
        }
        builder->BeginImage(width, height, bitDepth, tImageHandler::ORIGIN_TOP, palette);
        for (int y = 0; y < height; ++y) {
            png_read_row(png, row, nullptr);
            if (bitDepth == 8) {
                builder->ProcessScanline8(row);
                continue;
            }
            for (int x = 0; x < width; ++x) d->indices[x] = x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
            builder->ProcessScanline8(d->indices);
        }
    } else {
        auto* colours = static_cast<uint32_t*>(d->row);
        builder->BeginImage(width, height, colourType == PNG_COLOR_TYPE_RGBA ? 32 : 24,
                            tImageHandler::ORIGIN_TOP, nullptr);
        for (int y = 0; y < height; ++y) {
            png_read_row(png, row, nullptr);
            // Blue, green, red, alpha bytes: the colour word in little-endian order.
            if constexpr (std::endian::native == std::endian::big)
                for (int x = 0; x < width; ++x) colours[x] = __builtin_bswap32(colours[x]);
            builder->ProcessScanline32(colours);
        }
    }
    builder->EndImage();
    d->ended = true;
}

// The one setjmp of the decode; false when libpng stopped it or the file was refused.
bool Decode(PngDecode* d) {
    if (setjmp(png_jmpbuf(d->png))) return false;
    ReadPng(d);
    return d->ended;
}

}  // namespace

bool tPNGHandler::CreateImage(tFile* file, Builder* builder) {
    if (!file || !builder) return false;
    PngDecode d;
    d.file = file;
    d.builder = builder;
    d.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, m3d_png_err, m3d_png_warn, nullptr,
                                     m3d_png_malloc, m3d_png_free);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    bool ended = false;
    if (d.info) ended = Decode(&d);
    png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
    m3d::FreeTemp(d.row);
    m3d::FreeTemp(d.indices);
    // libpng's texts are appended to the log without a line end: the line ends here.
    if (s_PngLog && s_PngLog->IsPending()) *s_PngLog << LOG_END;
    s_PngLog = nullptr;
    return ended;
}
