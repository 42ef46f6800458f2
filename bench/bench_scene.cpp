// Scene figures beside baselines from the same run:
// - DisplayList: 500 entries added, sorted back to front and displayed (Display: each entry's
//   depth from the top, then a push, a multiply, the drawable and a pop to draw it) on the console
//   context over the host graphics processor with its call
//   log on, beside std::sort of 500 floats; per_entry is one entry. BM_DisplayListRatio times both
//   alternately in one loop (goal: at most 20 x the plain sort).
// - Cameras: PointClipCode and SphereVisibleCamera of the default camera over 1,024 camera-space
//   points, beside a bare 4 x 4 Transform of the same points; per_op is one call.
//   BM_CameraRatio times the three alternately (goal: each at most 2 x the transform).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "DisplayList.h"
#include "gx_control.h"
#include "math/orvMath.h"
#include "os_control.h"
#include "tCamera.h"
#include "tContext.h"
#include "tDrawable.h"
#include "tPlatform.h"
#include "vi_control.h"

#include "bench_engine_start.h"

namespace {

using bench_engine::Nanoseconds;
using bench_engine::StartEngine;

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;
using Clock = std::chrono::steady_clock;

constexpr int kEntries = 500;
constexpr int kPoints = 1024;

void PerOp(benchmark::State& state, const char* name, int perIteration) {
    state.counters[name] = benchmark::Counter(
        perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}



struct Nothing final : tDrawable {
    void Display() override { benchmark::ClobberMemory(); }
};

struct Entry final : DisplayListDrawable {
    tDrawable* GetDrawable() override { return drawable; }
    Matrix* GetWorldMatrix() override { return &world; }
    tDrawable* drawable = nullptr;
    Matrix world;
};

struct Scene {
    Nothing drawable;
    std::vector<Entry> entries = std::vector<Entry>(kEntries);
    std::vector<float> depths = std::vector<float>(kEntries);
    DisplayList list;

    Scene() {
        OrvanicMathLibrary::Randomizer random(3);
        for (int i = 0; i < kEntries; ++i) {
            Entry& e = entries[static_cast<size_t>(i)];
            e.drawable = &drawable;
            e.world.Identity();
            e.world.FillRotateYZX(random.FloatSigned(), random.FloatSigned(), random.FloatSigned());
            e.world.FillTranslate(
                Vector(random.FloatSigned() * 50, random.FloatSigned() * 50, random.Float() * 500));
            depths[static_cast<size_t>(i)] = e.world.m[14];
        }
        list.SetSize(kEntries);
    }
    void DisplayAll() {
        for (Entry& e : entries) list.Add(&e);
        list.Display();
    }
    void SortDepths(std::vector<float>& scratch) const {
        scratch = depths;
        std::sort(scratch.begin(), scratch.end(), [](float a, float b) { return a > b; });
        benchmark::DoNotOptimize(scratch.data());
    }
};

void BM_DisplayList500(benchmark::State& state) {
    if (!StartEngine()) return state.SkipWithError("no render context");
    Scene scene;
    for (auto _ : state) {
        scene.DisplayAll();
        hostGxControlClearLog();
    }
    PerOp(state, "per_entry", kEntries);
}
BENCHMARK(BM_DisplayList500);

void BM_StdSort500(benchmark::State& state) {
    Scene scene;
    std::vector<float> scratch;
    for (auto _ : state) scene.SortDepths(scratch);
    PerOp(state, "per_entry", kEntries);
}
BENCHMARK(BM_StdSort500);

void BM_DisplayListRatio(benchmark::State& state) {
    if (!StartEngine()) return state.SkipWithError("no render context");
    Scene scene;
    std::vector<float> scratch;
    double list = 0, sort = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        scene.DisplayAll();
        const auto b = Clock::now();
        scene.SortDepths(scratch);
        const auto c = Clock::now();
        hostGxControlClearLog();
        list += Nanoseconds(a, b);
        sort += Nanoseconds(b, c);
    }
    const double n = static_cast<double>(state.iterations()) * kEntries;
    state.counters["list_ns_per_entry"] = list / n;
    state.counters["sort_ns_per_entry"] = sort / n;
    state.counters["list_over_sort"] = list / sort;
}
BENCHMARK(BM_DisplayListRatio);

// Camera-space points around the default view: inside, beside, in front and beyond.
std::vector<Vector> Points() {
    std::vector<Vector> out(kPoints);
    OrvanicMathLibrary::Randomizer random(11);
    for (Vector& v : out)
        v = Vector(random.FloatSigned() * 40, random.FloatSigned() * 30, random.FloatSigned() * 1200);
    return out;
}

// The camera behind a pointer the compiler cannot see through, as callers hold it.
tCamera* TheCamera() {
    static tVectorCamera camera;
    tCamera* c = &camera;
    benchmark::DoNotOptimize(c);
    return c;
}

Matrix TheMatrix() {
    Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(0.3f, 0.7f, -0.4f);
    m.FillTranslate(Vector(1, 2, 3));
    return m;
}

// Each writes one result per point, so no call waits for the one before it.
struct Results {
    std::vector<unsigned> codes = std::vector<unsigned>(kPoints);
    std::vector<char> visible = std::vector<char>(kPoints);
    std::vector<Vector> moved = std::vector<Vector>(kPoints);
};
void ClipCodes(tCamera* camera, const std::vector<Vector>& points, Results& r) {
    for (int i = 0; i < kPoints; ++i)
        r.codes[static_cast<size_t>(i)] = camera->PointClipCode(points[static_cast<size_t>(i)]);
    benchmark::DoNotOptimize(r.codes.data());
    benchmark::ClobberMemory();
}
void Spheres(tCamera* camera, const std::vector<Vector>& points, Results& r) {
    for (int i = 0; i < kPoints; ++i)
        r.visible[static_cast<size_t>(i)] = camera->SphereVisibleCamera(points[static_cast<size_t>(i)], 2.0f);
    benchmark::DoNotOptimize(r.visible.data());
    benchmark::ClobberMemory();
}
void Transforms(const Matrix& m, const std::vector<Vector>& points, Results& r) {
    for (int i = 0; i < kPoints; ++i)
        m.Transform(points[static_cast<size_t>(i)], &r.moved[static_cast<size_t>(i)]);
    benchmark::DoNotOptimize(r.moved.data());
    benchmark::ClobberMemory();
}

void BM_PointClipCode(benchmark::State& state) {
    const std::vector<Vector> points = Points();
    tCamera* camera = TheCamera();
    Results results;
    for (auto _ : state) ClipCodes(camera, points, results);
    PerOp(state, "per_op", kPoints);
}
BENCHMARK(BM_PointClipCode);

void BM_SphereVisibleCamera(benchmark::State& state) {
    const std::vector<Vector> points = Points();
    tCamera* camera = TheCamera();
    Results results;
    for (auto _ : state) Spheres(camera, points, results);
    PerOp(state, "per_op", kPoints);
}
BENCHMARK(BM_SphereVisibleCamera);

void BM_Transform(benchmark::State& state) {
    const std::vector<Vector> points = Points();
    Matrix m = TheMatrix();
    benchmark::DoNotOptimize(m);
    Results results;
    for (auto _ : state) Transforms(m, points, results);
    PerOp(state, "per_op", kPoints);
}
BENCHMARK(BM_Transform);

void BM_CameraRatio(benchmark::State& state) {
    const std::vector<Vector> points = Points();
    tCamera* camera = TheCamera();
    Matrix m = TheMatrix();
    benchmark::DoNotOptimize(m);
    Results results;
    double clip = 0, sphere = 0, transform = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        ClipCodes(camera, points, results);
        const auto b = Clock::now();
        Spheres(camera, points, results);
        const auto c = Clock::now();
        Transforms(m, points, results);
        const auto d = Clock::now();
        clip += Nanoseconds(a, b);
        sphere += Nanoseconds(b, c);
        transform += Nanoseconds(c, d);
    }
    const double n = static_cast<double>(state.iterations()) * kPoints;
    state.counters["clip_ns"] = clip / n;
    state.counters["sphere_ns"] = sphere / n;
    state.counters["transform_ns"] = transform / n;
    state.counters["clip_over_transform"] = clip / transform;
    state.counters["sphere_over_transform"] = sphere / transform;
}
BENCHMARK(BM_CameraRatio);

}  // namespace

BENCHMARK_MAIN();
