// Rotation channels, sampled by frame as Euler angles (radians, applied Y, then Z, then X), a
// quaternion or a rotation matrix: constant Euler angles or quaternion, three keyed angles packed
// in one word, one keyed angle over constant angles, or keyed quaternions.
//
// Keyed angles are 16-bit forms of the circle (unit 2 pi / 65536): exactly at a key a form reads
// unsigned (0 to 2 pi); between keys it reads signed (-pi to pi) and the step to the next key is
// the signed 16-bit difference, so the interpolation goes the short way round.
#pragma once
#include <cstdint>

#include "math/orvMathVector.h"
#include "tTimeIndex.h"

// Three angles in one word: bits 0-10 x and 11-21 y (unit 2 pi / 2048), 22-31 z (2 pi / 1024).
typedef uint32_t tKey3DOFAngle;

class tRotationChannel {
public:
    typedef OrvanicMathLibrary::Vector Vector;
    typedef OrvanicMathLibrary::Quaternion Quaternion;
    typedef OrvanicMathLibrary::Matrix Matrix;

    // Radians per unit of a 16-bit angle form.
    static constexpr float ANGLE_UNIT = 9.58738e-05f;

    virtual ~tRotationChannel() = default;
    // A keyed channel without keys writes nothing.
    virtual void GetEuler(float frame, Vector* out) = 0;
    virtual void GetQuaternion(float frame, Quaternion* out) = 0;
    // Writes the rotation into the upper 3 x 3 only.
    virtual void GetMatrix(float frame, Matrix* out) = 0;
    // The Euler angles GetQuaternion turns into its quaternion, for callers that convert many
    // rotations at once; false (nothing written) where GetQuaternion takes no angles.
    virtual bool GetQuaternionAngles(float frame, Vector* out);
};

class tStaticEulerChannel : public tRotationChannel {
public:
    tStaticEulerChannel(float x, float y, float z) : angles(x, y, z) {}
    void GetEuler(float frame, Vector* out) override;
    void GetQuaternion(float frame, Quaternion* out) override;
    void GetMatrix(float frame, Matrix* out) override;
    bool GetQuaternionAngles(float frame, Vector* out) override;

private:
    Vector angles;
};

class tStaticQuaternionChannel : public tRotationChannel {
public:
    explicit tStaticQuaternionChannel(const Quaternion& q) : value(q) {}
    // Writes nothing: the output keeps its contents.
    void GetEuler(float frame, Vector* out) override;
    void GetQuaternion(float frame, Quaternion* out) override;
    void GetMatrix(float frame, Matrix* out) override;

private:
    Quaternion value;
};

class tDynamicRotationChannel : public tRotationChannel {
public:
    explicit tDynamicRotationChannel(int keyCount) : keyCount(keyCount), timeIndex(keyCount, false) {}
    int GetNumKeys() const { return keyCount; }
    const tTimeIndex& GetTimeIndex() const { return timeIndex; }

protected:
    void DropKeys() { keyCount = 0; }

    int32_t keyCount;
    tTimeIndex timeIndex;
};

class tEulerChannel3DOF : public tDynamicRotationChannel {
public:
    // keyCount keys at frame 0 with the packed value 0, then the end entry.
    explicit tEulerChannel3DOF(int keyCount);
    // A deep copy; a null source gives one key at frame 0 with the packed value 0.
    explicit tEulerChannel3DOF(const tEulerChannel3DOF* source);
    ~tEulerChannel3DOF() override;

    void GetEuler(float frame, Vector* out) override;
    void GetQuaternion(float frame, Quaternion* out) override;
    void GetMatrix(float frame, Matrix* out) override;
    bool GetQuaternionAngles(float frame, Vector* out) override;
    // Stores the key when 0 <= index < key count, else nothing. The last key's value is also the
    // end entry's.
    virtual void SetValue(int index, int frame, tKey3DOFAngle value);

private:
    friend class tRotationChannelLoader;
    tKey3DOFAngle* values = nullptr;  // keyCount + 1
};

// One angle keyed (16-bit forms). A mode other than 0 first writes the constant angles to all
// three components; with mode 0 GetEuler leaves the other two as the caller had them, and the
// quaternion and matrix take them as 0.
class tEulerChannel1DOF : public tDynamicRotationChannel {
public:
    explicit tEulerChannel1DOF(int keyCount);
    ~tEulerChannel1DOF() override;

    void GetEuler(float frame, Vector* out) override;
    void GetQuaternion(float frame, Quaternion* out) override;
    void GetMatrix(float frame, Matrix* out) override;
    bool GetQuaternionAngles(float frame, Vector* out) override;

    int GetMode() const { return mode; }
    int GetComponent() const { return component; }

private:
    friend class tRotationChannelLoader;
    uint16_t* values = nullptr;  // keyCount + 1
    int32_t mode = 0;
    Vector constant;             // radians
    int32_t component = 0;       // 0 x, 1 y, 2 z
};

// Keyed quaternions, spherically interpolated between keys.
class tQuaternionChannel : public tDynamicRotationChannel {
public:
    explicit tQuaternionChannel(int keyCount);
    ~tQuaternionChannel() override;

    // Writes nothing: the output keeps its contents.
    void GetEuler(float frame, Vector* out) override;
    void GetQuaternion(float frame, Quaternion* out) override;
    void GetMatrix(float frame, Matrix* out) override;

private:
    friend class tRotationChannelLoader;
    Quaternion* values = nullptr;  // keyCount + 1
};
