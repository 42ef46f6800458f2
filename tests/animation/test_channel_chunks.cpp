// Channels read from their chunks in both byte orders: every channel kind, the joint-channel
// wrapper, temporary memory, and chunks that are refused with a warning.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "chunk_fixture.h"
#include "engine/report_capture.h"
#include "m3dTempAlloc.h"
#include "tChannelLoader.h"
#include "tInventory.h"

namespace {

using namespace chunk_test;
typedef OrvanicMathLibrary::Vector Vector;
typedef OrvanicMathLibrary::Quaternion Quaternion;

struct Vec3 {
    float v[3];
};

// The components start at -7, a value no test channel produces, so one the channel does not write
// still reads -7. A channel driving y alone therefore samples as (-7, 2, -7).
Vec3 Sample(tVectorChannel& c, float frame) {
    Vec3 out = {{-7.0f, -7.0f, -7.0f}};
    c.GetValue(frame, out.v);
    return out;
}

// The -7 start works as in Sample: a rotation channel that has no Euler angles to give leaves all
// three at -7, and a mode 0 channel leaves two of them.
Vector Euler(tRotationChannel& c, float frame) {
    Vector out(-7.0f, -7.0f, -7.0f);
    c.GetEuler(frame, &out);
    return out;
}

// LoadChannel reads a bare channel chunk; the loader's Load expects the joint wrapper around it
// and is used in JointChannelWrapper. The loader can live on this stack frame because the channel
// is handed out through the returned pointer, which is null when the chunk is refused.
std::unique_ptr<tVectorChannel> LoadVector(const SceneChunk& chunk, ByteOrder order) {
    tVectorChannelLoader loader;
    return LoadOne<tVectorChannel>(chunk, order, [&](tChunkFile& f) { return loader.LoadChannel(&f); });
}

std::unique_ptr<tRotationChannel> LoadRotation(const SceneChunk& chunk, ByteOrder order) {
    tRotationChannelLoader loader;
    return LoadOne<tRotationChannel>(chunk, order, [&](tChunkFile& f) { return loader.LoadChannel(&f); });
}

// The comparison allows a few units in the last place, so interpolated values need not match to
// the bit.
void ExpectVec(const Vec3& got, float x, float y, float z) {
    EXPECT_FLOAT_EQ(got.v[0], x);
    EXPECT_FLOAT_EQ(got.v[1], y);
    EXPECT_FLOAT_EQ(got.v[2], z);
}

// The parameter is the byte order the chunk is written in. Each TEST_P body runs once per entry of
// kOrders and has to give the same samples in all of them.
class ChannelChunks : public ::testing::TestWithParam<ByteOrder> {};

TEST_P(ChannelChunks, Vector3DOF) {
    auto c = LoadVector(Vector3DOF({{0, {0, 0, 0}}, {10, {10, 20, 30}}}), GetParam());
    ASSERT_TRUE(c);
    // Frame 5 is halfway between the keys at 0 and 10, so each component is half of the second
    // key.
    ExpectVec(Sample(*c, 5), 5, 10, 15);
    ExpectVec(Sample(*c, 10), 10, 20, 30);
    ExpectVec(Sample(*c, 200), 10, 20, 30);
    // 70000 does not fit the 16 bits of a stored key frame. It has to hold the last key and not
    // wrap round to 70000 - 65536 = 4464 or to an earlier interval.
    ExpectVec(Sample(*c, 70000), 10, 20, 30);
    // A gap of exactly 64 frames is a special case: the gap picks its reciprocal modulo 64, and
    // entry 0 of that table is 0. The factor stays 0, so the first key holds right up to the
    // second.
    auto gap = LoadVector(Vector3DOF({{0, {1, 2, 3}}, {64, {10, 20, 30}}}), GetParam());
    ASSERT_TRUE(gap);
    for (float frame : {0.0f, 17.0f, 63.99f}) ExpectVec(Sample(*gap, frame), 1, 2, 3);
}

TEST_P(ChannelChunks, Vector1DOFModes) {
    // Mode 0 writes only its component.
    auto onlyY = LoadVector(Vector1DOF(1, 0, {}, {{0, 0.0f}, {4, 8.0f}}), GetParam());
    ASSERT_TRUE(onlyY);
    // One frame into a gap of four is a quarter of the way from 0 to 8, which gives 2.
    ExpectVec(Sample(*onlyY, 1), -7, 2, -7);
    // Mode 3 carries its constant vector.
    auto constant = LoadVector(Vector1DOF(2, 3, {1, 2, 3}, {{0, 5.0f}, {2, 7.0f}}), GetParam());
    ASSERT_TRUE(constant);
    // Component 2 is keyed, so its constant 3 is replaced by the midpoint of 5 and 7. The
    // constants 1 and 2 pass through.
    ExpectVec(Sample(*constant, 1), 1, 2, 6);
    ExpectVec(Sample(*constant, 9), 1, 2, 7);
    // Mode 2 has none in the file (its frames follow the mode): the other components are 0.
    SceneChunk mode2 = Vector1DOF(0, 2, {}, {{0, 4.0f}, {10, 14.0f}});
    // The last two terms are two 16-bit frames and two 32-bit values. A constant vector written by
    // mistake would add 12 bytes and break the sum.
    EXPECT_EQ(mode2.DataLength(), 12u + 12u + 2 * 2u + 2 * 4u);
    auto zero = LoadVector(mode2, GetParam());
    ASSERT_TRUE(zero);
    // x is halfway from 4 to 14. The zeros are written by the channel: under mode 0 these two
    // would have stayed at -7.
    ExpectVec(Sample(*zero, 5), 9, 0, 0);
}

TEST_P(ChannelChunks, StaticChannels) {
    // Static chunks hold bare floats with neither a key count nor frames, so the frame passed to
    // the samplers below has no effect.
    auto v = LoadVector(Floats(0x4804, {1, 2, 3}), GetParam());
    ASSERT_TRUE(v);
    ExpectVec(Sample(*v, 99), 1, 2, 3);
    auto e = LoadRotation(Floats(0x4805, {0.5f, 0.25f, 0.125f}), GetParam());
    ASSERT_TRUE(e);
    EXPECT_EQ(Euler(*e, 3).y, 0.25f);
    // The four floats are in the order w, x, y, z, so this is half a turn about x.
    auto q = LoadRotation(Floats(0x4807, {0.0f, 1.0f, 0.0f, 0.0f}), GetParam());
    ASSERT_TRUE(q);
    Quaternion out;
    q->GetQuaternion(0, &out);
    EXPECT_EQ(out.w, 0.0f);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(Euler(*q, 0).x, -7.0f);
}

TEST_P(ChannelChunks, EulerChannels) {
    const float unit = tRotationChannel::ANGLE_UNIT;
    auto packed = LoadRotation(Euler3DOF({{0, 2040u}, {10, 8u}}), GetParam());
    ASSERT_TRUE(packed);
    // The packed x field counts in steps of 32 angle units: 2040 * 32 = 65280, just short of the
    // 65536 units of a full circle.
    EXPECT_FLOAT_EQ(Euler(*packed, 0).x, 2040 * 32 * unit);
    // Between keys 65280 reads as -256 and the second key is 8 * 32 = 256, so the middle is 0. A
    // relative comparison is useless around zero, hence the absolute tolerance.
    EXPECT_NEAR(Euler(*packed, 5).x, 0.0f, 1e-7f);
    // Three quarters of the way from -256 to 256 is -256 + 0.75 * 512 = 128.
    EXPECT_FLOAT_EQ(Euler(*packed, 7.5f).x, 128 * unit);

    // One angle from 65000 to 500 units: 1036 units the short way, on y over constant angles.
    auto single = LoadRotation(Euler1DOF(1, 1, {0.5f, 9.0f, 0.25f}, {{0, 65000}, {4, 500}}), GetParam());
    ASSERT_TRUE(single);
    Vector at = Euler(*single, 0);
    EXPECT_FLOAT_EQ(at.x, 0.5f);
    // On a key the angle comes back as stored, 65000; between keys it is read as signed, 65000 -
    // 65536 = -536. The constant 9.0 given for y is replaced by the keyed angle.
    EXPECT_FLOAT_EQ(at.y, 65000 * unit);
    EXPECT_FLOAT_EQ(at.z, 0.25f);
    // Halfway along the short way: -536 + 518 = -18 units, a small negative angle and not one near
    // half a circle.
    EXPECT_FLOAT_EQ(Euler(*single, 2).y, (-536 + 0.5f * 1036) * unit);
    // Mode 0 leaves x and z to the caller; the rotation takes them as 0.
    auto bare = LoadRotation(Euler1DOF(2, 0, {1, 1, 1}, {{0, 16384}}), GetParam());
    ASSERT_TRUE(bare);
    Vector e = Euler(*bare, 3);
    EXPECT_EQ(e.x, -7.0f);
    // 16384 of 65536 units is a quarter turn. Frame 3 lies past the single key, which holds.
    EXPECT_FLOAT_EQ(e.z, 16384 * unit);
    Quaternion q, expected;
    bare->GetQuaternion(3, &q);
    expected.BuildFromAngleYZX(0, 0, 16384 * unit);
    EXPECT_FLOAT_EQ(q.w, expected.w);
    EXPECT_FLOAT_EQ(q.z, expected.z);
}

TEST_P(ChannelChunks, Quaternions) {
    const float h = std::sqrt(0.5f);
    // The keys are no rotation and half a turn about z. Halfway between them is a quarter turn,
    // whose w and z are both the square root of one half.
    auto c = LoadRotation(Quaternions({{0, Quaternion(1, 0, 0, 0)}, {10, Quaternion(0, 0, 0, 1)}}), GetParam());
    ASSERT_TRUE(c);
    Quaternion q;
    c->GetQuaternion(10, &q);
    // A frame exactly on a key gives the stored quaternion unchanged, so exact equality is
    // expected; interpolated frames get a tolerance.
    EXPECT_EQ(q.z, 1.0f);
    c->GetQuaternion(5, &q);
    EXPECT_NEAR(q.w, h, 1e-5f);
    EXPECT_NEAR(q.z, h, 1e-5f);
    c->GetQuaternion(500, &q);
    EXPECT_NEAR(q.z, 1.0f, 1e-6f);
    OrvanicMathLibrary::Matrix m;
    c->GetMatrix(10, &m);
    EXPECT_NEAR(m.m[0], -1.0f, 1e-6f);  // half a turn about z
    EXPECT_EQ(Euler(*c, 5).x, -7.0f);
}

TEST_P(ChannelChunks, ColoursKeepAlphaAtKeysAndHoldPastTheLast) {
    std::unique_ptr<tColourChannel> c =
        LoadOne<tColourChannel>(Colours({{0, 0xFF0000FFu}, {2, 0x80FF0000u}}), GetParam(),
                                [](tChunkFile& f) { return tColourChannelLoader::Load(&f, false); });
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->IsTemporary());
    mddiColour out;
    c->GetValue(2, &out);
    // On the key the stored alpha 0x80 survives.
    EXPECT_EQ(out.colour, 0x80FF0000u);
    c->GetValue(1, &out);
    // Halfway, 255 * 0.5 = 127.5 is cut to 0x7F in red and in blue. Alpha is not interpolated from
    // 0xFF to 0x80 but set to 255.
    EXPECT_EQ(out.colour, 0xFF7F007Fu);
    c->GetValue(3, &out);
    // The loader copies the last key's colour into the entry after the keys. Were that entry left
    // white, frame 3 would already drift to 0xFFFF0404.
    EXPECT_EQ(out.colour, 0xFFFF0000u);
}

