/*
 * Turns an image file into a named object in an entity store, and assembles main-memory images row
 * by row. Load picks the product by load type: images and sprites come through DecodeImage, where
 * the format's CreateImage drives an ImageBuilder, and textures through a TextureBuilder. In
 * ImageBuilder, BeginImage sets a row pointer and a signed stride, the scanline calls advance
 * through NextRow, and EndImage clears the rows not reached. Without an image those later calls do
 * nothing.
 */
#include "tImageHandler.h"

#include <cctype>
#include <cstring>
#include <new>

#include "mddiDevice.h"
#include "tFile.h"
#include "tImage.h"
#include "tPlatform.h"
#include "tSprite.h"
#include "tTexture.h"

tImageHandler::tImageHandler() {
    tPlatform* platform = tPlatform::GetPlatform();
    if (mddiDisplay* display = platform ? platform->GetDisplay() : nullptr) {
        displayWidth = display->GetWidth();
        displayHeight = display->GetHeight();
    }
}

bool tImageHandler::CheckExtension(const char* name) {
    const char* extension = GetExtension();
    if (!name || !extension) return false;
    const size_t length = std::strlen(name), extensionLength = std::strlen(extension);
    if (length < extensionLength) return false;
    // For the name SKY.PNG and an extension png, 7 - 3 = 4, so the comparison starts at the P and
    // ignores case.
    const char* tail = name + (length - extensionLength);
    for (size_t i = 0; i < extensionLength; ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) !=
            std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    return true;
}

void tImageHandler::MakeObjectName(tFile* file, char (&name)[NAME_BUFFER_SIZE]) const {
    const char* source = fullName ? file->GetFullName() : file->GetFilename();
    const size_t length = strnlen(source, NAME_BUFFER_SIZE - 1);
    std::memcpy(name, source, length);
    name[length] = '\0';
    if (fullName) return;
    // The last dot decides: a.b.png becomes a.b, while .png stays whole because cutting it would
    // leave an empty name.
    char* dot = std::strrchr(name, '.');
    if (dot && dot != name) *dot = '\0';
}

tImage* tImageHandler::DecodeImage(tFile* file, int requestedDepth) {
    if (!file) return nullptr;
    ImageBuilder builder(requestedDepth);
    // When CreateImage returns false, the builder's destructor releases whatever was begun.
    return CreateImage(file, &builder) ? builder.TakeImage() : nullptr;
}

tLoadStatus tImageHandler::Load(tFile* file, tEntityStore* store) {
    if (!file || !store) return LOAD_ERROR;
    char name[NAME_BUFFER_SIZE];
    MakeObjectName(file, name);
    switch (loadType) {
        case LOAD_IMAGE: {
            tImage* image = DecodeImage(file, 0);
            if (!image) return LOAD_ERROR;
            image->SetName(name);
            store->Store(image);
            return LOAD_OK;
        }
        case LOAD_TEXTURE: {
            TextureBuilder builder;
            if (!CreateImage(file, &builder)) return LOAD_ERROR;
            tTexture* texture = builder.TakeTexture();
            if (!texture) return LOAD_ERROR;
            texture->SetName(name);
            store->Store(texture);
            return LOAD_OK;
        }
        case LOAD_SPRITE: {
            tImage* image = DecodeImage(file, 0);
            if (!image) return LOAD_ERROR;
            // This reference keeps the image alive while the sprite is built. It is given back
            // before the null check, so both outcomes release it.
            image->AddRef();
            auto* sprite = new (std::nothrow) tSprite(image, nullptr, 1, displayWidth, displayHeight, nullptr);
            image->Release();
            if (!sprite) return LOAD_ERROR;
            sprite->SetName(name);
            store->Store(sprite);
            return LOAD_OK;
        }
        default:
            return LOAD_ERROR;
    }
}

// ---- ImageBuilder ----

ImageBuilder::~ImageBuilder() {
    Discard();
}

