// Controls of the host graphics processor: reset, the call log and its text, the state mirror.
#include <cstdio>
#include <cstring>
#include <string>

#include "gx_internal.h"

namespace hostgx {

namespace {

// Builds one line of text from the operation's entry in kOps: index, name, pointers, then each
// argument word printed by its kind letter. A light load, kind "px", with mask 1 at index 5 gives
// "5 hostGxLoadLightObjImm(@ADDRESS, 0x1)".
void AppendCall(std::string& out, int index, const HostGxCall& c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %s(", index, hostGxControlOpName(c.op));
    out += buf;
    bool first = true;
    auto separate = [&] {
        if (!first) out += ", ";
        first = false;
    };
    // An operation outside the table uses the "none" entry, which has no kinds, so nothing past
    // the table is read.
    const OpInfo& info = kOps[c.op < HOST_GX_OP_COUNT ? c.op : HOST_GX_OP_NONE];
    // The p letters stand first in kinds, so skipping them lines kinds[i] up with arg[i].
    const char* kinds = info.kinds + info.pointers;
    for (int p = 0; p < info.pointers; ++p) {
        const void* pointer = p == 0 ? c.object : c.memory;
        // A null pointer leaves no trace in the text: clearing the draw-sync callback prints empty
        // brackets.
        if (!pointer) continue;
        separate();
        std::snprintf(buf, sizeof buf, "@%p", pointer);
        out += buf;
    }
    for (int i = 0; i < c.count && kinds[i]; ++i) {
        separate();
        const HostGxArg a = c.arg[i];
        switch (kinds[i]) {
            case 'f':
                std::snprintf(buf, sizeof buf, "%g", static_cast<double>(a.f));
                break;
            case 'i':
                std::snprintf(buf, sizeof buf, "%d", a.i);
                break;
            case 'b':
                std::snprintf(buf, sizeof buf, "%s", a.u ? "true" : "false");
                break;
            case 'c':
                std::snprintf(buf, sizeof buf, "#%08X", a.u);
                break;
            case 'x':
                std::snprintf(buf, sizeof buf, "0x%X", a.u);
                break;
            default:
                std::snprintf(buf, sizeof buf, "%u", a.u);
                break;
        }
        out += buf;
    }
    out += ")\n";
}

// Joins two log words, the low half first. Each word is widened before the shift, as shifting a
// 32-bit value by 32 is undefined.
const void* PointerAt(const HostGxArg* words) {
    const uint64_t v = uint64_t{words[0].u} | (uint64_t{words[1].u} << 32);
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(v));
}

// Record `index` unpacked: the one reader of the log's words.
HostGxCall Unpack(const State& s, size_t index) {
    HostGxCall c{};
    const uint32_t start = s.starts[index];
    const HostGxArg* head = s.words + start;
    // The flag is bit 16, just above the 16 bits that hold an operation, so no plain header can
    // carry it.
    if (head->u & kModelViewEntry) {
        // Which of the entry's three records: those before it start at the same word.
        const size_t part =
            (index >= 1 && s.starts[index - 1] == start) + (index >= 2 && s.starts[index - 2] == start);
        static constexpr HostGxOp kParts[3] = {HOST_GX_OP_LOAD_POS_MTX_IMM, HOST_GX_OP_LOAD_NRM_MTX_IMM,
                                               HOST_GX_OP_SET_CURRENT_MTX};
        c.op = kParts[part];
        c.count = kOps[c.op].count;
        // Both matrix loads read thirteen words, the matrix and the id, from just after the
        // header. The current-matrix call reads only the id, the entry's last word at offset 13.
        const HostGxArg* args = part < 2 ? head + 1 : head + kModelViewWords - 1;
        for (int i = 0; i < c.count; ++i) c.arg[i] = args[i];
        return c;
    }
    c.op = static_cast<HostGxOp>(head->u & 0xFFFFu);
    const OpInfo& info = kOps[c.op < HOST_GX_OP_COUNT ? c.op : HOST_GX_OP_NONE];
    c.count = info.count;
    if (info.pointers > 0) c.object = PointerAt(head + 1);
    if (info.pointers > 1) c.memory = PointerAt(head + 3);
    // Arguments follow the header and two words per pointer: hostGxInitTlutObj, kind "ppuu", has
    // its first one at word 5. Those past the count keep the zero from the initialisation of c.
    for (int i = 0; i < info.count; ++i) c.arg[i] = head[1 + 2 * info.pointers + i];
    return c;
}

}  // namespace
}  // namespace hostgx

