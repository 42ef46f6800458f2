// The face fixture end to end: a skin with vertex-offset lists, a group of pose and
// vertex-offset expressions, both mixers and an expression animation, loaded from scene chunks
// and played; and the face's malformed variants, which load and run.
#include <gtest/gtest.h>

#include "expression_fixture.h"
#include "tPolySkin.h"
#include "tPrimGroup.h"

namespace {

using namespace expression_test;
using namespace zvtools;

class FaceLoad : public SceneLoad {
public:
    FaceLoad() { AddHandler(new tPolySkinLoader()); }
};

// Plays the animation through a controller on the mixer for the frames, updating the mixer and
// evaluating the pose each frame.
void Play(tExpressionMixer* mixer, tExpressionAnimation* animation, int frames, tPose* pose) {
    tExpressionAnimationController* controller = new tExpressionAnimationController();
    controller->AddRef();
    controller->SetTarget(mixer);
    controller->SetAnimation(animation);
    for (int i = 0; i < frames; ++i) {
        controller->Advance(33.0f, true);
        if (pose) pose->Evaluate(nullptr);
    }
    controller->Release();
}

class Faces : public ::testing::TestWithParam<ByteOrder> {};

TEST_P(Faces, TheFaceLoadsAndPlays) {
    FaceLoad scene;
    scene.Load(SampleFace(), GetParam());
    EXPECT_EQ(scene.Log(), "");
    tPolySkin* skin = scene.Find<tPolySkin>("face");
    ASSERT_NE(skin, nullptr);
    tExpressionGroup* group = scene.Find<tExpressionGroup>("faceExpressions");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetNumExpressions(), 5);
    EXPECT_EQ(group->GetNumPresets(), 1);

    auto* pose = scene.Find<tPoseExpressionMixer>("facePose");
    auto* shape = scene.Find<tVertexOffsetExpressionMixer>("faceShape");
    ASSERT_NE(pose, nullptr);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(pose->GetTarget(), skin);
    EXPECT_EQ(pose->GetPose(), skin->GetPose());
    EXPECT_EQ(shape->GetTarget(), skin);
    // Keys 1 and 2: two rows of six each; key 3 one row; key 4 one vertex.
    EXPECT_EQ(shape->GetNumOffsets(), 12 + 12 + 6 + 1);
    EXPECT_EQ(shape->GetNumSets(), 3);
    EXPECT_TRUE(shape->ValidateTarget(skin));
    EXPECT_FALSE(shape->ValidateExpressionGroup(group)) << "the group also holds pose expressions";

    tExpressionAnimation* talk = scene.Find<tExpressionAnimation>("talk");
    ASSERT_NE(talk, nullptr);
    Play(shape, talk, 20, nullptr);
    // About frame 20: smile near weight 1, between its keys, so the mouth rows move sideways.
    const Vector* rest = shape->GetRestPositions(0);
    const Vector* working = shape->GetWorkingPositions(0);
    ASSERT_NE(working, nullptr);
    const int mouth = 1 * 6 + 2;
    EXPECT_NE(working[mouth].x, rest[mouth].x);
    // Poke holds weight 2, above its one key: vertex 0 forward by its full offset.
    EXPECT_FLOAT_EQ(working[0].z - rest[0].z, 0.25f);
    EXPECT_EQ(working[3 * 6].x, rest[3 * 6].x) << "a row no list moves";

    Play(pose, talk, 20, skin->GetPose());
    const tPose::Matrix& jaw = skin->GetPose()->GetJoint(1).local;
    EXPECT_NE(jaw.m[5], 1.0f) << "the jaw turned about x";
    EXPECT_NE(scene.Find<tVertexOffsetAnimation>("drift"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, Faces, ::testing::Values(ByteOrder::Big, ByteOrder::Little),
                         [](const auto& info) { return info.param == ByteOrder::Big ? "Big" : "Little"; });

TEST(BrokenFaces, EachLoadsTrimmedAndRuns) {
    for (const NamedScene& broken : BrokenFaces()) {
        SCOPED_TRACE(broken.name);
        FaceLoad scene;
        scene.Load(broken.root);
        auto* pose = scene.Find<tPoseExpressionMixer>("facePose");
        auto* shape = scene.Find<tVertexOffsetExpressionMixer>("faceShape");
        tExpressionAnimation* talk = scene.Find<tExpressionAnimation>("talk");
        ASSERT_NE(pose, nullptr);
        ASSERT_NE(shape, nullptr);
        ASSERT_NE(talk, nullptr);
        tPolySkin* skin = scene.Find<tPolySkin>("face");
        Play(pose, talk, 50, skin->GetPose());
        Play(shape, talk, 50, nullptr);
        tExpressionGroup* group = shape->GetExpressionGroup();
        const std::string& log = scene.Log();
        if (broken.name == "more sub-chunks than the header counts") {
            EXPECT_EQ(group->GetNumExpressions(), 5);
            EXPECT_NE(log.find("dropping an expression beyond the 5"), std::string::npos) << log;
            EXPECT_NE(log.find("dropping a preset beyond the 1"), std::string::npos) << log;
        } else if (broken.name == "set number 3") {
            EXPECT_NE(log.find("taken as set 2"), std::string::npos) << log;
        } else if (broken.name == "offsets past the prim group") {
            EXPECT_NE(log.find("dropping 1 offsets outside their prim group"), std::string::npos) << log;
            EXPECT_EQ(shape->GetNumOffsets(), 12 + 12 + 6 + 1);
        } else if (broken.name == "a group using set 2 only") {
            EXPECT_EQ(shape->GetNumSets(), 1);
            for (int i = 0; i < group->GetNumExpressions(); ++i) EXPECT_EQ(group->GetSet(i), 0u);
            shape->ResetToNeutral();
            shape->SetExpressionWeight(Uid("poke"), 1.0f);
            shape->Update();
            EXPECT_FLOAT_EQ(shape->GetWorkingPositions(0)[0].z - shape->GetRestPositions(0)[0].z, 0.25f)
                << "set 2 alone still acts";
        } else if (broken.name == "a mixer of type 2") {
            EXPECT_EQ(scene.Find<tExpressionMixer>("faceOdd"), nullptr);
        }
    }
}

}  // namespace
