// Expression groups, presets, the pose mixer and the mixer chunk, loaded from scene chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "expression_fixture.h"
#include "tChunkFile.h"

namespace {

using namespace expression_test;
using namespace zvtools;

// Half of the one-radian turn of Tilt: the unit quaternion of an angle a about z is (cos(a/2), 0,
// 0, sin(a/2)).
constexpr float kHalf = 0.5f;

// Pose animations of the face skeleton used as expressions.
SceneChunk Translating(const std::string& name, int joint, Float3 t) {
    // The one channel is static, so the expression gives the same offset at whatever state it is
    // sampled; the tests vary just its weight.
    SceneChunk a = PoseAnimationChunk(name, "face", 10, 30.0f, 0);
    a.Add(ChannelGroupChunk(kTranslationGroup, {JointChannelChunk(joint, StaticVectorChunk(t))}));
    return a;
}
SceneChunk Rotating(const std::string& name, int joint, Float3 angles) {
    SceneChunk a = PoseAnimationChunk(name, "face", 10, 30.0f, 0);
    a.Add(ChannelGroupChunk(kRotationGroup, {JointChannelChunk(joint, StaticEulerChunk(angles))}));
    return a;
}
// Joint 2 turns about z from 0 to 1 radian over frames 0 to 10; joint 2 also translates.
SceneChunk Tilt() {
    SceneChunk a = PoseAnimationChunk("tilt", "face", 10, 30.0f, 0);
    // Quaternions are written w first, so {1, 0, 0, 0} is no turn. An expression's state is the
    // frame at which it is sampled: state 5 turns joint 2 by half a radian, state 10 by one.
    a.Add(ChannelGroupChunk(kRotationGroup, {JointChannelChunk(2, QuaternionKeysChunk({0, 10}, {{1, 0, 0, 0}, {std::cos(kHalf), 0, 0, std::sin(kHalf)}}))}));
    // This translation lets the weight 0 case tell the two kinds of channel apart: the rotation
    // still acts there while (5, 5, 5) must not.
    a.Add(ChannelGroupChunk(kTranslationGroup, {JointChannelChunk(2, StaticVectorChunk({5, 5, 5}))}));
    return a;
}

std::vector<CharacterJoint> FaceJoints() {
    std::vector<CharacterJoint> joints(SymmetricCharacter().begin(), SymmetricCharacter().begin() + 3);
    // Joint 2 becomes its own mirror, so its mirror index stays inside the three joints kept.
    joints[2].mirror = 2;
    return joints;
}

// The preset count in the header comes from the presets given, but the expression count comes from
// the set numbers. A caller can therefore count more slots than it fills, as "sparse" and "lost"
// do. Presets are written before expressions.
SceneChunk Group(const std::string& name, const std::vector<uint32_t>& sets, std::vector<SceneChunk> expressions,
                 std::vector<SceneChunk> presets = {}) {
    SceneChunk g = ExpressionGroupChunk(name, "face", sets, static_cast<uint32_t>(presets.size()));
    for (SceneChunk& p : presets) g.Add(std::move(p));
    for (SceneChunk& e : expressions) g.Add(std::move(e));
    return g;
}

// The face skeleton, a posed drawable "face" over it, then groups and pose mixers on it.
class PoseMixers : public ::testing::Test {
protected:
    // The order matters. The skeleton has to be loaded before a face can be built over it, and the
    // face has to be in the inventory under its name before the mixer chunks look up their target.
    void SetUp() override {
        SceneChunk skeleton;
        skeleton.Add(SkeletonChunk("face", FaceJoints()));
        ASSERT_EQ(scene.Load(skeleton), LOAD_OK);
        face = new Face(scene.Find<tSkeleton>("face"));
        face->SetName("face");
        scene.GetInventory()->Store(face);

        SceneChunk root;
        root.Add(Group("solo", {0}, {Tilt()}));
        // Both expressions share set 0, so they are averaged by weight. In "sets" below they lie
        // in sets 0 and 1, whose results are multiplied together.
        root.Add(Group("pair", {0, 0}, {Translating("push", 1, {4, 0, 0}), Translating("shove", 1, {8, 0, 0})}));
        root.Add(Group("sets", {0, 1}, {Tilt(), Rotating("twist", 2, {0.3f, 0, 0})}));
        root.Add(Group("still", {0}, {Rotating("still", 0, {0, 0, 0})}));
        for (const char* g : {"solo", "pair", "sets", "still"})
            root.Add(ExpressionMixerChunk(std::string(g) + "Mixer", 1, "face", g));
        ASSERT_EQ(scene.Load(root), LOAD_OK);
    }

public:
    // Public because the case lambdas call these helpers through a PoseMixers reference, which
    // protected access would refuse inside the derived test class.
    tPoseExpressionMixer* Mixer(const std::string& group) {
        return scene.Find<tPoseExpressionMixer>((group + "Mixer").c_str());
    }
    // The skeleton's rest matrix, which the mixer falls back on for whatever the expressions leave
    // unset; Local reads what the mixer wrote into the face's pose.
    const Matrix& Rest(int joint) { return scene.Find<tSkeleton>("face")->GetJoint(joint).restMatrix; }
    const Matrix& Local(int joint) { return face->GetPose()->GetJoint(joint).local; }

protected:
    SceneLoad scene;
    Face* face = nullptr;
};

// An expression of a group as a pose animation.
tPoseAnimation* PoseExpression(tExpressionMixer* mixer, int i) {
    // Null when the expression is of another kind or the slot is empty.
    return dynamic_cast<tPoseAnimation*>(mixer->GetExpressionGroup()->GetExpression(i));
}

TEST_F(PoseMixers, EdgeCases) {
    struct Case {
        const char* what;
        const char* group;
        // A state is a frame number here, not a fraction, and a weight may go above 1.
        std::vector<std::tuple<const char*, float, float>> values;  // expression, state, weight
        std::function<void(PoseMixers&, tPoseExpressionMixer*)> check;
    };
    const std::vector<Case> cases = {
        {"weight 0, state 5: the rotation at frame 5 in full, the rest translation", "solo", {{"tilt", 5.0f, 0.0f}},
         [](PoseMixers& t, tPoseExpressionMixer* m) {
             Quaternion q(1, 0, 0, 0);
             // The expected turn is read from the same channel at frame 5, so the case tests how
             // the mixer uses it, not how the keys are interpolated.
             PoseExpression(m, 0)->GetRotationChannelQuaternion(2, 5.0f, &q);
             ExpectRotation(t.Local(2), RotationOf(q), 1e-6f, "joint 2");
             // A turn of 0.5 radian about z puts sin 0.5, about 0.48, in this element. Without the
             // check, two identity matrices would also agree.
             EXPECT_GT(std::fabs(t.Local(2).m[1]), 0.3f) << "turned by about half a radian";
             // A tolerance of 0: the rest translation has to come through unchanged, with no trace
             // of (5, 5, 5).
             ExpectTranslation(t.Local(2), t.Rest(2).m[12], t.Rest(2).m[13], t.Rest(2).m[14], 0.0f, "joint 2");
         }},
        {"weights 1 and 3 on (4, 0, 0) and (8, 0, 0) give (7, 0, 0)", "pair", {{"push", 0, 1}, {"shove", 0, 3}},
         [](PoseMixers& t, tPoseExpressionMixer*) {
             // The weighted mean is (1 * 4 + 3 * 8) / (1 + 3) = 28 / 4 = 7. The weights are
             // divided by their sum, so they need not add up to 1.
             ExpectTranslation(t.Local(1), 7, 0, 0, 1e-6f, "joint 1");
             ExpectRotation(t.Local(1), t.Rest(1), 0.0f, "joint 1 keeps its rest rotation");
         }},
        {"set 0 rotation r0 and set 1 rotation r1 give r0 x r1", "sets", {{"tilt", 10, 1}, {"twist", 0, 1}},
         [](PoseMixers& t, tPoseExpressionMixer* m) {
             // r0 is the last key of "tilt", at state 10. r1 starts as the identity and is filled
             // from the channel of "twist" on the next line.
             Quaternion r0(std::cos(kHalf), 0, 0, std::sin(kHalf)), r1(1, 0, 0, 0);
             PoseExpression(m, 1)->GetRotationChannelQuaternion(2, 0.0f, &r1);
             Quaternion r = r0;
             // The order counts: one turn is about z and the other about x, so r1 x r0 would be a
             // different rotation.
             r.Mult(r1);
             ExpectRotation(t.Local(2), RotationOf(r), 1e-5f, "joint 2");
         }},
        {"a mixed rotation of exactly the identity keeps the rest rotation", "still", {{"still", 0, 1}},
         [](PoseMixers& t, tPoseExpressionMixer*) {
             // An identity result counts as no rotation, so the joint keeps its rest matrix
             // exactly instead of being set to the identity.
             ExpectRotation(t.Local(0), t.Rest(0), 0.0f, "joint 0");
             ExpectTranslation(t.Local(0), t.Rest(0).m[12], t.Rest(0).m[13], t.Rest(0).m[14], 0.0f, "joint 0");
         }},
    };
    // The cases share one face, so joint 2, already turned by "solo", has to be overwritten in
    // full when "sets" updates.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tPoseExpressionMixer* mixer = Mixer(c.group);
        ASSERT_NE(mixer, nullptr);
        EXPECT_EQ(mixer->GetTarget(), face);
        // The mixer works on the target's own pose, not on a copy.
        EXPECT_EQ(mixer->GetPose(), face->GetPose());
        for (const auto& [name, state, weight] : c.values) {
            mixer->SetExpressionState(Uid(name), state);
            mixer->SetExpressionWeight(Uid(name), weight);
        }
        // Set by hand so that the false expected after the update can only come from the mixer,
        // which marks the pose as needing evaluation again.
        face->GetPose()->SetEvaluated(true);
        mixer->Update();
        EXPECT_TRUE(mixer->IsUpToDate());
        EXPECT_FALSE(face->GetPose()->IsEvaluated());
        c.check(*this, mixer);
    }
}

