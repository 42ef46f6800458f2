// The face fixture drawn by the host rasteriser at three weights of its smile and brow raise,
// loaded through the default loaders onto the console device.
#include <gtest/gtest.h>

#include "engine/scene_test_support.h"
#include "expression_scenes.h"
#include "gcContext.h"
#include "golden_png.h"
#include "gx_control.h"
#include "m3dAnimationLoaders.h"
#include "tCamera.h"
#include "tExpressionMixer.h"
#include "tPolySkin.h"
#include "tVertexOffsetExpression.h"
#include "tView.h"

namespace {

// Each picture goes through the whole path: the shape mixer moves the skin's vertices, the skin is
// drawn through the view, and the displayed copy is compared with a stored image.
class FacePictures : public scene_test::SceneTest {
protected:
    void SetUp() override {
        m3d::SetAnimationLoaderMakers();
        SceneTest::SetUp();
        view = new tView();
        view->AddRef();
        camera = new tVectorCamera();
        view->SetCamera(camera);
    }
    void TearDown() override {
        view->Release();
        SceneTest::TearDown();
    }

    tView* view = nullptr;
    tVectorCamera* camera = nullptr;
};

TEST_F(FacePictures, TheFaceAtThreeWeights) {
    LoadScene(zvtools::SampleFace());
    tPolySkin* skin = Find<tPolySkin>("face");
    auto* shape = Find<tVertexOffsetExpressionMixer>("faceShape");
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(shape, nullptr);
    ASSERT_TRUE(hostGxControlSetRasterizer(true));
    gcContext* console = dynamic_cast<gcContext*>(scene_test::ConsoleContext());
    ASSERT_NE(console, nullptr);
    console->SetCullMode(CULL_NONE);
    camera->SetPosition({-0.06f, 0.32f, -1.0f});
    // Half the display each way, which on a 640 by 480 display is the 320 by 240 region read back
    // below.
    view->viewport = {0.0f, 0.0f, 0.5f, 0.5f};
    view->clearColour = 0xFF182028u;
    for (int step : {0, 1, 2}) {
        // Steps 0, 1 and 2 give the weights 0, 0.5 and 1; the step number also names the stored
        // image.
        const float weight = 0.5f * static_cast<float>(step);
        shape->SetExpressionWeight(tEntity::MakeUID("smile"), weight);
        shape->SetExpressionWeight(tEntity::MakeUID("raise"), weight);
        shape->Update();
        // GX clears its frame buffer while copying it to the display, so the colour is set and a
        // swap made before drawing. The swap after the frame puts the drawn picture into the copy
        // that is read.
        console->SetClearColour(view->clearColour);
        Context()->SwapBuffers();
        Context()->BeginFrame();
        view->BeginRender();
        skin->Display();
        view->EndRender();
        Context()->EndFrame(false);
        Context()->SwapBuffers();
        golden::Image image;
        ASSERT_TRUE(golden::ReadDisplayCopy(0, 0, 320, 240, &image));
        EXPECT_TRUE(golden::MatchesGolden("face_weight_" + std::to_string(step), image));
    }
    EXPECT_TRUE(TakeWarnings().empty());
}

}  // namespace
