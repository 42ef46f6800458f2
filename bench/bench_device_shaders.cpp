// The console device's eight shaders on one frame of a 2,000-triangle object, each timed beside
// the simple shader in the same iteration so the ratios hold on a noisy machine, and the
// colour copy of the embedded frame buffer beside memcpy.
//
// BM_ShaderFrame/<shader>: a 640 x 480 frame (begin, depth clear, the lit sphere of 2,000
// triangles from a primitive buffer with its textures, end) with the shader and, beside it, the
// same frame with the simple shader, recorder only (call log and state mirror, rasteriser off).
// Figures: shader_us_per_frame, simple_us_per_frame, over_simple (goal at most 1.5).
//
// BM_ShaderFill/<shader>: the same frames rasterised. Figures: fragments_per_s and
// simple_fragments_per_s (shaded fragments per second), fill_over_simple (goal at least 0.4),
// tev_stages (the shader's).
//
// BM_CopyBackBuf: CopyBackBuf of a 256 x 256 RGBA8 texture beside memcpy of the same 256 KB.
// Figures: copy_mb_per_s, memcpy_mb_per_s, copy_over_memcpy (goal at least 0.1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "gcContext.h"
#include "gcDevice.h"
#include "gcDisplay.h"
#include "gcExtBufferCopy.h"
#include "gcMaterialShader.h"
#include "gx_control.h"
#include "os_control.h"
#include "shader_object.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace O = shader_object;
namespace P = gcShaderParameter;