using hostgx::S;
using hostgx::State;

extern "C" {

void hostGxControlHoldDrawSyncs(int count) {
    S().holdNext = count;
}

void hostGxControlReleaseDrawSyncs(int count) {
    hostgx::ReleaseDrawSyncs(S(), count);
}

int hostGxControlPendingDrawSyncs(void) {
    const State& s = S();
    // Entries before pendingFirst are already handed over but still in the vector, so they are
    // subtracted: 2 held, 5 queued and pendingFirst 3 make 4.
    return static_cast<int>(s.heldTokens.size() + (s.pendingTokens.size() - s.pendingFirst));
}

int hostGxControlHeldDrawSyncs(void) {
    return static_cast<int>(S().heldTokens.size());
}

// PowerOn leaves the log alone, so its settings and contents are reset here. The word buffer and
// its capacity are kept for reuse.
void hostGxControlReset(void) {
    State& s = S();
    hostgx::RasterFree(s);
    hostgx::PowerOn(s);
    s.mirror.inits = 0;
    s.logging = false;
    s.logLimit = hostgx::kDefaultLogLimit;
    s.dropped = 0;
    s.used = 0;
    s.starts.clear();
    s.mark = 0;
    hostgx::LogChanged(s);
}

void hostGxControlSetLogging(bool on) {
    S().logging = on;
}
bool hostGxControlLogging(void) {
    return S().logging;
}
void hostGxControlSetLogLimit(int calls) {
    S().logLimit = calls < 0 ? 0 : calls;
    // The room counted for model-view loads depends on the limit. Without this, later loads could
    // go on past a lowered limit. Records already kept stay, even above the new limit.
    hostgx::LogChanged(S());
}
int hostGxControlDroppedCalls(void) {
    return S().dropped;
}

// The starts are offsets into the words, so both are emptied together. The logging switch and the
// limit stay as they are.
void hostGxControlClearLog(void) {
    State& s = S();
    s.used = 0;
    s.starts.clear();
    s.mark = 0;
    s.dropped = 0;
    hostgx::LogChanged(s);
}

int hostGxControlCallCount(void) {
    return static_cast<int>(S().starts.size());
}

HostGxCall hostGxControlCall(int index) {
    const State& s = S();
    if (index < 0 || static_cast<size_t>(index) >= s.starts.size()) return HostGxCall{};
    return hostgx::Unpack(s, static_cast<size_t>(index));
}

int hostGxControlMark(void) {
    S().mark = hostGxControlCallCount();
    return S().mark;
}

int hostGxControlCallsSinceMark(void) {
    const int n = hostGxControlCallCount() - S().mark;
    return n > 0 ? n : 0;
}

HostGxCall hostGxControlCallSinceMark(int index) {
    // A negative index is refused before the addition; with the mark at 5, -1 would otherwise
    // return record 4, from before the mark.
    return index < 0 ? HostGxCall{} : hostGxControlCall(S().mark + index);
}

// Searches linearly over unpacked records, so each of the three calls inside a model-view entry
// can be found. A negative start counts as 0, and one past the end gives -1.
int hostGxControlFind(HostGxOp op, int from) {
    const State& s = S();
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < s.starts.size(); ++i)
        if (hostgx::Unpack(s, i).op == op) return static_cast<int>(i);
    return -1;
}

