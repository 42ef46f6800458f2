// Host graphics processor: every call updates the state mirror and, while logging, appends its
// record. Drawing assembles vertices from the port and from display lists and counts them; a
// completed vertex goes on to the rasteriser (gx_raster.cpp) while it is switched on.
#include <bit>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "byte_order.h"
#include "gx_internal.h"
#include "os_control.h"
#include "os_internal.h"

namespace hostgx {

// constinit makes the compiler reject an initialiser that needs run-time code, so the state is
// ready before any static constructor that issues graphics calls.
constinit State g_State;

// Grow allocates with realloc, so free is the matching release; it also accepts the null of a log
// that never grew.
LogStarts::~LogStarts() {
    std::free(m_Offsets);
}

// Makes room for n more starts by doubling, from 16384 entries at first. On failure the old array
// and its capacity stay valid and the caller sees false.
bool LogStarts::Grow(size_t n) {
    size_t capacity = m_Capacity ? 2 * m_Capacity : size_t{1} << 14;
    while (capacity - m_Size < n) capacity *= 2;
    void* grown = std::realloc(m_Offsets, capacity * sizeof(uint32_t));
    if (!grown) return false;
    m_Offsets = static_cast<uint32_t*>(grown);
    m_Capacity = capacity;
    return true;
}

// Rebuilds the mirror from its defaults, carrying only the count of inits across. The log is not
// touched, so records made before an init stay. The matrix loops visit just the diagonal, since
// the fresh mirror is zero elsewhere.
void PowerOn(State& s) {
    const int inits = s.mirror.inits;
    s.mirror = HostGxState{};
    s.mirror.inits = inits;
    // The processor's power-on settings that differ from zero: every matrix the identity, the
    // depth compared before texturing.
    for (uint32_t id = 0; id < HOST_GX_MAX_PNMTX; ++id)
        for (int r = 0; r < 3; ++r) s.mirror.posMtx[id][r][r] = s.mirror.nrmMtx[id][r][r] = 1.0f;
    for (uint32_t id = 0; id < HOST_GX_MAX_TEXMTX; ++id)
        for (int r = 0; r < 3; ++r) s.mirror.texMtx[id][r][r] = 1.0f;
    s.mirror.zCompBeforeTexture = true;
    s.fifo = HostGxFifoObj{};
    s.vertexFill = 0;
    s.redirectNext = nullptr;
    // Delivery work already queued with the OS layer is not recalled; DeliverToken then finds no
    // token and returns.
    s.pendingTokens.clear();
    s.pendingFirst = 0;
    s.heldTokens.clear();
    s.holdNext = 0;
    s.raster.primitive = 0;
    s.raster.received = 0;
}

// Size in bytes of one vertex as the descriptor and one format lay it out. 0 means it cannot be
// described: a format out of range, an unknown descriptor type, a direct attribute without a size,
// nothing enabled, or a total above kMaxVertexBytes. Port drops values on 0, and RunDisplayList
// stops.
uint32_t VertexBytes(const HostGxState& m, uint32_t format) {
    if (format >= HOST_GX_MAX_VTXFMT) return 0;
    uint32_t total = 0;
    for (uint32_t a = 0; a < HOST_GX_MAX_ATTR; ++a) {
        const HostGxAttrFmt& f = m.vtxAttrFmt[format][a];
        switch (m.vtxDesc[a]) {
            case HOST_GX_NONE:
                break;
            case HOST_GX_INDEX8:
                // Indices take one byte each here and two each in the next case, so a single index
                // adds 1 or 2 to the total.
                total += IndexCount(a, f);
                break;
            case HOST_GX_INDEX16:
                total += 2 * IndexCount(a, f);
                break;
            case HOST_GX_DIRECT: {
                const uint32_t n = AttributeBytes(a, f);
                if (n == 0) return 0;
                total += n;
                break;
            }
            default:
                return 0;
        }
    }
    return total > kMaxVertexBytes ? 0 : total;
}

}  // namespace hostgx

using hostgx::S;
using hostgx::State;

