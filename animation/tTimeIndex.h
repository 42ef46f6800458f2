// The key frames of a keyed channel: unsigned 16-bit frame numbers, strictly increasing from
// frame 0, at most 63 frames apart, followed by one end entry of frame 0xFFFF (the channel's
// value arrays repeat their last value there, so frames past the last key hold it). Sampling
// interpolates with a table of reciprocals of the gaps instead of a division.
#pragma once
#include <cstdint>
#include <limits>

class tTimeIndex {
public:
    static constexpr uint16_t END_FRAME = 0xFFFF;
    // Entry 0 is 0, entry i is 1 / i. Indexed by the gap modulo 64, so a gap of 64 holds the
    // earlier key's value.
    static const float ooTable[64];

    // Room for keyCount keys and the end entry, whose frame is set to END_FRAME; the key frames
    // are 0. With `temporary` the array comes from m3d::MallocTemp. When the memory cannot be had
    // (or the count is negative) there is no array: GetFrames() is null.
    tTimeIndex(int keyCount, bool temporary);
    virtual ~tTimeIndex();
    tTimeIndex(const tTimeIndex&) = delete;
    tTimeIndex& operator=(const tTimeIndex&) = delete;

    // The key at or before a whole frame of 0 or more (the last key for 0xFFFF and above): for
    // increasing frames the k with frames[k] <= frame < frames[k + 1]. A binary search over the
    // first keyCount entries; it reads nothing else and ends whatever the order of the frames
    // (with frames that do not increase the key found is wrong). A frame below the first key
    // gives key 0.
    int FindFirstKey(int frame, int keyCount) const {
        if (frame >= END_FRAME) return keyCount - 1;
        return Search(static_cast<uint16_t>(frame < 0 ? 0 : frame), keyCount);
    }

    // The interpolation fraction from key `index` (0) towards the next key (1).
    float FindFrameDelta(float frame, int index) const {
        const unsigned gap = static_cast<unsigned>(frames[index + 1] - frames[index]) & 63u;
        return (frame - static_cast<float>(frames[index])) * ooTable[gap];
    }

    // Where a channel of keyCount keys (1 or more) samples the frame: *key is the key at or
    // before it. True when the value is key *key's value as stored: the frame is exactly on that
    // key, or lies below the first key (negative frames and frames that are not numbers
    // included, which give the first key), or is infinite (the last key). Otherwise false, with
    // *t the fraction towards the next key.
    bool Locate(float frame, int keyCount, int* key, float* t) const {
        int k;
        if (frame >= 0.0f && frame < static_cast<float>(END_FRAME)) {
            k = Search(static_cast<uint16_t>(frame), keyCount);
        } else if (frame >= static_cast<float>(END_FRAME)) {
            k = keyCount - 1;
            // An infinite frame gives no fraction: the last key's value.
            if (frame > std::numeric_limits<float>::max()) {
                *key = k;
                return true;
            }
        } else {
            *key = 0;
            return true;
        }
        *key = k;
        const unsigned at = frames[k];
        const unsigned next = frames[k + 1];
        // Below the key found only when the frame lies below the first key.
        if (frame <= static_cast<float>(at)) return true;
        *t = (frame - static_cast<float>(at)) * ooTable[(next - at) & 63u];
        return false;
    }

    uint16_t* GetFrames() { return frames; }
    const uint16_t* GetFrames() const { return frames; }
    bool IsTemporary() const { return temporary; }

private:
    // The last of the first keyCount entries at or below the frame (0 when none is), for
    // increasing frames. Halving while more than four candidates are left, then counting the
    // few left without branches: the last halving steps are the ones the processor cannot
    // predict, and counting costs less than their mispredictions. Reads only the first keyCount
    // entries and returns one of them whatever their order.
    int Search(uint16_t frame, int keyCount) const {
        int lo = 0;  // frames[lo] <= frame, or lo is 0; the key lies in [lo, lo + length)
        int length = keyCount;
        while (length > 4) {
            const int half = length >> 1;
            if (frames[lo + half] <= frame) {
                lo += half;
                length -= half;
            } else {
                length = half;
            }
        }
        int k = lo;
        for (int i = 1; i < length; ++i) k += frames[lo + i] <= frame;
        return k;
    }

    bool temporary;
    uint16_t* frames;
};

namespace m3d {
// Allocations of count elements of `size` bytes for channel arrays: from m3d::MallocTemp when
// temporary, else from the heap. Null when the memory cannot be had or the size does not fit.
void* AllocChannelArray(long long count, unsigned int size, bool temporary);
void FreeChannelArray(void* array, bool temporary);
}  // namespace m3d
