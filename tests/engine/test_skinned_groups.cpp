// Skinned prim groups read by the skin loader's calls: the processor-skinned form's blend of four
// matrices and its one-matrix normal, matrix indices and palettes held against their limits,
// vertex-offset lists, instancing, and access to the positions.
#include <string>
#include <vector>

#include "engine/geometry_test_support.h"
#include "mddiPrimBuffer.h"
#include "tGeometry.h"
#include "tPrimGroup.h"

namespace {

using geometry_test::FirstChunk;
using scene_test::SceneTest;
using zvtools::SceneChunk;
using zvtools::Vec3;
typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Vector Vector;

// Given as the fourth header field by ThreeVertices, which also adds a normals sub-chunk. The
// other groups in these tests pass 0 there and add no normals.
constexpr uint32_t kNormal = 0x10;

// The matrix comes in by value, so the caller's stays as it was. Only the translation is filled
// in; a rotation or scale already in m must survive, because matrices 2 and 3 of the fixture are
// built from one.
Matrix Translated(Matrix m, float x, float y, float z) {
    m.FillTranslate(Vector(x, y, z));
    return m;
}

// A buffer that only notes what is asked of it (in the recorder's log) and hands out a stream
// that drops everything.
class NotingBuffer final : public mddiPrimBuffer {
public:
    // A stream has to implement every call of the interface before it can be created. These drop
    // what they get, so a display routine can write vertices without any storage behind them.
    struct Sink final : mddiPrimBufferStream {
        void Coord(float, float, float) override {}
        void Normal(float, float, float) override {}
        void Colour(mddiColour) override {}
        void UV(float, float, int) override {}
        void Specular(mddiColour) override {}
        void SkinIndices(unsigned int, unsigned int, unsigned int, unsigned int) override {}
        void SkinWeights(float, float, float) override {}
        void Vertex(const mddiVector*, mddiColour) override {}
        void Vertex(const mddiVector*, const mddiVector*) override {}
        void Vertex(const mddiVector*, const mddiVector2*) override {}
        void Vertex(const mddiVector*, mddiColour, const mddiVector2*) override {}
        void Vertex(const mddiVector*, const mddiVector*, const mddiVector2*) override {}
        void Next() override {}
        bool CheckMemImageVersion(int) override { return false; }
        char* GetMemImagePtr() override { return nullptr; }
        int GetMemImageLength() override { return 0; }
    };
    void Create(mddiPrimType, unsigned int, mddiHint, int, int) override {}
    void Create(int, char*) override {}
    void SetIndexBufferSize(int) override {}
    // The stream is a member of the buffer, so it lives exactly as long as the buffer does and
    // Unlock has nothing to give back.
    mddiPrimBufferStream* Lock() override { return &sink; }
    void Unlock(mddiPrimBufferStream*) override {}
    unsigned short* LockIndexBuffer() override { return nullptr; }
    void UnlockIndexBuffer(int) override {}
    void SetIndices(const unsigned short*, int) override {}
    // The note goes into the same log as the device's own calls. That is what lets a test compare
    // the order of a size change and a draw.
    void SetUsedSize(int size) override { scene_test::Recorder()->Note("SetUsedSize(" + std::to_string(size) + ")"); }
    Sink sink;
};

// Holds the matrices the groups are skinned with and a reference to each group it loads, so a test
// can return early from a failed ASSERT without releasing anything itself.
class SkinnedGroupTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // A quarter turn about z takes x to y and y to -x. With the translation of matrix 2 the
        // point (1, 2, 3) goes to (-2, 1 + 5, 3) = (-2, 6, 3).
        Matrix turn = OrvanicMathLibrary::identity;
        turn.FillRotateZ(1.5707964f);
        Matrix scale = OrvanicMathLibrary::identity;
        scale.FillScale(2, 2, 2);
        // The five matrices differ from each other, so a group that picks the wrong one puts its
        // vertices somewhere else. Matrix 3 doubles and then moves: (0.25, -4, 1) becomes (0.5,
        // -8, 2 - 3) = (0.5, -8, -1).
        matrices[0] = OrvanicMathLibrary::identity;
        matrices[1] = Translated(OrvanicMathLibrary::identity, 10, 0, 0);
        matrices[2] = Translated(turn, 0, 5, 0);
        matrices[3] = Translated(scale, 0, 0, -3);
        matrices[4] = Translated(OrvanicMathLibrary::identity, 0, 0, 100);
    }

    // LoadSkinned on the group chunk, over the test's five matrices.
    tPrimGroupSkinned* LoadSkinned(const SceneChunk& group, bool optimise, unsigned int matrixCount = 5) {
        FirstChunk chunk(group);
        tPrimGroupLoader loader;
        tPrimGroupSkinned* skinned = loader.LoadSkinned(chunk.get(), Inventory(), matrices, matrixCount, optimise);
        // This reference keeps the group for the rest of the test, after the chunk and the loader
        // here have gone out of scope. A refused group is null; it is put in the list as well,
        // which is why TearDown tests each entry.
        if (skinned) skinned->AddRef();
        held.push_back(skinned);
        return skinned;
    }
    // The groups go first, while the matrices their palettes point to and the scene set up by the
    // base class still exist.
    void TearDown() override {
        for (tPrimGroupSkinned* g : held)
            if (g) g->Release();
        SceneTest::TearDown();
    }

    // Three vertices with normals, palette positions 0 to 3 naming matrices 1, 2, 3, 0.
    static SceneChunk ThreeVertices(const std::vector<std::array<uint8_t, 4>>& indices, const std::vector<Vec3>& weights) {
        // The last three header numbers are the vertices, the indices and the palette entries:
        // three vertices, no indices, four matrices.
        SceneChunk group = zvtools::PrimGroupChunk({0, "m3d_default", 0, kNormal, 3, 0, 4});
        // The order is shifted by one against the matrix array, so code that used a palette
        // position directly as a matrix number would pick the wrong matrix and fail the position
        // checks.
        zvtools::AddPalette(group, {1, 2, 3, 0});
        zvtools::AddVectors(group, zvtools::kPositionsChunk, {{1, 2, 3}, {-1, 0.5f, 2}, {0.25f, -4, 1}});
        zvtools::AddVectors(group, zvtools::kNormalsChunk, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
        zvtools::AddMatrixIndices(group, indices);
        zvtools::AddWeights(group, weights);
        return group;
    }

    // A group's palette holds pointers into this array, not copies, so the array has to outlive
    // the groups in held.
    Matrix matrices[5];
    std::vector<tPrimGroupSkinned*> held;
};

