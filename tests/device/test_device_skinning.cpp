// The hardware-skinning extension: the palette and its origin, skin buffers written vertex by
// vertex, buffers made from matrix-indexed memory images, and the ring of skinned vertices with
// its reservation, its wait for draw-sync completions and its mends (a ring that runs out of
// polls, a block larger than the ring).
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "byte_order.h"
#include "console_test.h"
#include "gcExtHardwareSkinning.h"
#include "gcMISkinBuffer.h"
#include "gcSkinBuffer.h"
#include "gcVertexTables.h"
#include "golden_png.h"
#include "mem_image_writer.h"
#include "os.h"

namespace {

using Ring = gcExtHardwareSkinning;

std::vector<std::string>& Reports() {
    static std::vector<std::string> r;
    return r;
}
std::vector<std::string>& Warnings() {
    static std::vector<std::string> w;
    return w;
}

mddiMatrix Identity() {
    return mddiMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}
mddiMatrix Translation(float x, float y, float z) {
    return mddiMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

// One skinned vertex as both kinds of buffer get it: a position, a unit normal from the built-in
// table, up to three influences (palette index and weight; the third weight is what the first
// two leave), a colour.
struct SkinVertex {
    float p[3];
    uint8_t normal;
    int count;
    uint8_t index[3];
    uint16_t w1, w2;  // value / 65536
    mddiColour colour;
};

std::array<float, 3> PorcupineNormal(uint8_t i) {
    const uint8_t* e = gcNormalPorcupine.data() + 12 * i;
    return {ReadBEFloat(e), ReadBEFloat(e + 4), ReadBEFloat(e + 8)};
}

// Weights of a vertex in order, as the image gives them.
std::array<double, 3> Weights(const SkinVertex& v) {
    const double w1 = v.w1 / 65536.0, w2 = v.w2 / 65536.0;
    if (v.count == 1) return {w1, 0, 0};
    if (v.count == 2) return {w1, w2, 0};
    return {w1, w2, 1.0 - w1 - w2};
}

class SkinningTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        shader = new TestShader(context);
        Reports().clear();
        Warnings().clear();
        hostOsControlSetReportSink([](const char* text) { Reports().push_back(text); });
        for (int i = 0; i < tDebug::HANDLERS; ++i) {
            savedWarnings[i] = tDebug::debugHandlers[tDebug::DEBUG_WARNING][i];
            tDebug::debugHandlers[tDebug::DEBUG_WARNING][i] = nullptr;
        }
        tDebug::debugHandlers[tDebug::DEBUG_WARNING][0] = [](const char* text) { Warnings().push_back(text); };
        skinning = dynamic_cast<gcExtHardwareSkinning*>(context->GetExtension(MDDI_EXT_HARDWARE_SKINNING));
        ASSERT_NE(skinning, nullptr);
    }
    void TearDown() override {
        hostGxControlHoldDrawSyncs(0);
        hostGxDrawDone();
        if (skinning) skinning->Release();
        delete shader;
        hostOsControlSetReportSink(nullptr);
        for (int i = 0; i < tDebug::HANDLERS; ++i) tDebug::debugHandlers[tDebug::DEBUG_WARNING][i] = savedWarnings[i];
        ConsoleTest::TearDown();
    }

