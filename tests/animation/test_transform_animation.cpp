// Transform animations and their controllers: playing one animation keeps the part it has no
// channel for, a blend writes both parts, binding waits for the target and follows SetScene,
// Clone binds afresh, a node taken out of its graph stays safe to write; chunk 0x9150 and
// frame-controller chunks of type 9 through the load manager.
#include "scenegraph_fixture.h"
#include "tChannelLoader.h"

namespace {

using namespace sg_test;
using namespace zvtools;

// One frame in milliseconds at 30 frames per second. Advance takes milliseconds, so n * kFrameMs
// moves a controller n frames at relative speed 1 and 2n frames at speed 2.
constexpr float kFrameMs = 1000.0f / 30.0f;

// Starts from identity, so the translation stays zero and callers can write their own into m[12]
// to m[14] before comparing whole matrices.
Matrix Turned(float y) {
    Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(0.0f, y, 0.0f);
    return m;
}

// x from 0 at frame 0 to `to` at frame 30.
tVectorChannel* Slide(float to) {
    // Values between the two keys are interpolated linearly, so x is to * frame / 30. Slide(3)
    // moves 0.1 per frame: 1.0 at frame 10 and 1.5 at frame 15.
    auto* channel = new tVectorChannel3DOF(2);
    channel->SetValue(0, 0, {0, 0, 0});
    channel->SetValue(1, 30, {to, 0, 0});
    return channel;
}

// The AddRef gives the caller a reference, which each test must Release. A null channel means the
// animation has nothing to say about that part of the transform. The tests never release the
// channels themselves once they are passed in.
sg::TransformAnimation* Animation(const char* name, const char* target, tVectorChannel* move, tRotationChannel* turn) {
    auto* animation = new sg::TransformAnimation();
    animation->SetName(name);
    animation->SetTarget(target);
    animation->SetNumFrames(30);
    animation->SetTranslationChannel(move);
    animation->SetRotationChannel(turn);
    animation->AddRef();
    return animation;
}

// root Branch { mover: Transform at (0, 5, 0) turned by 0.5 about y }.
sg::Scenegraph* Graph(const char* nodeName = "mover") {
    // The caller owns one reference to the graph. The root and the mover are handed over without a
    // reference of their own, so they live only as long as the graph or another holder keeps them.
    auto* graph = new sg::Scenegraph();
    graph->AddRef();
    auto* root = new sg::Branch(1);
    auto* mover = new sg::Transform(0);
    mover->SetName(nodeName);
    // The starting pose has both a rotation and a height, so a part that was kept can be told from
    // one that was reset to identity or zero.
    Matrix start = Turned(0.5f);
    start.m[13] = 5.0f;
    mover->SetTransform(start);
    root->AddChild(mover);
    graph->SetRoot(root);
    return graph;
}

// Gives a borrowed pointer, or null when the name is not found or belongs to a node that is not a
// Transform.
sg::Transform* Mover(sg::Scenegraph* graph, const char* name = "mover") {
    return dynamic_cast<sg::Transform*>(graph->Find(name));
}

class TransformAnimations : public SceneGraphTest {};

TEST_F(TransformAnimations, PlayedAloneAnAnimationKeepsThePartItHasNoChannelFor) {
    sg::Scenegraph* graph = Graph();
    sg::Transform* mover = Mover(graph);
    sg::TransformAnimation* turn = Animation("turn", "mover", nullptr, new tStaticEulerChannel(0, 1.0f, 0));
    sg::TransformAnimation* slide = Animation("slide", "mover", Slide(3.0f), nullptr);
    {
        // The controller sits in an inner block, so its destructor runs while the test still holds
        // its references to the graph and the animations.
        sg::TransformAnimationController controller;
        controller.SetScene(graph);
        controller.SetAnimation(turn);
        // Building the graph may already have marked the node. Clearing the flags here means the
        // value checked below was set by Advance.
        mover->flags = 0;
        controller.Advance(kFrameMs, true);
        EXPECT_EQ(controller.GetBoundNode(), mover);
        Matrix expected = Turned(1.0f);
        expected.m[13] = 5.0f;
        ExpectMatrixNear(*mover->GetTransform(), expected, 1e-6f, "rotation only");
        EXPECT_EQ(mover->flags, 3u) << "marked for the next display";

        controller.SetAnimation(slide);
        // Changing the animation starts it at frame 0. Fifteen frames give 3 * 15 / 30 = 1.5,
        // whereas carrying over the frame already played would give 1.6.
        controller.Advance(15 * kFrameMs, true);
        // The keyed vector writes all three components; the rotation stays.
        expected.m[12] = 1.5f;
        expected.m[13] = 0.0f;
        ExpectMatrixNear(*mover->GetTransform(), expected, 1e-5f, "translation only");
        // World matrices are brought up to date by Display, not by Advance. The root Branch adds
        // no transform, so world and local must agree.
        graph->Display();
        ExpectMatrixNear(*mover->GetWorldTransform(), expected, 1e-5f, "world after display");
    }
    turn->Release();
    slide->Release();
    graph->Release();
}

TEST_F(TransformAnimations, ABlendOfTranslationsAloneResetsTheRotation) {
    sg::Scenegraph* graph = Graph();
    sg::Transform* mover = Mover(graph);
    sg::TransformAnimation* first = Animation("first", "mover", Slide(3.0f), nullptr);
    sg::TransformAnimation* second = Animation("second", "mover", new tStaticVectorChannel(0, 0, 6.0f), nullptr);
    {
        sg::TransformAnimationController controller;
        controller.SetScene(graph);
        controller.SetAnimation(first);
        controller.Advance(10 * kFrameMs, true);
        // The non-zero last argument makes this a blend rather than a cut: five frames later both
        // animations are still active. The outgoing one keeps playing, so it has reached frame 15
        // and x = 1.5 by the time it is weighted.
        controller.SetAnimation(second, 0.0f, 10.0f);
        controller.Advance(5 * kFrameMs, true);
        ASSERT_EQ(controller.GetNumActive(), 2);
        // The weight is read back rather than assumed, so the checks do not depend on how it
        // grows. With w = 0.5, for instance, x would be 0.75 and z would be 3.
        const float w = controller.GetSlot(1).weight;
        EXPECT_GT(w, 0.0f);
        EXPECT_LT(w, 1.0f);
        const Matrix& local = *mover->GetTransform();
        EXPECT_NEAR(local.m[12], 1.5f * (1.0f - w), 1e-5f);
        EXPECT_NEAR(local.m[13], 0.0f, 0.0f) << "a blend starts from the origin";
        EXPECT_NEAR(local.m[14], 6.0f * w, 1e-5f);
        // With the translation cleared, only the rotation is compared. The node still had its turn
        // of 0.5 while the first animation played alone, so identity here can only come from the
        // blend.
        Matrix rotation = local;
        rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
        ExpectMatrixNear(rotation, OrvanicMathLibrary::identity, 1e-6f, "rotation reset");
    }
    first->Release();
    second->Release();
    graph->Release();
}

TEST_F(TransformAnimations, BindingWaitsForTheTargetFollowsSetSceneAndCloneBindsAfresh) {
    sg::Scenegraph* elsewhere = Graph("other");
    sg::Scenegraph* graph = Graph();
    sg::TransformAnimation* slide = Animation("slide", "mover", Slide(3.0f), nullptr);
    sg::TransformAnimation* branchTarget = Animation("odd", "", Slide(1.0f), nullptr);
    {
        sg::TransformAnimationController controller;
        controller.SetName("ctl");
        controller.SetRelativeSpeed(2.0f);
        controller.SetAnimation(slide);
        controller.Advance(kFrameMs, true);  // no scene graph
        controller.SetScene(elsewhere);
        // Frames are counted even while nothing is bound. One advance without a graph, three in
        // the wrong graph and one in the right graph make five, which at speed 2 is frame 10,
        // hence x = 3 * 10 / 30 = 1.0 below.
        for (int i = 0; i < 3; ++i) controller.Advance(kFrameMs, true);
        EXPECT_EQ(controller.GetBoundNode(), nullptr);
        controller.SetScene(graph);
        // SetScene alone does not show a bound node. The lookup by target name is made during an
        // Advance, so one is needed before checking.
        controller.Advance(kFrameMs, true);
        EXPECT_EQ(controller.GetBoundNode(), Mover(graph));
        EXPECT_NEAR(Mover(graph)->GetTransform()->m[12], 1.0f, 1e-5f) << "frame 10 at speed 2";
        // Bound until SetScene, whatever the animation names later.
        controller.SetAnimation(branchTarget);
        controller.Advance(kFrameMs, true);
        EXPECT_EQ(controller.GetBoundNode(), Mover(graph));

        controller.SetAnimation(slide);
        // Moves the original to frame 20, where x is 2.0, so that the clone's frame 0 and its
        // later write of x = 0 can be told from the original's state.
        controller.Advance(10 * kFrameMs, true);
        tFrameController* copy = controller.Clone();
        ASSERT_NE(copy, nullptr);
        // The clone arrives without a reference for the caller. This one is dropped by the Release
        // at the end of the block.
        copy->AddRef();
        auto* clone = dynamic_cast<sg::TransformAnimationController*>(copy);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetUID(), controller.GetUID());
        EXPECT_EQ(clone->GetScene(), graph);
        EXPECT_EQ(clone->GetBoundNode(), nullptr);
        EXPECT_EQ(clone->GetAnimation(), slide);
        EXPECT_EQ(clone->GetFrame(), 0.0f);
        EXPECT_EQ(clone->GetRelativeSpeed(), 2.0f);
        // An advance of zero time is enough to bind the clone and write its pose. At frame 0 the
        // slide gives x = 0, replacing the original's 2.0 on the node they share.
        clone->Advance(0.0f, true);
        EXPECT_EQ(clone->GetBoundNode(), Mover(graph));
        EXPECT_NEAR(Mover(graph)->GetTransform()->m[12], 0.0f, 1e-6f);
        // Another class of animation is refused; the root (a Branch) is never bound.
        EXPECT_TRUE(clone->ValidateAnimation(slide));
        tAnimation plain;
        EXPECT_FALSE(clone->ValidateAnimation(&plain));
        copy->Release();
    }
    {
        sg::TransformAnimationController controller;
        sg::TransformAnimation* atRoot = Animation("root", "", Slide(1.0f), nullptr);
        // The name is given so that the lookup can succeed. The controller then stays unbound
        // because of the node's type, not because the target is absent.
        graph->GetRoot()->SetName("rootnode");
        atRoot->SetTarget("rootnode");
        controller.SetScene(graph);
        controller.SetAnimation(atRoot);
        controller.Advance(kFrameMs, true);
        EXPECT_EQ(controller.GetBoundNode(), nullptr);
        atRoot->Release();
    }
    slide->Release();
    branchTarget->Release();
    graph->Release();
    elsewhere->Release();
}

