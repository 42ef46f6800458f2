// Host graphics processor: call log, state mirror, vertex assembly, display lists, draw sync.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "byte_order.h"
#include "gx_control.h"
#include "os_control.h"
#include "vi_control.h"

namespace {

// Drives the host graphics layer through its calls and then reads back what they left behind: log
// records, the state mirror, counters, redirected bytes and delivered tokens. The layer's state is
// global, so the GxTest fixture resets it before each test, and tests that compare several ways of
// doing the same work reset it again before each run. Those comparisons take the calls made one by
// one as the reference and hold the combined calls to the same records, drops and mirror. Draw
// sync tokens come back through OnToken into g_Tokens, which the reset does not touch, so the
// tests that read it empty it first.
constexpr HostGxColor kRed{255, 0, 0, 128};

class GxTest : public ::testing::Test {
protected:
    // Logging is switched on after the reset, so a test's own first call becomes record 0 and
    // tests can use fixed indices. The cache log belongs to the operating system layer and is
    // cleared separately; LoadsCopyTheObjectsAndChannelsSplitColourAndAlpha counts on it being
    // empty when it expects exactly two entries.
    void SetUp() override {
        hostGxControlReset();
        hostGxControlSetLogging(true);
        hostOsControlClearCacheLog();
    }
    // Fetches the mirror afresh on each use, so an expectation sees the state after the latest
    // call.
    const HostGxState& M() { return *hostGxControlState(); }

    // Position as three floats and colour 0 as four bytes, both direct, in format 0.
    void DescribePositionColour() {
        // Attributes left in the descriptor would add to the vertex size, so it is emptied first.
        // The result is 12 bytes of position plus 4 of colour, 16 in all, which WriteVertex must
        // match.
        hostGxClearVtxDesc();
        hostGxSetVtxDesc(HOST_GX_VA_POS, HOST_GX_DIRECT);
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_POS, HOST_GX_POS_XYZ, HOST_GX_F32, 0);
        hostGxSetVtxDesc(HOST_GX_VA_CLR0, HOST_GX_DIRECT);
        hostGxSetVtxAttrFmt(HOST_GX_VTXFMT0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0);
    }
    // Makes exactly one 16-byte vertex for DescribePositionColour, in four port writes. The number
    // of writes matters when nothing is open, because stray writes are counted one by one and a
    // whole vertex then adds 4.
    void WriteVertex(float x) {
        hostGxWriteF32(x);
        hostGxWriteF32(0);
        hostGxWriteF32(0);
        hostGxWriteU32(0x204060FF);
    }
};

int g_TokenCalls = 0;
// Tokens in the order they were delivered. It is global because the callback is a plain function
// that gets nothing but the token, and it outlives a test.
std::vector<uint16_t> g_Tokens;
void OnToken(uint16_t token) {
    g_Tokens.push_back(token);
    ++g_TokenCalls;
}

}  // namespace

// Follows one short log through its accessors. Record numbers are fixed by the order of the calls:
// cull mode is 0, the matrix load 1, copy clear 2 and the second cull mode 3, so a call added in
// between shifts the expectations below.
TEST_F(GxTest, MirrorIsAlwaysKeptAndTheLogOnlyWhenOn) {
    hostGxControlSetLogging(false);
    hostGxSetZMode(true, HOST_GX_LEQUAL, false);
    EXPECT_EQ(hostGxControlCallCount(), 0);
    EXPECT_TRUE(M().zEnable);
    EXPECT_EQ(M().zCompare, uint32_t{HOST_GX_LEQUAL});
    EXPECT_FALSE(M().zUpdate);

    hostGxControlSetLogging(true);
    hostGxSetCullMode(HOST_GX_CULL_BACK);
    // The elements count up from 1, so argument i of the load must hold i + 1 if the rows are
    // stored in order: argument 4, the first of the second row, is 5. The matrix id follows the
    // twelve elements as argument 12.
    const float m[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    hostGxLoadPosMtxImm(m, HOST_GX_PNMTX0);
    EXPECT_EQ(hostGxControlMark(), 2);
    hostGxSetCopyClear(kRed, 0x00FFFFFF);
    hostGxSetCullMode(HOST_GX_CULL_NONE);

    ASSERT_EQ(hostGxControlCallCount(), 4);
    HostGxCall load = hostGxControlCall(1);
    EXPECT_EQ(load.op, HOST_GX_OP_LOAD_POS_MTX_IMM);
    ASSERT_EQ(load.count, 13);
    EXPECT_EQ(load.arg[4].f, 5.0f);  // row by row
    EXPECT_EQ(load.arg[12].u, uint32_t{HOST_GX_PNMTX0});
    // One past the 13 arguments used: unused argument slots read as zero.
    EXPECT_EQ(load.arg[13].u, 0u);
    EXPECT_EQ(M().posMtx[0][2][3], 12.0f);

    // The mark was taken after two records, so index 0 since the mark is record 2. An index past
    // the end, here 2 of 2, gives an empty record with HOST_GX_OP_NONE.
    EXPECT_EQ(hostGxControlCallsSinceMark(), 2);
    HostGxCall clear = hostGxControlCallSinceMark(0);
    EXPECT_EQ(clear.op, HOST_GX_OP_SET_COPY_CLEAR);
    EXPECT_EQ(clear.arg[0].u, 0xFF000080u);  // red, green, blue, alpha from the high byte down
    EXPECT_EQ(clear.arg[1].u, 0x00FFFFFFu);
    EXPECT_EQ(hostGxControlCallSinceMark(2).op, HOST_GX_OP_NONE);
    // The search starts at the given record and returns an index into the whole log. Starting at 1
    // passes over the cull mode call at record 0 and finds the one at 3; an operation that is not
    // there gives -1.
    EXPECT_EQ(hostGxControlFind(HOST_GX_OP_SET_CULL_MODE, 1), 3);
    EXPECT_EQ(hostGxControlFind(HOST_GX_OP_DRAW_DONE, 0), -1);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_SET_CULL_MODE, 0), 2);
    EXPECT_EQ(M().cullMode, uint32_t{HOST_GX_CULL_NONE});

    // The first argument is the starting record and the second a number of records, with -1
    // meaning up to the end. Each line starts with the record's index in the whole log.
    const std::string text = hostGxControlLogText(2, -1);
    EXPECT_EQ(text, "2 hostGxSetCopyClear(#FF000080, 0xFFFFFF)\n3 hostGxSetCullMode(0)\n");
    hostGxSetZMode(true, HOST_GX_LEQUAL, false);
    EXPECT_NE(std::string(hostGxControlLogText(4, 1)).find("hostGxSetZMode(true, 3, false)"),
              std::string::npos);

    // The log already holds five records, so the next call is dropped and counted. The mirror must
    // still take the new cull mode, because it is kept whether or not there is room for a record.
    hostGxControlSetLogLimit(5);
    hostGxSetCullMode(HOST_GX_CULL_FRONT);
    EXPECT_EQ(hostGxControlCallCount(), 5);
    EXPECT_EQ(hostGxControlDroppedCalls(), 1);
    EXPECT_EQ(M().cullMode, uint32_t{HOST_GX_CULL_FRONT});
    hostGxControlClearLog();
    EXPECT_EQ(hostGxControlCallCount(), 0);
    // The mark stood at record 2, so clearing the log has to leave a count of 0 here too, not a
    // negative one.
    EXPECT_EQ(hostGxControlCallsSinceMark(), 0);
}

