// Geometry chunks of both generations through the default loaders, prim groups of every form and
// what each sends the device when drawn, and the faulty variants of the fixture tool.
#include <cmath>
#include <string>
#include <vector>

#include "engine/geometry_test_support.h"
#include "mddiDevice.h"
#include "mddiExtensions.h"
#include "os_control.h"
#include "tGeometry.h"
#include "tLoadManager.h"
#include "tPrimGroup.h"
#include "tShader.h"

namespace {

using geometry_test::FirstChunk;
using geometry_test::SentPrimitives;
using scene_test::SceneTest;
using zvtools::SceneChunk;
using zvtools::Vec3;
// Builds small scenes in memory from a shared quad, loads them through the fixture's Load, and
// checks the resulting geometry in two ways: by the class and contents of its prim groups, and by
// the device and graphics calls recorded when it is displayed. The draw tests share one order:
// load first, then clear the device record or take a mark in the call log, then display, then
// count what came after. Messages raised on the way are collected with TakeWarnings and compared
// with the expected number.
typedef OrvanicMathLibrary::Matrix Matrix;
typedef OrvanicMathLibrary::Vector Vector;

// Bits of the vertex format, combined with a bitwise or: colour and normals together give 0x30.
// The low bits carry the number of texture coordinate sets, so kColour | 0x01 is colour with one
// set.
constexpr uint32_t kColour = 0x20, kNormal = 0x10;

// The words of quad vertices in the order of `order`, for a format of position and colour.
std::vector<uint32_t> QuadWords(const zvtools::QuadMesh& quad, const std::vector<int>& order) {
    std::vector<uint32_t> words;
    for (int i : order) {
        // Starts afresh for each index, so nothing carries over from the vertex before. An index
        // that occurs twice in the order gives its vertex's words twice.
        geometry_test::VertexValues v;
        v.position = quad.positions[i];
        v.colour = quad.colours[i];
        geometry_test::AppendWords(words, v, kColour);
    }
    return words;
}

// Gives the tests one quad and two lookups that answer with null instead of failing. A test
// therefore has to assert on the pointer before it uses it.
class GeometryTest : public SceneTest {
protected:
    // The geometry of that name after loading a scene of the chunks.
    tGeometry* Load(const std::vector<SceneChunk>& chunks, const char* name) {
        SceneChunk root;
        for (const SceneChunk& c : chunks) root.Add(c);
        LoadScene(root);
        return Find<tGeometry>(name);
    }

    template <class T>
    static T* Group(tGeometry* geometry, int i) {
        // Null stands for three cases here: no geometry, an empty entry in its group table, or a
        // group of another class. One EXPECT_NE against null thus checks both that the group
        // exists and that it has the expected form.
        return geometry ? dynamic_cast<T*>(geometry->GetPrimGroup(i)) : nullptr;
    }

