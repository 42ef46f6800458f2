// The host graphics processor's cost per call: 100,000 calls of a draw-shaped mix (model-view and
// normal matrix loads, a TEV stage, the vertex description, a primitive of six vertices written
// through the port), with the call log on, with it off (state mirror only), and through empty
// functions of the same signatures, all called through the same table of function pointers and
// timed alternately in each iteration, so the ratios hold on a noisy machine.
//
// Figures: empty_ns_per_call (baseline), log_on_ns_per_call, log_off_ns_per_call,
// log_on_over_empty (goal at most 20) and log_off_over_empty (goal at most 5).
#include <benchmark/benchmark.h>

#include <chrono>

#include "gx_control.h"

namespace {

// The calls of the mix, as the device layer makes them.
struct Api {
    void (*loadPosMtx)(const float[3][4], uint32_t);
    void (*loadNrmMtx)(const float[3][4], uint32_t);
    void (*setCurrentMtx)(uint32_t);
    void (*tevOrder)(uint32_t, uint32_t, uint32_t, uint32_t);
    void (*tevColorIn)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*tevColorOp)(uint32_t, uint32_t, uint32_t, uint32_t, bool, uint32_t);
    void (*tevAlphaIn)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    void (*tevAlphaOp)(uint32_t, uint32_t, uint32_t, uint32_t, bool, uint32_t);
    void (*clearVtxDesc)(void);
    void (*vtxDesc)(uint32_t, uint32_t);
    void (*vtxAttrFmt)(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t);
    void (*begin)(uint32_t, uint32_t, uint16_t);
    void (*writeF32)(float);
    void (*writeU32)(uint32_t);
};

// Empty functions of the same signatures: the cost of the call itself.
__attribute__((noinline)) void EmptyMtx(const float[3][4], uint32_t) {
    benchmark::ClobberMemory();
}
__attribute__((noinline)) void EmptyU(uint32_t) {
    benchmark::ClobberMemory();
}
__attribute__((noinline)) void EmptyU4(uint32_t, uint32_t, uint32_t, uint32_t) {
    benchmark::ClobberMemory();
}
__attribute__((noinline)) void EmptyU5(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    benchmark::ClobberMemory();
}
__attribute__((noinline)) void EmptyOp(uint32_t, uint32_t, uint32_t, uint32_t, bool, uint32_t) {
    benchmark::ClobberMemory();
}
__attribute__((noinline)) void EmptyV() {
    benchmark::ClobberMemory();
}
__attribute__((noinline)) void EmptyU2(uint32_t, uint32_t) {
    benchmark::ClobberMemory();
}
__attribute__((noinline)) void EmptyFmt(uint32_t, uint32_t, uint32_t, uint32_t, uint8_t) {
    benchmark::ClobberMemory();
}
__attribute__((noinline)) void EmptyBegin(uint32_t, uint32_t, uint16_t) {
    benchmark::ClobberMemory();
}
__attribute__((noinline)) void EmptyF(float) {
    benchmark::ClobberMemory();
}

const Api kRecorder = {hostGxLoadPosMtxImm, hostGxLoadNrmMtxImm, hostGxSetCurrentMtx, hostGxSetTevOrder,
                       hostGxSetTevColorIn, hostGxSetTevColorOp, hostGxSetTevAlphaIn, hostGxSetTevAlphaOp,
                       hostGxClearVtxDesc,  hostGxSetVtxDesc,    hostGxSetVtxAttrFmt, hostGxBegin,
                       hostGxWriteF32,      hostGxWriteU32};
const Api kEmpty = {EmptyMtx, EmptyMtx, EmptyU,  EmptyU4,  EmptyU5,    EmptyOp, EmptyU5,
                    EmptyOp,  EmptyV,   EmptyU2, EmptyFmt, EmptyBegin, EmptyF,  EmptyU};

// Read through a volatile pointer, so no call is resolved at compile time.
const Api* volatile g_Recorder = &kRecorder;
const Api* volatile g_Empty = &kEmpty;

constexpr int kCallsPerDraw = 3 + 5 + 5 + 1 + 6 * 4;
constexpr int kDraws = 100000 / kCallsPerDraw + 1;
constexpr int kCalls = kDraws * kCallsPerDraw;

// One draw: matrices, a TEV stage, position and colour described, six vertices.
void Draws(const Api& gx, int draws) {
    float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, -5}};
    for (int d = 0; d < draws; ++d) {
        m[0][3] = static_cast<float>(d & 63);
        gx.loadPosMtx(m, HOST_GX_PNMTX0);
        gx.loadNrmMtx(m, HOST_GX_PNMTX0);
        gx.setCurrentMtx(HOST_GX_PNMTX0);
        gx.tevOrder(HOST_GX_TEVSTAGE0, HOST_GX_TEXCOORD_NULL, HOST_GX_TEXMAP_NULL, HOST_GX_COLOR0A0);
        gx.tevColorIn(HOST_GX_TEVSTAGE0, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_ZERO, HOST_GX_CC_RASC);
        gx.tevColorOp(HOST_GX_TEVSTAGE0, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                      HOST_GX_TEVPREV);
        gx.tevAlphaIn(HOST_GX_TEVSTAGE0, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_ZERO, HOST_GX_CA_RASA);
        gx.tevAlphaOp(HOST_GX_TEVSTAGE0, HOST_GX_TEV_ADD, HOST_GX_TB_ZERO, HOST_GX_CS_SCALE_1, true,
                      HOST_GX_TEVPREV);
        gx.clearVtxDesc();
        gx.vtxDesc(HOST_GX_VA_POS, HOST_GX_DIRECT);
        gx.vtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_F32, 0);
        gx.vtxDesc(HOST_GX_VA_CLR0, HOST_GX_DIRECT);
        gx.vtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
        gx.begin(HOST_GX_TRIANGLES, HOST_GX_VTXFMT0, 6);
        for (int v = 0; v < 6; ++v) {
            gx.writeF32(static_cast<float>(v));
            gx.writeF32(static_cast<float>(d));
            gx.writeF32(0.5f);
            gx.writeU32(0x204060FFu);
        }
    }
}

void BM_RecorderRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    hostGxControlReset();
    double empty = 0, logOn = 0, logOff = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        Draws(*g_Empty, kDraws);
        auto b = Clock::now();
        hostGxControlClearLog();
        hostGxControlSetLogging(true);
        auto c = Clock::now();
        Draws(*g_Recorder, kDraws);
        auto d = Clock::now();
        hostGxControlSetLogging(false);
        auto e = Clock::now();
        Draws(*g_Recorder, kDraws);
        auto f = Clock::now();
        empty += std::chrono::duration<double, std::nano>(b - a).count();
        logOn += std::chrono::duration<double, std::nano>(d - c).count();
        logOff += std::chrono::duration<double, std::nano>(f - e).count();
    }
    if (hostGxControlState()->primitives != 2 * kDraws * static_cast<int>(state.iterations()))
        state.SkipWithError("the recorder did not complete every primitive");
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["empty_ns_per_call"] = empty / calls;
    state.counters["log_on_ns_per_call"] = logOn / calls;
    state.counters["log_off_ns_per_call"] = logOff / calls;
    state.counters["log_on_over_empty"] = logOn / empty;
    state.counters["log_off_over_empty"] = logOff / empty;
    state.SetItemsProcessed(static_cast<int64_t>(calls));
    hostGxControlReset();
}

}  // namespace

BENCHMARK(BM_RecorderRatio)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
