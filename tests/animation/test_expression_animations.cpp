// Expression animations: their channels, their chunk, and the controller that plays them (alone
// and cross-faded) into an expression mixer, also as built by the frame-controller chunk.
#include <gtest/gtest.h>

#include "expression_fixture.h"

namespace {

using namespace expression_test;
using namespace zvtools;

// "blink": eye (0, 1) at frame 0 to (1, 0) at frame 10; "ghost" names no expression of the group.
SceneChunk Blink() {
    // The 0 and the 2 are the cyclic flag and the channel count, which the first test reads back.
    // The count has to cover the channels added below, because the loader drops channels beyond
    // it.
    SceneChunk a = ExpressionAnimationChunk("blink", 30, 30.0f, 0, 2);
    a.Add(ExpressionChannelChunk("eye", {{0, 0, 1}, {10, 1, 0}}));
    a.Add(ExpressionChannelChunk("ghost", {{0, 5, 5}}));
    return a;
}
// "stare": eye at state 0, weight 0 throughout.
SceneChunk Stare() {
    SceneChunk a = ExpressionAnimationChunk("stare", 30, 30.0f, 1, 1);
    a.Add(ExpressionChannelChunk("eye", {{0, 0, 0}}));
    return a;
}
// "wide": eye at state 1, weight 1 throughout.
SceneChunk Wide() {
    SceneChunk a = ExpressionAnimationChunk("wide", 30, 30.0f, 1, 1);
    a.Add(ExpressionChannelChunk("eye", {{0, 1, 1}}));
    return a;
}

// The fixture puts eye, brow and jaw at indices 0, 1 and 2 of the group, and State and Weight take
// those indices. Data runs from a loaded animation through the controller into the mixer's state
// and weight arrays, so the tests read the mixer to see what the controller wrote.
class ExpressionAnimations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(group->Allocate(3, 0));
        const char* names[] = {"eye", "brow", "jaw"};
        for (int i = 0; i < 3; ++i) {
            // A plain animation is enough here: the channels find an expression by its name, and
            // the tests look at the mixer's numbers, not at a pose.
            tAnimation* expression = new tAnimation();
            expression->SetName(names[i]);
            group->SetExpression(i, expression);
        }
        mixer->SetName("mixer");
        mixer->SetExpressionGroup(group);
        // Stored under its name so that the frame-controller chunks loaded later in a test can
        // find "mixer" in the inventory.
        scene.GetInventory()->Store(mixer);
        SceneChunk root;
        root.Add(Blink());
        root.Add(Stare());
        root.Add(Wide());
        ASSERT_EQ(scene.Load(root), LOAD_OK);
        // The fixture's own reference, given back in TearDown. It keeps the controller alive for
        // the whole test.
        controller->AddRef();
        controller->SetTarget(mixer);
    }
    void TearDown() override { controller->Release(); }

    tExpressionAnimation* Animation(const char* name) { return scene.Find<tExpressionAnimation>(name); }
    float State(int i) const { return mixer->GetStates()[i]; }
    float Weight(int i) const { return mixer->GetWeights()[i]; }

    SceneLoad scene;
    tExpressionGroup* group = new tExpressionGroup();
    CountingMixer* mixer = new CountingMixer();
    tExpressionAnimationController* controller = new tExpressionAnimationController();
};

TEST_F(ExpressionAnimations, ChannelsInterpolateAndHoldTheLastKey) {
    tExpressionAnimation* blink = Animation("blink");
    ASSERT_NE(blink, nullptr);
    EXPECT_EQ(blink->GetNumFrames(), 30);
    EXPECT_EQ(blink->GetCyclic(), 0);
    ASSERT_EQ(blink->GetNumChannels(), 2);
    tExpressionAnimChannel* eye = blink->GetChannel(0);
    EXPECT_STREQ(eye->GetExpressionName(), "eye");
    // Frame 5 lies halfway between the keys (0, 1) and (1, 0), giving (0.5, 0.5). Frame 25 is past
    // the last key at 10 and holds it. Going back to 0 at the end catches a lookup that can move
    // only forwards.
    const struct {
        float frame, state, weight;
    } cases[] = {{5, 0.5f, 0.5f}, {10, 1, 0}, {25, 1, 0}, {0, 0, 1}};
    for (const auto& c : cases) {
        // Starts at -1, a value no case expects, so an output that GetValue leaves unwritten fails
        // the comparison.
        float out[2] = {-1, -1};
        eye->GetValue(c.frame, out);
        EXPECT_EQ(out[0], c.state) << "frame " << c.frame;
        EXPECT_EQ(out[1], c.weight) << "frame " << c.frame;
    }
    EXPECT_EQ(Animation("stare")->GetCyclic(), 1);
}