TEST_F(TransformAnimations, ANodeTakenOutOfItsReleasedGraphIsStillSafeToWrite) {
    sg::Scenegraph* graph = Graph();
    sg::TransformAnimation* slide = Animation("slide", "mover", Slide(3.0f), nullptr);
    auto* controller = new sg::TransformAnimationController();
    controller->AddRef();
    controller->SetScene(graph);
    controller->SetAnimation(slide);
    controller->Advance(kFrameMs, true);
    sg::Transform* mover = Mover(graph);
    ASSERT_EQ(controller->GetBoundNode(), mover);
    // The graph is given up by everyone else and its node taken out; the controller still holds
    // the scene graph and the node, so its updates write live memory.
    dynamic_cast<sg::Branch*>(graph->GetRoot())->RemoveChild(mover);
    // This was the test's only reference. From here on, the mover pointer is valid only because
    // the controller holds the node.
    graph->Release();
    // The node can no longer be found by name in the graph, so these updates rely on the binding
    // made earlier. One frame before and five now make frame 6, and 3 * 6 / 30 = 0.6.
    for (int i = 0; i < 5; ++i) controller->Advance(kFrameMs, true);
    EXPECT_NEAR(mover->GetTransform()->m[12], 0.6f, 1e-5f);
    // Must come after the last read through mover, since this gives up the controller's hold on
    // the graph and the node. The following Advance has to cope with having neither.
    controller->SetScene(nullptr);
    controller->Advance(kFrameMs, true);
    EXPECT_EQ(controller->GetBoundNode(), nullptr);
    controller->Release();
    slide->Release();
}

