// Primitive streams and primitive buffers: what reaches the write port and the display lists,
// the buffer layouts, the lock group, memory images with their built-in tables, and the check
// that refuses a list its arrays cannot serve.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "byte_order.h"
#include "console_test.h"
#include "gcPrimBuffer.h"
#include "gcVertexTables.h"
#include "gx_log_lines.h"
#include "mem_image_writer.h"

namespace {

using Lines = std::vector<std::string>;

// Every test here drives the console device and then reads back what it did, from the log of GX
// calls since a mark, from the running counters behind M(), and from the errors() list. Vertices
// travel one of two ways: through a stream between BeginPrims and EndPrims, or into a gcPrimBuffer
// that is created, locked, filled, unlocked and then drawn. Buffer contents are big-endian, so
// expected bytes go through the ReadBE and WriteBE helpers. A mark has to be taken before the
// calls it is meant to cover, and the counters add up within a test.
class PrimTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // The shader is built on the context, so the base SetUp has to run first.
        shader = new TestShader(context);
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the shader goes before the base class takes
        // down what it was built on.
        delete shader;
        ConsoleTest::TearDown();
    }
    // The dynamic_cast turns a buffer of another class into null. The check is an EXPECT because
    // gtest's ASSERT macros need a function returning void. The caller owns the buffer and ends it
    // with Release.
    gcPrimBuffer* NewBuffer() {
        auto* b = dynamic_cast<gcPrimBuffer*>(device->NewPrimBuffer(context));
        EXPECT_NE(b, nullptr);
        return b;
    }
    // The x of every vertex written since `from`, for vertices of `floats` floats.
    static std::vector<float> Xs(int from, int floats) {
        std::vector<float> xs;
        int n = 0;
        for (int i = from; i < hostGxControlCallCount(); ++i) {
            const HostGxCall c = hostGxControlCall(i);
            if (c.op != HOST_GX_OP_WRITE_F32) continue;
            // Counts float writes and keeps the first of each group. With `floats` 3, writes 0, 3
            // and 6 are the x values. Colours are written as U32 and so do not disturb the count,
            // but each float attribute in the format has to be included in `floats`.
            if (n++ % floats == 0) xs.push_back(c.arg[0].f);
        }
        return xs;
    }
    // A buffer from a memory image, built as the geometry loader builds it.
    gcPrimBuffer* Build(const zvtools::MemImage& image, bool attach = true, unsigned int length = 0) {
        // Follows a fixed order: descriptor table, vertex data under Lock, then the index list,
        // whose unlock comes last. `attach` false leaves out the vertex data, and a nonzero
        // `length` declares a size other than the image's own.
        gcPrimBuffer* b = NewBuffer();
        // Create takes a plain char*, so it is given a local copy. The copy ends with this
        // function, while the tests go on asking the buffer for its descriptors.
        std::vector<uint8_t> table = image.descriptors();
        b->Create(static_cast<int>(table.size()), reinterpret_cast<char*>(table.data()));
        mddiPrimBufferStream* w = b->Lock();
        // A refused buffer gives no writer, so a null here is an accepted outcome. The list is
        // still handed over below, and the caller decides through IsRefused whether that was
        // right.
        if (w) {
            EXPECT_TRUE(w->CheckMemImageVersion(gcPrimBuffer::MEM_IMAGE_VERSION));
            if (attach) {
                w->SetMemImageParam(length ? length : static_cast<unsigned int>(image.data().size()));
                // The copy is bounded by the smaller of the two lengths, so a declared length of
                // 1000 for 36 bytes of data does not read past the image.
                if (char* p = w->GetMemImagePtr())
                    std::memcpy(p, image.data().data(),
                                std::min<size_t>(image.data().size(), static_cast<size_t>(w->GetMemImageLength())));
            }
            b->Unlock(w);
        }
        const std::vector<uint8_t> list = image.PaddedList();
        b->SetIndexBufferSize(static_cast<int>(list.size()));
        if (unsigned short* p = b->LockIndexBuffer()) std::memcpy(p, list.data(), list.size());
        // A list starts with an opcode byte and a 16-bit big-endian count, which is why three
        // bytes are needed: the bytes after the opcode, 0 and 3, give 3. The count comes from the
        // list as it stands, so a test that patches it passes the patched value on.
        b->UnlockIndexBuffer(list.size() >= 3 ? ReadBE16(list.data() + 1) : 0);
        return b;
    }

    TestShader* shader = nullptr;
};

}  // namespace

// ---- The immediate stream ----

TEST_F(PrimTest, TheStreamSendsWhatItIsGivenAndPadsWithTheLastVertex) {
    const mddiVector v[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    // Six vertices declared and written: six sent, nothing at EndPrims.
    int mark = hostGxControlMark();
    gcPrimStream* s = context->BeginPrims(shader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, 6);
    for (int i = 0; i < 6; ++i) s->Vertex(&v[i % 2], 0xFF204060u);
    // This total is compared again after EndPrims. Equality means that EndPrims made no port call
    // of any kind, not just no vertex writes.
    const int written = hostGxControlCallsSinceMark();
    context->EndPrims(s);
    EXPECT_EQ(hostGxControlCallsSinceMark(), written);
    // Six vertices of three floats make 18 float writes, and each colour is one 32-bit write.
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_WRITE_F32, mark), 18);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_WRITE_U32, mark), 6);
    // Colour bytes red, green, blue, alpha: 0xFF204060 reaches the port as 20 40 60 FF.
    EXPECT_EQ(hostGxControlCall(hostGxControlFind(HOST_GX_OP_WRITE_U32, mark)).arg[0].u, 0x204060FFu);
    EXPECT_EQ(M().primitives, 1);
    EXPECT_EQ(s->GetEmitted(), 6);

    // Four declared, three written: the third again.
    s = context->BeginPrims(shader, PRIM_TRIANGLE_STRIP, 0, 4);
    // Format 0 has no colour, so the colour argument is not sent. The padding below therefore
    // consists of three floats and nothing else.
    for (int i = 0; i < 3; ++i) s->Vertex(&v[i], 0xFFFFFFFFu);
    // Moving the mark here leaves just the padding in the log: one missing vertex, a repeat of (7,
    // 8, 9).
    mark = hostGxControlMark();
    context->EndPrims(s);
    EXPECT_EQ(GxLogLines(mark), (Lines{"hostGxWriteF32(7)", "hostGxWriteF32(8)", "hostGxWriteF32(9)"}));
    EXPECT_EQ(M().primitives, 2);
    EXPECT_EQ(M().incompletePrimitives, 0);

    // Three declared, four written: the extra vertex goes to the port with nothing open, and
    // EndPrims has nothing to pad.
    s = context->BeginPrims(shader, PRIM_POINTS, 0, 3);
    for (int i = 0; i < 4; ++i) s->Vertex(&v[i], 0xFFFFFFFFu);
    // Remaining is declared minus written and may go negative: 3 - 4 = -1. The fourth vertex's
    // three floats are the three stray writes counted below.
    EXPECT_EQ(s->GetRemaining(), -1);
    mark = hostGxControlMark();
    context->EndPrims(s);
    EXPECT_EQ(hostGxControlCallsSinceMark(), 0);
    EXPECT_EQ(M().strayWrites, 3);
}

