// End to end: one generated scene file of a texture, shaders, a camera, a light and geometry of
// both chunk generations (optimised, streamed and older groups, one with the general vertex path)
// loaded through AsyncLoad into a section, then drawn through a view by the host rasteriser and
// held against a golden picture; the older twin of the optimised geometry draws the same pixels.
#include <string>
#include <vector>

#include "engine/geometry_test_support.h"
#include "gcContext.h"
#include "golden_png.h"
#include "lighting_scenes.h"
#include "orvFileSystem.h"
#include "shader_scenes.h"
#include "tCamera.h"
#include "tGeometry.h"
#include "tLight.h"
#include "tLoadManager.h"
#include "tMatrixStack.h"
#include "tShader.h"
#include "tView.h"

namespace {

using scene_test::SceneTest;
using zvtools::SceneChunk;

constexpr uint32_t kColour = 0x20, kNormal = 0x10, kUV1 = 0x01;

struct Completion final : tLoadManager::AsyncDone {
    void Done(tLoadStatus s, unsigned int, void*) override {
        status = s;
        ++calls;
    }
    tLoadStatus status = LOAD_ERROR;
    int calls = 0;
};

// The quad's corners as vertex-list vertices (every field written whatever the type).
std::vector<zvtools::ListVertex> ListVertices(const zvtools::QuadMesh& quad) {
    std::vector<zvtools::ListVertex> vertices;
    for (int i = 0; i < 4; ++i) vertices.push_back({quad.positions[i], quad.normals[i], quad.colours[i], quad.uvs[i]});
    return vertices;
}

SceneChunk FrameScene() {
    const zvtools::QuadMesh quad = zvtools::Quad(0.9f, {0, 0, 0});
    SceneChunk root;
    zvtools::TextureFields checker;
    checker.name = "checker";
    checker.images = {{"checker", 1, zvtools::PatternPng(16, 16, 7), "", -1}};
    root.Add(zvtools::TextureChunk(checker));
    root.Add(zvtools::ShaderChunk("checkered", "simple", {zvtools::ShaderTexture("TEX", "checker")}));
    root.Add(zvtools::ShaderChunk("plain", "simple",
                                  {zvtools::ShaderColour("DIFF", 0xFFFFFFFF), zvtools::ShaderInt("LIT", 1)}));
    zvtools::CameraFields eye;
    eye.name = "eye";
    eye.fov = 1.2f;
    eye.position = {0.0f, 0.5f, -6.0f};
    eye.direction = {0.0f, -0.05f, 1.0f};
    root.Add(zvtools::CameraChunk(eye));
    zvtools::LightFields sun;
    sun.name = "sun", sun.type = zvtools::kFileDirectionalLight, sun.colour = 0xFFA08060u;
    sun.direction = {{0.5f, -0.4f, -1.0f}};  // towards the camera: the quads face it with normal +z
    root.Add(zvtools::NewLightChunk(sun));
    // Version 2: an optimised textured quad by index, and a coloured strip beside it.
    root.Add(zvtools::GeometryChunk("board", 2, {zvtools::QuadPrimGroup(quad, kColour | kUV1, true, "checkered")}));
    // Version 1: streamed groups, one in a format the general path draws (normal, colour, texture
    // set) with a lit shader (the sun's colour by its normal, plus the ambient light), one by index
    // with an unknown shader (drawn with "m3d_default").
    root.Add(zvtools::GeometryChunk("streamed", 1,
                                    {zvtools::QuadPrimGroup(zvtools::Quad(0.9f, {0, 0, 0.1f}), kNormal | kColour | kUV1,
                                                            false, "plain"),
                                     zvtools::QuadPrimGroup(zvtools::Quad(0.4f, {0, 0, -0.1f}), kColour, true, "none")}));
    // The older generation: the board again from a vertex list of colours and a texture set.
    root.Add(zvtools::GeometryV13Chunk("board13", 1,
                                       {zvtools::VertexListChunk(zvtools::kVertexTypeColourUV, ListVertices(quad)),
                                        zvtools::PrimGroupV13Chunk("checkered", 0, 0, 4, {0, 1, 2, 2, 1, 3})}));
    return root;
}

class GeometryFrameTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        console = dynamic_cast<gcContext*>(scene_test::ConsoleContext());
        ASSERT_NE(console, nullptr);
        console->SetCullMode(CULL_NONE);
        view = new tView();
        view->AddRef();
        view->viewport = {0.5f, 0.0f, 1.0f, 0.5f};
        view->clearColour = 0xFF203040u;
    }
    void TearDown() override {
        view->Release();
        SceneTest::TearDown();
    }

    // Loads the scene on the load task into a section, frame by frame.
    void LoadAsynchronously(const SceneChunk& root, const char* section) {
        Inventory()->AddSection(section);
        Completion done;
        const unsigned int handle =
            Context()->GetLoadManager()->AsyncLoad(InMemory(zvtools::WriteScene(root)), section, &done, nullptr, 0);
        ASSERT_NE(handle, 0u);
        for (int frame = 0; frame < 2000 && !done.calls; ++frame) {
            Context()->BeginFrame();
            for (int i = 0; i < 9; ++i) {
                orvFileService();
                tPlatform::GetPlatform()->CycleTasks();
            }
            Context()->EndFrame(false);
        }
        ASSERT_EQ(done.calls, 1);
        EXPECT_EQ(done.status, LOAD_OK);
    }

    // One frame of the view with each geometry at its place along x; the view's quarter of the
    // display copy.
    golden::Image Render(const std::vector<std::pair<tGeometry*, float>>& placed) {
        console->SetClearColour(view->clearColour);
        Context()->SwapBuffers();
        Context()->BeginFrame();
        view->BeginRender();
        tMatrixStack* stack = Context()->GetMatrixStack(M3D_MATRIX_WORLD);
        for (const auto& [geometry, x] : placed) {
            stack->Push();
            stack->Translate(x, 0, 0);
            geometry->Display();
            stack->Pop();
        }
        view->EndRender();
        Context()->EndFrame(false);
        Context()->SwapBuffers();
        golden::Image image;
        EXPECT_TRUE(golden::ReadDisplayCopy(320, 0, 320, 240, &image));
        return image;
    }

    gcContext* console = nullptr;
    tView* view = nullptr;
};

