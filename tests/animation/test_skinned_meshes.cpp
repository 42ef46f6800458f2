// Skinned meshes: the palette built from a pose, the rest pose drawing the mesh as stored, a pose
// shared and evaluated once, the extension's bracket and matrix order, the processor and the
// extension placing the animated character alike, instanced display, the loader's bounds and
// forms, and the malformed skins.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "animation/character_fixture.h"
#include "byte_order.h"
#include "gcExtHardwareSkinning.h"
#include "gcPrimBuffer.h"
#include "gx_control.h"
#include "tPolySkin.h"
#include "tPrimGroup.h"

namespace {

using namespace character_test;
using zvtools::SceneChunk;
using zvtools::Vec3;

// The tests load a sample skeleton and skin, pose them, display them, and check the matrix palette
// and where the vertices land. LoadSkin chooses the drawing path: unoptimised skins are blended on
// the processor and read back from their buffers by BlendedPositions, optimised ones go through
// the extension and are read back by RingPositions from the recorded graphics calls. That record
// and the extension's call list keep growing, so a test takes a mark or clears the list just
// before the display it examines. Poses are shared between skins by pointer, and a change to a
// pose counts only once it is marked as not evaluated.
class SkinTest : public CharacterTest {
protected:
    // Loads the skeleton before the skin, since the skin looks its skeleton up by name while
    // loading. Without optimising, the first group is of the streamed kind that BlendedPositions
    // can read; with it, both groups are of the kind the extension draws. The result can be null,
    // so callers check it first.
    tPolySkin* LoadSkin(bool optimise = true) {
        const SceneChunk character = zvtools::SampleCharacter();
        LoadScene(Only(character, {zvtools::kSkeletonChunk}));
        tPolySkinLoader loader;
        loader.SetOptimise(optimise);
        EXPECT_EQ(LoadFirstChunk(loader, Only(character, {zvtools::kSkinChunk})), LOAD_OK);
        return Find<tPolySkin>("mino_skin");
    }

    // The positions a processor-skinned group wrote into its indexed buffer (12 bytes each).
    static std::vector<Vec3> BlendedPositions(tPrimGroupSkinned* group) {
        std::vector<Vec3> out;
        // A group of any other kind, or a null one, gives an empty vector. Two empty vectors
        // compare equal, so a test should check the size or the kind of group somewhere.
        auto* streamed = dynamic_cast<tPrimGroupSkinnedStreamed*>(group);
        auto* buffer = streamed ? dynamic_cast<gcPrimBuffer*>(streamed->GetBuffer()) : nullptr;
        if (!buffer) return out;
        for (int v = 0; v < group->GetVertexCount(); ++v) {
            // A position is three big-endian floats packed without a gap, so vertex 2 starts at
            // byte 24.
            const uint8_t* p = buffer->GetVertexData() + 12 * v;
            out.push_back({ReadBEFloat(p), ReadBEFloat(p + 4), ReadBEFloat(p + 8)});
        }
        return out;
    }