namespace {

// Where a call writes its record: its pointer words and its argument words. False while the log
// is off or full; the call then writes nothing.
struct Record {
    // Both pointers aim into the log's word array, which GrowLog may move, so a Record is to be
    // filled at once and not kept past the next Rec.
    HostGxArg* pointer = nullptr;
    HostGxArg* arg = nullptr;
    explicit operator bool() const { return arg != nullptr; }
    void object(const void* p) const { Put(pointer, p); }
    void memory(const void* p) const { Put(pointer + 2, p); }
    static void Put(HostGxArg* to, const void* p) {
        // Pointers take two words, low half first, whatever the host's pointer size: 0x112345678
        // is stored as 0x12345678, then 1.
        const uint64_t v = reinterpret_cast<uintptr_t>(p);
        to[0].u = static_cast<uint32_t>(v);
        to[1].u = static_cast<uint32_t>(v >> 32);
    }
};

// Doubles the word array, from 65536 words at first, until the new words fit. The sum is made in
// 64 bits because offsets into the log are 32-bit, and a capacity beyond that is refused. On
// failure the present log is untouched.
bool GrowLog(State& s, uint32_t words) {
    uint64_t capacity = s.capacity ? uint64_t{s.capacity} * 2 : 1u << 16;
    while (capacity < uint64_t{s.used} + words) capacity *= 2;
    if (capacity > 0xFFFFFFFFu) return false;
    void* grown = std::realloc(s.words, capacity * sizeof(HostGxArg));
    if (!grown) return false;
    s.words = static_cast<HostGxArg*>(grown);
    s.capacity = static_cast<uint32_t>(capacity);
    return true;
}

inline Record Rec(State& s, HostGxOp op) {
    if (!s.logging) return Record{};
    const hostgx::OpInfo& info = hostgx::kOps[op];
    // One word for the operation, two for each pointer and one for each argument: one pointer and
    // two arguments take 5.
    const uint32_t words = 1u + 2u * info.pointers + info.count;
    // The call limit, the words and the starts are all tested before anything is written, so a
    // record is whole or absent. A refused one only adds to dropped; the caller's change to the
    // mirror still takes place.
    if (static_cast<int>(s.starts.size()) >= s.logLimit ||
        (s.used + words > s.capacity && !GrowLog(s, words)) || !s.starts.Reserve(1)) {
        ++s.dropped;
        return Record{};
    }
    // The record takes room a model-view load may have counted on.
    hostgx::LogChanged(s);
    // The argument words still hold whatever the memory held, so the caller has to fill every one
    // the operation declares.
    HostGxArg* head = s.words + s.used;
    *s.starts.Append(1) = s.used;
    s.used += words;
    head->u = op;
    return Record{head + 1, head + 1 + 2 * info.pointers};
}

// Red goes in the top byte: r 0x11, g 0x22, b 0x33 and a 0x44 give 0x11223344.
inline uint32_t Packed(HostGxColor c) {
    return (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a;
}

inline uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// ---- Vertex assembly ----

using hostgx::VertexBytes;

// One complete vertex (its bytes in descriptor order, big-endian) of vertex format `format`.
inline void OnVertex(State& s, const uint8_t* vertex, uint32_t format) {
    if (s.raster.on) hostgx::RasterVertexIn(s, vertex, format);
}

// The open primitive has all its vertices.
inline void ClosePrimitive(State& s) {
    // The counts go up at completion, not at begin, so a primitive that is cut adds neither to
    // primitives nor to vertices.
    HostGxPrimitive& p = s.mirror.current;
    p.open = false;
    ++s.mirror.primitives;
    s.mirror.vertices += p.count;
    s.vertexFill = 0;
}

// A command arrived before the open primitive had all its vertices.
void CutPrimitive(State& s) {
    s.mirror.current.open = false;
    ++s.mirror.incompletePrimitives;
    s.vertexFill = 0;
}

// Every command but the port writes: the processor has finished any open primitive by now.
inline State& Command() {
    State& s = S();
    // Calls that only fill a light, texture or palette object in the caller's memory use S()
    // instead, so such an object can be set up between vertex writes without cutting the
    // primitive.
    if (s.mirror.current.open) CutPrimitive(s);
    return s;
}

// A value of `n` bytes (big-endian in `bytes`) through the port.
inline void Port(State& s, const uint8_t* bytes, uint32_t n) {
    // While redirected, values go to the caller's memory as raw bytes and do not reach vertex
    // assembly. With a null address they are only counted.
    if (s.mirror.redirected) {
        if (s.redirectNext) {
            std::memcpy(s.redirectNext, bytes, n);
            s.redirectNext += n;
        }
        s.mirror.redirectBytes += n;
        return;
    }
    HostGxPrimitive& p = s.mirror.current;
    // Values written after the last vertex, or after a cut, are counted here and dropped.
    if (!p.open) {
        ++s.mirror.strayWrites;
        return;
    }
    if (p.vertexBytes == 0) return;  // not describable: the next command cuts it
    // With 10-byte vertices, three 4-byte values reach 4, 8 and then 12, so the third cuts the
    // primitive and later ones are stray.
    if (s.vertexFill + n > p.vertexBytes) {
        // A value straddling two vertices: the writer's vertex does not match the descriptor.
        CutPrimitive(s);
        return;
    }
    std::memcpy(s.vertex + s.vertexFill, bytes, n);
    s.vertexFill += n;
    if (s.vertexFill < p.vertexBytes) return;
    OnVertex(s, s.vertex, p.format);
    s.vertexFill = 0;
    if (++p.vertices >= p.count) ClosePrimitive(s);
}

bool IsDraw(uint8_t command) {
    // The low three bits of a draw command carry the vertex format, so only the upper five name
    // the primitive.
    switch (command & 0xF8) {
        case HOST_GX_QUADS:
        case HOST_GX_TRIANGLES:
        case HOST_GX_TRIANGLESTRIP:
        case HOST_GX_TRIANGLEFAN:
        case HOST_GX_LINES:
        case HOST_GX_LINESTRIP:
        case HOST_GX_POINTS:
            return true;
        default:
            return false;
    }
}

// Runs a display list: no-operations and draws; anything else, or a draw running past the end,
// stops it and marks it bad.
void RunDisplayList(State& s, const uint8_t* list, uint32_t size) {
    ++s.mirror.displayLists;
    if (!list) {
        // A null list of size 0 is an empty list, not a bad one.
        if (size) ++s.mirror.badDisplayLists;
        return;
    }
    uint32_t i = 0;
    while (i < size) {
        const uint8_t command = list[i];
        if (command == HOST_GX_NOP) {
            ++i;
            continue;
        }
        if (!IsDraw(command) || size - i < 3) break;
        const uint32_t count = ReadBE16(list + i + 1);
        const uint32_t bytes = VertexBytes(s.mirror, command & 7u);
        i += 3;
        // Counts the whole vertices that fit in the rest: 100 bytes at 12 each hold 8, so a count
        // of 9 stops the list before the rasteriser has seen any of that draw.
        if (bytes == 0 || (size - i) / bytes < count) break;
        if (s.raster.on) hostgx::RasterBegin(s, command & 0xF8u);
        for (uint32_t v = 0; v < count; ++v) OnVertex(s, list + i + v * bytes, command & 7u);
        i += count * bytes;
        ++s.mirror.primitives;
        s.mirror.vertices += count;
    }
    if (i < size) ++s.mirror.badDisplayLists;
}

// Hands the oldest reached draw-sync token to the callback (interrupt-time work).
void DeliverToken(void*) {
    State& s = S();
    if (s.pendingFirst >= s.pendingTokens.size()) return;
    // Moves an index rather than erasing the front, and clears the vector once all are taken. The
    // state is brought up to date before the callback runs, because the callback may set a new
    // token and so append to this vector.
    const uint16_t token = s.pendingTokens[s.pendingFirst++];
    if (s.pendingFirst == s.pendingTokens.size()) {
        s.pendingTokens.clear();
        s.pendingFirst = 0;
    }
    ++s.mirror.drawSyncsDelivered;
    s.mirror.lastDeliveredToken = token;
    if (s.mirror.drawSyncCallback) s.mirror.drawSyncCallback(token);
}

// A null matrix leaves the mirror as it was. PutMatrix logs zeros for it, because the record's
// words must be filled.
void CopyMatrix(float (*to)[4], const float (*from)[4], int rows) {
    if (from) std::memcpy(to, from, sizeof(float) * 4 * static_cast<size_t>(rows));
}

// Fills words 0 to 4 * rows - 1, which is why callers put their next argument at word 12 or 16.
void PutMatrix(const Record& c, const float (*m)[4], int rows) {
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < 4; ++k) c.arg[r * 4 + k].f = m ? m[r][k] : 0.0f;
}

// The part of the channel registers (colour of channel n, alpha, or both) that `channel` names.
void SetRegisterColor(HostGxColor* registers, uint32_t channel, HostGxColor color) {
    // COLOR0 and COLOR1 index the registers directly and the others by their distance from the
    // first of their kind. ALPHA1 writes only registers[1].a, and COLOR1A1 replaces all of
    // registers[1]. An unknown channel changes nothing.
    switch (channel) {
        case HOST_GX_COLOR0:
        case HOST_GX_COLOR1:
            registers[channel].r = color.r;
            registers[channel].g = color.g;
            registers[channel].b = color.b;
            break;
        case HOST_GX_ALPHA0:
        case HOST_GX_ALPHA1:
            registers[channel - HOST_GX_ALPHA0].a = color.a;
            break;
        case HOST_GX_COLOR0A0:
        case HOST_GX_COLOR1A1:
            registers[channel - HOST_GX_COLOR0A0] = color;
            break;
        default:
            break;
    }
}

}  // namespace

namespace hostgx {
void ReleaseDrawSyncs(State& s, int count) {
    // A negative count releases all, and one larger than the number held is cut down. With three
    // held and a count of 2, the two oldest move behind the pending ones and the third stays held.
    size_t n = count < 0 ? s.heldTokens.size() : static_cast<size_t>(count);
    if (n > s.heldTokens.size()) n = s.heldTokens.size();
    for (size_t i = 0; i < n; ++i) {
        s.pendingTokens.push_back(s.heldTokens[i]);
        // One piece of work for each token, because DeliverToken hands out a single token per run.
        hostOsQueueInterruptWork(DeliverToken, nullptr);
    }
    s.heldTokens.erase(s.heldTokens.begin(), s.heldTokens.begin() + static_cast<std::ptrdiff_t>(n));
}

void LogVideoCall(HostGxOp op, const void* pointer, uint32_t a, uint32_t b) {
    // S() and not Command(): a video call is logged in order without cutting an open primitive.
    // The operation table decides which of the values are written.
    Record c = Rec(S(), op);
    if (!c) return;
    if (kOps[op].pointers) c.object(pointer);
    if (kOps[op].count > 0) c.arg[0].u = a;
    if (kOps[op].count > 1) c.arg[1].u = b;
}
}  // namespace hostgx

