// State of the host graphics processor shared by its command side (gx.cpp) and its controls
// (gx_control.cpp). Internal to the platform library.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gx_control.h"
#include "gx_raster.h"

namespace hostgx {

// Name and arguments of each logged operation: first one p per object or memory argument, then
// one letter per argument word: u unsigned, i signed, f float, b bool, c colour (0xRRGGBBAA),
// x hexadecimal.
struct OpInfo {
    const char* name;
    const char* kinds;
    uint8_t count;     // argument words
    uint8_t pointers;  // object and memory arguments
};
namespace detail {
constexpr uint8_t Count(const char* s, bool pointers) {
    uint8_t n = 0;
    for (; *s; ++s)
        if ((*s == 'p') == pointers) ++n;
    return n;
}
constexpr OpInfo Op(const char* name, const char* kinds) {
    return OpInfo{name, kinds, Count(kinds, false), Count(kinds, true)};
}
#define HOST_GX_MTX34 "ffffffffffff"
}  // namespace detail

// In the order of HostGxOp.
inline constexpr OpInfo kOps[HOST_GX_OP_COUNT] = {
    detail::Op("none", ""),
    detail::Op("hostGxInit", "pu"),
    detail::Op("hostGxSetViewport", "ffffff"),
    detail::Op("hostGxDrawDone", ""),
    detail::Op("hostGxSetCopyClear", "cx"),
    detail::Op("hostGxSetPixelFmt", "uu"),
    detail::Op("hostGxSetDispCopySrc", "uuuu"),
    detail::Op("hostGxSetDispCopyDst", "uu"),
    detail::Op("hostGxCopyDisp", "pb"),
    detail::Op("hostGxSetCullMode", "u"),
    detail::Op("hostGxClearVtxDesc", ""),
    detail::Op("hostGxSetColorUpdate", "b"),
    detail::Op("hostGxSetAlphaUpdate", "b"),
    detail::Op("hostGxSetClipMode", "u"),
    detail::Op("hostGxSetProjection", HOST_GX_MTX34 "ffff"
                                                    "u"),
    detail::Op("hostGxLoadPosMtxImm", HOST_GX_MTX34 "u"),
    detail::Op("hostGxLoadNrmMtxImm", HOST_GX_MTX34 "u"),
    detail::Op("hostGxSetCurrentMtx", "u"),
    detail::Op("hostGxLoadTexMtxImm", HOST_GX_MTX34 "uu"),
    detail::Op("hostGxSetScissor", "uuuu"),
    detail::Op("hostGxInitLightAttn", "pffffff"),
    detail::Op("hostGxInitLightColor", "pc"),
    detail::Op("hostGxInitLightPos", "pfff"),
    detail::Op("hostGxInitLightDir", "pfff"),
    detail::Op("hostGxInitSpecularDir", "pfff"),
    detail::Op("hostGxLoadLightObjImm", "px"),
    detail::Op("hostGxSetZMode", "bub"),
    detail::Op("hostGxSetAlphaCompare", "uuuuu"),
    detail::Op("hostGxSetFog", "uffffc"),
    detail::Op("hostGxSetFogRangeAdj", "pbu"),
    detail::Op("hostGxSetVtxAttrFmt", "uuuuu"),
    detail::Op("hostGxSetVtxDesc", "uu"),
    detail::Op("hostGxSetArray", "puu"),
    detail::Op("hostGxBegin", "xuu"),
    detail::Op("hostGxWriteU8", "x"),
    detail::Op("hostGxWriteU16", "x"),
    detail::Op("hostGxWriteU32", "x"),
    detail::Op("hostGxWriteF32", "f"),
    detail::Op("hostGxCallDisplayList", "pu"),
    detail::Op("hostGxInvalidateVtxCache", ""),
    detail::Op("hostGxInitTexObj", "ppuuuuub"),
    detail::Op("hostGxInitTexObjCI", "ppuuuuubu"),
    detail::Op("hostGxInitTexObjLOD", "puufffbbu"),
    detail::Op("hostGxInitTlutObj", "ppuu"),
    detail::Op("hostGxLoadTlut", "pu"),
    detail::Op("hostGxLoadTexObj", "pu"),
    detail::Op("hostGxInvalidateTexAll", ""),
    detail::Op("hostGxSetTevOrder", "uuuu"),
    detail::Op("hostGxSetTevColorOp", "uuuubu"),
    detail::Op("hostGxSetTevColorIn", "uuuuu"),
    detail::Op("hostGxSetTevAlphaOp", "uuuubu"),
    detail::Op("hostGxSetTevAlphaIn", "uuuuu"),
    detail::Op("hostGxSetTevKColorSel", "uu"),
    detail::Op("hostGxSetTevKAlphaSel", "uu"),
    detail::Op("hostGxSetTevSwapMode", "uuu"),
    detail::Op("hostGxSetChanAmbColor", "uc"),
    detail::Op("hostGxSetChanMatColor", "uc"),
    detail::Op("hostGxSetChanCtrl", "ubuuxuu"),
    detail::Op("hostGxSetBlendMode", "uuuu"),
    detail::Op("hostGxSetNumChans", "u"),
    detail::Op("hostGxSetNumTevStages", "u"),
    detail::Op("hostGxSetNumTexGens", "u"),
    detail::Op("hostGxSetTexCoordGen2", "uuuubu"),
    detail::Op("hostGxSetZCompLoc", "b"),
    detail::Op("hostGxSetTevColor", "uc"),
    detail::Op("hostGxSetTexCopySrc", "uuuu"),
    detail::Op("hostGxSetTexCopyDst", "uuxb"),
    detail::Op("hostGxCopyTex", "pb"),
    detail::Op("hostGxPixModeSync", ""),
    detail::Op("hostGxSetDrawSync", "u"),
    detail::Op("hostGxSetDrawSyncCallback", "p"),
    detail::Op("hostGxRedirectWriteGatherPipe", "p"),
    detail::Op("hostGxRestoreWriteGatherPipe", ""),
    detail::Op("hostGxWriteBytes", "pu"),
    detail::Op("hostViInit", ""),
    detail::Op("hostViConfigure", "puu"),
    detail::Op("hostViSetBlack", "b"),
    detail::Op("hostViSetNextFrameBuffer", "p"),
    detail::Op("hostViFlush", ""),
    detail::Op("hostViWaitForRetrace", ""),
};
#undef HOST_GX_MTX34

constexpr bool TableFits() {
    for (const OpInfo& o : kOps)
        if (!o.name || o.count > HOST_GX_MAX_ARGS || o.pointers > 2) return false;
    return true;
}
static_assert(TableFits(), "one entry per operation, and a record holds every argument word");

// Largest vertex the port assembles (every attribute direct at its widest is below it).
constexpr uint32_t kMaxVertexBytes = 256;
constexpr int kDefaultLogLimit = 1 << 20;

// A model-view load (position matrix, normal matrix from the same matrix, then made current) is
// kept as one entry of kModelViewWords words: the header (the position load's operation with
// kModelViewEntry set), the twelve matrix words and the id. Its three records all start at that
// header, so that equal starts tell the three apart; every other record has at least one word,
// so starts otherwise increase. Read back, they are the position load, the normal load (both the
// matrix and the id) and the current-matrix call (the id), as if logged one by one.
constexpr uint32_t kModelViewEntry = 1u << 16;
constexpr uint32_t kModelViewWords = 1 + 12 + 1;

// Where each record of the log begins (its first word), in call order.
class LogStarts {
public:
    constexpr LogStarts() = default;
    ~LogStarts();
    LogStarts(const LogStarts&) = delete;
    LogStarts& operator=(const LogStarts&) = delete;

