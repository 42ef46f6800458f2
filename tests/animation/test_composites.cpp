// Compound meshes and composite drawables: elements drawn at their joints' world matrices, hidden
// and translucent elements, bounds from the rest pose, the element array's growth, lookups by
// name, the pose handed on to posed elements, the malformed files, and visibility animations of
// composite elements from the frame-controller chunk of type 15.
#include <map>
#include <string>
#include <vector>

#include "animation/anim_chunks.h"
#include "animation/character_fixture.h"
#include "gx_control.h"
#include "tCompositeDrawable.h"
#include "tCompoundMesh.h"
#include "tFrameControllerLoader.h"
#include "tPolySkin.h"
#include "tVisibilityAnimation.h"

namespace {

using namespace character_test;
using zvtools::CompositeElement;
using zvtools::kEffectElementChunk;
using zvtools::kPoseElementChunk;
using zvtools::kPropElementChunk;
using zvtools::SceneChunk;

// A posed drawable that records the poses it is drawn in.
struct RecordingPosed final : tDrawablePose {
    // The log belongs to the test and is shared with the other recording elements, so it shows the
    // order of drawing across them. The skeleton reference taken here is returned in the
    // destructor.
    RecordingPosed(tSkeleton* s, std::vector<std::string>* log) : log(log) {
        SetName("posed");
        skeleton = s;
        skeleton->AddRef();
    }
    ~RecordingPosed() override { skeleton->Release(); }
    void Display(tPose* p) override {
        drawnIn.push_back(p);
        log->push_back("posed");
    }
    // The box reaches to -10 in x, well beyond the other elements, so its share in a composite's
    // bounds is easy to tell.
    void GetBoundingBox(tBox3D* b) override { *b = {Vector(-10, 0, 0), Vector(0, 1, 1)}; }
    std::vector<tPose*> drawnIn;
    std::vector<std::string>* log;
};

class CompositeTest : public CharacterTest {
protected:
    // The base SetUp has to run first, since loading a scene and finding the skeleton rely on what
    // it prepares.
    void SetUp() override {
        CharacterTest::SetUp();
        // Joint a at the origin, joint b moved 2 along x; no rotations.
        SceneChunk root;
        root.Add(zvtools::SkeletonChunk("pair", {{"a", -1, {0, 0, 0}, {0, 0, 0}}, {"b", 0, {2, 0, 0}, {0, 0, 0}}}));
        LoadScene(root);
        pair = Find<tSkeleton>("pair");
        ASSERT_NE(pair, nullptr);
    }
    // Puts the entity in the inventory and returns the same pointer. Scene elements are resolved
    // by name while loading, so this has to happen before LoadScene.
    template <class T>
    T* Stored(T* entity) {
        Inventory()->Store(entity);
        return entity;
    }
    RecordingDrawable* Drawable(const char* name) { return Stored(new RecordingDrawable(name, &log)); }
    RecordingEffect* Effect(const char* name) { return Stored(new RecordingEffect(name, &log)); }
    // Elements 12 to 14 of the matrix hold the translation, so this moves by x without rotating.
    static Matrix Moved(float x) {
        Matrix m = OrvanicMathLibrary::identity;
        m.m[12] = x;
        return m;
    }

