// Vector channels: three floats (x, y, z) sampled by frame: a constant vector, three keyed
// components, or one keyed component over a constant vector.
#pragma once
#include <cstdint>

#include "tTimeIndex.h"

struct tKey3DOF {
    float x;
    float y;
    float z;
};

class tVectorChannel {
public:
    virtual ~tVectorChannel() = default;
    // Writes the value at the frame into out[0..2] (x, y, z). A keyed channel without keys
    // writes nothing.
    virtual void GetValue(float frame, float* out) = 0;
};

class tStaticVectorChannel : public tVectorChannel {
public:
    tStaticVectorChannel(float x, float y, float z) : value{x, y, z} {}
    // The constant vector, whatever the frame.
    void GetValue(float frame, float* out) override;

private:
    tKey3DOF value;
};

class tDynamicVectorChannel : public tVectorChannel {
public:
    // A time index with room for keyCount + 1 frames.
    explicit tDynamicVectorChannel(int keyCount) : keyCount(keyCount), timeIndex(keyCount, false) {}
    int GetNumKeys() const { return keyCount; }
    const tTimeIndex& GetTimeIndex() const { return timeIndex; }

protected:
    // Called by constructors whose arrays could not be had: the channel keeps no keys.
    void DropKeys() { keyCount = 0; }

    int32_t keyCount;
    tTimeIndex timeIndex;
};

// x, y and z keyed together, interpolated linearly between keys.
class tVectorChannel3DOF : public tDynamicVectorChannel {
public:
    // keyCount keys at frame 0 with value (0, 0, 0), then the end entry.
    explicit tVectorChannel3DOF(int keyCount);
    // A deep copy; a null source gives one key at frame 0 with value (0, 0, 0).
    explicit tVectorChannel3DOF(const tVectorChannel3DOF* source);
    ~tVectorChannel3DOF() override;

    void GetValue(float frame, float* out) override;
    // Stores the key when 0 <= index < key count, else nothing. The last key's value is also the
    // end entry's.
    virtual void SetValue(int index, int frame, tKey3DOF value);

private:
    friend class tVectorChannelLoader;
    tKey3DOF* values = nullptr;  // keyCount + 1
};

// One component keyed. A mode other than 0 first writes the constant vector to all three
// components; with mode 0 the other two keep what the caller had in them.
class tVectorChannel1DOF : public tDynamicVectorChannel {
public:
    static constexpr int MODE_COMPONENT_ONLY = 0;

    // keyCount keys at frame 0 with value 0, mode 0, component 0 (x), constant vector (0, 0, 0).
    explicit tVectorChannel1DOF(int keyCount);
    ~tVectorChannel1DOF() override;

    void GetValue(float frame, float* out) override;

    int GetMode() const { return mode; }
    int GetComponent() const { return component; }
    const tKey3DOF& GetConstant() const { return constant; }

private:
    friend class tVectorChannelLoader;
    float* values = nullptr;  // keyCount + 1
    int32_t mode = MODE_COMPONENT_ONLY;
    tKey3DOF constant = {0.0f, 0.0f, 0.0f};
    int32_t component = 0;  // 0 x, 1 y, 2 z
};
