// Vertex lists: the arrays a format gives, the vertex-list chunk of every vertex type under a
// mask, and streaming runs of vertices into the immediate stream and into a console vertex
// buffer, whose vertices must be the same words the immediate stream sends.
#include <vector>

#include "engine/geometry_test_support.h"
#include "mddiDevice.h"
#include "tVertexList.h"

namespace {

using geometry_test::FirstChunk;
using geometry_test::VertexValues;
using scene_test::SceneTest;
using zvtools::Vec2;
using zvtools::Vec3;

// Vertex i of a test list: every attribute distinct.
VertexValues Values(int i) {
    // Worked values for i = 2: position (2, 12, 22), normal (0.5, 0.25, 0.25), colour 0xFF204062
    // and, in set s, uv (0.5 + s, 0.5). All fractions are quarters or eighths, which a float holds
    // exactly, so the tests can compare for equality and need no tolerance.
    const float f = static_cast<float>(i);
    VertexValues v;
    v.position = {f, 10 + f, 20 + f};
    v.normal = {0.5f, f / 8, 0.25f};
    v.binormal = {1, f, 0};
    v.tangent = {0, 1, f};
    v.colour = 0xFF204060u + static_cast<uint32_t>(i);
    // Four sets are filled whatever the format, because MakeList indexes uvs[0] to uvs[3]; the
    // format decides later which of them are used.
    for (int s = 0; s < 4; ++s) v.uvs.push_back({f / 4 + static_cast<float>(s), 1 - f / 4});
    return v;
}

// A list of the format filled with Values.
tVertexList* MakeList(unsigned int count, unsigned int format) {
    auto* list = new tVertexList(count, format);
    // The caller owns this reference and has to Release the list when it is done.
    list->AddRef();
    for (unsigned int i = 0; i < count; ++i) {
        const VertexValues v = Values(static_cast<int>(i));
        list->GetPositions()[i] = {v.position[0], v.position[1], v.position[2]};
        // An accessor returns null when the format has no such array, so testing the pointer lets
        // one loop fill a list of any format. Positions are written without a test because each
        // format has them, 0x00 included.
        if (auto* n = list->GetNormals()) n[i] = {v.normal[0], v.normal[1], v.normal[2]};
        if (auto* b = list->GetBinormals()) b[i] = {v.binormal[0], v.binormal[1], v.binormal[2]};
        if (auto* t = list->GetTangents()) t[i] = {v.tangent[0], v.tangent[1], v.tangent[2]};
        if (auto* c = list->GetColours()) c[i] = v.colour;
        for (unsigned int s = 0; s < 4; ++s)
            if (auto* uv = list->GetUVs(s)) uv[i] = mddiVector2(v.uvs[s][0], v.uvs[s][1]);
    }
    return list;
}

// The words are built from Values and not read back from a list, so a list that stored an
// attribute wrongly cannot agree with its own mistake.
std::vector<uint32_t> ExpectedWords(int first, int count, unsigned int format) {
    std::vector<uint32_t> words;
    for (int i = first; i < first + count; ++i) geometry_test::AppendWords(words, Values(i), format);
    return words;
}

class VertexListTest : public SceneTest {
protected:
    // The words the immediate stream sent for a run of the list.
    std::vector<uint32_t> Streamed(const tVertexList* list, int first, int count) {
        // The mark is taken before BeginPrims, so that only what this run sends is collected
        // afterwards and several runs can share one test.
        const int mark = hostGxControlMark();
        gcPrimStream* stream =
            scene_test::ConsoleContext()->BeginPrims(nullptr, PRIM_POINTS, list->GetVertexFormat(), count);
        EXPECT_NE(stream, nullptr);
        // BeginPrims was promised count vertices, but the list may hold fewer from first onwards;
        // the run past the end relies on this.
        list->Stream(stream, first, count);
        scene_test::ConsoleContext()->EndPrims(stream);
        const auto sent = geometry_test::SentPrimitives(mark);
        EXPECT_EQ(sent.size(), 1u);
        // The checks above are EXPECT, since ASSERT cannot be used in a function that returns a
        // value. The test therefore goes on after a failure, and an empty result must not be
        // indexed.
        return sent.empty() ? std::vector<uint32_t>() : sent[0].words;
    }
};

TEST_F(VertexListTest, TheFormatGivesTheArraysAndEachStartsZeroed) {
    struct Case {
        unsigned int format;
        bool normals, binormals, tangents, colours;
        unsigned int sets;
    };
    // The low bits of a format are a number of uv sets, not one bit per set: 0x22 is the colour
    // bit 0x20 plus two sets. 0x10 asks for normals, and MDDI_VERTEX_NBT for normals, binormals
    // and tangents together.
    const Case cases[] = {
        {0x22, false, false, false, true, 2},
        {0x06, false, false, false, false, 4},  // six sets asked for, four kept
        {MDDI_VERTEX_NBT | 0x01, true, true, true, false, 1},
        {0x00, false, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        tVertexList list(3, c.format);
        ASSERT_TRUE(list.IsComplete());
        EXPECT_EQ(list.GetVertexCount(), 3u);
        // The format is reported as it was asked for: 0x06 stays 0x06 although only four sets
        // exist, so the array pointers and not the format tell how many sets there are.
        EXPECT_EQ(list.GetVertexFormat(), c.format);
        ASSERT_NE(list.GetPositions(), nullptr);
        EXPECT_EQ(list.GetNormals() != nullptr, c.normals);
        EXPECT_EQ(list.GetBinormals() != nullptr, c.binormals);
        EXPECT_EQ(list.GetTangents() != nullptr, c.tangents);
        EXPECT_EQ(list.GetColours() != nullptr, c.colours);
        for (unsigned int s = 0; s < 4; ++s) EXPECT_EQ(list.GetUVs(s) != nullptr, s < c.sets) << "set " << s;
        // Index 4 is one past the last possible set and has to give null rather than read beyond
        // the set pointers.
        EXPECT_EQ(list.GetUVs(4), nullptr);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(list.GetPositions()[i].x, 0.0f);
            if (c.colours) {
                EXPECT_EQ(static_cast<uint32_t>(list.GetColours()[i]), 0u);
            }
            // The last set is the one looked at. Without this guard, c.sets - 1 would wrap round
            // to the largest unsigned value for a list with no sets.
            if (c.sets) {
                EXPECT_EQ(list.GetUVs(c.sets - 1)[i].v, 0.0f);
            }
            if (c.normals) {
                EXPECT_EQ(list.GetNormals()[i].z, 0.0f);
            }
        }
    }
}

TEST_F(VertexListTest, ChunkTypesGiveTheirFormatsUnderTheMaskInEitherByteOrder) {
    std::vector<zvtools::ListVertex> vertices;
    for (int i = 0; i < 3; ++i) {
        const VertexValues v = Values(i);
        // Each chunk vertex carries only the first uv set, and every attribute is supplied; the
        // chunk's type then decides which of them the list should have.
        vertices.push_back({v.position, v.normal, v.colour, v.uvs[0]});
    }
    struct Case {
        uint32_t type;
        unsigned int mask, format;
    };
    // The expected format is the type's own format with the mask applied: type 4 is 0x11, and 0x11
    // & 0xFFFFFFEF leaves 0x01. Type 7 gives positions alone and, as the check after the loops
    // shows, no warning.
    const Case cases[] = {{0, ~0u, 0x20}, {1, ~0u, 0x10}, {2, ~0u, 0x01}, {3, ~0u, 0x21},
                          {4, ~0u, 0x11}, {4, 0xFFFFFFEFu, 0x01}, {3, ~0x20u, 0x01}, {7, ~0u, 0x00}};
    for (zvtools::ByteOrder order : {zvtools::ByteOrder::Big, zvtools::ByteOrder::Little})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " mask " << std::hex << c.mask);
            FirstChunk chunk(zvtools::VertexListChunk(c.type, vertices), order);
            tVertexListLoader loader;
            tVertexList* list = loader.Load(chunk.get(), c.mask);
            ASSERT_NE(list, nullptr);
            // The test takes a reference of its own, and the Release at the end of the loop body
            // gives it back.
            list->AddRef();
            EXPECT_EQ(list->GetVertexFormat(), c.format);
            EXPECT_EQ(list->GetVertexCount(), 3u);
            EXPECT_EQ(list->GetNormals() != nullptr, (c.format & 0x10) != 0);
            EXPECT_EQ(list->GetColours() != nullptr, (c.format & 0x20) != 0);
            EXPECT_EQ(list->GetUVs(0) != nullptr, (c.format & 0x01) != 0);
            for (int i = 0; i < 3; ++i) {
                const auto& p = list->GetPositions()[i];
                // Values are compared exactly in both byte orders. In the masked cases the uvs
                // must still match what was written, so leaving out an attribute may not shift the
                // ones that remain.
                EXPECT_EQ((Vec3{p.x, p.y, p.z}), vertices[i].position);
                if (auto* n = list->GetNormals()) {
                    EXPECT_EQ((Vec3{n[i].x, n[i].y, n[i].z}), vertices[i].normal);
                }
                if (auto* col = list->GetColours()) {
                    EXPECT_EQ(static_cast<uint32_t>(col[i]), vertices[i].colour);
                }
                if (auto* uv = list->GetUVs(0)) {
                    EXPECT_EQ((Vec2{uv[i].u, uv[i].v}), vertices[i].uv);
                }
            }
            list->Release();
        }
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(VertexListTest, AChunkOfAnotherIdOrMoreVerticesThanItHoldsGivesNoList) {
    tVertexListLoader loader;
    {
        // Two vertices are written under a count of 100000. The loader has to refuse the chunk
        // with one warning instead of reading past its end.
        FirstChunk chunk(zvtools::VertexListChunk(1, {{}, {}}, 100000));
        EXPECT_EQ(loader.Load(chunk.get(), ~0u), nullptr);
        EXPECT_EQ(TakeWarnings().size(), 1u);
    }
    {
        // A chunk of another kind is also refused, but silently.
        FirstChunk chunk(zvtools::PrimGroupV13Chunk("x", 0, 0, 0, {}));
        EXPECT_EQ(loader.Load(chunk.get(), ~0u), nullptr);
        EXPECT_TRUE(TakeWarnings().empty());
    }
    // Neither refusal may be reported as a lack of memory.
    EXPECT_FALSE(loader.outOfMemory);
}