// The definitions keep the C linkage of their declarations in gx.h.

// ---- Start-up and display ----

HostGxFifoObj* hostGxInit(void* base, uint32_t size) {
    State& s = S();
    // Must come before the writes below, since it replaces the whole mirror. An open primitive
    // goes with it, so Command() is not needed.
    hostgx::PowerOn(s);
    ++s.mirror.inits;
    s.fifo.base = base;
    s.fifo.size = size;
    s.mirror.fifoBase = base;
    s.mirror.fifoSize = size;
    if (Record c = Rec(s, HOST_GX_OP_INIT)) {
        c.object(base);
        c.arg[0].u = size;
    }
    return &s.fifo;
}

void hostGxSetViewport(float left, float top, float width, float height, float nearZ, float farZ) {
    // Command() runs first, so an open primitive is cut before the new state is stored. Nothing
    // here is range-checked: the mirror and the log take the values as passed.
    State& s = Command();
    float* v = s.mirror.viewport;
    v[0] = left, v[1] = top, v[2] = width, v[3] = height, v[4] = nearZ, v[5] = farZ;
    if (Record c = Rec(s, HOST_GX_OP_SET_VIEWPORT))
        for (int i = 0; i < 6; ++i) c.arg[i].f = v[i];
}

void hostGxDrawDone(void) {
    State& s = Command();
    ++s.mirror.drawDones;
    // Recorded before the tokens are let go, so records made by a draw-sync callback at the
    // delivery point come after this one.
    Rec(s, HOST_GX_OP_DRAW_DONE);
    // An idle processor has reached every token, the held ones too.
    hostgx::ReleaseDrawSyncs(s, -1);
    hostOsDeliveryPoint();
}

void hostGxSetCopyClear(HostGxColor color, uint32_t z) {
    State& s = Command();
    s.mirror.copyClearColor = color;
    s.mirror.copyClearZ = z;
    if (Record c = Rec(s, HOST_GX_OP_SET_COPY_CLEAR)) {
        c.arg[0].u = Packed(color);
        c.arg[1].u = z;
    }
}

void hostGxSetPixelFmt(uint32_t pixelFormat, uint32_t zFormat) {
    State& s = Command();
    s.mirror.pixelFormat = pixelFormat;
    s.mirror.zFormat = zFormat;
    if (Record c = Rec(s, HOST_GX_OP_SET_PIXEL_FMT)) {
        c.arg[0].u = pixelFormat;
        c.arg[1].u = zFormat;
    }
}

void hostGxSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    State& s = Command();
    uint16_t* r = s.mirror.dispCopySrc;
    r[0] = left, r[1] = top, r[2] = width, r[3] = height;
    if (Record c = Rec(s, HOST_GX_OP_SET_DISP_COPY_SRC))
        for (int i = 0; i < 4; ++i) c.arg[i].u = r[i];
}

void hostGxSetDispCopyDst(uint16_t width, uint16_t height) {
    State& s = Command();
    s.mirror.dispCopyDst[0] = width;
    s.mirror.dispCopyDst[1] = height;
    if (Record c = Rec(s, HOST_GX_OP_SET_DISP_COPY_DST)) {
        c.arg[0].u = width;
        c.arg[1].u = height;
    }
}

void hostGxCopyDisp(void* destination, bool clear) {
    State& s = Command();
    ++s.mirror.dispCopies;
    s.mirror.lastDispCopy = destination;
    s.mirror.lastDispCopyClear = clear;
    if (Record c = Rec(s, HOST_GX_OP_COPY_DISP)) {
        c.object(destination);
        c.arg[0].u = clear;
    }
    // The counts and the record above are made whether or not the rasteriser is on to carry out
    // the copy.
    if (s.raster.on) hostgx::RasterCopyDisplay(s, destination, clear);
}

// ---- Frame, projection, matrices, scissor ----

void hostGxSetCullMode(uint32_t mode) {
    State& s = Command();
    s.mirror.cullMode = mode;
    if (Record c = Rec(s, HOST_GX_OP_SET_CULL_MODE)) c.arg[0].u = mode;
}

void hostGxClearVtxDesc(void) {
    State& s = Command();
    // Until attributes are set again VertexBytes returns 0, so a primitive begun now could take no
    // vertices.
    for (uint32_t& d : s.mirror.vtxDesc) d = HOST_GX_NONE;
    Rec(s, HOST_GX_OP_CLEAR_VTX_DESC);
}

void hostGxSetColorUpdate(bool update) {
    State& s = Command();
    s.mirror.colorUpdate = update;
    if (Record c = Rec(s, HOST_GX_OP_SET_COLOR_UPDATE)) c.arg[0].u = update;
}

void hostGxSetAlphaUpdate(bool update) {
    State& s = Command();
    s.mirror.alphaUpdate = update;
    if (Record c = Rec(s, HOST_GX_OP_SET_ALPHA_UPDATE)) c.arg[0].u = update;
}

void hostGxSetClipMode(uint32_t mode) {
    State& s = Command();
    s.mirror.clipMode = mode;
    if (Record c = Rec(s, HOST_GX_OP_SET_CLIP_MODE)) c.arg[0].u = mode;
}

void hostGxSetProjection(const float matrix[4][4], uint32_t type) {
    State& s = Command();
    // Words 0 to 15 of the record hold the matrix and word 16 the type. With a null matrix the
    // type still changes and the stored matrix stays.
    CopyMatrix(s.mirror.projection, matrix, 4);
    s.mirror.projectionType = type;
    if (Record c = Rec(s, HOST_GX_OP_SET_PROJECTION)) {
        PutMatrix(c, matrix, 4);
        c.arg[16].u = type;
    }
}

void hostGxLoadPosMtxImm(const float matrix[3][4], uint32_t id) {
    State& s = Command();
    // An id past the last matrix changes nothing in the mirror, yet the call is logged with the id
    // it was given.
    if (id < HOST_GX_MAX_PNMTX) CopyMatrix(s.mirror.posMtx[id], matrix, 3);
    if (Record c = Rec(s, HOST_GX_OP_LOAD_POS_MTX_IMM)) {
        PutMatrix(c, matrix, 3);
        c.arg[12].u = id;
    }
}

void hostGxLoadNrmMtxImm(const float matrix[3][4], uint32_t id) {
    State& s = Command();
    if (id < HOST_GX_MAX_PNMTX) CopyMatrix(s.mirror.nrmMtx[id], matrix, 3);
    if (Record c = Rec(s, HOST_GX_OP_LOAD_NRM_MTX_IMM)) {
        PutMatrix(c, matrix, 3);
        c.arg[12].u = id;
    }
}

void hostGxSetCurrentMtx(uint32_t id) {
    State& s = Command();
    s.mirror.currentMtx = id;
    if (Record c = Rec(s, HOST_GX_OP_SET_CURRENT_MTX)) c.arg[0].u = id;
}