// GX needs the vertex count when a primitive begins, so a stream of unknown length is cut into
// primitives of 48. A triangle strip cut that way must repeat its last two vertices at the head of
// the next batch, or the triangles spanning the cut would be lost.
TEST_F(PrimTest, AnOpenEndedStripRunsInBatchesOf48AndCarriesItsLastTwoVertices) {
    const int mark = hostGxControlMark();
    // A declared count of 0 asks for the open-ended form.
    gcPrimStream* s = context->BeginPrims(shader, PRIM_TRIANGLE_STRIP, 0, 0);
    EXPECT_TRUE(s->IsOpenEnded());
    for (int i = 0; i < 49; ++i) s->Coord(static_cast<float>(i), 0, 0);
    std::vector<float> want;
    for (int i = 0; i < 48; ++i) want.push_back(static_cast<float>(i));
    for (float x : {46.0f, 47.0f, 48.0f}) want.push_back(x);  // the 49th is the third of the new batch
    EXPECT_EQ(Xs(mark, 3), want);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_BEGIN, mark), 2);
    EXPECT_EQ(hostGxControlCall(hostGxControlFind(HOST_GX_OP_BEGIN, mark)).arg[2].u, 48u);
    // Emitted counts the repeated vertices too: 48 in the first batch and 3 in the second make 51.
    // Remaining refers to the open batch alone: 48 - 3 = 45.
    EXPECT_EQ(s->GetEmitted(), 51);
    EXPECT_EQ(s->GetRemaining(), 45);
    const int end = hostGxControlMark();
    context->EndPrims(s);  // the batch is completed with the last vertex
    // All 45 padding vertices equal the last one, so the triangles they form have no area and
    // nothing extra is drawn.
    EXPECT_EQ(Xs(end, 3), std::vector<float>(45, 48.0f));
    EXPECT_EQ(M().primitives, 2);

    // Lists and lines restart without carrying anything.
    const int lines = hostGxControlMark();
    s = context->BeginPrims(shader, PRIM_LINES, 0, 0);
    for (int i = 0; i < 50; ++i) s->Coord(static_cast<float>(i), 0, 0);
    // The batch size of 48 divides by 2 and by 3, so a cut never falls inside a line or a triangle
    // of a list. Fifty vertices therefore stay fifty.
    EXPECT_EQ(Xs(lines, 3).size(), 50u);
    EXPECT_EQ(s->GetEmitted(), 50);
}

TEST_F(PrimTest, VerticesHandedOverInRunsAreTheVerticesOneByOne) {
    // Each case written once vertex by vertex and once in runs of 1, 2, 5 and 16 vertices, then a
    // Coord (which takes the other attributes from the vertex two before it) and EndPrims: the
    // same port writes, commands, counts and padding.
    struct Case {
        const char* name;
        mddiPrimType type;
        unsigned int format;
        // `written` leaves out the closing Coord, so "exact" sends 5 + 1 = 6 of its 6 vertices,
        // and "open-ended lines" sends 97 + 1 = 98, or 48 + 48 + 2.
        int declared, written;
    } cases[] = {
        {"exact", PRIM_TRIANGLES, MDDI_VERTEX_COLOUR | 1, 6, 5},
        {"padded", PRIM_TRIANGLES, MDDI_VERTEX_COLOUR | 1, 12, 7},
        {"one then padded", PRIM_LINES, MDDI_VERTEX_COLOUR, 4, 1},
        {"past the end", PRIM_POINTS, MDDI_VERTEX_COLOUR, 3, 5},
        {"open-ended strip", PRIM_TRIANGLE_STRIP, MDDI_VERTEX_COLOUR | 1, 0, 100},
        {"open-ended lines", PRIM_LINES, MDDI_VERTEX_COLOUR, 0, 97},
    };
    for (const Case& c : cases) {
        Lines logs[2];
        int emitted[2], remaining[2];
        for (int way = 0; way < 2; ++way) {
            const int mark = hostGxControlMark();
            gcPrimStream* s = context->BeginPrims(shader, c.type, c.format, c.declared);
            // The low bits of the format hold the number of texture sets. These cases use none or
            // one, so testing bit 0 is enough.
            const bool uv = c.format & 1;
            std::vector<uint32_t> values;
            for (int i = 0; i < c.written; ++i) {
                const mddiVector p(static_cast<float>(i), 0.5f * static_cast<float>(i), -1.0f);
                // Position, colour and uv all change with i, so a vertex that is lost, doubled or
                // out of order alters the log. The largest step, 99 * 0x010203 = 0x63C729, stays
                // below the alpha byte.
                const mddiColour colour(0xFF000000u + static_cast<uint32_t>(i) * 0x010203u);
                const mddiVector2 t(0.25f * static_cast<float>(i), 1.0f - 0.125f * static_cast<float>(i));
                if (way == 0) {
                    if (uv) s->Vertex(&p, colour, &t);
                    else s->Vertex(&p, colour);
                    continue;
                }
                for (float f : {p.x, p.y, p.z}) values.push_back(std::bit_cast<uint32_t>(f));
                // Vertices takes words as the port wants them, in the format's order: position,
                // colour, uv. Floats go in as their bit patterns, and the colour has to be
                // converted to the hardware's byte order beforehand.
                values.push_back(gcPrimStream::Hardware(colour));
                if (uv) values.push_back(std::bit_cast<uint32_t>(t.u)), values.push_back(std::bit_cast<uint32_t>(t.v));
            }
            if (way == 1) {
                // Values() is the stride in words, 3 + 1 = 4 or 6 with a uv. It is asserted
                // because the pointer arithmetic below steps through the array with it.
                ASSERT_EQ(s->Values(), uv ? 6 : 4) << c.name;
                const int runs[4] = {1, 2, 5, 16};
                for (int done = 0, r = 0; done < c.written; ++r) {
                    // The run lengths repeat in turn and the last is cut to fit: 7 vertices go as
                    // 1, 2 and 4. In the strip of 100, the second batch ends after vertex 93,
                    // inside the run covering 80 to 95, so a run is also split across a batch
                    // border.
                    const int n = std::min(runs[r % 4], c.written - done);
                    s->Vertices(values.data() + done * s->Values(), n);
                    done += n;
                }
            }
            // A single component call after the runs depends on the vertices the stream remembers.
            // A run that failed to update that memory would send different colours or uvs here,
            // and different padding in EndPrims.
            s->Coord(9.0f, 8.0f, 7.0f);
            emitted[way] = s->GetEmitted();
            remaining[way] = s->GetRemaining();
            context->EndPrims(s);
            // From the vertex description on (the first BeginPrims also sets the shader up).
            logs[way] = GxLogLines(hostGxControlFind(HOST_GX_OP_CLEAR_VTX_DESC, mark));
        }
        EXPECT_EQ(logs[0], logs[1]) << c.name;
        // Keeps the comparison above from passing on two empty or cut-off logs.
        EXPECT_GT(logs[0].size(), static_cast<size_t>(c.written)) << c.name;
        EXPECT_EQ(emitted[0], emitted[1]) << c.name;
        EXPECT_EQ(remaining[0], remaining[1]) << c.name;
    }
    EXPECT_EQ(M().incompletePrimitives, 0);
}