void ImageBuilder::Discard() {
    if (image) image->Release();
    image = nullptr;
    row = nullptr;
}

tImage* ImageBuilder::TakeImage() {
    tImage* taken = image;
    // Cleared so that neither the destructor nor a later BeginImage releases an image that now
    // belongs to the caller.
    image = nullptr;
    row = nullptr;
    return taken;
}

void ImageBuilder::BeginImage(int width, int height, int bitsPerPixel, tImageHandler::Origin origin,
                              const mddiColour* colours) {
    Discard();
    rows = 0;
    // Only the pointer is kept, so the handler's palette must stay valid until the last
    // ProcessScanline8 call that expands indices to colours.
    palette = colours;
    if (!tImageHandler::SideAccepted(width) || !tImageHandler::SideAccepted(height)) return;
    if (depth > 8 || bitsPerPixel > 8) {
        image = new (tImage::ALLOC_TEMP) tImage32();
    } else {
        tImage8* image8 = new (tImage::ALLOC_TEMP) tImage8();
        if (image8) {
            // A 4-bit file gives 1 << 4 = 16 colours; a negative depth gives 0, since shifting by
            // a negative count is undefined.
            const int count = bitsPerPixel >= 0 ? 1 << bitsPerPixel : 0;
            image8->SetPalette(colours, count);
            image8->SetUsedColours(count);
        }
        image = image8;
    }
    if (!image) return;
    image->SetSize(width, height);
    if (!image->GetPixels()) {
        Discard();
        return;
    }
    const int bytes = image->GetDepth() / 8;
    image->SetHasAlpha(true);
    image->SetAlphaDepth(bitsPerPixel == 32 ? 8 : 1);
    stride = width * bytes;
    row = static_cast<unsigned char*>(image->GetPixels());
    // Bottom-first files start at the last row and step backwards. A 32-bit image 100 wide and 50
    // high starts at byte 49 * 400 = 19600 with a stride of -400.
    if (origin == tImageHandler::ORIGIN_BOTTOM) {
        row += size_t(height - 1) * size_t(stride);
        stride = -stride;
    }
}

void ImageBuilder::EndImage() {
    // Rows the file did not deliver are black: they lie together at the far end of the order.
    if (!image) return;
    const int missing = image->GetHeight() - rows;
    if (missing <= 0) return;
    const size_t rowBytes = size_t(stride < 0 ? -stride : stride);
    auto* pixels = static_cast<unsigned char*>(image->GetPixels());
    // With 7 of 10 rows delivered, a top-first image is cleared from row 7 on. A bottom-first one
    // has filled rows 9 down to 3, so the clearing starts at the first pixel.
    std::memset(stride < 0 ? pixels : pixels + size_t(rows) * rowBytes, 0, size_t(missing) * rowBytes);
}

unsigned char* ImageBuilder::NextRow() {
    if (!image || rows >= image->GetHeight()) return nullptr;
    unsigned char* current = row;
    ++rows;
    // The pointer is moved only while it stays inside the pixels.
    if (rows < image->GetHeight()) row += stride;
    return current;
}

void ImageBuilder::ProcessScanline32(const uint32_t* colours) {
    // Checked before NextRow, so a refused row does not count as delivered; four bytes per pixel
    // would also overrun an 8-bit row.
    if (!image || image->GetDepth() != 32) return;
    if (unsigned char* d = NextRow()) std::memcpy(d, colours, size_t(image->GetWidth()) * 4);
}

void ImageBuilder::ProcessScanline8(const uint8_t* indices) {
    unsigned char* d = NextRow();
    if (!d) return;
    const int width = image->GetWidth();
    if (image->GetDepth() == 8) {
        std::memcpy(d, indices, size_t(width));
        return;
    }
    uint32_t* out = reinterpret_cast<uint32_t*>(d);
    for (int x = 0; x < width; ++x) out[x] = palette ? uint32_t(palette[indices[x]]) : 0u;
}
