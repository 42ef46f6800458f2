// Scene-graph chunks of both families through the render context's load manager: the trees they
// load into (compared as text), fields each family reads, several roots, the translucent count,
// ids that are not nodes, malformed child counts and joint indices, and the same file loaded
// synchronously and queued on the load thread.
#include <cstdio>
#include <algorithm>
#include <functional>

#include "scenegraph_fixture.h"

namespace {

using namespace sg_test;
using namespace zvtools;

// The tree as text: kind, name hash, and what the node holds.
std::string Describe(sg::Node* node) {
    if (!node) return "-";
    char uid[24];
    std::snprintf(uid, sizeof uid, "%llx", static_cast<unsigned long long>(node->GetUID() & 0xFFFFFF));
    std::string text;
    if (auto* t = dynamic_cast<sg::Transform*>(node)) {
        const sg::Matrix& m = *t->GetTransform();
        text = "T" + std::string(uid) + "(" + std::to_string(m.m[0]) + "," + std::to_string(m.m[12]) + "," +
               std::to_string(m.m[13]) + "," + std::to_string(m.m[14]) + ")";
    } else if (auto* a = dynamic_cast<sg::Attachment*>(node)) {
        text = "A" + std::string(uid) + (a->GetPosedDrawable() ? "+" : "");
        for (int i = 0; i < a->GetCapacity(); ++i)
            if (a->GetSlot(i)) text += "j" + std::to_string(a->GetJoint(i));
    } else if (auto* v = dynamic_cast<sg::Visibility*>(node)) {
        text = "V" + std::string(uid) + (v->visible ? "on" : "off");
    } else if (auto* d = dynamic_cast<sg::Drawable*>(node)) {
        text = "D" + std::string(uid) + (d->GetDrawable() ? "+" : "") + (d->translucent ? "t" : "");
    } else if (auto* c = dynamic_cast<sg::Camera*>(node)) {
        text = "C" + std::string(uid) + (c->GetCamera() ? "+" : "");
    } else if (auto* l = dynamic_cast<sg::LightGroup*>(node)) {
        text = "L" + std::string(uid) + (l->GetLights() ? "+" : "");
    } else if (auto* b = dynamic_cast<sg::Branch*>(node)) {
        text = "B" + std::string(uid) + "/" + std::to_string(b->GetCapacity());
    }
    if (node->GetNumChildren()) {
        text += "[";
        for (unsigned int i = 0; i < node->GetNumChildren(); ++i) text += (i ? " " : "") + Describe(node->GetChild(i));
        text += "]";
    }
    return text;
}

// A tree of every node kind (drawables "box0", "box1"; posed drawable "rig" of 3 joints).
SceneNode EveryKind() {
    SceneNode arm = TransformNode("arm", Translation(1, 2, 3),
                                  {DrawableNode("a", "box0"), DrawableNode("glass", "box1", 1),
                                   VisibilityNode("hide", 0, {DrawableNode("ghost", "box1", 1)})});
    SceneNode hands = AttachmentNode("hands", "rig", {DrawableNode("left", "box0"), BranchNode("right")}, {2, 0});
    return BranchNode("top", {std::move(arm), std::move(hands), CameraNode("cam", "nocam"), LightGroupNode("lit", "nolights")});
}

class SceneGraphChunks : public SceneGraphTest, public ::testing::WithParamInterface<ByteOrder> {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        bones = ChainSkeleton(3, "rigbones");
        bones->AddRef();
        rig = new StubPosed(bones);
        rig->SetName("rig");
        Keep(rig);
        for (const char* name : {"box0", "box1"}) Keep(new Probe(name, &seen));
    }
    void TearDown() override {
        SceneGraphTest::TearDown();
        bones->Release();
    }
    // Loads a scene of the chunks and gives the scene graph of that name.
    sg::Scenegraph* LoadGraph(const std::vector<SceneChunk>& chunks, const char* name) {
        SceneChunk root;
        for (const SceneChunk& c : chunks) root.Add(c);
        EXPECT_EQ(Load(root, GetParam()), LOAD_OK);
        log += capture.Take();
        return Find<sg::Scenegraph>(name);
    }
    sg::Scenegraph* LoadGraph(const SceneGraphFields& fields) { return LoadGraph({SceneGraphChunk(fields)}, fields.name.c_str()); }