TEST_F(PrimTest, VertexFormsFillTheSlotInTheFormatsOrder) {
    const mddiVector p(1, 2, 3), n(0, 0, 1);
    const mddiVector2 uv(0.25f, 0.75f);
    int mark = hostGxControlMark();
    // Normal and one texture set: position, normal, uv.
    gcPrimStream* s = context->BeginPrims(shader, PRIM_POINTS, MDDI_VERTEX_NORMAL | 1, 1);
    s->Vertex(&p, &n, &uv);
    Lines got = GxLogLines(mark);
    // The last eight lines are the vertex itself, 3 + 3 + 2 floats. What comes before them is
    // setup.
    EXPECT_EQ(Lines(got.end() - 8, got.end()),
              (Lines{"hostGxWriteF32(1)", "hostGxWriteF32(2)", "hostGxWriteF32(3)", "hostGxWriteF32(0)",
                     "hostGxWriteF32(0)", "hostGxWriteF32(1)", "hostGxWriteF32(0.25)", "hostGxWriteF32(0.75)"}));
    EXPECT_EQ(M().primitives, 1);
    // The triple: position, normal, binormal, tangent as one attribute of nine floats.
    mark = hostGxControlMark();
    s = context->BeginPrims(shader, PRIM_POINTS, MDDI_VERTEX_NBT, 1);
    s->Vertex(&p, &n);
    // The vertex is given a position and a normal, yet 3 + 9 = 12 floats are written. The binormal
    // and tangent places must be filled as well, or the port would still be waiting for the rest
    // of the vertex and the primitive would not count as complete.
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_WRITE_F32, mark), 12);
    EXPECT_EQ(M().primitives, 2);
    EXPECT_EQ(GxLogLines(mark, 4)[3], "hostGxSetVtxAttrFmt(0, 25, 1, 4, 0)");
    // Immediate mode holds four texture sets at most.
    mark = hostGxControlMark();
    s = context->BeginPrims(shader, PRIM_POINTS, 6, 1);
    s->Vertex(&p, &uv);
    // Format 6 asks for six texture sets and gets four: one descriptor for the position and four
    // for the sets. The single uv passed in still leads to 4 * 2 = 8 uv floats, so every declared
    // slot is filled.
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_SET_VTX_DESC, mark), 1 + 4);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_WRITE_F32, mark), 3 + 8);
    EXPECT_EQ(M().primitives, 3);
}

// ---- Buffers ----

TEST_F(PrimTest, AnInterleavedBufferKeepsItsVerticesInTheList) {
    gcPrimBuffer* b = NewBuffer();
    // An index count of 0 selects the interleaved layout, where the vertices are direct data
    // inside the display list. The leading NOP makes the header 4 bytes long, which keeps the
    // floats after it aligned to 4.
    b->Create(PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, HINT_DEFAULT, 3, 0);
    ASSERT_EQ(b->GetDisplayListSize(), 64u);  // 3 x 16 + 4, rounded up to 32
    const uint8_t* list = b->GetDisplayList();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list) % 32, 0u);
    EXPECT_EQ(std::vector<uint8_t>(list, list + 4), (std::vector<uint8_t>{HOST_GX_NOP, HOST_GX_TRIANGLES, 0, 3}));
    mddiPrimBufferStream* w = b->Lock();
    ASSERT_NE(w, nullptr);
    const mddiVector v[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {9, 9, 9}};
    for (const mddiVector& p : v) w->Vertex(&p, 0x80102030u);  // the fourth has no room
    // Clearing the log here ties the two cache operations below to Unlock. GX reads the list from
    // main memory, so what the CPU wrote must be flushed out of its data cache before the list is
    // called.
    hostOsControlClearCacheLog();
    b->Unlock(w);
    ASSERT_EQ(hostOsControlCacheOpCount(), 2);
    EXPECT_EQ(hostOsControlCacheOp(0).kind, 'F');
    EXPECT_EQ(hostOsControlCacheOp(0).address, list);
    EXPECT_EQ(hostOsControlCacheOp(1).kind, 'V');
    EXPECT_EQ(ReadBEFloat(list + 4), 1.0f);
    // Offset 4 for the header, 16 for the first vertex and 8 for x and y lands on the second
    // vertex's z.
    EXPECT_EQ(ReadBEFloat(list + 4 + 16 + 8), 6.0f);
    // The colour follows 12 bytes of position, with alpha moved to the end: 0x80102030 is stored
    // as 10 20 30 80.
    EXPECT_EQ(ReadBE32(list + 4 + 12), 0x10203080u);
    EXPECT_EQ(ReadBEFloat(list + 4 + 32), 7.0f);
    // Byte 52 is the first byte of padding. A fourth vertex written there would have left 0x41,
    // the top byte of 9.0f.
    EXPECT_EQ(list[4 + 48], 0);  // nothing past the third vertex

    const int mark = hostGxControlMark();
    context->DrawPrimBuffer(shader, b);
    const Lines got = GxLogLines(mark);
    // The first two lines come before the vertex description and are left out. Descriptor type 1
    // means direct data, so no arrays are set before the list is called.
    EXPECT_EQ(Lines(got.begin() + 2, got.end()),
              (Lines{"hostGxClearVtxDesc()", "hostGxSetVtxAttrFmt(0, 9, 1, 4, 0)", "hostGxSetVtxDesc(9, 1)",
                     "hostGxSetVtxAttrFmt(0, 11, 1, 5, 0)", "hostGxSetVtxDesc(11, 1)",
                     "hostGxCallDisplayList(@, 64)"}));
    EXPECT_EQ(shader->calls, (Lines{"PreRender", "SetPass(0)"}));
    EXPECT_EQ(M().primitives, 1);
    EXPECT_EQ(M().badDisplayLists, 0);
    b->Release();
}

