// Poses: tPose::Evaluate for 30 and 60 joints beside the same number of plain Matrix::Mult calls
// on the same data; a 60-joint pose written by a controller blending five animations beside one
// playing a single animation. Each iteration times a batch of the project's work and then a batch
// of the baseline, so both see the same machine; figures per batch element: ns (the project),
// base_ns (the baseline) and ratio (ns / base_ns).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_ratio.h"
#include "math/orvMath.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tPoseAnimationController.h"
#include "tRotationChannel.h"
#include "tSkeleton.h"
#include "tVectorChannel.h"

namespace {

using bench::RandomTransform;
using bench::RunRatio;
using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Randomizer;
using OrvanicMathLibrary::Vector;

// A character-like tree of n joints: a spine with limbs of four joints branching off it.
tSkeleton* MakeSkeleton(int n) {
    tSkeleton* skeleton = new tSkeleton();
    skeleton->SetNumJoints(n);
    Randomizer random(static_cast<unsigned>(n));
    int spine = 0;
    for (int j = 0; j < n; ++j) {
        int parent = j == 0 ? -1 : (j % 5 == 1 ? spine : j - 1);
        if (j % 5 == 1) spine = j;
        skeleton->SetJoint(j, static_cast<uint64_t>(j + 1), parent, 0, RandomTransform(random));
    }
    skeleton->ComputeRestMatrices();
    return skeleton;
}

// Evaluate with a root matrix after a writer cleared the flag, beside the same products written
// out over plain arrays of the pose's own local matrices and parents.
void BM_PoseEvaluate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    tSkeleton* skeleton = MakeSkeleton(n);
    tPose* pose = skeleton->NewPose();
    pose->AddRef();
    Randomizer random(3);
    for (int j = 0; j < n; ++j) pose->GetJoint(j).local = RandomTransform(random);
    const Matrix root = RandomTransform(random);

    std::vector<Matrix> local(n), world(n);
    std::vector<int> parent(n);
    for (int j = 0; j < n; ++j) {
        local[j] = pose->GetJoint(j).local;
        parent[j] = skeleton->GetJoint(j).parent;
    }
    RunRatio(
        state,
        [&] {
            pose->SetEvaluated(false);
            pose->Evaluate(&root);
            benchmark::DoNotOptimize(pose->GetJoint(n - 1).world.m);
            benchmark::ClobberMemory();
        },
        [&] {
            world[0].Mult(local[0], root);
            for (int j = 1; j < n; ++j) world[j].Mult(local[j], world[parent[j]]);
            benchmark::DoNotOptimize(world.data());
            benchmark::ClobberMemory();
        });
    state.counters["joints"] = n;
    pose->Release();
}
BENCHMARK(BM_PoseEvaluate)->Arg(30)->Arg(60);

// An animation with a keyed rotation (packed Euler angles) and a keyed translation on every
// joint, keys every 10 frames.
tPoseAnimationConcrete* MakeAnimation(int joints, unsigned seed) {
    constexpr int kKeys = 7;
    tPoseAnimationConcrete* animation = new tPoseAnimationConcrete();
    animation->SetNumJoint(joints);
    animation->SetNumFrames(10 * (kKeys - 1));
    animation->SetCyclic(1);
    animation->NewRotationChannels();
    animation->NewTranslationChannels();
    Randomizer random(seed);
    for (int j = 0; j < joints; ++j) {
        auto* rotation = new tEulerChannel3DOF(kKeys);
        auto* translation = new tVectorChannel3DOF(kKeys);
        for (int k = 0; k < kKeys; ++k) {
            rotation->SetValue(k, 10 * k, random.IntRanged(0xFFFFFFFFu));
            translation->SetValue(k, 10 * k, tKey3DOF{random.FloatSigned(), random.FloatSigned(), random.FloatSigned()});
        }
        animation->SetRotationChannel(j, rotation);
        animation->SetTranslationChannel(j, translation);
    }
    animation->AddRef();
    return animation;
}

// One update of a 60-joint pose from five blended slots (weights part-way in) beside one update
// from a single slot: the slerp path costs about one quaternion and one slerp per slot.
void BM_PoseBlend(benchmark::State& state) {
    constexpr int kJoints = 60;
    tSkeleton* skeleton = MakeSkeleton(kJoints);
    tPose* pose = skeleton->NewPose();
    pose->AddRef();
    tPoseAnimationConcrete* animations[5];
    for (int i = 0; i < 5; ++i) animations[i] = MakeAnimation(kJoints, 20 + i);
    tPoseAnimationController blended, single;
    blended.AddRef();
    single.AddRef();
    blended.SetPose(pose);
    single.SetPose(pose);
    blended.SetAnimation(animations[0], 3.5f);
    for (int i = 1; i < 5; ++i) blended.SetAnimation(animations[i], 2.0f * i + 0.5f, 400.0f);
    blended.Advance(2000.0f, false);
    single.SetAnimation(animations[0], 3.5f);
    RunRatio(
        state,
        [&] {
            blended.Update();
            benchmark::DoNotOptimize(pose->GetJoint(kJoints - 1).local.m);
            benchmark::ClobberMemory();
        },
        [&] {
            single.Update();
            benchmark::DoNotOptimize(pose->GetJoint(kJoints - 1).local.m);
            benchmark::ClobberMemory();
        });
    state.counters["slots"] = blended.GetNumActive();
    blended.Reset();
    single.Reset();
    for (tPoseAnimationConcrete* a : animations) a->Release();
    pose->Release();
}
BENCHMARK(BM_PoseBlend);

}  // namespace

BENCHMARK_MAIN();
