// Camera, light, texture and visibility controllers beside scene-graph transform controllers, and
// a multi-controller beside direct advances of its tracks.
// - BM_Controllers: 200 controllers (50 camera and 50 light blends of two slots, 50 flipbooks, 50
//   visibility animations of 20 channels) advanced and updated once a frame, beside 200
//   transform-animation controllers (two slots) moving Transform nodes of a scene graph, timed
//   alternately in one loop; reports updates per second of each and their ratio (goal >= 0.5).
// - BM_MultiController: a multi-controller of 16 tracks advanced once, beside 16 direct Advance
//   calls on the same kind of tracks; ns each and their ratio (goal <= 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "Scenegraph.h"
#include "ScenegraphTransformAnimation.h"
#include "bench_engine_start.h"
#include "tCamera.h"
#include "tCameraAnimation.h"
#include "tColourChannel.h"
#include "tEntityChannel.h"
#include "tLight.h"
#include "tLightAnimation.h"
#include "tMultiController.h"
#include "tRotationChannel.h"
#include "tShader.h"
#include "tTextureAnimation.h"
#include "tVectorChannel.h"
#include "tVisibilityAnimation.h"

namespace {

using bench_engine::Nanoseconds;
using Clock = std::chrono::steady_clock;
namespace sg = Scenegraph;

constexpr int kEach = 50;
constexpr int kControllers = 4 * kEach;
constexpr float kStep = 1000.0f / 60.0f;

tVectorChannel3DOF* Ramp() {
    auto* c = new tVectorChannel3DOF(3);
    c->SetValue(0, 0, {0, 0, 0});
    c->SetValue(1, 30, {1, 2, 3});
    c->SetValue(2, 60, {0, 1, 0});
    return c;
}

template <class A>
A* Held(A* a) {
    a->SetNumFrames(60);
    a->SetCyclic(1);
    a->AddRef();
    return a;
}

struct Kinds {
    Kinds() {
        for (int i = 0; i < 2; ++i) {
            camera[i] = Held(new tCameraAnimation());
            camera[i]->SetChannel(tCameraAnimation::POSITION, Ramp());
            camera[i]->SetChannel(tCameraAnimation::DIRECTION, new tStaticVectorChannel(0, 0, 1));
            camera[i]->SetChannel(tCameraAnimation::UP, new tStaticVectorChannel(0, 1, 0));
            camera[i]->SetChannel(tCameraAnimation::FOV, new tStaticVectorChannel(1.0f, 0, 0));
            light[i] = Held(new tLightAnimation());
            auto* colour = new tColourChannel(2, false);
            mddiColour a = 0xFF102030, b = 0xFFF0E0D0;
            colour->SetTime(1, 30);
            colour->SetColour(0, &a);
            colour->SetColour(1, &b);
            light[i]->SetColourChannel(colour);
            light[i]->SetVectorChannel(Ramp());
            light[i]->SetEnableChannel(new tStaticVectorChannel(1, 0, 0));
        }
        shader = new tShader();
        shader->AddRef();
        flipbook = Held(new tTextureAnimation());
        flipbook->SetChannel(new tEntityChannel(4));
        flipbook->SetShader(shader);
        graph = new sg::Scenegraph();
        graph->AddRef();
        auto* root = new sg::Branch(kControllers + 20);
        visibility = Held(new tVisibilityAnimation());
        visibility->SetNumChannels(20);
        for (int i = 0; i < 20; ++i) {
            auto* node = new sg::Visibility(2);
            const std::string name = "v" + std::to_string(i);
            node->SetName(name.c_str());
            root->AddChild(node);
            tVisibilityChannel* channel = visibility->GetChannel(i);
            channel->SetNodeUID(tEntity::MakeUID(name.c_str()));
            channel->SetNumFrames(3);
            for (unsigned int k = 0; k < 3; ++k) channel->SetFrameData(k, 10 * k + i);
        }
        for (int i = 0; i < kControllers; ++i) {
            auto* node = new sg::Transform(1);
            node->SetName(("t" + std::to_string(i)).c_str());
            root->AddChild(node);
            auto* move = Held(new sg::TransformAnimation());
            move->SetTarget(("t" + std::to_string(i)).c_str());
            move->SetTranslationChannel(Ramp());
            move->SetRotationChannel(new tStaticEulerChannel(0.1f, 0.2f, 0.3f));
            moves.push_back(move);
        }
        graph->SetRoot(root);
        cam = new tVectorCamera();
        cam->AddRef();
        lamp = new tPointLight();
        lamp->AddRef();
    }
    ~Kinds() {
        for (auto* c : controllers) c->Release();
        for (auto* c : transforms) c->Release();
        for (auto* m : moves) m->Release();
        for (int i = 0; i < 2; ++i) {
            camera[i]->Release();
            light[i]->Release();
        }
        flipbook->Release();
        visibility->Release();
        shader->Release();
        graph->Release();
        cam->Release();
        lamp->Release();
    }
    void Build() {
        for (int i = 0; i < kEach; ++i) {
            auto* c = new tCameraAnimationController();
            c->SetCamera(cam);
            c->SetAnimation(camera[0]);
            c->SetAnimation(camera[1], 0.0f, 1e6f);  // a blend that lasts the whole run
            controllers.push_back(c);
            auto* l = new tLightAnimationController();
            l->SetLight(lamp);
            l->SetAnimation(light[0]);
            l->SetAnimation(light[1], 0.0f, 1e6f);
            controllers.push_back(l);
            auto* t = new tTextureAnimationController();
            t->SetShader(shader);
            t->SetAnimation(flipbook);
            controllers.push_back(t);
            auto* v = new tVisibilityAnimationController();
            v->SetDrawable(graph);
            v->SetAnimation(visibility);
            controllers.push_back(v);
        }
        for (int i = 0; i < kControllers; ++i) {
            auto* c = new sg::TransformAnimationController();
            c->SetScene(graph);
            c->SetAnimation(moves[i]);
            c->SetAnimation(moves[(i + 1) % kControllers], 0.0f, 1e6f);
            transforms.push_back(c);
        }
        for (auto* c : controllers) c->AddRef();
        for (auto* c : transforms) c->AddRef();
    }

