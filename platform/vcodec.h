// Host stand-in for the console's movie codec library: the sequence set-up from a movie's video
// information, the work buffer, I, P and B picture decoding and the audio decoding of movie
// records. The bit streams are this project's own, lossless and integer only:
//
// - Pictures are planar: a luminance plane of width x height bytes, then the U and the V plane
//   of width/2 x height/2 each. Sizes are multiples of 16 up to 2,048, both sampling factors 2.
// - A picture is coded in 16 x 16 macroblocks in raster order, each four 8 x 8 luminance blocks
//   (upper left, upper right, lower left, lower right), then one U and one V block. Codes are
//   MSB first; numbers are Exp-Golomb codes (ue; se maps 1, 2, 3, 4 ... to 1, -1, 2, -2 ...).
// - Every 8 x 8 block has a prediction and one of three codes: `0` no residual (the prediction),
//   `10` 64 residuals (se, added modulo 256), `11` 64 raw bytes.
// - Intra prediction: each pixel from its decoded left (a), upper (b) and upper-left (c)
//   neighbours in its plane by the median predictor (the median of a, b and a + b - c); the
//   first line takes a, the first column b, the first pixel 128.
// - I pictures are all intra. A P macroblock starts with its mode (ue): 0 skip (the reference's
//   pixels in place), 1 motion (the vector as two se differences from the left neighbour's
//   vector, x then y, then the six blocks), 2 intra. A B macroblock: 0 older, 1 newer, 2 both
//   references ((a + b + 1) >> 1, the older vector first), 3 intra; each reference's vector is
//   coded against the left neighbour's vector of the same reference (zero when the neighbour
//   did not use it or at a line's start). Vectors are whole pixels up to 64 either way; chroma
//   takes the vector shifted right by one; pixels outside a reference repeat its edge.
// - Audio kind 0: big-endian 16-bit interleaved samples, copied as they are; other kinds give
//   silence.
//
// Nothing is allocated; no call reads past the payload or writes outside the output. A call
// returns false for a stream it refuses (the output then holds no picture). Tests steer and
// inspect the codec through vcodec_control.h.
#pragma once
#include <cstdint>

extern "C" {

#define HOST_VCODEC_VIDEO_INFO_BYTES 8u
#define HOST_VCODEC_AUDIO_STATE_BYTES 48u
#define HOST_VCODEC_MAX_SIZE 2048u
#define HOST_VCODEC_MAX_VECTOR 64

// The decoder's sequence object. The caller reads the picture size and the sampling factors.
struct HostVcodecSequence {
    uint32_t width;
    uint32_t height;
    uint32_t hSampling;
    uint32_t vSampling;
    void* workBuffer;  // set by hostVcodecSetBuffer
};

void hostVcodecInitDecoder(void);
// Reads the 8 bytes of video information: width and height (big-endian 16 bits each), then the
// horizontal and vertical sampling factors (8 bits each). False (and the object cleared) unless
// both factors are 2 and width and height are multiples of 16 from 16 to 2,048.
bool hostVcodecInitSeqObj(HostVcodecSequence* sequence, const void* videoInfo);
// Bytes of work buffer the sequence needs (its motion vectors); 0 for a cleared object.
uint32_t hostVcodecBuffSize(const HostVcodecSequence* sequence);
void hostVcodecSetBuffer(HostVcodecSequence* sequence, void* workBuffer);
// Bytes of one planar picture of the sequence.
uint32_t hostVcodecPictureBytes(const HostVcodecSequence* sequence);

// Each decodes `bytes` of payload into `output` (one planar picture); the references are planar
// pictures of the same sequence.
bool hostVcodecDecodeIpic(HostVcodecSequence* sequence, const void* payload, uint32_t bytes, void* output);
bool hostVcodecDecodePpic(HostVcodecSequence* sequence, const void* payload, uint32_t bytes, void* output,
                          const void* reference);
bool hostVcodecDecodeBpic(HostVcodecSequence* sequence, const void* payload, uint32_t bytes, void* output,
                          const void* older, const void* newer);

// Writes samples x channels 16-bit samples (big-endian, interleaved) into `output` of
// `capacity` bytes. False when channels are not 1 or 2, the samples do not fit the output, or
// (kind 0) the payload is shorter than they are. `state` (48 bytes) is the decoder's state
// between records.
bool hostVcodecAudioDecode(const void* payload, uint32_t bytes, void* output, uint32_t capacity, uint32_t channels,
                           uint32_t kind, uint32_t samples, void* state);

}  // extern "C"
