// Particle pools (births from the front of storage, deaths past life, killing all, the global
// limit), float channels and their life tables, the random draws and the plane equation.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <vector>

#include "particle_fixture.h"
#include "m3dTempAlloc.h"
#include "tColourChannel.h"

namespace {

using namespace particle_test;

// ---- Pools ----

struct PoolStep {
    enum Kind { BIRTH, AGE, KILL_ALL } kind;
    float frames = 0.0f;  // AGE
};
PoolStep Birth() { return {PoolStep::BIRTH}; }
PoolStep Age(float frames) { return {PoolStep::AGE, frames}; }
PoolStep KillAll() { return {PoolStep::KILL_ALL}; }

struct PoolCase {
    const char* what;
    int maxGlobal;  // the limit (0: none)
    int elsewhere;  // records other pools hold
    int create;
    std::vector<PoolStep> steps;
    int capacity;
    std::vector<int> births;  // storage index of each birth, -1 for none
    int live;
};
void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.what; }

const PoolCase kPoolCases[] = {
    {"first births take records 0, 1, 2, 3, then none is left",
     0, 0, 4, {Birth(), Birth(), Birth(), Birth(), Birth()}, 4, {0, 1, 2, 3, -1}, 4},
    {"age equal to life stays alive; the next rise kills it",
     0, 0, 2, {Birth(), Age(30.0f)}, 2, {0}, 1},
    {"age past life dies", 0, 0, 2, {Birth(), Age(30.0f), Age(0.5f)}, 2, {0}, 0},
    {"the last record freed is born first",
     0, 0, 3, {Birth(), Birth(), Age(31.0f), Birth(), Birth(), Birth()}, 3, {0, 1, 1, 0, 2}, 3},
    {"after killing all, births restart at record 0",
     0, 0, 4, {Birth(), Birth(), Birth(), KillAll(), Birth(), Birth()}, 4, {0, 1, 2, 0, 1}, 2},
    {"a limit of 100 with 80 records elsewhere leaves 20", 100, 80, 50, {}, 20, {}, 0},
    {"a full limit leaves none", 100, 100, 50, {Birth()}, 0, {-1}, 0},
    {"no limit", 0, 80, 50, {}, 50, {}, 0},
    {"a count of 0 or less makes no records", 0, 0, -3, {Birth()}, 0, {-1}, 0},
};

class PoolCases : public ParticleTest, public ::testing::WithParamInterface<PoolCase> {};

TEST_P(PoolCases, BirthsAndDeaths) {
    const PoolCase& c = GetParam();
    tParticleArray::maxGlobalNumParticles = c.maxGlobal;
    tParticleArray::globalNumParticles = c.elsewhere;
    tPointParticleArray* pool = new tPointParticleArray();
    pool->AddRef();
    pool->CreateParticles(c.create);
    EXPECT_EQ(pool->GetCapacity(), c.capacity);
    EXPECT_EQ(tParticleArray::globalNumParticles, c.elsewhere + c.capacity);
    EXPECT_EQ(pool->GetNumFree(), c.capacity);
    std::vector<int> births;
    for (const PoolStep& step : c.steps) {
        if (step.kind == PoolStep::BIRTH) {
            tParticle* p = pool->BirthParticle();
            int index = -1;
            for (int i = 0; p && i < pool->GetCapacity(); ++i)
                if ((*pool)[i] == p) index = i;
            births.push_back(index);
            if (p) p->age = 0.0f;
        } else if (step.kind == PoolStep::AGE) {
            pool->UpdateParticleLife(step.frames);
        } else {
            std::vector<tParticle*> live(pool->GetActive(), pool->GetActive() + pool->GetNumActive());
            pool->KillAllParticles();
            for (tParticle* p : live) EXPECT_EQ(p->age, p->life);
        }
    }
    EXPECT_EQ(births, c.births);
    EXPECT_EQ(pool->GetNumActive(), c.live);
    EXPECT_EQ(pool->GetNumActive() + pool->GetNumFree(), c.capacity);
    // Every record is in exactly one list.
    std::set<tParticle*> seen(pool->GetActive(), pool->GetActive() + pool->GetNumActive());
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.live));
    pool->Release();
    EXPECT_EQ(tParticleArray::globalNumParticles, c.elsewhere);
}

