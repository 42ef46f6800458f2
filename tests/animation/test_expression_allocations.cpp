// Updates of both mixers and of the expression-animation controller, alone and blending, take no
// heap block. Every named allocation of the game goes through a counting allocator for the
// whole run, so this executable holds only this check.
#include <gtest/gtest.h>

#include "bench_counting_allocator.h"
#include "expression_fixture.h"
#include "tPolySkin.h"

namespace {

using namespace expression_test;

constexpr int kCountingAllocator = 23;
BenchCountingAllocator g_Counter;

TEST(ExpressionAllocations, UpdatesTakeNoHeapBlock) {
    // Has to come before the scene is loaded, so that the loading is counted and the check on the
    // total at the end has something to see.
    BenchCountAllGameAllocations(kCountingAllocator, &g_Counter);
    SceneLoad scene;
    scene.AddHandler(new tPolySkinLoader());
    ASSERT_EQ(scene.Load(zvtools::SampleFace()), LOAD_OK);
    tExpressionMixer* shape = scene.Find<tExpressionMixer>("faceShape");
    ASSERT_NE(shape, nullptr);
    tExpressionAnimationController* shaper = new tExpressionAnimationController();
    shaper->AddRef();
    shaper->SetTarget(shape);
    shaper->SetAnimation(scene.Find<tExpressionAnimation>("talk"));
    ASSERT_EQ(scene.Load(zvtools::PoseFaceScene(12, 8, 3, 5)), LOAD_OK);
    Face* face = new Face(scene.Find<tSkeleton>("face"));
    face->SetName("posed");
    // The face must be in the inventory before the next load, because the mixer chunk refers to it
    // by the name "posed".
    scene.GetInventory()->Store(face);
    zvtools::SceneChunk root;
    root.Add(zvtools::ExpressionMixerChunk("faceMixer", 1, "posed", "faceGroup"));
    ASSERT_EQ(scene.Load(root), LOAD_OK);
    tExpressionMixer* mixer = scene.Find<tExpressionMixer>("faceMixer");
    ASSERT_NE(mixer, nullptr);
    tExpressionAnimationController* single = new tExpressionAnimationController();
    tExpressionAnimationController* blended = new tExpressionAnimationController();
    single->AddRef();
    blended->AddRef();
    single->SetTarget(mixer);
    blended->SetTarget(mixer);
    single->SetAnimation(scene.Find<tExpressionAnimation>("talk"));
    blended->SetAnimation(scene.Find<tExpressionAnimation>("talk"));
    // A second animation with a blend time puts this controller in the blending case, while single
    // plays one animation on the same mixer.
    blended->SetAnimation(scene.Find<tExpressionAnimation>("smile"), 0.0f, 1000.0f);

    // Taken once everything is built; only what the loop allocates counts from here.
    const unsigned long long before = g_Counter.allocations;
    for (int step = 0; step < 200; ++step) {
        single->Advance(16.0f, true);
        blended->Advance(16.0f, true);
        face->GetPose()->Evaluate(nullptr);
        // The weights differ at every step, so the mixers get changed input each time and not a
        // repeat of the last update.
        mixer->SetExpressionWeight(tEntity::MakeUID("e1"), 0.01f * static_cast<float>(step));
        mixer->Update();
        shaper->Advance(16.0f, true);
        shape->SetExpressionWeight(tEntity::MakeUID("poke"), 0.02f * static_cast<float>(step));
        shape->Update();
    }
    // Confirms that two animations are still active after the 200 steps, so the loop did exercise
    // blending.
    EXPECT_EQ(blended->GetNumActive(), 2);
    EXPECT_EQ(g_Counter.allocations - before, 0u);
    // Guards against an empty success: if the counter were not hooked up, the difference above
    // would be 0 as well.
    EXPECT_GT(before, 0u);
    single->Release();
    blended->Release();
    shaper->Release();
}

}  // namespace