    // A buffer written vertex by vertex from `vertices` in the format, with `indices` (none: drawn
    // without indices).
    gcSkinBuffer* Skin(const std::vector<SkinVertex>& vertices, unsigned int format, const std::vector<uint16_t>& indices,
                       mddiPrimType type = PRIM_TRIANGLES) {
        auto* b = dynamic_cast<gcSkinBuffer*>(skinning->NewPrimBuffer(format, HINT_DEFAULT));
        EXPECT_NE(b, nullptr);
        b->Create(type, format, HINT_DEFAULT, static_cast<int>(vertices.size()), static_cast<int>(indices.size()));
        mddiPrimBufferStream* s = b->Lock();
        for (const SkinVertex& v : vertices) {
            // A single influence weighs 1 (stored as 65535, as the image stores it).
            const std::array<double, 3> w = v.count == 1 ? std::array<double, 3>{1, 0, 0} : Weights(v);
            s->SkinIndices(v.index[0], v.index[1], v.index[2], 0);
            s->SkinWeights(static_cast<float>(w[0]), static_cast<float>(w[1]), static_cast<float>(w[2]));
            const mddiVector p{v.p[0], v.p[1], v.p[2]};
            if (format & MDDI_VERTEX_NORMAL) {
                const std::array<float, 3> n = PorcupineNormal(v.normal);
                const mddiVector nv{n[0], n[1], n[2]};
                s->Vertex(&p, &nv);
            } else {
                s->Vertex(&p, v.colour);
            }
        }
        b->Unlock(s);
        if (!indices.empty()) b->SetIndices(indices.data(), static_cast<int>(indices.size()));
        return b;
    }
    // The same vertices as a matrix-indexed image: positions signed 16-bit with `frac` fraction
    // bits, every vertex with a normal and a colour, the normals with the positions' influences.
    static zvtools::MemImage Image(const std::vector<SkinVertex>& vertices, const std::vector<uint16_t>& indices,
                                   int frac) {
        zvtools::SkinImage s;
        for (const SkinVertex& v : vertices) {
            const zvtools::SkinInfluence f{static_cast<uint8_t>(v.count), {v.index[0], v.index[1], v.index[2]}, v.w1, v.w2};
            s.positionInfluences.push_back(f);
            s.normalInfluences.push_back(f);
            for (float c : v.p) s.positions.push_back(static_cast<int16_t>(std::lround(std::ldexp(c, frac))));
            s.normalIndices.push_back(v.normal);
            s.colours.push_back(v.colour << 8 | v.colour >> 24);  // ARGB to RGBA
        }
        s.positionFrac = static_cast<uint8_t>(frac);
        s.indices = indices;
        return s.Build();
    }
    // A buffer built from an image in the prim-group loader's order.
    gcMISkinBuffer* FromImage(const zvtools::MemImage& image) {
        auto* b = dynamic_cast<gcMISkinBuffer*>(skinning->NewPrimBuffer(0, static_cast<mddiHint>(1)));
        EXPECT_NE(b, nullptr);
        std::vector<uint8_t> table = image.descriptors();
        b->Create(static_cast<int>(table.size()), reinterpret_cast<char*>(table.data()));
        mddiPrimBufferStream* w = b->Lock();
        EXPECT_TRUE(w->CheckMemImageVersion(0x30002));
        w->SetMemImageParam(static_cast<unsigned int>(image.data().size()));
        if (char* p = w->GetMemImagePtr()) std::memcpy(p, image.data().data(), image.data().size());
        b->Unlock(w);
        const std::vector<uint8_t> list = image.PaddedList();
        b->SetIndexBufferSize(static_cast<int>(list.size()));
        if (unsigned short* p = b->LockIndexBuffer()) std::memcpy(p, list.data(), list.size());
        b->UnlockIndexBuffer(0);
        return b;
    }
    // Draws a buffer with the palette as given, and returns the ring block it filled.
    const uint8_t* Draw(mddiPrimBuffer* buffer, const std::vector<mddiMatrix>& palette) {
        skinning->Begin();
        for (size_t i = 0; i < palette.size(); ++i) skinning->SetMatrix(static_cast<unsigned int>(i), &palette[i]);
        const int mark = hostGxControlMark();
        skinning->DrawSkin(shader, buffer);
        skinning->End();
        const int at = hostGxControlFind(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, mark);
        return at < 0 ? nullptr : static_cast<const uint8_t*>(hostGxControlCall(at).object);
    }
    static void ExpectNear3(const float* got, const double* want, double tolerance, const std::string& what) {
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " component " << i;
    }

    gcExtHardwareSkinning* skinning = nullptr;
    TestShader* shader = nullptr;
    tDebug::Handler savedWarnings[tDebug::HANDLERS] = {};
};

// Three floats at `at`, big-endian.
std::array<float, 3> Floats(const uint8_t* at) {
    return {ReadBEFloat(at), ReadBEFloat(at + 4), ReadBEFloat(at + 8)};
}

// A ring normal: three signed bytes with 6 fraction bits.
std::array<float, 3> RingNormal(const uint8_t* at) {
    return {static_cast<int8_t>(at[0]) / 64.0f, static_cast<int8_t>(at[1]) / 64.0f, static_cast<int8_t>(at[2]) / 64.0f};
}

// p x m (row vector) in double, as a point or a direction.
std::array<double, 3> Times(const float p[3], const mddiMatrix& m, bool point) {
    std::array<double, 3> r{};
    for (int c = 0; c < 3; ++c)
        r[c] = p[0] * double{m.m[c]} + p[1] * double{m.m[4 + c]} + p[2] * double{m.m[8 + c]} + (point ? m.m[12 + c] : 0.0);
    return r;
}

}  // namespace

// ---- The palette and its origin ----

TEST_F(SkinningTest, ThePaletteIsHeldRelativeToTheOriginWhichMovesTheModelView) {
    EXPECT_EQ(skinning->MaxMatrixPaletteSize(0), 64);
    const mddiMatrix m0 = Translation(10, 0, 0), m1 = Translation(12, 0, 0);
    skinning->SetMatrix(0, &m0);
    skinning->SetMatrix(1, &m1);
    EXPECT_EQ(skinning->GetPalette()[1].m[12], 2.0f);
    EXPECT_EQ(skinning->GetPalette()[0].m[12], 0.0f);
    EXPECT_EQ(skinning->GetOrigin()[0], 10.0f);

    // A one-vertex buffer drawn through DrawSkin: under a model-view moved by the origin, popped after.
    gcSkinBuffer* b = Skin({{{1, 0, 0}, 0, 1, {1, 0, 0}, 65535, 0, 0xFFFFFFFF}}, MDDI_VERTEX_COLOUR, {0, 0, 0});
    context->IdentityMatrix(MATRIX_MODELVIEW);
    const int mark = hostGxControlMark();
    skinning->DrawSkin(shader, b);
    const int list = hostGxControlFind(HOST_GX_OP_CALL_DISPLAY_LIST, mark);
    ASSERT_GE(list, 0);
    int load = -1;  // the last model-view before the list
    for (int i = mark; i < list; ++i)
        if (hostGxControlCall(i).op == HOST_GX_OP_LOAD_POS_MTX_IMM) load = i;
    ASSERT_GE(load, 0);
    EXPECT_EQ(hostGxControlCall(load).arg[3].f, 10.0f);  // row 0's translation
    EXPECT_EQ(context->GetMatrix(MATRIX_MODELVIEW)->m[12], 0.0f);
    // The vertex in the ring: (1, 0, 0) x palette[1] = (3, 0, 0), relative to the origin.
    const int redirect = hostGxControlFind(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, mark);
    ASSERT_GE(redirect, 0);
    EXPECT_EQ(Floats(static_cast<const uint8_t*>(hostGxControlCall(redirect).object))[0], 3.0f);
    b->Release();
}