TEST_P(ChannelChunks, EntitiesAreFoundByName) {
    tInventory* store = new tInventory();
    store->AddRef();
    tEntity* red = new tEntity();
    red->SetName("red");
    tEntity* blue = new tEntity();
    blue->SetName("blue");
    store->Store(red);
    store->Store(blue);
    std::unique_ptr<tEntityChannel> c =
        LoadOne<tEntityChannel>(Entities({{0, "red"}, {5, "missing"}, {9, "blue"}}), GetParam(),
                                [&](tChunkFile& f) { return tEntityChannelLoader(&f, store); });
    ASSERT_TRUE(c);
    // One reference is the store's and one is the channel's key.
    EXPECT_EQ(red->GetRefCount(), 2);
    // The output starts as the wrong entity, so the channel has to write red to pass.
    tEntity* out = blue;
    c->GetValue(4.9f, &out);
    EXPECT_EQ(out, red);
    c->GetValue(5, &out);
    // A name not found in the store keeps its key with a null entity. The key is not dropped, so
    // red does not carry on through frames 5 to 8.
    EXPECT_EQ(out, nullptr);
    c->GetValue(9, &out);
    EXPECT_EQ(out, blue);
    c->GetValue(1000, &out);
    EXPECT_EQ(out, blue);
    c.reset();
    // Destroying the channel returns its references. The counts are read before the store is
    // released because the one left on each entity is the store's.
    EXPECT_EQ(red->GetRefCount(), 1);
    EXPECT_EQ(blue->GetRefCount(), 1);
    store->Release();
}

