// Visibility animations (toggle frames, the controller's node list, the chunk, frame-controller
// type 6) and texture animations (the flipbook on its shader, type 8).
#include <string>
#include <vector>

#include "animation_classes.h"
#include "chunk_fixture.h"
#include "scenegraph_fixture.h"
#include "gcMaterialShader.h"
#include "gcTexture.h"
#include "shader_scenes.h"
#include "tFrameControllerLoader.h"
#include "tShader.h"
#include "tTexture.h"
#include "tTextureAnimation.h"
#include "tVisibilityAnimation.h"

namespace {

using namespace chunk_test;
using sg_test::SceneGraphTest;
namespace sg = Scenegraph;

// Builds visibility and texture animations as scene chunks, loads them and checks what their
// controllers write. Both halves follow one path: a helper makes the chunk, a loader turns it into
// an animation, a controller gets that animation and a frame, and Update writes the state of that
// frame to the target. For visibility the targets are the nodes Graph makes, read back through
// Node; for textures the target is the shader, read back through Held. A visibility controller
// needs its scene graph before its animation.
SceneChunk VisibilityChunk(const std::string& name, const std::string& scene, uint32_t count,
                           const std::vector<VisibilityChannelSpec>& channels) {
    return VisibilityAnimationChunk(name, scene, count, channels);
}

// A graph: root Transform "root" holding Visibility nodes "a" and "b" and a Transform "t".
sg::Scenegraph* Graph(const char* name) {
    // No reference is taken for the caller: one test pairs AddRef with Release, the other hands
    // the graph to Keep.
    auto* graph = new sg::Scenegraph();
    graph->SetName(name);
    auto* root = new sg::Transform(4);
    root->SetName("root");
    // Channels find their nodes by the UID made from the name, so these names must match those in
    // the chunks.
    for (const char* child : {"a", "b"}) {
        auto* v = new sg::Visibility(2);
        v->SetName(child);
        root->AddChild(v);
    }
    auto* t = new sg::Transform(1);
    t->SetName("t");
    root->AddChild(t);
    graph->SetRoot(root);
    return graph;
}

// A name that belongs to another node type gives null. The tests read visible straight from the
// result, so pass only "a" or "b".
sg::Visibility* Node(sg::Scenegraph* graph, const char* name) { return dynamic_cast<sg::Visibility*>(graph->Find(name)); }

TEST(VisibilityAnimation, ToggleFramesGiveTheStateAtAFrame) {
    struct Case {
        uint16_t start;
        std::vector<uint32_t> toggles;
        std::vector<std::pair<float, bool>> states;
    };
    // Start state 1 means hidden before the first toggle and 0 means visible; each toggle at or
    // before the frame flips it. With start 1 and toggles 5 and 15, frame 4.99 has passed none and
    // is hidden, 14.99 has passed one and is visible, and 15 has passed two and is hidden again.
    const Case cases[] = {
        {1, {0, 10, 20}, {{0, true}, {9.99f, true}, {10, false}, {19.99f, false}, {20, true}, {99, true}}},
        {1, {5, 15}, {{0, false}, {4.99f, false}, {5, true}, {14.99f, true}, {15, false}}},
        {1, {}, {{0, false}, {50, false}}},
        {0, {}, {{0, true}}},
    };
    for (const Case& c : cases) {
        tVisibilityChannel channel;
        channel.SetStartState(static_cast<short>(c.start));
        channel.SetNumFrames(static_cast<unsigned int>(c.toggles.size()));
        for (unsigned int i = 0; i < c.toggles.size(); ++i) channel.SetFrameData(i, c.toggles[i]);
        for (auto [frame, state] : c.states) EXPECT_EQ(tVisibilityAnimation::StateAt(channel, frame), state) << frame;
    }
}

tVisibilityAnimation* LoadVisibility(const SceneChunk& chunk, ByteOrder order = ByteOrder::Big) {
    tVisibilityAnimation* result = nullptr;
    WalkScene({chunk}, order, [&](tChunkFile& f) {
        tVisibilityAnimationLoader loader;
        result = static_cast<tVisibilityAnimation*>(loader.LoadObject(&f, nullptr));
    });
    // The caller gets a reference of its own and must call Release. A failed load is passed on as
    // null, so callers assert first.
    if (result) result->AddRef();
    return result;
}

TEST(VisibilityAnimation, ChunkFillsChannelsInOrderAndCutsCountsToTheChunk) {
    for (ByteOrder order : kOrders) {
        // Three channels are written under a count of 2, so "extra" must not show up in the
        // animation.
        tVisibilityAnimation* animation = LoadVisibility(
            VisibilityChunk("blink", "graph", 2, {{"a", 1, {0, 10, 20}}, {"b", 7, {5}}, {"extra", 1, {1}}}), order);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->GetSceneUID(), tEntity::MakeUID("graph"));
        // Frame count, rate and cyclic flag are not arguments of VisibilityChunk; these numbers
        // come from the helper it calls and change with it.
        EXPECT_EQ(animation->GetNumFrames(), 40);
        EXPECT_EQ(animation->GetFrameRate(), 30.0f);
        EXPECT_EQ(animation->GetCyclic(), 0);
        ASSERT_EQ(animation->GetNumChannels(), 2);
        EXPECT_EQ(animation->GetChannel(0)->GetNodeUID(), tEntity::MakeUID("a"));
        EXPECT_EQ(animation->GetChannel(0)->GetNumFrames(), 3u);
        EXPECT_EQ(animation->GetChannel(0)->GetFrameData(2), 20u);
        // The chunk gives "b" the start state 7, and the channel reads it back as 1.
        EXPECT_EQ(animation->GetChannel(1)->GetStartState(), 1);
        animation->Release();
    }
    // Counts the chunk cannot hold: a channel count of 4 billion, a toggle count past the bytes.
    SceneChunk lying(0x4290);
    lying.String("lying").String("graph").U32(1).U32(40).U32(0).U32(0xFFFFFFFFu);
    SceneChunk channel(0x4291);
    // 0x40000000 toggles of 4 bytes make 2^32 bytes, which is 0 in 32 bits, so a size check on
    // that product would let the count through. Only the toggles 3 and 6 are really there.
    channel.String("a").U16(1).U32(0x40000000u).U32(3).U32(6);
    lying.Add(channel);
    tVisibilityAnimation* animation = LoadVisibility(lying);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetNumChannels(), 1);
    ASSERT_EQ(animation->GetChannel(0)->GetNumFrames(), 2u);
    EXPECT_EQ(animation->GetChannel(0)->GetFrameData(1), 6u);
    animation->Release();
}