// ---- Skin buffers written vertex by vertex ----

TEST_F(SkinningTest, SkinWeightsAreQuantisedAndCountTheirInfluences) {
    gcSkinBuffer* b = dynamic_cast<gcSkinBuffer*>(skinning->NewPrimBuffer(0, HINT_DEFAULT));
    b->Create(PRIM_TRIANGLES, MDDI_VERTEX_NORMAL, HINT_DEFAULT, 3, 0);
    EXPECT_EQ(b->GetTotalInfluences(), 3);
    struct Case {
        float w[3];
        uint16_t stored[4];
        unsigned int count;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0.0f}, {32768, 32768, 0, 0}, 2},
        {{1.0f, 0.0f, 0.0f}, {65535, 0, 0, 0}, 1},
        {{0.25f, 0.25f, 0.25f}, {16384, 16384, 16384, 16384}, 4},
    };
    mddiPrimBufferStream* s = b->Lock();
    for (const Case& c : cases) {
        s->SkinWeights(c.w[0], c.w[1], c.w[2]);
        s->Coord(0, 0, 0);
    }
    b->Unlock(s);
    for (int v = 0; v < 3; ++v) {
        const uint8_t* r = b->GetRecords() + v * gcSkinBuffer::RECORD_BYTES;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadBE16(r + gcSkinBuffer::WEIGHTS + 2 * i), cases[v].stored[i]) << v;
        EXPECT_EQ(ReadBE16(r + gcSkinBuffer::INFLUENCES), cases[v].count) << v;
    }
    EXPECT_EQ(b->GetMostInfluences(), 4u);
    EXPECT_EQ(b->GetTotalInfluences(), 7);
    // Unlock flushed the records for the processor.
    bool flushed = false;
    for (int i = 0; i < hostOsControlCacheOpCount(); ++i) {
        const HostCacheOp op = hostOsControlCacheOp(i);
        flushed |= op.kind == 'F' && op.address == b->GetRecords() && op.size == 3 * gcSkinBuffer::RECORD_BYTES;
    }
    EXPECT_TRUE(flushed);
    b->Release();
}

TEST_F(SkinningTest, AVertexWritesItsPositionLastAndMovesOnToTheNextRecord) {
    gcSkinBuffer* b = dynamic_cast<gcSkinBuffer*>(skinning->NewPrimBuffer(0, HINT_DEFAULT));
    b->Create(PRIM_TRIANGLES, MDDI_VERTEX_NORMAL | 1, HINT_DEFAULT, 2, 0);
    auto* s = static_cast<gcSkinBufferStream*>(b->Lock());
    const mddiVector p{1, 2, 3}, n{0.5f, -0.25f, 1.0f};
    const mddiVector2 uv{0.75f, 0.125f};
    s->Vertex(&p, &n, &uv);
    EXPECT_EQ(s->GetVertex(), 1);
    const uint8_t* r = b->GetRecords();
    EXPECT_EQ(Floats(r), (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(static_cast<int16_t>(ReadBE16(r + 16)), 16383);  // 0.5 x 32767, cut
    EXPECT_EQ(static_cast<int16_t>(ReadBE16(r + 18)), -8191);
    EXPECT_EQ(static_cast<int16_t>(ReadBE16(r + 20)), 32767);
    EXPECT_EQ(ReadBEFloat(r + 32), 0.75f);
    EXPECT_EQ(ReadBEFloat(r + 36), 0.125f);
    // A normal given after the position belongs to the next record.
    s->Normal(0, 1, 0);
    EXPECT_EQ(ReadBE16(r + 40 + 18), 32767);
    EXPECT_EQ(ReadBE16(r + 18), static_cast<uint16_t>(-8191));
    b->Unlock(s);
    // Without indices the blended vertex goes straight to the FIFO: position, normal, u, v.
    const int mark = hostGxControlMark();
    const std::vector<mddiMatrix> palette{Identity()};
    Draw(b, palette);
    EXPECT_EQ(b->GetRoutine(), gcSkinBuffer::ROUTINE_TEXTURED_LIT);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_WRITE_F32, mark), 2 * 8);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, mark), 0);
    b->Release();
}

