// Views on the console context: the order of BeginRender's device calls, the viewport's scissor
// and clear, packed device lights, fog, the view-to-screen mapping and the current view.
#include <string>
#include <vector>

#include "engine/scene_test_support.h"
#include "tCamera.h"
#include "tLight.h"
#include "tView.h"

namespace {

using OrvanicMathLibrary::Vector;
using scene_test::SceneTest;
typedef std::vector<std::string> Lines;

// Each test starts with a fresh view that holds a new vector camera. The camera pointer is only a
// shortcut and is good for as long as the view keeps that camera.
class ViewTest : public SceneTest {
protected:
    void SetUp() override {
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
    tVectorCamera* camera = nullptr;  // held by the view
};

TEST_F(ViewTest, BeginRenderSendsCameraViewportLightsFogAndAClearOfTheViewportInOrder) {
    // The viewport is left, top, right and bottom as fractions of the display: on 640 x 480 this
    // is the rectangle from (320, 0) to (640, 240), and the scissor call below gives those edges.
    view->viewport = {0.5f, 0.0f, 1.0f, 0.5f};
    view->SetAmbientLight(0xFF202020u);
    view->clearColour = 0xFF0000FFu;
    tDirectionalLight* sun = new tDirectionalLight();
    view->AddLight(sun);
    // A camera at z = -10 moves the world by +10, which is the translation in the LoadMatrix line.
    camera->SetPosition(Vector(0, 0, -10));

    view->BeginRender();
    EXPECT_EQ(Context()->GetView(), view);
    // The whole record is compared, so an extra, missing or reordered call fails.
    EXPECT_EQ(Device()->calls, (Lines{
                                   "SetCamera(1,1000,1.5708,1.33333)",
                                   "SetViewWindow(0.5,0,1,0.5)",
                                   "SetScissor(320,0,640,240)",
                                   "SetAmbientLight(FF202020)",
                                   "LoadMatrix(0,t=0 0 10)",
                                   "EnableLight(0,1)",
                                   "SetLightType(0,0)",
                                   "SetLightColour(0,FFFFFFFF)",
                                   "SetLightDirection(0,0 0 1)",
                                   "EnableFog(0)",
                                   "SetClearColour(FF0000FF)",
                                   "SetClearDepth(1)",
                                   "SetClearStencil(0)",
                                   "Clear(3)",
                               }));
    // The context's matrices are the camera's.
    EXPECT_EQ(Context()->GetCameraMatrix().m[14], -10.0f);
    Vector out;
    // The depth is -6 + 10 = 4. The camera sees 90 degrees across, so at depth 4 the view is 8
    // units wide and x = 1 becomes 1/8.
    Context()->WorldToView(Vector(1, 2, -6), &out);
    EXPECT_NEAR(out.x, 0.125f, 1e-6f);
    EXPECT_NEAR(out.z, 4.0f, 1e-5f);

    // The record is emptied so that the next comparison sees only what EndRender sends.
    Device()->Forget();
    view->EndRender();
    EXPECT_EQ(Context()->GetView(), nullptr);
    EXPECT_EQ(Device()->calls, (Lines{"EnableLight(0,0)"}));
    EXPECT_FALSE(sun->IsActive());
    out = Vector(7, 7, 7);
    Context()->WorldToView(Vector(1, 2, -6), &out);
    EXPECT_EQ(out.x, 7.0f);  // no view renders: left as it was
}

TEST_F(ViewTest, LightsInSlotsThreeAndSevenBecomeDeviceLightsZeroAndOne) {
    tPointLight* a = new tPointLight();
    tPointLight* b = new tPointLight();
    // Writing the slots directly bypasses AddLight, which takes a reference for the view, so the
    // references are taken by hand.
    a->AddRef(), b->AddRef();
    view->lights[3] = a;
    view->lights[7] = b;
    view->BeginRender();
    // Device lights are numbered by the order of the filled slots, not by slot index: 3 becomes 0
    // and 7 becomes 1. After EndRender the slot is -1 again.
    EXPECT_EQ(a->GetSlot(), 0);
    EXPECT_EQ(b->GetSlot(), 1);
    EXPECT_EQ(Device()->Lines({"EnableLight"}), (Lines{"EnableLight(0,1)", "EnableLight(1,1)"}));
    view->EndRender();
    EXPECT_EQ(a->GetSlot(), -1);
    EXPECT_EQ(b->GetSlot(), -1);
}

TEST_F(ViewTest, TheThirtyThirdLightFindsNoSlotAndTakesNoReference) {
    tPointLight* light = new tPointLight();
    light->AddRef();
    for (int i = 0; i < tView::MAX_LIGHTS; ++i) EXPECT_EQ(view->AddLight(light), i);
    // The same light may fill several slots, and each holds a reference: 32 from the view plus the
    // test's own make 33.
    EXPECT_EQ(light->GetRefCount(), 33);
    EXPECT_EQ(view->AddLight(light), -1);
    EXPECT_EQ(light->GetRefCount(), 33);
    view->RemoveAllLights();
    EXPECT_EQ(light->GetRefCount(), 1);
    EXPECT_EQ(view->AddLight(light), 0);
    // Only the test's reference goes here; the view still holds the one for slot 0.
    light->Release();
}

TEST_F(ViewTest, ClearMaskZeroClearsNothingAndFogIsSentWhenOn) {
    view->clearMask = 0;
    view->fogEnabled = true;
    view->fogColour = 0xFF808080u;
    view->fogNear = 10.0f;
    view->fogFar = 90.0f;
    view->BeginRender();
    // The filter also asks for the clear calls, so any of them would show up beside the two fog
    // lines and fail.
    EXPECT_EQ(Device()->Lines({"EnableFog", "SetFog", "SetClear", "Clear"}),
              (Lines{"EnableFog(1)", "SetFog(FF808080,10,90)"}));
    view->EndRender();
}

TEST_F(ViewTest, ViewToScreenMapsTheViewsSquareIntoTheDisplaysWithTheCamerasAspect) {
    Vector out;
    // With aspect 1 and the viewport left as it was, the centre maps to itself, and z passes
    // through unchanged.
    camera->SetFOV(1.0f, 1.0f);
    view->ViewToScreen(Vector(0.5f, 0.5f, 3.0f), &out);
    EXPECT_FLOAT_EQ(out.x, 0.5f);
    EXPECT_FLOAT_EQ(out.y, 0.5f);
    EXPECT_EQ(out.z, 3.0f);
    view->viewport = {0.5f, 0.0f, 1.0f, 0.5f};
    camera->SetFOV(1.0f, 2.0f);
    view->ViewToScreen(Vector(0.0f, 0.25f, 1.0f), &out);
    EXPECT_FLOAT_EQ(out.x, 0.25f);  // (0.5 - 0.5) + 0.5 x 0.5
    EXPECT_FLOAT_EQ(out.y, 0.5f);   // 0.5 + (0.25 x 2 - 0.5) x 0.5
    tView bare;
    bare.ViewToScreen(Vector(0.5f, 0.5f, 1.0f), &out);
    EXPECT_FLOAT_EQ(out.y, 0.5f);  // aspect 1 without a camera
}

TEST_F(ViewTest, AViewWithoutACameraRendersNothingAndSaysSo) {
    // The view was what held the camera, so the fixture's pointer must not be used from here on.
    view->SetCamera(nullptr);
    view->BeginRender();
    EXPECT_TRUE(Device()->calls.empty());
    EXPECT_EQ(Context()->GetView(), nullptr);
    const Lines warnings = TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no camera"), std::string::npos);
    // EndRender is called even though BeginRender started nothing.
    view->EndRender();
}

}  // namespace