TEST(VisibilityAnimation, ControllerWritesOnlyVisibilityNodesOfItsAnimation) {
    sg::Scenegraph* graph = Graph("graph");
    graph->AddRef();
    tVisibilityAnimation* two = LoadVisibility(VisibilityChunk("two", "graph", 3, {{"a", 1, {10}}, {"t", 1, {10}}, {"b", 0, {}}}));
    tVisibilityAnimation* one = LoadVisibility(VisibilityChunk("one", "graph", 1, {{"b", 1, {10}}}));
    ASSERT_TRUE(two && one);

    tVisibilityAnimationController controller;
    controller.SetAnimation(two);  // no scene graph yet: nothing
    EXPECT_EQ(controller.GetAnimation(), nullptr);
    controller.SetDrawable(graph);
    // The same call is repeated now that there is a graph, because the nodes are looked up when
    // the animation is set.
    controller.SetAnimation(two);
    EXPECT_EQ(controller.GetNode(0), Node(graph, "a"));
    // The list keeps the channels' positions: the slot of "t" stays null and "b" does not move up
    // into it.
    EXPECT_EQ(controller.GetNode(1), nullptr);  // a Transform node is not animated
    // The time is in milliseconds: 12 frames at 30 per second are 400 ms. Frame 12 is past the
    // toggle at 10, so "a" turns from hidden to visible.
    controller.Advance(1000.0f / 30.0f * 12.0f, true);
    EXPECT_EQ(Node(graph, "a")->visible, 1);
    EXPECT_EQ(Node(graph, "b")->visible, 1);  // start 0, no toggles: visible
    controller.SetFrame(3.0f);
    controller.Update();
    // Frame 3 lies before the toggle at 10, so the start state 1 holds and "a" is hidden.
    EXPECT_EQ(Node(graph, "a")->visible, 0);

    // Through the virtual SetAnimation the list follows the new animation: only "b" is written.
    Node(graph, "a")->visible = 1;
    static_cast<tAnimationFrameController&>(controller).SetAnimation(static_cast<tAnimation*>(one));
    EXPECT_EQ(controller.GetNode(0), Node(graph, "b"));
    // This animation has one channel, so index 1 is past the list and gives null instead of the
    // old entry.
    EXPECT_EQ(controller.GetNode(1), nullptr);
    // "a" was set to 1 by hand because the old animation would write 0 there before frame 10; a
    // leftover node would show. "b" now starts hidden and turns 0.
    controller.Update();
    EXPECT_EQ(Node(graph, "a")->visible, 1);
    EXPECT_EQ(Node(graph, "b")->visible, 0);
    // An animation of another kind empties the list.
    anim_test::Animation other(10, 0);
    static_cast<tAnimationFrameController&>(controller).SetAnimation(&other);
    EXPECT_EQ(controller.GetNode(0), nullptr);
    controller.Update();

    // This also replaces the pointer to other, which is declared after the controller and so is
    // destroyed before it.
    controller.SetAnimation(two);
    tFrameController* copy = controller.Clone();
    auto* typed = dynamic_cast<tVisibilityAnimationController*>(copy);
    ASSERT_NE(typed, nullptr);
    // A clone keeps the UID but starts without a scene graph, and therefore without an animation.
    EXPECT_EQ(typed->GetDrawable(), nullptr);
    EXPECT_EQ(typed->GetAnimation(), nullptr);
    EXPECT_EQ(typed->GetUID(), controller.GetUID());
    delete copy;
    EXPECT_TRUE(controller.ValidateAnimation(one));
    EXPECT_FALSE(controller.ValidateAnimation(&other));
    controller.SetDrawable(nullptr);
    EXPECT_EQ(controller.GetNode(0), nullptr);  // no node of the scene graph it let go
    controller.Reset();
    graph->Release();
    two->Release();
    one->Release();
}