TEST_F(SkinningTest, IndicesAreSixteenBitFrom255Vertices) {
    for (int vertices : {254, 255, 300}) {
        std::vector<SkinVertex> v(static_cast<size_t>(vertices), SkinVertex{{0, 0, 0}, 0, 1, {0, 0, 0}, 65535, 0, 0});
        const std::vector<uint16_t> indices{0, static_cast<uint16_t>(vertices - 1), 1};
        gcSkinBuffer* b = Skin(v, MDDI_VERTEX_NORMAL | 1, indices);
        const bool wide = vertices >= 255;
        const uint8_t* list = b->GetDisplayList();
        EXPECT_EQ(list[1], 0x90);
        EXPECT_EQ(ReadBE16(list + 2), 3);
        // Each index three times (position, normal, texture coordinates).
        const uint32_t bytes = 3 * 3 * (wide ? 2 : 1) + 4;
        EXPECT_EQ(b->GetDisplayListSize(), (bytes + 31) & ~31u) << vertices;
        if (wide) {
            EXPECT_EQ(ReadBE16(list + 4 + 6), vertices - 1);
            EXPECT_EQ(ReadBE16(list + 4 + 10), vertices - 1);
        } else {
            EXPECT_EQ(list[4 + 3], vertices - 1);
            EXPECT_EQ(list[4 + 5], vertices - 1);
        }
        Draw(b, {Identity()});
        EXPECT_EQ(M().vtxDesc[HOST_GX_VA_POS], wide ? HOST_GX_INDEX16 : HOST_GX_INDEX8) << vertices;
        EXPECT_EQ(M().vtxDesc[HOST_GX_VA_NRM], wide ? HOST_GX_INDEX16 : HOST_GX_INDEX8) << vertices;
        b->Release();
    }
}

TEST_F(SkinningTest, BuffersThatBreakTheScenesRulesAreRefusedOnceAndNeverDrawn) {
    const SkinVertex ok{{0, 0, 0}, 0, 1, {0, 0, 0}, 65535, 0, 0xFFFFFFFF};
    SkinVertex badIndex = ok;
    badIndex.index[0] = 64;
    struct Case {
        const char* what;
        std::vector<SkinVertex> vertices;
        std::vector<uint16_t> indices;
        int setIndices;  // how many SetIndices is given, beyond Create's count
    };
    const Case cases[] = {
        {"palette index 64", {ok, badIndex, ok}, {0, 1, 2}, 0},
        {"an index past the vertices", {ok, ok, ok}, {0, 1, 3}, 0},
        {"more indices than Create's", {ok, ok, ok}, {0, 1, 2}, 3},
    };
    for (const Case& c : cases) {
        errors().clear();
        auto* b = dynamic_cast<gcSkinBuffer*>(skinning->NewPrimBuffer(0, HINT_DEFAULT));
        b->Create(PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, HINT_DEFAULT, static_cast<int>(c.vertices.size()),
                  static_cast<int>(c.indices.size()));
        mddiPrimBufferStream* s = b->Lock();
        for (const SkinVertex& v : c.vertices) {
            s->SkinIndices(v.index[0], 0, 0, 0);
            const mddiVector p{0, 0, 0};
            s->Vertex(&p, v.colour);
        }
        b->Unlock(s);
        std::vector<uint16_t> indices = c.indices;
        indices.resize(indices.size() + static_cast<size_t>(c.setIndices), 0);
        b->SetIndices(indices.data(), static_cast<int>(indices.size()));
        EXPECT_TRUE(b->IsRefused()) << c.what;
        EXPECT_EQ(errors().size(), 1u) << c.what;
        const int mark = hostGxControlMark();
        Draw(b, {Identity()});
        EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, mark), 0) << c.what;
        EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_CALL_DISPLAY_LIST, mark), 0) << c.what;
        b->Release();
    }
    // Fewer indices than Create's: written, and the list draws that many.
    errors().clear();
    gcSkinBuffer* b = Skin({ok, ok, ok}, MDDI_VERTEX_COLOUR, {0, 1, 2, 0, 1, 2});
    const uint16_t three[] = {2, 1, 0};
    b->SetIndices(three, 3);
    EXPECT_FALSE(b->IsRefused());
    EXPECT_EQ(b->GetIndexCount(), 3);
    EXPECT_EQ(ReadBE16(b->GetDisplayList() + 2), 3);
    EXPECT_TRUE(errors().empty());
    b->Release();
}

// ---- Matrix-indexed images ----

TEST_F(SkinningTest, ImageInfluencesBlendThePaletteByTheirWeights) {
    // Palette entries 1 to 3 as distinct rotations, scales and translations (entry 0 the origin at 0).
    const std::vector<mddiMatrix> palette{Identity(), mddiMatrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1),
                                          mddiMatrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -4, 0, 0, 1),
                                          mddiMatrix(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 8, 1)};
    const std::vector<SkinVertex> v{
        {{1, 2, 3}, 5, 1, {3, 0, 0}, 65535, 0, 0xFFFFFFFF},   // p x palette[3] x 0.99998
        {{1, 2, 3}, 6, 2, {1, 2, 200}, 32768, 32768, 0xFFFFFFFF},  // the average; index 200 unread
        {{-2, 1, 0.5f}, 7, 3, {1, 2, 3}, 16384, 16384, 0xFFFFFFFF},  // 0.25, 0.25 and 0.5
    };
    gcMISkinBuffer* b = FromImage(Image(v, {0, 1, 2}, 8));
    ASSERT_TRUE(b->IsChecked());
    const uint8_t* block = Draw(b, palette);
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < v.size(); ++i) {
        const std::array<double, 3> w = Weights(v[i]);
        const std::array<float, 3> n = PorcupineNormal(v[i].normal);
        double point[3] = {}, dir[3] = {};
        for (int j = 0; j < v[i].count; ++j) {
            const std::array<double, 3> q = Times(v[i].p, palette[v[i].index[j]], true);
            const std::array<double, 3> d = Times(n.data(), palette[v[i].index[j]], false);
            for (int c = 0; c < 3; ++c) point[c] += w[j] * q[c], dir[c] += w[j] * d[c];
        }
        ExpectNear3(Floats(block + 12 * i).data(), point, 1e-5, "position " + std::to_string(i));
        ExpectNear3(RingNormal(block + 12 * v.size() + 3 * i).data(), dir, 1.0 / 64 + 1e-4, "normal " + std::to_string(i));
    }
    b->Release();
}