TEST_F(PoseMixers, UnchangedInputsLeaveThePoseAloneAndNeutralForcesAnUpdate) {
    tPoseExpressionMixer* mixer = Mixer("pair");
    mixer->SetExpressionWeight(Uid("push"), 1.0f);
    mixer->Update();
    // placeholder
    ExpectTranslation(Local(1), 4, 0, 0, 1e-6f, "mixed");

    // Equal values, a UID not in the group: still up to date, so the pose is not written.
    mixer->SetExpressionWeight(Uid("push"), 1.0f);
    mixer->SetExpressionState(Uid("push"), 0.0f);
    mixer->SetExpressionState(Uid("nobody"), 3.0f);
    mixer->SetExpressionWeight(Uid("nobody"), 3.0f);
    EXPECT_TRUE(mixer->IsUpToDate());
    // 99 is a marker in the x translation. Had the mixer written the pose again, it would be back
    // at 4.
    face->GetPose()->GetJoint(1).local.m[12] = 99.0f;
    mixer->Update();
    EXPECT_EQ(Local(1).m[12], 99.0f);

    // Besides zeroing the arrays, the reset marks the mixer as out of date, so the next update
    // replaces the marker with the rest value.
    mixer->ResetToNeutral();
    EXPECT_FALSE(mixer->IsUpToDate());
    for (int i = 0; i < mixer->GetNumExpressions(); ++i) {
        EXPECT_EQ(mixer->GetStates()[i], 0.0f);
        EXPECT_EQ(mixer->GetWeights()[i], 0.0f);
    }
    mixer->Update();
    // Every weight 0: no translation, so the rest translation.
    ExpectTranslation(Local(1), Rest(1).m[12], Rest(1).m[13], Rest(1).m[14], 0.0f, "neutral");
}