// The five whole-vertex forms and the general path (which has to set every attribute it has
// before the position completes the vertex) all send each vertex's own values.
TEST_F(VertexListTest, ARunStreamsThoseVerticesWithEveryAttributeOfTheFormat) {
    const unsigned int formats[] = {0x11, 0x20, 0x10, 0x01, 0x21, 0x31, 0x00, 0x03, MDDI_VERTEX_NBT | 0x22};
    for (unsigned int format : formats) {
        SCOPED_TRACE(format);
        tVertexList* list = MakeList(6, format);
        // The run is vertices 2, 3 and 4 of six. It touches neither end of the list, so ignoring
        // first or count would change the words.
        EXPECT_EQ(Streamed(list, 2, 3), ExpectedWords(2, 3, format));
        list->Release();
    }
}

TEST_F(VertexListTest, ARunPastTheListStreamsOnlyWhatIsInIt) {
    tVertexList* list = MakeList(6, 0x20);
    // A primitive of 4 owed vertices, of which the list has 2 from vertex 4: the end pads with
    // the last one.
    std::vector<uint32_t> expected = ExpectedWords(4, 2, 0x20);
    const std::vector<uint32_t> last = ExpectedWords(5, 1, 0x20);
    expected.insert(expected.end(), last.begin(), last.end());
    expected.insert(expected.end(), last.begin(), last.end());
    // Indices 6 and 7 do not exist, so the vertices sent are 4, 5, 5, 5.
    EXPECT_EQ(Streamed(list, 4, 4), expected);
    list->Release();
}