    tSkeleton* pair = nullptr;
    std::vector<std::string> log;
};

TEST_F(CompositeTest, ACompoundMeshDrawsItsVisibleElementsAtTheirJointsAndBoundsThemFromTheRestPose) {
    RecordingDrawable* ball = Drawable("ball");
    SceneChunk root;
    // Each element gives its name, joint index, drawable name and visible word. The same drawable
    // may serve several elements.
    root.Add(zvtools::CompoundMeshChunk("two", "pair", {{"one", 0, "ball", 1}, {"other", 1, "ball", 1}}));
    root.Add(zvtools::CompoundMeshChunk("parts", "pair",
                                        {{"shown", 1, "ball", 1}, {"hidden", 0, "ball", 2}, {"lost", 0, "nothing", 1}}));
    LoadScene(root);
    EXPECT_TRUE(TakeWarnings().empty());
    tCompoundMesh* two = Find<tCompoundMesh>("two");
    ASSERT_NE(two, nullptr);
    // Spheres of radius 1 at (0, 0, 0) and (2, 0, 0).
    tSphere sphere;
    tBox3D box;
    two->GetBoundingSphere(&sphere);
    two->GetBoundingBox(&box);
    // The spheres span x from -1 to 3, so the enclosing one has its centre at 1 and radius 2; the
    // box reaches over the same span.
    EXPECT_NEAR(sphere.centre.x, 1.0f, 1e-6f);
    EXPECT_NEAR(sphere.centre.y, 0.0f, 1e-6f);
    EXPECT_NEAR(sphere.radius, 2.0f, 1e-6f);
    EXPECT_NEAR(box.low.x, -1.0f, 1e-6f);
    EXPECT_NEAR(box.low.z, -1.0f, 1e-6f);
    EXPECT_NEAR(box.high.x, 3.0f, 1e-6f);
    EXPECT_NEAR(box.high.y, 1.0f, 1e-6f);
    // The rest pose made for the bounds stays the mesh's pose.
    ASSERT_NE(two->GetPose(), nullptr);

    tCompoundMesh* parts = Find<tCompoundMesh>("parts");
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->GetNumElements(), 3);
    // A visible word of 1 shows the element; 2 is not taken as true.
    EXPECT_FALSE(parts->GetElement(1)->visible);  // visible word 2
    // An unknown drawable keeps its element with a null drawable, so the element count and the
    // indices still follow the file.
    EXPECT_EQ(parts->GetElement(2)->drawable, nullptr);
    ball->tops.clear();
    parts->Display();
    // One draw from three elements: the second is hidden and the third has no drawable.
    ASSERT_EQ(ball->tops.size(), 1u);
    ExpectNear(ball->tops[0], Moved(2), 1e-6f, "the shown element at joint b");
    tPose* bent = pair->NewPose();
    parts->SetPose(bent);
    // Joint b is a child of a and sits 2 along x from it, so moving a by 5 puts b at 7.
    bent->GetJoint(0).local = Moved(5);
    // Without this the pose would still count as evaluated and the draw could use the old world
    // matrices.
    bent->SetEvaluated(false);
    parts->Display();
    ExpectNear(ball->tops[1], Moved(7), 1e-6f, "joint b of the moved pose");
    parts->Display(nullptr);
    // A null pose draws nothing, so the two earlier draws remain the total.
    EXPECT_EQ(ball->tops.size(), 2u);
}

TEST_F(CompositeTest, MalformedCompoundMeshesLoadSafely) {
    struct Case {
        bool stored;
        int elements;
        int filled;
        int warnings;
    };
    // The columns are whether a mesh is stored, its element count, how many elements have a
    // drawable, and the warnings. The count in the file sizes the array: with too few elements the
    // rest stay empty without a warning, and one too many is warned about and dropped.
    const std::map<std::string, Case> expected = {
        {"compound_count_zero", {false, 0, 0, 0}},
        {"compound_without_drawables", {true, 2, 0, 0}},
        {"compound_more_elements_than_count", {true, 1, 1, 1}},
        {"compound_fewer_elements_than_count", {true, 2, 1, 0}},
        {"compound_joint_past_skeleton", {true, 2, 0, 2}},
        {"compound_without_skeleton", {true, 1, 0, 1}},
    };
    int seen = 0;
    // The list also holds the broken composites, which are skipped here by name.
    for (const zvtools::NamedScene& scene : zvtools::BrokenCharacters()) {
        auto found = expected.find(scene.name);
        if (found == expected.end()) continue;
        ++seen;
        SCOPED_TRACE(scene.name);
        const Case& c = found->second;
        // Drops warnings left from the previous scene, so the count below belongs to this load.
        TakeWarnings();
        LoadScene(scene.root);
        EXPECT_EQ(TakeWarnings().size(), static_cast<size_t>(c.warnings));
        tCompoundMesh* mesh = Find<tCompoundMesh>("parts");
        ASSERT_EQ(mesh != nullptr, c.stored);
        if (mesh) {
            EXPECT_EQ(mesh->GetNumElements(), c.elements);
            int filled = 0;
            for (int i = 0; i < mesh->GetNumElements(); ++i) filled += mesh->GetElement(i)->drawable != nullptr;
            EXPECT_EQ(filled, c.filled);
            if (c.filled == 0) {  // the default bounds
                tSphere sphere;
                mesh->GetBoundingSphere(&sphere);
                EXPECT_EQ(sphere.radius, 1.0f);
                EXPECT_EQ(sphere.centre.x, 0.0f);
            }
            // The mark is the number of graphics calls so far. A mesh without a skeleton can make
            // no pose, so Display has to return without adding a call.
            const int mark = hostGxControlMark();
            mesh->Display();
            if (!mesh->GetSkeleton()) {
                EXPECT_EQ(mesh->GetPose(), nullptr);
                EXPECT_EQ(hostGxControlCallCount(), mark);
            }
        }
        // The scenes reuse the name parts. Without the removal, a scene that should store no mesh
        // would find the previous one.
        Inventory()->RemoveSectionElements("scene");
    }
    // Catches a case name that no longer matches a scene, which the loop would otherwise skip
    // silently.
    EXPECT_EQ(seen, static_cast<int>(expected.size()));
}

