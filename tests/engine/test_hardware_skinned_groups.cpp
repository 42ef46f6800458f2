// Skinned prim groups of the hardware-skinning extension: the form the extension and the optimise
// flag choose, the position copy kept only for vertex-offset lists, the palette handed over at
// each draw, and one skinned mesh drawn by the processor, by the extension vertex by vertex and
// from its matrix-indexed image, to the same positions within the weights' quantisation.
#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry_test_support.h"
#include "gcExtHardwareSkinning.h"
#include "gcMISkinBuffer.h"
#include "gcSkinBuffer.h"
#include "mddiExtensions.h"
#include "tGeometry.h"
#include "tPrimGroup.h"

namespace {

using geometry_test::FirstChunk;
using scene_test::SceneTest;
using zvtools::SceneChunk;
using zvtools::Vec3;
typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Vector Vector;

class HardwareSkinnedTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_NE(Context()->GetHardwareSkinning(), nullptr);
        for (int i = 0; i < 4; ++i) {
            matrices[i].Identity();
            matrices[i].FillRotateYZX(0.3f * i, -0.2f * i, 0.5f);
            matrices[i].FillTranslate(Vector(2.0f * i - 1, 0.5f * i, 3.0f - i));
        }
    }
    void TearDown() override {
        for (tPrimGroupSkinned* g : held)
            if (g) g->Release();
        SceneTest::TearDown();
    }
    tPrimGroupSkinned* LoadSkinned(const SceneChunk& group, bool optimise) {
        FirstChunk chunk(group);
        tPrimGroupLoader loader;
        tPrimGroupSkinned* skinned = loader.LoadSkinned(chunk.get(), Inventory(), matrices, 4, optimise);
        if (skinned) skinned->AddRef();
        held.push_back(skinned);
        return skinned;
    }
    // Draws the group as a skinned mesh draws its parts, and gives the positions the processor
    // was pointed at (the skinning ring's block) moved back by the extension's origin.
    std::vector<Vec3> DrawnPositions(tPrimGroupSkinned* group, int count) {
        mddiExtHardwareSkinning* skinning = Context()->GetHardwareSkinning();
        const int mark = hostGxControlMark();
        skinning->Begin();
        group->Display();
        skinning->End();
        std::vector<Vec3> out;
        for (int i = mark; i < hostGxControlCallCount(); ++i) {
            const HostGxCall call = hostGxControlCall(i);
            if (call.op != HOST_GX_OP_SET_ARRAY || call.arg[0].u != HOST_GX_VA_POS) continue;
            const auto* block = static_cast<const uint8_t*>(call.object);
            const uint32_t stride = call.arg[1].u;
            const float* origin = static_cast<gcExtHardwareSkinning*>(skinning)->GetOrigin();
            for (int v = 0; v < count; ++v) {
                const uint8_t* p = block + static_cast<size_t>(v) * stride;
                out.push_back({ReadBEFloat(p) + origin[0], ReadBEFloat(p + 4) + origin[1], ReadBEFloat(p + 8) + origin[2]});
            }
        }
        return out;
    }

    Matrix matrices[4];
    std::vector<tPrimGroupSkinned*> held;
};

TEST_F(HardwareSkinnedTest, TheExtensionAndTheOptimiseFlagChooseTheForm) {
    const zvtools::SkinMesh mesh = zvtools::SampleSkinMesh();
    auto* hardware = dynamic_cast<tPrimGroupSkinnedOptimised*>(LoadSkinned(zvtools::SkinPrimGroup(mesh, true), true));
    ASSERT_NE(hardware, nullptr);
    EXPECT_NE(dynamic_cast<gcSkinBuffer*>(hardware->GetBuffer()), nullptr);
    EXPECT_EQ(hardware->GetPaletteSize(), 3u);
    EXPECT_EQ(hardware->GetPalette()[0], &matrices[3]);
    auto* image = dynamic_cast<tPrimGroupSkinnedOptimised*>(LoadSkinned(zvtools::SkinImagePrimGroup(mesh), true));
    ASSERT_NE(image, nullptr);
    auto* miBuffer = dynamic_cast<gcMISkinBuffer*>(image->GetBuffer());
    ASSERT_NE(miBuffer, nullptr);
    EXPECT_TRUE(miBuffer->IsChecked());
    EXPECT_NE(dynamic_cast<tPrimGroupSkinnedStreamed*>(LoadSkinned(zvtools::SkinPrimGroup(mesh, true), false)), nullptr);
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(HardwareSkinnedTest, ThePositionCopyIsKeptOnlyForOffsetListsUntilReleased) {
    const zvtools::SkinMesh mesh = zvtools::SampleSkinMesh();
    tPrimGroupSkinned* plain = LoadSkinned(zvtools::SkinPrimGroup(mesh, true), true);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->HasDeformation());
    Vector out[5];
    EXPECT_FALSE(plain->GetVertices(0, 5, out));
    EXPECT_EQ(dynamic_cast<tPrimGroupSkinnedOptimised*>(plain)->GetPositions(), nullptr);

    SceneChunk offsets = zvtools::SkinPrimGroup(mesh, true);
    zvtools::AddOffsetList(offsets, 9, {{4, {0, 0.5f, 0}}});
    tPrimGroupSkinned* deformed = LoadSkinned(offsets, true);
    ASSERT_NE(deformed, nullptr);
    EXPECT_TRUE(deformed->HasDeformation());
    ASSERT_TRUE(deformed->GetVertices(0, 5, out));
    for (int v = 0; v < 5; ++v) EXPECT_EQ((Vec3{out[v].x, out[v].y, out[v].z}), mesh.vertices[v].position) << v;
    EXPECT_FALSE(deformed->GetVertices(1, 5, out));
    deformed->ReleaseTempVertices();
    EXPECT_FALSE(deformed->GetVertices(0, 5, out));
}