TEST_F(PrimTest, IndexedBuffersTake8BitIndicesUpTo254Vertices) {
    const struct {
        int vertices;
        uint32_t desc;
        // Each index appears twice, once for the position and once for the colour. In the 16-bit
        // case the highest index, 299, is the byte pair 1, 43, since 256 + 43 = 299.
        std::vector<uint8_t> indices;  // the list after its header
    } cases[] = {
        {254, HOST_GX_INDEX8, {0, 0, 253, 253, 7, 7}},
        {300, HOST_GX_INDEX16, {0, 0, 0, 0, 1, 43, 1, 43, 0, 7, 0, 7}},
    };
    for (const auto& c : cases) {
        gcPrimBuffer* b = NewBuffer();
        b->Create(PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, HINT_DEFAULT, c.vertices, 3);
        EXPECT_EQ(b->GetVertexDataSize(), static_cast<uint32_t>(c.vertices * 16));
        // Both index widths end up at the same size: 4 + 3 * 2 = 10 bytes and 4 + 3 * 4 = 16 bytes
        // both round up to 32.
        EXPECT_EQ(b->GetDisplayListSize(), 32u);
        mddiPrimBufferStream* w = b->Lock();
        ASSERT_NE(w, nullptr);
        const mddiVector p(5, 6, 7);
        w->Vertex(&p, 0xFF0000FFu);
        b->Unlock(w);
        // Separate arrays: positions, then colours.
        EXPECT_EQ(ReadBEFloat(b->GetVertexData() + 8), 7.0f);
        // The colour array starts after all the positions, at byte 12 * 254 = 3048 for the first
        // case. Finding the colour there shows that the arrays are sized by the declared vertex
        // count and not by the one vertex written.
        EXPECT_EQ(ReadBE32(b->GetVertexData() + 12 * c.vertices), 0x0000FFFFu);
        const unsigned short indices[3] = {0, static_cast<unsigned short>(c.vertices == 254 ? 253 : 299), 7};
        b->SetIndices(indices, 3);
        const uint8_t* list = b->GetDisplayList();
        EXPECT_EQ(std::vector<uint8_t>(list + 4, list + 4 + c.indices.size()), c.indices) << c.vertices;
        const int mark = hostGxControlMark();
        b->Display();
        const Lines got = GxLogLines(mark);
        const std::string d = std::to_string(c.desc);
        EXPECT_EQ(got, (Lines{"hostGxClearVtxDesc()", "hostGxSetVtxAttrFmt(0, 9, 1, 4, 0)", "hostGxSetVtxDesc(9, " + d + ")",
                              "hostGxSetVtxAttrFmt(0, 11, 1, 5, 0)", "hostGxSetVtxDesc(11, " + d + ")",
                              "hostGxSetArray(@, 9, 12)", "hostGxSetArray(@, 11, 4)", "hostGxCallDisplayList(@, 32)"}))
            << c.vertices;
        // The seventh call logged is the SetArray for the colours. The log line hides the pointer,
        // so it is compared here with the expected start of the array.
        EXPECT_EQ(hostGxControlCall(mark + 6).object, b->GetVertexData() + 12 * c.vertices);
        EXPECT_EQ(M().badDisplayLists, 0);
        b->Release();
    }
    EXPECT_TRUE(errors().empty());

    // Each attribute of a vertex takes its own copy of the index, for runs of any length.
    for (const unsigned int format : {MDDI_VERTEX_NORMAL | MDDI_VERTEX_COLOUR | 1u, MDDI_VERTEX_COLOUR | 2u, 0u}) {
        // The position always counts, then normal, colour and each texture set. The three formats
        // give 4, 4 and 1 attributes, so both wide and single runs of copies are covered.
        const int attributes = 1 + ((format & MDDI_VERTEX_NORMAL) ? 1 : 0) + ((format & MDDI_VERTEX_COLOUR) ? 1 : 0) +
                               static_cast<int>(format & 0xFu);
        gcPrimBuffer* b = NewBuffer();
        b->Create(PRIM_TRIANGLES, format, HINT_DEFAULT, 1000, 21);
        std::vector<unsigned short> indices(21);
        // Scatters the indices over the range, 5, 342, 679, 16 and so on, so that many need both
        // bytes and swapped or dropped bytes would be noticed.
        for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<unsigned short>((i * 337 + 5) % 1000);
        b->SetIndices(indices.data(), 21);
        std::vector<uint8_t> want;
        for (const unsigned short index : indices)
            for (int a = 0; a < attributes; ++a) want.push_back(static_cast<uint8_t>(index >> 8)), want.push_back(static_cast<uint8_t>(index));
        // The rest of the list must be zero padding: with 4 attributes, 21 * 4 * 2 + 4 = 172 bytes
        // are used of 192.
        want.resize(b->GetDisplayListSize() - 4, 0);
        EXPECT_EQ(std::vector<uint8_t>(b->GetDisplayList() + 4, b->GetDisplayList() + b->GetDisplayListSize()), want)
            << format;
        b->Release();
    }

    // An index past the vertices refuses the buffer, once, and it draws nothing after.
    gcPrimBuffer* b = NewBuffer();
    b->Create(PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, HINT_DEFAULT, 300, 3);
    const unsigned short bad[3] = {0, 300, 1};
    b->SetIndices(bad, 3);
    // The same bad indices go in a second time to show that a refused buffer does not report
    // again.
    b->SetIndices(bad, 3);
    EXPECT_TRUE(b->IsRefused());
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("index 300 is past its 300 vertices"), std::string::npos) << errors()[0];
    const int mark = hostGxControlMark();
    context->DrawPrimBuffer(shader, b);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_CALL_DISPLAY_LIST, mark), 0);
    EXPECT_EQ(b->Lock(), nullptr);
    b->Release();
}