Vector Through(const Matrix& m, const Vector& p) {
    Vector out;
    m.Transform(p, &out);
    return out;
}

TEST_F(SkinnedGroupTest, TheProcessorBlendsFourMatricesByWeightAndTurnsTheNormalByTheFirstAlone) {
    // Palette positions are the fourth file byte first: vertex 0 is all position 1 (matrix 2),
    // vertex 1 positions 0 and 1, vertex 2 positions 0, 1, 2 and 3.
    tPrimGroupSkinned* group =
        LoadSkinned(ThreeVertices({{1, 1, 1, 1}, {3, 2, 1, 0}, {3, 2, 1, 0}}, {{1, 0, 0}, {0.5f, 0.5f, 0}, {0.4f, 0.4f, 0.4f}}),
                    false);
    // Loading with optimise off must give the processor-skinned form; the cast yields null for any
    // other class and the test stops there.
    auto* streamed = dynamic_cast<tPrimGroupSkinnedStreamed*>(group);
    ASSERT_NE(streamed, nullptr);
    // Clears the log, so that the lines compared below come from Display alone and not from
    // loading.
    Device()->Forget();
    streamed->Display();
    // One draw of a finished buffer and no BeginPrims: the vertices are blended into the buffer
    // instead of being sent one by one.
    EXPECT_EQ(Device()->Lines({"DrawPrimBuffer", "BeginPrims"}), std::vector<std::string>{"DrawPrimBuffer()"});
    auto* buffer = dynamic_cast<gcPrimBuffer*>(streamed->GetBuffer());
    ASSERT_NE(buffer, nullptr);
    const Vector p0(1, 2, 3), p1(-1, 0.5f, 2), p2(0.25f, -4, 1);
    // Weight 1 on one matrix places the vertex exactly there.
    const Vector a = Through(matrices[2], p0);
    // The last argument is the size of a vertex in floats: three of position and three of normal.
    // The comparison is exact, because weights of 1 and 0 leave no rounding.
    EXPECT_EQ(geometry_test::BufferPosition(buffer, 0, 6), (Vec3{a.x, a.y, a.z}));
    // Halves: the mean of the first two transforms.
    const Vector b = Through(matrices[1], p1), c = Through(matrices[2], p1);
    // Matrix 1 takes p1 to (9, 0.5, 2) and matrix 2 takes it to (-0.5, 4, 2), so the mean is
    // (4.25, 2.25, 2).
    const Vec3 mean = geometry_test::BufferPosition(buffer, 1, 6);
    EXPECT_FLOAT_EQ(mean[0], (b.x + c.x) / 2);
    EXPECT_FLOAT_EQ(mean[1], (b.y + c.y) / 2);
    EXPECT_FLOAT_EQ(mean[2], (b.z + c.z) / 2);
    // Weights summing to 1.2: the fourth matrix (palette position 3, the identity) gets -0.2.
    Vector t[4];
    // The expression (k + 1) % 4 gives 1, 2, 3, 0, the palette written by ThreeVertices, so t[k]
    // is the vertex through palette position k.
    for (int k = 0; k < 4; ++k) t[k] = Through(matrices[(k + 1) % 4], p2);
    // The fourth weight is 1 minus the other three and is not held at zero. For x the four
    // transforms give 10.25, 4, 0.5 and 0.25, so the result is 0.4 * 14.75 - 0.2 * 0.25 = 5.85.
    const Vec3 over = geometry_test::BufferPosition(buffer, 2, 6);
    EXPECT_NEAR(over[0], 0.4f * (t[0].x + t[1].x + t[2].x) - 0.2f * t[3].x, 1e-5);
    EXPECT_NEAR(over[1], 0.4f * (t[0].y + t[1].y + t[2].y) - 0.2f * t[3].y, 1e-5);
    EXPECT_NEAR(over[2], 0.4f * (t[0].z + t[1].z + t[2].z) - 0.2f * t[3].z, 1e-5);
    // Normals: the first matrix's rotation only, no translation, no blend (matrix 2 turns y to
    // -x; matrix 1 leaves x as it is).
    const uint8_t* list = buffer->GetDisplayList() + 4;
    // A vertex takes 24 bytes, big-endian, with the normal 12 bytes in. A tolerance is needed
    // because the quarter turn is computed from a rounded angle. If the translation were applied
    // too, y would come out as 5 instead of 0.
    EXPECT_NEAR(ReadBEFloat(list + 12), -1.0f, 1e-6);
    EXPECT_NEAR(ReadBEFloat(list + 16), 0.0f, 1e-6);
    // Vertex 1 is weighted half to matrix 1 and half to matrix 2. A blended normal would be (0.5,
    // 0.5, 0), so an exact (1, 0) shows that the first matrix alone was used.
    EXPECT_EQ(ReadBEFloat(list + 24 + 12), 1.0f);
    EXPECT_EQ(ReadBEFloat(list + 24 + 16), 0.0f);
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(SkinnedGroupTest, MatrixIndexBytesAreTakenLastFirstAndThePaletteNamesTheCallersMatrices) {
    // One vertex and five palette entries. No positions, normals or weights are added, and the
    // group must load all the same.
    SceneChunk group = zvtools::PrimGroupChunk({0, "m3d_default", 0, 0, 1, 0, 5});
    zvtools::AddPalette(group, {4, 3, 2, 1, 0});
    zvtools::AddMatrixIndices(group, {{1, 2, 3, 4}});
    auto* streamed = dynamic_cast<tPrimGroupSkinnedStreamed*>(LoadSkinned(group, false));
    ASSERT_NE(streamed, nullptr);
    const uint8_t* index = streamed->GetSkinVertices()[0].index;
    // The file's bytes 1, 2, 3, 4 must come out as 4, 3, 2, 1. Four different values are used so
    // that any other order shows.
    EXPECT_EQ((std::vector<int>{index[0], index[1], index[2], index[3]}), (std::vector<int>{4, 3, 2, 1}));
    ASSERT_EQ(streamed->GetPaletteSize(), 5u);
    // The palette is the caller's array backwards, so entry 0 points to matrix 4 and entry 4 to
    // matrix 0. Comparing addresses checks that the group refers to the caller's matrices
    // themselves.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(streamed->GetPalette()[k], &matrices[4 - k]);
    // Weights start as (1, 0, 0) where the file gives none.
    EXPECT_EQ(streamed->GetSkinVertices()[0].w0, 1.0f);
    EXPECT_EQ(streamed->GetSkinVertices()[0].w1, 0.0f);
}

TEST_F(SkinnedGroupTest, MatrixIndicesPalettesAndIndicesOutsideTheirLimitsRefuseTheGroupWithOneWarning) {
    struct Case {
        const char* what;
        SceneChunk group;
        unsigned int matrixCount;
    };
    // The common header states two vertices, three indices and two palette entries; each case then
    // breaks one limit through the sub-chunks it adds.
    auto vertices = [] { return zvtools::PrimGroupChunk({0, "m3d_default", 0, 0, 2, 3, 2}); };
    std::vector<Case> cases;
    {
        SceneChunk g = vertices();
        zvtools::AddPalette(g, {0, 1});
        zvtools::AddMatrixIndices(g, {{0, 0, 0, 1}, {0, 0, 0, 2}});  // palette position 2 of 2
        cases.push_back({"a matrix index at the palette's size", g, 5});
    }
    {
        SceneChunk g = vertices();
        zvtools::AddPalette(g, {0, 5});  // the caller has matrices 0 to 4
        cases.push_back({"a palette matrix past the caller's", g, 5});
    }
    {
        SceneChunk g = vertices();
        // Each of the 65 entries names matrix 0, which exists, so the length of the palette is
        // what has to be refused.
        zvtools::AddPalette(g, std::vector<uint32_t>(65, 0));
        cases.push_back({"65 palette matrices", g, 5});
    }
    {
        SceneChunk g = vertices();
        zvtools::AddPalette(g, {0});
        // All four values name existing vertices, so the refusal has to come from their number.
        zvtools::AddIndices(g, {0, 1, 0, 1});  // four of three
        cases.push_back({"more indices than the header", g, 5});
    }
    {
        SceneChunk g = vertices();
        zvtools::AddPalette(g, {0});
        zvtools::AddIndices(g, {0, 1, 2});  // vertex 2 of 2
        cases.push_back({"an index equal to the vertex count", g, 5});
    }
    {
        SceneChunk g = vertices();
        zvtools::AddPalette(g, {0});
        // Cut to 16 bits, 0x10001 would be 1, a valid vertex. The check therefore has to see the
        // full 32-bit value before it is narrowed.
        zvtools::AddIndices(g, {0, 1, 0x10001});  // 1 in its low 16 bits
        cases.push_back({"an index past 16 bits", g, 5});
    }
    {
        SceneChunk g = vertices();
        cases.push_back({"no palette at all", g, 5});
    }
    {
        SceneChunk g = vertices();
        zvtools::AddPalette(g, {0});
        zvtools::AddVectors(g, zvtools::kPositionsChunk, {{0, 0, 0}}, 1000);
        cases.push_back({"positions past the sub-chunk", g, 5});
    }
    for (const Case& c : cases)
        for (bool optimise : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (optimise ? ", optimised" : ", streamed"));
            // Both forms must refuse by returning null. The warnings are taken after each load, so
            // the count of one belongs to this case and this form alone.
            EXPECT_EQ(LoadSkinned(c.group, optimise, c.matrixCount), nullptr);
            EXPECT_EQ(TakeWarnings().size(), 1u);
        }
    // The fixture tool's scene with matrix index 64.
    for (const zvtools::NamedScene& scene : zvtools::GeometryScenes()) {
        if (scene.name != "matrix_index_64") continue;
        for (bool optimise : {false, true}) {
            EXPECT_EQ(LoadSkinned(scene.root.children[0].children[0], optimise), nullptr);
            EXPECT_EQ(TakeWarnings().size(), 1u);
        }
    }
}