    tCameraAnimation* camera[2];
    tLightAnimation* light[2];
    tTextureAnimation* flipbook;
    tVisibilityAnimation* visibility;
    tShader* shader;
    sg::Scenegraph* graph;
    tVectorCamera* cam;
    tPointLight* lamp;
    std::vector<sg::TransformAnimation*> moves;
    std::vector<tFrameController*> controllers;
    std::vector<tFrameController*> transforms;
};

void BM_Controllers(benchmark::State& state) {
    if (!bench_engine::StartEngine()) {
        state.SkipWithError("no render context");
        return;
    }
    Kinds kinds;
    kinds.Build();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        for (tFrameController* c : kinds.controllers) c->Advance(kStep, true);
        const auto b = Clock::now();
        for (tFrameController* c : kinds.transforms) c->Advance(kStep, true);
        const auto e = Clock::now();
        ours += Nanoseconds(a, b);
        theirs += Nanoseconds(b, e);
    }
    const double n = static_cast<double>(state.iterations()) * kControllers;
    const double oursRate = n / (ours * 1e-9), theirsRate = n / (theirs * 1e-9);
    state.counters["updates_per_s"] = oursRate;
    state.counters["transform_updates_per_s"] = theirsRate;
    state.counters["ratio"] = oursRate / theirsRate;
}
BENCHMARK(BM_Controllers)->Unit(benchmark::kMicrosecond);

struct Track final : tSimpleFrameController {
    tFrameController* Clone() override { return nullptr; }
    void Update() override { benchmark::DoNotOptimize(frame); }
    bool ValidateAnimation(tAnimation*) override { return true; }
};

void BM_MultiController(benchmark::State& state) {
    tCameraAnimation* animation = new tCameraAnimation();
    animation->SetNumFrames(1 << 20);
    animation->AddRef();
    constexpr int kTracks = 16;
    tMultiController multi(kTracks, 1e9f);
    multi.frameRate = 30.0f;
    std::vector<Track*> direct;
    for (int i = 0; i < kTracks; ++i) {
        auto* t = new Track();
        t->SetAnimation(animation);
        multi.SetTrack(static_cast<unsigned int>(i), t);
        *multi.GetWindow(static_cast<unsigned int>(i)) = {0.0f, 1e8f, 0.0f};
        auto* d = new Track();
        d->SetAnimation(animation);
        d->AddRef();
        direct.push_back(d);
    }
    double viaMulti = 0, viaDirect = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        multi.Advance(kStep, true);
        const auto b = Clock::now();
        for (Track* t : direct) t->Advance(kStep, true);
        const auto e = Clock::now();
        viaMulti += Nanoseconds(a, b);
        viaDirect += Nanoseconds(b, e);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["multi_ns"] = viaMulti / n;
    state.counters["direct_ns"] = viaDirect / n;
    state.counters["ratio"] = viaMulti / viaDirect;
    for (Track* t : direct) t->Release();
    animation->Release();
}
BENCHMARK(BM_MultiController);

}  // namespace

BENCHMARK_MAIN();
