// Views drawn by the host rasteriser and read back from the display copy: the viewport's clear
// reaches exactly its pixels, and a scene file's camera and light group render vertex-coloured
// boxes into a quarter of the display, held against a golden picture.
#include <array>
#include <string>
#include <vector>

#include "DisplayList.h"
#include "device/test_shader.h"
#include "engine/scene_test_support.h"
#include "gcContext.h"
#include "golden_png.h"
#include "gx_control.h"
#include "lighting_scenes.h"
#include "tCamera.h"
#include "tDrawable.h"
#include "tLight.h"
#include "tMatrixStack.h"
#include "tView.h"

namespace {

using OrvanicMathLibrary::Matrix;
using OrvanicMathLibrary::Vector;
using scene_test::SceneTest;

class ViewFrameTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        console = dynamic_cast<gcContext*>(scene_test::ConsoleContext());
        ASSERT_NE(console, nullptr);
        shader = new TestShader(console);
        console->SetCullMode(CULL_NONE);
        view = new tView();
        view->AddRef();
    }
    void TearDown() override {
        view->Release();
        delete shader;
        SceneTest::TearDown();
    }

    // The display copy clears the embedded colour to the clear colour: one swap before a frame
    // gives it its background.
    void Background(mddiColour colour) {
        console->SetClearColour(colour);
        Context()->SwapBuffers();
    }
    void Show() {
        Context()->EndFrame(false);
        Context()->SwapBuffers();
    }
    // A quad over the whole display at a depth, in pixel projection with the whole display
    // scissored in, drawn on the console context itself.
    void Wall(mddiColour colour, float z) {
        const mddiRect whole{0, 0, 640, 480};
        console->SetScissor(&whole);
        console->SetViewWindow(0, 0, 1, 1);
        console->SetCamera(1.0f, 1000.0f, 1.5707964f, 4.0f / 3.0f);
        console->SetProjectionMode(PROJECTION_PIXELS);
        console->IdentityMatrix(MATRIX_MODELVIEW);
        const mddiVector corners[6] = {{0, 0, z},   {640, 0, z},   {0, 480, z},
                                       {640, 0, z}, {640, 480, z}, {0, 480, z}};
        gcPrimStream* s = console->BeginPrims(shader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, 6);
        for (const mddiVector& c : corners) s->Vertex(&c, colour);
        console->EndPrims(s);
        console->SetProjectionMode(PROJECTION_PERSPECTIVE);
    }
    // Each pixel of a 320 x 240 quarter of the display copy, or empty when it cannot be read.
    static golden::Image Quarter(uint32_t left, uint32_t top) {
        golden::Image image;
        EXPECT_TRUE(golden::ReadDisplayCopy(left, top, 320, 240, &image));
        return image;
    }
    // The one colour of every pixel as "r,g,b", or "mixed".
    static std::string Uniform(const golden::Image& image) {
        if (image.rgb.empty()) return "none";
        for (size_t i = 3; i < image.rgb.size(); i += 3)
            if (image.rgb[i] != image.rgb[0] || image.rgb[i + 1] != image.rgb[1] ||
                image.rgb[i + 2] != image.rgb[2])
                return "mixed";
        return std::to_string(image.rgb[0]) + "," + std::to_string(image.rgb[1]) + "," +
               std::to_string(image.rgb[2]);
    }
    // Whether the picture is of one colour, more red than green or more green than red.
    static std::string Hue(const golden::Image& image) {
        const std::string one = Uniform(image);
        if (one == "mixed" || one == "none") return one;
        return image.rgb[1] > image.rgb[0] ? "green" : "red";
    }

    gcContext* console = nullptr;
    TestShader* shader = nullptr;
    tView* view = nullptr;
};

TEST_F(ViewFrameTest, TheViewportsClearReachesExactlyItsPixels) {
    // A near red wall over the whole display; the view's clear; then a far green wall over the
    // whole display again, which shows only where the clear reset the depth.
    for (unsigned int mask : {MDDI_CLEAR_DEPTH | 1u, 0u}) {
        SCOPED_TRACE("clear mask " + std::to_string(mask));
        view->SetCamera(new tVectorCamera());
        view->viewport = {0.5f, 0.0f, 1.0f, 0.5f};
        view->clearMask = mask;
        Background(0xFF808080u);
        Context()->BeginFrame();
        Wall(0xFFC02020u, 2.0f);
        const int first = hostGxControlCallCount();
        view->BeginRender();
        // The processor was given the viewport's rectangle (left, top, width, height) as scissor.
        const int scissor = hostGxControlFind(HOST_GX_OP_SET_SCISSOR, first);
        ASSERT_GE(scissor, 0);
        const HostGxCall call = hostGxControlCall(scissor);
        EXPECT_EQ(call.arg[0].u, 320u);
        EXPECT_EQ(call.arg[1].u, 0u);
        EXPECT_EQ(call.arg[2].u, 320u);
        EXPECT_EQ(call.arg[3].u, 240u);
        // The depth clear is a quad drawn under that scissor: none without a clear.
        EXPECT_EQ(hostGxControlFind(HOST_GX_OP_BEGIN, first) >= 0, mask != 0);
        Wall(0xFF20C040u, 500.0f);
        view->EndRender();
        Show();
        EXPECT_EQ(Hue(Quarter(320, 0)), mask ? "green" : "red");
        EXPECT_EQ(Hue(Quarter(0, 0)), "red");
        EXPECT_EQ(Hue(Quarter(0, 240)), "red");
        EXPECT_EQ(Hue(Quarter(320, 240)), "red");
    }
}