TEST_F(SceneGraphTest, FrameControllerType6FindsTheAnimationsSceneGraph) {
    for (ByteOrder order : kOrders) {
        sg::Scenegraph* graph = Graph("graph");
        Keep(graph);
        SceneChunk root;
        root.Add(VisibilityChunk("blink", "graph", 1, {{"a", 1, {5}}}));
        root.Add(VisibilityChunk("orphan", "nograph", 1, {{"a", 1, {5}}}));
        // Controllers name their animation and not the graph; the graph is reached through the
        // scene name in the animation's chunk.
        root.Add(Controller("vis", tFrameControllerLoader::VISIBILITY_CONTROLLER, "", "blink"));
        root.Add(Controller("lost", tFrameControllerLoader::VISIBILITY_CONTROLLER, "", "orphan"));
        root.Add(Controller("none", tFrameControllerLoader::VISIBILITY_CONTROLLER, "", "missing"));
        Load(root, order);
        auto* vis = Find<tVisibilityAnimationController>("vis");
        ASSERT_NE(vis, nullptr);
        EXPECT_EQ(vis->GetDrawable(), graph);
        EXPECT_EQ(vis->GetAnimation(), Find<tVisibilityAnimation>("blink"));
        // The controller has not been advanced, so it stands before the toggle at 5 and "a" is
        // hidden.
        vis->Update();
        EXPECT_EQ(Node(graph, "a")->visible, 0);
        // Both controllers are still created. "lost" has an animation whose graph does not exist,
        // "none" names an animation that does not exist, and either way no animation is attached.
        for (const char* name : {"lost", "none"}) {
            auto* c = Find<tVisibilityAnimationController>(name);
            ASSERT_NE(c, nullptr) << name;
            EXPECT_EQ(c->GetAnimation(), nullptr);
        }
        // The next byte order loads the same names again, so this pass's objects have to go first.
        Inventory()->RemoveSectionElements("graphs");
    }
}

}  // namespace

// ---- Texture animations ----

