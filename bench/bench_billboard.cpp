// Billboard quads beside the bare drawing they do, from the same run: Display of 1,000 quads
// (half screen-aligned, half turning about Y) inside a view's rendering, on the console context
// over the host graphics processor with its call log on, beside 1,000 BeginPrims / four-vertex /
// EndPrims calls of the same shader with no billboard logic. BM_BillboardRatio times both in turn
// in every iteration: display_over_bare, goal at most 2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "gcPrimStream.h"
#include "math/orvMath.h"
#include "gx_control.h"
#include "mddiRenderContext.h"
#include "os_control.h"
#include "tBillboardQuad.h"
#include "tCamera.h"
#include "tContext.h"
#include "tInventory.h"
#include "tMatrixStack.h"
#include "tPlatform.h"
#include "tShader.h"
#include "tView.h"
#include "vi_control.h"

#include "bench_engine_start.h"

namespace {

using bench_engine::Nanoseconds;
using bench_engine::StartEngine;

using OrvanicMathLibrary::Vector;
using Clock = std::chrono::steady_clock;
constexpr int kQuads = 1000;



tShader* DefaultShader() {
    tSafeEntityCaster<tShader> shaders;
    tInventory* inventory = tPlatform::GetPlatform()->GetContext()->GetInventory();
    return tSafeEntityCaster<tShader>::As(inventory->Find(shaders, tEntity::MakeUID("m3d_default")));
}

struct Scene {
    std::vector<tBillboardQuad> quads = std::vector<tBillboardQuad>(kQuads);
    std::vector<Vector> places = std::vector<Vector>(kQuads);
    tView* view = new tView();
    tContext* context = tPlatform::GetPlatform()->GetContext();
    mddiRenderContext* device = tPlatform::GetPlatform()->GetRenderDevice();
    tMatrixStack* stack = context->GetMatrixStack(M3D_MATRIX_WORLD);
    mddiShader* deviceShader = nullptr;

    Scene() {
        view->AddRef();
        auto* camera = new tVectorCamera();
        camera->SetPosition(Vector(0, 5, -40));
        view->SetCamera(camera);
        tShader* shader = DefaultShader();
        deviceShader = shader ? shader->GetShader() : nullptr;
        OrvanicMathLibrary::Randomizer random(5);
        for (int i = 0; i < kQuads; ++i) {
            tBillboardQuad& q = quads[static_cast<size_t>(i)];
            q.SetShader(shader);
            q.axisMode = i % 2 ? tBillboardQuad::TURN_ABOUT_Y : tBillboardQuad::SCREEN_ALIGNED;
            places[static_cast<size_t>(i)] = Vector(random.FloatSigned() * 30, random.FloatSigned() * 20, random.Float() * 60);
        }
    }
    ~Scene() { view->Release(); }

    void Begin() {
        context->BeginFrame();
        view->BeginRender();
    }
    void End() {
        view->EndRender();
        context->EndFrame(false);
        hostGxControlClearLog();
    }
    void DisplayAll() {
        for (int i = 0; i < kQuads; ++i) {
            stack->Push();
            stack->Translate(places[static_cast<size_t>(i)]);
            quads[static_cast<size_t>(i)].Display();
            stack->Pop();
        }
    }
    // The same placing and the same primitives, without the quad's own work.
    void BareAll() {
        for (int i = 0; i < kQuads; ++i) {
            stack->Push();
            stack->Translate(places[static_cast<size_t>(i)]);
            gcPrimStream* s = device->BeginPrims(deviceShader, PRIM_TRIANGLE_STRIP, MDDI_VERTEX_COLOUR | 1u, 4);
            if (s)
                for (int k = 0; k < 4; ++k) {
                    const mddiVector at(k & 1 ? 1.0f : -1.0f, k & 2 ? -1.0f : 1.0f, 0.0f);
                    const mddiVector2 uv(k & 1 ? 1.0f : 0.0f, k & 2 ? 0.0f : 1.0f);
                    s->Vertex(&at, 0xFFFFFFFFu, &uv);
                }
            device->EndPrims(s);
            stack->Pop();
        }
    }
};

void BM_BillboardDisplay(benchmark::State& state) {
    if (!StartEngine()) return state.SkipWithError("no render context");
    Scene scene;
    for (auto _ : state) {
        scene.Begin();
        scene.DisplayAll();
        scene.End();
    }
    state.counters["per_quad"] =
        benchmark::Counter(kQuads, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BillboardDisplay);

void BM_BillboardRatio(benchmark::State& state) {
    if (!StartEngine()) return state.SkipWithError("no render context");
    Scene scene;
    double display = 0, bare = 0;
    for (auto _ : state) {
        scene.Begin();
        const auto a = Clock::now();
        scene.DisplayAll();
        const auto b = Clock::now();
        scene.BareAll();
        const auto c = Clock::now();
        scene.End();
        display += Nanoseconds(a, b);
        bare += Nanoseconds(b, c);
    }
    const double n = static_cast<double>(state.iterations()) * kQuads;
    state.counters["display_ns_per_quad"] = display / n;
    state.counters["bare_ns_per_quad"] = bare / n;
    state.counters["display_over_bare"] = display / bare;
}
BENCHMARK(BM_BillboardRatio);

}  // namespace

BENCHMARK_MAIN();