TEST_P(ChannelChunks, JointChannelWrapper) {
    tVectorChannelLoader vectors;
    tRotationChannelLoader rotations;
    std::vector<std::unique_ptr<tVectorChannel>> v;
    std::vector<std::unique_ptr<tRotationChannel>> r;
    std::vector<unsigned int> indices;
    const bool clean = WalkScene({JointChannel("hip", 7, Floats(0x4804, {1, 2, 3})),
                                  JointChannel("knee", 9, Euler3DOF({{0, 2040u}})),
                                  JointChannel("ankle", 11, Euler3DOF({{0, 5u}})), Floats(0x4804, {4, 5, 6})},
                                 GetParam(), [&](tChunkFile& f) {
                                     // The size test sends the first two wrappers, hip and knee,
                                     // to the vector loader. The ankle wrapper and the bare static
                                     // vector fall through to the rotation loader.
                                     if (f.GetCurrentID() == 0x4702 && indices.size() < 2) {
                                         v.emplace_back(vectors.Load(&f));
                                         indices.push_back(vectors.index);
                                     } else {
                                         r.emplace_back(rotations.Load(&f));
                                         indices.push_back(rotations.index);
                                     }
                                 });
    EXPECT_TRUE(clean);
    ASSERT_EQ(v.size(), 2u);
    ASSERT_EQ(r.size(), 2u);
    ASSERT_TRUE(v[0]);
    ExpectVec(Sample(*v[0], 0), 1, 2, 3);
    EXPECT_FALSE(v[1]);  // a rotation channel is not a vector channel
    ASSERT_TRUE(r[0]);
    EXPECT_FLOAT_EQ(Euler(*r[0], 0).x, 5 * 32 * tRotationChannel::ANGLE_UNIT);
    EXPECT_FALSE(r[1]);  // not a wrapper
    // The index is read from the wrapper even when the channel inside is not of the loader's kind,
    // hence 9 for knee. The bare chunk has no index, so the rotation loader still shows 11 from
    // ankle.
    EXPECT_EQ(indices, (std::vector<unsigned int>{7, 9, 11, 11}));
    EXPECT_TRUE(vectors.HandlesChunk(0x4801));
    EXPECT_FALSE(vectors.HandlesChunk(0x4803));
    EXPECT_TRUE(rotations.HandlesChunk(0x4807));
    EXPECT_FALSE(rotations.HandlesChunk(0x4804));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ChannelChunks, ::testing::ValuesIn(kOrders), OrderName);