TEST_F(GeometryFrameTest, ASceneFileOfBothGenerationsLoadsAsynchronouslyAndRendersToItsPicture) {
    LoadAsynchronously(FrameScene(), "frame");
    tCamera* eye = Find<tCamera>("eye");
    tLight* sun = Find<tLight>("sun");
    tGeometry* board = Find<tGeometry>("board");
    tGeometry* streamed = Find<tGeometry>("streamed");
    tGeometry* board13 = Find<tGeometry>("board13");
    ASSERT_NE(eye, nullptr);
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(streamed, nullptr);
    ASSERT_NE(board13, nullptr);
    EXPECT_EQ(board->GetShader(0), Find<tShader>("checkered"));
    EXPECT_EQ(streamed->GetShader(1), Find<tShader>("m3d_default"));
    EXPECT_EQ(board13->GetShader(0), Find<tShader>("checkered"));
    view->SetCamera(eye);
    view->AddLight(sun);
    view->SetAmbientLight(0xFF303030u);

    EXPECT_TRUE(golden::MatchesGolden("geometry_scene", Render({{board, -2.1f}, {streamed, 0.0f}, {board13, 2.1f}})));
    EXPECT_TRUE(TakeWarnings().empty());

    // The older board draws the same pixels as the optimised one in its place.
    const golden::Image optimised = Render({{board, 0.0f}});
    const golden::Image older = Render({{board13, 0.0f}});
    EXPECT_EQ(optimised.rgb, older.rgb);
    const golden::Image empty = Render({});
    EXPECT_NE(optimised.rgb, empty.rgb);
    Inventory()->RemoveSectionElements("frame");
}

}  // namespace
