/*
 * Keeps key frames and their values in two parallel arrays and samples them at fractional frames.
 * The temporary flag given at construction picks the allocator for both arrays and is passed again
 * when they are freed. Sampling finds the gap around a frame and blends its two ends; the table
 * functions repeat that at evenly spaced frames.
 */
#include "tParticleFloatChannel.h"

#include <cstring>

#include "tColourChannel.h"
#include "tTimeIndex.h"

tParticleFloatChannel::tParticleFloatChannel(int count, bool temp) : temp(temp) {
    if (count <= 0) return;
    frames = static_cast<int32_t*>(m3d::AllocChannelArray(count, sizeof(int32_t), temp));
    values = static_cast<float*>(m3d::AllocChannelArray(count, sizeof(float), temp));
    if (!frames || !values) {
        FreeArrays();
        return;
    }
    // Set only once both arrays exist, so a failed allocation leaves a channel with no keys
    // instead of a count without storage.
    numFrames = count;
    std::memset(frames, 0, static_cast<std::size_t>(count) * sizeof(int32_t));
    std::memset(values, 0, static_cast<std::size_t>(count) * sizeof(float));
}

tParticleFloatChannel::tParticleFloatChannel(const tParticleFloatChannel* from, bool temp)
    : tParticleFloatChannel(from ? from->numFrames : 0, temp) {
    // Also the way out for a null source, which must not be read below.
    if (numFrames <= 0) return;
    std::memcpy(frames, from->frames, static_cast<std::size_t>(numFrames) * sizeof(int32_t));
    std::memcpy(values, from->values, static_cast<std::size_t>(numFrames) * sizeof(float));
}

tParticleFloatChannel::~tParticleFloatChannel() { FreeArrays(); }

void tParticleFloatChannel::FreeArrays() {
    m3d::FreeChannelArray(frames, temp);
    m3d::FreeChannelArray(values, temp);
    frames = nullptr;
    values = nullptr;
}

void tParticleFloatChannel::SetFrames(int* array) {
    m3d::FreeChannelArray(frames, temp);
    frames = array;
}

void tParticleFloatChannel::SetData(float* array) {
    m3d::FreeChannelArray(values, temp);
    values = array;
}

// Keys are not sorted here: callers must keep the frames ascending, since the search in
// GetValueOnFrame stops at the first key not below the frame.
void tParticleFloatChannel::SetValueOnFrame(int key, int frame, float value) {
    if (key < 0 || key >= numFrames || !frames || !values) return;
    frames[key] = frame;
    values[key] = value;
}

float tParticleFloatChannel::GetValueOnFrame(float frame) const {
    if (numFrames <= 0 || !frames || !values) return 0.0f;
    // Frames that are not numbers take the first value.
    if (numFrames == 1 || !(frame > static_cast<float>(frames[0]))) return values[0];
    const int last = numFrames - 1;
    if (frame >= static_cast<float>(frames[last])) return values[last];
    // With keys 0, 10, 20 and values 1, 3, 7, frame 15 stops at k = 2 and gives t = 0.5, so 5. The
    // last key needs no test, as frames at or after it have returned already.
    int k = 1;
    while (k < last && static_cast<float>(frames[k]) < frame) ++k;
    // frames[k - 1] < frame <= frames[k]: the gap is above 0. Worked in double, so that key frames
    // far apart neither overflow nor round to one value.
    const double from = frames[k - 1];
    const double t = (static_cast<double>(frame) - from) / (static_cast<double>(frames[k]) - from);
    return static_cast<float>(values[k - 1] + (static_cast<double>(values[k]) - values[k - 1]) * t);
}

float tParticleFloatChannel::GetMaxValue() const {
    float largest = 0.0f;
    for (int i = 0; i < numFrames && values; ++i)
        if (values[i] > largest) largest = values[i];
    return largest;
}

void m3dCalcFloatLookUpTable(const tParticleFloatChannel* channel, float* table, int count, float span, float fallback) {
    if (!table || count <= 0) return;
    // The span's end is not sampled: count 4 and span 100 give frames 0, 25, 50 and 75.
    for (int i = 0; i < count; ++i)
        table[i] = channel ? channel->GetValueOnFrame(static_cast<float>(i) * span / static_cast<float>(count)) : fallback;
}

void m3dCalcColourLookUpTable(tColourChannel* channel, mddiColour* table, int count, float span, mddiColour fallback) {
    if (!table || count <= 0) return;
    for (int i = 0; i < count; ++i) {
        // Written first, as GetValue may leave the entry untouched.
        table[i] = fallback;
        if (channel) channel->GetValue(static_cast<float>(i) * span / static_cast<float>(count), &table[i]);
    }
}
