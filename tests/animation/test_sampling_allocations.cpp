// Sampling allocates nothing: controllers advance and channels of every kind sample without a
// heap block. Every allocation of the process goes through a counting allocator, so this
// executable holds only this check.
#include <gtest/gtest.h>

#include "animation_classes.h"
#include "bench_counting_allocator.h"
#include "tColourChannel.h"
#include "tEntityChannel.h"
#include "tRotationChannel.h"
#include "tVectorChannel.h"

namespace {

using namespace anim_test;

constexpr int kCountingAllocator = 22;
BenchCountingAllocator g_Counter;

TEST(SamplingAllocations, AdvancingAndSamplingTakeNoHeapBlock) {
    // Installed before the first `new`, so the objects built below already pass through the
    // counter. The later check that building raised the count shows it is live; without that, a
    // difference of zero would prove nothing.
    BenchCountAllGameAllocations(kCountingAllocator, &g_Counter);
    const unsigned long long beforeBuild = g_Counter.allocations;
    Animation* a = new Animation(120, 1);
    Animation* b = new Animation(60, 0);
    SimpleController simple;
    simple.SetAnimation(a);
    BlendController blend;
    blend.SetAnimation(a);
    tVectorChannel3DOF vectors(50);
    tEulerChannel3DOF eulers(50);
    for (int i = 0; i < 50; ++i) {
        vectors.SetValue(i, 2 * i, {1.0f * i, 2.0f, 3.0f});
        eulers.SetValue(i, 2 * i, static_cast<tKey3DOFAngle>(i * 0x01234567u));
    }
    tQuaternionChannel quaternions(10);
    tColourChannel colours(20, false);
    tEntityChannel entities(5);
    tStaticVectorChannel constant(1, 2, 3);
    // The counter sees what is built.
    EXPECT_GT(g_Counter.allocations, beforeBuild);

    // Taken after the builds and the check above, so their own allocations stay out of the
    // difference.
    const unsigned long long before = g_Counter.allocations;
    float sum = 0.0f;
    for (int frame = 0; frame < 2000; ++frame) {
        // Switches every 100 frames: b at 0, a at 100, b at 200, twenty switches in all. The blend
        // starts on a, so each call names the animation not currently set, and both were built
        // before the baseline.
        if (frame % 100 == 0) blend.SetAnimation(frame % 200 ? a : b, 0.0f, 20.0f);
        simple.Advance(16.7f, true);
        blend.Advance(16.7f, true);
        const float f = simple.GetFrame();
        float v[3];
        vectors.GetValue(f, v);
        constant.GetValue(f, v);
        OrvanicMathLibrary::Vector e;
        OrvanicMathLibrary::Quaternion q;
        OrvanicMathLibrary::Matrix m;
        eulers.GetEuler(f, &e);
        eulers.GetQuaternion(f, &q);
        eulers.GetMatrix(f, &m);
        quaternions.GetQuaternion(f, &q);
        quaternions.GetMatrix(f, &m);
        mddiColour c;
        colours.GetValue(f, &c);
        tEntity* entity = nullptr;
        entities.GetValue(f, &entity);
        // Folding results into a sum that is checked later keeps the sampling from being unused
        // work.
        sum += v[0] + e.x + q.w + m.m[0] + static_cast<float>(c.colour & 1u);
    }
    EXPECT_EQ(g_Counter.allocations - before, 0u);
    // Guards against a zero count reached only because the controller never advanced.
    EXPECT_GT(simple.updates, 0);
    // False only when the sum is NaN.
    EXPECT_TRUE(sum == sum);
    simple.Reset();
    blend.Reset();
    a->Release();
    b->Release();
}

}  // namespace