TEST_F(SkinningTest, AnImageReservesItsPositionsAndNormalsAndKeepsItsQuantisation) {
    zvtools::MemImage image;
    image.Describe({0, 0, HOST_GX_NONE, 0, 0, 0, 0});
    const uint32_t at = 180 * 8;
    image.Describe({at, HOST_GX_VA_POS, HOST_GX_INDEX8, HOST_GX_POS_XYZ, HOST_GX_S16, 10, 6}, 100);
    image.Describe({0, HOST_GX_VA_NRM, HOST_GX_INDEX8, HOST_GX_NRM_XYZ, HOST_GX_S8, zvtools::kMemImageBuiltIn, 3}, 80);
    image.Describe({0, HOST_GX_VA_CLR0, HOST_GX_INDEX8, HOST_GX_CLR_RGBA, HOST_GX_RGBA8, zvtools::kMemImageBuiltIn, 4});
    std::vector<uint8_t>& data = image.data();
    for (int i = 0; i < 180; ++i) data.insert(data.end(), {1, 0, 0, 0, 0xFF, 0xFF, 0, 0});
    data.resize(at + 100 * 6 + 80, 0);
    image.Draw(0x90, 3);
    for (int i = 0; i < 3; ++i) image.ListBytes({static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
    gcMISkinBuffer* b = FromImage(image);
    EXPECT_EQ(b->GetQuantisation(), 0x0A07);
    EXPECT_EQ(b->GetVertexCount(), 100);
    EXPECT_EQ(b->GetNormalCount(), 80);
    EXPECT_EQ(b->RingBytes(), 1440);
    // The ring descriptors: positions as floats, normals as signed bytes with 6 fraction bits.
    EXPECT_EQ(b->GetDescriptor(1)->componentType, HOST_GX_F32);
    EXPECT_EQ(b->GetDescriptor(1)->stride, 12);
    EXPECT_EQ(b->GetDescriptor(2)->componentType, HOST_GX_S8);
    EXPECT_EQ(b->GetDescriptor(2)->frac, 6);
    EXPECT_EQ(b->GetDescriptor(2)->stride, 3);
    // The grey table survives SetMemImageParam; an array descriptor would point into the data.
    EXPECT_EQ(b->GetDescriptor(3)->address, gcGreyScale.data());
    ASSERT_TRUE(b->IsChecked());
    const int sent = Ring::mVerticesSent;
    const int mark = hostGxControlMark();
    Draw(b, {Identity()});
    EXPECT_EQ(Ring::mVerticesSent - sent, 90);
    EXPECT_EQ(M().redirectBytes, 1440u);
    EXPECT_EQ(Ring::mQuantisation[4], 0x0A070A07u);
    EXPECT_EQ(Ring::mQuantisation[5], Ring::GQR5);
    EXPECT_EQ(Ring::mQuantisation[7], Ring::GQR7);
    // The grey table is read in place, the normals from the block after the positions.
    EXPECT_EQ(M().arrayBase[HOST_GX_VA_NRM], static_cast<const uint8_t*>(M().redirectBase) + 1200);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_SET_ARRAY, mark), 3);
    EXPECT_EQ(M().arrayBase[HOST_GX_VA_CLR0], gcGreyScale.data());
    b->Release();
}

TEST_F(SkinningTest, ImagesThatBreakTheScenesRulesAreRefusedOnce) {
    const SkinVertex ok{{1, 0, 0}, 0, 1, {0, 0, 0}, 65535, 0, 0xFFFFFFFF};
    SkinVertex index64 = ok, count4 = ok;
    index64.index[0] = 64;
    count4.count = 4;
    struct Case {
        const char* what;
        zvtools::MemImage image;
    };
    zvtools::MemImage stride = Image({ok, ok, ok}, {0, 1, 2}, 0);
    stride.descriptors()[12 + 9] = 8;  // positions not 6 bytes apart
    zvtools::MemImage secondPositions = Image({ok, ok, ok}, {0, 1, 2}, 0);
    secondPositions.descriptors()[3 * 12 + 4] = HOST_GX_VA_POS;  // the colours' descriptor names positions
    zvtools::MemImage shortData = Image({ok, ok, ok}, {0, 1, 2}, 0);
    shortData.data().resize(30);
    const Case cases[] = {
        {"palette index 64", Image({ok, index64, ok}, {0, 1, 2}, 0)},
        {"influence count 4", Image({ok, count4, ok}, {0, 1, 2}, 0)},
        {"an index past the vertices", Image({ok, ok, ok}, {0, 1, 3}, 0)},
        {"a position stride of 8", stride},
        {"a second position array", secondPositions},
        {"vertex data shorter than its blocks", shortData},
    };
    for (const Case& c : cases) {
        errors().clear();
        gcMISkinBuffer* b = FromImage(c.image);
        EXPECT_TRUE(b->IsRefused()) << c.what;
        EXPECT_EQ(errors().size(), 1u) << c.what;
        const int mark = hostGxControlMark();
        Draw(b, {Identity()});
        EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, mark), 0) << c.what;
        EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_CALL_DISPLAY_LIST, mark), 0) << c.what;
        b->Release();
    }
}