    tSkeleton* bones = nullptr;
    StubPosed* rig = nullptr;
    std::string log;
};

TEST_P(SceneGraphChunks, BothFamiliesAndMixedFamiliesLoadTheSameTree) {
    std::vector<std::string> trees;
    for (int variant = 0; variant < 4; ++variant) {
        SceneGraphFields fields;
        fields.name = "g" + std::to_string(variant);
        SceneNode tree = EveryKind();
        if (variant == 1) fields.family = NodeFamily::Old;
        if (variant == 2) fields.rootFamily = NodeFamily::Old;  // 0x120100 holding a 0x9101 root
        if (variant == 3) {
            // Old nodes below new ones and new below old; the older Drawable has no translucency,
            // so the mixed tree keeps the translucent ones in the newer family.
            fields.family = NodeFamily::Old;
            tree.family = NodeFamily::New;
            tree.children[1].family = NodeFamily::Old;
            tree.children[2].family = NodeFamily::Old;
        }
        fields.roots = {tree};
        sg::Scenegraph* graph = LoadGraph(fields);
        ASSERT_NE(graph, nullptr) << variant;
        trees.push_back(Describe(graph->GetRoot()));
        // The older family's drawables are all opaque: none to defer.
        EXPECT_EQ(graph->GetNumTranslucentDrawables(), variant == 1 ? 0 : 2) << variant;
    }
    EXPECT_EQ(log, "");
    // The newer tree, with its translucent drawables marked; the older one without.
    EXPECT_NE(trees[0].find("t"), std::string::npos);
    EXPECT_EQ(trees[2], trees[0]);
    EXPECT_EQ(trees[3], trees[0]);
    std::string opaque = trees[0];
    for (size_t at; (at = opaque.find("+t")) != std::string::npos;) opaque.erase(at + 1, 1);
    EXPECT_EQ(trees[1], opaque);
    // What the tree holds: drawables found by name and class, missing cameras and lights empty,
    // the posed drawable, the joints, the matrix read after the count.
    sg::Scenegraph* graph = Find<sg::Scenegraph>("g0");
    sg::Node* arm = graph->Find("arm");
    ASSERT_NE(arm, nullptr);
    ExpectMatrixNear(*arm->GetTransform(), Moved(1, 2, 3), 0.0f, "arm");
    EXPECT_EQ(arm->GetNumChildren(), 3u);
    auto* a = dynamic_cast<sg::Drawable*>(graph->Find("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetDrawable(), Find<tDrawable>("box0"));
    auto* hands = dynamic_cast<sg::Attachment*>(graph->Find("hands"));
    ASSERT_NE(hands, nullptr);
    EXPECT_EQ(hands->GetPosedDrawable(), rig);
    EXPECT_EQ(hands->GetJoint(0), 2);
    EXPECT_EQ(hands->GetJoint(1), 0);
    EXPECT_EQ(dynamic_cast<sg::Camera*>(graph->Find("cam"))->GetCamera(), nullptr);
    // Loaded nodes start with every world to compute.
    EXPECT_EQ(graph->GetRoot()->flags, 3u);
}

TEST_P(SceneGraphChunks, EachFamilyReadsItsOwnFieldsAndOnlyExactValuesCount) {
    // Translucency 2 is opaque, visible 2 visible; the older Drawable has no translucency word,
    // so a sibling after it is read whole; the newer one with word 1 is translucent.
    SceneNode oldTree = BranchNode("top", {DrawableNode("d2", "box0", 2), VisibilityNode("v2", 2, {DrawableNode("o", "box0")}),
                                           DrawableNode("after", "box1")});
    oldTree.children[2].family = NodeFamily::Old;
    oldTree.children[2].translucency = 1;  // not written in the older family
    SceneGraphFields fields;
    fields.roots = {oldTree};
    sg::Scenegraph* graph = LoadGraph(fields);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(log, "");
    EXPECT_EQ(dynamic_cast<sg::Drawable*>(graph->Find("d2"))->translucent, 0);
    EXPECT_EQ(dynamic_cast<sg::Visibility*>(graph->Find("v2"))->visible, 1);
    auto* after = dynamic_cast<sg::Drawable*>(graph->Find("after"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->translucent, 0);
    EXPECT_EQ(after->GetDrawable(), Find<tDrawable>("box1"));
    EXPECT_EQ(graph->GetNumTranslucentDrawables(), 0);
}

TEST_P(SceneGraphChunks, RootsReplaceEachOtherAndNonNodesYieldNothing) {
    struct Case {
        const char* what;
        std::vector<std::optional<SceneNode>> roots;
        std::string tree;  // empty: compare nothing
        int translucent;
    };
    SceneNode notNode;
    notNode.kind = NodeKind::Other;
    notNode.name = "none";
    SceneNode notNode16 = notNode;
    notNode16.family = NodeFamily::Old;
    SceneNode three = BranchNode("three", {DrawableNode("x", "box0", 1), DrawableNode("y", "box0", 1),
                                           VisibilityNode("off", 0, {DrawableNode("z", "box0", 1)})});
    const std::vector<Case> cases = {
        {"second root replaces the first", {BranchNode("first", {DrawableNode("x", "box0", 1)}), BranchNode("second")}, "second", 0},
        {"a root of no node", {BranchNode("first"), notNode}, "-", 0},
        {"an older non-node", {notNode16}, "-", 0},
        {"an empty root chunk", {std::nullopt}, "-", 0},
        {"no root chunk", {}, "-", 0},
        {"three translucent, one hidden", {three}, "", 3},
        {"non-nodes among children are left out", {BranchNode("kids", {notNode, DrawableNode("x", "box0"), notNode16})}, "", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneGraphFields fields;
        fields.name = "case" + std::to_string(n++);
        fields.roots = c.roots;
        sg::Scenegraph* graph = LoadGraph(fields);
        ASSERT_NE(graph, nullptr);
        if (c.tree == "-") {
            EXPECT_EQ(graph->GetRoot(), nullptr);
        } else if (!c.tree.empty()) {
            ASSERT_NE(graph->GetRoot(), nullptr);
            EXPECT_EQ(graph->GetRoot()->GetUID(), tEntity::MakeUID(c.tree.c_str()));
        }
        EXPECT_EQ(graph->GetNumTranslucentDrawables(), c.translucent);
        graph->Display();  // safe without a root
    }
    sg::Scenegraph* kids = Find<sg::Scenegraph>("case6");
    ASSERT_NE(kids->GetRoot(), nullptr);
    EXPECT_EQ(kids->GetRoot()->GetNumChildren(), 1u);
    EXPECT_EQ(dynamic_cast<sg::Branch*>(kids->GetRoot())->GetCapacity(), 3);
    EXPECT_EQ(log, "");
}

TEST_P(SceneGraphChunks, MalformedCountsAndJointsLoadTrimmedWithAWarning) {
    struct Case {
        const char* what;
        std::function<void(SceneNode&)> spoil;
        std::string warning;
        unsigned int children;
    };
    const std::vector<Case> cases = {
        {"all ones", [](SceneNode& n) { n.statedCount = 0xFFFFFFFF; }, "4294967295 children stated, 2 found", 2},
        {"beyond the sub-chunks", [](SceneNode& n) { n.statedCount = 5; }, "5 children stated, 2 found", 2},
        {"fewer than written", [](SceneNode& n) { n.statedCount = 1; }, "", 1},
        {"a joint the skeleton lacks", [](SceneNode& n) { n.joints = {3, 1}; }, "dropping the node at joint 3", 1},
        {"a negative joint", [](SceneNode& n) { n.joints = {-1, 1}; }, "dropping the node at joint -1", 1},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (NodeKind kind : {NodeKind::Branch, NodeKind::Transform, NodeKind::Visibility, NodeKind::Attachment}) {
            const bool joints = c.warning.find("joint") != std::string::npos;
            if (joints && kind != NodeKind::Attachment) continue;
            SceneNode node = BranchNode("node", {DrawableNode("x", "box0"), DrawableNode("y", "box1")});
            node.kind = kind;
            if (kind == NodeKind::Attachment) {
                node.object = "rig";
                node.joints = {0, 1};
            }
            c.spoil(node);
            SceneGraphFields fields;
            fields.name = "bad" + std::to_string(k++);
            fields.roots = {BranchNode("top", {node, DrawableNode("z", "box0")})};
            sg::Scenegraph* graph = LoadGraph(fields);
            ASSERT_NE(graph, nullptr);
            sg::Node* loaded = graph->Find("node");
            ASSERT_NE(loaded, nullptr);
            EXPECT_EQ(loaded->GetNumChildren(), c.children);
            // Slots never exceed what the chunk could hold (its bytes / 12).
            EXPECT_LE(dynamic_cast<sg::Branch*>(loaded)->GetCapacity(), 6);
            // The rest of the file is read on.
            EXPECT_NE(graph->Find("z"), nullptr);
            if (c.warning.empty()) EXPECT_EQ(log, "");
            else EXPECT_NE(log.find(c.warning), std::string::npos) << log;
            log.clear();
            graph->Display();
        }
    }
    // Without a posed drawable nothing is checked: the game's copies keep joint -1.
    SceneGraphFields fields;
    fields.name = "copy";
    fields.roots = {AttachmentNode("hands", "nobody", {DrawableNode("x", "box0")}, {-1})};
    sg::Scenegraph* copy = LoadGraph(fields);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Describe(copy->GetRoot()).substr(0, 1), "A");
    EXPECT_EQ(copy->GetRoot()->GetNumChildren(), 1u);
    EXPECT_EQ(log, "");
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, SceneGraphChunks, ::testing::Values(ByteOrder::Big, ByteOrder::Little),
                         [](const ::testing::TestParamInfo<ByteOrder>& info) {
                             return std::string(info.param == ByteOrder::Big ? "Big" : "Little");
                         });

// The sample scene loaded at once and queued for the load task gives the same trees.
class SceneGraphQueued : public SceneGraphTest, public tLoadManager::AsyncDone {
protected:
    void Done(tLoadStatus status, unsigned int, void*) override {
        done = true;
        result = status;
    }
    bool done = false;
    tLoadStatus result = LOAD_ERROR;
};

TEST_F(SceneGraphQueued, TheQueuedLoadBuildsTheSameTreesOnTheLoadThread) {
    tSkeleton* bones = ChainSkeleton(2, "rigbones");
    bones->AddRef();
    StubPosed* rig = new StubPosed(bones);
    rig->SetName(kSamplePosed);
    Keep(rig);
    for (const char* name : kSampleDrawables) Keep(new Probe(name, &seen));
    const std::string file = WriteScene(SampleSceneGraphScene());
    const char* graphs[] = {"main", "old", "mixed", "empty", "deep"};

    Inventory()->AddSection("sync");
    Inventory()->PushSection("sync");
    ASSERT_EQ(Manager()->Load(InMemory(file), Inventory()), LOAD_OK);
    Inventory()->PopSection();
    tSafeEntityCaster<sg::Scenegraph> isGraph;
    auto trees = [&](const char* section) {
        std::vector<std::string> described;
        const int index = Inventory()->FindSection(tEntity::MakeUID(section));
        for (const char* name : graphs) {
            auto* g = tSafeEntityCaster<sg::Scenegraph>::As(Inventory()->SearchSection(index, isGraph, tEntity::MakeUID(name)));
            described.push_back(g ? Describe(g->GetRoot()) + " " + std::to_string(g->GetNumTranslucentDrawables()) : "none");
        }
        return described;
    };
    const std::vector<std::string> sync = trees("sync");

    Inventory()->AddSection("queued");
    ASSERT_NE(Manager()->AsyncLoad(InMemory(file), "queued", this, nullptr, 0), 0u);
    for (int turn = 0; turn < 1000 && !done; ++turn) {
        tPlatform::GetPlatform()->CycleTasks();
        Manager()->TriggerCallbacks();
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(result, LOAD_OK);
    EXPECT_EQ(trees("queued"), sync);
    EXPECT_EQ(std::count(sync.begin(), sync.end(), "none"), 0);
    // The sample's attachment holds the posed drawable found in the inventory.
    EXPECT_NE(sync[0].find("A"), std::string::npos);
    EXPECT_NE(sync[0].find("+j0j1"), std::string::npos) << sync[0];
    Inventory()->DeleteSection("sync");
    Inventory()->DeleteSection("queued");
    bones->Release();
}

}  // namespace
