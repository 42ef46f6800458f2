// Locators and game-attribute sets from scene files: what game code finds by name, and the
// faulty forms of their chunks; billboard quads from their chunks, drawn toward a view's camera.
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/scene_test_support.h"
#include "game_data_scenes.h"
#include "golden_png.h"
#include "gcContext.h"
#include "gx_control.h"
#include "lighting_scenes.h"
#include "tBillboardQuad.h"
#include "tCamera.h"
#include "tGameAttr.h"
#include "tLoadManager.h"
#include "tMatrixStack.h"
#include "tShader.h"
#include "tView.h"

namespace {

using scene_test::SceneTest;
using namespace zvtools;

using GameDataTest = SceneTest;

// The value is a block of plain bytes, so it is copied out instead of being read through a cast
// pointer, which would need alignment and a matching type. The entry must be set, as a null value
// is not checked for.
int32_t Integer(const BaseMap& entry) {
    int32_t v;
    std::memcpy(&v, entry.value, 4);
    return v;
}
// `i` counts floats, not bytes: 0 to 2 for a vector, 0 to 15 for a matrix.
float Float(const BaseMap& entry, int i = 0) {
    float v;
    std::memcpy(&v, static_cast<const unsigned char*>(entry.value) + 4 * i, 4);
    return v;
}

// Both passes load into the same inventory, so the names carry the byte order to keep the second
// set from being confused with the first.
TEST_F(GameDataTest, ParametersFillTheFirstUnsetEntryOfTheirKindInFileOrderInBothByteOrders) {
    for (ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
        const std::string name = order == ByteOrder::Big ? "big" : "little";
        SceneChunk root;
        // The count of 3 is the room per kind, not the number of parameters: six are stored
        // without a warning because no kind has more than three. A and C are the integers, so C
        // lands in entry 1 although it comes third in the chunk.
        root.Add(GameAttrChunk(name, 0x2A, 3,
                               {IntegerParameter("A", 3), FloatParameter("B", 1.5f), IntegerParameter("C", 7),
                                ColourParameter("tint", 0x80FF8040), VectorParameter("drift", {0, -1, 0.5f}),
                                MatrixParameter("frame", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})}));
        root.Add(LocatorChunk(name + "_spot", 0xDEADBEEF, {100, 250, -50}));
        LoadScene(root, order);

        tGameAttr* set = Find<tGameAttr>(name.c_str());
        ASSERT_NE(set, nullptr) << name;
        EXPECT_EQ(set->GetVersion(), 0x2Au);
        EXPECT_EQ(set->GetParameterCount(), 3u);
        ASSERT_EQ(set->GetTableSize(), 3);
        const BaseMap* ints = set->GetTable(tGameAttr::INTEGER);
        ASSERT_NE(ints, nullptr);
        EXPECT_STREQ(ints[0].name, "A");
        EXPECT_EQ(Integer(ints[0]), 3);
        EXPECT_STREQ(ints[1].name, "C");
        EXPECT_EQ(Integer(ints[1]), 7);
        // Entries beyond the ones filled keep a null name and a null value, and this is how a
        // reader of the table can tell where its contents end.
        EXPECT_EQ(ints[2].name, nullptr);
        EXPECT_EQ(ints[2].value, nullptr);
        const BaseMap* floats = set->GetTable(tGameAttr::FLOAT);
        ASSERT_NE(floats, nullptr);
        EXPECT_STREQ(floats[0].name, "B");
        EXPECT_EQ(Float(floats[0]), 1.5f);
        EXPECT_EQ(floats[1].name, nullptr);
        EXPECT_EQ(floats[2].name, nullptr);
        // A colour is held as one 32-bit word, so the integer reader serves for it. The cast is
        // there because 0x80FF8040 has its top bit set and would read as negative.
        EXPECT_EQ(static_cast<uint32_t>(Integer(*set->Find(tGameAttr::COLOUR, "tint"))), 0x80FF8040u);
        const BaseMap* drift = set->Find(tGameAttr::VECTOR, "drift");
        ASSERT_NE(drift, nullptr);
        EXPECT_EQ(Float(*drift, 0), 0.0f);
        EXPECT_EQ(Float(*drift, 1), -1.0f);
        EXPECT_EQ(Float(*drift, 2), 0.5f);
        const BaseMap* frame = set->Find(tGameAttr::MATRIX, "frame");
        ASSERT_NE(frame, nullptr);
        // Sixteen different values show up a swapped, skipped or transposed element, which an
        // identity matrix would hide.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(Float(*frame, i), float(i + 1));
        EXPECT_EQ(set->Find(tGameAttr::FLOAT, "A"), nullptr);  // found only among its own kind

        tLocator* spot = Find<tLocator>((name + "_spot").c_str());
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->GetPosition().x, 100.0f);
        EXPECT_EQ(spot->GetPosition().y, 250.0f);
        EXPECT_EQ(spot->GetPosition().z, -50.0f);
        EXPECT_EQ(spot->GetHeaderWord(), 0xDEADBEEFu);
        EXPECT_EQ(Find<tGameAttr>((name + "_spot").c_str()), nullptr);  // the class filter holds
    }
    EXPECT_TRUE(TakeWarnings().empty());
}

