/*
 * Samples rotation channels at a frame. The keyed channels ask timeIndex.Locate for a key k and a
 * fraction t: true means key k alone, false a mix of keys k and k + 1. The Euler channels work out
 * angles first and convert them for the quaternion and matrix getters, while the quaternion
 * channels start from the quaternion and give no angles. A constructor that gets no memory sets
 * the key count to 0, and the keyed getters test that count before they touch the arrays.
 */
#include "tRotationChannel.h"

#include <cstring>

namespace {

typedef OrvanicMathLibrary::Vector Vector;

// The three 16-bit forms of a packed word: x and y shifted up by 5, z by 6.
inline void Unpack(tKey3DOFAngle packed, uint16_t forms[3]) {
    // The shifts bring both resolutions to one unit: half a circle is 1024 in x or y and 512 in z,
    // and 1024 << 5 and 512 << 6 both give 32768.
    forms[0] = static_cast<uint16_t>((packed & 0x7FFu) << 5);
    forms[1] = static_cast<uint16_t>(((packed >> 11) & 0x7FFu) << 5);
    forms[2] = static_cast<uint16_t>(((packed >> 22) & 0x3FFu) << 6);
}

inline float AtKey(uint16_t form) { return tRotationChannel::ANGLE_UNIT * static_cast<float>(form); }

// The difference wraps at 65536 and is then read as signed, so a step is at most half a circle.
// From 65000 to 500 the start reads as -536 and the step as 1036; at t = 0.5 the result is -18
// units.
inline float Between(uint16_t from, uint16_t to, float t) {
    const float start = static_cast<float>(static_cast<int16_t>(from));
    const float step = static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(to - from)));
    return tRotationChannel::ANGLE_UNIT * (start + t * step);
}

// Indexed by a channel's component without a range test, so component must stay within 0 to 2.
float Vector::* const kComponents[3] = {&Vector::x, &Vector::y, &Vector::z};

}  // namespace

bool tRotationChannel::GetQuaternionAngles(float, Vector*) { return false; }

void tStaticEulerChannel::GetEuler(float, Vector* out) { *out = angles; }

bool tStaticEulerChannel::GetQuaternionAngles(float, Vector* out) {
    *out = angles;
    return true;
}

void tStaticEulerChannel::GetQuaternion(float, Quaternion* out) { out->BuildFromAngleYZX(angles.x, angles.y, angles.z); }

void tStaticEulerChannel::GetMatrix(float, Matrix* out) { out->FillRotateYZX(angles.x, angles.y, angles.z); }

void tStaticQuaternionChannel::GetEuler(float, Vector*) {}

void tStaticQuaternionChannel::GetQuaternion(float, Quaternion* out) { *out = value; }

void tStaticQuaternionChannel::GetMatrix(float, Matrix* out) { value.ConvertToMatrix(out); }

tEulerChannel3DOF::tEulerChannel3DOF(int count) : tDynamicRotationChannel(count) {
    // 1LL makes the sum 64 bits wide, so a count near INT_MAX does not overflow before the
    // allocation.
    values = static_cast<tKey3DOFAngle*>(m3d::AllocChannelArray(count + 1LL, sizeof(tKey3DOFAngle), false));
    if (!values || !timeIndex.GetFrames()) {
        DropKeys();
        return;
    }
    std::memset(values, 0, static_cast<std::size_t>(count + 1) * sizeof(tKey3DOFAngle));
}

tEulerChannel3DOF::tEulerChannel3DOF(const tEulerChannel3DOF* source) : tEulerChannel3DOF(source ? source->keyCount : 1) {
    // The delegated constructor has already allocated the arrays, so a key count of 0 here also
    // covers an allocation that failed.
    if (!source || keyCount <= 0) return;
    std::memcpy(timeIndex.GetFrames(), source->timeIndex.GetFrames(), static_cast<std::size_t>(keyCount + 1) * sizeof(uint16_t));
    std::memcpy(values, source->values, static_cast<std::size_t>(keyCount + 1) * sizeof(tKey3DOFAngle));
}

tEulerChannel3DOF::~tEulerChannel3DOF() { m3d::FreeChannelArray(values, false); }

void tEulerChannel3DOF::SetValue(int index, int frame, tKey3DOFAngle value) {
    if (index < 0 || index >= keyCount) return;
    timeIndex.GetFrames()[index] = static_cast<uint16_t>(frame);
    values[index] = value;
    // A mix from the last key reads the entry after it; the repeated value makes that step 0, so
    // the last angles hold.
    if (index == keyCount - 1) values[keyCount] = value;
}