namespace {

// The three records of a model-view load as separate calls write them, each on its own (what
// the call limit or a log that cannot grow leaves of them is kept).
void LogModelViewLoadByRecord(State& s, const float matrix[3][4], uint32_t id) {
    for (const HostGxOp op : {HOST_GX_OP_LOAD_POS_MTX_IMM, HOST_GX_OP_LOAD_NRM_MTX_IMM})
        if (Record c = Rec(s, op)) {
            PutMatrix(c, matrix, 3);
            c.arg[12].u = id;
        }
    if (Record c = Rec(s, HOST_GX_OP_SET_CURRENT_MTX)) c.arg[0].u = id;
}

// The same three records as one entry (kModelViewEntry): one check of the call limit and the
// capacity, the matrix copied once. Taken when the log has room for all three, a matrix given.
using hostgx::kModelViewWords;
// What lets one entry stand for three: the position and normal records have the same layout, the
// entry's last word doubles as the argument of the third, and operation numbers stay below the
// flag, so the flag can be told from them.
static_assert(hostgx::kOps[HOST_GX_OP_LOAD_POS_MTX_IMM].count == kModelViewWords - 1 &&
                  hostgx::kOps[HOST_GX_OP_LOAD_POS_MTX_IMM].pointers == 0 &&
                  hostgx::kOps[HOST_GX_OP_LOAD_NRM_MTX_IMM].count == kModelViewWords - 1 &&
                  hostgx::kOps[HOST_GX_OP_LOAD_NRM_MTX_IMM].pointers == 0 &&
                  hostgx::kOps[HOST_GX_OP_SET_CURRENT_MTX].count == 1 &&
                  hostgx::kOps[HOST_GX_OP_SET_CURRENT_MTX].pointers == 0 &&
                  HOST_GX_OP_COUNT < hostgx::kModelViewEntry,
              "the entry holds the records' words");

inline bool ModelViewFitsUnderLimit(const State& s, const float matrix[3][4]) {
    // A load counts as three calls against the limit: at a limit of 100, 97 starts still admit one
    // and 98 do not. The sum is made in 64 bits so that it cannot overflow.
    return matrix && static_cast<int64_t>(s.starts.size()) + 3 <= s.logLimit;
}

// In room made before in the words and the starts.
[[gnu::always_inline]] inline void PutModelViewLoad(State& s, const float matrix[3][4], uint32_t id) {
    const uint32_t at = s.used;
    HostGxArg* w = s.words + at;
    s.used = at + kModelViewWords;
    uint32_t* starts = s.starts.Append(3);
    // Three starts for one entry keep the number of starts equal to the number of calls. All point
    // at the same words, and the flag in the first word tells a reader so.
    starts[0] = starts[1] = starts[2] = at;
    w[0].u = HOST_GX_OP_LOAD_POS_MTX_IMM | hostgx::kModelViewEntry;
    // Word 0 holds the operation and the flag, words 1 to 12 the matrix and word 13 the id: 14
    // words where three separate records take 30.
    std::memcpy(w + 1, matrix, 12 * sizeof(float));
    w[13].u = id;
}

// Model-view entries that fit now, at least one when called: under the call limit, in the words
// and in the starts.
uint32_t ModelViewRoom(const State& s) {
    // The smallest of three limits. With 9 calls left under the limit, 40 free words and 300 free
    // starts it is the least of 3, 2 and 100, so 2. The starts must not exceed the limit, or the
    // unsigned difference would wrap.
    uint64_t room = (static_cast<uint64_t>(s.logLimit) - s.starts.size()) / 3;
    const uint64_t inWords = (uint64_t{s.capacity} - s.used) / kModelViewWords,
                   inStarts = s.starts.Room() / 3;
    if (inWords < room) room = inWords;
    if (inStarts < room) room = inStarts;
    return room > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(room);
}

// The room is not counted: the log or its starts may have to grow first, or the log cannot take
// all three.
[[gnu::noinline]] void LogModelViewLoadSlowly(State& s, const float matrix[3][4], uint32_t id) {
    // The tests run in order and stop at the first that fails, so the log is not grown for a call
    // that the limit turns away.
    if (ModelViewFitsUnderLimit(s, matrix) &&
        (uint64_t{s.used} + kModelViewWords <= s.capacity || GrowLog(s, kModelViewWords)) &&
        s.starts.Reserve(3)) {
        // Counted before this load is written, so one is taken off for it. A result of 0 sends the
        // next load through here again.
        s.modelViewRoom = ModelViewRoom(s) - 1;
        PutModelViewLoad(s, matrix, id);
    } else {
        LogModelViewLoadByRecord(s, matrix, id);
    }
}

}  // namespace

void hostGxLoadModelViewImm(const float matrix[3][4], uint32_t id) {
    State& s = Command();
    if (id < HOST_GX_MAX_PNMTX && matrix) {
        // The source is read in full before the mirror is written, and both matrices are then
        // filled from the copy.
        float rows[12];
        std::memcpy(rows, matrix, sizeof rows);
        std::memcpy(s.mirror.posMtx[id], rows, sizeof rows);
        std::memcpy(s.mirror.nrmMtx[id], rows, sizeof rows);
    }
    s.mirror.currentMtx = id;
    if (!s.logging) return;
    // modelViewRoom carries the result of earlier checks: that many entries fit with no further
    // test. Any other record takes some of that room, which is why Rec reports each one through
    // LogChanged.
    if (s.modelViewRoom && matrix) {
        --s.modelViewRoom;
        PutModelViewLoad(s, matrix, id);
    } else {
        LogModelViewLoadSlowly(s, matrix, id);
    }
}

void hostGxLoadTexMtxImm(const float matrix[3][4], uint32_t id, uint32_t type) {
    State& s = Command();
    if (id < HOST_GX_MAX_TEXMTX) {
        CopyMatrix(s.mirror.texMtx[id], matrix, 3);
        s.mirror.texMtxType[id] = type;
    }
    if (Record c = Rec(s, HOST_GX_OP_LOAD_TEX_MTX_IMM)) {
        PutMatrix(c, matrix, 3);
        c.arg[12].u = id;
        c.arg[13].u = type;
    }
}

void hostGxSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    State& s = Command();
    uint32_t* r = s.mirror.scissor;
    r[0] = left, r[1] = top, r[2] = width, r[3] = height;
    if (Record c = Rec(s, HOST_GX_OP_SET_SCISSOR))
        for (int i = 0; i < 4; ++i) c.arg[i].u = r[i];
}

// ---- Lights, depth, alpha and fog ----

void hostGxInitLightAttn(HostGxLightObj* light, float a0, float a1, float a2, float k0, float k1, float k2) {
    // Light objects live in the caller's memory; the mirror's lights do not change until
    // hostGxLoadLightObjImm copies the object.
    State& s = S();
    if (light) {
        light->angular[0] = a0, light->angular[1] = a1, light->angular[2] = a2;
        light->distance[0] = k0, light->distance[1] = k1, light->distance[2] = k2;
    }
    if (Record c = Rec(s, HOST_GX_OP_INIT_LIGHT_ATTN)) {
        c.object(light);
        const float v[6] = {a0, a1, a2, k0, k1, k2};
        for (int i = 0; i < 6; ++i) c.arg[i].f = v[i];
    }
}

void hostGxInitLightColor(HostGxLightObj* light, HostGxColor color) {
    State& s = S();
    if (light) light->color = color;
    if (Record c = Rec(s, HOST_GX_OP_INIT_LIGHT_COLOR)) {
        c.object(light);
        c.arg[0].u = Packed(color);
    }
}

namespace {
void LightVector(HostGxOp op, HostGxLightObj* light, float* to, float x, float y, float z) {
    // The target must lie inside the light object and is written only when that object is not
    // null. With a null light the call is still logged.
    if (light) to[0] = x, to[1] = y, to[2] = z;
    if (Record c = Rec(S(), op)) {
        c.object(light);
        c.arg[0].f = x, c.arg[1].f = y, c.arg[2].f = z;
    }
}
}  // namespace

void hostGxInitLightPos(HostGxLightObj* light, float x, float y, float z) {
    LightVector(HOST_GX_OP_INIT_LIGHT_POS, light, light ? light->position : nullptr, x, y, z);
}