// The buffer filled by component calls is the reference, and the other three must match it byte
// for byte. Each attribute has its own lock because a lock starts again at vertex 0, so a later
// attribute joins the vertices written earlier.
TEST_F(PrimTest, AttributeRunsFillABufferAsComponentCallsDo) {
    // Each buffer is filled an attribute at a time, one lock each, as the geometry loader does:
    // once by component calls and Next, once by runs of values (split, the last past the count).
    struct Form {
        unsigned int format;
        int vertices, indices;
    } forms[] = {
        {MDDI_VERTEX_NORMAL | MDDI_VERTEX_COLOUR | 2u, 5, 0},    // interleaved
        {MDDI_VERTEX_NORMAL | MDDI_VERTEX_COLOUR | 2u, 300, 6},  // separate arrays
        {MDDI_VERTEX_NORMAL | MDDI_VERTEX_BINORMAL | MDDI_VERTEX_TANGENT | 1u, 7, 3},  // the triple
    };
    const mddiStreamAttribute kinds[] = {MDDI_STREAM_POSITION, MDDI_STREAM_NORMAL, MDDI_STREAM_BINORMAL,
                                         MDDI_STREAM_TANGENT,  MDDI_STREAM_COLOUR, MDDI_STREAM_UV};
    for (const Form& f : forms) {
        const int n = f.vertices + 2;  // two values more than the buffer holds
        std::vector<uint32_t> values(3 * static_cast<size_t>(n));
        // One array of bit patterns serves every attribute: read as floats for vectors and uvs,
        // and as raw words for colours. The memcpy moves the bits without breaking the aliasing
        // rules.
        for (size_t i = 0; i < values.size(); ++i) {
            const float v = 0.5f * static_cast<float>(i) - 3.0f;
            std::memcpy(&values[i], &v, 4);
        }
        std::vector<uint32_t> stored(values.size());  // as a console file holds them
        // This copy holds the same words in big-endian order. The runs that read it pass true as
        // the last argument of Attributes.
        for (size_t i = 0; i < values.size(); ++i) WriteBE32(&stored[i], values[i]);
        gcPrimBuffer* calls = NewBuffer();
        gcPrimBuffer* runs = NewBuffer();
        gcPrimBuffer* storedRuns = NewBuffer();
        gcPrimBuffer* copied = NewBuffer();  // straight into the buffer's memory where it offers it
        for (gcPrimBuffer* b : {calls, runs, storedRuns, copied}) b->Create(PRIM_TRIANGLES, f.format, HINT_DEFAULT, f.vertices, f.indices);
        for (const mddiStreamAttribute kind : kinds)
            for (int set = 0; set < (kind == MDDI_STREAM_UV ? 3 : 1); ++set) {  // set 2 is not there
                // The number of words per vertex is also the stride through `values`, so each
                // attribute reads its data tightly packed from the start of the array.
                const int words = kind == MDDI_STREAM_COLOUR ? 1 : kind == MDDI_STREAM_UV ? 2 : 3;
                mddiPrimBufferStream* w = calls->Lock();
                ASSERT_NE(w, nullptr);
                for (int v = 0; v < n; ++v) {
                    float x[3];
                    std::memcpy(x, &values[static_cast<size_t>(words * v)], 4u * static_cast<unsigned>(words));
                    switch (kind) {
                        // Coord finishes a vertex by itself, hence the continue past Next. Calling
                        // Next as well would skip every second vertex.
                        case MDDI_STREAM_POSITION: w->Coord(x[0], x[1], x[2]); continue;
                        case MDDI_STREAM_NORMAL: w->Normal(x[0], x[1], x[2]); break;
                        case MDDI_STREAM_BINORMAL: w->Binormal(x[0], x[1], x[2]); break;
                        case MDDI_STREAM_TANGENT: w->Tangent(x[0], x[1], x[2]); break;
                        case MDDI_STREAM_COLOUR: w->Colour(mddiColour(values[static_cast<size_t>(v)])); break;
                        case MDDI_STREAM_UV: w->UV(x[0], x[1], set); break;
                    }
                    w->Next();
                }
                calls->Unlock(w);
                w = runs->Lock();
                ASSERT_NE(w, nullptr);
                // For 302 values the split is 100 and then 202. The second run carries on at the
                // vertex where the first stopped and also runs two values past the end, which must
                // be dropped.
                const int first = n / 3;
                w->Attributes(kind, values.data(), first, set);
                w->Attributes(kind, values.data() + words * first, n - first, set);
                runs->Unlock(w);
                w = storedRuns->Lock();
                ASSERT_NE(w, nullptr);
                w->Attributes(kind, stored.data(), n, set, true);
                storedRuns->Unlock(w);
                w = copied->Lock();
                ASSERT_NE(w, nullptr);
                // Starting at -1 shows that AttributeMemory sets the room itself, to 0 when it
                // returns null.
                int room = -1;
                void* memory = w->AttributeMemory(kind, n, set, &room);
                // Separate arrays of positions, plain normals and a single texture set.
                const bool contiguous =
                    f.indices > 0 && (kind == MDDI_STREAM_POSITION ||
                                      (kind == MDDI_STREAM_NORMAL && !(f.format & MDDI_VERTEX_BINORMAL)) ||
                                      (kind == MDDI_STREAM_UV && (f.format & 0xFu) == 1 && set == 0));
                EXPECT_EQ(memory != nullptr, contiguous) << f.format << " " << kind;
                if (memory) {
                    // The room is cut to the buffer's own vertex count although n asks for two
                    // more. The copy below must use `room`, since n values would run over the end
                    // of the array.
                    EXPECT_EQ(room, f.vertices);
                    std::memcpy(memory, stored.data(), 4u * static_cast<unsigned>(words * room));
                } else {
                    EXPECT_EQ(room, 0);
                    // When no memory is offered, the caller falls back on a run. The attribute
                    // then shares its storage with others, or is absent from the format, so one
                    // block copy would not do.
                    w->Attributes(kind, stored.data(), n, set, true);
                }
                copied->Unlock(w);
            }
        const auto bytes = [](const uint8_t* p, uint32_t size) { return std::vector<uint8_t>(p, p + size); };
        // Both the vertex data and the display list are compared, because the layout decides which
        // of them holds the vertices.
        EXPECT_EQ(bytes(runs->GetVertexData(), runs->GetVertexDataSize()),
                  bytes(calls->GetVertexData(), calls->GetVertexDataSize()))
            << f.format << " " << f.vertices;
        EXPECT_EQ(bytes(runs->GetDisplayList(), runs->GetDisplayListSize()),
                  bytes(calls->GetDisplayList(), calls->GetDisplayListSize()))
            << f.format << " " << f.vertices;
        EXPECT_EQ(bytes(storedRuns->GetVertexData(), storedRuns->GetVertexDataSize()),
                  bytes(calls->GetVertexData(), calls->GetVertexDataSize()))
            << f.format << " " << f.vertices;
        EXPECT_EQ(bytes(storedRuns->GetDisplayList(), storedRuns->GetDisplayListSize()),
                  bytes(calls->GetDisplayList(), calls->GetDisplayListSize()))
            << f.format << " " << f.vertices;
        EXPECT_EQ(bytes(copied->GetVertexData(), copied->GetVertexDataSize()),
                  bytes(calls->GetVertexData(), calls->GetVertexDataSize()))
            << f.format << " " << f.vertices;
        calls->Release();
        runs->Release();
        storedRuns->Release();
        copied->Release();
    }

    // What no run fills reads as zero: a run stopping half way, one starting past a gap (a second
    // lock starts at vertex 0 again), attributes never written, data read before drawing.
    {
        const float half[6] = {1, 2, 3, 4, 5, 6};
        gcPrimBuffer* b = NewBuffer();
        b->Create(PRIM_TRIANGLES, MDDI_VERTEX_NORMAL | MDDI_VERTEX_COLOUR | 1u, HINT_DEFAULT, 4, 3);
        mddiPrimBufferStream* w = b->Lock();
        ASSERT_NE(w, nullptr);
        // Fills two of the four positions. The buffer is not drawn in this block, so the zeros
        // expected below must be there by the time the data is read.
        w->Attributes(MDDI_STREAM_POSITION, half, 2);
        b->Unlock(w);
        w = b->Lock();
        ASSERT_NE(w, nullptr);
        w->Next();
        w->Next();
        w->Next();  // normals of vertex 3 only
        w->Attributes(MDDI_STREAM_NORMAL, half, 1);
        b->Unlock(w);
        std::vector<uint8_t> want(b->GetVertexDataSize(), 0);
        for (int i = 0; i < 6; ++i) WriteBEFloat(&want[static_cast<size_t>(4 * i)], half[i]);
        // The normals start after 4 * 12 = 48 bytes of positions, and vertex 3 lies 36 bytes
        // further on. The three values land at bytes 84 to 95.
        for (int i = 0; i < 3; ++i) WriteBEFloat(&want[static_cast<size_t>(48 + 36 + 4 * i)], half[i]);
        EXPECT_EQ(std::vector<uint8_t>(b->GetVertexData(), b->GetVertexData() + b->GetVertexDataSize()), want);
        b->Release();
    }

    // Writers without runs of their own get them as the component calls.
    struct Calls final : mddiPrimBufferStream {
        // The sink overrides the component calls but not Attributes, so the log shows what the
        // base class makes of a run.
        std::vector<std::string> log;
        void Coord(float x, float, float) override { log.push_back("Coord " + std::to_string(x)); }
        void Normal(float x, float, float) override { log.push_back("Normal " + std::to_string(x)); }
        void Colour(mddiColour c) override { log.push_back("Colour " + std::to_string(uint32_t{c})); }
        void UV(float u, float, int set) override { log.push_back("UV " + std::to_string(u) + " " + std::to_string(set)); }
        void Specular(mddiColour) override {}
        void SkinIndices(unsigned int, unsigned int, unsigned int, unsigned int) override {}
        void SkinWeights(float, float, float) override {}
        void Vertex(const mddiVector*, mddiColour) override {}
        void Vertex(const mddiVector*, const mddiVector*) override {}
        void Vertex(const mddiVector*, const mddiVector2*) override {}
        void Vertex(const mddiVector*, mddiColour, const mddiVector2*) override {}
        void Vertex(const mddiVector*, const mddiVector*, const mddiVector2*) override {}
        void Next() override { log.push_back("Next"); }
        bool CheckMemImageVersion(int) override { return false; }
        char* GetMemImagePtr() override { return nullptr; }
        int GetMemImageLength() override { return 0; }
    } sink;
    const float xs[6] = {1, 2, 3, 4, 5, 6};
    const uint32_t colours[2] = {7, 8};
    // A run of two positions steps by three floats, giving x values of 1 and 4, with no Next after
    // Coord. The other attributes are each followed by a Next.
    sink.Attributes(MDDI_STREAM_POSITION, xs, 2);
    sink.Attributes(MDDI_STREAM_NORMAL, xs + 3, 1);
    sink.Attributes(MDDI_STREAM_COLOUR, colours, 2);
    sink.Attributes(MDDI_STREAM_UV, xs, 1, 3);
    uint32_t stored[2];
    WriteBE32(&stored[0], 9);
    WriteBE32(&stored[1], 10);
    // The words 9 and 10 were stored big-endian and must reach Colour as plain 9 and 10, so the
    // base class converts them before the call.
    sink.Attributes(MDDI_STREAM_COLOUR, stored, 2, 0, true);
    EXPECT_EQ(sink.log, (std::vector<std::string>{"Coord 1.000000", "Coord 4.000000", "Normal 4.000000", "Next",
                                                  "Colour 7", "Next", "Colour 8", "Next", "UV 1.000000 3", "Next",
                                                  "Colour 9", "Next", "Colour 10", "Next"}));
}

