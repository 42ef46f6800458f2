// Fuzz target: the first byte picks the image reader by its format value (low four bits) and the
// image builder's requested depth (bit 4: 32, else 0); the rest is the file, read from memory. A
// decode gives an image no larger than the readers allow, or nothing; nothing may crash, hang or
// read outside its buffers. Seeded with the image writer's fixtures (zvimage seeds).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/image_readers.h"
#include "orvDebug.h"
#include "tDebug.h"
#include "tFile.h"
#include "tImage.h"

namespace {

// libpng's messages would flood the output.
struct Quiet {
    Quiet() {
        g_pDebugHandler = [](const char*) {};
        for (auto& severity : tDebug::debugHandlers)
            for (tDebug::Handler& handler : severity) handler = nullptr;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static Quiet quiet;
    static image_test::Readers readers;
    tImageHandler* handler = readers.For(data[0] & 0x0F);
    if (!handler) return 0;
    auto* bytes = new unsigned char[size];
    std::memcpy(bytes, data + 1, size - 1);
    tFileMem* file = new tFileMem(bytes, static_cast<unsigned int>(size - 1), true);
    file->AddRef();
    tImage* image = handler->DecodeImage(file, data[0] & 0x10 ? 32 : 0);
    file->Release();
    if (!image) return 0;
    if (image->GetWidth() < 1 || image->GetWidth() > tImageHandler::MAX_SIDE || image->GetHeight() < 1 ||
        image->GetHeight() > tImageHandler::MAX_SIDE || !image->GetPixels()) {
        std::fprintf(stderr, "fuzz_images: an image of %d x %d\n", image->GetWidth(), image->GetHeight());
        std::abort();
    }
    image->Release();
    return 0;
}