void hostGxInitLightDir(HostGxLightObj* light, float nx, float ny, float nz) {
    LightVector(HOST_GX_OP_INIT_LIGHT_DIR, light, light ? light->direction : nullptr, nx, ny, nz);
}

void hostGxInitSpecularDir(HostGxLightObj* light, float nx, float ny, float nz) {
    // The position, direction, colour and attenuation calls leave this flag alone, so it stays set
    // on the object after any of them.
    if (light) light->specular = true;
    LightVector(HOST_GX_OP_INIT_SPECULAR_DIR, light, light ? light->specularDirection : nullptr, nx, ny, nz);
}

void hostGxLoadLightObjImm(const HostGxLightObj* light, uint32_t lights) {
    State& s = Command();
    if (light) {
        // One bit for each light: a mask of 0x05 copies the object to lights 0 and 2. Later
        // changes to the caller's object need another load.
        for (uint32_t i = 0; i < HOST_GX_MAX_LIGHT; ++i)
            if (lights & (1u << i)) s.mirror.light[i] = *light;
        s.mirror.lightsLoaded |= lights & 0xFFu;
    }
    if (Record c = Rec(s, HOST_GX_OP_LOAD_LIGHT_OBJ_IMM)) {
        c.object(light);
        c.arg[0].u = lights;
    }
}

void hostGxSetZMode(bool enable, uint32_t compare, bool update) {
    State& s = Command();
    s.mirror.zEnable = enable;
    s.mirror.zCompare = compare;
    s.mirror.zUpdate = update;
    if (Record c = Rec(s, HOST_GX_OP_SET_Z_MODE)) {
        c.arg[0].u = enable;
        c.arg[1].u = compare;
        c.arg[2].u = update;
    }
}

void hostGxSetAlphaCompare(uint32_t comp0, uint8_t ref0, uint32_t op, uint32_t comp1, uint8_t ref1) {
    State& s = Command();
    s.mirror.alphaComp0 = comp0;
    s.mirror.alphaRef0 = ref0;
    s.mirror.alphaOp = op;
    s.mirror.alphaComp1 = comp1;
    s.mirror.alphaRef1 = ref1;
    if (Record c = Rec(s, HOST_GX_OP_SET_ALPHA_COMPARE)) {
        c.arg[0].u = comp0;
        c.arg[1].u = ref0;
        c.arg[2].u = op;
        c.arg[3].u = comp1;
        c.arg[4].u = ref1;
    }
}

void hostGxSetFog(uint32_t type, float startZ, float endZ, float nearZ, float farZ, HostGxColor color) {
    State& s = Command();
    s.mirror.fogType = type;
    s.mirror.fogStart = startZ;
    s.mirror.fogEnd = endZ;
    s.mirror.fogNear = nearZ;
    s.mirror.fogFar = farZ;
    s.mirror.fogColor = color;
    if (Record c = Rec(s, HOST_GX_OP_SET_FOG)) {
        // The words are of mixed type: a reader of the log must take the fog type and the packed
        // colour as integers and the four depths as floats.
        c.arg[0].u = type;
        c.arg[1].f = startZ;
        c.arg[2].f = endZ;
        c.arg[3].f = nearZ;
        c.arg[4].f = farZ;
        c.arg[5].u = Packed(color);
    }
}

void hostGxSetFogRangeAdj(bool enable, uint16_t center, const void* table) {
    State& s = Command();
    s.mirror.fogRangeAdj = enable;
    s.mirror.fogRangeCenter = center;
    s.mirror.fogRangeTable = table;
    if (Record c = Rec(s, HOST_GX_OP_SET_FOG_RANGE_ADJ)) {
        c.object(table);
        c.arg[0].u = enable;
        c.arg[1].u = center;
    }
}

// ---- Vertices ----

void hostGxSetVtxAttrFmt(uint32_t format, uint32_t attribute, uint32_t count, uint32_t type, uint8_t frac) {
    State& s = Command();
    // Formats are measured when a primitive begins or a display list draws, so a change here
    // affects the next one.
    if (format < HOST_GX_MAX_VTXFMT && attribute < HOST_GX_MAX_ATTR)
        s.mirror.vtxAttrFmt[format][attribute] = HostGxAttrFmt{count, type, frac};
    if (Record c = Rec(s, HOST_GX_OP_SET_VTX_ATTR_FMT)) {
        c.arg[0].u = format;
        c.arg[1].u = attribute;
        c.arg[2].u = count;
        c.arg[3].u = type;
        c.arg[4].u = frac;
    }
}

void hostGxSetVtxDesc(uint32_t attribute, uint32_t type) {
    State& s = Command();
    if (attribute < HOST_GX_MAX_ATTR) s.mirror.vtxDesc[attribute] = type;
    if (Record c = Rec(s, HOST_GX_OP_SET_VTX_DESC)) {
        c.arg[0].u = attribute;
        c.arg[1].u = type;
    }
}

void hostGxSetArray(uint32_t attribute, const void* base, uint8_t stride) {
    State& s = Command();
    if (attribute < HOST_GX_MAX_ATTR) {
        // The array stays in the caller's memory; only its address and stride are stored, so no
        // attribute data is copied into the mirror.
        s.mirror.arrayBase[attribute] = base;
        s.mirror.arrayStride[attribute] = stride;
    }
    if (Record c = Rec(s, HOST_GX_OP_SET_ARRAY)) {
        c.object(base);
        c.arg[0].u = attribute;
        c.arg[1].u = stride;
    }
}

// Starts a primitive after cutting any left open. The vertex size is worked out now and kept for
// the whole primitive, so Port need not repeat it.
void hostGxBegin(uint32_t primitive, uint32_t format, uint16_t count) {
    State& s = Command();
    HostGxPrimitive& p = s.mirror.current;
    p.primitive = primitive;
    p.format = format;
    p.count = count;
    p.vertexBytes = VertexBytes(s.mirror, format);
    p.vertices = 0;
    // A count of 0 opens nothing: it is not counted as a primitive, and values written after it
    // are stray.
    p.open = count > 0;
    s.vertexFill = 0;
    if (s.raster.on) hostgx::RasterBegin(s, primitive & 0xF8u);
    if (Record c = Rec(s, HOST_GX_OP_BEGIN)) {
        c.arg[0].u = primitive;
        c.arg[1].u = format;
        c.arg[2].u = count;
    }
}

void hostGxWriteU8(uint8_t value) {
    // S() here and in the other port writes, since Command() would cut the very primitive being
    // written.
    State& s = S();
    if (Record c = Rec(s, HOST_GX_OP_WRITE_U8)) c.arg[0].u = value;
    Port(s, &value, 1);
}

void hostGxWriteU16(uint16_t value) {
    State& s = S();
    if (Record c = Rec(s, HOST_GX_OP_WRITE_U16)) c.arg[0].u = value;
    uint8_t b[2];
    // 0x1234 goes through the port as 0x12 then 0x34 on any host, while the log keeps the native
    // value.
    WriteBE16(b, value);
    Port(s, b, 2);
}

void hostGxWriteU32(uint32_t value) {
    State& s = S();
    if (Record c = Rec(s, HOST_GX_OP_WRITE_U32)) c.arg[0].u = value;
    uint8_t b[4];
    WriteBE32(b, value);
    Port(s, b, 4);
}

void hostGxWriteF32(float value) {
    State& s = S();
    if (Record c = Rec(s, HOST_GX_OP_WRITE_F32)) c.arg[0].f = value;
    uint8_t b[4];
    WriteBE32(b, Bits(value));
    Port(s, b, 4);
}

