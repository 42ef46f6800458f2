// Fuzz target: the ADPCM decoder on any coefficients (the input's first 32 bytes), history (the
// next 4) and frames (the rest), frame by frame and sample by sample alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "adpcm.h"
#include "byte_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 36) return 0;
    int16_t coefficients[16];
    for (int i = 0; i < 16; ++i) coefficients[i] = static_cast<int16_t>(ReadLE16(data + 2 * i));
    const int16_t start1 = static_cast<int16_t>(ReadLE16(data + 32));
    const int16_t start2 = static_cast<int16_t>(ReadLE16(data + 34));
    int16_t a1 = start1, a2 = start2, b1 = start1, b2 = start2;
    for (size_t at = 36; at + HOST_ADPCM_FRAME_BYTES <= size; at += HOST_ADPCM_FRAME_BYTES) {
        const uint8_t* frame = data + at;
        int16_t out[HOST_ADPCM_FRAME_SAMPLES];
        hostAdpcmDecodeFrame(frame, coefficients, &a1, &a2, out);
        for (unsigned int i = 0; i < HOST_ADPCM_FRAME_SAMPLES; ++i) {
            uint8_t byte = frame[1 + i / 2];
            uint32_t nibble = (i & 1) ? (byte & 15u) : (byte >> 4);
            if (hostAdpcmDecodeSample(coefficients, frame[0], nibble, &b1, &b2) != out[i]) std::abort();
        }
        if (a1 != b1 || a2 != b2) std::abort();
    }
    return 0;
}
