// Expressions: a vertex-offset mixer of 32 expressions with 6,016 offsets over a 3,000-vertex
// skin, every weight changing each frame, beside a bare loop that rebuilds the same positions from
// the rest positions and a flat array of the same offsets and writes them to the prim group; a
// pose mixer of 32 expressions on a 60-joint pose beside one update of the same pose from a
// single pose animation. Each iteration times a
// batch of the project's work and then a batch of the baseline, so both see the same machine;
// figures per batch element: ns (the project), base_ns (the baseline) and ratio (ns / base_ns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench_ratio.h"
#include "math/orvMath.h"
#include "tExpressionGroup.h"
#include "tExpressionMixer.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tPoseAnimationController.h"
#include "tRotationChannel.h"
#include "tSkeleton.h"
#include "tVectorChannel.h"
#include "tPolySkin.h"
#include "tPrimGroup.h"
#include "tVertexOffsetExpression.h"

namespace {

using bench::RandomTransform;
using bench::RunRatio;
using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Randomizer;
using OrvanicMathLibrary::Vector;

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

// 32 expressions, each keying every fourth joint (so 15 joints each, every joint reached by 8
// expressions), in sets 0 and 1; all weights and states change every update. The baseline plays
// one animation keying all 60 joints.
void BM_PoseMixer(benchmark::State& state) {
    constexpr int kJoints = 60;
    constexpr int kExpressions = 32;
    tSkeleton* skeleton = MakeSkeleton(kJoints);
    skeleton->AddRef();
    tPolySkin* face = new tPolySkin();
    face->AddRef();
    face->SetSkeleton(skeleton);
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

// Expression e moves 188 vertices spread over the skin (6,016 offsets, so most vertices take two)
// through one key; the sets alternate 0, 1, 2.
void BM_VertexOffsetMixer(benchmark::State& state) {
    constexpr int kVertices = 3000;
    constexpr int kExpressions = 32;
    constexpr int kPerExpression = 188;
    tSkeleton* skeleton = MakeSkeleton(1);
    skeleton->AddRef();
    tPolySkin* skin = new tPolySkin();
    skin->AddRef();
    skin->SetSkeleton(skeleton);
    skin->SetNumPrimGroups(1);
    auto* vertices = new tPrimGroupSkinnedStreamed::SkinVertex[kVertices];
    Randomizer random(5);
    std::vector<Vector> rest(kVertices), working(kVertices);
    for (int i = 0; i < kVertices; ++i) {
        vertices[i].position = Vector(random.FloatSigned(), random.FloatSigned(), random.FloatSigned());
        rest[i] = vertices[i].position;
    }
    auto* prims = new tPrimGroupSkinnedStreamed(nullptr, PRIM_TRIANGLES, 0, kVertices, nullptr, vertices);
    struct Flat {
        uint32_t index;
        int expression;
        Vector offset;
    };
    std::vector<Flat> flat;
    tExpressionGroup* group = new tExpressionGroup();
    group->Allocate(kExpressions, 0);
    std::vector<uint64_t> uids;
    for (int e = 0; e < kExpressions; ++e) {
        auto* list = new tPrimGroupSkinned::OffsetList();
        list->key = static_cast<uint32_t>(e);
        list->count = kPerExpression;
        list->offsets = new tPrimGroupSkinned::Offset[kPerExpression];
        for (int o = 0; o < kPerExpression; ++o) {
            const uint32_t index = static_cast<uint32_t>((o * 16 + e * 7) % kVertices);
            const Vector offset(random.FloatSigned() * 0.1f, random.FloatSigned() * 0.1f, random.FloatSigned() * 0.1f);
            list->offsets[o] = {index, offset};
            flat.push_back({index, e, offset});
        }
        prims->AddOffsetList(list);
        auto* expression = new tVertexOffsetExpression();
        expression->SetUID(2000 + e);
        expression->SetNumKeys(1);
        expression->SetKey(0, static_cast<uint32_t>(e), 1.0f);
        group->SetExpression(e, expression);
        group->SetSet(e, e % 3);
        uids.push_back(2000 + e);
    }
    skin->SetPrimGroup(0, prims);
    tVertexOffsetExpressionMixer* mixer = new tVertexOffsetExpressionMixer();
    mixer->AddRef();
    mixer->SetExpressionGroup(group);
    mixer->SetTarget(skin);
    float weights[kExpressions];
    float phase = 0.0f;
    RunRatio(
        state,
        [&] {
            phase += 0.01f;
            if (phase > 0.5f) phase = 0.0f;
            for (int e = 0; e < kExpressions; ++e) mixer->SetExpressionWeight(uids[e], 0.25f + phase + 0.01f * e);
            mixer->Update();
            benchmark::DoNotOptimize(vertices[kVertices - 1].position);
            benchmark::ClobberMemory();
        },
        [&] {
            for (int e = 0; e < kExpressions; ++e) weights[e] = 0.25f + phase + 0.01f * e;
            std::copy(rest.begin(), rest.end(), working.begin());
            for (const Flat& f : flat) {
                const float w = weights[f.expression];
                Vector& v = working[f.index];
                v.x += f.offset.x * w;
                v.y += f.offset.y * w;
                v.z += f.offset.z * w;
            }
            prims->SetVertices(0, kVertices, working.data());
            benchmark::DoNotOptimize(vertices[kVertices - 1].position);
            benchmark::ClobberMemory();
        });
    state.counters["offsets"] = mixer->GetNumOffsets();
    // Vertices deformed per second (millions), the mixer's and the bare loop's.
    state.counters["Mvertices_s"] = kVertices * 1e3 / state.counters["ns"].value;
    state.counters["base_Mvertices_s"] = kVertices * 1e3 / state.counters["base_ns"].value;
    mixer->Release();
    skin->Release();
    skeleton->Release();
}
BENCHMARK(BM_VertexOffsetMixer);

}  // namespace

BENCHMARK_MAIN();