TEST_F(TransformAnimations, ChunksLoadAnimationsAtThirtyFramesAndControllersOverLoadedGraphs) {
    for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        SCOPED_TRACE(order == ByteOrder::Big ? "big" : "little");
        SceneChunk root;
        SceneGraphFields fields;
        fields.name = "stage";
        fields.roots = {BranchNode("top", {TransformNode("arm", Translation(0, 5, 0))})};
        root.Add(SceneGraphChunk(fields));
        TransformAnimationFields move;
        move.name = "move";
        move.target = "arm";
        move.frames = 40;
        // The word in the chunk does not set the rate: the loaded animation is expected to run at
        // 30 despite the 60 here.
        move.rateWord = 60;
        move.cyclic = 2;  // only 1 is cyclic
        // The second vector channel replaces the first; an unknown sub-chunk is skipped.
        move.channels = {StaticVectorChunk({9, 9, 9}), SceneChunk(0x7F00), VectorKeysChunk({0, 30}, {{0, 0, 0}, {3, 0, 0}}),
                         StaticEulerChunk({0, 1.0f, 0})};
        root.Add(TransformAnimationChunk(move));
        // The copy shares the target, frame count and rate word, and differs in its name, its
        // cyclic value and its empty channel list, which must load as null channels.
        TransformAnimationFields loop = move;
        loop.name = "loop";
        loop.cyclic = 1;
        loop.channels = {};
        root.Add(TransformAnimationChunk(loop));
        root.Add(TransformControllerChunk("ctl", "stage", "move"));
        // A controller chunk that names a missing graph or a missing animation creates no
        // controller, yet the load as a whole still returns LOAD_OK.
        root.Add(TransformControllerChunk("nograph", "nowhere", "move"));
        root.Add(TransformControllerChunk("noanim", "stage", "none"));
        ASSERT_EQ(Load(root, order), LOAD_OK);

        auto* animation = Find<sg::TransformAnimation>("move");
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->GetFrameRate(), 30.0f);
        EXPECT_EQ(animation->GetNumFrames(), 40);
        EXPECT_EQ(animation->GetCyclic(), 0);
        EXPECT_STREQ(animation->GetTarget(), "arm");
        // The type shows which chunk won: the keyed channel is a tVectorChannel3DOF, while the
        // first chunk held a static vector.
        EXPECT_NE(dynamic_cast<tVectorChannel3DOF*>(animation->GetTranslationChannel()), nullptr);
        EXPECT_NE(animation->GetRotationChannel(), nullptr);
        EXPECT_EQ(Find<sg::TransformAnimation>("loop")->GetCyclic(), 1);
        EXPECT_EQ(Find<sg::TransformAnimation>("loop")->GetTranslationChannel(), nullptr);

        auto* controller = Find<sg::TransformAnimationController>("ctl");
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->GetScene(), Find<sg::Scenegraph>("stage"));
        EXPECT_EQ(controller->GetAnimation(), animation);
        EXPECT_EQ(Find<sg::TransformAnimationController>("nograph"), nullptr);
        EXPECT_EQ(Find<sg::TransformAnimationController>("noanim"), nullptr);
        // Frame 15 gives x = 1.5. The keyed channel also writes y = 0 over the arm's starting
        // height of 5, so the expected matrix has no y.
        controller->Advance(15 * kFrameMs, true);
        Matrix expected = Turned(1.0f);
        expected.m[12] = 1.5f;
        ExpectMatrixNear(*Find<sg::Scenegraph>("stage")->Find("arm")->GetTransform(), expected, 1e-5f, "played");
        // Both byte orders use the same names, so the first pass's objects must go before the
        // second pass looks up its own.
        Inventory()->RemoveSectionElements("graphs");
    }
}

}  // namespace
