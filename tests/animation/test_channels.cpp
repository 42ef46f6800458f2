// Keyed channels built in code: key search and interpolation, Euler angles the short way round,
// colours, entities and visibility frames, copies, temporary memory, and frames and keys outside
// the search's domain.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "m3dTempAlloc.h"
#include "tColourChannel.h"
#include "tEntityChannel.h"
#include "tRotationChannel.h"
#include "tVectorChannel.h"
#include "tVisibilityChannel.h"

namespace {

typedef OrvanicMathLibrary::Vector Vector;
typedef OrvanicMathLibrary::Quaternion Quaternion;
typedef OrvanicMathLibrary::Matrix Matrix;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTwoPi = 6.28318530718f;

struct Vec3 {
    float v[3];
};

Vec3 Sample(tVectorChannel& channel, float frame, Vec3 start = {{-7.0f, -7.0f, -7.0f}}) {
    channel.GetValue(frame, start.v);
    return start;
}

// A 3DOF vector channel with keys (frame, x, y, z).
std::unique_ptr<tVectorChannel3DOF> Vectors(std::initializer_list<std::pair<int, tKey3DOF>> keys) {
    auto channel = std::make_unique<tVectorChannel3DOF>(static_cast<int>(keys.size()));
    int i = 0;
    for (const auto& [frame, value] : keys) channel->SetValue(i++, frame, value);
    return channel;
}

void ExpectVec(const Vec3& got, float x, float y, float z) {
    EXPECT_FLOAT_EQ(got.v[0], x);
    EXPECT_FLOAT_EQ(got.v[1], y);
    EXPECT_FLOAT_EQ(got.v[2], z);
}

TEST(VectorChannel, LinearBetweenKeysAndHeldPastTheLast) {
    auto c = Vectors({{0, {0, 0, 0}}, {10, {10, 20, 30}}});
    struct Case {
        float frame, x, y, z;
    } cases[] = {
        {0, 0, 0, 0},       {5, 5, 10, 15},      {2.5f, 2.5f, 5, 7.5f}, {10, 10, 20, 30},
        {200, 10, 20, 30},  {70000, 10, 20, 30}, {1e30f, 10, 20, 30},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.frame);
        ExpectVec(Sample(*c, k.frame), k.x, k.y, k.z);
    }
}

TEST(VectorChannel, AGapOf64HoldsTheFirstKey) {
    auto c = Vectors({{0, {1, 2, 3}}, {64, {10, 20, 30}}});
    for (float frame : {0.0f, 1.0f, 31.5f, 63.0f, 63.99f}) ExpectVec(Sample(*c, frame), 1, 2, 3);
    ExpectVec(Sample(*c, 64.0f), 10, 20, 30);
}

TEST(VectorChannel, ManyKeysFindTheirInterval) {
    // Keys every 3 frames, x = frame: any frame in range samples to itself.
    tVectorChannel3DOF c(200);
    for (int i = 0; i < 200; ++i) c.SetValue(i, 3 * i, {3.0f * i, 0.0f, 1.0f});
    for (float frame = 0.0f; frame <= 597.0f; frame += 0.75f) EXPECT_NEAR(Sample(c, frame).v[0], frame, 1e-3f) << frame;
    EXPECT_FLOAT_EQ(Sample(c, 650.0f).v[0], 597.0f);
}

TEST(VectorChannel, SetValueOutsideTheKeysIsIgnored) {
    auto c = Vectors({{0, {1, 1, 1}}, {4, {2, 2, 2}}});
    c->SetValue(-1, 2, {9, 9, 9});
    c->SetValue(2, 2, {9, 9, 9});
    ExpectVec(Sample(*c, 2.0f), 1.5f, 1.5f, 1.5f);
    ExpectVec(Sample(*c, 100.0f), 2, 2, 2);
}

TEST(VectorChannel, CopiesAreDeep) {
    auto c = Vectors({{0, {0, 0, 0}}, {10, {10, 20, 30}}});
    tVectorChannel3DOF copy(c.get());
    c->SetValue(1, 10, {1, 1, 1});
    EXPECT_EQ(copy.GetNumKeys(), 2);
    ExpectVec(Sample(copy, 5.0f), 5, 10, 15);
    ExpectVec(Sample(copy, 80.0f), 10, 20, 30);
    tVectorChannel3DOF empty(static_cast<const tVectorChannel3DOF*>(nullptr));
    EXPECT_EQ(empty.GetNumKeys(), 1);
    EXPECT_EQ(empty.GetTimeIndex().GetFrames()[0], 0);
    EXPECT_EQ(empty.GetTimeIndex().GetFrames()[1], 0xFFFF);
    ExpectVec(Sample(empty, 3.0f), 0, 0, 0);
}