    // The positions the processor was pointed at for each skin the extension drew since the mark
    // (its ring blocks), moved back by the extension's origin: `count` of them a draw.
    std::vector<std::vector<Vec3>> RingPositions(int mark, int count) {
        std::vector<std::vector<Vec3>> out;
        // The extension stores positions relative to this origin; adding it back makes them
        // comparable with the processor's.
        const float* origin = static_cast<gcExtHardwareSkinning*>(Skinning()->inner)->GetOrigin();
        for (int i = mark; i < hostGxControlCallCount(); ++i) {
            const HostGxCall call = hostGxControlCall(i);
            // Other arrays are set for each draw too; only the position array adds an entry to the
            // result, so its size is also the number of skins drawn.
            if (call.op != HOST_GX_OP_SET_ARRAY || call.arg[0].u != HOST_GX_VA_POS) continue;
            const auto* block = static_cast<const uint8_t*>(call.object);
            out.emplace_back();
            for (int v = 0; v < count; ++v) {
                // The stride comes from the recorded call, as a vertex in the block may hold more
                // than its position. Only its first 12 bytes are read here.
                const uint8_t* p = block + static_cast<size_t>(v) * call.arg[1].u;
                out.back().push_back({ReadBEFloat(p) + origin[0], ReadBEFloat(p + 4) + origin[1], ReadBEFloat(p + 8) + origin[2]});
            }
        }
        return out;
    }
};

TEST_F(SkinTest, TheRestPoseGivesAnIdentityPaletteAndTheMeshDrawsAsStored) {
    tPolySkin* skin = LoadSkin(false);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->GetNumPrimGroups(), 2);
    // Eight joints and one more entry at the end, which belongs to no joint and stays the
    // identity.
    EXPECT_EQ(skin->GetPaletteSize(), 9);
    EXPECT_NE(dynamic_cast<tPrimGroupSkinnedStreamed*>(skin->GetPrimGroup(0)), nullptr);
    // Display without a pose makes a rest pose and keeps it.
    skin->Display();
    // The second display must find this same pose. A skin that made a new one each time would lose
    // whatever a caller had set in it.
    tPose* pose = skin->GetPose();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->GetSkeleton(), skin->GetSkeleton());
    skin->Display();
    EXPECT_EQ(skin->GetPose(), pose);
    // In the rest pose each joint's world matrix cancels its inverse rest matrix, so every entry
    // is the identity up to rounding, and the blended positions equal the stored ones.
    for (int j = 0; j < skin->GetPaletteSize(); ++j)
        ExpectNear(skin->GetPalette()[j], OrvanicMathLibrary::identity, 1e-5f, "palette " + std::to_string(j));
    const zvtools::SkinMesh mesh = zvtools::GridSkinMesh(8, 4, 8);
    const std::vector<Vec3> drawn = BlendedPositions(skin->GetPrimGroup(0));
    ASSERT_EQ(drawn.size(), mesh.vertices.size());
    for (size_t v = 0; v < drawn.size(); ++v)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(drawn[v][c], mesh.vertices[v].position[c], 1e-5f) << v << " " << c;
}

TEST_F(SkinTest, TwoSkinsShareOnePoseAndEvaluateItOncePerChange) {
    tPolySkin* first = LoadSkin(false);
    ASSERT_NE(first, nullptr);
    tPolySkinLoader loader;
    loader.SetOptimise(false);
    SceneChunk twin = Only(zvtools::SampleCharacter(), {zvtools::kSkinChunk});
    // The first field is the name. Without a new one both skins would answer to the same lookup.
    twin.children[0].fields[0].text = "twin";
    ASSERT_EQ(LoadFirstChunk(loader, twin), LOAD_OK);
    tPolySkin* second = Find<tPolySkin>("twin");
    ASSERT_NE(second, nullptr);

    tPose* pose = first->GetSkeleton()->NewPose();
    first->SetPose(pose);
    second->SetPose(pose);
    // One reference for each skin and none for the test: NewPose returns the pose without a
    // reference held for the caller.
    EXPECT_EQ(pose->GetRefCount(), 2);
    Bend(pose, 1.0f);
    first->Display();
    EXPECT_TRUE(pose->IsEvaluated());
    // A change nobody marked is not seen: the second skin did not evaluate the pose again.
    const Matrix before = pose->GetJoint(3).world;
    // Moves the root by 5 along x without marking the pose. Joint 3 staying exactly where it was
    // shows that the second display used the matrices the first had worked out.
    pose->GetJoint(0).local.m[12] += 5.0f;
    second->Display();
    ExpectNear(pose->GetJoint(3).world, before, 0.0f, "world 3");
    for (int j = 0; j < 9; ++j) ExpectNear(first->GetPalette()[j], second->GetPalette()[j], 0.0f, "palette");
    EXPECT_EQ(BlendedPositions(first->GetPrimGroup(0)), BlendedPositions(second->GetPrimGroup(0)));
    // Marked: the next display evaluates it, once.
    pose->SetEvaluated(false);
    second->Display();
    // The root's shift of 5 reaches joint 3 through the chain. It arrives once, as the pose is
    // rebuilt from the local matrices and not added to the former result.
    EXPECT_NEAR(pose->GetJoint(3).world.m[12], before.m[12] + 5.0f, 1e-4f);
    for (int j = 0; j < 8; ++j) {
        Matrix expected;
        // The order matters: the inverse rest matrix first, which takes a vertex into the joint's
        // space, then the joint's world matrix. The tolerance of 0 asks for the same product bit
        // for bit.
        expected.Mult(first->GetSkeleton()->GetJoint(j).inverseSkeletonRestMatrix, pose->GetJoint(j).world);
        ExpectNear(second->GetPalette()[j], expected, 0.0f, "palette " + std::to_string(j));
    }
    ExpectNear(second->GetPalette()[8], OrvanicMathLibrary::identity, 0.0f, "last palette entry");
}

