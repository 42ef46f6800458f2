// Scene files' scene graphs drawn by the host rasteriser, held frame by frame against golden
// pictures: a camera node's camera, boxes of the file's own geometry under Transform nodes (one of
// them translucent, drawn after the rest) and a transform animation moving one of them; and the
// scene whose one multi-controller drives a camera, a point light, the ambient light, a flipbook
// and two visibility switches.
#include "driven_scene_fixture.h"
#include "gcContext.h"
#include "geometry_scenes.h"
#include "golden_png.h"
#include "lighting_scenes.h"
#include "scenegraph_fixture.h"
#include "shader_scenes.h"
#include "tCamera.h"
#include "tGeometry.h"
#include "tLight.h"
#include "tMultiController.h"
#include "tView.h"

namespace {

using namespace sg_test;
using namespace zvtools;

NodeMatrix Placed(float x, float y, float z, float turn) {
    return driven_scene::Placed(x, y, z, 0.2f, turn);
}

SceneChunk StageScene() {
    SceneChunk root;
    CameraFields eye;
    eye.name = "eye";
    eye.fov = 1.0f;
    eye.position = {0.0f, 2.5f, -7.0f};
    eye.direction = {0.0f, -0.3f, 1.0f};
    root.Add(CameraChunk(eye));
    // Vertex-coloured boxes: an optimised group, and a streamed one drawn blended.
    constexpr uint32_t kColour = 0x20, kNormal = 0x10;
    root.Add(ShaderChunk("paint", "simple"));
    root.Add(ShaderChunk("glassy", "simple", {ShaderInt("BLMD", 1)}));
    const Bounds unit{{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0.87f}};
    root.Add(GeometryChunk("box", 2, {QuadPrimGroup(Box(1.0f, {0, 0, 0}), kColour | kNormal, true, "paint")}, unit));
    root.Add(GeometryChunk("glass", 1, {QuadPrimGroup(Box(1.0f, {0, 0, 0}, 0x90), kColour, true, "glassy")}, unit));
    SceneGraphFields stage;
    stage.name = "stage";
    SceneNode glass = DrawableNode("glassy", "glass", 1);
    stage.roots = {BranchNode(
        "top", {CameraNode("cam", "eye"),
                TransformNode("left", Placed(-2.0f, 0.0f, 1.5f, 0.6f), {DrawableNode("a", "box")}),
                TransformNode("right", Placed(2.0f, 0.0f, 1.5f, -0.6f), {DrawableNode("b", "box")}),
                TransformNode("front", Placed(0.0f, -0.3f, -1.5f, 0.3f), {glass}),
                TransformNode("mover", Placed(-1.5f, 1.0f, 3.0f, 0.0f), {DrawableNode("c", "box")})})};
    root.Add(SceneGraphChunk(stage));
    TransformAnimationFields walk;
    walk.name = "walk";
    walk.target = "mover";
    walk.frames = 30;
    walk.channels = {VectorKeysChunk({0, 30}, {{-1.5f, 1.0f, 3.0f}, {1.5f, 0.2f, 1.0f}}),
                     EulerKeysChunk({0, 30}, {{0.0f, 0.0f, 0.0f}, {0.5f, 2.5f, 0.0f}})};
    root.Add(TransformAnimationChunk(walk));
    root.Add(TransformControllerChunk("walker", "stage", "walk"));
    return root;
}

class SceneGraphFrames : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        ASSERT_TRUE(hostGxControlSetRasterizer(true));
        console = dynamic_cast<gcContext*>(tPlatform::GetPlatform()->GetRenderDevice());
        ASSERT_NE(console, nullptr);
        console->SetCullMode(CULL_NONE);
        view = new tView();
        view->AddRef();
    }
    void TearDown() override {
        view->Release();
        hostGxControlSetRasterizer(false);
        SceneGraphTest::TearDown();
    }
    // One frame of the graph through the view; the top left quarter of the display copy.
    golden::Image Render(sg::Scenegraph* graph) {
        tContext* context = tPlatform::GetPlatform()->GetContext();
        console->SetClearColour(view->clearColour);
        context->SwapBuffers();
        context->BeginFrame();
        view->BeginRender();
        graph->Display();
        view->EndRender();
        context->EndFrame(false);
        context->SwapBuffers();
        golden::Image image;
        EXPECT_TRUE(golden::ReadDisplayCopy(0, 0, 320, 240, &image));
        return image;
    }

    gcContext* console = nullptr;
    tView* view = nullptr;
};