// The chunk asks for room for 4, yet no table appears, so the count alone does not create one.
// Callers must expect null from GetTable even on a set that loaded well.
TEST_F(GameDataTest, ASetWithoutParametersIsNamedAndHasFiveNullTables) {
    SceneChunk root;
    root.Add(GameAttrChunk("empty", 5, 4, {}));
    LoadScene(root);
    tGameAttr* set = Find<tGameAttr>("empty");
    ASSERT_NE(set, nullptr);
    for (int kind = 0; kind < tGameAttr::KINDS; ++kind) EXPECT_EQ(set->GetTable(tGameAttr::Kind(kind)), nullptr);
    EXPECT_EQ(set->GetVersion(), 5u);
    EXPECT_EQ(set->GetParameterCount(), 4u);
}

TEST_F(GameDataTest, ParametersWithoutRoomOrWithShortValuesAreDroppedWithAWarning) {
    GameAttrParameter shortVector = VectorParameter("short", {1, 2, 3});
    // A vector takes three words. Cutting it to two leaves 8 bytes where 12 are needed, while the
    // chunk around it stays well formed.
    shortVector.words.resize(2);
    const std::string longName(255, 'n'), longParameter(255, 'p');
    SceneChunk root;
    root.Add(GameAttrChunk("over", 0, 1, {IntegerParameter("first", 1), IntegerParameter("second", 2)}));
    root.Add(GameAttrChunk("zero", 0, 0, {FloatParameter("f", 2.0f)}));
    // The count stays as read, but the tables get room only for what the chunk can hold.
    root.Add(GameAttrChunk("huge", 0, 0xFFFFFFFFu, {IntegerParameter("one", 1)}));
    root.Add(GameAttrChunk("short", 0, 2, {shortVector, IntegerParameter("ok", 5)}));
    root.Add(GameAttrChunk(longName, 0, 1, {IntegerParameter(longParameter, 1)}));
    LoadScene(root);

    const BaseMap* over = Find<tGameAttr>("over")->GetTable(tGameAttr::INTEGER);
    ASSERT_NE(over, nullptr);
    EXPECT_STREQ(over[0].name, "first");
    EXPECT_EQ(Integer(over[0]), 1);
    // With room for one, the first parameter stays and the later one is dropped; it does not
    // overwrite the entry already there.
    EXPECT_EQ(Find<tGameAttr>("over")->Find(tGameAttr::INTEGER, "second"), nullptr);
    EXPECT_EQ(Find<tGameAttr>("zero")->GetTable(tGameAttr::FLOAT), nullptr);
    tGameAttr* huge = Find<tGameAttr>("huge");
    EXPECT_EQ(huge->GetParameterCount(), 0xFFFFFFFFu);
    // The table size must not follow the count of 0xFFFFFFFF, since a table that long would ask
    // for an enormous allocation. One parameter in the chunk gives room for one.
    EXPECT_EQ(huge->GetTableSize(), 1);
    EXPECT_EQ(Integer(*huge->Find(tGameAttr::INTEGER, "one")), 1);
    tGameAttr* shortSet = Find<tGameAttr>("short");
    // The dropped vector leaves no empty table behind, and reading goes on after it: the integer
    // that follows in the same chunk is still found.
    EXPECT_EQ(shortSet->GetTable(tGameAttr::VECTOR), nullptr);
    EXPECT_EQ(Integer(*shortSet->Find(tGameAttr::INTEGER, "ok")), 5);
    // A long name is kept whole: the set is found by all of it, not by the first 127 characters.
    tGameAttr* named = Find<tGameAttr>(longName.c_str());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(Find<tGameAttr>(longName.substr(0, 127).c_str()), nullptr);
    ASSERT_NE(named->Find(tGameAttr::INTEGER, longParameter.c_str()), nullptr);

    const std::vector<std::string> warnings = TakeWarnings();
    // Three warnings, in the order of the chunks. The oversized count and the long names add none,
    // so both are accepted forms. The check has to stop the test on failure, because the lines
    // below index the list.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("over: parameter second finds no room"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("zero: parameter f finds no room"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[2].find("short: parameter short has a value shorter"), std::string::npos) << warnings[2];
}