TEST_F(SkinnedGroupTest, OffsetListsMarkDeformationAndAGroupKeepsThirtyTwo) {
    SceneChunk plain = zvtools::PrimGroupChunk({0, "m3d_default", 0, 0, 4, 0, 1});
    zvtools::AddPalette(plain, {0});
    tPrimGroupSkinned* none = LoadSkinned(plain, false);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->HasDeformation());
    EXPECT_EQ(none->GetOffsetList(0), nullptr);

    // A copy of the group above, so the offset lists are the one difference between a group
    // without deformation and a group with it.
    SceneChunk offsets = plain;
    // The keys run from 100 to 132. Each list moves vertex 3 and then vertex 1, an order that is
    // not ascending and must be kept as written.
    for (uint32_t key = 0; key < 33; ++key) zvtools::AddOffsetList(offsets, 100 + key, {{3, {0.5f, 0, -1}}, {1, {0, 2, 0}}});
    tPrimGroupSkinned* deformed = LoadSkinned(offsets, false);
    ASSERT_NE(deformed, nullptr);
    EXPECT_TRUE(deformed->HasDeformation());
    ASSERT_EQ(deformed->GetNumOffsetLists(), 32u);
    const tPrimGroupSkinned::OffsetList* last = deformed->GetOffsetList(31);
    ASSERT_NE(last, nullptr);
    // List 31 is the last one kept and has key 100 + 31 = 131, so it is the list with key 132 that
    // is dropped.
    EXPECT_EQ(last->key, 131u);
    ASSERT_EQ(last->count, 2u);
    EXPECT_EQ(last->offsets[0].index, 3u);
    EXPECT_EQ(last->offsets[0].offset.z, -1.0f);
    EXPECT_EQ(last->offsets[1].offset.y, 2.0f);
    EXPECT_EQ(deformed->GetOffsetList(32), nullptr);
    EXPECT_EQ(TakeWarnings().size(), 1u);  // the 33rd, dropped
}