TEST_F(SkinTest, TheExtensionDrawsEachGroupInsideOneBracketWithItsPaletteInOrder) {
    tPolySkin* skin = LoadSkin(true);
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(dynamic_cast<tPrimGroupSkinnedOptimised*>(skin->GetPrimGroup(0)), nullptr);
    ASSERT_NE(dynamic_cast<tPrimGroupSkinnedOptimised*>(skin->GetPrimGroup(1)), nullptr);
    EXPECT_TRUE(TakeWarnings().empty());
    // Leaves out whatever loading recorded, so that the list below is that of one display.
    Skinning()->calls.clear();
    const int mark = hostGxControlMark();
    skin->Display();
    // One bracket around both groups: Begin, then twice eight matrices and a draw, then End, 1 + 2
    // * 9 + 1 = 20 calls. All matrices of a group have to come before its draw.
    std::vector<std::string> expected = {"Begin"};
    for (int group = 0; group < 2; ++group) {
        for (int i = 0; i < 8; ++i) expected.push_back("SetMatrix " + std::to_string(i));
        expected.push_back("DrawSkin");
    }
    expected.push_back("End");
    EXPECT_EQ(Skinning()->calls, expected);
    // Compares addresses, not values: the extension is given pointers into the skin's palette.
    // Call 9 is matrix 1 of the second group and points at entry 1 again. The ninth entry is never
    // passed.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Skinning()->matrices[i], &skin->GetPalette()[i % 8]) << i;
    // One display list and one draw-sync token a skin.
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_CALL_DISPLAY_LIST, mark), 2);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_SET_DRAW_SYNC, mark), 2);
}

// The animated character skinned by the processor and by the extension (both of the skin's
// forms) lands at the same places, within the 16-bit weights' quantisation.
TEST_F(SkinTest, TheProcessorAndTheExtensionPlaceTheAnimatedCharacterAlike) {
    tPolySkin* processor = LoadSkin(false);
    ASSERT_NE(processor, nullptr);
    tPolySkin* hardware = nullptr;
    {
        SceneChunk skinChunk = Only(zvtools::SampleCharacter(), {zvtools::kSkinChunk});
        skinChunk.children[0].fields[0].text = "hardware";
        tPolySkinLoader loader;
        ASSERT_EQ(LoadFirstChunk(loader, skinChunk), LOAD_OK);
        hardware = Find<tPolySkin>("hardware");
    }
    ASSERT_NE(hardware, nullptr);
    // The processor's form of the shifted grid (the skin's second group, as vertex sub-chunks).
    zvtools::SkinMesh shifted = zvtools::GridSkinMesh(8, 4, 8);
    // The second group of the sample skin is the same grid moved by 0.5 along x; this copy gives
    // the processor a form of it that it can blend.
    for (auto& v : shifted.vertices) v.position[0] += 0.5f;
    {
        SceneChunk skinChunk = zvtools::SkinChunk("shifted", "mino", {zvtools::SkinPrimGroup(shifted, true)});
        SceneChunk root;
        root.Add(skinChunk);
        tPolySkinLoader loader;
        loader.SetOptimise(false);
        ASSERT_EQ(LoadFirstChunk(loader, root), LOAD_OK);
    }
    tPolySkin* shiftedSkin = Find<tPolySkin>("shifted");
    ASSERT_NE(shiftedSkin, nullptr);

    tPose* pose = processor->GetSkeleton()->NewPose();
    // All three skins hold the same pose, so differences in the positions can come only from the
    // two ways of skinning.
    for (tPolySkin* s : {processor, hardware, shiftedSkin}) s->SetPose(pose);
    for (float phase : {0.0f, 0.7f, -1.3f}) {
        Bend(pose, phase);
        processor->Display();
        shiftedSkin->Display();
        // Marked after the two processor skins are drawn, so the arrays they set are not taken for
        // the extension's.
        const int mark = hostGxControlMark();
        hardware->Display();
        const std::vector<std::vector<Vec3>> ring = RingPositions(mark, 32);
        // One block for each group; the loop below indexes both, so the count has to be right
        // before it goes on.
        ASSERT_EQ(ring.size(), 2u);
        const std::vector<Vec3> cpu[2] = {BlendedPositions(processor->GetPrimGroup(0)),
                                          BlendedPositions(shiftedSkin->GetPrimGroup(0))};
        for (int g = 0; g < 2; ++g)
            for (int v = 0; v < 32; ++v) {
                const Vec3& e = cpu[g][v];
                // The allowed error grows with the distance from the origin, since an error in a
                // weight scales with the position it multiplies. At a length of 1 it is 2 / 4096,
                // about 0.0005.
                const float length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(ring[g][v][c], e[c], std::ldexp(1.0f + length, -12))
                        << "phase " << phase << " group " << g << " vertex " << v << " component " << c;
            }
    }
}

