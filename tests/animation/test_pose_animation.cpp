// Pose animations and their controller: one animation alone, cross-fades over up to five slots,
// mirrored animations on the symmetric skeleton, and poses or animations of another skeleton.
#include <gtest/gtest.h>

#include <vector>

#include "math/orvMath.h"
#include "pose_animation_fixture.h"

namespace {

using namespace pose_test;

constexpr float kTolerance = 1e-5f;
// 1000 / 30 ms: one frame at the animations' 30 frames per second.
constexpr float kFrameMs = 1000.0f / 30.0f;

// Joints of the symmetric skeleton by name.
enum { kRoot, kSpine, kLShoulder, kLElbow, kLHand, kRShoulder, kRElbow, kRHand };

struct Character {
    explicit Character(std::vector<JointSpec> table = SymmetricJoints()) : skeleton(BuildSkeleton(table)) {
        skeleton->AddRef();
    }
    ~Character() { skeleton->Release(); }
    tSkeleton* skeleton;
};

Matrix Rotation(const Vector& angles) {
    Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(angles.x, angles.y, angles.z);
    return m;
}

Matrix RotationOf(const Quaternion& q) {
    Matrix m = OrvanicMathLibrary::identity;
    q.ConvertToMatrix(&m);
    return m;
}

Quaternion QuaternionOf(const Vector& angles) {
    Quaternion q;
    q.BuildFromAngleYZX(angles.x, angles.y, angles.z);
    return q;
}

// Played alone: a translation channel without rotation gives the animated translation and the
// rest rotation; a rotation without translation the reverse; a locked joint keeps its rest
// translation while its rotation animates; a joint without channels keeps its rest matrix.
TEST(PoseAnimation, OneAnimationWritesChannelsAndRestValues) {
    std::vector<JointSpec> table = SymmetricJoints();
    table[kLHand].hasLock = true;
    table[kLHand].lock = 2;
    Character c(table);
    tPoseAnimationConcrete* a = NewAnimation(8);
    a->SetTranslationChannel(kSpine, Line(Vector(0, 0, 0), Vector(3, 6, 9)));
    a->SetRotationChannel(kLShoulder, Angles(Vector(0.5f, -0.25f, 0.75f)));
    a->SetRotationChannel(kLHand, Angles(Vector(-0.3f, 0.2f, 0.1f)));
    a->SetTranslationChannel(kLHand, Line(Vector(5, 5, 5), Vector(7, 7, 7)));

    Played p(c.skeleton);
    p.controller.SetAnimation(a);
    p.pose->Evaluate(nullptr);
    p.controller.Advance(10 * kFrameMs, true);
    EXPECT_FALSE(p.pose->IsEvaluated());

    const tSkeleton& s = *c.skeleton;
    ExpectTranslation(p.Local(kSpine), Vector(1, 2, 3), kTolerance, "spine translation");
    ExpectRotationNear(p.Local(kSpine), s.GetJoint(kSpine).restMatrix, 0.0f, "spine rest rotation");
    ExpectTranslation(p.Local(kLShoulder), RestTranslation(s, kLShoulder), 0.0f, "shoulder rest translation");
    ExpectRotationNear(p.Local(kLShoulder), Rotation(Vector(0.5f, -0.25f, 0.75f)), kTolerance, "shoulder rotation");
    ExpectTranslation(p.Local(kLHand), RestTranslation(s, kLHand), 0.0f, "locked hand");
    ExpectRotationNear(p.Local(kLHand), Rotation(Vector(-0.3f, 0.2f, 0.1f)), kTolerance, "locked hand rotation");
    for (int j : {kRoot, kRShoulder, kRHand})
        ExpectMatrixNear(p.Local(j), s.GetJoint(j).restMatrix, 0.0f, "no channels");
    a->Release();
}

// The pose controller plays the range: slot frames count from the range start.
TEST(PoseAnimation, FramesCountFromTheRangeStart) {
    Character c;
    tPoseAnimationConcrete* a = NewAnimation(8);
    a->SetTranslationChannel(kRoot, Line(Vector(0, 0, 0), Vector(30, 0, 0)));
    Played p(c.skeleton);
    p.controller.SetFrameRange(10, 20);
    p.controller.SetAnimation(a, 2.0f);
    p.controller.Update();
    ExpectTranslation(p.Local(kRoot), Vector(12, 0, 0), kTolerance);
    a->Release();
}

// Two slots, slot 1 at weight 0.25: a joint slot 1 has no translation for keeps slot 0's; one
// with both mixes linearly; rotations slerp, a locked joint's too.
TEST(PoseAnimation, TwoSlotsMixTranslationsAndSlerpRotations) {
    std::vector<JointSpec> table = SymmetricJoints();
    table[kLHand].hasLock = true;
    table[kLHand].lock = 2;
    Character c(table);
    tPoseAnimationConcrete* a = NewAnimation(8, 60, "a");
    tPoseAnimationConcrete* b = NewAnimation(8, 60, "b");
    a->SetTranslationChannel(kSpine, Line(Vector(1, 1, 1), Vector(1, 1, 1)));
    a->SetTranslationChannel(kLElbow, Line(Vector(0, 0, 0), Vector(0, 0, 0)));
    b->SetTranslationChannel(kLElbow, Line(Vector(4, 8, -4), Vector(4, 8, -4)));
    const Vector ra(0.2f, 0.4f, -0.6f), rb(1.2f, -0.7f, 0.3f);
    a->SetRotationChannel(kLHand, Angles(ra));
    b->SetRotationChannel(kLHand, Angles(rb));
    b->SetRotationChannel(kRHand, Angles(rb));
    b->SetTranslationChannel(kLHand, Line(Vector(9, 9, 9), Vector(9, 9, 9)));

    Played p(c.skeleton);
    p.controller.SetAnimation(a);
    p.controller.SetAnimation(b, 0.0f, 10.0f);
    // The smooth step gives 0.25 at t = 0.3263518.
    p.controller.Advance(3.263518f * kFrameMs, true);
    ASSERT_EQ(p.controller.GetNumActive(), 2);
    const float w = p.controller.GetSlot(1).weight;
    ASSERT_NEAR(w, 0.25f, 1e-5f);

    const tSkeleton& s = *c.skeleton;
    ExpectTranslation(p.Local(kSpine), Vector(1, 1, 1), kTolerance, "slot 0 alone");
    ExpectTranslation(p.Local(kLElbow), Vector(4 * w, 8 * w, -4 * w), kTolerance, "mixed");
    ExpectTranslation(p.Local(kLHand), RestTranslation(s, kLHand), 0.0f, "locked");
    Quaternion q;
    q.Slerp(QuaternionOf(ra), QuaternionOf(rb), w);
    ExpectRotationNear(p.Local(kLHand), RotationOf(q), kTolerance, "locked joint blends its rotation");
    Quaternion rest;
    rest.BuildFromMatrix(s.GetJoint(kRHand).restMatrix);
    q.Slerp(rest, QuaternionOf(rb), w);
    ExpectRotationNear(p.Local(kRHand), RotationOf(q), kTolerance, "from the rest rotation");
    ExpectMatrixNear(p.Local(kRoot), s.GetJoint(kRoot).restMatrix, kTolerance, "no channels");
    a->Release();
    b->Release();
}

// Five slots, weights summing to anything from 1 to 5 as they blend in: every rotation part
// stays orthonormal (a unit quaternion), also where two slots hold nearly the same rotation, and
// each update clears the evaluated flag.
TEST(PoseAnimation, FiveSlotsKeepUnitRotations) {
    Character c;
    OrvanicMathLibrary::Randomizer random(5);
    auto angle = [&] { return random.FloatSigned() * 3.0f; };
    std::vector<tPoseAnimationConcrete*> animations;
    for (int i = 0; i < 5; ++i) {
        tPoseAnimationConcrete* a = NewAnimation(8, 60);
        for (int j = 0; j < 8; ++j) {
            if ((i + j) % 4 == 3) continue;  // some joints without a channel
            Vector from(angle(), angle(), angle()), to(angle(), angle(), angle());
            // Joint 0 turns a little further in each slot: neighbouring slots lie close enough
            // for the slerp's linear path.
            if (j == 0) from = to = Vector(0.3f + 0.07f * i, 0.2f, 0.1f);
            if (j % 2 == 0)
                a->SetRotationChannel(j, Turn(from, to));
            else
                a->SetRotationChannel(j, new tStaticQuaternionChannel(QuaternionOf(from)));
        }
        animations.push_back(a);
    }
    Played p(c.skeleton);
    p.controller.SetAnimation(animations[0]);
    for (int i = 1; i < 5; ++i) p.controller.SetAnimation(animations[i], 3.0f * i, 60.0f + 40.0f * i);
    ASSERT_EQ(p.controller.GetNumActive(), 5);
    for (int step = 0; step < 240; ++step) {
        p.pose->Evaluate(nullptr);
        p.controller.Advance(16.0f, true);
        ASSERT_FALSE(p.pose->IsEvaluated());
        for (int j = 0; j < 8; ++j) ASSERT_LT(OrthonormalError(p.Local(j)), kTolerance) << "step " << step << " joint " << j;
    }
    for (tPoseAnimationConcrete* a : animations) a->Release();
}

// A mirrored animation on the symmetric skeleton: every joint's world matrix is the source's of
// its mirror joint reflected in the YZ plane, at keys and between them.
TEST(PoseMirror, MirroredAnimationReflectsTheWholePose) {
    Character c;
    OrvanicMathLibrary::Randomizer random(9);
    auto small = [&] { return random.FloatSigned() * 1.2f; };
    tPoseAnimationConcrete* source = NewAnimation(8, 60, "wave");
    for (int j = 0; j < 8; ++j) {
        source->SetRotationChannel(j, Turn(Vector(small(), small(), small()), Vector(small(), small(), small()), 40));
        source->SetTranslationChannel(j, Line(Vector(small(), small(), small()), Vector(small(), small(), small()), 40));
    }
    tPoseAnimationMirrored* mirrored = new tPoseAnimationMirrored(source, c.skeleton);
    mirrored->AddRef();
    EXPECT_EQ(mirrored->GetNumFrames(), 60);
    EXPECT_EQ(mirrored->GetNumJoint(), 8);

    Played plain(c.skeleton), mirror(c.skeleton);
    plain.controller.SetAnimation(source);
    mirror.controller.SetAnimation(mirrored);
    for (float ms : {0.0f, 7.0f * kFrameMs, 25.5f * kFrameMs, 7.5f * kFrameMs}) {
        plain.controller.Advance(ms, true);
        mirror.controller.Advance(ms, true);
        plain.pose->Evaluate(nullptr);
        mirror.pose->Evaluate(nullptr);
        for (int j = 0; j < 8; ++j) {
            const int m = c.skeleton->GetJoint(j).mirrorJoint;
            ExpectMatrixNear(mirror.pose->GetJoint(j).world, Reflected(plain.pose->GetJoint(m).world), kTolerance,
                             SymmetricJoints()[j].name.c_str());
        }
    }
    mirrored->Release();
    source->Release();
}

// Mirror joint -1 plays the joint's own channels unchanged; a partner's translation loses the
// sign of the first axis whose factor is exactly 1.
TEST(PoseMirror, TranslationsAndUnmirroredJoints) {
    struct Case {
        float factors[3];
        Vector expected;
    };
    const Case cases[] = {
        {{1, -1, -1}, {-1, 2, 3}}, {{-1, 1, -1}, {1, -2, 3}}, {{-1, -1, 1}, {1, 2, -3}},
        {{1, 1, 1}, {-1, 2, 3}},   {{-1, -1, -1}, {1, 2, 3}}, {{0.5f, 1, 1}, {1, -2, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.factors[0] << ", " << k.factors[1] << ", " << k.factors[2]);
        std::vector<JointSpec> table = {
            {"root", -1, {0, 0, 0}, {0.1f, 0.2f, 0.3f}, true, -1, {1, -1, -1}},
            {"left", 0, {1, 0, 0}, {0, 0, 0}, true, 2, {1, 1, 1}},
            {"right", 0, {-1, 0, 0}, {0, 0, 0}, true, 1, {k.factors[0], k.factors[1], k.factors[2]}},
        };
        Character c(table);
        tPoseAnimationConcrete* source = NewAnimation(3);
        source->SetTranslationChannel(0, Line(Vector(4, 5, 6), Vector(4, 5, 6)));
        source->SetRotationChannel(0, Angles(Vector(0.7f, -0.4f, 0.2f)));
        source->SetTranslationChannel(2, Line(Vector(1, 2, 3), Vector(1, 2, 3)));
        tPoseAnimationMirrored mirrored(source, c.skeleton);
        mirrored.AddRef();

        float t[3] = {0, 0, 0};
        mirrored.GetTranslationChannelValue(1, 0.0f, t);
        EXPECT_EQ(t[0], k.expected.x);
        EXPECT_EQ(t[1], k.expected.y);
        EXPECT_EQ(t[2], k.expected.z);

        // The root mirrors to -1: its own channels, factors unused.
        mirrored.GetTranslationChannelValue(0, 0.0f, t);
        EXPECT_EQ(t[0], 4.0f);
        EXPECT_EQ(t[1], 5.0f);
        EXPECT_EQ(t[2], 6.0f);
        Vector e;
        mirrored.GetRotationChannelEuler(0, 0.0f, &e);
        EXPECT_EQ(e.x, 0.7f);
        EXPECT_EQ(e.y, -0.4f);
        EXPECT_EQ(e.z, 0.2f);
        Matrix m = OrvanicMathLibrary::identity, expected = Rotation(Vector(0.7f, -0.4f, 0.2f));
        mirrored.GetRotationChannelMatrix(0, 0.0f, &m);
        ExpectRotationNear(m, expected, kTolerance, "matrix");
        Quaternion q;
        mirrored.GetRotationChannelQuaternion(0, 0.0f, &q);
        ExpectRotationNear(RotationOf(q), expected, kTolerance, "quaternion");
        source->Release();
    }
}

// The source has a rotation for a joint but none for its mirror joint: the Euler getter writes
// nothing, the quaternion and matrix getters give the joint's rest rotation; joints the source
// has no channel for get nothing from any getter.
TEST(PoseMirror, MirrorJointWithoutChannel) {
    Character c;
    tPoseAnimationConcrete* source = NewAnimation(8);
    source->SetRotationChannel(kLElbow, Angles(Vector(0.3f, 0.3f, 0.3f)));
    tPoseAnimationMirrored* mirrored = new tPoseAnimationMirrored(source, c.skeleton);
    mirrored->AddRef();
    EXPECT_TRUE(mirrored->HasRotationChannel(kLElbow));
    EXPECT_FALSE(mirrored->HasRotationChannel(kRElbow));

    Vector e(9, 9, 9);
    mirrored->GetRotationChannelEuler(kLElbow, 0.0f, &e);
    EXPECT_EQ(e.x, 9.0f);
    EXPECT_EQ(e.y, 9.0f);
    EXPECT_EQ(e.z, 9.0f);
    const Matrix rest = c.skeleton->GetJoint(kLElbow).restMatrix;
    Matrix m = OrvanicMathLibrary::identity;
    mirrored->GetRotationChannelMatrix(kLElbow, 0.0f, &m);
    ExpectRotationNear(m, rest, kTolerance, "matrix");
    Quaternion q;
    mirrored->GetRotationChannelQuaternion(kLElbow, 0.0f, &q);
    ExpectRotationNear(RotationOf(q), rest, kTolerance, "quaternion");

    // The right elbow plays the left one mirrored.
    mirrored->GetRotationChannelEuler(kRElbow, 0.0f, &e);
    EXPECT_NEAR(e.x, 0.3f, kTolerance);
    EXPECT_NEAR(e.y, -0.3f, kTolerance);
    EXPECT_NEAR(e.z, -0.3f, kTolerance);
    Quaternion untouched(2, 2, 2, 2);
    mirrored->GetRotationChannelQuaternion(kRElbow, 0.0f, &untouched);
    EXPECT_EQ(untouched.w, 2.0f);
    mirrored->Release();
    source->Release();
}

// Poses and animations of other skeletons: the update runs over the pose's joints; joints past
// the animation's count take their rest values; nothing is read outside either array.
TEST(PoseAnimation, PoseOfAnotherSkeleton) {
    Character c;
    tPoseAnimationConcrete* small = NewAnimation(3);
    tPoseAnimationConcrete* large = NewAnimation(12);
    for (int j = 0; j < 3; ++j) small->SetTranslationChannel(j, Line(Vector(1, 1, 1), Vector(1, 1, 1)));
    for (int j = 0; j < 12; ++j) large->SetRotationChannel(j, Angles(Vector(0.1f, 0.1f, 0.1f)));
    for (int slots = 1; slots <= 2; ++slots) {
        SCOPED_TRACE(slots);
        Played p(c.skeleton);
        p.controller.SetAnimation(small);
        if (slots == 2) p.controller.SetAnimation(large, 0.0f, 5.0f);
        p.controller.Advance(kFrameMs, true);
        for (int j = 0; j < 8; ++j) {
            ExpectTranslation(p.Local(j), j < 3 ? Vector(1, 1, 1) : RestTranslation(*c.skeleton, j), kTolerance);
            if (slots == 1) ExpectRotationNear(p.Local(j), c.skeleton->GetJoint(j).restMatrix, kTolerance);
        }
    }
    small->Release();
    large->Release();
}

// Without a pose the updates do nothing; Clone shares the pose and plays the newest animation;
// only pose animations validate.
TEST(PoseAnimationController, WithoutPoseCloneAndValidation) {
    Character c;
    tPoseAnimationConcrete* a = NewAnimation(8);
    a->SetTranslationChannel(kRoot, Line(Vector(0, 0, 0), Vector(30, 0, 0)));
    tPoseAnimationController lone;
    lone.AddRef();
    lone.SetAnimation(a);
    lone.SetAnimation(a, 0.0f, 4.0f);
    lone.Advance(100.0f, true);
    lone.UpdateNoBlending();
    lone.UpdateWithBlending();
    EXPECT_EQ(lone.GetPose(), nullptr);
    lone.Reset();

    Played p(c.skeleton);
    p.controller.SetName("walk");
    p.controller.SetFrameRange(2, 40);
    p.controller.SetAnimation(a, 6.0f);
    tFrameController* copy = p.controller.Clone();
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    tPoseAnimationController* clone = static_cast<tPoseAnimationController*>(copy);
    EXPECT_EQ(clone->GetPose(), p.pose);
    EXPECT_EQ(clone->GetAnimation(), a);
    EXPECT_EQ(clone->GetUID(), tEntity::MakeUID("walk"));
    EXPECT_EQ(clone->GetFrame(), 0.0f);
    clone->Update();
    ExpectTranslation(p.Local(kRoot), Vector(2, 0, 0), kTolerance, "the clone writes the shared pose");
    copy->Release();

    tPoseAnimationMirrored* mirrored = new tPoseAnimationMirrored(a, c.skeleton);
    mirrored->AddRef();
    EXPECT_TRUE(p.controller.ValidateAnimation(a));
    EXPECT_TRUE(p.controller.ValidateAnimation(mirrored));
    EXPECT_FALSE(p.controller.ValidateAnimation(nullptr));
    struct Other : tAnimation {};
    Other plain;
    plain.AddRef();
    EXPECT_FALSE(p.controller.ValidateAnimation(&plain));
    // An animation of another kind has no joint channels: the pose takes its rest values.
    p.controller.SetAnimation(&plain);
    p.controller.Update();
    ExpectMatrixNear(p.Local(kRoot), c.skeleton->GetJoint(kRoot).restMatrix, 0.0f, "rest");
    p.controller.Reset();
    mirrored->Release();
    a->Release();
}

}  // namespace