// Each logged function, the video interface's included, leaves a record of its own operation with
// the arguments it was given: the operation table, the names and the argument counts line up with
// the functions.
TEST_F(GxTest, EveryCallIsRecordedUnderItsOwnName) {
    HostGxLightObj light{};
    HostGxTexObj texture{};
    HostGxTlutObj tlut{};
    alignas(32) static unsigned char memory[64];
    const float m34[3][4] = {};
    const float m44[4][4] = {};
    // The entries stand in the order of the operation enum, since the loop below expects entry i
    // to log operation i + 1. A new logged function needs its entry at the matching place. The
    // calls run one after another on shared objects and layer state, so a texture or palette is
    // set up by an earlier entry before it is loaded.
    const std::vector<std::pair<std::function<void()>, std::string>> calls = {
        {[&] { hostGxInit(memory, 64); }, "hostGxInit(@, 64)"},
        {[] { hostGxSetViewport(0, 0, 640, 480, 0, 1); }, "hostGxSetViewport(0, 0, 640, 480, 0, 1)"},
        {[] { hostGxDrawDone(); }, "hostGxDrawDone()"},
        {[] { hostGxSetCopyClear(kRed, 7); }, "hostGxSetCopyClear(#FF000080, 0x7)"},
        {[] { hostGxSetPixelFmt(HOST_GX_PF_RGB8_Z24, HOST_GX_ZC_LINEAR); }, "hostGxSetPixelFmt(0, 0)"},
        {[] { hostGxSetDispCopySrc(0, 0, 640, 480); }, "hostGxSetDispCopySrc(0, 0, 640, 480)"},
        {[] { hostGxSetDispCopyDst(640, 480); }, "hostGxSetDispCopyDst(640, 480)"},
        {[&] { hostGxCopyDisp(memory, true); }, "hostGxCopyDisp(@, true)"},
        {[] { hostGxSetCullMode(2); }, "hostGxSetCullMode(2)"},
        {[] { hostGxClearVtxDesc(); }, "hostGxClearVtxDesc()"},
        {[] { hostGxSetColorUpdate(true); }, "hostGxSetColorUpdate(true)"},
        {[] { hostGxSetAlphaUpdate(false); }, "hostGxSetAlphaUpdate(false)"},
        {[] { hostGxSetClipMode(HOST_GX_CLIP_DISABLE); }, "hostGxSetClipMode(1)"},
        {[&] { hostGxSetProjection(m44, HOST_GX_ORTHOGRAPHIC); },
         "hostGxSetProjection(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1)"},
        {[&] { hostGxLoadPosMtxImm(m34, 0); }, "hostGxLoadPosMtxImm(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"},
        {[&] { hostGxLoadNrmMtxImm(m34, 0); }, "hostGxLoadNrmMtxImm(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"},
        {[] { hostGxSetCurrentMtx(0); }, "hostGxSetCurrentMtx(0)"},
        {[&] { hostGxLoadTexMtxImm(m34, 1, HOST_GX_MTX2x4); },
         "hostGxLoadTexMtxImm(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1)"},
        {[] { hostGxSetScissor(1, 2, 3, 4); }, "hostGxSetScissor(1, 2, 3, 4)"},
        {[&] { hostGxInitLightAttn(&light, 0, 0, 1, 5, 0, -4); },
         "hostGxInitLightAttn(@, 0, 0, 1, 5, 0, -4)"},
        {[&] { hostGxInitLightColor(&light, kRed); }, "hostGxInitLightColor(@, #FF000080)"},
        {[&] { hostGxInitLightPos(&light, 1, 2, 3); }, "hostGxInitLightPos(@, 1, 2, 3)"},
        {[&] { hostGxInitLightDir(&light, 0, 0, 1); }, "hostGxInitLightDir(@, 0, 0, 1)"},
        {[&] { hostGxInitSpecularDir(&light, 0, 1, 0); }, "hostGxInitSpecularDir(@, 0, 1, 0)"},
        {[&] { hostGxLoadLightObjImm(&light, HOST_GX_LIGHT4); }, "hostGxLoadLightObjImm(@, 0x10)"},
        {[] { hostGxSetZMode(true, 3, true); }, "hostGxSetZMode(true, 3, true)"},
        {[] { hostGxSetAlphaCompare(4, 127, HOST_GX_AOP_OR, 0, 0); },
         "hostGxSetAlphaCompare(4, 127, 1, 0, 0)"},
        {[] { hostGxSetFog(HOST_GX_FOG_LIN, 1, 2, 3, 4, kRed); }, "hostGxSetFog(2, 1, 2, 3, 4, #FF000080)"},
        {[] { hostGxSetFogRangeAdj(false, 0, nullptr); }, "hostGxSetFogRangeAdj(false, 0)"},
        {[] { hostGxSetVtxAttrFmt(0, 9, 1, 4, 0); }, "hostGxSetVtxAttrFmt(0, 9, 1, 4, 0)"},
        {[] { hostGxSetVtxDesc(9, 1); }, "hostGxSetVtxDesc(9, 1)"},
        {[&] { hostGxSetArray(9, memory, 12); }, "hostGxSetArray(@, 9, 12)"},
        {[] { hostGxBegin(HOST_GX_TRIANGLES, 0, 1); }, "hostGxBegin(0x90, 0, 1)"},
        {[] { hostGxWriteU8(1); }, "hostGxWriteU8(0x1)"},
        {[] { hostGxWriteU16(2); }, "hostGxWriteU16(0x2)"},
        {[] { hostGxWriteU32(3); }, "hostGxWriteU32(0x3)"},
        {[] { hostGxWriteF32(0.5f); }, "hostGxWriteF32(0.5)"},
        {[&] { hostGxCallDisplayList(memory, 0); }, "hostGxCallDisplayList(@, 0)"},
        {[] { hostGxInvalidateVtxCache(); }, "hostGxInvalidateVtxCache()"},
        {[&] { hostGxInitTexObj(&texture, memory, 4, 4, HOST_GX_TF_RGBA8, 1, 0, false); },
         "hostGxInitTexObj(@, @, 4, 4, 6, 1, 0, false)"},
        {[&] { hostGxInitTexObjCI(&texture, memory, 8, 8, HOST_GX_TF_C8, 1, 1, false, 2); },
         "hostGxInitTexObjCI(@, @, 8, 8, 9, 1, 1, false, 2)"},
        {[&] {
             hostGxInitTexObjLOD(&texture, HOST_GX_LIN_MIP_LIN, HOST_GX_LINEAR, 0, 3, -0.5f, true, true, 0);
         },
         "hostGxInitTexObjLOD(@, 5, 1, 0, 3, -0.5, true, true, 0)"},
        {[&] { hostGxInitTlutObj(&tlut, memory, HOST_GX_TL_RGB5A3, 16); }, "hostGxInitTlutObj(@, @, 2, 16)"},
        {[&] { hostGxLoadTlut(&tlut, 1); }, "hostGxLoadTlut(@, 1)"},
        {[&] { hostGxLoadTexObj(&texture, 1); }, "hostGxLoadTexObj(@, 1)"},
        {[] { hostGxInvalidateTexAll(); }, "hostGxInvalidateTexAll()"},
        {[] { hostGxSetTevOrder(0, 0, 0, HOST_GX_COLOR0A0); }, "hostGxSetTevOrder(0, 0, 0, 4)"},
        {[] { hostGxSetTevColorOp(0, 0, 0, 0, true, 0); }, "hostGxSetTevColorOp(0, 0, 0, 0, true, 0)"},
        {[] { hostGxSetTevColorIn(0, 15, 15, 15, 10); }, "hostGxSetTevColorIn(0, 15, 15, 15, 10)"},
        {[] { hostGxSetTevAlphaOp(1, 14, 0, 0, false, 0); }, "hostGxSetTevAlphaOp(1, 14, 0, 0, false, 0)"},
        {[] { hostGxSetTevAlphaIn(1, 4, 7, 1, 7); }, "hostGxSetTevAlphaIn(1, 4, 7, 1, 7)"},
        {[] { hostGxSetTevKColorSel(0, 12); }, "hostGxSetTevKColorSel(0, 12)"},
        {[] { hostGxSetTevKAlphaSel(0, 28); }, "hostGxSetTevKAlphaSel(0, 28)"},
        {[] { hostGxSetTevSwapMode(0, 0, 0); }, "hostGxSetTevSwapMode(0, 0, 0)"},
        {[] { hostGxSetChanAmbColor(HOST_GX_COLOR0A0, kRed); }, "hostGxSetChanAmbColor(4, #FF000080)"},
        {[] { hostGxSetChanMatColor(HOST_GX_COLOR1, kRed); }, "hostGxSetChanMatColor(1, #FF000080)"},
        {[] { hostGxSetChanCtrl(HOST_GX_COLOR0, true, 0, 1, 0x0F, 2, 1); },
         "hostGxSetChanCtrl(0, true, 0, 1, 0xF, 2, 1)"},
        {[] { hostGxSetBlendMode(1, 4, 5, 3); }, "hostGxSetBlendMode(1, 4, 5, 3)"},
        {[] { hostGxSetNumChans(2); }, "hostGxSetNumChans(2)"},
        {[] { hostGxSetNumTevStages(3); }, "hostGxSetNumTevStages(3)"},
        {[] { hostGxSetNumTexGens(1); }, "hostGxSetNumTexGens(1)"},
        {[] { hostGxSetTexCoordGen2(0, 1, 12, 10, false, 20); },
         "hostGxSetTexCoordGen2(0, 1, 12, 10, false, 20)"},
        {[] { hostGxSetZCompLoc(true); }, "hostGxSetZCompLoc(true)"},
        {[] { hostGxSetTevColor(HOST_GX_TEVREG0, kRed); }, "hostGxSetTevColor(1, #FF000080)"},
        {[] { hostGxSetTexCopySrc(0, 0, 64, 32); }, "hostGxSetTexCopySrc(0, 0, 64, 32)"},
        {[] { hostGxSetTexCopyDst(64, 32, HOST_GX_TF_Z24X8, false); },
         "hostGxSetTexCopyDst(64, 32, 0x16, false)"},
        {[&] { hostGxCopyTex(memory, false); }, "hostGxCopyTex(@, false)"},
        {[] { hostGxPixModeSync(); }, "hostGxPixModeSync()"},
        {[] { hostGxSetDrawSync(9); }, "hostGxSetDrawSync(9)"},
        {[] { hostGxSetDrawSyncCallback(OnToken); }, "hostGxSetDrawSyncCallback(@)"},
        {[&] { hostGxRedirectWriteGatherPipe(memory); }, "hostGxRedirectWriteGatherPipe(@)"},
        {[] { hostGxRestoreWriteGatherPipe(); }, "hostGxRestoreWriteGatherPipe()"},
        {[&] { hostGxWriteBytes(memory, 8); }, "hostGxWriteBytes(@, 8)"},
        {[] { hostViInit(); }, "hostViInit()"},
        {[] { hostViConfigure(&hostViPal528IntDf); }, "hostViConfigure(@, 1, 528)"},
        {[] { hostViSetBlack(true); }, "hostViSetBlack(true)"},
        {[&] { hostViSetNextFrameBuffer(memory); }, "hostViSetNextFrameBuffer(@)"},
        {[] { hostViFlush(); }, "hostViFlush()"},
        {[] { hostViWaitForRetrace(); }, "hostViWaitForRetrace()"},
    };
    // HOST_GX_OP_NONE has no function, so the table is one shorter than the enum. An operation
    // added without an entry stops the test here, before the loop.
    ASSERT_EQ(calls.size(), size_t{HOST_GX_OP_COUNT - 1});
    for (size_t i = 0; i < calls.size(); ++i) {
        const int at = hostGxControlCallCount();
        calls[i].first();
        // Exactly one record per call: a function that went through another logged function would
        // leave two and shift what follows. This is an assertion because the text check below
        // reads the record at this index.
        ASSERT_EQ(hostGxControlCallCount(), at + 1) << calls[i].second;
        EXPECT_EQ(hostGxControlCall(at).op, static_cast<HostGxOp>(i + 1)) << calls[i].second;
        // Pointers print as addresses: compare the text with each address cut down to "@".
        std::string text = hostGxControlLogText(at, 1);
        // The search resumes just after the "@" that was kept, so calls with two pointers have
        // both shortened.
        for (size_t p = text.find('@'); p != std::string::npos; p = text.find('@', p + 1)) {
            // The address runs up to the next comma or closing bracket, which stays: "@" plus
            // digits followed by ", 64)" becomes "@, 64)".
            size_t e = p + 1;
            while (e < text.size() && text[e] != ',' && text[e] != ')') ++e;
            text.erase(p + 1, e - p - 1);
        }
        EXPECT_EQ(text, std::to_string(at) + " " + calls[i].second + "\n");
    }
    // An entry of the table installed OnToken. It is taken out again so that it does not stay
    // registered once the test is over.
    hostGxSetDrawSyncCallback(nullptr);
}