// The loader's joined copy of name and value, then either replaced on its own: each keeps the other.
TEST(BaseMapTest, NameAndValueStayOwnedWhicheverWayTheyWereSet) {
    const uint32_t one = 1, two[2] = {2, 3};
    BaseMap entry;
    ASSERT_TRUE(entry.Set("speed", &one, 4));
    // The name still lives in the block made by Set, so replacing the value must not free that
    // block from under it. The length also grows from 4 to 8 bytes, too much for the old place.
    ASSERT_TRUE(entry.SetParam(two, 8));
    EXPECT_STREQ(entry.name, "speed");
    EXPECT_EQ(std::memcmp(entry.value, two, 8), 0);
    ASSERT_TRUE(entry.Set("lives", &one, 4));
    // The mirror case: now the name is replaced and the value has to stay readable in the joined
    // block.
    ASSERT_TRUE(entry.SetName("level"));
    EXPECT_EQ(std::memcmp(entry.value, &one, 4), 0);
    // From here neither name nor value is the one Set stored, so the entry has to manage two
    // separate copies and free both at the end.
    ASSERT_TRUE(entry.SetParam(two, 8));
    EXPECT_STREQ(entry.name, "level");
}

// Just a scene with "cut" in its name is expected to fail; the other faults must still give
// LOAD_OK. A new scene in the list is judged by this rule, so its name decides the status it is
// held to.
TEST_F(GameDataTest, EveryFaultySceneLoadsOrFailsWithoutHarm) {
    for (const NamedScene& scene : GameDataScenes()) {
        tFile* file = InMemory(WriteScene(scene.root));
        const tLoadStatus status = Context()->GetLoadManager()->Load(file);
        const bool cut = scene.name.find("cut") != std::string::npos;
        EXPECT_EQ(status, cut ? LOAD_ERROR : LOAD_OK) << scene.name;
    }
    // A locator from a scene that loads must be found afterwards in spite of the faulty scenes
    // around it, while the one called "cut" must not have reached the inventory.
    EXPECT_NE(Find<tLocator>("gridOrigin"), nullptr);
    EXPECT_EQ(Find<tLocator>("cut"), nullptr);
    // The warnings are taken and dropped, as this test judges the status and what can be found,
    // not the texts.
    TakeWarnings();
}

// ---- Billboard quads ----

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;