// ---- The ring ----

TEST_F(SkinningTest, SyncTokensFreeTheRingAtDeliveryPointsAndWrapAroundItsEnd) {
    // The callback runs at the next delivery point, never inside the call that sets the token.
    hostGxDrawDone();
    const int completed = Ring::mVerticesCompleted;
    EXPECT_EQ(Ring::mPreviousSyncToken, 0);
    hostGxSetDrawSync(100);
    EXPECT_EQ(Ring::mVerticesCompleted, completed);
    hostOsControlDeliver();
    EXPECT_EQ(Ring::mVerticesCompleted, completed + 100);
    // A lower token: the processor passed the ring's end.
    Ring::SyncCallback(40);
    EXPECT_EQ(Ring::mVerticesCompleted, completed + 100 + (2048 - 60));
    EXPECT_EQ(Ring::mPreviousSyncToken, 40);
    // Begin brings both counts back below the ring size, the difference kept.
    Ring::mVerticesSent = Ring::mVerticesCompleted + 300;
    skinning->Begin();
    EXPECT_LT(Ring::mVerticesCompleted, 2048);
    EXPECT_EQ(Ring::mVerticesSent - Ring::mVerticesCompleted, 300);
    EXPECT_TRUE(hostOsInterruptsEnabled());
}

namespace {

// The graphics processor's side of the wrap case: at each poll of the ring's wait it notes how
// far the processor had got, and lets one held token through every third poll.
struct Releaser {
    int polls = 0;
    std::vector<int> sentSeen;
};
void* Release(void* p) {
    auto* r = static_cast<Releaser*>(p);
    while (Ring::mVerticesSent == 2045 && r->polls < 100) {
        ++r->polls;
        r->sentSeen.push_back(Ring::mVerticesSent);
        if (r->polls % 3 == 0) hostGxControlReleaseDrawSyncs(1);
        hostOsYieldThread();
    }
    return nullptr;
}

}  // namespace

TEST_F(SkinningTest, AFullRingWaitsForCompletionsAndABlockAtTheEndStartsTheRingAgain) {
    // 2,045 entries sent, 2,042 of them in flight behind two held tokens: 6 free.
    hostGxDrawDone();
    hostGxControlHoldDrawSyncs(-1);
    Ring::mVerticesSent = 2045;
    Ring::mVerticesCompleted = 3;
    Ring::mPreviousSyncToken = 3;
    hostGxSetDrawSync(4);
    hostGxSetDrawSync(6);
    const SkinVertex v{{0, 0, 0}, 0, 1, {0, 0, 0}, 65535, 0, 0xFFFFFFFF};
    gcSkinBuffer* b = Skin(std::vector<SkinVertex>(5, v), MDDI_VERTEX_COLOUR, {0, 1, 2, 2, 3, 4});
    HostOsThread thread{};
    Releaser releaser;
    ASSERT_TRUE(hostOsCreateThread(&thread, Release, &releaser, nullptr, 0x10000, 16, 0));
    hostOsResumeThread(&thread);
    hostOsControlClearCacheLog();
    const int mark = hostGxControlMark();
    const uint8_t* block = Draw(b, {Identity()});
    ASSERT_TRUE(hostOsJoinThread(&thread, nullptr));
    // 6 wanted at 2,045: the block starts at 0 and takes the 3 skipped entries too.
    EXPECT_EQ(block, Ring::mVertexBuffer);
    EXPECT_EQ(Ring::mVerticesSent, 2045 + 9);
    // It waited for both tokens (7 free after the first, 9 after the second), reserving nothing before.
    EXPECT_EQ(releaser.polls, 6);
    for (int sent : releaser.sentSeen) EXPECT_EQ(sent, 2045);
    EXPECT_EQ(Ring::mVerticesCompleted, 6);
    EXPECT_TRUE(Reports().empty());
    // The vertex cache is invalidated before the ring's start is written again; the block's
    // position is the token after the draw.
    const int invalidate = hostGxControlFind(HOST_GX_OP_INVALIDATE_VTX_CACHE, mark);
    ASSERT_GE(invalidate, 0);
    EXPECT_LT(invalidate, hostGxControlFind(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, mark));
    bool vertexCache = false;
    for (int i = 0; i < hostOsControlCacheOpCount(); ++i) vertexCache |= hostOsControlCacheOp(i).kind == 'V';
    EXPECT_TRUE(vertexCache);
    EXPECT_EQ(M().drawSyncToken, 0);
    EXPECT_EQ(hostGxControlHeldDrawSyncs(), 1);
    b->Release();
}

