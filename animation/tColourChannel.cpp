/*
 * Evaluates a colour keyed over frames: the time index finds the key and the position between
 * keys, and the packed words found there are blended one byte at a time. Frames and colours are
 * parallel arrays sharing one index, each with an end entry after the last key. A key count of 0
 * marks a failed allocation, and GetValue then does nothing.
 */
#include "tColourChannel.h"

#include <cstring>

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

// One 8-bit component of a + t (b - a), truncated towards 0. Between two keys t lies in 0 to 1;
// gaps wider than the table and frames far past the keys take it outside, and the component is
// then held to 0 to 255.
inline uint32_t Mix(uint32_t a, uint32_t b, int shift, float t) {
    const float from = static_cast<float>((a >> shift) & 0xFFu);
    const float to = static_cast<float>((b >> shift) & 0xFFu);
    const float value = from + t * (to - from);
    uint32_t component = 0;
    // The range is tested before the cast because converting a float outside uint32_t is
    // undefined. From 200 to 100, t 0.25 gives 175 and t 3 gives -100, held to 0.
    if (value >= 255.0f) component = 255;
    else if (value > 0.0f) component = static_cast<uint32_t>(value);
    return component << shift;
}

}  // namespace

tColourChannel::tColourChannel(int count, bool temporary)
    : temporary(temporary), keyCount(count), timeIndex(count, temporary) {
    // The sum is taken in 64 bits, so the largest int count does not overflow.
    colours = static_cast<uint32_t*>(m3d::AllocChannelArray(count + 1LL, sizeof(uint32_t), temporary));
    if (!colours || !timeIndex.GetFrames()) {
        keyCount = 0;
        return;
    }
    std::memset(colours, 0, static_cast<std::size_t>(count) * sizeof(uint32_t));
    colours[count] = kWhite;
}

tColourChannel::tColourChannel(const tColourChannel* source, bool temporary)
    : tColourChannel(source ? source->keyCount : 1, temporary) {
    // Also covers a source without keys, whose arrays may be null.
    if (keyCount <= 0) return;
    if (!source) {
        colours[0] = kWhite;
        return;
    }
    std::memcpy(timeIndex.GetFrames(), source->timeIndex.GetFrames(), static_cast<std::size_t>(keyCount + 1) * sizeof(uint16_t));
    std::memcpy(colours, source->colours, static_cast<std::size_t>(keyCount + 1) * sizeof(uint32_t));
}

tColourChannel::~tColourChannel() { m3d::FreeChannelArray(colours, temporary); }

void tColourChannel::SetTime(int index, unsigned short frame) {
    if (index < 0 || index > keyCount || !colours) return;
    timeIndex.GetFrames()[index] = frame;
}

void tColourChannel::SetColour(int index, mddiColour* colour) {
    if (index < 0 || index > keyCount || !colours || !colour) return;
    colours[index] = colour->colour;
}

void tColourChannel::GetValue(float frame, mddiColour* out) {
    if (keyCount <= 0) return;
    int k;
    float t;
    if (timeIndex.Locate(frame, keyCount, &k, &t)) {
        out->colour = colours[k];
        return;
    }
    const uint32_t a = colours[k];
    // For the last key this is the end entry, which is why that entry carries a colour too.
    const uint32_t b = colours[k + 1];
    out->colour = 0xFF000000u | Mix(a, b, 16, t) | Mix(a, b, 8, t) | Mix(a, b, 0, t);
}