INSTANTIATE_TEST_SUITE_P(Pool, PoolCases, ::testing::ValuesIn(kPoolCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The life update that hands over its survivors a stretch at a time leaves both lists as the
// plain one does, and hands over every survivor once, in order, while the counts are still the old
// ones. Deaths fall at a stretch's start, its end and across whole stretches.
TEST_F(ParticleTest, LifeUpdateInStretchesIsThePlainOne) {
    const float lives[] = {1, 9, 9, 1, 9, 1, 1, 1, 9, 9, 1};  // 1 dies, 9 lives
    constexpr int kCount = 11;
    for (int stretch : {1, 2, 3, 4, 11, 20}) {
        auto* plainPool = new tPointParticleArray();
        auto* stretchedPool = new tPointParticleArray();
        tPointParticleArray& plain = *plainPool;
        tPointParticleArray& stretched = *stretchedPool;
        for (tParticleArray* pool : {plainPool, stretchedPool}) {
            pool->AddRef();
            pool->CreateParticles(kCount + 2);
            for (float life : lives) {
                tParticle* p = pool->BirthParticle();
                p->age = 0.0f;
                p->life = life;
            }
        }
        plain.UpdateParticleLife(2.0f);
        std::vector<tParticle*> handed;
        stretched.UpdateParticleLife(2.0f, stretch, [&](tParticle* const* live, int n) {
            EXPECT_GE(n, 1);
            EXPECT_LE(n, stretch);
            EXPECT_EQ(stretched.GetNumActive(), kCount);
            handed.insert(handed.end(), live, live + n);
        });
        auto storage = [](const tParticleArray& pool, tParticle* const* list, int n) {
            std::vector<int> records;
            for (int i = 0; i < n; ++i)
                for (int r = 0; r < pool.GetCapacity(); ++r)
                    if (pool[r] == list[i]) records.push_back(r);
            return records;
        };
        SCOPED_TRACE(stretch);
        ASSERT_EQ(stretched.GetNumActive(), plain.GetNumActive());
        ASSERT_EQ(stretched.GetNumFree(), plain.GetNumFree());
        const std::vector<int> live = storage(plain, plain.GetActive(), plain.GetNumActive());
        EXPECT_EQ(storage(stretched, stretched.GetActive(), stretched.GetNumActive()), live);
        EXPECT_EQ(storage(stretched, handed.data(), static_cast<int>(handed.size())), live);
        // The free list's order decides which records the next births take.
        std::vector<tParticle*> a, b;
        for (int i = 0, n = plain.GetNumFree(); i < n; ++i) a.push_back(plain.BirthParticle());
        for (int i = 0, n = stretched.GetNumFree(); i < n; ++i) b.push_back(stretched.BirthParticle());
        EXPECT_EQ(storage(stretched, b.data(), static_cast<int>(b.size())),
                  storage(plain, a.data(), static_cast<int>(a.size())));
        plainPool->Release();
        stretchedPool->Release();
    }
}

// The live list keeps birth order through deaths; sprite pools hold sprite records; a new
// storage replaces the old one and the global count follows.
TEST_F(ParticleTest, PoolsKeepBirthOrderAndTheirKind) {
    tSpriteParticleArray* pool = new tSpriteParticleArray();
    pool->AddRef();
    EXPECT_EQ(pool->GetParticleType(), 2);
    pool->CreateParticles(5);
    ASSERT_NE(dynamic_cast<tSpriteParticle*>((*pool)[4]), nullptr);
    EXPECT_EQ((*pool)[5], nullptr);
    EXPECT_EQ((*pool)[-1], nullptr);
    tParticle* born[5];
    for (int i = 0; i < 5; ++i) {
        born[i] = pool->BirthParticle();
        born[i]->age = 0.0f;
        born[i]->life = i % 2 ? 1.0f : 10.0f;
    }
    pool->UpdateParticleLife(2.0f);
    ASSERT_EQ(pool->GetNumActive(), 3);
    EXPECT_EQ(pool->GetActive()[0], born[0]);
    EXPECT_EQ(pool->GetActive()[1], born[2]);
    EXPECT_EQ(pool->GetActive()[2], born[4]);
    EXPECT_EQ(born[0]->age, 2.0f);

    pool->CreateParticles(7);
    EXPECT_EQ(tParticleArray::globalNumParticles, 7);
    EXPECT_EQ(pool->GetNumActive(), 0);
    pool->ReleaseParticles();
    EXPECT_EQ(tParticleArray::globalNumParticles, 0);
    EXPECT_EQ(pool->GetCapacity(), 0);
    EXPECT_EQ(pool->BirthParticle(), nullptr);
    pool->Release();

    tPointParticle point;
    EXPECT_EQ(point.life, 30.0f);
    EXPECT_EQ(point.velocity.y, 1.0f);
    EXPECT_EQ(point.colour.colour, 0xFFFFFFFFu);
    EXPECT_EQ(point.size, 0.005f);
}

// ---- Channels and draws ----

struct ChannelCase {
    const char* what;
    std::vector<std::pair<int, float>> keys;
    float frame;
    float value;
    float max;
};
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.what; }

const ChannelCase kChannelCases[] = {
    {"between two keys", {{0, 2.0f}, {10, 4.0f}}, 5.0f, 3.0f, 4.0f},
    {"before the first key", {{0, 2.0f}, {10, 4.0f}}, -3.0f, 2.0f, 4.0f},
    {"after the last key", {{0, 2.0f}, {10, 4.0f}}, 12.0f, 4.0f, 4.0f},
    {"on a middle key", {{0, 1.0f}, {4, 5.0f}, {8, -3.0f}}, 4.0f, 5.0f, 5.0f},
    {"past a middle key", {{0, 1.0f}, {4, 5.0f}, {8, -3.0f}}, 6.0f, 1.0f, 5.0f},
    {"one key holds everywhere", {{7, 9.0f}}, 100.0f, 9.0f, 9.0f},
    {"all values negative: maximum 0", {{0, -2.0f}, {5, -1.0f}}, 5.0f, -1.0f, 0.0f},
    {"a frame that is not a number takes the first value", {{0, 2.0f}, {10, 4.0f}}, NAN, 2.0f, 4.0f},
    {"keys at the ends of the integers", {{-2147483647 - 1, 0.0f}, {2147483647, 1.0f}}, 0.0f, 0.5f, 1.0f},
    {"no keys", {}, 3.0f, 0.0f, 0.0f},
};

class ChannelCases : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelCases, ValueAndMaximum) {
    const ChannelCase& c = GetParam();
    tParticleFloatChannel* channel = Channel(c.keys);
    EXPECT_NEAR(channel->GetValueOnFrame(c.frame), c.value, 1e-6f);
    EXPECT_EQ(channel->GetMaxValue(), c.max);
    // A copy in the other memory samples the same.
    tParticleFloatChannel copy(channel, true);
    EXPECT_EQ(copy.GetNumFrames(), static_cast<int>(c.keys.size()));
    EXPECT_NEAR(copy.GetValueOnFrame(c.frame), c.value, 1e-6f);
    delete channel;
}