// One vertex as it reached the processor: position, then texture coordinates.
struct SentVertex {
    // Five floats make up a vertex in the log. The colour is not written as a float and so has no
    // field here.
    float x, y, z, u, v;
};

class BillboardTest : public SceneTest {
protected:
    // The base SetUp has to run first, as the tests draw through its context. The fixture takes a
    // reference on the view but none on the camera, so `camera` is good only for as long as the
    // view keeps it.
    void SetUp() override {
        SceneTest::SetUp();
        view = new tView();
        view->AddRef();
        camera = new tVectorCamera();
        view->SetCamera(camera);
    }
    void TearDown() override {
        // The view goes before the base class takes down what SetUp built first.
        view->Release();
        SceneTest::TearDown();
    }

    tShader* DefaultShader() { return Find<tShader>("m3d_default"); }
    tMatrixStack* Stack() { return Context()->GetMatrixStack(M3D_MATRIX_WORLD); }

    // The quad displayed inside the view's rendering, placed by `world`; the recorder holds only
    // what the quad asked of the device.
    void DisplayAt(tBillboardQuad& quad, const Matrix& world) {
        // The quad needs a frame and a rendering view around it, since it turns toward that view's
        // camera. The world matrix goes on after BeginRender and comes off before EndRender,
        // leaving the stack level for the next call.
        Context()->BeginFrame();
        view->BeginRender();
        Stack()->Push();
        Stack()->Multiply(world);
        // Forget comes after the view's setup and the push, so that their device calls are not
        // counted as the quad's.
        Device()->Forget();
        first = hostGxControlCallCount();
        quad.Display();
        last = hostGxControlCallCount();
        // The calls are copied out before Pop and EndRender, which may add calls of their own to
        // the recorder.
        calls = Device()->calls;
        Stack()->Pop();
        view->EndRender();
        Context()->EndFrame(false);
    }

    // The vertices of the one primitive sent since `first`: a strip (0x98) of four coloured,
    // textured vertices.
    std::vector<SentVertex> Sent() const {
        std::vector<float> floats;
        int begins = 0;
        for (int i = first; i < last; ++i) {
            const HostGxCall call = hostGxControlCall(i);
            if (call.op == HOST_GX_OP_BEGIN) {
                ++begins;
                EXPECT_EQ(call.arg[0].u, 0x98u);
                // The third argument of the begin is the vertex count.
                EXPECT_EQ(call.arg[2].u, 4u);
            } else if (call.op == HOST_GX_OP_WRITE_F32 && begins == 1) {
                floats.push_back(call.arg[0].f);
            }
        }
        EXPECT_EQ(begins, 1);
        std::vector<SentVertex> vertices;
        // Floats are taken five at a time, and an unfinished group at the end is left out instead
        // of being read past the end. Twenty floats give the four vertices the tests expect.
        for (size_t i = 0; i + 5 <= floats.size(); i += 5)
            vertices.push_back({floats[i], floats[i + 1], floats[i + 2], floats[i + 3], floats[i + 4]});
        return vertices;
    }

    tView* view = nullptr;
    tVectorCamera* camera = nullptr;
    // Log positions taken just before and just after Display; Sent reads from `first` up to but
    // not including `last`.
    int first = 0, last = 0;  // the processor's log around the quad's Display
    std::vector<std::string> calls;
};

