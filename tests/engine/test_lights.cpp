// Lights and light groups: what each kind sends to its device slot and when, and the light,
// new-light and light-group chunks with their faulty forms.
#include <cmath>
#include <numbers>

#include "engine/scene_test_support.h"
#include "lighting_scenes.h"
#include "loader_table.h"
#include "tCamera.h"
#include "tLight.h"
#include "tLightLoader.h"
#include "tView.h"

namespace {

using OrvanicMathLibrary::Vector;
using scene_test::SceneTest;
// Recorded device calls and captured warnings are compared as whole lists of text, so a test pins
// the order and the number of the calls as well as their arguments.
typedef std::vector<std::string> Lines;

// The tolerance is absolute and applies to each component. A failure is reported at a line in this
// helper, not at the caller, so the printed values have to identify the check.
void ExpectVector(const Vector& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

using LightTest = SceneTest;

// The device's call log is the evidence here: it must stay empty until the light has a slot, then
// show the full state on activation and again after a setter.
TEST_F(LightTest, APointLightSendsNothingWhileInactiveAndAllSixCallsForItsSlotOnceActive) {
    tPointLight light;
    EXPECT_EQ(light.GetColour(), 0xFFFFFFFFu);
    ExpectVector(light.GetPosition(), 0, 0, 1);
    float c, l, q;
    light.GetAttenuation(&c, &l, &q);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(q, 0.0f);
    EXPECT_EQ(light.GetRange(), 1000000.0f);
    EXPECT_TRUE(light.IsEnabled());
    EXPECT_FALSE(light.IsActive());
    EXPECT_EQ(light.GetSlot(), -1);
    light.SetColour(0xFF204060u);
    light.Deactivate();  // no slot: nothing to switch off
    EXPECT_TRUE(Device()->calls.empty());

    // The colour was set while the light had no slot, and it shows up in this first batch: state
    // set earlier is kept and sent on activation.
    light.Activate(2);
    const Lines six = {"EnableLight(2,1)",
                       "SetLightType(2,1)",
                       "SetLightColour(2,FF204060)",
                       "SetLightPosition(2,0 0 1)",
                       "SetLightAttenuation(2,1,0,0)",
                       "SetLightRange(2,1e+06)"};
    EXPECT_EQ(Device()->calls, six);
    Device()->Forget();
    // One setter resends the whole state, so the expected list is the activation list with only
    // entry 3, the position, changed.
    light.SetPosition(4, 5, 6);
    Lines moved = six;
    moved[3] = "SetLightPosition(2,4 5 6)";
    EXPECT_EQ(Device()->calls, moved);

    Device()->Forget();
    light.Deactivate();
    EXPECT_EQ(Device()->calls, (Lines{"EnableLight(2,0)"}));
    EXPECT_FALSE(light.IsActive());
    EXPECT_EQ(light.GetSlot(), -1);
    // The log is not cleared before these two calls. The single entry counted below is the earlier
    // EnableLight(2,0), which shows that neither call reaches the device without a slot.
    light.Deactivate();
    light.Enable(false);
    EXPECT_EQ(Device()->calls.size(), 1u);
}

TEST_F(LightTest, DirectionalAndSpotLightsSendTheirOwnCallsAndKeepDirectionsDifferently) {
    tDirectionalLight sun;
    tSpotLight spot;
    // Both lights get the same vector of length 5. The directional light stores it normalised, as
    // (0,0,1), while the spot light keeps (0,0,5), and the device calls below carry the same
    // difference.
    sun.SetDirection(0, 0, 5);
    spot.SetDirection(0, 0, 5);
    ExpectVector(sun.GetDirection(), 0, 0, 1);
    ExpectVector(spot.GetDirection(), 0, 0, 5);
    float phi, theta, falloff;
    spot.GetCone(&phi, &theta, &falloff);
    EXPECT_FLOAT_EQ(phi, std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(theta, std::numbers::pi_v<float> / 4);
    EXPECT_EQ(falloff, 1.0f);
    EXPECT_TRUE(Device()->calls.empty());

    // Being enabled and holding a slot are independent: a disabled light still takes slot 0 and
    // sends its state, with 0 as the second argument of EnableLight.
    sun.Enable(false);
    sun.Activate(0);
    EXPECT_EQ(Device()->calls, (Lines{"EnableLight(0,0)", "SetLightType(0,0)", "SetLightColour(0,FFFFFFFF)",
                                      "SetLightDirection(0,0 0 1)"}));
    Device()->Forget();
    spot.Activate(3);
    spot.SetCone(1, 0.5f, 2);
    const Lines spotCalls = {"EnableLight(3,1)",           "SetLightType(3,2)",
                             "SetLightColour(3,FFFFFFFF)", "SetLightDirection(3,0 0 5)",
                             "SetLightPosition(3,0 0 1)",  "SetLightAttenuation(3,1,0,0)",
                             "SetLightRange(3,1e+06)",     "SetLightCone(3,1.5708,0.785398,1)"};
    // Nothing clears the log between Activate and SetCone, so it holds two full batches of eight
    // calls. Only the final line differs, because the first batch still has the default cone of
    // pi/2, pi/4 and 1.
    Lines twice = spotCalls;
    twice.insert(twice.end(), spotCalls.begin(), spotCalls.end());
    twice.back() = "SetLightCone(3,1,0.5,2)";
    EXPECT_EQ(Device()->calls, twice);
}

TEST_F(LightTest, LightChunksMakeTheKindOfTheirTypeCode) {
    zvtools::LightFields point, sun, unknown;
    point.name = "bulb", point.vector = {1, 2, 3}, point.colour = 0xFF102030,
    point.attenuation = {2, 0.5f, 0.25f};
    point.enabled = 0;
    // The chunk has one vector for both kinds: a point light reads it as its position, a
    // directional light as its direction, so (0,-4,0) comes back as (0,-1,0).
    sun.name = "sun", sun.type = zvtools::kFileDirectionalLight, sun.vector = {0, -4, 0};
    sun.attenuation = {9, 9, 9};
    unknown.name = "spot", unknown.type = zvtools::kFileSpotLight;  // the older chunk has no spots
    zvtools::SceneChunk root;
    for (const auto& l : {point, sun, unknown}) root.Add(zvtools::LightChunk(l));
    LoadScene(root);

    tPointLight* bulb = Find<tPointLight>("bulb");
    ASSERT_NE(bulb, nullptr);
    EXPECT_EQ(bulb->GetColour(), 0xFF102030u);
    ExpectVector(bulb->GetPosition(), 1, 2, 3);
    float c, l, q;
    bulb->GetAttenuation(&c, &l, &q);
    EXPECT_EQ(c, 2.0f);
    EXPECT_EQ(l, 0.5f);
    EXPECT_EQ(q, 0.25f);
    EXPECT_FALSE(bulb->IsEnabled());
    tDirectionalLight* directional = Find<tDirectionalLight>("sun");
    ASSERT_NE(directional, nullptr);
    ExpectVector(directional->GetDirection(), 0, -1, 0);
    EXPECT_TRUE(directional->IsEnabled());
    // The lookup by the base class accepts a light of any kind, so null means that no light at all
    // was made under this name.
    EXPECT_EQ(Find<tLight>("spot"), nullptr);
    EXPECT_TRUE(Device()->calls.empty());  // loaded lights are inactive
}

TEST_F(LightTest, NewLightChunksTakeTheirSubChunksOrKeepTheDefaults) {
    zvtools::LightFields spot, bareSpot, sun, odd;
    spot.name = "spot", spot.type = zvtools::kFileSpotLight;
    spot.direction = {{0, 0, 5}}, spot.position = {{0, 4, 0}},
    spot.coneAndRange = {{1.0f, 0.5f, 2.0f, 50.0f}};
    // Copying first and then resetting the optional fields gives a spot light that differs from
    // the other only in its name and its absent sub-chunks.
    bareSpot = spot, bareSpot.name = "bare";
    bareSpot.direction.reset(), bareSpot.position.reset(), bareSpot.coneAndRange.reset();
    sun.name = "sun", sun.type = zvtools::kFileDirectionalLight;
    odd.name = "odd", odd.type = 0;
    zvtools::SceneChunk root;
    for (const auto& l : {spot, bareSpot, sun, odd}) root.Add(zvtools::NewLightChunk(l));
    // A later sub-chunk of an id overrides an earlier one; unknown sub-chunks are skipped.
    root.children[2].Child(0x13999).U32(7);
    // Child 2 is the sun, by the order of the loop above. Its directions are (3,0,0) and then
    // (0,-2,0); the expected (0,-1,0) is the second one normalised, where the first would give
    // (1,0,0).
    root.children[2].Child(zvtools::kLightDirectionChunk).F32(3).F32(0).F32(0);
    root.children[2].Child(zvtools::kLightDirectionChunk).F32(0).F32(-2).F32(0);
    LoadScene(root);

    tSpotLight* lit = Find<tSpotLight>("spot");
    ASSERT_NE(lit, nullptr);
    float phi, theta, falloff;
    lit->GetCone(&phi, &theta, &falloff);
    EXPECT_EQ(phi, 1.0f);
    EXPECT_EQ(theta, 0.5f);
    EXPECT_EQ(falloff, 2.0f);
    EXPECT_EQ(lit->GetRange(), 50.0f);
    ExpectVector(lit->GetDirection(), 0, 0, 5);
    ExpectVector(lit->GetPosition(), 0, 4, 0);

    tSpotLight* bare = Find<tSpotLight>("bare");
    ASSERT_NE(bare, nullptr);
    ExpectVector(bare->GetDirection(), 0, 0, 1);
    ExpectVector(bare->GetPosition(), 0, 0, 1);
    bare->GetCone(&phi, &theta, &falloff);
    // Without its sub-chunk the cone and range load as zeros, not as the values a newly
    // constructed spot light has (pi/2, pi/4, 1 and a range of 1000000). Direction and position do
    // come out as (0,0,1).
    EXPECT_EQ(phi, 0.0f);
    EXPECT_EQ(theta, 0.0f);
    EXPECT_EQ(falloff, 0.0f);
    EXPECT_EQ(bare->GetRange(), 0.0f);

    tDirectionalLight* directional = Find<tDirectionalLight>("sun");
    ASSERT_NE(directional, nullptr);
    ExpectVector(directional->GetDirection(), 0, -1, 0);
    EXPECT_EQ(Find<tLight>("odd"), nullptr);
}

TEST_F(LightTest, ALightGroupKeepsAnEmptyEntryForALightNotLoadedAndAddsOnlyTheOthersToAView) {
    zvtools::LightFields a, b;
    a.name = "a", b.name = "b";
    zvtools::SceneChunk root;
    root.Add(zvtools::LightChunk(a));
    root.Add(zvtools::LightChunk(b));
    root.Add(zvtools::LightGroupChunk("group", {"a", "nobody", "b"}));
    LoadScene(root);
    tLightGroup* group = Find<tLightGroup>("group");
    ASSERT_NE(group, nullptr);
    // The unknown name still takes an index, so "b" stays at 2 as in the chunk.
    ASSERT_EQ(group->GetNumLights(), 3);
    EXPECT_EQ(group->GetLight(0), Find<tLight>("a"));
    EXPECT_EQ(group->GetLight(1), nullptr);
    EXPECT_EQ(group->GetLight(2), Find<tLight>("b"));
    EXPECT_EQ(Find<tLight>("a")->GetRefCount(), 2);  // the section's and the group's

    tView* view = new tView();
    view->AddRef();
    // The view already holds "b" when the group is applied. Finding "a" at 0 and "b" at 1
    // afterwards shows that the group's lights replace the earlier ones; appending would leave "b"
    // at 0.
    view->AddLight(group->GetLight(2));
    view->AddLight(group->GetLight(2));
    group->SetViewLights(view);
    EXPECT_EQ(view->GetLight(0), Find<tLight>("a"));
    EXPECT_EQ(view->GetLight(1), Find<tLight>("b"));
    EXPECT_EQ(view->GetLight(2), nullptr);
    // One reference each for the section, the group and the view: the two earlier AddLight calls
    // leave nothing extra behind. Releasing the view gives its reference back.
    EXPECT_EQ(Find<tLight>("b")->GetRefCount(), 3);
    view->Release();
    EXPECT_EQ(Find<tLight>("b")->GetRefCount(), 2);
}

TEST_F(LightTest, ALightGroupCountThatTheChunkCannotHoldIsRefusedBeforeAnyAllocation) {
    tLightGroupLoader loader;
    const struct {
        const char* name;
        // Wide enough to hold both large counts as positive numbers; in a signed 32-bit integer
        // they would turn negative.
        int64_t count;
        std::vector<std::string> names;
    } cases[] = {
        {"huge", 0xFFFFFFFFll, {"a"}},
        {"signed", 0x80000000ll, {}},
        {"past the names", 5, {"a", "b"}},
    };
    // In the last case "a" and "b" take two bytes each with their terminators, so 4 bytes cannot
    // hold 5 names. If the 64 bytes of the sub-chunk counted too, that case would pass the check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zvtools::SceneChunk root;
        root.Add(zvtools::LightGroupChunk(c.name, c.names, c.count));
        // A sub-chunk's bytes do not count as names.
        root.children[0].Child(0x7A000001).Bytes(std::string(64, 'x'));
        EXPECT_EQ(LoadFirstChunk(loader, root), LOAD_ERROR);
        EXPECT_EQ(Find<tLightGroup>(c.name), nullptr);
        const Lines warnings = TakeWarnings();
        // Exactly one warning per case also relies on TakeWarnings emptying the list, or the
        // second case would see two.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.name), std::string::npos);
    }
    // Names of empty text take one byte each: a count of as many bytes as are left still loads.
    zvtools::SceneChunk root;
    // This is the boundary: three names in three bytes. A check that refused a count equal to the
    // bytes left would reject this valid group.
    root.Add(zvtools::LightGroupChunk("tight", {"", "", ""}));
    EXPECT_EQ(LoadFirstChunk(loader, root), LOAD_OK);
    ASSERT_NE(Find<tLightGroup>("tight"), nullptr);
    EXPECT_EQ(Find<tLightGroup>("tight")->GetNumLights(), 3);
    EXPECT_TRUE(TakeWarnings().empty());
}

TEST_F(LightTest, TheDefaultLoadersReadTheSmallestCameraLightAndLightGroupChunks) {
    LoadScene(zvtools::OneChunkOfEach({zvtools::kCameraChunk, zvtools::kLightChunk, zvtools::kNewLightChunk,
                                       zvtools::kLightGroupChunk}));
    EXPECT_NE(Find<tVectorCamera>("camera"), nullptr);
    EXPECT_NE(Find<tPointLight>("light"), nullptr);
    EXPECT_EQ(Find<tPointLight>("light")->GetRefCount(), 1);  // the first of two of one name and class
    ASSERT_NE(Find<tLightGroup>("group"), nullptr);
    // A group without names is still created, with a count of zero.
    EXPECT_EQ(Find<tLightGroup>("group")->GetNumLights(), 0);
    EXPECT_TRUE(TakeWarnings().empty());
}

}  // namespace