TEST_F(SkinTest, InstancedDisplayCopiesTheInstanceMatricesAndLargerPosesFillOnlyTheSkinsJoints) {
    tPolySkin* skin = LoadSkin(false);
    ASSERT_NE(skin, nullptr);
    // A skeleton of twelve joints: a pose of it is larger than the skin's eight.
    std::vector<zvtools::CharacterJoint> bigger = zvtools::SymmetricCharacter();
    // Four more joints make twelve, four more than the skin has.
    for (int i = 0; i < 4; ++i) bigger.push_back(bigger[2]);
    SceneChunk root;
    root.Add(zvtools::SkeletonChunk("bigger", bigger));
    LoadScene(root);
    tSkeleton* big = Find<tSkeleton>("bigger");
    ASSERT_NE(big, nullptr);
    tPose* instances = big->NewPose();
    // The test uses the pose after handing it to the skin, so it holds a reference of its own
    // until the end.
    instances->AddRef();
    for (int j = 0; j < instances->GetNumJoints(); ++j) {
        // Writes the world matrices directly and leaves the local ones alone: joint j is simply
        // moved by j along x, which makes each palette entry easy to tell apart.
        instances->GetJoint(j).world = OrvanicMathLibrary::identity;
        instances->GetJoint(j).world.m[12] = static_cast<float>(j);
    }
    const int mark = hostGxControlMark();
    skin->DisplayInstanced(instances, 3);
    // The instance matrices arrive unchanged: entry 5 has an x of 5, with no inverse rest matrix
    // multiplied in.
    for (int j = 0; j < 8; ++j) EXPECT_EQ(skin->GetPalette()[j].m[12], static_cast<float>(j));
    ExpectNear(skin->GetPalette()[8], OrvanicMathLibrary::identity, 0.0f, "last palette entry");
    // The pose must not be evaluated on this path, as that would rebuild the world matrices from
    // the local ones and overwrite the instances.
    EXPECT_FALSE(instances->IsEvaluated());
    EXPECT_GT(hostGxControlCallCount(), mark);
    Bend(instances, 1.0f);
    skin->Display(instances);
    // With twelve joints in the pose and nine entries in the palette, a fill that followed the
    // pose's count would write a joint into this last entry and then past the end.
    ExpectNear(skin->GetPalette()[8], OrvanicMathLibrary::identity, 0.0f, "last palette entry");
    skin->Display(nullptr);  // nothing
    instances->Release();
}