// A box of edge 1 about its origin, every corner a colour of its own, drawn as twelve triangles.
class ColouredBox final : public tDrawable {
public:
    void Display() override {
        static const mddiColour colours[8] = {0xFFE03030u, 0xFFE0A030u, 0xFFE0E040u, 0xFF40D040u,
                                              0xFF30C0C0u, 0xFF3050E0u, 0xFFA040E0u, 0xFFF0F0F0u};
        static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        mddiRenderContext* device = tPlatform::GetPlatform()->GetRenderDevice();
        gcPrimStream* s = device->BeginPrims(shader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, 36);
        for (const auto& f : faces)
            for (int k : {0, 1, 2, 0, 2, 3}) {
                const int c = f[k];
                const mddiVector p((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f);
                s->Vertex(&p, colours[c]);
            }
        device->EndPrims(s);
    }
    mddiShader* shader = nullptr;
};

struct Placed final : DisplayListDrawable {
    tDrawable* GetDrawable() override { return drawable; }
    Matrix* GetWorldMatrix() override { return &world; }
    tDrawable* drawable = nullptr;
    Matrix world;
};

TEST_F(ViewFrameTest, ASceneFilesCameraAndLightsRenderBoxesIntoTheViewport) {
    zvtools::CameraFields eye;
    eye.name = "eye";
    eye.fov = 1.0f;
    eye.nearPlane = 1.0f;
    eye.farPlane = 100.0f;
    eye.position = {0.0f, 3.0f, -4.5f};
    eye.direction = {0.0f, -0.6f, 1.0f};
    zvtools::LightFields key, fill;
    key.name = "key", key.type = zvtools::kFileDirectionalLight, key.colour = 0xFFFFF0E0u;
    key.direction = {{0.5f, -1.0f, 0.5f}};
    fill.name = "fill", fill.vector = {2.0f, 3.0f, -2.0f}, fill.colour = 0xFF8090A0u;
    zvtools::SceneChunk root;
    root.Add(zvtools::CameraChunk(eye));
    root.Add(zvtools::NewLightChunk(key));
    root.Add(zvtools::LightChunk(fill));
    root.Add(zvtools::LightGroupChunk("rig", {"key", "fill"}));
    LoadScene(root);
    tCamera* camera = Find<tCamera>("eye");
    tLightGroup* rig = Find<tLightGroup>("rig");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(rig, nullptr);
    ASSERT_EQ(rig->GetNumLights(), 2);

    view->SetCamera(camera);
    rig->SetViewLights(view);
    view->viewport = {0.5f, 0.0f, 1.0f, 0.5f};
    view->clearColour = 0xFF182030u;

    // Three boxes, turned and spread out, drawn back to front through a display list.
    ColouredBox box;
    box.shader = shader;
    Placed placed[3];
    const std::array<std::array<float, 4>, 3> at = {
        {{-1.6f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.9f}, {1.7f, 0.3f, 2.0f, -0.4f}}};
    DisplayList list;
    list.SetSize(3);
    for (size_t i = 0; i < 3; ++i) {
        placed[i].drawable = &box;
        placed[i].world = OrvanicMathLibrary::identity;
        placed[i].world.FillRotateYZX(0.3f, at[i][3], 0.1f);
        placed[i].world.FillTranslate(Vector(at[i][0], at[i][1], at[i][2]));
        list.Add(&placed[i]);
    }

    Background(view->clearColour);
    Context()->BeginFrame();
    view->BeginRender();
    EXPECT_EQ(Device()->Lines({"EnableLight"}),
              (std::vector<std::string>{"EnableLight(0,1)", "EnableLight(1,1)"}));
    list.Display();
    view->EndRender();
    Show();
    EXPECT_TRUE(golden::MatchesGolden("view_scene_boxes", Quarter(320, 0)));
    // Nothing was drawn outside the viewport: the rest is the background of the viewport's corner.
    const golden::Image inside = Quarter(320, 0);
    const std::string background = std::to_string(inside.rgb[0]) + "," + std::to_string(inside.rgb[1]) + "," +
                                   std::to_string(inside.rgb[2]);
    for (const auto& [left, top] : {std::pair{0u, 0u}, std::pair{0u, 240u}, std::pair{320u, 240u}})
        EXPECT_EQ(Uniform(Quarter(left, top)), background) << left << ", " << top;
}

}  // namespace