    size_t size() const { return m_Size; }
    uint32_t operator[](size_t index) const { return m_Offsets[index]; }
    void clear() { m_Size = 0; }
    // Room for n more without growing.
    bool HasRoom(size_t n) const { return m_Capacity - m_Size >= n; }
    size_t Room() const { return m_Capacity - m_Size; }
    // Makes room for n more (growing at least twofold); false without memory.
    bool Reserve(size_t n) { return HasRoom(n) || Grow(n); }
    // Where n more offsets go, in room made before.
    uint32_t* Append(size_t n) {
        uint32_t* at = m_Offsets + m_Size;
        m_Size += n;
        return at;
    }

private:
    bool Grow(size_t n);

    uint32_t* m_Offsets = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

struct State {
    HostGxState mirror{};
    HostGxFifoObj fifo{};

    bool logging = false;
    int logLimit = kDefaultLogLimit;
    int dropped = 0;
    // The log: records packed one after another, each a header word (the operation in the low
    // 16 bits), its pointers (two words each) and its argument words; `starts` holds where each
    // record begins. A model-view load's three records share one entry (see kModelViewEntry).
    HostGxArg* words = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
    LogStarts starts;
    int mark = 0;
    // Model-view entries that still fit under the call limit and in the words and starts as
    // counted by the last model-view load that had to check; 0 once anything else is logged or
    // the log or its limit changes (see LogChanged), so that a load then checks again.
    uint32_t modelViewRoom = 0;