TEST_F(CompositeTest, TheSampleCharacterHandsItsPoseToItsPosedElementsAndDefersTheTranslucentEffect) {
    RecordingEffect* sparkle = Effect(zvtools::kSampleEffect);
    LoadScene(zvtools::SampleCharacter());
    EXPECT_TRUE(TakeWarnings().empty());
    auto* composite = Find<tCompositeDrawable>("mino_character");
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->GetNumElements(), 4);
    EXPECT_EQ(composite->GetCapacity(), 5);
    // The display list has room for the one translucent element, the effect.
    EXPECT_EQ(composite->GetDisplayList().GetCapacity(), 1);
    auto* skin = Find<tPolySkin>("mino_skin");
    auto* parts = Find<tCompoundMesh>("mino_parts");
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(parts, nullptr);
    // The cast checks the element's kind and also fails on a null node, so a missing element is
    // caught as well.
    EXPECT_NE(dynamic_cast<tCompositeDrawable::DrawablePoseElement*>(composite->FindNode(skin->GetUID())), nullptr);
    EXPECT_NE(dynamic_cast<tCompositeDrawable::DrawableEffectElement*>(composite->FindNode(sparkle->GetUID())), nullptr);
    EXPECT_EQ(composite->FindNode(tEntity::MakeUID("nothing")), nullptr);

    tPose* pose = composite->GetSkeleton()->NewPose();
    composite->SetPose(pose);
    // Setting the composite's pose passes the same pose object to the skin and the compound mesh.
    // They share it and do not copy it, so bending it below affects them all.
    EXPECT_EQ(skin->GetPose(), pose);
    EXPECT_EQ(parts->GetPose(), pose);
    Bend(pose, 0.5f);
    // Clears what was recorded earlier, so that the first call seen comes from this Display.
    Skinning()->calls.clear();
    composite->Display();
    // The skin drew through the extension in the composite's pose; the effect went through the
    // display list, which draws it without the visibility call.
    EXPECT_EQ(Skinning()->calls.front(), "Begin");
    EXPECT_EQ(sparkle->displays, 1);
    EXPECT_TRUE(sparkle->visibility.empty());
    // The list is emptied once it is drawn; otherwise the effect would be drawn again on the next
    // display.
    EXPECT_EQ(composite->GetDisplayList().GetCount(), 0);
    // The caller leaves the bent pose unevaluated, and Display evaluates it before the elements
    // use its world matrices.
    EXPECT_TRUE(pose->IsEvaluated());
}