    const zvtools::QuadMesh quad = zvtools::Quad(1.0f, {0, 0, 0});
};

TEST_F(GeometryTest, TheVersionAndTheOptimiseFlagChooseStreamedOrOptimisedGroups) {
    // The third argument chooses between an indexed group (true) and a plain strip (false). Both
    // forms go into the same geometry, so the choice of class is shown not to depend on indices or
    // on the vertex format.
    const std::vector<SceneChunk> groups = {zvtools::QuadPrimGroup(quad, kColour, true),
                                            zvtools::QuadPrimGroup(quad, kColour | kNormal, false)};
    tGeometry* one = Load({zvtools::GeometryChunk("one", 1, groups)}, "one");
    // The same groups as in "one"; apart from the name, the version alone differs, so the
    // different classes below can be put down to it.
    tGeometry* two = Load({zvtools::GeometryChunk("two", 2, groups)}, "two");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->GetNumPrimGroup(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(Group<tPrimGroupStreamed>(one, i), nullptr) << i;
        EXPECT_NE(Group<tPrimGroupOptimised>(two, i), nullptr) << i;
    }
    tGeometryLoader streamedOnly;
    // Version 2 chunks become optimised groups by default; with the flag cleared, the same version
    // gives streamed groups.
    streamedOnly.optimise = false;
    EXPECT_EQ(LoadFirstChunk(streamedOnly, [&] {
                  SceneChunk root;
                  root.Add(zvtools::GeometryChunk("three", 2, groups));
                  return root;
              }()),
              LOAD_OK);
    tGeometry* three = Find<tGeometry>("three");
    ASSERT_NE(three, nullptr);
    EXPECT_NE(Group<tPrimGroupStreamed>(three, 0), nullptr);
    EXPECT_NE(Group<tPrimGroupStreamed>(three, 1), nullptr);
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(GeometryTest, BoundsComeFromTheirSubChunksOrAreAZeroBoxAndAUnitSphere) {
    // The components all differ, so a swapped or shifted read would show. They are also exact in
    // binary floating point, which lets the comparisons below use equality without a tolerance.
    const zvtools::Bounds bounds{{-1, -2, -3, 4, 5, 6}, {0.5f, 0.25f, 0.125f, 7}};
    // Without prim groups there are no vertices to work bounds out from, so the values found must
    // come from the sub-chunks or from the defaults.
    const std::vector<SceneChunk> none;
    Load({zvtools::GeometryChunk("bare", 1, none), zvtools::GeometryChunk("bounded", 1, none, bounds),
          zvtools::GeometryV13Chunk("old_bare", 0, {}), zvtools::GeometryV13Chunk("old_bounded", 0, {}, bounds)},
         "bare");
    for (const char* name : {"bare", "bounded", "old_bare", "old_bounded"}) {
        SCOPED_TRACE(name);
        tGeometry* g = Find<tGeometry>(name);
        ASSERT_NE(g, nullptr);
        tBox3D box;
        tSphere sphere;
        g->GetBoundingBox(&box);
        g->GetBoundingSphere(&sphere);
        // Matches both "bounded" and "old_bounded", and neither of the bare names, so one loop
        // covers the two chunk generations.
        const bool given = std::string(name).find("bounded") != std::string::npos;
        const std::array<float, 6> b = given ? bounds.box : std::array<float, 6>{};
        // The default sphere has radius 1 while the default box has no extent, so the two defaults
        // do not describe the same volume.
        const std::array<float, 4> s = given ? bounds.sphere : std::array<float, 4>{0, 0, 0, 1};
        EXPECT_EQ((std::array<float, 6>{box.low.x, box.low.y, box.low.z, box.high.x, box.high.y, box.high.z}), b);
        EXPECT_EQ((std::array<float, 4>{sphere.centre.x, sphere.centre.y, sphere.centre.z, sphere.radius}), s);
    }
}

TEST_F(GeometryTest, StreamedGroupsBeginAsManyVerticesAsTheyStreamAndExpandTheirIndices) {
    tGeometry* g = Load({zvtools::GeometryChunk("streamed", 1, {zvtools::QuadPrimGroup(quad, kColour, true),
                                                                 zvtools::QuadPrimGroup(quad, kColour, false)})},
                        "streamed");
    ASSERT_NE(g, nullptr);
    // Drops the calls recorded during loading, so that the lines compared below come from Display
    // alone.
    Device()->Forget();
    const int mark = hostGxControlMark();
    g->Display();
    // DrawPrimBuffer is in the filter although none is expected: its absence from the result shows
    // that streamed groups do not draw from a buffer. The last number is the count of vertices
    // streamed, so the indexed quad announces its 6 indices and not its 4 vertices.
    EXPECT_EQ(Device()->Lines({"BeginPrims", "EndPrims", "DrawPrimBuffer"}),
              (std::vector<std::string>{"BeginPrims(shader,0,00000020,6)", "EndPrims()",
                                        "BeginPrims(shader,1,00000020,4)", "EndPrims()"}));
    const auto sent = SentPrimitives(mark);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].count, 6u);
    // Vertices 1 and 2 are shared by the two triangles and are sent twice, since the indices are
    // resolved before sending.
    EXPECT_EQ(sent[0].words, QuadWords(quad, {0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(sent[1].count, 4u);
    EXPECT_EQ(sent[1].words, QuadWords(quad, {0, 1, 2, 3}));
}

TEST_F(GeometryTest, SubChunksTheFormatLacksAreSkippedAndTheMaskDropsAttributes) {
    // A UV set equal to the format's set count, and normals in a format without them.
    SceneChunk group = zvtools::QuadPrimGroup(quad, kColour | 0x01, false);
    // The format 0x21 has one set, so 0 is the sole valid set index and 1 is the first one past
    // it. The value 9 would stand out if these coordinates or normals replaced real ones.
    zvtools::AddUVs(group, 1, {{9, 9}, {9, 9}, {9, 9}, {9, 9}});
    zvtools::AddVectors(group, zvtools::kNormalsChunk, {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
    tGeometry* g = Load({zvtools::GeometryChunk("skips", 1, {group})}, "skips");
    auto* streamed = Group<tPrimGroupStreamed>(g, 0);
    ASSERT_NE(streamed, nullptr);
    const tVertexList* list = streamed->GetVertexList();
    EXPECT_EQ(list->GetVertexFormat(), kColour | 0x01);
    EXPECT_EQ(list->GetNormals(), nullptr);
    EXPECT_EQ(list->GetUVs(1), nullptr);
    EXPECT_EQ(list->GetUVs(0)[3].u, quad.uvs[3][0]);
    EXPECT_EQ(list->GetPositions()[3].y, quad.positions[3][1]);

    // The loader's mask takes the normals out of the format, so their sub-chunk is skipped too.
    tGeometryLoader masked;
    // Clears bit 0x10 and keeps the rest: the group's format 0x11 becomes 0x01, which is what the
    // vertex format check below expects.
    masked.vertexFormatMask = 0xFFFFFFEF;
    SceneChunk root;
    root.Add(zvtools::GeometryChunk("masked", 1, {zvtools::QuadPrimGroup(quad, kNormal | 0x01, true)}));
    EXPECT_EQ(LoadFirstChunk(masked, root), LOAD_OK);
    streamed = Group<tPrimGroupStreamed>(Find<tGeometry>("masked"), 0);
    ASSERT_NE(streamed, nullptr);
    EXPECT_EQ(streamed->GetVertexFormat(), 0x01u);
    EXPECT_EQ(streamed->GetVertexList()->GetNormals(), nullptr);
    EXPECT_EQ(streamed->GetVertexList()->GetUVs(0)[1].v, quad.uvs[1][1]);
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(GeometryTest, AnUnknownShaderNameFallsBackToTheDefaultShader) {
    auto* gold = new tShader();
    gold->SetName("gold");
    // Stored before the load because the group's shader name is looked up in the inventory when
    // the geometry is loaded.
    Inventory()->Store(gold);
    tGeometry* g = Load({zvtools::GeometryChunk("shaded", 2, {zvtools::QuadPrimGroup(quad, kColour, true, "gold"),
                                                               zvtools::QuadPrimGroup(quad, kColour, true, "lead")})},
                        "shaded");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetNumShader(), 2);
    EXPECT_EQ(g->GetShader(0), gold);
    EXPECT_EQ(g->GetShader(1), Find<tShader>("m3d_default"));
    // Needed beside the comparison above, which would also hold if the default shader were not in
    // the inventory and both sides were null.
    EXPECT_NE(g->GetShader(1), nullptr);
}

TEST_F(GeometryTest, EachOptimisedGroupIsOneDrawOfItsBufferWithNoVertexSentByTheProcessor) {
    tGeometry* g = Load({zvtools::GeometryChunk("optimised", 2, {zvtools::QuadPrimGroup(quad, kColour, true),
                                                                  zvtools::QuadPrimGroup(quad, kColour | kNormal, false)})},
                        "optimised");
    ASSERT_NE(g, nullptr);
    auto* indexed = Group<tPrimGroupOptimised>(g, 0);
    auto* strip = Group<tPrimGroupOptimised>(g, 1);
    ASSERT_NE(indexed, nullptr);
    ASSERT_NE(strip, nullptr);
    // Written once at load: the strip's vertices inside its list, position then normal then colour.
    auto* buffer = dynamic_cast<gcPrimBuffer*>(strip->GetBuffer());
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(geometry_test::BufferPosition(buffer, 2, 7), quad.positions[2]);
    // The indexed group keeps its 6 indices in the buffer, where a streamed group would expand
    // them at each draw.
    EXPECT_EQ(dynamic_cast<gcPrimBuffer*>(indexed->GetBuffer())->GetIndexCount(), 6);
    Device()->Forget();
    const int mark = hostGxControlMark();
    g->Display();
    // BeginPrims is in the filter to show that it does not occur. The two checks after it confirm
    // the same lower down: one display list call per group, and no float written by the processor.
    EXPECT_EQ(Device()->Lines({"BeginPrims", "DrawPrimBuffer"}),
              (std::vector<std::string>{"DrawPrimBuffer()", "DrawPrimBuffer()"}));
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_CALL_DISPLAY_LIST, mark), 2);
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_WRITE_F32, mark), 0);
}

TEST_F(GeometryTest, AVertexImageIsReadIntoTheBuffersImageMemoryAndFlushed) {
    SceneChunk group = zvtools::PrimGroupChunk({0, "m3d_default", 0, kColour, 4, 6, 0});
    const zvtools::MemImage image = zvtools::QuadMemImage(quad);
    zvtools::AddMemImage(group, image);
    // Emptied before the load, because the flush looked for below happens while the image is being
    // read.
    hostOsControlClearCacheLog();
    tGeometry* g = Load({zvtools::GeometryChunk("image", 2, {group})}, "image");
    auto* optimised = Group<tPrimGroupOptimised>(g, 0);
    ASSERT_NE(optimised, nullptr);
    auto* buffer = dynamic_cast<gcPrimBuffer*>(optimised->GetBuffer());
    ASSERT_NE(buffer, nullptr);
    // Has to stop the test on a mismatch: the comparison that follows reads as many bytes from the
    // buffer as the image holds.
    ASSERT_EQ(buffer->GetVertexDataSize(), image.data().size());
    EXPECT_TRUE(std::equal(image.data().begin(), image.data().end(), buffer->GetVertexData()));
    bool flushed = false;
    for (int i = 0; i < hostOsControlCacheOpCount(); ++i) {
        const HostCacheOp op = hostOsControlCacheOp(i);
        // Counts a flush that starts at the vertex data and has exactly the image's size. Code
        // that flushed the same memory in several pieces would not satisfy this.
        flushed = flushed || (op.kind == 'F' && op.address == buffer->GetVertexData() && op.size == image.data().size());
    }
    EXPECT_TRUE(flushed);
    EXPECT_FALSE(buffer->IsRefused());
    const int mark = hostGxControlMark();
    g->Display();
    EXPECT_EQ(hostGxControlCountOp(HOST_GX_OP_CALL_DISPLAY_LIST, mark), 1);
    EXPECT_TRUE(TakeWarnings().empty());
}

// Every scene of the fixture tool loads through the default loaders and draws; each faulty one
// is refused or skipped with one message, leaving what it says.
TEST_F(GeometryTest, EveryFixtureSceneLoadsAndDrawsAndEachFaultGivesOneMessage) {
    // ALL_THERE means that the geometry is found and has no null group, ENTRY_EMPTY that it is
    // found with at least one null group, and NO_GEOMETRY that it is not in the inventory at all.
    enum Outcome { ALL_THERE, ENTRY_EMPTY, NO_GEOMETRY };
    struct Expected {
        const char* name;
        size_t messages;
        Outcome outcome;
    };
    // The rows are matched to the fixture tool's scenes by position. A scene added there needs a
    // row at the same place here, or the size and name assertions stop the test.
    const Expected expected[] = {
        {"streamed", 0, ALL_THERE},
        {"optimised", 0, ALL_THERE},
        {"memory_image", 0, ALL_THERE},
        {"skinned", 0, ALL_THERE},
        {"skin_image", 1, ALL_THERE},  // the device's refusal of the buffer
        {"older", 0, ALL_THERE},
        {"counts_above_header", 1, ALL_THERE},
        {"index_equals_vertex_count", 1, ENTRY_EMPTY},
        {"matrix_index_64", 0, ALL_THERE},  // geometry loaders do not read matrix indices
        {"short_descriptor", 1, ENTRY_EMPTY},
        {"prim_group_before_vertex_list", 1, ENTRY_EMPTY},
        {"image_before_buffer", 1, ENTRY_EMPTY},
        {"prim_group_count_past_chunk", 1, NO_GEOMETRY},
        {"more_prim_groups_than_count", 1, ALL_THERE},
        {"vertex_image_parameter_not_length", 1, ENTRY_EMPTY},
        {"vertex_list_past_chunk", 1, ENTRY_EMPTY},
        {"vertices_outside_list", 1, ENTRY_EMPTY},
        {"header_counts_past_chunk", 1, ENTRY_EMPTY},
        {"indices_without_vertices", 1, ENTRY_EMPTY},
    };
    const std::vector<zvtools::NamedScene> scenes = zvtools::GeometryScenes();
    ASSERT_EQ(scenes.size(), std::size(expected));
    for (size_t i = 0; i < scenes.size(); ++i) {
        const Expected& e = expected[i];
        ASSERT_EQ(scenes[i].name, e.name);
        SCOPED_TRACE(e.name);
        for (zvtools::ByteOrder order : {zvtools::ByteOrder::Big, zvtools::ByteOrder::Little}) {
            // Both byte orders load a geometry of the same name. Removing the earlier one keeps
            // Find from returning it when the second load has produced nothing.
            Inventory()->RemoveSectionElements("scene");
            // A refused object does not fail the file.
            EXPECT_EQ(Context()->GetLoadManager()->Load(InMemory(zvtools::WriteScene(scenes[i].root, {.order = order}))),
                      LOAD_OK);
            EXPECT_EQ(TakeWarnings().size(), e.messages);
            tGeometry* g = Find<tGeometry>(e.name);
            // Checks both directions: a geometry that should have been refused but exists fails,
            // and so does one that is missing unexpectedly.
            ASSERT_EQ(g == nullptr, e.outcome == NO_GEOMETRY);
            if (!g) continue;
            bool empty = false;
            for (int k = 0; k < g->GetNumPrimGroup(); ++k) empty = empty || !g->GetPrimGroup(k);
            EXPECT_EQ(empty, e.outcome == ENTRY_EMPTY);
            // Also reached for geometries with empty entries, so Display has to cope with a null
            // prim group.
            g->Display();
        }
    }
}

TEST_F(GeometryTest, ElementsPastTheHeadersCountAreDropped) {
    for (const zvtools::NamedScene& scene : zvtools::GeometryScenes()) {
        if (scene.name != "counts_above_header") continue;
        LoadScene(scene.root);
        auto* streamed = Group<tPrimGroupStreamed>(Find<tGeometry>("counts_above_header"), 0);
        ASSERT_NE(streamed, nullptr);
        EXPECT_EQ(streamed->GetVertexList()->GetVertexCount(), 4u);
        // Index 3 is the last vertex the header's count of 4 allows. Its value shows that dropping
        // the surplus leaves the vertices within the count intact.
        EXPECT_EQ(streamed->GetVertexList()->GetPositions()[3].x, quad.positions[3][0]);
        EXPECT_EQ(TakeWarnings().size(), 1u);
    }
}

}  // namespace