INSTANTIATE_TEST_SUITE_P(Channel, ChannelCases, ::testing::ValuesIn(kChannelCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Channels without keys read no array: 0 for every question (AddressSanitizer would see a read).
TEST(ParticleChannel, WithoutKeysGivesZero) {
    tParticleFloatChannel empty(false), none(0, true), copied(static_cast<const tParticleFloatChannel*>(nullptr), false);
    for (tParticleFloatChannel* c : {&empty, &none, &copied}) {
        EXPECT_EQ(c->GetNumFrames(), 0);
        EXPECT_EQ(c->GetValueOnFrame(4.0f), 0.0f);
        EXPECT_EQ(c->GetMaxValue(), 0.0f);
        c->SetValueOnFrame(0, 1, 2.0f);  // ignored
        EXPECT_EQ(c->GetValueOnFrame(1.0f), 0.0f);
    }
    // SetValueOnFrame ignores keys outside the channel.
    tParticleFloatChannel two(2, false);
    two.SetValueOnFrame(2, 5, 9.0f);
    two.SetValueOnFrame(-1, 5, 9.0f);
    EXPECT_EQ(two.GetMaxValue(), 0.0f);
}

int g_tempAllocations = 0;
int g_tempFrees = 0;
void* CountingMalloc(unsigned long size) {
    ++g_tempAllocations;
    return m3d::MallocUsingNew(size);
}
void CountingFree(void* block) {
    ++g_tempFrees;
    m3d::FreeUsingDelete(block);
}

// Temporary channels take their arrays from the engine's temporary allocator and give them back
// there; SetFrames and SetData free the array they replace the same way.
TEST(ParticleChannel, TemporaryChannelsUseTheTemporaryAllocator) {
    g_tempAllocations = g_tempFrees = 0;
    m3d::SetTempAlloc(CountingMalloc, CountingFree);
    {
        tParticleFloatChannel temp(3, true);
        EXPECT_EQ(g_tempAllocations, 2);
        temp.SetData(static_cast<float*>(m3d::MallocTemp(3 * sizeof(float))));
        EXPECT_EQ(g_tempFrees, 1);
        tParticleFloatChannel heap(3, false);
        EXPECT_EQ(g_tempAllocations, 3);
    }
    EXPECT_EQ(g_tempFrees, 3);
    m3d::SetTempAlloc(nullptr, nullptr);
}

TEST_F(ParticleTest, RandomDrawsRepeatFromSeedZero) {
    // m3dRandomSampleInt(0, 1) is always 0; (0, 0) is 0 without a draw.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(m3dRandomSampleInt(0, 1), 0);
    tParticleControlReset();
    OrvanicMathLibrary::Randomizer ints(0);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(m3dRandomSampleInt(0, 0), 0);
        EXPECT_EQ(m3dRandomSampleInt(5, -2), 0);
        const int drawn = m3dRandomSampleInt(10, 3);
        EXPECT_EQ(drawn, 10 + static_cast<int>(ints.IntRanged(6) >> 1));
        EXPECT_GE(drawn, 10);
        EXPECT_LE(drawn, 12);
    }
    // The float draws have a generator of their own.
    OrvanicMathLibrary::Randomizer floats(0);
    for (int i = 0; i < 50; ++i) {
        const float r = floats.FloatSigned();
        const float drawn = m3dRandomSampleFloat(2.0f, 0.5f);
        EXPECT_EQ(drawn, 2.0f + 0.5f * r);
        EXPECT_LE(std::fabs(drawn - 2.0f), 0.5f);
    }
    tParticleControlReset();
    EXPECT_EQ(m3dRandomSampleFloat(0.0f, 1.0f), OrvanicMathLibrary::Randomizer(0).FloatSigned());
}

// A 50-entry table over 100 frames samples frames 0, 2, ..., 98; without a channel every entry is
// the fallback. Colour tables the same, a channel without keys leaving the fallback.
TEST(ParticleChannel, LifeTables) {
    tParticleFloatChannel* frames = Channel({{0, 0.0f}, {100, 100.0f}});
    float table[50];
    m3dCalcFloatLookUpTable(frames, table, 50, 100.0f, 7.0f);
    for (int i = 0; i < 50; ++i) EXPECT_FLOAT_EQ(table[i], 2.0f * i);
    m3dCalcFloatLookUpTable(nullptr, table, 50, 100.0f, 7.0f);
    for (float v : table) EXPECT_EQ(v, 7.0f);
    delete frames;

    tColourChannel colours(2, false);
    colours.SetTime(0, 0);
    colours.SetTime(1, 10);
    mddiColour black(0xFF000000u), white(0xFFFFFFFFu);
    colours.SetColour(0, &black);
    colours.SetColour(1, &white);
    colours.SetColour(2, &white);
    mddiColour colourTable[50];
    m3dCalcColourLookUpTable(&colours, colourTable, 50, 20.0f, mddiColour(0x12345678u));
    EXPECT_EQ(colourTable[0].colour, 0xFF000000u);
    EXPECT_EQ(colourTable[25].colour, 0xFFFFFFFFu);
    EXPECT_EQ(colourTable[49].colour, 0xFFFFFFFFu);
    tColourChannel keyless(0, false);
    m3dCalcColourLookUpTable(&keyless, colourTable, 50, 20.0f, mddiColour(0x12345678u));
    for (const mddiColour& c : colourTable) EXPECT_EQ(c.colour, 0x12345678u);
}

// The plane of three points under a matrix: the normal of (p2 - p1) x (p3 - p1), w = -(n . p1).
TEST(ParticlePlane, EquationOfThreeTransformedPoints) {
    Matrix m = OrvanicMathLibrary::identity;
    ExpectPlaneNear(m3dLocalXZPlane(m), {0, 1, 0, 0}, 0.0f);
    // A quarter turn about z (x to y) and a lift of 2 along x: the plane x = 2, normal -x.
    m.FillRotateZ(1.5707963f);
    m.FillTranslate({2.0f, 0.0f, 0.0f});
    ExpectPlaneNear(m3dLocalXZPlane(m), {-1, 0, 0, 2}, 1e-6f);
    // A scale leaves a unit normal.
    Matrix scaled = OrvanicMathLibrary::identity;
    scaled.FillScale(3.0f, 3.0f, 3.0f);
    scaled.FillTranslate({0.0f, 5.0f, 0.0f});
    ExpectPlaneNear(m3dCalcPlaneEqn(scaled, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}), {0, 1, 0, -5}, 1e-6f);
    // Points on one line give no plane.
    ExpectPlaneNear(m3dCalcPlaneEqn(OrvanicMathLibrary::identity, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}), {0, 0, 0, 0}, 0.0f);

    Vector4 edges[4];
    m3dRectangleEdgePlanes(OrvanicMathLibrary::identity, 2.0f, 1.0f, 1.0f, edges);
    ExpectPlaneNear(edges[0], {-1, 0, 0, 2}, 1e-6f);
    ExpectPlaneNear(edges[1], {0, 0, -1, 1}, 1e-6f);
    ExpectPlaneNear(edges[2], {1, 0, 0, 2}, 1e-6f);
    ExpectPlaneNear(edges[3], {0, 0, 1, 1}, 1e-6f);
    EXPECT_TRUE(m3dInsideEdgePlanes(edges, {2.0f, 7.0f, -1.0f}));
    EXPECT_FALSE(m3dInsideEdgePlanes(edges, {2.01f, 0.0f, 0.0f}));
    m3dRectangleEdgePlanes(OrvanicMathLibrary::identity, 2.0f, 1.0f, -1.0f, edges);
    EXPECT_FALSE(m3dInsideEdgePlanes(edges, {0.0f, 0.0f, 0.0f}));
}

}  // namespace