TEST_F(ExpressionAnimations, OneAnimationSetsWhatItNamesAndKeepsTheRest) {
    // Values that no key of "blink" holds, so a write to brow by the controller would show.
    mixer->SetExpressionState(Uid("brow"), 0.3f);
    mixer->SetExpressionWeight(Uid("brow"), 0.7f);
    controller->SetAnimation(Animation("blink"));
    controller->SetFrame(5.0f);
    controller->Update();
    EXPECT_EQ(State(0), 0.5f);
    EXPECT_EQ(Weight(0), 0.5f);
    EXPECT_EQ(State(1), 0.3f);
    EXPECT_EQ(Weight(1), 0.7f);
    // The two setter calls and the controller's writes add up to one recompute, because a change
    // only marks the mixer and the work waits for the update.
    EXPECT_EQ(mixer->recomputes, 1);
    // The same values again: the mixer stays up to date.
    controller->Update();
    EXPECT_TRUE(mixer->IsUpToDate());
    EXPECT_EQ(mixer->recomputes, 1);
    // Frame 10 changes eye from (0.5, 0.5) to (1, 0), so this update has to recompute, unlike the
    // repeated one before it.
    controller->SetFrame(10.0f);
    controller->Update();
    EXPECT_EQ(State(0), 1.0f);
    EXPECT_EQ(mixer->recomputes, 2);
}

TEST_F(ExpressionAnimations, ABlendMixesBySlotWeightAndZeroesWhatNoAnimationDrives) {
    mixer->SetExpressionState(Uid("brow"), 0.3f);
    mixer->SetExpressionWeight(Uid("brow"), 0.7f);
    controller->SetAnimation(Animation("wide"));
    // Starts a blend of 100 frames from "wide" to "stare". 1088 ms at 30 frames a second is 32.64
    // frames, so x = 0.3264 and the smooth step 3x^2 - 2x^3 gives 0.3196 - 0.0695, about 0.25.
    controller->SetAnimation(Animation("stare"), 0.0f, 100.0f);
    // About a third of the way: the smooth step gives about 0.25.
    controller->Advance(1088.0f, false);
    ASSERT_EQ(controller->GetNumActive(), 2);
    // The expected values below use the slot's real weight, so the loose tolerance on 0.25 does
    // not weaken them.
    const float b = controller->GetSlot(1).weight;
    EXPECT_NEAR(b, 0.25f, 0.01f);
    controller->Update();
    // "wide" gives 1 with weight 1 - b and "stare" gives 0 with weight b, so just the first term
    // is left, about 0.75.
    EXPECT_FLOAT_EQ(State(0), 1.0f * (1.0f - b));
    EXPECT_FLOAT_EQ(Weight(0), 1.0f * (1.0f - b));
    // Brow had 0.3 and 0.7. A blend writes the sum over the animations for expressions they do not
    // name too, and that sum is 0; with a single animation the old values would have stayed.
    EXPECT_EQ(State(1), 0.0f);
    EXPECT_EQ(Weight(1), 0.0f);
    EXPECT_EQ(mixer->recomputes, 1);
    // During a blend the mixer always recomputes.
    controller->Update();
    EXPECT_EQ(mixer->recomputes, 2);
}