TEST_F(BillboardTest, TheChunkGivesHalfSizesTheNamedOrDefaultShaderAndAModeOnlyAtVersion15000) {
    // The shader must be in the inventory before the scene is loaded, because the loader looks it
    // up by the name in the chunk.
    tShader* glow = new tShader();
    glow->SetName("glow");
    Inventory()->Store(glow);

    BillboardFields turning, old, unknown;
    turning.name = "turning", turning.shader = "glow", turning.axisMode = 2, turning.width = 4, turning.height = 2;
    // 7 stands for any word that is not 0: the flag must come out as plain true. Together with the
    // zeros beside it, this shows the three flags are read separately.
    turning.colour = 0x80402010u, turning.depthTest = 0, turning.depthWrite = 7, turning.fog = 0;
    // 14999 is the last version below the one that carries a mode, so an off-by-one in the
    // comparison would show here.
    old.name = "old", old.version = 14999, old.shader = "glow";
    unknown.name = "unknown", unknown.shader = "no_such_shader";
    SceneChunk oldChunk = BillboardChunk(old);
    oldChunk.U32(2);  // a mode word the loader must not read at this version
    SceneChunk root;
    root.Add(BillboardChunk(turning));
    root.Add(oldChunk);
    root.Add(BillboardChunk(unknown));
    LoadScene(root);

    tBillboardQuad* a = Find<tBillboardQuad>("turning");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->axisMode, 2u);
    EXPECT_EQ(a->halfWidth, 2.0f);
    EXPECT_EQ(a->halfHeight, 1.0f);
    EXPECT_EQ(a->colour, 0x80402010u);
    EXPECT_FALSE(a->depthTest);
    EXPECT_TRUE(a->depthWrite);
    EXPECT_FALSE(a->fog);
    EXPECT_EQ(a->GetShader(), glow);
    tBillboardQuad* b = Find<tBillboardQuad>("old");
    ASSERT_NE(b, nullptr);
    // Reading the extra word would have made this 2.
    EXPECT_EQ(b->axisMode, 0u);
    EXPECT_EQ(b->GetShader(), glow);
    tBillboardQuad* c = Find<tBillboardQuad>("unknown");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetShader(), DefaultShader());
    // Rules out the previous check passing because both sides are null.
    ASSERT_NE(c->GetShader(), nullptr);
    // Whatever the size, the bounds are the unit box and sphere.
    tBox3D box;
    // This quad has a half width of 2, so a box or sphere built from its size would give other
    // numbers.
    a->GetBoundingBox(&box);
    EXPECT_EQ(box.high.x, 1.0f);
    EXPECT_EQ(box.low.y, 0.0f);
    tSphere sphere;
    a->GetBoundingSphere(&sphere);
    EXPECT_EQ(sphere.radius, 1.0f);
    // Falling back to the default shader is silent, and so is the extra word in the old chunk.
    EXPECT_TRUE(TakeWarnings().empty());
}

// Half sizes of 2 and 1 about the centre (3, 3, 16) give x from 1 to 5 and y from 2 to 4. Had the
// scale of 3 been applied, x would run from -3 to 9. The corners go upper left, upper right, lower
// left, lower right, with v = 1 along the top.
TEST_F(BillboardTest, AScreenAlignedQuadSpansItsSizeInCameraUnitsWhateverTheObjectsScale) {
    camera->SetPosition(Vector(1.0f, 2.0f, -10.0f));
    tBillboardQuad quad;
    quad.SetShader(DefaultShader());
    quad.halfWidth = 2.0f, quad.halfHeight = 1.0f;
    Matrix world = OrvanicMathLibrary::identity;
    world.m[0] = world.m[5] = world.m[10] = 3.0f;  // scale 3, then moved to (4, 5, 6)
    world.m[12] = 4.0f, world.m[13] = 5.0f, world.m[14] = 6.0f;
    DisplayAt(quad, world);
    // The object at (4, 5, 6) is at (3, 3, 16) from the camera; the corners in camera space.
    const std::vector<SentVertex> v = Sent();
    ASSERT_EQ(v.size(), 4u);
    const float expected[4][5] = {{1, 4, 16, 0, 1}, {5, 4, 16, 1, 1}, {1, 2, 16, 0, 0}, {5, 2, 16, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-4f);
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-4f);
        EXPECT_NEAR(v[i].z, expected[i][2], 1e-4f);
        EXPECT_EQ(v[i].u, expected[i][3]);
        EXPECT_EQ(v[i].v, expected[i][4]);
    }
    EXPECT_EQ(Device()->lastShader, DefaultShader()->GetShader());
}