TEST_F(SceneGraphFrames, AnAnimatedSceneGraphRendersItsGoldenSequence) {
    ASSERT_EQ(Load(StageScene()), LOAD_OK);
    EXPECT_TRUE(capture.Take().empty());
    auto* graph = Find<sg::Scenegraph>("stage");
    auto* walker = Find<sg::TransformAnimationController>("walker");
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(graph->GetNumTranslucentDrawables(), 1);
    // The Drawable nodes hold the file's geometry.
    for (const char* node : {"a", "glassy"}) {
        auto* drawable = dynamic_cast<sg::Drawable*>(graph->Find(node));
        ASSERT_NE(drawable, nullptr) << node;
        EXPECT_NE(dynamic_cast<tGeometry*>(drawable->GetDrawable()), nullptr) << node;
    }
    auto* cam = dynamic_cast<sg::Camera*>(graph->Find("cam"));
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->GetCamera(), nullptr);

    view->SetCamera(cam->GetCamera());
    view->viewport = {0.0f, 0.0f, 0.5f, 0.5f};
    view->clearColour = 0xFF202838u;
    view->clearMask = MDDI_CLEAR_DEPTH | 1u;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        if (frame) walker->Advance(12 * 1000.0f / 30.0f, true);
        else walker->Advance(0.0f, true);
        EXPECT_TRUE(golden::MatchesGolden("scenegraph_walk_" + std::to_string(frame), Render(graph)));
    }
}

// Frames 0.5, 25.5, 30.5, 42.5 and 50.5 of the show. 0.5: the camera far and wide; the lamp
// where the file put it, between the camera and the lit box; the ambient light at its brightest;
// the textured box hidden, the coloured one shown. 25.5: the camera nearer; the lamp's track has
// begun: above the boxes and reddening; the textured box shown, red. 30.5: the camera at its last
// place; the lamp off, so the lit box shows the ambient light only; the texture green; the
// coloured box hidden. 42.5: the texture red again, the ambient light darker. 50.5: the textured
// box hidden.
TEST_F(SceneGraphFrames, OneMultiControllerShowsEachChangeAtItsFrame) {
    ASSERT_EQ(Load(driven_scene::DrivenScene()), LOAD_OK);
    EXPECT_TRUE(capture.Take().empty());
    auto* show = Find<tMultiController>("show");
    auto* eye = Find<tCamera>("eye");
    auto* lamp = Find<tLight>("lamp");
    auto* stage = Find<sg::Scenegraph>("stage");
    ASSERT_TRUE(show && eye && lamp && stage);
    for (const char* node : {"leftBox", "rightBox", "middleBox"}) {
        auto* drawable = dynamic_cast<sg::Drawable*>(stage->Find(node));
        ASSERT_NE(drawable, nullptr) << node;
        EXPECT_NE(dynamic_cast<tGeometry*>(drawable->GetDrawable()), nullptr) << node;
    }
    show->cyclic = 0;
    view->SetCamera(eye);
    view->AddLight(lamp);
    view->viewport = {0.0f, 0.0f, 0.5f, 0.5f};
    view->clearColour = 0xFF607088u;  // light enough for the boxes lit by the ambient light alone
    view->clearMask = MDDI_CLEAR_DEPTH | 1u;
    tContext* context = tPlatform::GetPlatform()->GetContext();
    const float frame = 1000.0f / 30.0f;
    const float steps[] = {0.5f, 25.0f, 5.0f, 12.0f, 8.0f};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        context->SetView(view);  // the ambient light's track sets the current view's
        show->Advance(frame * steps[i], true);
        context->SetView(nullptr);
        EXPECT_TRUE(golden::MatchesGolden("driven_show_" + std::to_string(i), Render(stage)));
    }
    EXPECT_TRUE(capture.Take().empty());
}

}  // namespace