namespace {

// Value i of a run: big-endian bytes or a native word.
inline uint32_t RunValue(const uint8_t* bytes, uint32_t i) { return ReadBE32(bytes + 4 * i); }
inline uint32_t RunValue(const uint32_t* native, uint32_t i) { return native[i]; }

// Whole vertices of `count` values each through the port, as the writes one by one would go.
// While nothing is logged or redirected, the vertices that fill the open primitive go straight
// on (the rasteriser gets each one's big-endian bytes); any others value by value.
template <class Value>
void WriteVertexRun(State& s, const Value* values, uint32_t vertices, uint32_t count, uint32_t words) {
    constexpr bool kBytes = std::is_same_v<Value, uint8_t>;
    // Counted in elements of the source type: for six values it is 24 when the run is bytes and 6
    // when it is native words.
    const uint32_t stride = kBytes ? 4 * count : count;
    HostGxPrimitive& p = s.mirror.current;
    // The short way skips Rec and Port, so it is taken only where they would do no more than
    // assemble: no log, no redirection, at the start of a vertex, and with each vertex of the run
    // exactly as long as the descriptor's.
    if (!s.logging && !s.mirror.redirected && p.open && s.vertexFill == 0 && p.vertexBytes == 4 * count) {
        const uint32_t room = p.count - p.vertices;  // at least 1 while the primitive is open
        // With a count of 4, 3 vertices present and a run of 5, one goes straight on and completes
        // the primitive. The remaining four fall to the loop below, where Port counts each of
        // their values as stray.
        const uint32_t n = vertices < room ? vertices : room;
        if (s.raster.on)
            for (uint32_t v = 0; v < n; ++v) {
                if constexpr (kBytes) {
                    OnVertex(s, values + v * stride, p.format);
                } else {
                    uint8_t bytes[4 * 32];
                    for (uint32_t i = 0; i < count; ++i) WriteBE32(bytes + 4 * i, values[v * stride + i]);
                    OnVertex(s, bytes, p.format);
                }
            }
        p.vertices += n;
        if (p.vertices >= p.count) ClosePrimitive(s);
        values += n * stride;
        vertices -= n;
    }
    for (uint32_t v = 0; v < vertices; ++v, values += stride)
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t value = RunValue(values, i);
            // Bit i of words chooses only how value i is logged, as an integer or as a float; the
            // same four bytes go through the port either way.
            const bool word = (words >> i) & 1u;
            if (Record c = Rec(s, word ? HOST_GX_OP_WRITE_U32 : HOST_GX_OP_WRITE_F32)) {
                if (word) c.arg[0].u = value;
                else c.arg[0].f = std::bit_cast<float>(value);
            }
            uint8_t b[4];
            WriteBE32(b, value);
            Port(s, b, 4);
        }
}

}  // namespace

void hostGxWriteValues(const void* values, uint32_t count, uint32_t words) {
    if (!values || count == 0) return;
    // A single vertex whose values are already big-endian in memory. Values past the 32nd are not
    // written, as words has one bit for each of 32.
    WriteVertexRun(S(), static_cast<const uint8_t*>(values), 1, count > 32 ? 32 : count, words);
}

void hostGxWriteVertices(const uint32_t* values, uint32_t vertices, uint32_t count, uint32_t words) {
    if (!values || count == 0) return;
    WriteVertexRun(S(), values, vertices, count > 32 ? 32 : count, words);
}

void hostGxWriteBytes(const void* bytes, uint32_t n) {
    State& s = S();
    if (Record c = Rec(s, HOST_GX_OP_WRITE_BYTES)) {
        c.object(bytes);
        c.arg[0].u = n;
    }
    // Port takes the run as one value: it may fill the current vertex up to its end, but a run
    // reaching into the next vertex cuts the primitive.
    if (bytes && n) Port(s, static_cast<const uint8_t*>(bytes), n);
}

void hostGxCallDisplayList(const void* list, uint32_t size) {
    State& s = Command();
    // The draws inside the list make no records of their own; this one, with the list's address
    // and size, is all the log has of them.
    if (Record c = Rec(s, HOST_GX_OP_CALL_DISPLAY_LIST)) {
        c.object(list);
        c.arg[0].u = size;
    }
    RunDisplayList(s, static_cast<const uint8_t*>(list), size);
}

void hostGxInvalidateVtxCache(void) {
    State& s = Command();
    ++s.mirror.vtxCacheInvalidations;
    Rec(s, HOST_GX_OP_INVALIDATE_VTX_CACHE);
    hostOsLogOp('V', nullptr, 0);
}

// ---- Textures ----

namespace {

void InitTexture(HostGxTexObj* t, const void* image, uint16_t width, uint16_t height, uint32_t format,
                 uint32_t wrapS, uint32_t wrapT, bool mipmap) {
    *t = HostGxTexObj{};
    t->image = image;
    t->width = width;
    t->height = height;
    t->format = format;
    t->wrapS = wrapS;
    t->wrapT = wrapT;
    t->mipmap = mipmap;
    // Defaults that hostGxInitTexObjLOD can replace. The whole object was reset above, so
    // level-of-detail settings made before an init are lost; the init has to come first.
    t->minFilter = mipmap ? HOST_GX_LIN_MIP_LIN : HOST_GX_LINEAR;
    t->magFilter = HOST_GX_LINEAR;
    t->maxLod = mipmap ? 10.0f : 0.0f;
    t->maxAniso = HOST_GX_ANISO_1;
}

void PutTexture(const Record& c, const HostGxTexObj* t, const void* image, uint16_t width, uint16_t height,
                uint32_t format, uint32_t wrapS, uint32_t wrapT, bool mipmap) {
    // Operations logged through here have two pointers, the object and then the image, and start
    // with the same six argument words.
    c.object(t);
    c.memory(image);
    c.arg[0].u = width;
    c.arg[1].u = height;
    c.arg[2].u = format;
    c.arg[3].u = wrapS;
    c.arg[4].u = wrapT;
    c.arg[5].u = mipmap;
}

}  // namespace

void hostGxInitTexObj(HostGxTexObj* texture, const void* image, uint16_t width, uint16_t height,
                      uint32_t format, uint32_t wrapS, uint32_t wrapT, bool mipmap) {
    if (texture) InitTexture(texture, image, width, height, format, wrapS, wrapT, mipmap);
    if (Record c = Rec(S(), HOST_GX_OP_INIT_TEX_OBJ))
        PutTexture(c, texture, image, width, height, format, wrapS, wrapT, mipmap);
}

void hostGxInitTexObjCI(HostGxTexObj* texture, const void* image, uint16_t width, uint16_t height,
                        uint32_t format, uint32_t wrapS, uint32_t wrapT, bool mipmap, uint32_t tlut) {
    if (texture) {
        InitTexture(texture, image, width, height, format, wrapS, wrapT, mipmap);
        // Set after InitTexture, whose reset would wipe both.
        texture->palettised = true;
        texture->tlut = tlut;
    }
    if (Record c = Rec(S(), HOST_GX_OP_INIT_TEX_OBJ_CI)) {
        PutTexture(c, texture, image, width, height, format, wrapS, wrapT, mipmap);
        c.arg[6].u = tlut;
    }
}

