// The host rasteriser and the two ways geometry reaches it, each timed beside its baseline in the
// same iteration so the ratios hold on a noisy machine.
//
// BM_Fill: a 640 x 480 perspective scene of 2,000 vertex-coloured, depth-tested triangles in
// random depth order that cover the frame about three times, drawn through the processor's port
// with the rasteriser on, beside memset and memcpy of a 640 x 480 x 4-byte frame. Figures:
// fragments_per_s (shaded fragments), memset_pixels_per_s, memcpy_pixels_per_s and
// fill_over_memcpy (goal at least 0.05: a golden frame costs well under 50 ms).
//
// BM_TexturedFill: the same scene with a bilinear 256 x 256 RGBA8 texture on every triangle,
// modulated by the vertex colour in one TEV stage. Same figures; goal at least 1/40 (0.025).
//
// BM_Submission: 10,000 vertices a frame through the console context's immediate stream and as
// one prebuilt primitive buffer, with the call log on and the rasteriser off. Figures:
// stream_ns_per_vertex, buffer_ns_per_vertex, buffer_over_stream (goal at most 0.25).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gcContext.h"
#include "gcDevice.h"
#include "gcDisplay.h"
#include "gcPrimBuffer.h"
#include "gx_control.h"
#include "os_control.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ns(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

// A small deterministic generator.
struct Random {
    uint32_t state = 12345;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};

struct Vertex {
    float x, y, z;
    uint32_t rgba;
    float s, t;
};

constexpr int kTriangles = 2000;
constexpr uint32_t kW = 640, kH = 480;

// Triangles in eye space (the processor's, looking down -z) between 2 and 10 in front, tilted,
// sized so that their projections cover the frame about three times.
std::vector<Vertex> Scene() {
    Random r;
    std::vector<Vertex> v;
    for (int t = 0; t < kTriangles; ++t) {
        const float depth = 2.0f + 8.0f * r.Unit();
        const float cx = (r.Unit() * 2.2f - 1.1f) * depth, cy = (r.Unit() * 1.7f - 0.85f) * depth;
        const float size = 0.05f * depth;
        for (int k = 0; k < 3; ++k) {
            // Corners about the centre, clockwise on the screen.
            static const float corner[3][2] = {{-1.0f, 1.0f}, {1.2f, 0.9f}, {-0.1f, -1.1f}};
            static const float uv[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}};
            // Tilted: the corners lie at depths up to a tenth apart, so the attributes are
            // interpolated with perspective.
            v.push_back({cx + corner[k][0] * size * (0.8f + 0.4f * r.Unit()),
                         cy + corner[k][1] * size * (0.8f + 0.4f * r.Unit()), -depth * (0.95f + 0.1f * r.Unit()),
                         (r.Next() << 8) | 0xFFu, uv[k][0], uv[k][1]});
        }
    }
    return v;
}

void SetUpFill() {
    hostGxControlReset();
    hostGxControlSetRasterizer(true);
    const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    hostGxLoadPosMtxImm(identity, HOST_GX_PNMTX0);
    hostGxSetCurrentMtx(HOST_GX_PNMTX0);
    const float n = 1, f = 100, c = 1.0f, aspect = 4.0f / 3.0f;
    const float p[4][4] = {{c, 0, 0, 0}, {0, aspect * c, 0, 0}, {0, 0, n / (n - f), f * n / (n - f)}, {0, 0, -1, 0}};
    hostGxSetProjection(p, HOST_GX_PERSPECTIVE);
    hostGxSetViewport(0, 0, kW, kH, 0, 1);
    hostGxSetScissor(0, 0, kW, kH);
    hostGxSetCullMode(HOST_GX_CULL_BACK);
    hostGxSetZMode(true, HOST_GX_LEQUAL, true);
    hostGxSetColorUpdate(true);
    hostGxSetAlphaUpdate(true);
    hostGxSetAlphaCompare(HOST_GX_GREATER, 127, HOST_GX_AOP_OR, HOST_GX_NEVER, 0);
    hostGxSetBlendMode(HOST_GX_BM_NONE, HOST_GX_BL_ONE, HOST_GX_BL_ZERO, HOST_GX_LO_COPY);
    hostGxSetChanCtrl(HOST_GX_COLOR0A0, false, HOST_GX_SRC_REG, HOST_GX_SRC_VTX, 0, HOST_GX_DF_NONE, HOST_GX_AF_NONE);
    hostGxClearVtxDesc();
    hostGxSetVtxDesc(HOST_GX_VA_POS, HOST_GX_DIRECT);
    hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_F32, 0);
    hostGxSetVtxDesc(HOST_GX_VA_CLR0, HOST_GX_DIRECT);
    hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
    hostGxSetCopyClear(HostGxColor{0, 0, 0, 0}, 0xFFFFFF);
    hostGxSetDispCopySrc(0, 0, kW, kH);
    hostGxSetDispCopyDst(kW, kH);
}

