// The keyed float channel of every animated particle parameter: integer key frames in ascending
// order with one value each, interpolated linearly and held before the first and after the last
// key; and the 50-entry life tables sampled from channels.
#pragma once
#include <cstdint>

#include "mddiTypes.h"

class tColourChannel;

class tParticleFloatChannel {
public:
    // No keys.
    explicit tParticleFloatChannel(bool temp) : temp(temp) {}
    // Arrays of numFrames keys (frame 0, value 0) from the temporary allocator when temp is set,
    // else from the heap. No keys when the memory cannot be had.
    tParticleFloatChannel(int numFrames, bool temp);
    // A copy of from's keys in arrays of the chosen kind; a null source gives no keys.
    tParticleFloatChannel(const tParticleFloatChannel* from, bool temp);
    ~tParticleFloatChannel();
    tParticleFloatChannel(const tParticleFloatChannel&) = delete;
    tParticleFloatChannel& operator=(const tParticleFloatChannel&) = delete;

    // Sets the key count only: the arrays the channel holds (or is given next) must have room for
    // it.
    void SetNumFrames(int count) { numFrames = count; }
    // Take ownership of an array from the allocator matching temp and free the previous one.
    void SetFrames(int* array);
    void SetData(float* array);
    // Ignored outside keys 0 to numFrames - 1.
    void SetValueOnFrame(int key, int frame, float value);

    // The first value at or before the first key (and for one key), the last at or after the last
    // key, else the value interpolated between the two keys around the frame. 0 without keys.
    float GetValueOnFrame(float frame) const;
    // The largest value, never below 0 (0 without keys).
    float GetMaxValue() const;

    int GetNumFrames() const { return numFrames; }
    const int32_t* GetFrames() const { return frames; }
    const float* GetValues() const { return values; }
    bool IsTemporary() const { return temp; }

private:
    friend class tParticleChannelLoader;
    void FreeArrays();

    bool temp;
    int32_t numFrames = 0;
    int32_t* frames = nullptr;
    float* values = nullptr;
};

// Entry i of the table = the channel at frame i x span / count, for i = 0 to count - 1; every
// entry is `fallback` without a channel.
void m3dCalcFloatLookUpTable(const tParticleFloatChannel* channel, float* table, int count, float span, float fallback);
// The same for a colour channel (a channel without keys leaves the fallback).
void m3dCalcColourLookUpTable(tColourChannel* channel, mddiColour* table, int count, float span, mddiColour fallback);

// Replaces an owned channel, deleting the previous one.
inline void m3dReplaceChannel(tParticleFloatChannel*& slot, tParticleFloatChannel* channel) {
    if (slot == channel) return;
    delete slot;
    slot = channel;
}