double Ns(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

const char* const kShaders[8] = {"simple",    "lightmap", "bumpmap", "environment",
                                 "boardRefl", "layered",  "shadow",  "error"};

// A console context on a 640 x 480 display with the lit sphere (50 x 20 quads: 2,000 triangles)
// filling most of the frame, and the textures of every shader.
struct Scene {
    Scene() {
        hostOsControlSetVirtualTime(true);
        hostGxControlReset();
        mddiDevice* d = nullptr;
        mddiCreate(MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, &d);
        device = static_cast<gcDevice*>(d);
        display = static_cast<gcDisplay*>(device->NewDisplay(0));
        display->InitDisplay(640, 480, 32, DISPLAY_NTSC, 2, 1, 0);
        context = static_cast<gcContext*>(device->NewRenderContext(display));
        sphere = O::SphereBuffer(device, context, 50, 20);
        sphere->AddRef();
        base = O::Base(device, context);
        second[0] = O::LightMap(device, context);
        second[1] = O::Height(device, context);
        second[2] = O::Environment(device, context);
        second[3] = O::Reflection(device, context);
        second[4] = O::Top(device, context);
        second[5] = O::ShadowMask(device, context);
    }
    ~Scene() {
        for (gcTexture* t : second) t->Release();
        base->Release();
        sphere->Release();
        context->Release();
        hostGxControlReset();
    }
    // A shader of the type with its material: the base texture and its own, lit with specular.
    mddiBaseShader* Shader(const char* type) {
        auto* s = static_cast<mddiBaseShader*>(device->NewShader(context, type, nullptr));
        s->AddRef();
        const unsigned int codes[6] = {P::LMAP, P::BUMP, P::REFL, P::REFL, P::TTEX, P::SHTX};
        for (int i = 0; i < 6; ++i)
            if (std::strcmp(type, kShaders[i + 1]) == 0) s->SetTexture(codes[i], second[i]);
        s->SetTexture(P::TEX, base);
        s->SetInt(P::LIT, 1);
        s->SetInt(P::UVMD, 0);
        s->SetColour(P::SPEC, 0xFF606060u);
        s->SetFloat(P::SHIN, 8.0f);
        s->SetVector(0, mddiVector(-4.0f, 3.0f, -1.0f));
        return s;
    }
    void Camera() {
        context->SetProjectionMode(PROJECTION_PERSPECTIVE);
        context->SetCamera(1.0f, 100.0f, 1.0f, 4.0f / 3.0f);
        O::Lights(context);
        mddiMatrix m;
        m.Identity();
        m.m[14] = 1.6f;
        context->LoadMatrix(MATRIX_MODELVIEW, &m);
        m.Identity();
        m.m[0] = 0.5f, m.m[12] = 0.5f, m.m[5] = -0.5f, m.m[13] = 0.5f;
        context->LoadMatrix(MATRIX_TEXTURE1, &m);
    }
    // One frame with the shader; its engine time in nanoseconds.
    double Frame(mddiShader* s) {
        hostGxControlClearLog();
        const auto a = Clock::now();
        context->BeginFrame();
        context->Clear(MDDI_CLEAR_DEPTH);
        context->DrawPrimBuffer(s, sphere);
        context->EndFrame();
        const auto b = Clock::now();
        return Ns(a, b);
    }

    gcDevice* device = nullptr;
    gcDisplay* display = nullptr;
    gcContext* context = nullptr;
    gcPrimBuffer* sphere = nullptr;
    gcTexture* base = nullptr;
    gcTexture* second[6] = {};
};

void BM_ShaderFrame(benchmark::State& state) {
    Scene scene;
    hostGxControlSetLogging(true);
    scene.Camera();
    mddiBaseShader* shader = scene.Shader(kShaders[state.range(0)]);
    mddiBaseShader* simple = scene.Shader("simple");
    double own = 0, baseline = 0;
    for (auto _ : state) {
        own += scene.Frame(shader);
        baseline += scene.Frame(simple);
    }
    const double frames = static_cast<double>(state.iterations());
    state.SetLabel(kShaders[state.range(0)]);
    state.counters["shader_us_per_frame"] = own / frames * 1e-3;
    state.counters["simple_us_per_frame"] = baseline / frames * 1e-3;
    state.counters["over_simple"] = own / baseline;
    shader->Release();
    simple->Release();
}

void BM_ShaderFill(benchmark::State& state) {
    Scene scene;
    if (!hostGxControlSetRasterizer(true)) {
        state.SkipWithError("no embedded buffer");
        return;
    }
    scene.Camera();
    mddiBaseShader* shader = scene.Shader(kShaders[state.range(0)]);
    mddiBaseShader* simple = scene.Shader("simple");
    std::vector<uint8_t> xfb(640 * 480 * 2);
    double own = 0, baseline = 0;
    long long ownFragments = 0, simpleFragments = 0;
    for (auto _ : state) {
        // The simple frame first, so that the shadow shader blends over a drawn sphere.
        hostGxCopyDisp(xfb.data(), true);
        long long before = hostGxControlState()->fragments;
        baseline += scene.Frame(simple);
        simpleFragments += hostGxControlState()->fragments - before;
        before = hostGxControlState()->fragments;
        own += scene.Frame(shader);
        ownFragments += hostGxControlState()->fragments - before;
    }
    const double frames = static_cast<double>(state.iterations());
    state.SetLabel(kShaders[state.range(0)]);
    state.counters["fragments_per_frame"] = static_cast<double>(ownFragments) / frames;
    state.counters["fragments_per_s"] = static_cast<double>(ownFragments) / (own * 1e-9);
    state.counters["simple_fragments_per_s"] = static_cast<double>(simpleFragments) / (baseline * 1e-9);
    state.counters["fill_over_simple"] =
        (static_cast<double>(ownFragments) / own) / (static_cast<double>(simpleFragments) / baseline);
    state.counters["frame_ms"] = own / frames * 1e-6;
    state.counters["tev_stages"] = hostGxControlState()->numTevStages;  // of the shader's frame
    shader->Release();
    simple->Release();
}

void BM_CopyBackBuf(benchmark::State& state) {
    Scene scene;
    if (!hostGxControlSetRasterizer(true)) {
        state.SkipWithError("no embedded buffer");
        return;
    }
    auto* copy = static_cast<mddiExtBufferCopy*>(scene.context->GetExtension(MDDI_EXT_BUFFER_COPY));
    mddiTexture* texture = copy->CreateBackTexture(256, 256, 32, true);
    const size_t bytes = 256 * 256 * 4;
    std::vector<uint8_t> from(bytes, 3), to(bytes);
    double copies = 0, memcpys = 0;
    bool ok = true;
    for (auto _ : state) {
        const auto a = Clock::now();
        ok = copy->CopyBackBuf(texture, false) && ok;
        const auto b = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        const auto c = Clock::now();
        copies += Ns(a, b);
        memcpys += Ns(b, c);
        from[0] = static_cast<uint8_t>(c.time_since_epoch().count());
    }
    if (!ok) state.SkipWithError("the copy failed");
    const double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(bytes) / 1e6;
    state.counters["copy_mb_per_s"] = megabytes / (copies * 1e-9);
    state.counters["memcpy_mb_per_s"] = megabytes / (memcpys * 1e-9);
    state.counters["copy_over_memcpy"] = memcpys / copies;
    texture->Release();
    copy->Release();
}

}  // namespace

BENCHMARK(BM_ShaderFrame)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShaderFill)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBackBuf)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
