// Expressions: a pose mixer of 32 expressions on a 60-joint pose, every weight changing each
// frame, beside one update of the same pose from a single pose animation. Each iteration times a
// batch of the project's work and then a batch of the baseline, so both see the same machine;
// figures per batch element: ns (the project), base_ns (the baseline) and ratio (ns / base_ns).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "math/orvMath.h"
#include "tExpressionGroup.h"
#include "tExpressionMixer.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tPoseAnimationController.h"
#include "tRotationChannel.h"
#include "tSkeleton.h"
#include "tVectorChannel.h"
#include "tDrawablePose.h"

namespace {

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Randomizer;
using OrvanicMathLibrary::Vector;

constexpr int kBatch = 64;

// Times kBatch runs of project() and then of baseline() per iteration.
template <class Project, class Baseline>
void RunRatio(benchmark::State& state, Project project, Baseline baseline) {
    using Clock = std::chrono::steady_clock;
    double projectNs = 0, baselineNs = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        for (int i = 0; i < kBatch; ++i) project();
        auto b = Clock::now();
        for (int i = 0; i < kBatch; ++i) baseline();
        auto c = Clock::now();
        projectNs += std::chrono::duration<double, std::nano>(b - a).count();
        baselineNs += std::chrono::duration<double, std::nano>(c - b).count();
    }
    const double runs = static_cast<double>(state.iterations()) * kBatch;
    state.counters["ns"] = projectNs / runs;
    state.counters["base_ns"] = baselineNs / runs;
    state.counters["ratio"] = projectNs / baselineNs;
}

Matrix RandomTransform(Randomizer& random) {
    Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(random.FloatSigned() * 3, random.FloatSigned() * 3, random.FloatSigned() * 3);
    m.FillTranslate(Vector(random.FloatSigned(), random.FloatSigned(), random.FloatSigned()));
    return m;
}

// A chain of n joints.
tSkeleton* MakeSkeleton(int n) {
    tSkeleton* skeleton = new tSkeleton();
    skeleton->SetNumJoints(n);
    Randomizer random(static_cast<unsigned>(n));
    for (int j = 0; j < n; ++j) skeleton->SetJoint(j, static_cast<uint64_t>(j + 1), j - 1, 0, RandomTransform(random));
    skeleton->ComputeRestMatrices();
    return skeleton;
}

// Keyed rotations and translations (keys every 10 frames) on the joints j with j % stride ==
// first.
tPoseAnimationConcrete* MakeAnimation(int joints, int first, int stride, unsigned seed) {
    constexpr int kKeys = 7;
    tPoseAnimationConcrete* animation = new tPoseAnimationConcrete();
    animation->SetNumJoint(joints);
    animation->SetNumFrames(10 * (kKeys - 1));
    animation->SetCyclic(1);
    animation->NewRotationChannels();
    animation->NewTranslationChannels();
    Randomizer random(seed);
    for (int j = first; j < joints; j += stride) {
        auto* rotation = new tEulerChannel3DOF(kKeys);
        auto* translation = new tVectorChannel3DOF(kKeys);
        for (int k = 0; k < kKeys; ++k) {
            rotation->SetValue(k, 10 * k, random.IntRanged(0xFFFFFFFFu));
            translation->SetValue(k, 10 * k, tKey3DOF{random.FloatSigned(), random.FloatSigned(), random.FloatSigned()});
        }
        animation->SetRotationChannel(j, rotation);
        animation->SetTranslationChannel(j, translation);
    }
    return animation;
}

class Face final : public tDrawablePose {
public:
    explicit Face(tSkeleton* s) {
        s->AddRef();
        skeleton = s;
    }
    ~Face() override { skeleton->Release(); }
    using tDrawablePose::Display;
    void Display(tPose*) override {}
};

// 32 expressions, each keying every fourth joint (so 15 joints each, every joint reached by 8
// expressions), in sets 0 and 1; all weights and states change every update. The baseline plays
// one animation keying all 60 joints.
void BM_PoseMixer(benchmark::State& state) {
    constexpr int kJoints = 60;
    constexpr int kExpressions = 32;
    tSkeleton* skeleton = MakeSkeleton(kJoints);
    skeleton->AddRef();
    Face* face = new Face(skeleton);
    face->AddRef();
    tExpressionGroup* group = new tExpressionGroup();
    group->Allocate(kExpressions, 0);
    std::vector<uint64_t> uids;
    for (int i = 0; i < kExpressions; ++i) {
        tPoseAnimationConcrete* a = MakeAnimation(kJoints, i % 4, 4, 100 + i);
        a->SetUID(1000 + i);
        uids.push_back(1000 + i);
        group->SetExpression(i, a);
        group->SetSet(i, i % 2);
    }
    tPoseExpressionMixer* mixer = new tPoseExpressionMixer();
    mixer->AddRef();
    mixer->SetExpressionGroup(group);
    mixer->SetTarget(face);

    tPoseAnimationConcrete* whole = MakeAnimation(kJoints, 0, 1, 7);
    whole->AddRef();
    tPose* pose = skeleton->NewPose();
    pose->AddRef();
    tPoseAnimationController single;
    single.AddRef();
    single.SetPose(pose);
    single.SetAnimation(whole, 3.5f);
    float phase = 0.0f;
    RunRatio(
        state,
        [&] {
            phase += 0.01f;
            if (phase > 1.0f) phase = 0.0f;
            for (int i = 0; i < kExpressions; ++i) {
                mixer->SetExpressionWeight(uids[i], phase + 0.01f * i);
                mixer->SetExpressionState(uids[i], 50.0f * phase + i);
            }
            mixer->Update();
            benchmark::DoNotOptimize(face->GetPose()->GetJoint(kJoints - 1).local.m);
            benchmark::ClobberMemory();
        },
        [&] {
            single.Update();
            benchmark::DoNotOptimize(pose->GetJoint(kJoints - 1).local.m);
            benchmark::ClobberMemory();
        });
    state.counters["expressions"] = kExpressions;
    state.counters["joints"] = kJoints;
    single.Reset();
    mixer->Release();
    face->Release();
    pose->Release();
    whole->Release();
    skeleton->Release();
}
BENCHMARK(BM_PoseMixer);

}  // namespace

BENCHMARK_MAIN();