TEST_F(ExpressionAnimations, ClonesValidationAndControllerChunks) {
    controller->SetAnimation(Animation("wide"));
    EXPECT_TRUE(controller->ValidateTarget(mixer));
    EXPECT_FALSE(controller->ValidateTarget(group));
    EXPECT_TRUE(controller->ValidateAnimation(Animation("wide")));
    // Validation refuses "blink", yet SetAnimation takes it and plays it in the other tests, where
    // the unknown channel is skipped.
    EXPECT_FALSE(controller->ValidateAnimation(Animation("blink"))) << "ghost is not in the group";
    tFrameController* copy = controller->Clone();
    ASSERT_NE(copy, nullptr);
    // The test holds the clone by its own reference, released below once the clone has been
    // updated.
    copy->AddRef();
    auto* clone = dynamic_cast<tExpressionAnimationController*>(copy);
    ASSERT_NE(clone, nullptr);
    // The clone shares the mixer and the animation with the original instead of copying them, so
    // its update writes into the same state array that State reads.
    EXPECT_EQ(clone->GetTarget(), mixer);
    EXPECT_EQ(clone->GetAnimation(), Animation("wide"));
    clone->Update();
    EXPECT_EQ(State(0), 1.0f);
    copy->Release();

    SceneChunk root;
    // The last two strings are the target's name and the animation's name. The second chunk
    // differs in its target, "nobody", which must leave no controller in the inventory.
    root.Child(tFrameControllerLoader::CHUNK_ID).String("fc").U32(0).U32(2).String("mixer").String("blink");
    root.Child(tFrameControllerLoader::CHUNK_ID).String("nofc").U32(0).U32(2).String("nobody").String("blink");
    scene.Load(root);
    auto* loaded = scene.Find<tExpressionAnimationController>("fc");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTarget(), mixer);
    EXPECT_EQ(loaded->GetAnimation(), Animation("blink"));
    EXPECT_EQ(scene.Find<tExpressionAnimationController>("nofc"), nullptr);
    // Without a target nothing is written.
    tExpressionAnimationController loose;
    loose.SetAnimation(Animation("blink"));
    loose.Update();
}

TEST_F(ExpressionAnimations, MalformedChannelsAreLeftOut) {
    SceneChunk root;
    // The header counts two channels while five follow. Channels that fail take no slot, so brow
    // and the second jaw fill slots 0 and 1, and the last eye is one too many.
    SceneChunk a = ExpressionAnimationChunk("rough", 10, 30.0f, 0, 2);
    a.Add(ExpressionChannelChunk("eye", {}));  // no keys
    a.Add(ExpressionChannelChunk("brow", {{0, 1, 1}}));
    SceneChunk cut = ExpressionChannelChunk("jaw", {{0, 1, 1}});
    // Overwrites one recorded field of the chunk, so that it claims 1000 keys while carrying the
    // data of one.
    cut.fields[3].bits = 1000;  // keys beyond the chunk
    a.Add(cut);
    // State 2 sets this jaw apart from the cut one above, whose key held 1; the last check of the
    // test depends on it.
    a.Add(ExpressionChannelChunk("jaw", {{0, 2, 2}}));
    a.Add(ExpressionChannelChunk("eye", {{0, 3, 3}}));  // beyond the count
    root.Add(a);
    scene.Load(root);
    tExpressionAnimation* rough = Animation("rough");
    ASSERT_NE(rough, nullptr);
    ASSERT_EQ(rough->GetNumChannels(), 2);
    EXPECT_STREQ(rough->GetChannel(0)->GetExpressionName(), "brow");
    EXPECT_STREQ(rough->GetChannel(1)->GetExpressionName(), "jaw");
    EXPECT_NE(scene.Log().find("without keys"), std::string::npos) << scene.Log();
    EXPECT_NE(scene.Log().find("do not fit"), std::string::npos) << scene.Log();
    EXPECT_NE(scene.Log().find("dropping channels beyond the 2"), std::string::npos) << scene.Log();

    // A channel naming no expression is skipped, alone and in a blend.
    controller->SetAnimation(Animation("blink"));
    controller->SetAnimation(Animation("rough"), 0.0f, 10.0f);
    // 100 ms at 30 frames a second is 3 of the 10 blend frames, so the smooth step of 0.3 gives
    // 0.27 - 0.054 = 0.216.
    controller->Advance(100.0f, false);
    controller->Update();
    // Only "rough" names jaw, so its state is 2 times the second slot's weight, about 0.432. The
    // "ghost" channel of "blink" has no index in the group and must not disturb the sum.
    EXPECT_EQ(State(2), 2.0f * controller->GetSlot(1).weight);
}

}  // namespace