void hostGxInitTexObjLOD(HostGxTexObj* texture, uint32_t minFilter, uint32_t magFilter, float minLod,
                         float maxLod, float lodBias, bool biasClamp, bool edgeLod, uint32_t maxAniso) {
    if (texture) {
        texture->minFilter = minFilter;
        texture->magFilter = magFilter;
        texture->minLod = minLod;
        texture->maxLod = maxLod;
        texture->lodBias = lodBias;
        texture->biasClamp = biasClamp;
        texture->edgeLod = edgeLod;
        texture->maxAniso = maxAniso;
    }
    if (Record c = Rec(S(), HOST_GX_OP_INIT_TEX_OBJ_LOD)) {
        c.object(texture);
        c.arg[0].u = minFilter;
        c.arg[1].u = magFilter;
        c.arg[2].f = minLod;
        c.arg[3].f = maxLod;
        c.arg[4].f = lodBias;
        c.arg[5].u = biasClamp;
        c.arg[6].u = edgeLod;
        c.arg[7].u = maxAniso;
    }
}

void hostGxInitTlutObj(HostGxTlutObj* tlut, const void* table, uint32_t format, uint16_t entries) {
    if (tlut) *tlut = HostGxTlutObj{table, format, entries};
    if (Record c = Rec(S(), HOST_GX_OP_INIT_TLUT_OBJ)) {
        c.object(tlut);
        c.memory(table);
        c.arg[0].u = format;
        c.arg[1].u = entries;
    }
}

const void* hostGxGetTlutObjData(const HostGxTlutObj* tlut) {
    return tlut ? tlut->table : nullptr;
}
uint16_t hostGxGetTlutObjNumEntries(const HostGxTlutObj* tlut) {
    return tlut ? tlut->entries : 0;
}

void hostGxLoadTlut(const HostGxTlutObj* tlut, uint32_t name) {
    State& s = Command();
    // The object is copied, so the caller may reuse it once the call returns; the palette entries
    // it points to remain in the caller's memory.
    if (tlut && name < HOST_GX_MAX_TLUT) s.mirror.tlut[name] = *tlut;
    if (Record c = Rec(s, HOST_GX_OP_LOAD_TLUT)) {
        c.object(tlut);
        c.arg[0].u = name;
    }
}

void hostGxLoadTexObj(const HostGxTexObj* texture, uint32_t map) {
    State& s = Command();
    if (texture && map < HOST_GX_MAX_TEXMAP) {
        s.mirror.texMap[map] = *texture;
        // Map 3 sets bit 0x8. Bits are only added here, so loading one map leaves the marks of the
        // others in place.
        s.mirror.texMapsLoaded |= 1u << map;
    }
    if (Record c = Rec(s, HOST_GX_OP_LOAD_TEX_OBJ)) {
        c.object(texture);
        c.arg[0].u = map;
    }
}

void hostGxInvalidateTexAll(void) {
    State& s = Command();
    ++s.mirror.texInvalidations;
    Rec(s, HOST_GX_OP_INVALIDATE_TEX_ALL);
    hostOsLogOp('T', nullptr, 0);
}

// ---- TEV, channels, blender ----

namespace {

// Null for a stage out of range. Callers then skip the mirror but still log the call.
HostGxTevStage* Stage(State& s, uint32_t stage) {
    return stage < HOST_GX_MAX_TEVSTAGE ? &s.mirror.tev[stage] : nullptr;
}

// The list has to match the operation's argument count and order, because Rec reserved just that
// many words.
void PutWords(const Record& c, std::initializer_list<uint32_t> words) {
    int i = 0;
    for (uint32_t w : words) c.arg[i++].u = w;
}

// Shared by colour and alpha: the member pointer picks which combiner of the stage changes, and op
// picks which record is written.
void SetCombinerOp(HostGxOp op, HostGxTevCombiner HostGxTevStage::*side, uint32_t stage, uint32_t operation,
                   uint32_t bias, uint32_t scale, bool clamp, uint32_t out) {
    State& s = Command();
    if (HostGxTevStage* t = Stage(s, stage)) {
        HostGxTevCombiner& k = t->*side;
        k.op = operation, k.bias = bias, k.scale = scale, k.clamp = clamp, k.out = out;
    }
    if (Record c = Rec(s, op)) PutWords(c, {stage, operation, bias, scale, clamp, out});
}

void SetCombinerIn(HostGxOp op, HostGxTevCombiner HostGxTevStage::*side, uint32_t stage, uint32_t a,
                   uint32_t b, uint32_t cc, uint32_t d) {
    State& s = Command();
    if (HostGxTevStage* t = Stage(s, stage)) {
        HostGxTevCombiner& k = t->*side;
        k.in[0] = a, k.in[1] = b, k.in[2] = cc, k.in[3] = d;
    }
    if (Record c = Rec(s, op)) PutWords(c, {stage, a, b, cc, d});
}

}  // namespace

void hostGxSetTevOrder(uint32_t stage, uint32_t texCoord, uint32_t texMap, uint32_t channel) {
    State& s = Command();
    if (HostGxTevStage* t = Stage(s, stage)) t->texCoord = texCoord, t->texMap = texMap, t->channel = channel;
    if (Record c = Rec(s, HOST_GX_OP_SET_TEV_ORDER)) PutWords(c, {stage, texCoord, texMap, channel});
}

void hostGxSetTevColorOp(uint32_t stage, uint32_t op, uint32_t bias, uint32_t scale, bool clamp,
                         uint32_t out) {
    SetCombinerOp(HOST_GX_OP_SET_TEV_COLOR_OP, &HostGxTevStage::color, stage, op, bias, scale, clamp, out);
}

void hostGxSetTevColorIn(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    SetCombinerIn(HOST_GX_OP_SET_TEV_COLOR_IN, &HostGxTevStage::color, stage, a, b, c, d);
}

void hostGxSetTevAlphaOp(uint32_t stage, uint32_t op, uint32_t bias, uint32_t scale, bool clamp,
                         uint32_t out) {
    SetCombinerOp(HOST_GX_OP_SET_TEV_ALPHA_OP, &HostGxTevStage::alpha, stage, op, bias, scale, clamp, out);
}

void hostGxSetTevAlphaIn(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    SetCombinerIn(HOST_GX_OP_SET_TEV_ALPHA_IN, &HostGxTevStage::alpha, stage, a, b, c, d);
}

void hostGxSetTevKColorSel(uint32_t stage, uint32_t select) {
    State& s = Command();
    if (HostGxTevStage* t = Stage(s, stage)) t->kColorSel = select;
    if (Record c = Rec(s, HOST_GX_OP_SET_TEV_K_COLOR_SEL)) PutWords(c, {stage, select});
}

void hostGxSetTevKAlphaSel(uint32_t stage, uint32_t select) {
    State& s = Command();
    if (HostGxTevStage* t = Stage(s, stage)) t->kAlphaSel = select;
    if (Record c = Rec(s, HOST_GX_OP_SET_TEV_K_ALPHA_SEL)) PutWords(c, {stage, select});
}

void hostGxSetTevSwapMode(uint32_t stage, uint32_t rasSwap, uint32_t texSwap) {
    State& s = Command();
    if (HostGxTevStage* t = Stage(s, stage)) t->rasSwap = rasSwap, t->texSwap = texSwap;
    if (Record c = Rec(s, HOST_GX_OP_SET_TEV_SWAP_MODE)) PutWords(c, {stage, rasSwap, texSwap});
}

void hostGxSetChanAmbColor(uint32_t channel, HostGxColor color) {
    State& s = Command();
    SetRegisterColor(s.mirror.ambColor, channel, color);
    if (Record c = Rec(s, HOST_GX_OP_SET_CHAN_AMB_COLOR)) PutWords(c, {channel, Packed(color)});
}

