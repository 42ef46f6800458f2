// A scene file's scene graph drawn by the host rasteriser: a camera node's camera, boxes under
// Transform nodes (one of them translucent, drawn after the rest) and a transform animation
// moving one of them, held frame by frame against golden pictures. The boxes are drawables of the
// test's own that draw vertex-coloured boxes through the render context, stored under the names
// the scene graph looks up before the file is loaded.
#include "device/test_shader.h"
#include "gcContext.h"
#include "golden_png.h"
#include "lighting_scenes.h"
#include "scenegraph_fixture.h"
#include "tCamera.h"
#include "tView.h"

namespace {

using namespace sg_test;
using namespace zvtools;

// A box of edge 1 about its origin, every corner a colour of its own (alpha as given), drawn as
// twelve triangles.
class ColouredBox final : public tDrawable {
public:
    ColouredBox(mddiShader* shader, uint32_t alpha) : shader(shader), alpha(alpha) {}
    void Display() override {
        static const mddiColour colours[8] = {0xE03030u, 0xE0A030u, 0xE0E040u, 0x40D040u,
                                              0x30C0C0u, 0x3050E0u, 0xA040E0u, 0xF0F0F0u};
        static const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        mddiRenderContext* device = tPlatform::GetPlatform()->GetRenderDevice();
        gcPrimStream* s = device->BeginPrims(shader, PRIM_TRIANGLES, MDDI_VERTEX_COLOUR, 36);
        for (const auto& f : faces)
            for (int k : {0, 1, 2, 0, 2, 3}) {
                const int c = f[k];
                const mddiVector p((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f);
                s->Vertex(&p, (alpha << 24) | colours[c]);
            }
        device->EndPrims(s);
    }
    mddiShader* shader;
    uint32_t alpha;
};

NodeMatrix Placed(float x, float y, float z, float turn) {
    Matrix m = OrvanicMathLibrary::identity;
    m.FillRotateYZX(0.2f, turn, 0.0f);
    m.FillTranslate(Vector(x, y, z));
    NodeMatrix out;
    for (int i = 0; i < 16; ++i) out[static_cast<size_t>(i)] = m.m[i];
    return out;
}

SceneChunk StageScene() {
    SceneChunk root;
    CameraFields eye;
    eye.name = "eye";
    eye.fov = 1.0f;
    eye.position = {0.0f, 2.5f, -7.0f};
    eye.direction = {0.0f, -0.3f, 1.0f};
    root.Add(CameraChunk(eye));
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
        opaque = new TestShader(console);
        translucent = new TestShader(console);
        translucent->blend[0] = HOST_GX_BM_BLEND;
        translucent->blend[1] = HOST_GX_BL_SRCALPHA;
        translucent->blend[2] = HOST_GX_BL_INVSRCALPHA;
        console->SetCullMode(CULL_NONE);
        view = new tView();
        view->AddRef();
    }
    void TearDown() override {
        view->Release();
        delete opaque;
        delete translucent;
        hostGxControlSetRasterizer(false);
        SceneGraphTest::TearDown();
    }
    static golden::Image Quarter() {
        golden::Image image;
        EXPECT_TRUE(golden::ReadDisplayCopy(0, 0, 320, 240, &image));
        return image;
    }

    gcContext* console = nullptr;
    TestShader* opaque = nullptr;
    TestShader* translucent = nullptr;
    tView* view = nullptr;
};

TEST_F(SceneGraphFrames, AnAnimatedSceneGraphRendersItsGoldenSequence) {
    auto* box = new ColouredBox(opaque, 0xFF);
    box->SetName("box");
    Keep(box);
    auto* glass = new ColouredBox(translucent, 0x90);
    glass->SetName("glass");
    Keep(glass);
    ASSERT_EQ(Load(StageScene()), LOAD_OK);
    auto* graph = Find<sg::Scenegraph>("stage");
    auto* walker = Find<sg::TransformAnimationController>("walker");
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(graph->GetNumTranslucentDrawables(), 1);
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
        console->SetClearColour(view->clearColour);
        tPlatform::GetPlatform()->GetContext()->SwapBuffers();
        tPlatform::GetPlatform()->GetContext()->BeginFrame();
        view->BeginRender();
        graph->Display();
        view->EndRender();
        tPlatform::GetPlatform()->GetContext()->EndFrame(false);
        tPlatform::GetPlatform()->GetContext()->SwapBuffers();
        EXPECT_TRUE(golden::MatchesGolden("scenegraph_walk_" + std::to_string(frame), Quarter()));
        // The translucent box went through the list, after the opaque ones.
        EXPECT_EQ(translucent->calls.size(), 3u * static_cast<size_t>(frame + 1));
    }
}

}  // namespace