TEST_F(SkinningTest, ARingThatRunsOutOfPollsWaitsForTheIdleProcessorAndOverwritesNothingInFlight) {
    // Every completion held: blocks of 300 entries fill the ring until one no longer fits.
    hostGxControlHoldDrawSyncs(-1);
    std::vector<SkinVertex> vertices(300, SkinVertex{{0, 0, 0}, 0, 1, {1, 0, 0}, 65535, 0, 0xFFFFFFFF});
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i < 300; ++i) indices.push_back(i);
    gcSkinBuffer* b = Skin(vertices, MDDI_VERTEX_COLOUR, indices, PRIM_POINTS);
    struct Block {
        const uint8_t* at;
        std::vector<uint8_t> bytes;
    };
    std::vector<Block> inFlight;
    for (int draw = 0; draw < 8; ++draw) {
        // Each draw puts its vertices at x = its number.
        const mddiMatrix m = Translation(static_cast<float>(draw), 0, 0);
        const int mark = hostGxControlMark();
        const uint8_t* block = Draw(b, {Identity(), m});
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(ReadBEFloat(block), static_cast<float>(draw));
        const bool drained = hostGxControlFind(HOST_GX_OP_DRAW_DONE, mark) >= 0;
        if (drained) {
            // Only the seventh: the two messages, then the idle processor, then the block at 0.
            EXPECT_EQ(draw, 6);
            EXPECT_LT(hostGxControlFind(HOST_GX_OP_DRAW_DONE, mark), hostGxControlFind(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, mark));
            EXPECT_EQ(Reports(), (std::vector<std::string>{"StartSkinBuffer Timeout!!!\n",
                                                           "  Waiting for 548 verts, only 248 available.\n"}));
            EXPECT_EQ(block, Ring::mVertexBuffer);
            inFlight.clear();
        }
        // Every block still in flight holds what was written into it.
        for (const Block& f : inFlight)
            EXPECT_EQ(std::memcmp(f.at, f.bytes.data(), f.bytes.size()), 0) << "draw " << draw;
        inFlight.push_back({block, std::vector<uint8_t>(block, block + 300 * 16)});
        EXPECT_LE(Ring::mVerticesSent - Ring::mVerticesCompleted, Ring::mVertexBufferSize);
    }
    b->Release();
}

TEST_F(SkinningTest, ASkinLargerThanTheRingGrowsItOnceTheProcessorIsIdle) {
    std::vector<SkinVertex> vertices(3000, SkinVertex{{1, 2, 3}, 0, 1, {0, 0, 0}, 65535, 0, 0xFFFFFFFF});
    gcSkinBuffer* b = Skin(vertices, MDDI_VERTEX_COLOUR, {0, 2999, 1500}, PRIM_TRIANGLES);
    hostGxControlHoldDrawSyncs(-1);
    const int mark = hostGxControlMark();
    const uint8_t* block = Draw(b, {Identity()});
    EXPECT_EQ(Ring::mVertexBufferSize, 3000);
    EXPECT_EQ(block, Ring::mVertexBuffer);
    EXPECT_EQ(Warnings().size(), 1u);
    const int done = hostGxControlFind(HOST_GX_OP_DRAW_DONE, mark);
    ASSERT_GE(done, 0);
    EXPECT_LT(done, hostGxControlFind(HOST_GX_OP_REDIRECT_WRITE_GATHER_PIPE, mark));
    EXPECT_EQ(M().redirectBytes, 3000u * 16);
    EXPECT_EQ(Floats(block + 2999 * 16), (std::array<float, 3>{1, 2, 3}));
    // Drawn again into the grown ring.
    Draw(b, {Identity()});
    EXPECT_EQ(Ring::mVertexBufferSize, 3000);
    EXPECT_LE(Ring::mVerticesSent - Ring::mVerticesCompleted, Ring::mVertexBufferSize);
    b->Release();
}

// ---- Both paths against a plain blend ----

