/*
 * Turns 4-bit ADPCM back into 16-bit samples by adding each scaled nibble to a prediction made
 * from the two samples before it. The frame decoder passes its 14 nibbles in order through the
 * single-sample decoder; both update the caller's history, so frames must be decoded in play
 * order.
 */
#include "adpcm.h"

namespace {

inline int16_t Clamp16(int64_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

}  // namespace

extern "C" {

int16_t hostAdpcmDecodeSample(const int16_t coefficients[16], uint8_t header, uint32_t nibble, int16_t* history1,
                              int16_t* history2) {
    const int pair = (header >> 4) & 7;
    const int scale = header & 15;
    int64_t n = static_cast<int64_t>(nibble & 15);
    if (n >= 8) n -= 16;
    // n << s << 11, written as a product so that negative values shift arithmetically.
    int64_t v = n * (int64_t{1} << scale) * 2048 + int64_t{coefficients[2 * pair]} * *history1 +
                int64_t{coefficients[2 * pair + 1]} * *history2 + 1024;
    // Header 0x01 and nibble 15 with zero history give -1 x 2 x 2048 + 1024 = -3072, which shifts
    // down to -2.
    int16_t sample = Clamp16(v >> 11);
    *history2 = *history1;
    *history1 = sample;
    return sample;
}

void hostAdpcmDecodeFrame(const uint8_t frame[8], const int16_t coefficients[16], int16_t* history1,
                          int16_t* history2, int16_t out[14]) {
    const uint8_t header = frame[0];
    for (unsigned int i = 0; i < HOST_ADPCM_FRAME_SAMPLES; ++i) {
        uint8_t b = frame[1 + i / 2];
        uint32_t nibble = (i & 1) ? (b & 15u) : (b >> 4);
        out[i] = hostAdpcmDecodeSample(coefficients, header, nibble, history1, history2);
    }
}

}  // extern "C"