TEST_F(PoseMixers, ValidationOfGroupsAndTargets) {
    tPoseExpressionMixer* mixer = Mixer("pair");
    EXPECT_TRUE(mixer->ValidateExpressionGroup(mixer->GetExpressionGroup()));
    tExpressionGroup mixed;
    ASSERT_TRUE(mixed.Allocate(1, 0));
    // A vertex-offset expression is no pose animation, so one such entry is enough for the pose
    // mixer to refuse the group.
    mixed.SetExpression(0, new tVertexOffsetExpression());
    EXPECT_FALSE(mixer->ValidateExpressionGroup(&mixed));
    // Not a posed drawable.
    EXPECT_FALSE(mixer->ValidateTarget(mixer));
    // A target that is not a posed drawable gives the mixer no pose: it writes nothing.
    tPoseExpressionMixer loose;
    loose.SetExpressionGroup(mixer->GetExpressionGroup());
    // SetTarget takes a target that ValidateTarget refuses. The pose is then null, and the update
    // has to cope with that.
    loose.SetTarget(mixer);
    EXPECT_EQ(loose.GetPose(), nullptr);
    loose.SetExpressionWeight(Uid("push"), 1.0f);
    loose.Update();
    // The update clears the out-of-date mark even though there was no pose to write.
    EXPECT_TRUE(loose.IsUpToDate());
}