constexpr uint16_t kTexSide = 256;

// Texture coordinates from the vertices into texture map 0 (bilinear, repeating texels of
// random bytes), stage 0 the texture's colour times the vertex colour, alpha the vertex's.
void SetUpTexture(void* image, HostGxTexObj* texture) {
    hostGxSetVtxDesc(HOST_GX_VA_TEX0, HOST_GX_DIRECT);
    hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_TEX0, HOST_GX_TEX_ST, HOST_GX_F32, 0);
    hostGxSetNumTexGens(1);
    hostGxSetTexCoordGen2(HOST_GX_TEXCOORD0, HOST_GX_TG_MTX2x4, HOST_GX_TG_TEX0, HOST_GX_IDENTITY, false,
                          HOST_GX_PTIDENTITY);
    hostGxInitTexObj(texture, image, kTexSide, kTexSide, HOST_GX_TF_RGBA8, HOST_GX_REPEAT, HOST_GX_REPEAT, false);
    hostGxInitTexObjLOD(texture, HOST_GX_LINEAR, HOST_GX_LINEAR, 0, 0, 0, false, false, HOST_GX_ANISO_1);
    hostGxLoadTexObj(texture, HOST_GX_TEXMAP0);
    hostGxSetNumChans(1);
    hostGxSetNumTevStages(1);
    hostGxSetTevOrder(0, HOST_GX_TEXCOORD0, HOST_GX_TEXMAP0, HOST_GX_COLOR0A0);
    hostGxSetTevColorIn(0, HOST_GX_CC_ZERO, HOST_GX_CC_TEXC, HOST_GX_CC_RASC, HOST_GX_CC_ZERO);
    hostGxSetTevAlphaIn(0, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_RASA);
    hostGxSetTevColorOp(0, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true, HOST_GX_TEVPREV);
    hostGxSetTevAlphaOp(0, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true, HOST_GX_TEVPREV);
}

