// Fuzz target: the first byte picks the image reader by its format value (low four bits), the
// requested depth (bit 4: 32, else 0) and the builder (bit 5: a console texture through the
// texture builder, with the texture type of bits 6 and 7: RGB, DXT1, raw or one with no device
// format; else an image); the rest is the file, read from memory. A decode gives an image or a
// texture no larger than the readers and the device allow, or nothing, and leaves no texture
// locked; nothing may crash, hang or read or write outside its buffers. Seeded with the image
// writer's fixtures (zvimage seeds).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/image_readers.h"
#include "gcTexture.h"
#include "orvDebug.h"
#include "tDebug.h"
#include "tFile.h"
#include "tImage.h"
#include "tPlatform.h"
#include "tTexture.h"

namespace {

// libpng's messages and the device's refusals would flood the output.
struct Quiet {
    Quiet() {
        g_pDebugHandler = [](const char*) {};
        for (auto& severity : tDebug::debugHandlers)
            for (tDebug::Handler& handler : severity) handler = nullptr;
    }
};

// The engine's render context on the console device, made before the readers read its size.
struct Console {
    Console() {
        tPlatform* platform = tPlatform::Create();
        tContextInitData init;
        if (!platform || !platform->CreateContext(&init)) std::abort();
    }
};

[[noreturn]] void Fail(const char* what, int width, int height) {
    std::fprintf(stderr, "fuzz_images: %s of %d x %d\n", what, width, height);
    std::abort();
}

void Image(tImageHandler* handler, tFile* file, int depth) {
    tImage* image = handler->DecodeImage(file, depth);
    if (!image) return;
    if (image->GetWidth() < 1 || image->GetWidth() > tImageHandler::MAX_SIDE || image->GetHeight() < 1 ||
        image->GetHeight() > tImageHandler::MAX_SIDE || !image->GetPixels())
        Fail("an image", image->GetWidth(), image->GetHeight());
    image->Release();
}

void Texture(tImageHandler* handler, tFile* file, int depth, int kind) {
    constexpr mddiTextureType kTypes[4] = {TEXTURE_RGB, TEXTURE_COMPRESSED, mddiTextureType(13), TEXTURE_PALETTIZED};
    tTexture* texture = nullptr;
    {
        TextureBuilder builder;
        builder.SetRequestedDepth(depth);
        builder.SetHints(8, 0, kTypes[kind], TEXTURE_USAGE_DEFAULT);
        builder.SetExpectedFileSize(file->GetSize());
        if (handler->CreateImage(file, &builder)) texture = builder.TakeTexture();
    }
    if (texture) {
        mddiTexture* device = texture->GetTexture();
        if (!device || device->GetWidth() > gcTexture::MAX_SIDE || device->GetHeight() > gcTexture::MAX_SIDE)
            Fail("a texture", device ? device->GetWidth() : -1, device ? device->GetHeight() : -1);
        texture->Release();
    }
    if (gcTexture::LocksInUse()) Fail("a lock left behind by a texture", 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static Quiet quiet;
    static Console console;
    static image_test::Readers readers;
    tImageHandler* handler = readers.For(data[0] & 0x0F);
    if (!handler) return 0;
    auto* bytes = new unsigned char[size];
    std::memcpy(bytes, data + 1, size - 1);
    tFileMem* file = new tFileMem(bytes, static_cast<unsigned int>(size - 1), true);
    file->AddRef();
    const int depth = data[0] & 0x10 ? 32 : 0;
    if (data[0] & 0x20)
        Texture(handler, file, depth, data[0] >> 6);
    else
        Image(handler, file, depth);
    file->Release();
    return 0;
}