// The model-view load leaves the records, drops and mirror of its three calls made one by one,
// also when the call limit leaves room for only some of them, for a missing matrix, and after
// logs long enough for the log to grow under it.
TEST_F(GxTest, AModelViewLoadIsLoggedAsItsThreeCalls) {
    // The negative zero is there for the bitwise comparisons below: == would let it pass as plain
    // zero, while memcmp tells the two apart.
    const float m[3][4] = {{1, -0.0f, 3, 4}, {5, 6, -7, 8}, {9, 10, 11, -12.5f}};
    // What one run leaves behind, copied out because the next run resets the layer and overwrites
    // the log and the mirror.
    struct Logged {
        std::vector<HostGxCall> calls;
        int dropped;
        float pos[3][4], nrm[3][4];
        uint32_t current;
    };
    // Fills the log with a number of filler records, then loads a matrix either through the
    // combined call or through the three separate ones, and returns the outcome. The position,
    // normal, current order of the separate calls is the order the combined call has to reproduce.
    auto run = [](int before, int room, const float (*matrix)[4], bool together) {
        hostGxControlReset();
        hostGxControlSetLogging(true);
        for (int i = 0; i < before; ++i) hostGxSetCullMode(HOST_GX_CULL_BACK);
        // Set after the filler, so room counts the records still free for the load. With room 2
        // the position and normal records fit and the third is dropped; with room 0 all three are
        // dropped.
        hostGxControlSetLogLimit(before + room);
        if (together) {
            hostGxLoadModelViewImm(matrix, HOST_GX_PNMTX0 + 3);
        } else {
            hostGxLoadPosMtxImm(matrix, HOST_GX_PNMTX0 + 3);
            hostGxLoadNrmMtxImm(matrix, HOST_GX_PNMTX0 + 3);
            hostGxSetCurrentMtx(HOST_GX_PNMTX0 + 3);
        }
        const HostGxState& mirror = *hostGxControlState();
        Logged l{{}, hostGxControlDroppedCalls(), {}, {}, mirror.currentMtx};
        std::memcpy(l.pos, mirror.posMtx[3], sizeof l.pos);
        std::memcpy(l.nrm, mirror.nrmMtx[3], sizeof l.nrm);
        for (int i = 0; i < hostGxControlCallCount(); ++i) l.calls.push_back(hostGxControlCall(i));
        return l;
    };
    struct Case {
        int before, room;
    };
    // The small cases cut the load after three, two, one and no records. The large ones place it
    // across a power of two: after 16382 records the load takes 16382, 16383 and 16384, so two of
    // its records lie below 16384 and one at it, while after 16383 the split is one and two. The
    // last two cases do the same around 32768, the final one with room for exactly three.
    const Case cases[] = {{1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}, {16382, 4}, {16383, 4}, {32766, 4}, {32767, 3}};
    // The cast gives the null matrix the same type as &m[0], without which the list's element type
    // could not be deduced.
    for (const float (*matrix)[4] : {&m[0], static_cast<const float (*)[4]>(nullptr)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.before << " calls before, room " << c.room << (matrix ? "" : ", no matrix"));
            const Logged one = run(c.before, c.room, matrix, false), together = run(c.before, c.room, matrix, true);
            ASSERT_EQ(together.calls.size(), one.calls.size());
            // The filler is made the same way in both runs, so comparing starts at the first
            // record of the load.
            for (size_t i = c.before; i < one.calls.size(); ++i) {
                EXPECT_EQ(together.calls[i].op, one.calls[i].op);
                // Compares the whole argument array, so slots beyond the used count must agree as
                // well as the values themselves.
                EXPECT_EQ(std::memcmp(together.calls[i].arg, one.calls[i].arg, sizeof one.calls[i].arg), 0) << i;
            }
            EXPECT_EQ(together.dropped, one.dropped);
            EXPECT_EQ(std::memcmp(together.pos, one.pos, sizeof one.pos), 0);
            EXPECT_EQ(std::memcmp(together.nrm, one.nrm, sizeof one.nrm), 0);
            EXPECT_EQ(together.current, one.current);
        }
    }
}

