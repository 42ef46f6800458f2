// Fuzz target: TPL files as the memory card's icon file is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tpl.h"

namespace {

// Being volatile, the store must be kept, so the reads that feed it cannot be optimised away.
volatile uint32_t g_sink;

// Reads every byte of the range, so a length that runs past the buffer shows up under a memory
// checker.
void Touch(const uint8_t* p, uint32_t n) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) sum += p[i];
    g_sink = sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The size is narrowed to 32 bits below; 0x100000005 would otherwise be passed as 5.
    if (size > 0xFFFFFFFFu) return 0;
    HostTplFile tpl;
    if (hostTplOpen(&tpl, data, static_cast<uint32_t>(size)) != HOST_TPL_OK) return 0;
    uint32_t count = tpl.imageCount < 64 ? tpl.imageCount : 64;
    for (uint32_t i = 0; i < count; ++i) {
        HostTplImage im;
        if (hostTplGetImage(&tpl, i, &im) == HOST_TPL_OK) {
            if (const uint8_t* p = hostTplImageData(&tpl, &im)) Touch(p, im.dataSize);
            if (const uint8_t* p = hostTplPaletteData(&tpl, &im)) Touch(p, im.paletteSize);
        }
        HostTplIconFrame f;
        // Tried even when the plain image lookup failed, since the two calls are judged
        // separately.
        if (hostTplGetIconFrame(&tpl, i, &f) != HOST_TPL_OK) continue;
        if (f.pixels) Touch(f.pixels, f.pixelBytes);
        if (f.palette) Touch(f.palette, HOST_TPL_ICON_PALETTE_BYTES);
        // Pixels must be null exactly when their byte count is 0.
        if ((f.pixels == nullptr) != (f.pixelBytes == 0)) std::abort();
    }
    return 0;
}