TEST(VectorChannel, StaticGivesItsVector) {
    tStaticVectorChannel c(1, 2, 3);
    ExpectVec(Sample(c, 0.0f), 1, 2, 3);
    ExpectVec(Sample(c, kNaN), 1, 2, 3);
}

// Frames below the first key, negative frames and frames that are not numbers give the first
// key's value; a channel without keys writes nothing; key frames that do not increase give some
// key's value, within the arrays (AddressSanitizer watches the reads).
TEST(VectorChannel, FramesAndKeysOutsideTheDomain) {
    auto late = Vectors({{5, {1, 2, 3}}, {10, {2, 4, 6}}});
    for (float frame : {4.0f, 0.0f, -3.0f, -kInf, kNaN}) ExpectVec(Sample(*late, frame), 1, 2, 3);
    ExpectVec(Sample(*late, kInf), 2, 4, 6);

    tVectorChannel3DOF none(0);
    ExpectVec(Sample(none, 3.0f), -7, -7, -7);
    tVectorChannel3DOF negative(-5);
    EXPECT_EQ(negative.GetNumKeys(), 0);
    ExpectVec(Sample(negative, 3.0f), -7, -7, -7);

    const std::vector<std::vector<int>> orders = {
        {0, 40, 20, 10, 5}, {30, 20, 10, 0}, {0, 0, 0, 0}, {0, 7, 7, 7, 3}, {0, 65535, 2, 1}, {9, 9}};
    for (const auto& frames : orders) {
        tVectorChannel3DOF c(static_cast<int>(frames.size()));
        for (size_t i = 0; i < frames.size(); ++i) c.SetValue(static_cast<int>(i), frames[i], {1, 2, 3});
        for (float frame = -1.0f; frame < 70.0f; frame += 0.5f) {
            Vec3 v = Sample(c, frame);
            for (float component : v.v) EXPECT_TRUE(std::isfinite(component)) << frame;
        }
    }
}

TEST(TimeIndex, SearchAndDelta) {
    tTimeIndex index(4, false);
    uint16_t* f = index.GetFrames();
    f[0] = 0;
    f[1] = 10;
    f[2] = 20;
    f[3] = 40;
    EXPECT_EQ(f[4], 0xFFFF);
    struct Case {
        int frame, key;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {39, 2}, {40, 3}, {65534, 3}, {65535, 3}, {99999, 3}};
    for (const Case& k : cases) EXPECT_EQ(index.FindFirstKey(k.frame, 4), k.key) << k.frame;
    EXPECT_FLOAT_EQ(index.FindFrameDelta(15.0f, 1), 0.5f);
    EXPECT_FLOAT_EQ(index.FindFrameDelta(25.0f, 2), 0.25f);
    EXPECT_EQ(tTimeIndex::ooTable[0], 0.0f);
    EXPECT_FLOAT_EQ(tTimeIndex::ooTable[7], 1.0f / 7.0f);
}

Vector Euler(tRotationChannel& c, float frame, Vector start = Vector(-7, -7, -7)) {
    c.GetEuler(frame, &start);
    return start;
}

tKey3DOFAngle Pack(unsigned x, unsigned y, unsigned z) { return x | (y << 11) | (z << 22); }

