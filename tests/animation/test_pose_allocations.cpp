// A pose controller's update takes no heap block, alone or blending five slots, plain or
// mirrored. Every named allocation of the game goes through a counting allocator for the whole
// run, so this executable holds only this check.
#include <gtest/gtest.h>

#include "bench_counting_allocator.h"
#include "pose_animation_fixture.h"

namespace {

using namespace pose_test;

constexpr int kCountingAllocator = 21;
BenchCountingAllocator g_Counter;

TEST(PoseAllocations, UpdateTakesNoHeapBlock) {
    BenchCountAllGameAllocations(kCountingAllocator, &g_Counter);
    tSkeleton* skeleton = BuildSkeleton(SymmetricJoints());
    skeleton->AddRef();
    tPoseAnimationConcrete* animations[5];
    for (int i = 0; i < 5; ++i) {
        animations[i] = NewAnimation(8, 60);
        for (int j = 0; j < 8; ++j) {
            animations[i]->SetRotationChannel(j, Turn(Vector(0.1f * i, 0.2f * j, 0.3f), Vector(0.5f, 0.1f * j, 0.2f * i)));
            animations[i]->SetTranslationChannel(j, Line(Vector(0, 0, 0), Vector(1.0f * i, 2.0f, 3.0f * j)));
        }
    }
    tPoseAnimationMirrored* mirrored = new tPoseAnimationMirrored(animations[1], skeleton);
    mirrored->AddRef();
    {
        Played single(skeleton), blended(skeleton);
        single.controller.SetAnimation(mirrored);
        blended.controller.SetAnimation(animations[0]);
        for (int i = 1; i < 5; ++i) {
            tPoseAnimation* next = i == 2 ? static_cast<tPoseAnimation*>(mirrored) : animations[i];
            blended.controller.SetAnimation(next, 0.0f, 1000.0f);
        }
        const unsigned long long before = g_Counter.allocations;
        for (int step = 0; step < 300; ++step) {
            single.controller.Advance(16.0f, true);
            blended.controller.Advance(16.0f, true);
            single.pose->Evaluate(nullptr);
            blended.pose->Evaluate(nullptr);
        }
        EXPECT_EQ(blended.controller.GetNumActive(), 5);
        EXPECT_EQ(g_Counter.allocations - before, 0u);
        EXPECT_GT(before, 0u);
    }
    mirrored->Release();
    for (tPoseAnimationConcrete* a : animations) a->Release();
    skeleton->Release();
}

}  // namespace