void Fill(benchmark::State& state, bool textured) {
    const std::vector<Vertex> scene = Scene();
    SetUpFill();
    const uint32_t bytes = hostGxGetTexBufferSize(kTexSide, kTexSide, HOST_GX_TF_RGBA8, false, 0);
    void* image = std::aligned_alloc(32, bytes);
    if (!image) {
        state.SkipWithError("no texture memory");
        return;
    }
    Random texels;
    for (uint32_t i = 0; i < bytes; ++i) static_cast<uint8_t*>(image)[i] = static_cast<uint8_t>(texels.Next());
    HostGxTexObj texture;
    if (textured) SetUpTexture(image, &texture);
    std::vector<uint8_t> xfb(kW * kH * 2);
    std::vector<uint8_t> frame(kW * kH * 4, 1), copy(kW * kH * 4);
    double fill = 0, set = 0, cpy = 0;
    long long fragments = 0;
    for (auto _ : state) {
        hostGxCopyDisp(xfb.data(), true);  // clears colour and depth for the frame
        const long long before = hostGxControlState()->fragments;
        auto a = Clock::now();
        hostGxBegin(HOST_GX_TRIANGLES, HOST_GX_VTXFMT0, static_cast<uint16_t>(scene.size() > 0xFFFF ? 0xFFFF : scene.size()));
        for (const Vertex& v : scene) {
            hostGxWriteF32(v.x);
            hostGxWriteF32(v.y);
            hostGxWriteF32(v.z);
            hostGxWriteU32(v.rgba);
            if (textured) {
                hostGxWriteF32(v.s);
                hostGxWriteF32(v.t);
            }
        }
        auto b = Clock::now();
        std::memset(frame.data(), static_cast<int>(b.time_since_epoch().count() & 0x7F), frame.size());
        benchmark::ClobberMemory();
        auto c = Clock::now();
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
        auto d = Clock::now();
        fragments += hostGxControlState()->fragments - before;
        fill += Ns(a, b);
        set += Ns(b, c);
        cpy += Ns(c, d);
        benchmark::DoNotOptimize(copy.data());
    }
    const double frames = static_cast<double>(state.iterations());
    const double pixels = frames * kW * kH;
    state.counters["fragments_per_frame"] = static_cast<double>(fragments) / frames;
    state.counters["coverage"] = static_cast<double>(fragments) / pixels;
    state.counters["fragments_per_s"] = static_cast<double>(fragments) / (fill * 1e-9);
    state.counters["memset_pixels_per_s"] = pixels / (set * 1e-9);
    state.counters["memcpy_pixels_per_s"] = pixels / (cpy * 1e-9);
    state.counters["fill_over_memcpy"] = (static_cast<double>(fragments) / fill) / (pixels / cpy);
    state.counters["frame_ms"] = fill / frames * 1e-6;
    hostGxControlReset();
    std::free(image);
}

void BM_Fill(benchmark::State& state) {
    Fill(state, false);
}

void BM_TexturedFill(benchmark::State& state) {
    Fill(state, true);
}

// ---- Submission ----

constexpr int kVertices = 9999;  // 10,000 rounded down to whole triangles

void BM_Submission(benchmark::State& state) {
    hostOsControlSetVirtualTime(true);
    hostGxControlReset();
    mddiDevice* d = nullptr;
    mddiCreate(MDDI_VERSION_MAJOR, MDDI_VERSION_MINOR, &d);
    auto* device = static_cast<gcDevice*>(d);
    auto* display = static_cast<gcDisplay*>(device->NewDisplay(0));
    display->InitDisplay(kW, kH, 32, DISPLAY_NTSC, 2, 1, 0);
    auto* context = static_cast<gcContext*>(device->NewRenderContext(display));
    std::vector<mddiVector> positions;
    Random r;
    for (int i = 0; i < kVertices; ++i) positions.emplace_back(r.Unit() * 640, r.Unit() * 480, 5.0f);
    auto* buffer = static_cast<gcPrimBuffer*>(device->NewPrimBuffer(context));
    buffer->Create(PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, HINT_DEFAULT, kVertices, 0);
    mddiPrimBufferStream* w = buffer->Lock();
    for (const mddiVector& p : positions) w->Vertex(&p, 0xFF204060u);
    buffer->Unlock(w);
    hostGxControlSetLogging(true);

    double stream = 0, prebuilt = 0;
    for (auto _ : state) {
        hostGxControlClearLog();
        auto a = Clock::now();
        gcPrimStream* s = context->BeginPrims(nullptr, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, kVertices);
        for (const mddiVector& p : positions) s->Vertex(&p, 0xFF204060u);
        context->EndPrims(s);
        auto b = Clock::now();
        hostGxControlClearLog();
        auto c = Clock::now();
        context->DrawPrimBuffer(nullptr, buffer);
        auto e = Clock::now();
        stream += Ns(a, b);
        prebuilt += Ns(c, e);
    }
    const double vertices = static_cast<double>(state.iterations()) * kVertices;
    if (hostGxControlState()->vertices != static_cast<long long>(2 * vertices))
        state.SkipWithError("not every vertex reached the processor");
    state.counters["stream_ns_per_vertex"] = stream / vertices;
    state.counters["buffer_ns_per_vertex"] = prebuilt / vertices;
    state.counters["buffer_over_stream"] = prebuilt / stream;
    buffer->Release();
    context->Release();
    hostGxControlReset();
}

}  // namespace

BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturedFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Submission)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