TEST_F(SkinningTest, BothPathsGiveAPlainBlendsPointsAndTheSameFrame) {
    // 500 vertices over 20 bones posed by random rotations. The weights are ones both buffers
    // store exactly (multiples of 1/8 up to one half, and 65535 / 65536 alone), and the positions
    // are multiples of 1/256, which the image's signed 16-bit values with 8 fraction bits hold:
    // the two paths then blend the same floats. Against the double-precision blend (true weights,
    // a single influence weighing 1) a position may be off by the single weight's 2^-16 of its
    // size and float rounding: 1e-4 x (1 + size). A ring normal is cut to 1/64.
    std::mt19937 random(20261231);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    std::vector<mddiMatrix> palette;
    for (int i = 0; i < 20; ++i) {
        double axis[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]) + 1e-9;
        for (double& a : axis) a /= length;
        const double angle = uniform(-3.14, 3.14), c = std::cos(angle), s = std::sin(angle), t = 1 - c;
        const double x = axis[0], y = axis[1], z = axis[2];
        auto f = [](double d) { return static_cast<float>(d); };
        palette.emplace_back(f(t * x * x + c), f(t * x * y + s * z), f(t * x * z - s * y), 0.0f, f(t * x * y - s * z),
                             f(t * y * y + c), f(t * y * z + s * x), 0.0f, f(t * x * z + s * y), f(t * y * z - s * x),
                             f(t * z * z + c), 0.0f, f(160 + uniform(-30, 30)), f(120 + uniform(-30, 30)),
                             f(200 + uniform(-10, 10)), 1.0f);
    }
    struct Weighting {
        int count;
        uint16_t w1, w2;
    };
    const Weighting weightings[] = {{1, 65535, 0}, {2, 32768, 32768}, {3, 32768, 16384}, {3, 16384, 16384}, {3, 24576, 24576}, {3, 8192, 24576}};
    std::vector<SkinVertex> vertices;
    for (int i = 0; i < 500; ++i) {
        SkinVertex v{};
        for (float& c : v.p) c = static_cast<float>(std::uniform_int_distribution<int>(-60 * 256, 60 * 256)(random)) / 256.0f;
        v.normal = static_cast<uint8_t>(random() & 0xFF);
        const Weighting& w = weightings[random() % 6];
        v.count = w.count, v.w1 = w.w1, v.w2 = w.w2;
        for (uint8_t& index : v.index) index = static_cast<uint8_t>(random() % 20);
        v.colour = 0xFF000000u | static_cast<mddiColour>(random() & 0xFFFFFF);
        vertices.push_back(v);
    }
    std::vector<uint16_t> indices;
    for (uint16_t i = 0; i + 2 < 500; i += 3) indices.insert(indices.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});

    gcSkinBuffer* lit = Skin(vertices, MDDI_VERTEX_NORMAL, indices);
    gcSkinBuffer* coloured = Skin(vertices, MDDI_VERTEX_COLOUR, indices);
    gcMISkinBuffer* image = FromImage(Image(vertices, indices, 8));
    ASSERT_TRUE(image->IsChecked());
    EXPECT_EQ(lit->GetRoutine(), gcSkinBuffer::ROUTINE_INDEXED_LIT);

    const uint8_t* hardware = Draw(lit, palette);
    ASSERT_NE(hardware, nullptr);
    const std::vector<uint8_t> ring(hardware, hardware + 500 * 16);
    const uint8_t* indexed = Draw(image, palette);
    ASSERT_NE(indexed, nullptr);
    const float* origin = skinning->GetOrigin();
    for (int i = 0; i < 500; ++i) {
        const SkinVertex& v = vertices[static_cast<size_t>(i)];
        const std::array<double, 3> weights = v.count == 1 ? std::array<double, 3>{1, 0, 0} : Weights(v);
        const std::array<float, 3> n = PorcupineNormal(v.normal);
        double point[3] = {}, dir[3] = {};
        for (int j = 0; j < v.count; ++j) {
            const std::array<double, 3> q = Times(v.p, palette[v.index[j]], true);
            const std::array<double, 3> d = Times(n.data(), palette[v.index[j]], false);
            for (int c = 0; c < 3; ++c) point[c] += weights[j] * q[c], dir[c] += weights[j] * d[c];
        }
        const double size = std::sqrt(point[0] * point[0] + point[1] * point[1] + point[2] * point[2]);
        std::array<float, 3> a = Floats(ring.data() + 16 * i), b = Floats(indexed + 12 * i);
        EXPECT_EQ(a, b) << "vertex " << i;
        // The ring holds the points relative to the origin, which the model-view adds back.
        for (int c = 0; c < 3; ++c) a[c] += origin[c];
        ExpectNear3(a.data(), point, 1e-4 * (1 + size), "position " + std::to_string(i));
        ExpectNear3(RingNormal(ring.data() + 16 * i + 12).data(), dir, 1.0 / 64 + 1e-4, "normal " + std::to_string(i));
        ExpectNear3(RingNormal(indexed + 12 * 500 + 3 * i).data(), dir, 1.0 / 64 + 1e-4, "normal " + std::to_string(i));
    }

    // The same frame from both paths (vertex colours, unlit), and something drawn.
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    const mddiRect whole{0, 0, 640, 480};
    context->SetScissor(&whole);
    auto frame = [&](mddiPrimBuffer* buffer) {
        context->SetClearColour(0xFF000000u);
        display->SwapBuffers(true);
        context->BeginFrame();
        context->Clear(MDDI_CLEAR_DEPTH);
        context->SetProjectionMode(PROJECTION_PIXELS);
        context->IdentityMatrix(MATRIX_MODELVIEW);
        context->SetCullMode(CULL_NONE);
        Draw(buffer, palette);
        context->EndFrame();
        display->SwapBuffers(true);
        golden::Image picture;
        EXPECT_TRUE(golden::ReadDisplayCopy(0, 0, golden::kMaxWidth, golden::kMaxHeight, &picture));
        return picture;
    };
    const golden::Image first = frame(coloured), second = frame(image);
    EXPECT_TRUE(first.rgb == second.rgb);
    int lit_pixels = 0;
    for (size_t i = 0; i < first.rgb.size(); i += 3) lit_pixels += first.rgb[i] || first.rgb[i + 1] || first.rgb[i + 2];
    EXPECT_GT(lit_pixels, 1000);
    lit->Release();
    coloured->Release();
    image->Release();
}

// The fuzz target's seed images are sound: each is drawn, filling exactly its ring bytes.
TEST_F(SkinningTest, TheSampleSkinImagesAreDrawn) {
    for (const auto& [name, image] : zvtools::SampleSkinImages()) {
        gcMISkinBuffer* b = FromImage(image);
        EXPECT_TRUE(b->IsChecked()) << name;
        ASSERT_NE(Draw(b, {Identity(), Translation(1, 2, 3)}), nullptr) << name;
        EXPECT_EQ(M().redirectBytes, static_cast<uint32_t>(b->RingBytes())) << name;
        EXPECT_EQ(M().badDisplayLists, 0) << name;
        b->Release();
    }
    EXPECT_TRUE(errors().empty());
}
