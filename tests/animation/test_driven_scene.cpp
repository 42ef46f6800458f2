// One multi-controller driving a camera, a light, the ambient light, a flipbook and two
// visibility switches: each change happens at its frame.
#include "driven_scene_fixture.h"
#include "gcMaterialShader.h"
#include "gcTexture.h"
#include "scenegraph_fixture.h"
#include "tCamera.h"
#include "tLight.h"
#include "tMultiController.h"
#include "tShader.h"
#include "tTexture.h"
#include "tView.h"

namespace {

using sg_test::SceneGraphTest;
namespace sg = Scenegraph;

TEST_F(SceneGraphTest, OneMultiControllerDrivesEveryKindAtItsFrame) {
    for (zvtools::ByteOrder order : {zvtools::ByteOrder::Big, zvtools::ByteOrder::Little}) {
        Load(driven_scene::DrivenScene(), order);
        auto* show = Find<tMultiController>("show");
        ASSERT_NE(show, nullptr);
        ASSERT_EQ(show->numTracks, 5u);
        for (unsigned int i = 0; i < 5; ++i) EXPECT_NE(show->GetTrack(i), nullptr) << i;
        show->cyclic = 0;
        auto* camera = Find<tVectorCamera>("eye");
        auto* lamp = Find<tPointLight>("lamp");
        auto* paint = Find<tShader>("paint");
        auto* stage = Find<sg::Scenegraph>("stage");
        ASSERT_TRUE(camera && lamp && paint && stage);
        auto* left = dynamic_cast<sg::Visibility*>(stage->Find("left"));
        auto* right = dynamic_cast<sg::Visibility*>(stage->Find("right"));
        ASSERT_TRUE(left && right);
        auto held = [&]() -> mddiTexture* { return dynamic_cast<gcMaterialShader*>(paint->GetShader())->GetTexture(); };
        auto texture = [&](const char* name) { return Find<tTexture>(name)->GetTexture(); };
        tView* view = new tView();
        view->AddRef();
        tContext* context = tPlatform::GetPlatform()->GetContext();
        context->SetView(view);  // as while rendering, for the ambient light

        const float frame = 1000.0f / 30.0f;
        show->Advance(frame * 0.5f, true);  // frame 0.5
        tCamera::Vector p;
        camera->GetPosition(&p);
        EXPECT_NEAR(p.z, -10.0f, 0.2f);
        EXPECT_TRUE(lamp->IsEnabled());  // its window starts at 10: not yet animated
        EXPECT_EQ(left->visible, 0);     // start visible, no toggle reached: hidden
        EXPECT_EQ(right->visible, 1);
        EXPECT_EQ(held(), texture("red"));  // the flipbook starts at frame 20
        EXPECT_EQ(view->GetAmbientLight() & 0xFFFF00, 0x3F3F00u);  // 0x404040 towards 0x000010

        show->Advance(frame * 15.0f, true);  // 15.5
        // The light's window was entered in this step; the tracks after it still move by the
        // whole step.
        EXPECT_FLOAT_EQ(show->GetTrack(1)->GetFrame(), 5.5f);
        EXPECT_FLOAT_EQ(show->GetTrack(4)->GetFrame(), 15.5f);
        EXPECT_EQ(left->visible, 1);
        camera->GetPosition(&p);
        EXPECT_NEAR(p.z, -10.0f + 5.0f * 16.0f / 30.0f, 1e-4f);  // at the nearest whole frame
        EXPECT_EQ(lamp->GetPosition().y, 5.0f);
        EXPECT_TRUE(lamp->IsEnabled());

        show->Advance(frame * 15.0f, true);  // 30.5: light at its frame 20.5, flipbook at 10.5
        EXPECT_FALSE(lamp->IsEnabled());
        EXPECT_EQ(held(), texture("green"));
        EXPECT_EQ(right->visible, 0);
        camera->GetPosition(&p);
        EXPECT_NEAR(p.z, -5.0f, 1e-4f);  // the camera's window ended at 30

        show->Advance(frame * 20.0f, true);  // 50.5
        EXPECT_EQ(left->visible, 0);
        EXPECT_EQ(held(), texture("red"));
        EXPECT_NE(view->GetAmbientLight(), 0xFF404040u);
        show->Advance(frame * 20.0f, true);  // stops at 60
        EXPECT_FLOAT_EQ(show->GetFrame(), 60.0f);

        context->SetView(nullptr);
        view->Release();
        Inventory()->RemoveSectionElements("graphs");
    }
}

}  // namespace