void hostGxSetChanMatColor(uint32_t channel, HostGxColor color) {
    State& s = Command();
    SetRegisterColor(s.mirror.matColor, channel, color);
    if (Record c = Rec(s, HOST_GX_OP_SET_CHAN_MAT_COLOR)) PutWords(c, {channel, Packed(color)});
}

void hostGxSetChanCtrl(uint32_t channel, bool enable, uint32_t ambSource, uint32_t matSource, uint32_t lights,
                       uint32_t diffuse, uint32_t attenuation) {
    State& s = Command();
    const HostGxChannel value{enable, ambSource, matSource, lights, diffuse, attenuation};
    // A single channel is stored at its own index and a combined one at both halves: COLOR1A1
    // gives n = 1 and sets COLOR1 and ALPHA1. Any other value is only logged.
    if (channel <= HOST_GX_ALPHA1) {
        s.mirror.channel[channel] = value;
    } else if (channel == HOST_GX_COLOR0A0 || channel == HOST_GX_COLOR1A1) {
        const uint32_t n = channel - HOST_GX_COLOR0A0;
        s.mirror.channel[HOST_GX_COLOR0 + n] = value;
        s.mirror.channel[HOST_GX_ALPHA0 + n] = value;
    }
    if (Record c = Rec(s, HOST_GX_OP_SET_CHAN_CTRL))
        PutWords(c, {channel, enable, ambSource, matSource, lights, diffuse, attenuation});
}

void hostGxSetBlendMode(uint32_t type, uint32_t source, uint32_t destination, uint32_t logicOp) {
    State& s = Command();
    s.mirror.blendType = type;
    s.mirror.blendSource = source;
    s.mirror.blendDestination = destination;
    s.mirror.blendLogicOp = logicOp;
    if (Record c = Rec(s, HOST_GX_OP_SET_BLEND_MODE)) PutWords(c, {type, source, destination, logicOp});
}

void hostGxSetNumChans(uint8_t count) {
    State& s = Command();
    // Stored as passed, as are the two counts below; none is compared with the size of the array
    // it describes.
    s.mirror.numChans = count;
    if (Record c = Rec(s, HOST_GX_OP_SET_NUM_CHANS)) c.arg[0].u = count;
}

void hostGxSetNumTevStages(uint8_t count) {
    State& s = Command();
    s.mirror.numTevStages = count;
    if (Record c = Rec(s, HOST_GX_OP_SET_NUM_TEV_STAGES)) c.arg[0].u = count;
}

void hostGxSetNumTexGens(uint8_t count) {
    State& s = Command();
    s.mirror.numTexGens = count;
    if (Record c = Rec(s, HOST_GX_OP_SET_NUM_TEX_GENS)) c.arg[0].u = count;
}

void hostGxSetTexCoordGen2(uint32_t coord, uint32_t type, uint32_t source, uint32_t matrix, bool normalize,
                           uint32_t postMatrix) {
    State& s = Command();
    if (coord < HOST_GX_MAX_TEXCOORD)
        s.mirror.texGen[coord] = HostGxTexGen{type, source, matrix, normalize, postMatrix};
    if (Record c = Rec(s, HOST_GX_OP_SET_TEX_COORD_GEN2))
        PutWords(c, {coord, type, source, matrix, normalize, postMatrix});
}

void hostGxSetZCompLoc(bool beforeTexture) {
    State& s = Command();
    s.mirror.zCompBeforeTexture = beforeTexture;
    if (Record c = Rec(s, HOST_GX_OP_SET_Z_COMP_LOC)) c.arg[0].u = beforeTexture;
}

void hostGxSetTevColor(uint32_t reg, HostGxColor color) {
    State& s = Command();
    if (reg < HOST_GX_MAX_TEVREG) s.mirror.tevColor[reg] = color;
    if (Record c = Rec(s, HOST_GX_OP_SET_TEV_COLOR)) PutWords(c, {reg, Packed(color)});
}

// ---- Copies into textures ----

void hostGxSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height) {
    State& s = Command();
    uint16_t* r = s.mirror.texCopySrc;
    r[0] = left, r[1] = top, r[2] = width, r[3] = height;
    if (Record c = Rec(s, HOST_GX_OP_SET_TEX_COPY_SRC)) PutWords(c, {left, top, width, height});
}

void hostGxSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, bool mipmap) {
    State& s = Command();
    s.mirror.texCopyDst[0] = width;
    s.mirror.texCopyDst[1] = height;
    s.mirror.texCopyFormat = format;
    s.mirror.texCopyMipmap = mipmap;
    if (Record c = Rec(s, HOST_GX_OP_SET_TEX_COPY_DST)) PutWords(c, {width, height, format, mipmap});
}

void hostGxCopyTex(void* destination, bool clear) {
    State& s = Command();
    ++s.mirror.texCopies;
    s.mirror.lastTexCopy = destination;
    if (Record c = Rec(s, HOST_GX_OP_COPY_TEX)) {
        c.object(destination);
        c.arg[0].u = clear;
    }
    // By now the mirror holds the source rectangle, size and format set by earlier calls, so those
    // calls have to come before the copy.
    if (s.raster.on) hostgx::RasterCopyTexture(s, destination, clear);
}

void hostGxPixModeSync(void) {
    State& s = Command();
    ++s.mirror.pixModeSyncs;
    Rec(s, HOST_GX_OP_PIX_MODE_SYNC);
}

// ---- Draw sync and the write-gather pipe ----

void hostGxSetDrawSync(uint16_t token) {
    State& s = Command();
    s.mirror.drawSyncToken = token;
    if (Record c = Rec(s, HOST_GX_OP_SET_DRAW_SYNC)) c.arg[0].u = token;
    // A positive holdNext holds that many tokens and counts down to 0; a negative one holds every
    // token without counting. Held tokens wait for ReleaseDrawSyncs.
    if (s.holdNext != 0) {
        s.heldTokens.push_back(token);
        if (s.holdNext > 0) --s.holdNext;
        return;
    }
    // Listed before the work is queued, so DeliverToken has a token to take when it runs.
    s.pendingTokens.push_back(token);
    hostOsQueueInterruptWork(DeliverToken, nullptr);
}

HostGxDrawSyncCallback hostGxSetDrawSyncCallback(HostGxDrawSyncCallback callback) {
    State& s = S();
    // Swapping does not touch pending tokens: each goes to whichever callback is installed when it
    // is delivered, and with a null callback the delivery is still counted.
    HostGxDrawSyncCallback previous = s.mirror.drawSyncCallback;
    s.mirror.drawSyncCallback = callback;
    if (Record c = Rec(s, HOST_GX_OP_SET_DRAW_SYNC_CALLBACK))
        c.object(reinterpret_cast<const void*>(callback));
    return previous;
}

void hostGxRedirectWriteGatherPipe(void* memory) {
    State& s = Command();
    s.mirror.redirected = true;
    s.mirror.redirectBase = memory;
    // Counts from 0 for each redirection. The memory must have room for every byte written until
    // the pipe is restored.
    s.mirror.redirectBytes = 0;
    s.redirectNext = static_cast<uint8_t*>(memory);
    if (Record c = Rec(s, HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE)) c.object(memory);
}

void hostGxRestoreWriteGatherPipe(void) {
    State& s = Command();
    // redirectBase and redirectBytes keep their values, so the amount written can still be read
    // afterwards.
    s.mirror.redirected = false;
    s.redirectNext = nullptr;
    Rec(s, HOST_GX_OP_RESTORE_WRITE_GATHER_PIPE);
}
