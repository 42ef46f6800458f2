// The animated sample skin rasterised by the host graphics processor, skinned on the processor
// and by the hardware-skinning extension: the two pictures agree within one level per channel
// (the extension's weights and normals are quantised), but for a few silhouette pixels, where the
// quantised positions move an edge across a pixel's centre.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "animation/character_fixture.h"
#include "gcContext.h"
#include "golden_png.h"
#include "gx_control.h"
#include "lighting_scenes.h"
#include "tCamera.h"
#include "tMatrixStack.h"
#include "tPolySkin.h"
#include "tView.h"

namespace {

using namespace character_test;
using zvtools::SceneChunk;

class SkinFrameTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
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
        hostGxControlSetRasterizer(false);
        CharacterTest::TearDown();
    }
    // One frame of the view with the skins drawn in their poses; the view's quarter of the
    // display copy.
    golden::Image Render(std::initializer_list<tPolySkin*> skins) {
        console->SetClearColour(view->clearColour);
        Context()->SwapBuffers();
        Context()->BeginFrame();
        view->BeginRender();
        for (tPolySkin* skin : skins) skin->Display();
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

TEST_F(SkinFrameTest, TheProcessorAndTheExtensionDrawTheAnimatedSkinAlike) {
    const SceneChunk character = zvtools::SampleCharacter();
    SceneChunk root = Only(character, {zvtools::kSkeletonChunk, zvtools::kSkinChunk});
    zvtools::CameraFields eye;
    eye.name = "eye";
    eye.fov = 0.9f;
    eye.position = {0.25f, 0.9f, -3.0f};
    root.Add(zvtools::CameraChunk(eye));
    LoadScene(root);
    tPolySkin* hardware = Find<tPolySkin>("mino_skin");
    tCamera* camera = Find<tCamera>("eye");
    ASSERT_NE(hardware, nullptr);
    ASSERT_NE(camera, nullptr);
    // The same skin on the processor: the grid and its shifted copy, both as vertex sub-chunks.
    zvtools::SkinMesh shifted = zvtools::GridSkinMesh(8, 4, 8);
    for (auto& v : shifted.vertices) v.position[0] += 0.5f;
    SceneChunk cpu;
    cpu.Add(zvtools::SkinChunk("cpu", "mino",
                               {zvtools::SkinPrimGroup(zvtools::GridSkinMesh(8, 4, 8), true),
                                zvtools::SkinPrimGroup(shifted, true)}));
    tPolySkinLoader loader;
    loader.SetOptimise(false);
    ASSERT_EQ(LoadFirstChunk(loader, cpu), LOAD_OK);
    tPolySkin* processor = Find<tPolySkin>("cpu");
    ASSERT_NE(processor, nullptr);
    view->SetCamera(camera);

    tPose* pose = hardware->GetSkeleton()->NewPose();
    hardware->SetPose(pose);
    processor->SetPose(pose);
    const golden::Image empty = Render({});
    for (float phase : {0.0f, 1.0f, -2.0f}) {
        SCOPED_TRACE(phase);
        Bend(pose, phase);
        const golden::Image a = Render({processor});
        const golden::Image b = Render({hardware});
        ASSERT_EQ(a.rgb.size(), b.rgb.size());
        EXPECT_NE(a.rgb, empty.rgb);
        // Whether a pixel of the picture has a 4-neighbour of another colour.
        auto onEdge = [](const golden::Image& image, uint32_t x, uint32_t y) {
            const uint8_t* p = image.At(x, y);
            const int dx[] = {-1, 1, 0, 0}, dy[] = {0, 0, -1, 1};
            for (int k = 0; k < 4; ++k) {
                const int64_t nx = int64_t{x} + dx[k], ny = int64_t{y} + dy[k];
                if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
                const uint8_t* q = image.At(static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
                if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) return true;
            }
            return false;
        };
        int silhouette = 0;
        for (uint32_t y = 0; y < a.height; ++y)
            for (uint32_t x = 0; x < a.width; ++x) {
                int worst = 0;
                for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int{a.At(x, y)[c]} - int{b.At(x, y)[c]}));
                if (worst <= 1) continue;
                ++silhouette;
                EXPECT_TRUE(onEdge(a, x, y) && onEdge(b, x, y)) << "pixel " << x << ", " << y;
            }
        EXPECT_LE(silhouette, 16);
    }
    EXPECT_TRUE(TakeWarnings().empty());
}

}  // namespace