namespace flipbook {

using namespace chunk_test;

SceneChunk TextureNamed(const std::string& name, uint32_t seed) {
    zvtools::TextureFields fields;
    fields.name = name;
    fields.images = zvtools::MipmapPngs(4, 1, seed);
    return zvtools::TextureChunk(fields);
}

SceneChunk FlipbookChunk(const std::string& name, const std::string& shader, const Keys<std::string>& keys) {
    return TextureAnimationChunk(name, shader, keys);
}

// Null means either that the device shader is no gcMaterialShader or that it holds no texture. The
// frame checks before the null check rule out the first case.
gcTexture* Held(tShader* shader) {
    auto* device = dynamic_cast<gcMaterialShader*>(shader->GetShader());
    return device ? device->GetTexture() : nullptr;
}

TEST_F(SceneGraphTest, FlipbookSetsTheKeysTextureOnItsShader) {
    for (ByteOrder order : kOrders) {
        SceneChunk root;
        root.Add(TextureNamed("first", 1));
        root.Add(TextureNamed("second", 2));
        root.Add(TextureNamed("third", 3));
        root.Add(zvtools::ShaderChunk("skin", "simple"));
        // A key holds from its frame until the next one. The last key names a texture that has no
        // chunk, to reach the case of a failed lookup.
        root.Add(FlipbookChunk("flip", "skin", {{0, "first"}, {4, "second"}, {8, "third"}, {10, "nosuch"}}));
        root.Add(Controller("flipCtl", tFrameControllerLoader::TEXTURE_CONTROLLER, "", "flip"));
        root.Add(Controller("noneCtl", tFrameControllerLoader::TEXTURE_CONTROLLER, "", "missing"));
        Load(root, order);
        auto* animation = Find<tTextureAnimation>("flip");
        ASSERT_NE(animation, nullptr);
        tShader* shader = Find<tShader>("skin");
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(animation->GetShader(), shader);
        EXPECT_EQ(animation->GetCyclic(), 1);
        auto* controller = Find<tTextureAnimationController>("flipCtl");
        ASSERT_NE(controller, nullptr);
        // The controller's chunk names "flip" but not "skin", so the shader must come from the
        // animation.
        EXPECT_EQ(controller->GetShader(), shader);
        auto device = [&](const char* name) { return static_cast<gcTexture*>(Find<tTexture>(name)->GetTexture()); };
        ASSERT_NE(device("first"), nullptr);
        // If these two shared a device texture, the change at frame 8 could not be seen.
        ASSERT_NE(device("second"), device("third"));
        const std::pair<float, const char*> frames[] = {
            {0, "first"}, {3.99f, "first"}, {4, "second"}, {7.99f, "second"}, {8, "third"}, {9.5f, "third"}};
        // Frame 3.99 still shows the key at 0 and frame 4 the next one; 9.5 stays on "third"
        // because the key at 10 is not reached.
        for (auto [frame, texture] : frames) {
            controller->SetFrame(frame);
            controller->Update();
            EXPECT_EQ(Held(shader), device(texture)) << frame;
        }
        controller->SetFrame(10.0f);  // a name not found: no texture
        controller->Update();
        EXPECT_EQ(Held(shader), nullptr);

        // Clone: same shader and animation from frame 0; without a shader nothing happens.
        tFrameController* copy = controller->Clone();
        auto* typed = dynamic_cast<tTextureAnimationController*>(copy);
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->GetShader(), shader);
        EXPECT_EQ(typed->GetAnimation(), animation);
        // The original stands at frame 10, so the clone does not copy the position.
        EXPECT_EQ(typed->GetFrame(), 0.0f);
        // The shader is shared and holds no texture at this point, so finding "first" proves that
        // the clone wrote it.
        typed->Update();
        EXPECT_EQ(Held(shader), device("first"));
        typed->SetShader(nullptr);
        // Frame 5 would select "second"; the shader still holding "first" shows that nothing was
        // written.
        typed->SetFrame(5.0f);
        typed->Update();
        EXPECT_EQ(Held(shader), device("first"));
        delete copy;
        EXPECT_TRUE(controller->ValidateAnimation(animation));
        auto* none = Find<tTextureAnimationController>("noneCtl");
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(none->GetShader(), nullptr);
        EXPECT_EQ(none->GetAnimation(), nullptr);
        Inventory()->RemoveSectionElements("graphs");
    }
}

}  // namespace flipbook