    // The vertex being written through the port.
    uint8_t vertex[kMaxVertexBytes] = {};
    uint32_t vertexFill = 0;

    // Where redirected port writes go next.
    uint8_t* redirectNext = nullptr;

    // Draw-sync tokens reached and not yet handed to the callback, oldest first.
    std::vector<uint16_t> pendingTokens;
    size_t pendingFirst = 0;
    // Tokens held back by the controls (not reached yet), oldest first, and how many of the next
    // tokens are to be held (negative: all of them).
    std::vector<uint16_t> heldTokens;
    int holdNext = 0;

    RasterState raster;
};

// Any change to the log but a model-view entry written in counted room.
inline void LogChanged(State& s) {
    s.modelViewRoom = 0;
}

extern constinit State g_State;
inline State& S() {
    return g_State;
}

// Bytes of one component of a position, normal or texture coordinate; 0 for an unknown type.
inline uint32_t ComponentBytes(uint32_t type) {
    switch (type) {
        case HOST_GX_U8:
        case HOST_GX_S8:
            return 1;
        case HOST_GX_U16:
        case HOST_GX_S16:
            return 2;
        case HOST_GX_F32:
            return 4;
        default:
            return 0;
    }
}

// Bytes of one attribute's values in its format, as they stand in a vertex (direct) or in one
// array element (indexed); 0 when the format cannot be sized. Matrix indices are one byte.
inline uint32_t AttributeBytes(uint32_t attribute, const HostGxAttrFmt& f) {
    if (attribute < HOST_GX_VA_POS) return 1;
    switch (attribute) {
        case HOST_GX_VA_POS:
            return (f.count == HOST_GX_POS_XY ? 2 : 3) * ComponentBytes(f.type);
        case HOST_GX_VA_NRM:
        case HOST_GX_VA_NBT:
            if (attribute == HOST_GX_VA_NRM && f.count == HOST_GX_NRM_XYZ) return 3 * ComponentBytes(f.type);
            return 9 * ComponentBytes(f.type);
        case HOST_GX_VA_CLR0:
        case HOST_GX_VA_CLR1:
            return f.type == HOST_GX_RGBA8 ? 4 : 0;
        default:
            if (attribute >= HOST_GX_VA_TEX0 && attribute < HOST_GX_VA_TEX0 + 8)
                return (f.count == HOST_GX_TEX_S ? 1 : 2) * ComponentBytes(f.type);
            return 0;
    }
}

// Indices an indexed attribute carries in a vertex: three for the normal triple by three
// indices (each selecting one vector of its element), else one.
inline uint32_t IndexCount(uint32_t attribute, const HostGxAttrFmt& f) {
    return (attribute == HOST_GX_VA_NRM || attribute == HOST_GX_VA_NBT) && f.count == HOST_GX_NRM_NBT3 ? 3 : 1;
}

// Size of one vertex in `format` by the current descriptor; 0 when it cannot be sized.
uint32_t VertexBytes(const HostGxState& m, uint32_t format);

// Appends a call of the video interface to the log (while it is on): its one pointer, if it has
// one, and its argument words.
void LogVideoCall(HostGxOp op, const void* pointer, uint32_t a, uint32_t b);

// Lets the `count` oldest held draw-sync tokens (negative: all) be reached: each is queued for the
// callback at the next delivery point, in order.
void ReleaseDrawSyncs(State& s, int count);

// Puts the processor side back to power-on (mirror, port, redirection, pending tokens); the log
// and its settings are left alone.
void PowerOn(State& s);

}  // namespace hostgx