// The writers form one group shared by all buffers, so a lock that is never given back takes a
// place from every other buffer.
TEST_F(PrimTest, AtMostThreeBuffersAreLockedAtOnce) {
    gcPrimBuffer* b[4];
    mddiPrimBufferStream* w[4];
    for (int i = 0; i < 4; ++i) {
        b[i] = NewBuffer();
        b[i]->Create(PRIM_POINTS, 0, HINT_DEFAULT, 1, 0);
        w[i] = b[i]->Lock();
    }
    EXPECT_NE(w[2], nullptr);
    EXPECT_EQ(w[3], nullptr);
    b[1]->Unlock(w[1]);
    // Takes the place that b[1] has just given up. All three are in use again after this.
    EXPECT_NE(b[3]->Lock(), nullptr);
    b[0]->Release();  // a buffer destroyed while locked gives its writer back
    EXPECT_NE(b[1]->Lock(), nullptr);
    for (int i = 1; i < 4; ++i) b[i]->Release();
    // The remaining buffers were released while still locked. A writer left with an owner would
    // point at a destroyed buffer and reduce the locks left for later tests.
    for (int i = 0; i < gcPrimBuffer::LOCK_GROUP; ++i) EXPECT_EQ(gcPrimBuffer::LockGroup(i)->GetOwner(), nullptr);
}

// ---- Memory images ----

TEST_F(PrimTest, TheBuiltInTables) {
    // An entry is three big-endian floats, so component k of normal i is at byte (i * 3 + k) * 4.
    // The z of entry 16 is at byte 200.
    auto normal = [](int i, int k) { return ReadBEFloat(gcNormalPorcupine.data() + (i * 3 + k) * 4); };
    const float axes[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(normal(i, k), axes[i][k]) << i;
    EXPECT_NEAR(normal(6, 0), 0.8944, 1e-4);
    EXPECT_NEAR(normal(6, 2), 0.4472, 1e-4);
    EXPECT_NEAR(normal(16, 0), 0.2196, 1e-4);
    EXPECT_NEAR(normal(16, 2), 0.9756, 1e-4);
    EXPECT_NEAR(normal(255, 0), 0.684, 1e-4);
    EXPECT_NEAR(normal(255, 1), -0.2341, 1e-4);
    EXPECT_NEAR(normal(255, 2), -0.6909, 1e-4);
    for (int i = 0; i < gcNormalPorcupineCount; ++i) {
        const double x = normal(i, 0), y = normal(i, 1), z = normal(i, 2);
        // Each entry must have unit length, and the loop below compares it with all earlier ones,
        // so no index is spent on a duplicate.
        EXPECT_NEAR(x * x + y * y + z * z, 1.0, 1e-5) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(normal(j, 0) == normal(i, 0) && normal(j, 1) == normal(i, 1) && normal(j, 2) == normal(i, 2))
                << j << " and " << i;
    }
    EXPECT_EQ(gcGreyScale[126 * 4], 126);
    // Entries are four bytes, and from 127 on the level is one above the index. That is how 255
    // entries reach from 0 to 255 with the last at index 254.
    EXPECT_EQ(gcGreyScale[127 * 4], 128);  // no level 127
    EXPECT_EQ(gcGreyScale[254 * 4 + 1], 255);
    EXPECT_EQ(gcGreyScale[254 * 4 + 3], 255);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gcGreyScale.data()) % 32, 0u);
}

