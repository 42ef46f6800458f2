// Effect controllers: time collected between updates and handed to the effect in one advance,
// queries forwarded, clones sharing the effect; and the frame-controller chunk of type 13, which
// wraps an effect found by name.
#include <gtest/gtest.h>

#include <vector>

#include "anim_chunks.h"
#include "chunk_fixture.h"
#include "tEffect.h"
#include "tFrameControllerLoader.h"
#include "tInventory.h"
#include "tParticleForce.h"

namespace {

using namespace chunk_test;

// Records what it is asked.
struct TestEffect final : tEffect {
    // Display and SetVisibility only satisfy the interface; what the tests read is kept by the
    // other overrides.
    void Display() override {}
    void SetFrame(float f) override { frame = f; }
    float GetFrame() override { return frame; }
    void SetFrameRange(float start, float end) override { range = {start, end}; }
    // Each call is stored as its own entry, so one advance of 30 can be told from two of 15, and
    // an advance of 0 still leaves a trace.
    void Advance(float milliseconds) override { advances.push_back(milliseconds); }
    void Reset() override { ++resets; }
    void SetVisibility(bool) override {}
    bool LastFrameReached() override { return done; }

    float frame = 0.0f;
    std::vector<float> range;
    std::vector<float> advances;
    int resets = 0;
    bool done = false;
};

TEST(EffectController, TimeCollectedBetweenUpdatesGoesToTheEffectInOneAdvance) {
    auto* effect = new TestEffect();
    // The test's own reference keeps the effect alive after the controller drops its one, so the
    // count can still be read at the end.
    effect->AddRef();
    tEffectController controller;
    // The controller is a local; this reference is never given back, so its count cannot fall to
    // zero while the test runs.
    controller.AddRef();
    controller.SetEffect(effect);
    // The speed scales the time: (10 + 10) * 1.5 gives the single advance of 30. Passing false
    // only collects; Update hands the sum over and clears it, which is why the second Update
    // yields 0.
    controller.SetRelativeSpeed(1.5f);
    controller.Advance(10.0f, false);
    controller.Advance(10.0f, false);
    controller.Update();
    controller.Update();  // nothing pending: an advance of 0
    controller.SetRelativeSpeed(0.0f);
    // Passing true hands the time over within the call, so the third entry appears without an
    // Update. At speed 0 the 40 ms become 0.
    controller.Advance(40.0f, true);
    EXPECT_EQ(effect->advances, (std::vector<float>{30.0f, 0.0f, 0.0f}));
    EXPECT_EQ(controller.GetRelativeSpeed(), 0.0f);

    // Queries go to the effect; the controller plays no animation.
    controller.SetFrame(7.0f);
    EXPECT_EQ(controller.GetFrame(), 7.0f);
    controller.SetFrameRange(2.0f, 9.0f);
    EXPECT_EQ(effect->range, (std::vector<float>{2.0f, 9.0f}));
    controller.Reset();
    EXPECT_EQ(effect->resets, 1);
    EXPECT_FALSE(controller.LastFrameReached());
    effect->done = true;
    EXPECT_TRUE(controller.LastFrameReached());
    tAnimation animation;
    // The controller must not keep this pointer: the animation is a local that no one has taken a
    // reference on.
    controller.SetAnimation(&animation);
    EXPECT_EQ(controller.GetAnimation(), nullptr);
    EXPECT_FALSE(controller.ValidateAnimation(&animation));
    EXPECT_FALSE(controller.ValidateAnimation(nullptr));

    // The same effect again keeps its count; the controller's reference goes with it.
    EXPECT_EQ(effect->GetRefCount(), 2);
    // Setting the current effect again must neither add a reference nor lose one: the two are the
    // test's and the controller's.
    controller.SetEffect(effect);
    EXPECT_EQ(effect->GetRefCount(), 2);
    controller.SetEffect(nullptr);
    EXPECT_EQ(effect->GetRefCount(), 1);
    // Without an effect nothing is forwarded and there is nothing left to play.
    controller.Advance(5.0f, true);
    // The 7 set earlier lived in the effect, so without one the frame reads 0 rather than the last
    // value.
    EXPECT_EQ(controller.GetFrame(), 0.0f);
    EXPECT_TRUE(controller.LastFrameReached());
    effect->Release();
}

TEST(EffectController, ACloneSharesTheEffectSoBothAdvanceIt) {
    auto* effect = new TestEffect();
    effect->AddRef();
    auto* controller = new tEffectController();
    controller->AddRef();
    controller->SetName("flare");
    controller->SetEffect(effect);
    controller->SetRelativeSpeed(2.0f);
    // 5 ms at speed 2 leaves 10 pending. It has to stay pending until the clone is made, or there
    // would be nothing to copy.
    controller->Advance(5.0f, false);
    tFrameController* clone = controller->Clone();
    ASSERT_NE(clone, nullptr);
    clone->AddRef();
    EXPECT_EQ(clone->GetUID(), controller->GetUID());
    EXPECT_EQ(static_cast<tEffectController*>(clone)->GetEffect(), effect);
    EXPECT_EQ(clone->GetRelativeSpeed(), 2.0f);
    // One reference each for the test, the controller and the clone.
    EXPECT_EQ(effect->GetRefCount(), 3);
    // Both carry the pending 10 ms.
    controller->Update();
    clone->Update();
    // Two entries in one list show that there is a single effect behind both controllers, and that
    // updating the first did not use up the clone's pending time.
    EXPECT_EQ(effect->advances, (std::vector<float>{10.0f, 10.0f}));
    clone->Release();
    controller->Release();
    EXPECT_EQ(effect->GetRefCount(), 1);
    effect->Release();
}

// A particle force is an effect: a controller runs its clock (30 frames a second).
TEST(EffectController, DrivesAParticleForcesClock) {
    auto* force = new tParticlePointForce();
    force->AddRef();
    tEffectController controller;
    controller.AddRef();
    controller.SetEffect(force);
    // 100 ms at 30 frames a second is 100 * 30 / 1000 = 3 frames; the tolerance below allows for
    // float rounding.
    controller.Advance(100.0f, true);
    EXPECT_NEAR(force->GetFrame(), 3.0f, 1e-4f);
    controller.Reset();
    EXPECT_EQ(controller.GetFrame(), 0.0f);
    // Detaching first leaves the test's reference as the last one, so the Release that follows
    // ends the force.
    controller.SetEffect(nullptr);
    force->Release();
}

TEST(EffectController, TheType13ChunkWrapsTheNamedEffectOrBuildsNothing) {
    // The same scene is walked in each byte order with a fresh store, so no result of one pass can
    // help the next.
    for (ByteOrder order : kOrders) {
        tInventory* store = new tInventory();
        store->AddRef();
        auto* effect = new TestEffect();
        effect->SetName("sparks");
        // The test takes no reference on this effect; the store keeps it alive until the end of
        // the pass.
        store->Store(effect);
        tFrameControllerLoader loader;
        tEntity* loaded = nullptr;
        // The second chunk names an effect that the store lacks. It yields no object, yet the walk
        // as a whole still has to succeed.
        EXPECT_TRUE(WalkScene({Controller("sparkPlayer", tFrameControllerLoader::EFFECT_CONTROLLER, "sparks", "unused"),
                               Controller("nothing", tFrameControllerLoader::EFFECT_CONTROLLER, "missing", "")},
                              order, [&](tChunkFile& f) {
                                  tEntity* object = loader.LoadObject(&f, store);
                                  // Called for each controller chunk in order: the first object is
                                  // kept in loaded, and any later one must be null. Had the first
                                  // chunk built nothing, loaded would stay null or hold the wrong
                                  // controller, and the checks after the walk would fail.
                                  if (!loaded) {
                                      loaded = object;
                                  } else {
                                      EXPECT_EQ(object, nullptr);
                                  }
                              }));
        auto* controller = dynamic_cast<tEffectController*>(loaded);
        ASSERT_NE(controller, nullptr);
        // The loaded controller arrives without a reference held by the test. Taking one and
        // giving it back below destroys it while the store, and with it the effect, still exists.
        controller->AddRef();
        EXPECT_EQ(controller->GetUID(), tEntity::MakeUID("sparkPlayer"));
        EXPECT_EQ(controller->GetEffect(), effect);
        controller->Release();
        store->Release();
    }
}

}  // namespace