TEST_F(SkinTest, BoundsComeFromTheChunkOrTheDefaults) {
    tPolySkin* skin = LoadSkin();
    ASSERT_NE(skin, nullptr);
    tSphere sphere;
    tBox3D box;
    skin->GetBoundingSphere(&sphere);
    skin->GetBoundingBox(&box);
    EXPECT_EQ(sphere.centre.y, 0.4375f);
    EXPECT_EQ(sphere.radius, 0.75f);
    EXPECT_EQ(box.low.x, -0.25f);
    EXPECT_EQ(box.high.y, 0.875f);

    SceneChunk bare;
    // A skin chunk without bounds, on the skeleton that LoadSkin has already loaded. The defaults
    // are a sphere of radius 1 at the origin and a box from 0 to 1, not bounds worked out from the
    // mesh.
    bare.Add(zvtools::SkinChunk("bare", "mino", {zvtools::SkinPrimGroup(zvtools::GridSkinMesh(8, 2, 2), true)}));
    LoadScene(bare);
    tPolySkin* plain = Find<tPolySkin>("bare");
    ASSERT_NE(plain, nullptr);
    plain->GetBoundingSphere(&sphere);
    plain->GetBoundingBox(&box);
    // The outer parentheses are needed: the preprocessor would take the commas inside the braces
    // as separators between macro arguments.
    EXPECT_EQ((Vec3{sphere.centre.x, sphere.centre.y, sphere.centre.z}), (Vec3{0, 0, 0}));
    EXPECT_EQ(sphere.radius, 1.0f);
    EXPECT_EQ((Vec3{box.low.x, box.low.y, box.low.z}), (Vec3{0, 0, 0}));
    EXPECT_EQ((Vec3{box.high.x, box.high.y, box.high.z}), (Vec3{1, 1, 1}));
}

// Each malformed skin loads (or is refused) with its warning, then draws with a rest pose and a
// bent one without writing out of bounds.
TEST_F(SkinTest, MalformedSkinsLoadSafelyWithAWarning) {
    struct Case {
        // Whether the skin is in the inventory after the load; when false, the numbers that follow
        // are not looked at.
        bool stored;
        int groups;      // slots filled
        int slots;
        int palette;
        const char* warning;
    };
    // Keyed by scene name. A null warning means that the load has to be silent: three slots
    // declared with two groups given is accepted and leaves one slot null.
    const std::map<std::string, Case> expected = {
        {"skin_without_skeleton", {true, 0, 2, 0, "no skeleton nobody"}},
        {"skin_more_groups_than_count", {true, 1, 1, 9, "more prim groups than its count"}},
        {"skin_fewer_groups_than_count", {true, 2, 3, 9, nullptr}},
        {"skin_count_past_chunk", {false, 0, 0, 0, "more prim groups than the chunk holds"}},
        {"skin_palette_past_matrices", {true, 0, 1, 9, "palette"}},
    };
    int seen = 0;
    for (const zvtools::NamedScene& scene : zvtools::BrokenCharacters()) {
        auto found = expected.find(scene.name);
        // The samples include broken characters that this test does not cover. The counter checked
        // at the end catches the opposite, an expected name that the samples do not have.
        if (found == expected.end()) continue;
        ++seen;
        const Case& c = found->second;
        SCOPED_TRACE(scene.name);
        TakeWarnings();
        LoadScene(scene.root);
        const std::vector<std::string> warnings = TakeWarnings();
        if (c.warning) {
            // Exactly one: a skin that warned again for each group or vertex would fail here.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty());
        }
        tPolySkin* skin = Find<tPolySkin>("skin");
        ASSERT_EQ(skin != nullptr, c.stored);
        if (!skin) continue;
        int filled = 0;
        // A slot may be null, so filled slots are counted apart from the number of slots, and
        // anything that walks the groups has to check each one.
        for (int i = 0; i < skin->GetNumPrimGroups(); ++i) filled += skin->GetPrimGroup(i) != nullptr;
        EXPECT_EQ(filled, c.groups);
        EXPECT_EQ(skin->GetNumPrimGroups(), c.slots);
        EXPECT_EQ(skin->GetPaletteSize(), c.palette);
        const int mark = hostGxControlMark();
        Skinning()->calls.clear();
        skin->Display();
        if (!skin->GetSkeleton()) {
            // Without a skeleton: no pose, nothing drawn.
            EXPECT_EQ(skin->GetPose(), nullptr);
            EXPECT_EQ(hostGxControlCallCount(), mark);
            EXPECT_TRUE(Skinning()->calls.empty());
        } else {
            // The first display made a rest pose, so there is one to bend. The second drawing then
            // uses matrices that differ from the identity.
            Bend(skin->GetPose(), 0.5f);
            skin->Display();
        }
        // The skins share the name "skin", so a stored one is removed before the next scene is
        // looked up.
        Inventory()->RemoveSectionElements("scene");
    }
    EXPECT_EQ(seen, static_cast<int>(expected.size()));
}

}  // namespace