// The hooks are plain function pointers without a context argument, so the counts have to be
// static. They outlive a test and must be reset before use.
struct TempCounts {
    static inline int mallocs = 0;
    static inline int frees = 0;
    static void* Malloc(unsigned long size) {
        ++mallocs;
        return m3d::MallocUsingNew(size);
    }
    static void Free(void* block) {
        ++frees;
        m3d::FreeUsingDelete(block);
    }
};

TEST(ChannelChunkMemory, TemporaryColoursGoBackThroughFreeTemp) {
    m3d::SetTempAlloc(TempCounts::Malloc, TempCounts::Free);
    TempCounts::mallocs = TempCounts::frees = 0;
    std::unique_ptr<tColourChannel> c =
        LoadOne<tColourChannel>(Colours({{0, 1u}, {3, 2u}}), ByteOrder::Big,
                                [](tChunkFile& f) { return tColourChannelLoader::Load(&f, true); });
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsTemporary());
    // The channel needs two blocks, its frames and its colours. The bound is a minimum, so further
    // temporary blocks taken during loading do not fail the test.
    const int taken = TempCounts::mallocs;
    EXPECT_GE(taken, 2);
    // Counted after loading, so the difference below covers the channel's destruction alone.
    const int freedBefore = TempCounts::frees;
    c.reset();
    EXPECT_EQ(TempCounts::frees - freedBefore, 2);
    // The hooks are global. They are removed after the channel is gone, because its blocks have to
    // go back through the Free they were paired with.
    m3d::SetTempAlloc(nullptr, nullptr);
}

