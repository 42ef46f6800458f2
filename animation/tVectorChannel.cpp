/*
 * Samples three-component values at a frame, either fixed or interpolated between keys. The keyed
 * channels pair the time index with a value array of the same length, one entry more than the
 * keys. Locate picks the key and fraction, and GetValue then returns the stored value or blends it
 * with the next entry. A channel without keys leaves the output untouched.
 */
#include "tVectorChannel.h"

#include <cstring>

void tStaticVectorChannel::GetValue(float, float* out) {
    out[0] = value.x;
    out[1] = value.y;
    out[2] = value.z;
}

tVectorChannel3DOF::tVectorChannel3DOF(int count) : tDynamicVectorChannel(count) {
    values = static_cast<tKey3DOF*>(m3d::AllocChannelArray(count + 1LL, sizeof(tKey3DOF), false));
    // Both arrays are needed, so if either is missing the keys are dropped and sampling stops at
    // its key count test.
    if (!values || !timeIndex.GetFrames()) {
        DropKeys();
        return;
    }
    std::memset(values, 0, static_cast<std::size_t>(count + 1) * sizeof(tKey3DOF));
}

tVectorChannel3DOF::tVectorChannel3DOF(const tVectorChannel3DOF* source)
    : tVectorChannel3DOF(source ? source->keyCount : 1) {
    // A null source leaves the single zeroed key made by the delegated constructor.
    if (!source || keyCount <= 0) return;
    // The end entry is copied too, in both arrays, so the copy also holds its last value.
    std::memcpy(timeIndex.GetFrames(), source->timeIndex.GetFrames(), static_cast<std::size_t>(keyCount + 1) * sizeof(uint16_t));
    std::memcpy(values, source->values, static_cast<std::size_t>(keyCount + 1) * sizeof(tKey3DOF));
}

tVectorChannel3DOF::~tVectorChannel3DOF() { m3d::FreeChannelArray(values, false); }

void tVectorChannel3DOF::GetValue(float frame, float* out) {
    if (keyCount <= 0) return;
    int k;
    float t;
    if (timeIndex.Locate(frame, keyCount, &k, &t)) {
        out[0] = values[k].x;
        out[1] = values[k].y;
        out[2] = values[k].z;
        return;
    }
    // With x = 2 at frame 10 and x = 6 at frame 14, frame 11 gives t = 0.25 and x = 2 + 0.25 x 4 =
    // 3. Past the last key both values are equal, so t has no effect.
    const tKey3DOF& a = values[k];
    const tKey3DOF& b = values[k + 1];
    out[0] = a.x + t * (b.x - a.x);
    out[1] = a.y + t * (b.y - a.y);
    out[2] = a.z + t * (b.z - a.z);
}

void tVectorChannel3DOF::SetValue(int index, int frame, tKey3DOF value) {
    if (index < 0 || index >= keyCount) return;
    timeIndex.GetFrames()[index] = static_cast<uint16_t>(frame);
    values[index] = value;
    // Repeats the last key's value in the end entry, which GetValue blends towards after that key.
    if (index == keyCount - 1) values[keyCount] = value;
}

tVectorChannel1DOF::tVectorChannel1DOF(int count) : tDynamicVectorChannel(count) {
    values = static_cast<float*>(m3d::AllocChannelArray(count + 1LL, sizeof(float), false));
    if (!values || !timeIndex.GetFrames()) {
        DropKeys();
        return;
    }
    std::memset(values, 0, static_cast<std::size_t>(count + 1) * sizeof(float));
}

tVectorChannel1DOF::~tVectorChannel1DOF() { m3d::FreeChannelArray(values, false); }

void tVectorChannel1DOF::GetValue(float frame, float* out) {
    if (keyCount <= 0) return;
    // In component-only mode the other two outputs keep what the caller had in them.
    if (mode != MODE_COMPONENT_ONLY) {
        out[0] = constant.x;
        out[1] = constant.y;
        out[2] = constant.z;
    }
    int k;
    float t;
    float value;
    if (timeIndex.Locate(frame, keyCount, &k, &t)) value = values[k];
    else value = values[k] + t * (values[k + 1] - values[k]);
    // Written after the constant, so the animated component replaces the constant's own.
    out[component] = value;
}