TEST(EulerChannel, PackedAnglesGoTheShortWayRound) {
    tEulerChannel3DOF c(2);
    // x from just below 2 pi to just above 0; y and z as the widest fields allow.
    c.SetValue(0, 0, Pack(2040, 1024, 512));
    c.SetValue(1, 10, Pack(8, 1024, 1023));
    const float unit = tRotationChannel::ANGLE_UNIT;
    Vector first = Euler(c, 0.0f);
    EXPECT_FLOAT_EQ(first.x, 2040 * 32 * unit);
    EXPECT_NEAR(first.x, kTwoPi, 0.03f);
    EXPECT_FLOAT_EQ(first.y, 1024 * 32 * unit);  // pi
    EXPECT_FLOAT_EQ(first.z, 512 * 64 * unit);
    EXPECT_FLOAT_EQ(Euler(c, 10.0f).x, 8 * 32 * unit);
    // Between the keys x runs from -256 to 256 units: through 0, not back round the circle.
    EXPECT_FLOAT_EQ(Euler(c, 2.5f).x, -128 * unit);
    EXPECT_NEAR(Euler(c, 5.0f).x, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(Euler(c, 7.5f).x, 128 * unit);
    // y reads signed between keys: pi becomes -pi.
    EXPECT_FLOAT_EQ(Euler(c, 5.0f).y, -32768 * unit);
    // z from 32768 to 65472 units (signed -32768 to -64): a step of +32704.
    EXPECT_FLOAT_EQ(Euler(c, 5.0f).z, (-32768 + 0.5f * 32704) * unit);
}

TEST(EulerChannel, QuaternionAndMatrixFollowTheAngles) {
    tEulerChannel3DOF c(2);
    c.SetValue(0, 0, Pack(256, 512, 128));
    c.SetValue(1, 20, Pack(300, 100, 200));
    for (float frame : {0.0f, 7.0f, 20.0f, 33.0f}) {
        Vector e = Euler(c, frame);
        Quaternion q, expectedQ;
        c.GetQuaternion(frame, &q);
        expectedQ.BuildFromAngleYZX(e.x, e.y, e.z);
        EXPECT_FLOAT_EQ(q.w, expectedQ.w);
        EXPECT_FLOAT_EQ(q.x, expectedQ.x);
        Matrix m = OrvanicMathLibrary::identity, expectedM = OrvanicMathLibrary::identity;
        m.m[12] = 5.0f;
        c.GetMatrix(frame, &m);
        expectedM.FillRotateYZX(e.x, e.y, e.z);
        for (int i = 0; i < 11; ++i) EXPECT_FLOAT_EQ(m.m[i], expectedM.m[i]) << i;
        EXPECT_EQ(m.m[12], 5.0f);  // only the rotation is written
    }
    tEulerChannel3DOF copy(&c);
    EXPECT_FLOAT_EQ(Euler(copy, 7.0f).x, Euler(c, 7.0f).x);
    tEulerChannel3DOF empty(static_cast<const tEulerChannel3DOF*>(nullptr));
    EXPECT_EQ(Euler(empty, 4.0f).x, 0.0f);
}

TEST(EulerChannel, StaticChannels) {
    tStaticEulerChannel e(0.1f, 0.2f, 0.3f);
    Vector v = Euler(e, 99.0f);
    EXPECT_EQ(v.x, 0.1f);
    EXPECT_EQ(v.z, 0.3f);
    Quaternion q, expected;
    e.GetQuaternion(0.0f, &q);
    expected.BuildFromAngleYZX(0.1f, 0.2f, 0.3f);
    EXPECT_FLOAT_EQ(q.y, expected.y);

    tStaticQuaternionChannel s(Quaternion(1, 0, 0, 0));
    v = Euler(s, 1.0f);  // leaves the vector
    EXPECT_EQ(v.x, -7.0f);
    EXPECT_EQ(v.y, -7.0f);
    Matrix m;
    s.GetMatrix(0.0f, &m);
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    EXPECT_FLOAT_EQ(m.m[1], 0.0f);
}

TEST(EulerChannel, WithoutKeysNothingIsWritten) {
    tEulerChannel3DOF none(0);
    EXPECT_EQ(Euler(none, 2.0f).x, -7.0f);
    Quaternion q(2, 2, 2, 2);
    none.GetQuaternion(2.0f, &q);
    EXPECT_EQ(q.w, 2.0f);
    tQuaternionChannel quats(0);
    quats.GetQuaternion(2.0f, &q);
    EXPECT_EQ(q.w, 2.0f);
}

mddiColour Colour(tColourChannel& c, float frame) {
    mddiColour out(0x12345678u);
    c.GetValue(frame, &out);
    return out;
}

TEST(ColourChannel, InterpolatesRedGreenBlueAndKeepsAlphaOnlyAtKeys) {
    tColourChannel c(2, false);
    mddiColour first(0xFF0000FFu), second(0x80FF0000u);
    c.SetTime(0, 0);
    c.SetColour(0, &first);
    c.SetTime(1, 2);
    c.SetColour(1, &second);
    EXPECT_EQ(Colour(c, 0.0f).colour, 0xFF0000FFu);
    EXPECT_EQ(Colour(c, 2.0f).colour, 0x80FF0000u);
    EXPECT_EQ(Colour(c, 1.0f).colour, 0xFF7F007Fu);
    // The end entry of a channel built in code is white: frames past the last key move towards it
    // (by 1/61 of the way a frame here, the gap to 0xFFFF being 61 modulo 64).
    EXPECT_EQ(Colour(c, 3.0f).colour, 0xFFFF0404u);
    // Set to the last key's colour (as the loader does), frames past it hold it with alpha 255.
    c.SetColour(2, &second);
    EXPECT_EQ(Colour(c, 3.0f).colour, 0xFFFF0000u);
    EXPECT_EQ(Colour(c, 1e30f).colour, 0xFFFF0000u);
    // Entries outside the arrays are not written.
    mddiColour stray(0x11111111u);
    c.SetColour(3, &stray);
    c.SetColour(-1, &stray);
    c.SetTime(3, 1);
    EXPECT_EQ(Colour(c, 1.0f).colour, 0xFF7F007Fu);
}

TEST(ColourChannel, CopiesAndDefaults) {
    tColourChannel c(1, false);
    mddiColour red(0xFFFF0000u);
    c.SetColour(0, &red);
    EXPECT_EQ(Colour(c, 0.0f).colour, 0xFFFF0000u);
    tColourChannel copy(&c, false);
    EXPECT_EQ(copy.GetNumKeys(), 1);
    EXPECT_EQ(Colour(copy, 0.0f).colour, 0xFFFF0000u);
    tColourChannel white(static_cast<const tColourChannel*>(nullptr), false);
    EXPECT_EQ(white.GetNumKeys(), 1);
    EXPECT_EQ(Colour(white, 0.0f).colour, 0xFFFFFFFFu);
    EXPECT_EQ(Colour(white, 30.0f).colour, 0xFFFFFFFFu);
    tColourChannel none(0, false);
    EXPECT_EQ(Colour(none, 1.0f).colour, 0x12345678u);
}

// Channels in temporary memory take and give back their arrays through the installed hooks.
struct TempCounts {
    static inline std::vector<void*> live;
    static inline int mallocs = 0;
    static inline int frees = 0;
    static void* Malloc(unsigned long size) {
        ++mallocs;
        void* block = m3d::MallocUsingNew(size);
        live.push_back(block);
        return block;
    }
    static void Free(void* block) {
        ++frees;
        std::erase(live, block);
        m3d::FreeUsingDelete(block);
    }
};

TEST(ColourChannel, TemporaryMemoryGoesBackThroughFreeTemp) {
    TempCounts::live.clear();
    TempCounts::mallocs = TempCounts::frees = 0;
    m3d::SetTempAlloc(TempCounts::Malloc, TempCounts::Free);
    {
        tColourChannel heap(3, false);
        EXPECT_EQ(TempCounts::mallocs, 0);
        EXPECT_FALSE(heap.IsTemporary());
        tColourChannel temp(3, true);
        EXPECT_TRUE(temp.IsTemporary());
        EXPECT_TRUE(temp.GetTimeIndex().IsTemporary());
        EXPECT_EQ(TempCounts::mallocs, 2);  // the frames and the colours
        tColourChannel copy(&heap, true);
        EXPECT_EQ(TempCounts::mallocs, 4);
        tColourChannel heapCopy(&temp, false);
        EXPECT_EQ(TempCounts::mallocs, 4);
        EXPECT_EQ(TempCounts::frees, 0);
    }
    EXPECT_EQ(TempCounts::frees, 4);
    EXPECT_TRUE(TempCounts::live.empty());
    // A hook that fails leaves a channel without keys, which samples nothing.
    m3d::SetTempAlloc([](unsigned long) -> void* { return nullptr; }, TempCounts::Free);
    {
        tColourChannel failed(3, true);
        EXPECT_EQ(failed.GetNumKeys(), 0);
        EXPECT_EQ(Colour(failed, 1.0f).colour, 0x12345678u);
        mddiColour red(0xFFFF0000u);
        failed.SetColour(0, &red);
        failed.SetTime(0, 1);
    }
    m3d::SetTempAlloc(nullptr, nullptr);
}

struct Named : tEntity {};

TEST(EntityChannel, NoEntityWithoutKeys) {
    tEntityChannel none(0);
    Named n;
    tEntity* out = &n;
    none.GetValue(3.0f, &out);
    EXPECT_EQ(out, &n);
}

TEST(VisibilityChannel, FramesAndStartState) {
    tVisibilityChannel v;
    EXPECT_EQ(v.GetNodeUID(), 0u);
    EXPECT_EQ(v.GetStartState(), 1);
    EXPECT_EQ(v.GetNumFrames(), 0u);
    v.SetStartState(0);
    EXPECT_EQ(v.GetStartState(), 0);
    v.SetStartState(-3);
    EXPECT_EQ(v.GetStartState(), 1);
    v.SetNodeUID(0x1234);
    EXPECT_EQ(v.GetNodeUID(), 0x1234u);
    v.SetNumFrames(3);
    v.SetFrameData(0, 4);
    v.SetFrameData(2, 9);
    v.SetFrameData(3, 99);  // outside: ignored
    EXPECT_EQ(v.GetFrameData(0), 4u);
    EXPECT_EQ(v.GetFrameData(1), 0u);
    EXPECT_EQ(v.GetFrameData(2), 9u);
    EXPECT_EQ(v.GetFrameData(3), 0u);
    v.SetNumFrames(1);
    EXPECT_EQ(v.GetFrameData(0), 0u);
}

}  // namespace