TEST_F(PrimTest, AMemoryImageIsBuiltResolvedAndDrawn) {
    const auto samples = zvtools::SampleMemImages();
    const zvtools::MemImage& image = samples[1].second;  // 16-bit positions, built-in normals and greys
    gcPrimBuffer* b = Build(image);
    // The first error is printed on failure, since it says why the image was refused. The empty
    // check keeps the message itself from indexing an empty list.
    ASSERT_FALSE(b->IsRefused()) << (errors().empty() ? "" : errors()[0]);
    ASSERT_EQ(b->GetDescriptorCount(), 3);
    EXPECT_EQ(b->GetPrimType(), PRIM_TRIANGLES);
    EXPECT_EQ(b->GetVertexCount(), 3);
    EXPECT_EQ(b->GetIndexCount(), 3);
    const gcPrimBuffer::Descriptor* pos = b->GetDescriptor(0);
    const gcPrimBuffer::Descriptor* nrm = b->GetDescriptor(1);
    const gcPrimBuffer::Descriptor* clr = b->GetDescriptor(2);
    // The image stores offsets, and building turns them into addresses inside the buffer's own
    // copy of the data. The built-in arrays below must be left out of that step, as they point at
    // static tables.
    EXPECT_EQ(pos->address, b->GetVertexData() + pos->offset);
    // The marked arrays keep the built-in tables: not relocated, fraction bits 0.
    EXPECT_EQ(nrm->address, gcNormalPorcupine.data());
    EXPECT_EQ(nrm->frac, 0);
    EXPECT_EQ(clr->address, gcGreyScale.data());
    EXPECT_EQ(nrm->offset, 0u);

    const int mark = hostGxControlMark();
    b->Display();
    const Lines got = GxLogLines(mark);
    EXPECT_EQ(got, (Lines{"hostGxClearVtxDesc()", "hostGxSetVtxAttrFmt(0, 9, 1, 4, 0)", "hostGxSetVtxDesc(9, 3)",
                          "hostGxSetArray(@, 9, 12)", "hostGxSetVtxAttrFmt(0, 10, 0, 4, 0)", "hostGxSetVtxDesc(10, 2)",
                          "hostGxSetArray(@, 10, 12)", "hostGxSetVtxAttrFmt(0, 11, 1, 5, 0)",
                          "hostGxSetVtxDesc(11, 2)", "hostGxSetArray(@, 11, 4)", "hostGxCallDisplayList(@, 32)"}));
    // The seventh call is the SetArray for the normals. The hardware has to be pointed at the
    // static table itself.
    EXPECT_EQ(hostGxControlCall(mark + 6).object, gcNormalPorcupine.data());
    EXPECT_EQ(M().primitives, 1);
    EXPECT_EQ(M().vertices, 3);
    EXPECT_EQ(M().badDisplayLists, 0);
    EXPECT_TRUE(errors().empty());
    b->Release();

    // Every sample builds.
    for (const auto& [name, m] : samples) {
        gcPrimBuffer* s = Build(m);
        EXPECT_FALSE(s->IsRefused()) << name;
        // Display runs for each sample so that the counter checked after the loop covers the
        // drawing as well as the building.
        s->Display();
        s->Release();
    }
    EXPECT_EQ(M().badDisplayLists, 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(PrimTest, AnImageItsArraysCannotServeIsRefusedOnceAndNeverDrawn) {
    using zvtools::MemImage;
    // With `third` 2 this is a valid image: nine floats, 36 bytes, stride 12. Each case below
    // breaks one thing in it. An index of 3 would read bytes 36 to 47, just past the data.
    auto triangle = [](uint8_t third, uint8_t opcode = HOST_GX_TRIANGLES) {
        MemImage m;
        const uint32_t pos = m.AddFloats({0, 0, 0, 40, 0, 0, 0, 40, 0});
        m.Describe({pos, HOST_GX_VA_POS, HOST_GX_INDEX8, HOST_GX_POS_XYZ, HOST_GX_F32, 0, 12});
        m.Draw(opcode, 3);
        for (uint8_t i : {uint8_t{0}, uint8_t{1}, third}) m.Index8(i);
        return m;
    };
    struct Case {
        const char* what;
        MemImage image;
        bool attach = true;
        unsigned int length = 0;
    };
    std::vector<Case> cases;
    cases.push_back({"an index past the data", triangle(3)});
    cases.push_back({"a draw in another vertex format", triangle(2, HOST_GX_TRIANGLES | 1)});
    cases.push_back({"a quad, which the device never draws", triangle(2, HOST_GX_QUADS)});
    {
        MemImage m = triangle(2);
        // Byte 2 is the low half of the big-endian count. The indices stay as they were, so the
        // count is what no longer fits the list.
        m.list()[2] = 100;  // a hundred vertices, three in the list and padding to 32 bytes
        cases.push_back({"a count past the list", m});
    }
    {
        MemImage m = triangle(2);
        // The bad command follows a good draw, so it is found only if the check walks the list to
        // its end.
        m.list().push_back(0x61);  // not a draw
        cases.push_back({"a command that is not a draw", m});
    }
    {
        MemImage m = triangle(2);
        m.Describe({0, HOST_GX_VA_CLR0, HOST_GX_INDEX8, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, zvtools::kMemImageBuiltIn, 4});
        // The list is written anew because a second attribute doubles the index bytes per vertex:
        // (0, 0), (1, 254), (2, 255). Index 254 is the last grey, so the first two pairs are valid
        // and the third is not.
        m.list() = {HOST_GX_TRIANGLES, 0, 3, 0, 0, 1, 254, 2, 255};  // grey 255 does not exist
        cases.push_back({"an index past the grey table", m});
    }
    {
        MemImage m = triangle(2);
        // The first four bytes of a descriptor are the offset, big-endian, so this sets it to 200
        // in 36 bytes of data. The cases below patch byte 4 for the attribute, byte 7 for the
        // component type and byte 9 for the stride.
        m.descriptors()[3] = 200;  // the array starts past the data
        cases.push_back({"an offset past the data", m});
    }
    {
        MemImage m = triangle(2);
        // The third position would then start at byte 32 and end at 44, while the data ends at 36.
        m.descriptors()[9] = 16;  // stride 16: the third position runs past the data
        cases.push_back({"a stride past the data", m});
    }
    {
        MemImage m = triangle(2);
        m.descriptors()[4] = HOST_GX_VA_CLR1;
        cases.push_back({"an attribute the device does not draw", m});
    }
    {
        MemImage m = triangle(2);
        m.descriptors()[7] = 9;
        cases.push_back({"an unknown component type", m});
    }
    {
        MemImage m = triangle(2);
        m.Describe({0, HOST_GX_VA_POS, HOST_GX_INDEX8, HOST_GX_POS_XYZ, HOST_GX_F32, 0, 12});
        cases.push_back({"an attribute named twice", m});
    }
    cases.push_back({"no vertex data attached", triangle(2), false});
    // Just the declared length is too large. Build still copies no more than the image holds.
    cases.push_back({"vertex data above the limit", triangle(2), true, gcPrimBuffer::MAX_BYTES + 1});
    {
        MemImage m = triangle(2);
        m.descriptors().resize(11);
        cases.push_back({"no whole descriptor", m});
    }
    for (const Case& c : cases) {
        errors().clear();
        gcPrimBuffer* b = Build(c.image, c.attach, c.length);
        EXPECT_TRUE(b->IsRefused()) << c.what;
        // Build goes on handing over data and list after a refusal, so exactly one error also
        // shows that the later steps stay silent.
        EXPECT_EQ(errors().size(), 1u) << c.what;
        const int mark = hostGxControlMark();
        context->DrawPrimBuffer(shader, b);
        // Both ways to draw are tried, with and without a shader, as each must respect the
        // refusal.
        b->Display();
        EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_CALL_DISPLAY_LIST, mark), 0) << c.what;
        b->Release();
    }
    // The good triangle itself builds, and its data may be longer than its arrays need.
    errors().clear();
    // Declares 1000 bytes for the 36 that exist, which must be accepted because the arrays still
    // lie inside that length.
    gcPrimBuffer* b = Build(triangle(2), true, 1000);
    EXPECT_FALSE(b->IsRefused());
    EXPECT_TRUE(errors().empty());
    b->Release();
}