void tEulerChannel3DOF::GetEuler(float frame, Vector* out) {
    if (keyCount <= 0) return;
    int k;
    float t;
    uint16_t a[3];
    if (timeIndex.Locate(frame, keyCount, &k, &t)) {
        Unpack(values[k], a);
        out->x = AtKey(a[0]);
        out->y = AtKey(a[1]);
        out->z = AtKey(a[2]);
        return;
    }
    uint16_t b[3];
    Unpack(values[k], a);
    Unpack(values[k + 1], b);
    out->x = Between(a[0], b[0], t);
    out->y = Between(a[1], b[1], t);
    out->z = Between(a[2], b[2], t);
}

void tEulerChannel3DOF::GetQuaternion(float frame, Quaternion* out) {
    if (keyCount <= 0) return;
    Vector angles;
    GetEuler(frame, &angles);
    out->BuildFromAngleYZX(angles.x, angles.y, angles.z);
}

bool tEulerChannel3DOF::GetQuaternionAngles(float frame, Vector* out) {
    if (keyCount <= 0) return false;
    GetEuler(frame, out);
    return true;
}

void tEulerChannel3DOF::GetMatrix(float frame, Matrix* out) {
    if (keyCount <= 0) return;
    Vector angles;
    GetEuler(frame, &angles);
    out->FillRotateYZX(angles.x, angles.y, angles.z);
}

tEulerChannel1DOF::tEulerChannel1DOF(int count) : tDynamicRotationChannel(count) {
    values = static_cast<uint16_t*>(m3d::AllocChannelArray(count + 1LL, sizeof(uint16_t), false));
    if (!values || !timeIndex.GetFrames()) {
        DropKeys();
        return;
    }
    std::memset(values, 0, static_cast<std::size_t>(count + 1) * sizeof(uint16_t));
}

tEulerChannel1DOF::~tEulerChannel1DOF() { m3d::FreeChannelArray(values, false); }

void tEulerChannel1DOF::GetEuler(float frame, Vector* out) {
    if (keyCount <= 0) return;
    // The constant goes in first, so that the keyed angle written at the end replaces its own
    // component.
    if (mode != 0) *out = constant;
    int k;
    float t;
    const float angle = timeIndex.Locate(frame, keyCount, &k, &t) ? AtKey(values[k]) : Between(values[k], values[k + 1], t);
    out->*kComponents[component] = angle;
}

void tEulerChannel1DOF::GetQuaternion(float frame, Quaternion* out) {
    if (keyCount <= 0) return;
    Vector angles;
    GetEuler(frame, &angles);
    out->BuildFromAngleYZX(angles.x, angles.y, angles.z);
}

bool tEulerChannel1DOF::GetQuaternionAngles(float frame, Vector* out) {
    if (keyCount <= 0) return false;
    // A local vector keeps the caller's old contents out of the two components that mode 0 leaves
    // unwritten, as in GetQuaternion.
    Vector angles;
    GetEuler(frame, &angles);
    *out = angles;
    return true;
}

void tEulerChannel1DOF::GetMatrix(float frame, Matrix* out) {
    if (keyCount <= 0) return;
    Vector angles;
    GetEuler(frame, &angles);
    out->FillRotateYZX(angles.x, angles.y, angles.z);
}

tQuaternionChannel::tQuaternionChannel(int count) : tDynamicRotationChannel(count) {
    values = static_cast<Quaternion*>(m3d::AllocChannelArray(count + 1LL, sizeof(Quaternion), false));
    if (!values || !timeIndex.GetFrames()) {
        DropKeys();
        return;
    }
    // Runs to count inclusive, so the end entry is a valid rotation too.
    for (int i = 0; i <= count; ++i) values[i].Identity();
}

tQuaternionChannel::~tQuaternionChannel() { m3d::FreeChannelArray(values, false); }

void tQuaternionChannel::GetEuler(float, Vector*) {}

void tQuaternionChannel::GetQuaternion(float frame, Quaternion* out) {
    if (keyCount <= 0) return;
    int k;
    float t;
    if (timeIndex.Locate(frame, keyCount, &k, &t)) *out = values[k];
    else out->Slerp(values[k], values[k + 1], t);
}

void tQuaternionChannel::GetMatrix(float frame, Matrix* out) {
    // Tested here as well, because GetQuaternion would leave q unwritten and the matrix would be
    // built from it.
    if (keyCount <= 0) return;
    Quaternion q;
    GetQuaternion(frame, &q);
    q.ConvertToMatrix(out);
}