// The handler's result for a scene holding one chunk.
tLoadStatus LoadOne(SceneLoad& scene, tChunkHandler* handler, const SceneChunk& chunk) {
    // Calls one handler directly, so its own status can be read instead of the result of a whole
    // scene load. The chunk is wrapped in a root, as WriteScene writes a scene, and BeginChunk
    // then steps into it.
    SceneChunk root;
    root.Add(chunk);
    const std::string bytes = WriteScene(root);
    // The file gets a heap copy of the bytes, separate from the string; nothing in this function
    // deletes the copy.
    auto* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    tFile* file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
    file->AddRef();
    tLoadStatus status;
    {
        // The inner scope destroys the chunk reader before the file's reference is given back
        // below.
        tChunkFile chunks(file);
        chunks.BeginChunk();
        status = handler->Load(&chunks, scene.GetInventory());
        chunks.EndChunk();
    }
    file->Release();
    return status;
}

TEST_F(PoseMixers, MixerChunksOfOtherTypesOrMissingNamesGiveNoMixer) {
    tChunkHandler* loader = scene.GetHandler()->GetHandler(tExpressionMixerLoader::MIXER_ID);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(LoadOne(scene, loader, ExpressionMixerChunk("two", 2, "face", "pair")), 1);
    EXPECT_EQ(scene.Find<tExpressionMixer>("two"), nullptr);
    // Each of the two "lost" chunks has one wrong name, first the group and then the target, so
    // either failed lookup is shown to be enough by itself.
    EXPECT_EQ(LoadOne(scene, loader, ExpressionMixerChunk("lost", 1, "face", "nogroup")), LOAD_ERROR);
    EXPECT_EQ(LoadOne(scene, loader, ExpressionMixerChunk("lost", 1, "nobody", "pair")), LOAD_ERROR);
    EXPECT_EQ(scene.Find<tExpressionMixer>("lost"), nullptr);
    EXPECT_EQ(LoadOne(scene, loader, ExpressionMixerChunk("again", 1, "face", "pair")), LOAD_OK);
    tExpressionMixer* again = scene.Find<tExpressionMixer>("again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetNumExpressions(), 2);
    // A mixer fresh from its chunk has written nothing yet, so its first update must do the work.
    EXPECT_FALSE(again->IsUpToDate());
}

// Runs the tests once for big-endian and once for little-endian files. The skeleton is loaded
// first because the pose animations inside the groups need it.
class GroupLoads : public ::testing::TestWithParam<ByteOrder> {
protected:
    void SetUp() override {
        SceneChunk skeleton;
        skeleton.Add(SkeletonChunk("face", FaceJoints()));
        ASSERT_EQ(scene.Load(skeleton, GetParam()), LOAD_OK);
    }
    SceneLoad scene;
};

TEST_P(GroupLoads, PresetsExpressionsAndSetsInFileOrder) {
    SceneChunk root;
    // The set numbers run against the expression order, so swapping index and set would show.
    SceneChunk g = Group("g", {1, 0}, {Translating("push", 1, {4, 0, 0}), Rotating("twist", 2, {0.3f, 0, 0})},
                         {ExpressionPresetChunk("smile", {{"push", 0.5f, 0.25f}, {"twist", 2.0f, 1.0f}})});
    // Skipped: no handler takes the id.
    g.Add(SceneChunk(0x7A7A));
    root.Add(g);
    ASSERT_EQ(scene.Load(root, GetParam()), LOAD_OK);
    tExpressionGroup* group = scene.Find<tExpressionGroup>("g");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetTargetUID(), Uid("face"));
    ASSERT_EQ(group->GetNumExpressions(), 2);
    EXPECT_EQ(group->GetExpression(0)->GetUID(), Uid("push"));
    EXPECT_EQ(group->GetExpression(1)->GetUID(), Uid("twist"));
    EXPECT_EQ(group->GetSet(0), 1u);
    EXPECT_EQ(group->GetSet(1), 0u);
    // Starts at 7, which is neither a valid index nor the -1 of a miss, so both results below must
    // have been written by FindExpression.
    int index = 7;
    EXPECT_EQ(group->FindExpression(Uid("twist"), &index), group->GetExpression(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(group->FindExpression(Uid("frown"), &index), nullptr);
    EXPECT_EQ(index, -1);
    // The expressions belong to the group alone.
    EXPECT_EQ(scene.Find<tPoseAnimation>("push"), nullptr);
    ASSERT_EQ(group->GetNumPresets(), 1);
    const tExpressionPreset* preset = group->GetPreset(0);
    EXPECT_EQ(preset->uid, Uid("smile"));
    ASSERT_EQ(preset->entryCount, 2);
    EXPECT_EQ(preset->expressionUIDs[1], Uid("twist"));
    EXPECT_EQ(preset->states[0], 0.5f);
    EXPECT_EQ(preset->weights[0], 0.25f);
    EXPECT_EQ(preset->states[1], 2.0f);
    // The unknown sub-chunk is passed over silently; a warning about it would end up in this log.
    EXPECT_EQ(scene.Log(), "");
}

TEST_P(GroupLoads, MalformedGroupsAreTrimmedOrRefused) {
    SceneChunk root;
    // One expression and no preset counted, two of each present; set 3.
    SceneChunk extra = ExpressionGroupChunk("extra", "face", {3}, 0);
    // The header made above counts no preset, so this one is beyond the count and is dropped with
    // a warning.
    extra.Add(ExpressionPresetChunk("p", {{"push", 1, 1}}));
    extra.Add(Translating("push", 1, {4, 0, 0}));
    extra.Add(Translating("shove", 1, {8, 0, 0}));
    root.Add(extra);
    // Three slots counted, one filled.
    root.Add(Group("sparse", {0, 1, 0}, {Translating("push", 1, {4, 0, 0})}));
    // An expression whose chunk fails (its skeleton is missing) refuses the group.
    SceneChunk lost = Group("lost", {0}, {});
    // The failure of a nested expression makes the whole group fail, unlike a surplus expression,
    // which is merely dropped.
    lost.Add(PoseAnimationChunk("orphan", "nobody", 10, 30.0f, 0));
    root.Add(lost);
    // Set numbers that do not fit the chunk.
    root.Add(ExpressionGroupChunk("huge", "face", {0}, 0, 1000000));
    // A preset whose entries do not fit.
    SceneChunk p(kExpressionPresetChunk);
    // Claims 50 entries and carries none.
    p.String("p").U32(0).U32(50);
    root.Add(ExpressionGroupChunk("badPreset", "face", {}, 1).Add(p));
    scene.Load(root, GetParam());

    tExpressionGroup* trimmed = scene.Find<tExpressionGroup>("extra");
    ASSERT_NE(trimmed, nullptr);
    ASSERT_EQ(trimmed->GetNumExpressions(), 1);
    EXPECT_EQ(trimmed->GetExpression(0)->GetUID(), Uid("push"));
    // Set 3 is above the highest set, 2, and is lowered to it with a warning instead of refusing
    // the group.
    EXPECT_EQ(trimmed->GetSet(0), 2u);
    EXPECT_EQ(trimmed->GetNumPresets(), 0);
    EXPECT_NE(scene.Log().find("taken as set 2"), std::string::npos) << scene.Log();
    EXPECT_NE(scene.Log().find("dropping an expression beyond the 1"), std::string::npos) << scene.Log();
    EXPECT_NE(scene.Log().find("dropping a preset beyond the 0"), std::string::npos) << scene.Log();

    tExpressionGroup* sparse = scene.Find<tExpressionGroup>("sparse");
    ASSERT_NE(sparse, nullptr);
    // Slots that were counted but not filled stay null, so whoever walks a group must check each
    // expression before using it; FindExpression does so below.
    EXPECT_EQ(sparse->GetExpression(1), nullptr);
    EXPECT_EQ(sparse->GetExpression(2), nullptr);
    int index = 9;
    EXPECT_EQ(sparse->FindExpression(Uid("shove"), &index), nullptr);
    EXPECT_EQ(index, -1);

    EXPECT_EQ(scene.Find<tExpressionGroup>("lost"), nullptr);
    EXPECT_EQ(scene.Find<tExpressionGroup>("huge"), nullptr);
    EXPECT_EQ(scene.Find<tExpressionGroup>("badPreset"), nullptr);

    // A pose mixer over the sparse group passes over its empty slots.
    Face* face = new Face(scene.Find<tSkeleton>("face"));
    face->AddRef();
    tPoseExpressionMixer mixer;
    mixer.SetExpressionGroup(sparse);
    mixer.SetTarget(face);
    mixer.SetExpressionWeight(Uid("push"), 1.0f);
    mixer.Update();
    ExpectTranslation(face->GetPose()->GetJoint(1).local, 4, 0, 0, 1e-6f, "sparse");
    // Takes the face away from the mixer before the test's reference is released, since the mixer
    // lives until the end of the function.
    mixer.SetTarget(nullptr);
    face->Release();
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, GroupLoads, ::testing::Values(ByteOrder::Big, ByteOrder::Little),
                         [](const auto& info) { return info.param == ByteOrder::Big ? "Big" : "Little"; });

}  // namespace