// Each chunk is refused (no channel) with one warning naming its id, after reading no more than
// it holds.
TEST(ChannelChunkErrors, BadChunksAreRefused) {
    // Two real keys; the case using them declares a count of 3.
    const Keys<tKey3DOF> two = {{0, {1, 1, 1}}, {5, {2, 2, 2}}};
    struct Case {
        const char* what;
        SceneChunk chunk;
    } cases[] = {
        {"0 keys", Vector3DOF({})},
        {"count above the keys", KeyedChunk(0x4801, two, [](SceneChunk& c, const tKey3DOF& v) { c.F32(v.x).F32(v.y).F32(v.z); }, 3)},
        {"huge count", KeyedChunk(0x4803, Keys<uint32_t>{{0, 1u}}, [](SceneChunk& c, uint32_t v) { c.U32(v); }, 0xFFFFFFFFu)},
        {"component 3", Vector1DOF(3, 0, {}, {{0, 1.0f}})},
        {"1DOF mode 3 without its vector", Vector1DOF(0, 2, {}, {{0, 1.0f}}).U32(0)},
        {"Euler component", Euler1DOF(5, 0, {}, {{0, 1}})},
        {"short static vector", Floats(0x4804, {1, 2})},
        {"short static quaternion", Floats(0x4807, {1, 2, 3})},
        {"empty quaternions", Quaternions({})},
        {"no count", SceneChunk(0x4806)},
        {"colour count", KeyedChunk(0x4216, Keys<uint32_t>{{0, 1u}}, [](SceneChunk& c, uint32_t v) { c.U32(v); }, 2)},
        {"entity name past the end", KeyedChunk(0x42A0, Keys<std::string>{{0, "abc"}}, [](SceneChunk& c, const std::string&) { c.U8(40).U8('a'); })},
        {"entity 0 keys", Entities({})},
    };
    // Mode 3 with the vector missing: the count and fields say one key, the bytes hold less.
    cases[4].chunk = SceneChunk(0x4800);
    // The index 4 is tied to the table order above, so a case inserted earlier has to move it.
    // After count 1, component 0 and mode 3 come 14 bytes, where a vector, a frame and a value
    // need 12 + 2 + 4 = 18.
    cases[4].chunk.U32(1).U32(0).U32(3).F32(1).F32(2).U16(0).F32(1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh capture per case keeps the text to this chunk's warnings.
        ReportCapture report;
        tVectorChannelLoader vectors;
        tRotationChannelLoader rotations;
        const bool clean = WalkScene({k.chunk}, ByteOrder::Big, [&](tChunkFile& f) {
            const unsigned id = f.GetCurrentID();
            if (vectors.HandlesChunk(id)) EXPECT_EQ(vectors.LoadChannel(&f), nullptr);
            else if (rotations.HandlesChunk(id)) EXPECT_EQ(rotations.LoadChannel(&f), nullptr);
            else if (id == 0x4216) EXPECT_EQ(tColourChannelLoader::Load(&f, false), nullptr);
            else EXPECT_EQ(tEntityChannelLoader(&f, nullptr), nullptr);
        });
        // Refusing a chunk must still leave the walk able to finish.
        EXPECT_TRUE(clean);
        const std::string text = report.Take();
        char id[16];
        std::snprintf(id, sizeof id, "chunk 0x%X", k.chunk.id);
        EXPECT_NE(text.find(id), std::string::npos) << text;
        // One newline means one warning: a refusal must not be reported again at each missing key.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

// Frames that do not increase sample wrongly but within the arrays (AddressSanitizer watches),
// and every value stays a number.
TEST(ChannelChunkErrors, KeyFramesThatDoNotIncrease) {
    // The lists cover falling frames, equal frames (a gap of 0), 65535, which is also the end
    // marker after the keys, and a gap of exactly 64.
    const std::vector<std::vector<uint16_t>> orders = {
        {40, 30, 20, 10, 0}, {0, 0, 0}, {0, 65535, 3, 2, 1}, {7, 7, 2, 9}, {65535}, {1, 0, 64, 0}};
    for (const auto& frames : orders) {
        Keys<tKey3DOF> vectorKeys;
        Keys<uint32_t> colourKeys, angleKeys;
        for (uint16_t f : frames) {
            vectorKeys.push_back({f, {1, 2, 3}});
            colourKeys.push_back({f, 0x80402010u});
            angleKeys.push_back({f, 0x12345678u});
        }
        auto v = LoadVector(Vector3DOF(vectorKeys), ByteOrder::Little);
        auto e = LoadRotation(Euler3DOF(angleKeys), ByteOrder::Little);
        std::unique_ptr<tColourChannel> c = LoadOne<tColourChannel>(
            Colours(colourKeys), ByteOrder::Little, [](tChunkFile& f) { return tColourChannelLoader::Load(&f, false); });
        ASSERT_TRUE(v && e && c);
        // The sweep starts below frame 0 and runs past 64 in quarter steps, so it lands on keys as
        // well as between them.
        for (float frame = -2.0f; frame < 80.0f; frame += 0.25f) {
            Vec3 out = Sample(*v, frame);
            Vector angles = Euler(*e, frame);
            mddiColour colour;
            c->GetValue(frame, &colour);
            for (float x : {out.v[0], out.v[1], out.v[2], angles.x, angles.y, angles.z}) EXPECT_TRUE(std::isfinite(x));
        }
        // All keys hold the same vector, so whichever key the search ends on, the result is (1, 2,
        // 3).
        ExpectVec(Sample(*v, 70000.0f), 1, 2, 3);
    }
}

}  // namespace