TEST_F(CompositeTest, ElementsGrowTheArrayHideDeferAndAreFoundFirstByName) {
    RecordingDrawable* p1 = Drawable("p1");
    RecordingDrawable* p2 = Drawable("p2");
    RecordingEffect* fx = Effect("fx");
    RecordingEffect* fx2 = Effect("fx2");
    auto* posed = Stored(new RecordingPosed(pair, &log));
    SceneChunk root;
    // Each entry gives the element kind, the drawable name, the translucent flag and the joint
    // index. p2 and fx2 are the translucent ones, which gives the display list its capacity of 2.
    root.Add(zvtools::CompositeChunk("six", "pair",
                                     {{kPoseElementChunk, "posed", 0, 0},
                                      {kPropElementChunk, "p1", 0, 1},
                                      {kPropElementChunk, "p2", 1, 0},
                                      {kPropElementChunk, "p1", 0, 0},
                                      {kEffectElementChunk, "fx", 0, 1},
                                      {kEffectElementChunk, "fx2", 1, 0}}));
    LoadScene(root);
    auto* six = Find<tCompositeDrawable>("six");
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->GetNumElements(), 6);
    EXPECT_EQ(six->GetCapacity(), 7);
    EXPECT_EQ(six->GetDisplayList().GetCapacity(), 2);
    // Two elements share p1: the first is found.
    EXPECT_EQ(six->FindNode(p1->GetUID()), six->GetElement(1));
    // p2 is translucent as well as hidden, so this covers an element that would otherwise have
    // gone to the display list.
    six->FindNode(p2->GetUID())->SetVisibility(false);
    six->FindNode(fx->GetUID())->SetVisibility(false);

    tPose* pose = pair->NewPose();
    six->SetPose(pose);
    EXPECT_EQ(posed->GetPose(), pose);
    // Joint a moves to 1 and carries b from 2 to 3, so the two p1 elements land in different
    // places.
    pose->GetJoint(0).local = Moved(1);
    pose->SetEvaluated(false);
    // The second display shows that nothing of the first stays in the display list: the log simply
    // repeats.
    for (int frame = 0; frame < 2; ++frame) six->Display();
    // The hidden prop is neither drawn nor deferred; the hidden effect is told so every display;
    // the translucent effect is drawn last.
    EXPECT_EQ(log, (std::vector<std::string>{"posed", "p1", "p1", "fx2", "posed", "p1", "p1", "fx2"}));
    EXPECT_EQ(posed->drawnIn, (std::vector<tPose*>{pose, pose}));
    // No matrix was recorded, so p2 was not drawn in either display.
    EXPECT_TRUE(p2->tops.empty());
    // A hidden effect gets the visibility call once per display but is not drawn.
    EXPECT_EQ(fx->visibility, (std::vector<bool>{false, false}));
    EXPECT_EQ(fx->displays, 0);
    EXPECT_TRUE(fx2->visibility.empty());
    ExpectNear(p1->tops[0], Moved(3), 1e-6f, "p1 at joint b");
    ExpectNear(p1->tops[1], Moved(1), 1e-6f, "p1 at joint a");

    // Bounds: the posed drawable's box, and the props' boxes through their joints' rest
    // rotations (identity here, and the translation unused).
    tBox3D box;
    six->GetBoundingBox(&box);
    EXPECT_EQ(box.low.x, -10.0f);
    // The posed box ends at x = 0, so this 1 comes from a prop. Had joint b's translation been
    // added, it would be 3.
    EXPECT_EQ(box.high.x, 1.0f);
    EXPECT_EQ(box.low.y, 0.0f);
    EXPECT_EQ(box.high.z, 1.0f);
}