int hostGxControlCountOp(HostGxOp op, int from) {
    int n = 0;
    for (int i = hostGxControlFind(op, from); i >= 0; i = hostGxControlFind(op, i + 1)) ++n;
    return n;
}

const char* hostGxControlOpName(HostGxOp op) {
    return op < HOST_GX_OP_COUNT ? hostgx::kOps[op].name : "unknown";
}

const char* hostGxControlLogText(int first, int count) {
    State& s = S();
    static std::string text;
    text.clear();
    const int size = hostGxControlCallCount();
    if (first < 0) first = 0;
    // Comparing count with what is left avoids overflow in first + count. With 10 records, first 8
    // and count 5 end at 10; a first beyond the log leaves the loop empty.
    const int end = count < 0 || count > size - first ? size : first + count;
    for (int i = first; i < end; ++i) hostgx::AppendCall(text, i, hostgx::Unpack(s, static_cast<size_t>(i)));
    // Added whatever range was asked for, so a reader knows the log is incomplete.
    if (s.dropped) text += std::to_string(s.dropped) + " calls not kept (log full)\n";
    return text.c_str();
}

const HostGxState* hostGxControlState(void) {
    // Points at the live mirror, so later calls change what the caller sees; copy it to compare
    // before and after.
    return &S().mirror;
}

bool hostGxControlSetRasterizer(bool on) {
    return hostgx::RasterSwitch(S(), on);
}
bool hostGxControlRasterizer(void) {
    return S().raster.on;
}

namespace {
bool Inside(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint32_t w, uint32_t h) {
    // The sums are 64-bit because a left of 0xFFFFFFFF plus a width of 2 would wrap to 1 and pass.
    // An empty rectangle passes if its corner is no further than the edge.
    return uint64_t{left} + width <= w && uint64_t{top} + height <= h;
}
}  // namespace

bool hostGxControlReadEfb(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint8_t* rgba) {
    const hostgx::RasterState& r = S().raster;
    if (!r.on || !rgba || !Inside(left, top, width, height, hostgx::kEfbWidth, hostgx::kEfbHeight)) return false;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = S().raster.Color(size_t{top + y} * hostgx::kEfbWidth + left + x);
            uint8_t* o = rgba + (size_t{y} * width + x) * 4;
            // Red is the lowest byte of the packed colour: 0x80FF0010 is written as 10, 00, FF,
            // 80, whatever the host's byte order.
            for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>(p >> (8 * k));
        }
    return true;
}

uint32_t hostGxControlEfbDepth(uint32_t x, uint32_t y) {
    const hostgx::RasterState& r = S().raster;
    // A stored depth may also be 0, so this result alone does not tell a caller that the pixel was
    // refused.
    if (!r.on || x >= hostgx::kEfbWidth || y >= hostgx::kEfbHeight) return 0;
    return S().raster.Depth(size_t{y} * hostgx::kEfbWidth + x);
}

void hostGxControlDisplayCopySize(uint32_t* width, uint32_t* height) {
    const hostgx::RasterState& r = S().raster;
    if (width) *width = r.copy ? r.copyWidth : 0;
    if (height) *height = r.copy ? r.copyHeight : 0;
}

bool hostGxControlReadDisplayCopy(uint32_t left, uint32_t top, uint32_t width, uint32_t height, uint8_t* rgb) {
    const hostgx::RasterState& r = S().raster;
    // Depends on a copy being present, not on the rasteriser being on as the embedded buffer's
    // readers do.
    if (!r.copy || !rgb || !Inside(left, top, width, height, r.copyWidth, r.copyHeight)) return false;
    // Source rows are copyWidth pixels apart while the output is packed to width. In a copy 640
    // wide, left 10 and top 2 start at byte (2 * 640 + 10) * 3 = 3870.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(rgb + size_t{y} * width * 3, r.copy + (size_t{top + y} * r.copyWidth + left) * 3, size_t{width} * 3);
    return true;
}

}  // extern "C"