// The vertex-buffer form writes the buffer's vertices: the same words, in the same order, that
// the immediate stream sends.
TEST_F(VertexListTest, TheBufferFormFillsAVertexBufferWithTheImmediateStreamsVertices) {
    const unsigned int formats[] = {0x20, 0x11, 0x31, 0x02, MDDI_VERTEX_NBT | 0x21};
    for (unsigned int format : formats) {
        SCOPED_TRACE(format);
        tVertexList* list = MakeList(5, format);
        // The immediate stream is recorded first and serves as the reference for the buffer.
        const std::vector<uint32_t> immediate = Streamed(list, 0, 5);
        mddiPrimBuffer* buffer = Context()->GetDevice()->NewPrimBuffer(Context()->GetRenderContext());
        ASSERT_NE(buffer, nullptr);
        buffer->AddRef();
        buffer->Create(PRIM_POINTS, format, HINT_DEFAULT, 5, 0);
        mddiPrimBufferStream* stream = buffer->Lock();
        ASSERT_NE(stream, nullptr);
        list->Stream(stream, 0, 5);
        // The buffer is read only after Unlock has taken the stream back.
        buffer->Unlock(stream);
        // All five vertices have the same size, so a fifth of the immediate words is the size of
        // one vertex.
        EXPECT_EQ(geometry_test::BufferWords(dynamic_cast<gcPrimBuffer*>(buffer), 5,
                                             static_cast<int>(immediate.size() / 5)),
                  immediate);
        // Checking the reference against Values as well catches the case where both forms agree on
        // the same wrong words.
        EXPECT_EQ(immediate, ExpectedWords(0, 5, format));
        buffer->Release();
        list->Release();
    }
}

}  // namespace