TEST_F(SkinnedGroupTest, InstanceInfoGivesElementsPerInstanceAndDisplayInstancedSetsTheUsedSizeAroundTheDraw) {
    SceneChunk indexed = zvtools::PrimGroupChunk({0, "m3d_default", 0, 0, 4, 72, 1});
    zvtools::AddPalette(indexed, {0});
    // All 72 indices name vertex 3, the last of the four, which is within the limit.
    zvtools::AddIndices(indexed, std::vector<uint32_t>(72, 3));
    zvtools::AddInstanceInfo(indexed, 2, 4, 36);
    SceneChunk unindexed = zvtools::PrimGroupChunk({0, "m3d_default", 0, 0, 8, 0, 1});
    zvtools::AddPalette(unindexed, {0});
    zvtools::AddInstanceInfo(unindexed, 2, 4, 36);
    tPrimGroupSkinned* a = LoadSkinned(indexed, false);
    tPrimGroupSkinned* b = LoadSkinned(unindexed, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both groups carry the same instance info: two instances of 4 vertices and 36 indices. An
    // indexed group counts its elements in indices, 72 / 2 = 36, and an unindexed one in vertices,
    // 8 / 2 = 4.
    EXPECT_EQ(a->GetInstanceCount(), 2);
    EXPECT_EQ(a->GetElementsPerInstance(), 36);
    EXPECT_EQ(b->GetElementsPerInstance(), 4);

    // A loaded group comes with a buffer of its own, so this one is built by hand around the
    // noting buffer to make the size changes visible in the log.
    auto* buffer = new NotingBuffer;
    auto* group = new tPrimGroupSkinnedStreamed(nullptr, PRIM_TRIANGLES, 0, 0, buffer,
                                                new tPrimGroupSkinnedStreamed::SkinVertex[1]);
    group->AddRef();
    group->SetInstanceInfo(2, 36);
    Device()->Forget();
    group->DisplayInstanced(2);
    // Two instances of 36 elements need 72. The size goes back to 0 after the draw, so that the
    // limit does not carry over to a later one.
    EXPECT_EQ(Device()->Lines({"SetUsedSize", "DrawPrimBuffer"}),
              (std::vector<std::string>{"SetUsedSize(72)", "DrawPrimBuffer()", "SetUsedSize(0)"}));
    group->Release();
}

TEST_F(SkinnedGroupTest, TheStreamedFormsPositionsAreReadAndWrittenWithinItsVertices) {
    tPrimGroupSkinned* group =
        LoadSkinned(ThreeVertices({{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}), false);
    ASSERT_NE(group, nullptr);
    Vector out[2];
    // Reads two positions from vertex 1 on. They are the positions as loaded, before any matrix: y
    // is 0.5 and -4.
    ASSERT_TRUE(group->GetVertices(1, 2, out));
    EXPECT_EQ(out[0].y, 0.5f);
    EXPECT_EQ(out[1].y, -4.0f);
    // Two positions from vertex 2 would need a fourth vertex, so the whole request is refused
    // although vertex 2 exists.
    EXPECT_FALSE(group->GetVertices(2, 2, out));
    Vector in[1] = {Vector(7, 8, 9)};
    // The last vertex can be written, while a start at 3, one past the end, is refused.
    EXPECT_TRUE(group->SetVertices(2, 1, in));
    EXPECT_FALSE(group->SetVertices(3, 1, in));
    // SetVertices changes the unskinned position; the buffer is filled from it on display. All
    // weight is on palette position 1, so (7, 8, 9) goes through matrix 2 to (-8, 7 + 5, 9) = (-8,
    // 12, 9).
    group->Display();
    const Vector moved = Through(matrices[2], in[0]);
    EXPECT_EQ(geometry_test::BufferPosition(dynamic_cast<gcPrimBuffer*>(
                                                dynamic_cast<tPrimGroupSkinnedStreamed*>(group)->GetBuffer()),
                                            2, 6),
              (Vec3{moved.x, moved.y, moved.z}));
}

}  // namespace