// The same mesh three ways: blended on the processor in float, by the extension from 16-bit
// weights vertex by vertex, and from the matrix-indexed image's 16-bit positions and weights.
TEST_F(HardwareSkinnedTest, TheThreeFormsPlaceTheMeshAlikeWithinTheWeightsQuantisation) {
    const zvtools::SkinMesh mesh = zvtools::SampleSkinMesh();
    const int n = static_cast<int>(mesh.vertices.size());
    auto* processor = dynamic_cast<tPrimGroupSkinnedStreamed*>(LoadSkinned(zvtools::SkinPrimGroup(mesh, false), false));
    tPrimGroupSkinned* vertexByVertex = LoadSkinned(zvtools::SkinPrimGroup(mesh, true), true);
    tPrimGroupSkinned* image = LoadSkinned(zvtools::SkinImagePrimGroup(mesh), true);
    ASSERT_NE(processor, nullptr);
    ASSERT_NE(vertexByVertex, nullptr);
    ASSERT_NE(image, nullptr);

    processor->Display();
    auto* buffer = dynamic_cast<gcPrimBuffer*>(processor->GetBuffer());
    ASSERT_NE(buffer, nullptr);
    std::vector<Vec3> expected;
    for (int v = 0; v < n; ++v) {  // the indexed buffer's positions: an array of 12-byte entries
        const uint8_t* p = buffer->GetVertexData() + 12 * v;
        expected.push_back({ReadBEFloat(p), ReadBEFloat(p + 4), ReadBEFloat(p + 8)});
    }
    // The processor's blend is the mesh's own: its weights times its matrices, in float.
    for (int v = 0; v < n; ++v) {
        const zvtools::SkinMesh::Vertex& mv = mesh.vertices[v];
        const float w[3] = {mv.influences == 1 ? 1.0f : mv.weights[0], mv.influences == 1 ? 0.0f : mv.weights[1],
                            mv.influences == 3 ? 1 - mv.weights[0] - mv.weights[1] : 0.0f};
        Vector sum;
        for (int k = 0; k < mv.influences; ++k) {
            Vector t;
            matrices[mesh.palette[mv.matrices[k]]].Transform(Vector(mv.position[0], mv.position[1], mv.position[2]), &t);
            sum.x += w[k] * t.x, sum.y += w[k] * t.y, sum.z += w[k] * t.z;
        }
        EXPECT_NEAR(expected[v][0], sum.x, 1e-5) << v;
        EXPECT_NEAR(expected[v][1], sum.y, 1e-5) << v;
        EXPECT_NEAR(expected[v][2], sum.z, 1e-5) << v;
    }
    for (tPrimGroupSkinned* group : {vertexByVertex, image}) {
        const std::vector<Vec3> drawn = DrawnPositions(group, n);
        ASSERT_EQ(drawn.size(), static_cast<size_t>(n));
        for (int v = 0; v < n; ++v) {
            const Vec3& e = expected[v];
            const float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(drawn[v][c], e[c], std::ldexp(length, -15)) << "vertex " << v << " component " << c;
        }
    }
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(HardwareSkinnedTest, EachDrawHandsOverThePaletteAndDrawsTheSkinOnce) {
    const zvtools::SkinMesh mesh = zvtools::SampleSkinMesh();
    tPrimGroupSkinned* group = LoadSkinned(zvtools::SkinPrimGroup(mesh, true), true);
    ASSERT_NE(group, nullptr);
    auto* skinning = static_cast<gcExtHardwareSkinning*>(Context()->GetHardwareSkinning());
    const int mark = hostGxControlMark();
    group->Display();
    // Palette entry 0 is the origin; every entry holds its matrix less the origin.
    const float* origin = skinning->GetOrigin();
    EXPECT_EQ(origin[0], matrices[3].m[12]);
    EXPECT_EQ(skinning->GetPalette()[2].m[12], matrices[2].m[12] - matrices[3].m[12]);
    EXPECT_EQ(skinning->GetPalette()[1].m[0], matrices[1].m[0]);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_CALL_DISPLAY_LIST, mark), 1);
    // Instanced: the console's skin buffers draw whole, once.
    const int again = hostGxControlMark();
    group->DisplayInstanced(2);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_CALL_DISPLAY_LIST, again), 1);
}

}  // namespace