TEST_F(CompositeTest, PropBoundsFollowTheRestRotationRowsAndAnEmptyCompositeKeepsAnEmptyBox) {
    RecordingDrawable* big = Drawable("big");
    // All six extents differ, so a swapped axis or a swapped corner would show in the result.
    big->box = {Vector(-1, -2, -3), Vector(4, 5, 6)};
    SceneChunk root;
    // The prop hangs on joint b, 2 along x, yet its box comes back unmoved as -1 to 4, because
    // just the rest rotation is applied.
    root.Add(zvtools::CompositeChunk("prop", "pair", {{kPropElementChunk, "big", 0, 1}}));
    root.Add(zvtools::CompositeChunk("empty", "pair", {}));
    LoadScene(root);
    tBox3D box;
    auto* prop = Find<tCompositeDrawable>("prop");
    ASSERT_NE(prop, nullptr);
    prop->GetBoundingBox(&box);
    EXPECT_EQ((std::vector<float>{box.low.x, box.low.y, box.low.z, box.high.x, box.high.y, box.high.z}),
              (std::vector<float>{-1, -2, -3, 4, 5, 6}));
    auto* empty = Find<tCompositeDrawable>("empty");
    ASSERT_NE(empty, nullptr);
    empty->GetBoundingBox(&box);
    // With no elements the box keeps its starting state, low at the largest float and high at the
    // most negative one, so that low is above high. A caller must not take it for a real extent.
    EXPECT_EQ(box.low.x, 3.402823e38f);
    EXPECT_EQ(box.high.y, -3.402823e38f);
    tSphere sphere;
    empty->GetBoundingSphere(&sphere);
    // The sphere is not inverted like the box but keeps its default radius of 1.
    EXPECT_EQ(sphere.radius, 1.0f);
}

TEST_F(CompositeTest, MalformedCompositesLoadSafely) {
    struct Case {
        int elements;
        int warnings;
    };
    // The two numbers are the elements that remain and the warnings. An element with an unknown
    // joint or of the wrong type is left out with a warning, so here the count may fall below what
    // the file lists.
    const std::map<std::string, Case> expected = {
        {"composite_unknown_drawable", {1, 0}},
        {"composite_joint_past_skeleton", {0, 2}},
        {"composite_effect_not_an_effect", {0, 1}},
        {"composite_list_count_beyond_elements", {1, 0}},
        {"composite_without_skeleton", {2, 1}},  // the prop and the effect: no skin or compound mesh here
    };
    Effect(zvtools::kSampleEffect);
    int seen = 0;
    for (const zvtools::NamedScene& scene : zvtools::BrokenCharacters()) {
        auto found = expected.find(scene.name);
        if (found == expected.end()) continue;
        ++seen;
        SCOPED_TRACE(scene.name);
        TakeWarnings();
        LoadScene(scene.root);
        EXPECT_EQ(TakeWarnings().size(), static_cast<size_t>(found->second.warnings));
        auto* composite = Find<tCompositeDrawable>("composite");
        // Unlike a compound mesh with a count of 0, a composite is stored in each of these cases,
        // even when no element is left.
        ASSERT_NE(composite, nullptr);
        EXPECT_EQ(composite->GetNumElements(), found->second.elements);
        const int mark = hostGxControlMark();
        composite->Display();
        if (!composite->GetSkeleton()) {
            EXPECT_EQ(composite->GetPose(), nullptr);
            EXPECT_EQ(hostGxControlCallCount(), mark);
        }
        // This pose is built from the skeleton mino, whatever skeleton the composite itself has,
        // or none at all.
        tSkeleton* mino = Find<tSkeleton>("mino");
        tPose* pose = mino->NewPose();
        Bend(pose, 1.0f);
        composite->Display(pose);  // any pose, its joints checked as it draws
        // Taking and dropping a reference frees the pose when nobody else holds it.
        pose->AddRef();
        pose->Release();
        Inventory()->RemoveSectionElements("scene");
        // Stored afresh for the next scene, whose elements may look this name up.
        Effect(zvtools::kSampleEffect);
    }
    EXPECT_EQ(seen, static_cast<int>(expected.size()));
}