TEST_F(PrimTest, ListsOfUnsizedBuffersAndWritesThroughThem) {
    gcPrimBuffer* b = NewBuffer();
    EXPECT_EQ(b->LockIndexBuffer(), nullptr);  // never sized
    b->SetIndexBufferSize(0);
    EXPECT_EQ(b->LockIndexBuffer(), nullptr);
    b->UnlockIndexBuffer(0);
    b->Display();
    EXPECT_EQ(M().displayLists, 0);
    // A list written through LockIndexBuffer is not drawn until UnlockIndexBuffer has checked it.
    b->Create(PRIM_TRIANGLES, 0, HINT_DEFAULT, 3, 0);
    unsigned short* list = b->LockIndexBuffer();
    ASSERT_NE(list, nullptr);
    // Between LockIndexBuffer and its unlock the caller may have written anything to the list, so
    // Display has to hold back even though the buffer was valid before.
    b->Display();
    EXPECT_EQ(M().displayLists, 0);
    b->UnlockIndexBuffer(0);
    b->Display();
    EXPECT_EQ(M().displayLists, 1);
    EXPECT_FALSE(b->IsRefused());
    b->Release();
    // Counts a 16-bit list cannot hold, and types outside the five.
    for (auto [type, vertices, indices] : {std::tuple{PRIM_TRIANGLES, 70000, 0}, {PRIM_TRIANGLES, 3, -1},
                                           {static_cast<mddiPrimType>(7), 3, 0}}) {
        errors().clear();
        gcPrimBuffer* bad = NewBuffer();
        // 70000 does not fit the 16-bit count, whose largest value is 65535. The other two rows
        // give a negative index count and an unknown type.
        bad->Create(type, 0, HINT_DEFAULT, vertices, indices);
        EXPECT_TRUE(bad->IsRefused()) << vertices << " " << indices;
        EXPECT_EQ(errors().size(), 1u);
        bad->Release();
    }
    // Only a console context gets a buffer.
    EXPECT_EQ(device->NewPrimBuffer(nullptr), nullptr);
}

// The stream's picture is the reference, and the interleaved buffer, the indexed buffer and the
// memory image must each match it in every byte of the 640 x 480 frame.
TEST_F(PrimTest, AllThreeFormsDrawTheSamePixels) {
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    const mddiRect whole{0, 0, 640, 480};
    context->SetScissor(&whole);
    context->SetProjectionMode(PROJECTION_PIXELS);
    context->IdentityMatrix(MATRIX_MODELVIEW);  // loaded in the hardware's form
    // Culling is off so that the triangle is drawn whichever way its corners turn, and the scissor
    // above takes in the whole frame.
    context->SetCullMode(CULL_NONE);
    context->SetAlphaRef(0.0f);
    const mddiVector p[3] = {{10, 10, 5}, {200, 30, 5}, {60, 150, 5}};
    const mddiColour c[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    auto frame = [&] {
        std::vector<uint8_t> rgba(640 * 480 * 4);
        EXPECT_TRUE(hostGxControlReadEfb(0, 0, 640, 480, rgba.data()));
        EXPECT_TRUE(hostGxControlSetRasterizer(true));
        return rgba;
    };
    gcPrimStream* s = context->BeginPrims(shader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, 3);
    for (int i = 0; i < 3; ++i) s->Vertex(&p[i], c[i]);
    context->EndPrims(s);
    const std::vector<uint8_t> immediate = frame();

    gcPrimBuffer* interleaved = NewBuffer();
    interleaved->Create(PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, HINT_DEFAULT, 3, 0);
    mddiPrimBufferStream* w = interleaved->Lock();
    for (int i = 0; i < 3; ++i) w->Vertex(&p[i], c[i]);
    interleaved->Unlock(w);
    context->DrawPrimBuffer(shader, interleaved);
    EXPECT_TRUE(frame() == immediate);

    gcPrimBuffer* indexed = NewBuffer();
    indexed->Create(PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, HINT_DEFAULT, 3, 3);
    w = indexed->Lock();
    for (int i = 0; i < 3; ++i) w->Vertex(&p[i], c[i]);
    indexed->Unlock(w);
    const unsigned short order[3] = {0, 1, 2};
    indexed->SetIndices(order, 3);
    context->DrawPrimBuffer(shader, indexed);
    EXPECT_TRUE(frame() == immediate);

    zvtools::MemImage m;
    const uint32_t pos = m.AddFloats({10, 10, 5, 200, 30, 5, 60, 150, 5});
    // An image holds colours as plain RGBA bytes, so these twelve spell out the same red, green
    // and blue as `c`, with the alpha moved from the front to the end.
    const uint32_t clr = m.AddBytes({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255});
    m.Describe({pos, HOST_GX_VA_POS, HOST_GX_INDEX8, HOST_GX_POS_XYZ, HOST_GX_F32, 0, 12});
    m.Describe({clr, HOST_GX_VA_CLR0, HOST_GX_INDEX8, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, 0, 4});
    m.Draw(HOST_GX_TRIANGLES, 3);
    // Each vertex takes one index per described array, position first and then colour, in the
    // order of the attributes.
    for (uint8_t i = 0; i < 3; ++i) m.Index8(i), m.Index8(i);
    gcPrimBuffer* image = Build(m);
    context->DrawPrimBuffer(shader, image);
    EXPECT_TRUE(frame() == immediate);

    int covered = 0;
    for (size_t i = 0; i < immediate.size(); i += 4) covered += immediate[i + 3] != 0;
    // Four blank frames would also be equal, so pixels with nonzero alpha are counted. The
    // triangle's area is (190 * 140 - 20 * 50) / 2 = 12800 pixels, well above the limit.
    EXPECT_GT(covered, 5000);
    interleaved->Release();
    indexed->Release();
    image->Release();
}
