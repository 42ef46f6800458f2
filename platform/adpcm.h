// The DSP's 4-bit ADPCM, decoded in software: the host mixer plays it, the sound tools encode
// against it.
//
// Data comes in frames of 8 bytes: a header byte, whose high nibble selects one of 8 predictor
// coefficient pairs (only its low three bits count) and whose low nibble is the scale s, then 14
// signed four-bit values n, the high nibble of each byte first. Each sample is
//   clamp16(((n << s << 11) + c1 x yn1 + c2 x yn2 + 1024) >> 11)
// in 64-bit arithmetic, with (c1, c2) the selected pair (11 fractional bits) and yn1, yn2 the
// last two samples decoded; then yn2 takes yn1 and yn1 the new sample. Any bytes, coefficients
// and history are valid input.
#pragma once
#include <cstdint>

extern "C" {

#define HOST_ADPCM_FRAME_BYTES 8u
#define HOST_ADPCM_FRAME_SAMPLES 14u
#define HOST_ADPCM_FRAME_NIBBLES 16u

// Decodes one sample: the frame's header byte and the sample's four-bit value (0-15, read as
// signed) with the 16 coefficients (8 pairs); updates the history and returns the sample.
int16_t hostAdpcmDecodeSample(const int16_t coefficients[16], uint8_t header, uint32_t nibble, int16_t* history1,
                              int16_t* history2);

// Decodes one 8-byte frame into its 14 samples, going on from the history given and leaving it
// as the frame ends.
void hostAdpcmDecodeFrame(const uint8_t frame[8], const int16_t coefficients[16], int16_t* history1,
                          int16_t* history2, int16_t out[14]);

}  // extern "C"