TEST_F(CompositeTest, VisibilityAnimationsSwitchCompositeElementsThroughTheType15Controller) {
    Drawable("p1");
    Drawable("p2");
    RecordingEffect* fx = Effect("fx");
    SceneChunk root;
    root.Add(zvtools::CompositeChunk("props", "pair",
                                     {{kPropElementChunk, "p1", 0, 1}, {kPropElementChunk, "p2", 0, 0},
                                      {kEffectElementChunk, "fx", 0, 0}}));
    // Each channel names an element and gives its start state and the frames at which it switches.
    // The order p1, fx, nothing, p2 differs from the composite's p1, p2, fx on purpose.
    root.Add(chunk_test::VisibilityAnimationChunk(
        "blink", "props", 4, {{"p1", 1, {0, 10, 20}}, {"fx", 1, {5, 15}}, {"nothing", 1, {}}, {"p2", 1, {}}}, 30));
    root.Add(chunk_test::Controller("blinker", tFrameControllerLoader::COMPOSITE_VISIBILITY_CONTROLLER, "", "blink"));
    LoadScene(root);
    EXPECT_TRUE(TakeWarnings().empty());
    auto* props = Find<tCompositeDrawable>("props");
    auto* controller = Find<tCompDrawVisibilityAnimationController>("blinker");
    ASSERT_NE(props, nullptr);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetDrawable(), props);
    // The controller's list follows the animation's channel order, and each entry is found in the
    // composite by name: channel 1, fx, is element 2. A name the composite lacks leaves a null
    // entry, which Update has to skip.
    EXPECT_EQ(controller->GetElement(0), props->GetElement(0));
    EXPECT_EQ(controller->GetElement(1), props->GetElement(2));
    EXPECT_EQ(controller->GetElement(2), nullptr);
    EXPECT_EQ(controller->GetElement(3), props->GetElement(1));
    // p1: on, off at 10, on at 20; fx: off before 5, on to 15, off after; p2: always off.
    const struct {
        // With start state 1 an element is off before its first frame and flips at each one
        // reached. At frame 15, p1 has passed 0 and 10 and fx has passed 5 and 15, two each, so
        // both are off.
        float frame;
        bool p1, fx;
    } expected[] = {{0, true, false}, {4.99f, true, false}, {5, true, true},     {9.99f, true, true},
                    {10, false, true}, {15, false, false},  {19.99f, false, false}, {20, true, false}};
    for (const auto& e : expected) {
        // SetFrame moves the animation and Update then applies the state to the elements, so both
        // are needed before looking.
        controller->SetFrame(e.frame);
        controller->Update();
        EXPECT_EQ(props->GetElement(0)->IsVisible(), e.p1) << e.frame;
        EXPECT_EQ(props->GetElement(2)->IsVisible(), e.fx) << e.frame;
        EXPECT_FALSE(props->GetElement(1)->IsVisible()) << e.frame;
    }
    // The hidden effect is told so when the composite draws.
    props->Display();
    // The last frame tested was 20, where fx is off, so one display gives one call with false.
    EXPECT_EQ(fx->visibility, std::vector<bool>{false});

    // Set before a composite, an animation is not taken; the virtual form rebuilds the list from
    // the composite it has, and a copy has neither.
    auto* blink = Find<tVisibilityAnimation>("blink");
    ASSERT_NE(blink, nullptr);
    tCompDrawVisibilityAnimationController fresh;
    // The controller lives on the stack. The reference held here keeps its count above zero when
    // others add and release theirs, so it is not deleted through a release.
    fresh.AddRef();
    fresh.SetAnimation(blink);
    // The animation's channels are matched against a composite's elements, so without a composite
    // it is refused.
    EXPECT_EQ(fresh.GetAnimation(), nullptr);
    fresh.SetDrawable(props);
    // The casts select the base class form that takes a plain tAnimation, the way in for code that
    // does not know the controller's type.
    static_cast<tSimpleFrameController&>(fresh).SetAnimation(static_cast<tAnimation*>(blink));
    EXPECT_EQ(fresh.GetElement(3), props->GetElement(1));
    tFrameController* copy = controller->Clone();
    ASSERT_NE(copy, nullptr);
    copy->AddRef();
    // The clone keeps the name, but its composite and animation have to be set again, in that
    // order.
    EXPECT_EQ(copy->GetUID(), controller->GetUID());
    EXPECT_EQ(static_cast<tCompDrawVisibilityAnimationController*>(copy)->GetDrawable(), nullptr);
    EXPECT_EQ(static_cast<tCompDrawVisibilityAnimationController*>(copy)->GetAnimation(), nullptr);
    copy->Release();
    // A new composite replaces the list: no element of the old one is kept.
    fresh.SetDrawable(nullptr);
    EXPECT_EQ(fresh.GetElement(0), nullptr);
    // Update with an empty list and no composite has to return without touching an element.
    fresh.Update();
}

}  // namespace