// Model-view loads back to back and between other records, over logs that grow and call limits
// that cut a load short (also a limit lowered, and the log cleared, right after loads back to
// back), read back through every accessor of the log exactly as the same calls made one by one.
TEST_F(GxTest, ModelViewLoadsReadBackAsTheirCallsThroughEveryAccessor) {
    // Everything one run can read back from the log, collected through each accessor separately,
    // as an accessor could treat a combined load differently from its neighbours.
    struct Read {
        std::vector<HostGxCall> calls, sinceMark;
        std::vector<std::vector<int>> found;
        std::vector<int> counted;
        std::string text;
        int dropped;
    };
    // The three operations a load is made of, which also occur outside loads in the script, and
    // two that never belong to one.
    const HostGxOp ops[] = {HOST_GX_OP_LOAD_POS_MTX_IMM, HOST_GX_OP_LOAD_NRM_MTX_IMM,
                            HOST_GX_OP_SET_CURRENT_MTX, HOST_GX_OP_SET_CULL_MODE, HOST_GX_OP_INIT_TEX_OBJ};
    // Their addresses go into the records and the log text, so both runs have to use the same
    // objects for the comparison to hold.
    static HostGxTexObj texture;
    static uint8_t image[32];
    // A step makes 3 + 3 records for its two loads and 4 for the single calls after them, so step
    // k starts at record 10 * k. The limits and the starting record for counting depend on this;
    // change it together with the calls in the loop.
    constexpr int kSteps = 4000, kRecordsPerStep = 10, kMarkStep = 1500;
    // Plays the script once and reads the log back. With tail set, the long loop is skipped and a
    // short sequence of loads around a lowered limit, a mark and a clear takes its place.
    auto run = [&](int limit, bool together, bool tail = false) {
        hostGxControlReset();
        hostGxControlSetLogging(true);
        hostGxControlSetLogLimit(limit);
        auto load = [&](const float(*m)[4], uint32_t id) {
            if (together) {
                hostGxLoadModelViewImm(m, id);
            } else {
                hostGxLoadPosMtxImm(m, id);
                hostGxLoadNrmMtxImm(m, id);
                hostGxSetCurrentMtx(id);
            }
        };
        for (int k = 0; k < (tail ? 0 : kSteps); ++k) {
            float a[3][4], b[3][4];
            for (int i = 0; i < 12; ++i) {
                // Elements differ within a step and from step to step, so a record read back from
                // the wrong place shows up. For k = 1 the first row is 12, -6.5, 14, -7.5, and b
                // is its negation.
                a[i / 4][i % 4] = static_cast<float>(k * 12 + i) * (i % 2 ? -0.5f : 1.0f);
                b[i / 4][i % 4] = -a[i / 4][i % 4];
            }
            load(a, HOST_GX_PNMTX0 + 3 * static_cast<uint32_t>(k % 4));
            // Marks between the two loads of the step, at record 15003, so that reading since the
            // mark must start exactly where the second of two adjacent loads begins.
            if (k == kMarkStep) hostGxControlMark();
            // The id is the step number itself, up to 3999, so records have to give back the id as
            // it was passed and not just the usual matrix slots.
            load(b, static_cast<uint32_t>(k));
            hostGxSetCullMode(static_cast<uint32_t>(k % 3));
            // The image address moves by a byte per step and the last argument alternates, so both
            // the pointers and the flags of ordinary records vary between loads.
            hostGxInitTexObj(&texture, image + k % 32, 8, 8, HOST_GX_TF_RGBA8, 0, 0, k % 2 == 0);
            // Parts of a load on their own: a lone current matrix, then a lone position matrix
            // straight before the next step's load. They must read back as single records and not
            // be taken for part of one.
            hostGxSetCurrentMtx(HOST_GX_PNMTX0);
            hostGxLoadPosMtxImm(b, HOST_GX_PNMTX0 + 6);
        }
        if (tail) {
            const float m[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
            for (uint32_t id = 0; id < 5; ++id) load(m, id);
            // Five loads have left 15 records, so the limit becomes 17. The next load keeps its
            // position and normal records and loses the current matrix one, which is the single
            // drop expected at the end.
            hostGxControlSetLogLimit(hostGxControlCallCount() + 2);
            load(m, 5);
            // With the limit raised again, the next load must be recorded whole after the one cut
            // short, as records 17 to 19. The mark then falls at 20, right between two loads.
            hostGxControlSetLogLimit(1 << 20);
            load(m, 6);
            hostGxControlMark();
            load(m, 7);
        }
        Read r;
        for (int i = 0; i < hostGxControlCallCount(); ++i) r.calls.push_back(hostGxControlCall(i));
        for (int i = 0; i < hostGxControlCallsSinceMark(); ++i)
            r.sinceMark.push_back(hostGxControlCallSinceMark(i));
        for (const HostGxOp op : ops) {
            r.found.emplace_back();
            // Each search starts one past the last hit, which collects every index of the
            // operation until -1 ends the loop.
            for (int i = hostGxControlFind(op, 0); i >= 0; i = hostGxControlFind(op, i + 1))
                r.found.back().push_back(i);
            // Counting starts at record 15000, the first of the marked step, three records before
            // the mark.
            r.counted.push_back(hostGxControlCountOp(op, kMarkStep * kRecordsPerStep));
        }
        r.text = hostGxControlLogText(0, -1);
        r.dropped = hostGxControlDroppedCalls();
        if (tail) {
            // Loads back to back again after a cleared log.
            const float m[3][4] = {{-1, -2, -3, -4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
            // The records made after the clear are added to those read before it, so the one list
            // covers both logs. The count since the mark and the drops were read earlier and
            // describe the log before the clear.
            hostGxControlClearLog();
            load(m, 8);
            load(m, 9);
            for (int i = 0; i < hostGxControlCallCount(); ++i) r.calls.push_back(hostGxControlCall(i));
            r.text += hostGxControlLogText(0, -1);
        }
        return r;
    };
    // Returns nothing, as ASSERT_EQ requires, and stops at the first difference: with up to 40000
    // records, one early slip would otherwise report thousands of failures.
    auto same = [](const std::vector<HostGxCall>& x, const std::vector<HostGxCall>& y) {
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].op != y[i].op || x[i].count != y[i].count || x[i].object != y[i].object ||
                x[i].memory != y[i].memory || std::memcmp(x[i].arg, y[i].arg, sizeof x[i].arg) != 0) {
                ADD_FAILURE() << "first difference at record " << i << ": " << hostGxControlOpName(x[i].op)
                              << " against " << hostGxControlOpName(y[i].op);
                return;
            }
    };
    // Unlimited, then limits that end the log after one or two records of either load of a step.
    const int base = 3000 * kRecordsPerStep;
    // Step 3000 starts at record 30000. A limit of base + 1 or base + 2 ends inside its first
    // load; base + 4 and base + 5 hold that load whole and end inside the second.
    for (const int limit : {1 << 20, base + 1, base + 2, base + 4, base + 5}) {
        SCOPED_TRACE(limit);
        const Read one = run(limit, false), together = run(limit, true);
        // The full script makes 40000 records, fewer than the first limit, so that run is complete
        // and the others end at their limit. This checks the reference itself, since two equally
        // wrong logs would still match.
        ASSERT_EQ(one.calls.size(), size_t(std::min(limit, kSteps * kRecordsPerStep)));
        same(together.calls, one.calls);
        same(together.sinceMark, one.sinceMark);
        EXPECT_EQ(together.found, one.found);
        EXPECT_EQ(together.counted, one.counted);
        EXPECT_EQ(together.text, one.text);
        EXPECT_EQ(together.dropped, one.dropped);
    }
    const Read one = run(1 << 20, false, true), together = run(1 << 20, true, true);
    // Five whole loads, the two records of the cut one, the load after the limit was raised, the
    // load after the mark, and the six records made after the clear: 29 in all.
    ASSERT_EQ(one.calls.size(), 5 * 3 + 2 + 3 + 3 + 6u);
    same(together.calls, one.calls);
    same(together.sinceMark, one.sinceMark);
    EXPECT_EQ(together.text, one.text);
    EXPECT_EQ(together.dropped, 1);
    EXPECT_EQ(together.dropped, one.dropped);
}

// There is no call to end a primitive: it closes when the declared number of vertices has arrived,
// counted from the bytes written against the descriptor's vertex size. The cases below cover
// completion, a primitive cut by another command, writes with nothing open and a vertex that does
// not fit.
TEST_F(GxTest, PortWritesCompleteVerticesAndPrimitives) {
    DescribePositionColour();
    hostGxBegin(HOST_GX_TRIANGLES, HOST_GX_VTXFMT0, 6);
    EXPECT_EQ(M().current.vertexBytes, 16u);
    // Five of six vertices leave the primitive open; the sixth closes it and only then does it
    // count as a primitive.
    for (int i = 0; i < 5; ++i) WriteVertex(static_cast<float>(i));
    EXPECT_TRUE(M().current.open);
    EXPECT_EQ(M().current.vertices, 5u);
    WriteVertex(5);
    EXPECT_FALSE(M().current.open);
    EXPECT_EQ(M().primitives, 1);
    EXPECT_EQ(M().vertices, 6);

    // Declared 4, written 3: the next command cuts the primitive short.
    hostGxBegin(HOST_GX_TRIANGLESTRIP, HOST_GX_VTXFMT0, 4);
    for (int i = 0; i < 3; ++i) WriteVertex(0);
    hostGxSetCullMode(HOST_GX_CULL_NONE);
    EXPECT_EQ(M().incompletePrimitives, 1);
    EXPECT_EQ(M().primitives, 1);
    // One vertex is four port writes, and each is counted as a stray.
    WriteVertex(0);  // nothing is open
    EXPECT_EQ(M().strayWrites, 4);

    // A writer whose vertex is larger than the descriptor's cuts the primitive at once.
    hostGxBegin(HOST_GX_POINTS, HOST_GX_VTXFMT0, 2);
    // The vertex is 16 bytes. Three floats and a 16-bit value bring it to 14, and the next float
    // would end at 18, across the vertex boundary, so the primitive is cut without waiting for
    // another command.
    for (int i = 0; i < 3; ++i) hostGxWriteF32(0);
    hostGxWriteU16(0);
    hostGxWriteF32(0);
    EXPECT_EQ(M().incompletePrimitives, 2);
    EXPECT_FALSE(M().current.open);

    // Normal-binormal-tangent and two texture sets, as the immediate stream describes them.
    hostGxClearVtxDesc();
    hostGxSetVtxDesc(HOST_GX_VA_POS, HOST_GX_DIRECT);
    hostGxSetVtxDesc(HOST_GX_VA_NBT, HOST_GX_DIRECT);
    hostGxSetVtxAttrFmt(0, HOST_GX_VA_NBT, HOST_GX_NRM_NBT, HOST_GX_F32, 0);
    hostGxSetVtxDesc(HOST_GX_VA_TEX0, HOST_GX_DIRECT);
    hostGxSetVtxAttrFmt(0, HOST_GX_VA_TEX0, HOST_GX_TEX_ST, HOST_GX_F32, 0);
    hostGxSetVtxDesc(HOST_GX_VA_TEX0 + 1, HOST_GX_INDEX8);
    hostGxBegin(HOST_GX_LINES, HOST_GX_VTXFMT0, 2);
    // Position takes 12 bytes, normal, binormal and tangent nine floats or 36, the first texture
    // coordinate two floats or 8, and the second a single byte because it is an 8-bit index,
    // whatever its format.
    EXPECT_EQ(M().current.vertexBytes, 12u + 36u + 8u + 1u);
    // A colour type the layer cannot size leaves the vertex undescribed.
    hostGxSetVtxDesc(HOST_GX_VA_CLR0, HOST_GX_DIRECT);
    hostGxSetVtxAttrFmt(0, HOST_GX_VA_CLR0, HOST_GX_CLR_RGBA, 99, 0);
    hostGxBegin(HOST_GX_LINES, HOST_GX_VTXFMT0, 2);
    // An undescribed vertex is reported as size 0 and not as the sum of the attributes that are
    // known.
    EXPECT_EQ(M().current.vertexBytes, 0u);
}

// Runs one list three times with small changes. The counters are never reset in between, so the
// final number of primitives also shows which draws ran before a bad command.
TEST_F(GxTest, DisplayListsRunTheirDrawsAndStopAtAnythingElse) {
    // Position and colour by 8-bit index: two bytes a vertex.
    hostGxClearVtxDesc();
    hostGxSetVtxDesc(HOST_GX_VA_POS, HOST_GX_INDEX8);
    hostGxSetVtxDesc(HOST_GX_VA_CLR0, HOST_GX_INDEX8);
    alignas(32) unsigned char list[64] = {};
    list[0] = HOST_GX_NOP;
    // A draw command is the primitive type combined with the vertex format, followed by a
    // big-endian 16-bit vertex count and then the vertices.
    list[1] = HOST_GX_TRIANGLES | HOST_GX_VTXFMT0;
    WriteBE16(list + 2, 3);
    // Gives the three vertices the index pairs 0,0, 1,1 and 2,2 in bytes 4 to 9, so the next
    // command falls at byte 10.
    for (int i = 0; i < 6; ++i) list[4 + i] = static_cast<unsigned char>(i / 2);
    list[10] = HOST_GX_LINES;
    // The two line vertices are bytes 13 to 16, left at zero as index 0. The zeros from there to
    // the end of the list are passed over and do not make it bad.
    WriteBE16(list + 11, 2);
    hostGxCallDisplayList(list, sizeof list);
    EXPECT_EQ(M().displayLists, 1);
    EXPECT_EQ(M().badDisplayLists, 0);
    EXPECT_EQ(M().primitives, 2);
    EXPECT_EQ(M().vertices, 5);

    // Placed after both draws, so they still run and bring the primitives to 4 before the list is
    // given up.
    list[40] = 0x61;  // not a no-operation or a draw
    hostGxCallDisplayList(list, sizeof list);
    EXPECT_EQ(M().badDisplayLists, 1);
    list[40] = 0;
    // At two bytes a vertex, 200 vertices need 400 bytes of a 64-byte list. The line draw is not
    // run, but the triangle before it is, which makes the fifth primitive.
    WriteBE16(list + 11, 200);  // runs past the end
    hostGxCallDisplayList(list, sizeof list);
    EXPECT_EQ(M().badDisplayLists, 2);
    EXPECT_EQ(M().primitives, 5);
}

// Values are packed with no alignment: the float at 0, the 16-bit value at 4, the byte at 6, the
// word at 7 and the two raw bytes at 11, 13 bytes in total. Redirected writes are not strays, even
// though no primitive is open.
TEST_F(GxTest, RedirectedWritesGoIntoMemoryBigEndian) {
    alignas(32) unsigned char ring[32] = {};
    hostGxRedirectWriteGatherPipe(ring);
    hostGxWriteF32(1.0f);
    hostGxWriteU16(0x1234);
    hostGxWriteU8(0xAB);
    hostGxWriteU32(0xCAFEF00D);
    const uint8_t burst[2] = {0x01, 0x02};  // bytes as they stand
    hostGxWriteBytes(burst, 2);
    hostGxRestoreWriteGatherPipe();
    // Must leave byte 13 of the ring untouched and count as the one stray write.
    hostGxWriteU8(0xFF);  // back to the FIFO, with nothing open
    EXPECT_EQ(ReadBE32(ring), 0x3F800000u);
    EXPECT_EQ(ReadBE16(ring + 4), 0x1234u);
    EXPECT_EQ(ring[6], 0xAB);
    EXPECT_EQ(ReadBE32(ring + 7), 0xCAFEF00Du);
    EXPECT_EQ(ReadBE16(ring + 11), 0x0102u);
    EXPECT_EQ(ring[13], 0);
    EXPECT_EQ(M().redirectBytes, 13u);
    EXPECT_EQ(M().strayWrites, 1);
    EXPECT_EQ(M().primitives, 0);
}

TEST_F(GxTest, ValuesWrittenAtOnceAreTheWritesOneByOne) {
    // Vertices of position and colour (four values, the colour a word), each script run once value
    // by value, once through hostGxWriteValues a burst at a time and once through
    // hostGxWriteVertices all bursts at once, with the log on and off: the same log, counts and
    // redirected bytes. Scripts: whole vertices; more than the primitive holds; a value written
    // first so that each burst straddles two vertices; bursts with no primitive open; bursts into
    // the redirected pipe.
    const auto value = [](int i) {
        const float f = static_cast<float>(i) + 0.25f;
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return i % 4 == 3 ? 0x20406080u + static_cast<uint32_t>(i) : bits;
    };
    struct Script {
        const char* name;
        int lead;    // values written one by one before the bursts
        int bursts;  // of four values
        bool open, redirect;
    } scripts[] = {
        {"whole", 0, 3, true, false},
        {"past the end", 0, 5, true, false},
        {"straddling", 1, 3, true, false},
        {"none open", 0, 2, false, false},
        {"redirected", 0, 2, true, true},
    };
    struct Outcome {
        std::string log;
        int primitives, incomplete, strays;
        uint32_t vertices, redirected;
        uint8_t ring[64];
        bool operator==(const Outcome& o) const {
            return log == o.log && primitives == o.primitives && incomplete == o.incomplete && strays == o.strays &&
                   vertices == o.vertices && redirected == o.redirected && std::memcmp(ring, o.ring, sizeof ring) == 0;
        }
    };
    // Each script is played three ways: way 0 value by value as the reference, way 1 a burst at a
    // time, way 2 all bursts in one call.
    for (const Script& script : scripts)
        for (bool logging : {true, false}) {
            Outcome got[3];
            for (int way = 0; way < 3; ++way) {
                hostGxControlReset();
                hostGxControlSetLogging(logging);
                // A fresh ring for each way, so that bytes from an earlier one cannot hide a
                // missing write.
                alignas(32) uint8_t ring[64] = {};
                DescribePositionColour();
                if (script.open) hostGxBegin(HOST_GX_TRIANGLES, HOST_GX_VTXFMT0, 3);
                if (script.redirect) hostGxRedirectWriteGatherPipe(ring);
                // Taken after the setup calls, so the text compared holds the writes alone.
                const int mark = hostGxControlMark();
                int next = 0;
                // The lead is at most one value, a position float, which is why writing it as a
                // float is enough.
                for (; next < script.lead; ++next) hostGxWriteF32(std::bit_cast<float>(value(next)));
                std::vector<uint32_t> all;
                uint32_t words = 0;
                for (int b = 0; b < script.bursts; ++b) {
                    uint8_t burst[16];
                    words = 0;
                    for (int k = 0; k < 4; ++k, ++next) {
                        // hostGxWriteValues gets the burst as big-endian bytes, while
                        // hostGxWriteVertices gets the same values as words in host order.
                        WriteBE32(burst + 4 * k, value(next));
                        all.push_back(value(next));
                        // Bit k marks value k of the burst as a word, so it is logged as
                        // hostGxWriteU32 and not as a float. With no lead the colour is the fourth
                        // value and the mask is 8; with a lead of one it is the third and the mask
                        // is 4.
                        if (next % 4 == 3) words |= 1u << k;
                        if (way == 0) {
                            if (next % 4 == 3) hostGxWriteU32(value(next));
                            else hostGxWriteF32(std::bit_cast<float>(value(next)));
                        }
                    }
                    if (way == 1) hostGxWriteValues(burst, 4, words);
                }
                // The last burst's mask serves for all of them: bursts are four values long, the
                // same as the vertex, so the colour sits at the same place in each.
                if (way == 2) hostGxWriteVertices(all.data(), static_cast<uint32_t>(script.bursts), 4, words);
                if (script.redirect) hostGxRestoreWriteGatherPipe();
                Outcome& o = got[way];
                o.log = hostGxControlLogText(mark, hostGxControlCallCount() - mark);
                o.primitives = M().primitives;
                o.incomplete = M().incompletePrimitives;
                o.strays = M().strayWrites;
                o.vertices = M().vertices;
                o.redirected = M().redirectBytes;
                std::memcpy(o.ring, ring, sizeof ring);
            }
            for (int way = 1; way < 3; ++way)
                EXPECT_TRUE(got[0] == got[way]) << script.name << (logging ? " logged" : "") << " way " << way
                                                << "\n" << got[0].log << "\n" << got[way].log;
            if (logging) {
                // Value 3 is written in every script, so this makes sure that the logs compared
                // above are not merely both empty.
                EXPECT_NE(got[0].log.find("hostGxWriteU32(0x20406083)"), std::string::npos) << script.name;
            }
        }
    // Left by the last script, the redirected one: two bursts of 16 bytes.
    EXPECT_EQ(M().redirectBytes, 32u);
}

// A token is only queued when it is sent. The callback runs later, at a delivery point, and only
// while interrupts are on.
TEST_F(GxTest, DrawSyncTokensReachTheCallbackAtDeliveryPointsInOrder) {
    g_Tokens.clear();
    EXPECT_EQ(hostGxSetDrawSyncCallback(OnToken), nullptr);
    hostGxSetDrawSync(10);
    hostGxSetDrawSync(20);
    EXPECT_TRUE(g_Tokens.empty());  // never inside the call
    // The mirror has the token last sent, while lastDeliveredToken follows the callback; between
    // sending and delivery the two differ.
    EXPECT_EQ(M().drawSyncToken, 20);
    hostGxDrawDone();  // a delivery point
    EXPECT_EQ(g_Tokens, (std::vector<uint16_t>{10, 20}));
    EXPECT_EQ(M().drawSyncsDelivered, 2);
    EXPECT_EQ(M().lastDeliveredToken, 20);

    hostGxSetDrawSync(30);
    const bool was = hostOsDisableInterrupts();
    hostGxDrawDone();  // interrupts off: nothing is delivered yet
    EXPECT_EQ(g_Tokens.size(), 2u);
    // Turning interrupts back on is itself a delivery point, so token 30 arrives here with no
    // further graphics call.
    hostOsRestoreInterrupts(was);
    EXPECT_EQ(g_Tokens.back(), 30);
    // Setting a callback returns the one it replaces.
    EXPECT_EQ(hostGxSetDrawSyncCallback(nullptr), OnToken);
    EXPECT_EQ(M().drawDones, 2);
}

// A held token is one the processor has not reached yet. Releasing it makes it reached, and a
// delivery point then reports it, so tokens arrive in the order they were reached, which need not
// be the order they were sent.
TEST_F(GxTest, HeldDrawSyncsWaitUntilReleasedOrTheProcessorIsIdle) {
    g_Tokens.clear();
    hostGxSetDrawSyncCallback(OnToken);
    hostGxControlHoldDrawSyncs(2);  // the next two only
    for (uint16_t t : {1, 2, 3}) hostGxSetDrawSync(t);
    EXPECT_EQ(hostGxControlPendingDrawSyncs(), 3);
    EXPECT_EQ(hostGxControlHeldDrawSyncs(), 2);
    // Tokens 1 and 2 are held, but 3 was sent after the hold of two was used up and overtakes
    // them.
    hostOsYieldThread();
    EXPECT_EQ(g_Tokens, (std::vector<uint16_t>{3}));
    // Releases the oldest held token, 1, and leaves 2 held.
    hostGxControlReleaseDrawSyncs(1);
    EXPECT_EQ(g_Tokens.size(), 1u);  // reached, reported at the next delivery point
    hostOsControlDeliver();
    EXPECT_EQ(g_Tokens, (std::vector<uint16_t>{3, 1}));

    hostGxControlHoldDrawSyncs(-1);  // every token from now on
    for (uint16_t t : {4, 5}) hostGxSetDrawSync(t);
    hostOsControlDeliver();
    // Token 2 from the first hold, plus 4 and 5.
    EXPECT_EQ(hostGxControlHeldDrawSyncs(), 3);
    hostGxDrawDone();  // idle: every token reached, in the order sent
    EXPECT_EQ(g_Tokens, (std::vector<uint16_t>{3, 1, 2, 4, 5}));
    EXPECT_EQ(hostGxControlPendingDrawSyncs(), 0);
    // Draining for DrawDone released the waiting tokens but did not end the hold, so a new token
    // is held again.
    hostGxSetDrawSync(6);
    EXPECT_EQ(hostGxControlHeldDrawSyncs(), 1);  // still holding
    // Ends holding for tokens sent from now on, but does not release 6. Token 7 is therefore
    // reached as it is sent, 6 only at the release below, and 7 is delivered first.
    hostGxControlHoldDrawSyncs(0);
    hostGxSetDrawSync(7);
    hostGxControlReleaseDrawSyncs(-1);
    hostOsControlDeliver();
    EXPECT_EQ(g_Tokens, (std::vector<uint16_t>{3, 1, 2, 4, 5, 7, 6}));
    hostGxSetDrawSyncCallback(nullptr);
}

TEST_F(GxTest, TextureBufferSizesFollowTheTiles) {
    struct Case {
        uint16_t w, h;
        uint32_t format;
        bool mipmap;
        uint8_t levels;
        uint32_t bytes;
    };
    // Sizes are whole tiles: an RGBA8 tile is 4x4 texels in 64 bytes, so 100x64 is 25 by 16 tiles.
    // Sides are rounded up, which is why 2x2 in C4 still takes a full 32-byte tile. With mipmaps
    // each level is rounded by itself: 64x64, 32x32 and 16x16 in RGBA8 give 16384 + 4096 + 1024.
    const Case cases[] = {
        {256, 256, HOST_GX_TF_RGBA8, false, 1, 262144},
        {64, 64, HOST_GX_TF_CMPR, false, 1, 2048},
        {100, 64, HOST_GX_TF_RGBA8, false, 1, 25 * 16 * 64},
        {8, 4, HOST_GX_TF_I8, true, 3, 32 + 32 + 32},  // 8x4, 4x2, 2x1 each one tile
        {64, 64, HOST_GX_TF_RGBA8, true, 3, 16384 + 4096 + 1024},
        {16, 16, HOST_GX_TF_IA8, false, 1, 512},
        {2, 2, HOST_GX_TF_C4, false, 1, 32},
        {16, 16, 0x7F, false, 1, 0},  // unknown format
    };
    for (const Case& c : cases)
        EXPECT_EQ(hostGxGetTexBufferSize(c.w, c.h, c.format, c.mipmap, c.levels), c.bytes)
            << c.w << "x" << c.h << " format " << c.format;
    EXPECT_EQ(hostGxControlCallCount(), 0);  // a query
}

TEST_F(GxTest, LoadsCopyTheObjectsAndChannelsSplitColourAndAlpha) {
    HostGxLightObj light{};
    hostGxInitLightColor(&light, kRed);
    hostGxInitLightAttn(&light, 1, 0, 0, 0.5f, 0, 0);
    // The light argument is a mask, so one load fills slots 1 and 5 and leaves slot 0 as it was.
    hostGxLoadLightObjImm(&light, HOST_GX_LIGHT1 | HOST_GX_LIGHT5);
    hostGxInitLightColor(&light, HostGxColor{1, 2, 3, 4});  // the loaded copies keep the old colour
    EXPECT_EQ(M().light[1].color.r, 255);
    EXPECT_EQ(M().light[5].distance[0], 0.5f);
    EXPECT_EQ(M().light[0].color.r, 0);
    EXPECT_EQ(M().lightsLoaded, uint32_t{HOST_GX_LIGHT1 | HOST_GX_LIGHT5});

    HostGxTexObj texture{};
    alignas(32) static unsigned char texels[64];
    hostGxInitTexObjCI(&texture, texels, 4, 4, HOST_GX_TF_C8, HOST_GX_REPEAT, HOST_GX_CLAMP, false, 3);
    hostGxLoadTexObj(&texture, HOST_GX_TEXMAP1);
    // Changes the caller's object after the load; the mirror must keep the width it was loaded
    // with.
    texture.width = 99;
    EXPECT_EQ(M().texMap[1].width, 4);
    EXPECT_TRUE(M().texMap[1].palettised);
    EXPECT_EQ(M().texMap[1].tlut, 3u);
    // A mask of loaded maps, so map 1 alone gives 2.
    EXPECT_EQ(M().texMapsLoaded, 2u);

    // The combined channel sets all four components, the alpha channel just the alpha and the
    // colour channel just red, green and blue. The result is therefore 1, 2, 3 with alpha 99: the
    // 77 passed with the colour channel is ignored.
    hostGxSetChanAmbColor(HOST_GX_COLOR0A0, HostGxColor{10, 20, 30, 40});
    hostGxSetChanAmbColor(HOST_GX_ALPHA0, HostGxColor{0, 0, 0, 99});
    hostGxSetChanAmbColor(HOST_GX_COLOR0, HostGxColor{1, 2, 3, 77});
    EXPECT_EQ(M().ambColor[0].r, 1);
    EXPECT_EQ(M().ambColor[0].a, 99);
    hostGxSetChanCtrl(HOST_GX_COLOR1A1, true, HOST_GX_SRC_REG, HOST_GX_SRC_VTX, 0xF0, HOST_GX_DF_CLAMP,
                      HOST_GX_AF_SPEC);
    // The call before set colour and alpha of channel 1 together. Switching off the alpha half
    // must leave the colour half enabled with its lights.
    hostGxSetChanCtrl(HOST_GX_ALPHA1, false, HOST_GX_SRC_REG, HOST_GX_SRC_REG, 0, HOST_GX_DF_NONE,
                      HOST_GX_AF_NONE);
    EXPECT_TRUE(M().channel[HOST_GX_COLOR1].enable);
    EXPECT_EQ(M().channel[HOST_GX_COLOR1].lights, 0xF0u);
    EXPECT_FALSE(M().channel[HOST_GX_ALPHA1].enable);
    EXPECT_FALSE(M().channel[HOST_GX_COLOR0].enable);

    // Both invalidations are also noted in the operating system's cache log, in call order.
    hostGxInvalidateTexAll();
    hostGxInvalidateVtxCache();
    ASSERT_EQ(hostOsControlCacheOpCount(), 2);
    EXPECT_EQ(hostOsControlCacheOp(0).kind, 'T');
    EXPECT_EQ(hostOsControlCacheOp(1).kind, 'V');
}

TEST_F(GxTest, InitRecordsTheFifoAndPutsTheSettingsBack) {
    // Moves the cull mode and the callback off their defaults first, so the checks after
    // hostGxInit show that it put them back.
    hostGxSetCullMode(HOST_GX_CULL_BACK);
    hostGxSetDrawSyncCallback(OnToken);
    alignas(32) static unsigned char fifo[256];
    HostGxFifoObj* obj = hostGxInit(fifo, sizeof fifo);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->base, fifo);
    EXPECT_EQ(obj->size, sizeof fifo);
    EXPECT_EQ(M().fifoBase, fifo);
    EXPECT_EQ(M().inits, 1);
    EXPECT_EQ(M().cullMode, 0u);
    EXPECT_EQ(M().drawSyncCallback, nullptr);
    EXPECT_EQ(hostGxControlCall(hostGxControlCallCount() - 1).object, fifo);
    hostGxInit(fifo, sizeof fifo);
    // The count of inits is carried across hostGxInit, unlike the settings it restores.
    EXPECT_EQ(M().inits, 2);
}