// Fog stays on only where both the view and the quad want it. The second case is the telling one:
// a quad that asks for fog in a view without it must not switch it on.
TEST_F(BillboardTest, FogIsSwitchedOffForTheQuadNeverOnAndEveryStateComesBack) {
    struct Case {
        bool viewFog, quadFog, depthTest, depthWrite;
        const char* fogDuring;
    };
    const Case cases[] = {{true, false, true, true, "EnableFog(0)"},
                          {false, true, false, false, "EnableFog(0)"},
                          {true, true, true, false, "EnableFog(1)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fogDuring) + (c.viewFog ? " view fog" : " no view fog"));
        // Set before BeginRender, which passes the view's choice on to the device; `fogBefore` is
        // read from the device after that.
        view->fogEnabled = c.viewFog;
        tBillboardQuad quad;
        quad.SetShader(DefaultShader());
        quad.fog = c.quadFog, quad.depthTest = c.depthTest, quad.depthWrite = c.depthWrite;
        // A turning mode makes the quad multiply a matrix of its own onto the stack, which gives
        // the stack comparison below something to catch.
        quad.axisMode = 2;
        camera->SetPosition(Vector(0.0f, 0.0f, -5.0f));
        mddiRenderContext* device = Device();
        Context()->BeginFrame();
        view->BeginRender();
        // Both depth states start as the opposite of what the quad wants. That way the quad has to
        // change them, and a missing restore cannot go unnoticed because the values happened to
        // match.
        device->SetZWrite(!c.depthWrite);
        device->EnableZBuffer(!c.depthTest);
        const bool fogBefore = device->IsFogEnabled();
        // Copied by value, since a pointer to the top would follow whatever the quad leaves there.
        const Matrix topBefore = *Stack()->GetMatrix();
        Device()->Forget();
        quad.Display();
        const std::string num[2] = {"0", "1"};
        // The order is part of the check: fog, depth write and depth test are set before the
        // primitive and put back after it in reverse. `num` turns a bool into the digit the
        // recorder prints.
        EXPECT_EQ(Device()->Lines({"Enable", "SetZ", "BeginPrims", "EndPrims"}),
                  (std::vector<std::string>{c.fogDuring, "SetZWrite(" + num[c.depthWrite] + ")",
                                            "EnableZBuffer(" + num[c.depthTest] + ")", "BeginPrims(shader,1,00000021,4)",
                                            "EndPrims()", "EnableZBuffer(" + num[!c.depthTest] + ")",
                                            "SetZWrite(" + num[!c.depthWrite] + ")",
                                            "EnableFog(" + num[fogBefore] + ")"}));
        // The states are also read back from the device, so the test does not rest on the recorded
        // lines alone.
        EXPECT_EQ(device->IsFogEnabled(), fogBefore);
        EXPECT_EQ(device->GetZWrite(), !c.depthWrite);
        EXPECT_EQ(device->IsZBufferEnabled(), !c.depthTest);
        EXPECT_EQ(std::memcmp(Stack()->GetMatrix()->m, topBefore.m, sizeof topBefore.m), 0);
        view->EndRender();
        Context()->EndFrame(false);
    }
}

// The first case in numbers: d = (3, 0, 4), so local Z goes to (0.6, 0, 0.8) and X to (0.8, 0,
// -0.6). In the fourth, d = (0, -7, 0) has no part across the Y axis, and scaling that zero length
// to 1 would divide by zero. Mode 9 is no known mode and must give no turn, where mode 2 from the
// same eye would.
TEST_F(BillboardTest, TurningQuadsFaceTheCameraAboutTheirAxisAndStayFiniteOnIt) {
    // A quad at the origin seen from `eye`: d = (0, 0, 0) - eye. About Y the quad's local Z
    // points along (d.x, 0, d.z), so from (-3, 0, -4) its X edge lies along (4, 0, -3) / 5.
    struct Case {
        uint32_t mode;
        Vector eye;
        int row;      // a row of the turn: where that local axis goes, in world axes
        Vector axis;
    };
    const Case cases[] = {{2, Vector(-3, 0, -4), 0, Vector(0.8f, 0, -0.6f)},
                          {1, Vector(0, -3, -4), 1, Vector(0, 0.8f, -0.6f)},
                          {3, Vector(-3, -4, 0), 0, Vector(0.6f, 0.8f, 0)},
                          {2, Vector(0, 7, 0), 0, Vector(1, 0, 0)},  // on the turning axis: no turn
                          {9, Vector(-3, 0, -4), 2, Vector(0, 0, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " eye y " + std::to_string(c.eye.y));
        camera->SetPosition(c.eye);
        // The camera looks back at the origin, where the quad stands.
        camera->SetDirection(Vector(-c.eye.x, -c.eye.y, -c.eye.z));
        // From a point on the Y axis the camera looks along Y, and an up vector in the same line
        // would leave no sideways direction to build its axes from. The camera is shared, so this
        // up vector also stays for the case after it.
        if (c.eye.x == 0 && c.eye.z == 0) camera->SetUpVector(Vector(0, 0, 1));
        tBillboardQuad quad;
        quad.SetShader(DefaultShader());
        quad.axisMode = c.mode;
        DisplayAt(quad, OrvanicMathLibrary::identity);
        // Vertices in the object's own XY plane, the turn sent to the device as a matrix.
        const std::vector<SentVertex> v = Sent();
        ASSERT_EQ(v.size(), 4u);
        // The vertices are the plain corners at -1 and 1 whatever the mode, unlike the
        // screen-aligned quad, whose vertices are already in camera space.
        EXPECT_EQ(v[0].x, -1.0f);
        EXPECT_EQ(v[0].y, 1.0f);
        EXPECT_EQ(v[3].x, 1.0f);
        EXPECT_EQ(v[3].y, -1.0f);
        EXPECT_EQ(v[3].z, 0.0f);
        // The turn multiplied in front of the object's matrix: where the quad's X edge goes.
        ASSERT_EQ(Device()->Lines({"MultMatrix"}).size(), 1u);
        // A row of the turn starts at m[4 * row] and says where that local axis ends up. One
        // matrix is sent even when there is no turn, so the last two cases are read in the same
        // way.
        const float* turn = Device()->lastMultiplied.m;
        // The row checks below look at three numbers; this loop also catches a NaN or infinity in
        // the other places.
        for (int k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite(turn[k])) << k;
        EXPECT_NEAR(turn[4 * c.row], c.axis.x, 1e-6f);
        EXPECT_NEAR(turn[4 * c.row + 1], c.axis.y, 1e-6f);
        EXPECT_NEAR(turn[4 * c.row + 2], c.axis.z, 1e-6f);
        // The turn must not move the quad sideways; its place comes from the object's matrix
        // alone.
        EXPECT_EQ(turn[12], 0.0f);
    }
}

// Nothing may be sent at all, not even state changes: the device record is empty and the
// processor's log has not grown. The quad is shown twice so that a warning repeated on each
// drawing would give two lines, not one.
TEST_F(BillboardTest, AQuadWithoutAShaderDrawsNothingAndSaysSoOnce) {
    tBillboardQuad quad;
    DisplayAt(quad, OrvanicMathLibrary::identity);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(last, first);
    DisplayAt(quad, OrvanicMathLibrary::identity);
    EXPECT_TRUE(calls.empty());
    const std::vector<std::string> warnings = TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("without a shader"), std::string::npos) << warnings[0];
}

// A scene file's camera and three billboards, one of each of modes 0, 1 and 2, drawn by the host
// rasteriser from that camera into a 320 x 240 view.
TEST_F(BillboardTest, AScenesBillboardsRenderTowardItsCamera) {
    // The picture is compared at the end, so the drawing commands must produce pixels here and not
    // just log entries.
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    gcContext* console = dynamic_cast<gcContext*>(scene_test::ConsoleContext());
    ASSERT_NE(console, nullptr);
    // With culling off, a quad cannot vanish because of the side it shows to the camera, so the
    // picture depends on placing and turning alone.
    console->SetCullMode(CULL_NONE);

    CameraFields eye;
    eye.name = "eye", eye.fov = 1.2f, eye.nearPlane = 0.5f, eye.farPlane = 100.0f;
    eye.position = {-3.0f, 2.5f, -6.0f};
    eye.direction = {0.45f, -0.3f, 1.0f};
    SceneChunk root;
    root.Add(CameraChunk(eye));
    const uint32_t colours[3] = {0xFFE04030u, 0xFF30C060u, 0xFF4070F0u};
    for (uint32_t mode = 0; mode < 3; ++mode) {
        BillboardFields quad;
        quad.name = "board" + std::to_string(mode);
        quad.axisMode = mode;
        quad.colour = colours[mode];
        // The widths are 1.5, 2 and 2 and the heights 1, 1.5 and 2, so with the different colours
        // no two boards can be mistaken for each other.
        quad.width = mode == 0 ? 1.5f : 2.0f;
        quad.height = 1.0f + 0.5f * static_cast<float>(mode);
        root.Add(BillboardChunk(quad));
    }
    LoadScene(root);
    tCamera* loaded = Find<tCamera>("eye");
    ASSERT_NE(loaded, nullptr);
    // From here the view uses the scene's camera. The fixture's `camera` pointer has no reference
    // of its own and should not be used after this line.
    view->SetCamera(loaded);
    // The viewport is given in fractions of the display, and half in both directions is the 320 x
    // 240 corner read back at the end. A change here must be matched there.
    view->viewport = {0.0f, 0.0f, 0.5f, 0.5f};
    view->clearColour = 0xFF202830u;

    // Each quad at a place of its own. The screen-aligned one is also turned and scaled, which it
    // ignores; the turning ones are not (their turn acts in the object's own space).
    const float at[3][3] = {{-1.5f, 1.2f, 2.0f}, {0.5f, 0.0f, 1.0f}, {2.2f, 0.3f, 3.5f}};
    console->SetClearColour(view->clearColour);
    // The clear colour is set before this swap, which comes ahead of the frame. The second swap,
    // after EndFrame, brings the finished picture to where ReadDisplayCopy reads it.
    Context()->SwapBuffers();
    Context()->BeginFrame();
    view->BeginRender();
    for (int i = 0; i < 3; ++i) {
        tBillboardQuad* quad = Find<tBillboardQuad>(("board" + std::to_string(i)).c_str());
        ASSERT_NE(quad, nullptr);
        Matrix world = OrvanicMathLibrary::identity;
        if (i == 0) {
            world.FillRotateYZX(0.3f, 0.8f, 0.0f);
            // Indices 0 to 10 cover the three axis rows and stop short of the translation at 12 to
            // 14, so the board grows without being moved.
            for (int k = 0; k < 11; ++k) world.m[k] *= 2.0f;
        }
        // Filled in after the scaling, so the position is the one listed in `at`, not twice as far
        // out.
        world.FillTranslate(Vector(at[i][0], at[i][1], at[i][2]));
        Stack()->Push();
        Stack()->Multiply(world);
        quad->Display();
        Stack()->Pop();
    }
    view->EndRender();
    Context()->EndFrame(false);
    Context()->SwapBuffers();
    golden::Image image;
    ASSERT_TRUE(golden::ReadDisplayCopy(0, 0, 320, 240, &image));
    // The result is compared with the stored picture of this name, so a deliberate change to
    // sizes, colours or places above needs a new one.
    EXPECT_TRUE(golden::MatchesGolden("billboard_modes", image));
}

}  // namespace
