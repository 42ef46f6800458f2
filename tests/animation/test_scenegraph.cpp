// Scene-graph nodes built in code: child slots, flags and their propagation, search order, the
// marked-path transform update, display (matrices seen by the drawables, translucent deferral,
// hidden subtrees, a chain deeper than the matrix stack) and attachments on a posed drawable.
#include <functional>
#include <limits>

#include "math/orvMath.h"
#include "scenegraph_fixture.h"

namespace {

using namespace sg_test;

// A node nobody holds yet, destroyed by the branch that takes it.
sg::Drawable* Leaf(const char* name, tDrawable* drawable = nullptr) {
    sg::Drawable* node = new sg::Drawable(drawable);
    node->SetName(name);
    return node;
}

template <class T>
T* Named(T* node, const char* name) {
    node->SetName(name);
    return node;
}

// Holds a node for the length of a case.
template <class T>
struct Held {
    explicit Held(T* node) : node(node) { node->AddRef(); }
    ~Held() { node->Release(); }
    T* operator->() const { return node; }
    T* node;
};

std::vector<sg::Node*> Children(sg::Node* node) {
    std::vector<sg::Node*> children;
    for (unsigned int i = 0; i < node->GetNumChildren(); ++i) children.push_back(node->GetChild(i));
    return children;
}

class SceneGraphNodes : public SceneGraphTest {};

TEST_F(SceneGraphNodes, ChildSlotsSkipEmptiesRefillTheLowestAndGrowByDoubling) {
    Held<sg::Branch> branch(new sg::Branch(3));
    sg::Node* a = Leaf("a");
    sg::Node* b = Leaf("b");
    sg::Node* c = Leaf("c");
    for (sg::Node* n : {a, b, c}) branch->AddChild(n);
    EXPECT_EQ(branch->GetCapacity(), 3);
    EXPECT_EQ(a->GetParent(), branch.node);
    b->AddRef();
    branch->RemoveChild(b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(branch->GetNumChildren(), 2u);
    EXPECT_EQ(Children(branch.node), (std::vector<sg::Node*>{a, c}));
    EXPECT_EQ(branch->GetChild(2), nullptr);
    branch->RemoveChild(b);  // not a child any more: ignored
    EXPECT_EQ(branch->GetNumChildren(), 2u);
    // The emptied second slot is filled first; then the full branch doubles.
    branch->AddChild(b);
    b->Release();
    EXPECT_EQ(branch->GetSlot(1), b);
    sg::Node* d = Leaf("d");
    branch->AddChild(d);
    EXPECT_EQ(branch->GetCapacity(), 6);
    EXPECT_EQ(branch->GetSlot(3), d);
    EXPECT_EQ(Children(branch.node), (std::vector<sg::Node*>{a, b, c, d}));
    // Resize never drops a child: shrinking stops at the highest occupied slot.
    branch->Resize(1);
    EXPECT_EQ(branch->GetCapacity(), 4);
    EXPECT_EQ(Children(branch.node), (std::vector<sg::Node*>{a, b, c, d}));
    branch->AddChild(nullptr);
    EXPECT_EQ(branch->GetNumChildren(), 4u);
    // With the highest slots emptied, Resize shrinks down to the highest child left.
    branch->RemoveChild(d);
    branch->RemoveChild(c);
    branch->Resize(1);
    EXPECT_EQ(branch->GetCapacity(), 2);
    EXPECT_EQ(Children(branch.node), (std::vector<sg::Node*>{a, b}));

    // Capacity 0 takes nothing; Visibility ignores its argument and grows 2, 4, 8.
    Held<sg::Branch> none(new sg::Branch(0));
    sg::Node* refused = Leaf("refused");
    refused->AddRef();
    none->AddChild(refused);
    EXPECT_EQ(none->GetNumChildren(), 0u);
    EXPECT_EQ(refused->GetParent(), nullptr);
    refused->Release();
    Held<sg::Visibility> switcher(new sg::Visibility(5));
    std::vector<int> capacities;
    for (int i = 0; i < 5; ++i) {
        switcher->AddChild(Leaf("v"));
        capacities.push_back(switcher->GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{2, 2, 4, 4, 8}));
}

TEST_F(SceneGraphNodes, SearchIsPreOrderAndFindsTheRootItself) {
    // root { x { twin }, twin }: the twin met first is the one inside x.
    Held<sg::Transform> root(Named(new sg::Transform(2), "root"));
    sg::Branch* x = Named(new sg::Branch(1), "x");
    sg::Node* inner = Leaf("twin");
    sg::Node* outer = Leaf("twin");
    x->AddChild(inner);
    root->AddChild(x);
    root->AddChild(outer);
    Held<sg::Scenegraph> graph(new sg::Scenegraph());
    graph->SetRoot(root.node);
    EXPECT_EQ(graph->Find("root"), root.node);
    EXPECT_EQ(graph->Find("twin"), inner);
    EXPECT_EQ(sg::Scenegraph::Search(x, tEntity::MakeUID("x")), x);
    EXPECT_EQ(graph->Find("nobody"), nullptr);
    EXPECT_EQ(sg::Scenegraph::Search(nullptr, 0), nullptr);
}

TEST_F(SceneGraphNodes, SetFlagsPropagatesAndStopsAtTheFirstNodeAlreadyDone) {
    // top > mid > low > leaf, all clean.
    Held<sg::Branch> top(new sg::Branch(1));
    sg::Branch* mid = new sg::Branch(1);
    sg::Branch* low = new sg::Branch(1);
    sg::Node* leaf = Leaf("leaf");
    low->AddChild(leaf);
    mid->AddChild(low);
    top->AddChild(mid);
    const std::vector<sg::Node*> chain = {top.node, mid, low, leaf};
    auto flags = [&] {
        std::vector<uint32_t> f;
        for (sg::Node* n : chain) f.push_back(n->flags);
        return f;
    };
    top->SetFlags(false, ~0u, sg::Node::PROPAGATE_DOWN, false);
    EXPECT_EQ(flags(), (std::vector<uint32_t>{0, 0, 0, 0}));

    // Bit 1 up from the leaf with mid already holding it: mid and top are left alone.
    mid->flags = 1;
    leaf->SetFlags(true, 1, sg::Node::PROPAGATE_UP, true);
    EXPECT_EQ(flags(), (std::vector<uint32_t>{0, 1, 1, 1}));
    // Without stop-when-done the whole chain gets it.
    mid->flags = 0;
    leaf->SetFlags(true, 2, sg::Node::PROPAGATE_UP, false);
    EXPECT_EQ(flags(), (std::vector<uint32_t>{2, 2, 3, 3}));
    // Down from mid, stopped where the bits are already clear.
    low->flags = 0;
    mid->SetFlags(false, 3, sg::Node::PROPAGATE_DOWN, true);
    EXPECT_EQ(flags(), (std::vector<uint32_t>{2, 0, 0, 3}));
    // A word replaced wholesale: clear everything, set the new word, this node only.
    leaf->SetFlags(false, ~0u, sg::Node::PROPAGATE_NONE, false);
    leaf->SetFlags(true, 4, sg::Node::PROPAGATE_NONE, false);
    EXPECT_EQ(flags(), (std::vector<uint32_t>{2, 0, 0, 4}));
}

// A node of a class of its own, straight from Node: it keeps the arguments of its SetFlags.
struct OwnNode final : sg::Node {
    unsigned int GetNumChildren() override { return 0; }
    sg::Node* GetChild(unsigned int) override { return nullptr; }
    void Display(const sg::Matrix&, DisplayList&) override {}
    void UpdateTransform(const sg::Matrix&) override { ++updates; }
    void SetFlags(bool set, uint32_t mask, Propagation propagation, bool stopWhenDone) override {
        calls.push_back({set, mask, propagation, stopWhenDone});
        Node::SetFlags(set, mask, propagation, stopWhenDone);
    }
    struct Call {
        bool set;
        uint32_t mask;
        Propagation propagation;
        bool stop;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    int updates = 0;
};

TEST_F(SceneGraphNodes, DownwardMarkingAndTheUpdateReachEveryKindOfNode) {
    // root { t: Transform { d }, v: Visibility { cam }, at: Attachment { (wrapper) { x } }, own }
    Held<sg::Branch> root(new sg::Branch(4));
    sg::Transform* t = new sg::Transform(1);
    sg::Node* d = Leaf("d");
    t->AddChild(d);
    sg::Visibility* v = new sg::Visibility(1);
    sg::Camera* cam = new sg::Camera();
    v->AddChild(cam);
    sg::Attachment* at = new sg::Attachment();
    sg::Node* x = Leaf("x");
    at->AddChild(x);
    OwnNode* own = new OwnNode();
    for (sg::Node* n : {static_cast<sg::Node*>(t), static_cast<sg::Node*>(v), static_cast<sg::Node*>(at),
                        static_cast<sg::Node*>(own)})
        root->AddChild(n);
    sg::Node* wrapper = at->GetChild(0);
    const std::vector<sg::Node*> all = {root.node, t, d, v, cam, at, wrapper, x, own};
    auto flags = [&] {
        std::vector<uint32_t> f;
        for (sg::Node* n : all) f.push_back(n->flags);
        return f;
    };
    root->SetFlags(false, ~0u, sg::Node::PROPAGATE_DOWN, false);
    EXPECT_EQ(flags(), std::vector<uint32_t>(all.size(), 0));
    EXPECT_EQ(own->calls, (std::vector<OwnNode::Call>{{false, ~0u, sg::Node::PROPAGATE_DOWN, false}}));

    // Setting with stop-when-done: the Visibility node already done keeps its child as it was.
    v->flags = 3;
    root->SetFlags(true, 3, sg::Node::PROPAGATE_DOWN, true);
    EXPECT_EQ(flags(), (std::vector<uint32_t>{3, 3, 3, 3, 0, 3, 3, 3, 3}));
    EXPECT_EQ(own->calls.back(), (OwnNode::Call{true, 3, sg::Node::PROPAGATE_DOWN, true}));

    // The update clears the pending bit on every branch (never on a leaf; the stale bit on
    // Transforms only) and reaches the node of its own class; the Transform's world follows its
    // parent's.
    *t->ModifyTransform() = Moved(1, 2, 3);
    root->UpdateTransform(Moved(10, 0, 0));
    EXPECT_EQ(flags(), (std::vector<uint32_t>{2, 0, 3, 2, 0, 2, 0, 3, 3}));
    EXPECT_EQ(own->updates, 1);
    ExpectMatrixNear(*t->GetWorldTransform(), Moved(11, 2, 3), 1e-6f);
}

// root Transform(at 10,0,0) { a: Drawable, mover: Transform(at 0,2,0) { b: Drawable } } beside a
// Drawable c directly below a Branch root.
class SceneGraphDisplay : public SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        for (const char* name : {"a", "b", "c", "t1", "t2", "t3"}) probes.push_back(new Probe(name, &seen));
        for (Probe* p : probes) p->AddRef();
    }
    void TearDown() override {
        for (Probe* p : probes) p->Release();
        SceneGraphTest::TearDown();
    }
    Probe* P(const char* name) {
        for (Probe* p : probes)
            if (p->label == name) return p;
        return nullptr;
    }
    std::vector<Probe*> probes;
};

TEST_F(SceneGraphDisplay, DrawablesSeeTheirWorldTimesTheTopAndUnderNoTransformTheIdentity) {
    Held<sg::Scenegraph> graph(new sg::Scenegraph());
    sg::Branch* root = new sg::Branch(2);
    sg::Transform* place = new sg::Transform(2);
    place->SetTransform(Moved(10, 0, 0));
    sg::Transform* mover = new sg::Transform(1);
    mover->SetTransform(Moved(0, 2, 0));
    mover->AddChild(Leaf("b", P("b")));
    place->AddChild(Leaf("a", P("a")));
    place->AddChild(mover);
    root->AddChild(place);
    root->AddChild(Leaf("c", P("c")));
    graph->SetRoot(root);

    const Matrix M = Moved(0, 0, -5);
    Stack()->Load(M);
    const Matrix* before = Stack()->GetMatrix();
    graph->Display();
    EXPECT_EQ(Stack()->GetMatrix(), before);
    ExpectMatrixNear(*Stack()->GetMatrix(), M, 0.0f, "top after");
    ASSERT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
    ExpectMatrixNear(seen[0].top, Moved(10, 0, -5), 1e-6f, "a");
    ExpectMatrixNear(seen[1].top, Moved(10, 2, -5), 1e-6f, "b");
    ExpectMatrixNear(seen[2].top, OrvanicMathLibrary::identity, 0.0f, "c under no Transform");
    ExpectMatrixNear(*mover->GetWorldTransform(), Moved(10, 2, 0), 1e-6f, "mover's world");
    EXPECT_EQ(root->flags & sg::Node::FLAG_TRANSFORM_DIRTY, 0u);

    // A Transform added below the clean root keeps its identity world until its path is marked.
    sg::Transform* late = new sg::Transform(1);
    late->SetTransform(Moved(0, 0, 3));
    late->AddChild(Leaf("t1", P("t1")));
    late->flags = 0;
    root->AddChild(late);
    seen.clear();
    graph->Display();
    ExpectMatrixNear(seen.back().top, M, 0.0f, "late subtree under M");
    late->ModifyTransform();
    seen.clear();
    graph->Display();
    ExpectMatrixNear(seen.back().top, Moved(0, 0, -2), 1e-6f, "late subtree once marked");
}

TEST_F(SceneGraphDisplay, AnUnchangedGraphCostsNoProductsAndAChangeOnlyItsSubtree) {
    Held<sg::Scenegraph> graph(new sg::Scenegraph());
    // A Transform root over three Transform branches of two Transforms each: 10 Transforms.
    sg::Transform* root = new sg::Transform(3);
    std::vector<sg::Transform*> middles;
    for (int i = 0; i < 3; ++i) {
        sg::Transform* middle = new sg::Transform(2);
        for (int k = 0; k < 2; ++k) middle->AddChild(new sg::Transform(0));
        root->AddChild(middle);
        middles.push_back(middle);
    }
    graph->SetRoot(root);
    uint64_t before = ScenegraphControlUpdateProducts();
    graph->Display();
    EXPECT_EQ(ScenegraphControlUpdateProducts() - before, 10u) << "the first display computes every world";
    before = ScenegraphControlUpdateProducts();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(root->flags & sg::Node::FLAG_TRANSFORM_DIRTY, 0u);
        graph->Display();
    }
    EXPECT_EQ(ScenegraphControlUpdateProducts() - before, 0u);
    middles[1]->ModifyTransform();
    before = ScenegraphControlUpdateProducts();
    graph->Display();
    EXPECT_EQ(ScenegraphControlUpdateProducts() - before, 4u) << "the root on the path, the middle and its two children";
}

TEST_F(SceneGraphDisplay, TranslucentDrawablesDrawSortedAfterTheRestUpToTheCapacity) {
    // Under a Transform at z = 0: t1 at z 1, t2 at z 5, t3 at z 3, then the opaque a; hidden
    // below a Visibility: t3's twin.
    Held<sg::Scenegraph> graph(new sg::Scenegraph());
    sg::Transform* root = new sg::Transform(4);
    const std::pair<const char*, float> translucent[] = {{"t1", 1.0f}, {"t2", 5.0f}, {"t3", 3.0f}};
    for (const auto& [name, z] : translucent) {
        sg::Transform* at = new sg::Transform(1);
        at->SetTransform(Moved(0, 0, z));
        sg::Drawable* node = Leaf(name, P(name));
        node->translucent = 1;
        at->AddChild(node);
        root->AddChild(at);
    }
    root->AddChild(Leaf("a", P("a")));
    sg::Visibility* hide = new sg::Visibility(1);
    sg::Transform* hidden = new sg::Transform(1);
    sg::Drawable* ghost = Leaf("ghost", P("t3"));
    ghost->translucent = 1;
    hidden->AddChild(ghost);
    hidden->SetTransform(Moved(7, 0, 0));
    hide->AddChild(hidden);
    hide->visible = 0;
    root->AddChild(hide);
    graph->SetRoot(root);

    sg::TranslucentDrawableCounter counter;
    sg::SceneGraphTraversal::Traverse(root, counter);
    EXPECT_EQ(counter.count, 4);
    sg::DrawableCounter all;
    sg::SceneGraphTraversal::Traverse(root, all);
    EXPECT_EQ(all.count, 5);

    for (int capacity : {3, 2, 0}) {
        SCOPED_TRACE(capacity);
        graph->SetNumTranslucentDrawables(capacity);
        seen.clear();
        graph->Display();
        const std::vector<std::string> sorted = {"a", "t2", "t3", "t1"};
        // The first `capacity` in tree order are kept (t1, t2, t3), then drawn farthest first.
        std::vector<std::string> expected = {"a"};
        if (capacity == 3) expected = sorted;
        if (capacity == 2) expected = {"a", "t2", "t1"};
        EXPECT_EQ(Names(), expected);
        for (const Seen& s : seen)
            if (s.name != "a") {
                EXPECT_EQ(s.top.m[12], 0.0f) << "hidden ghost drawn";
            }
    }
    // Deferred once, the mark stays; the hidden one was never deferred.
    EXPECT_NE(root->GetChild(0)->GetChild(0)->flags & sg::Node::FLAG_DEFERRED, 0u);
    EXPECT_EQ(ghost->flags & sg::Node::FLAG_DEFERRED, 0u);
    // The hidden subtree's transforms were still updated.
    EXPECT_EQ(hidden->flags & sg::Node::FLAG_TRANSFORM_DIRTY, 0u);
    const sg::Matrix* world = hidden->GetWorldTransform();
    EXPECT_EQ(world->m[12], 7.0f);
}

TEST_F(SceneGraphDisplay, WithoutARootOrBeyondTheStackNothingIsDrawnAndTheStackStaysBalanced) {
    Held<sg::Scenegraph> empty(new sg::Scenegraph());
    const Matrix* before = Stack()->GetMatrix();
    empty->Display();
    EXPECT_EQ(Stack()->GetMatrix(), before);
    EXPECT_EQ(empty->GetNumTranslucentDrawables(), 0);

    // A chain of 40 Transforms, a probe at every level: the levels the stack has room for draw,
    // the refused push ends the descent, and every pop matches a push.
    Held<sg::Scenegraph> graph(new sg::Scenegraph());
    sg::Transform* top = new sg::Transform(2);
    sg::Transform* at = top;
    for (int i = 0; i < 40; ++i) {
        at->SetTransform(Moved(1, 0, 0));
        at->AddChild(Leaf("a", P("a")));
        sg::Transform* next = new sg::Transform(2);
        at->AddChild(next);
        at = next;
    }
    graph->SetRoot(top);
    Stack()->Push();  // the caller's own level
    const Matrix* callers = Stack()->GetMatrix();
    capture.Take();
    graph->Display();
    EXPECT_EQ(Stack()->GetMatrix(), callers);
    Stack()->Pop();
    EXPECT_EQ(Stack()->GetMatrix(), before);
    // 32 levels: the base, the caller's, the scene graph's, then 29 Transforms.
    EXPECT_EQ(seen.size(), 29u);
    EXPECT_EQ(seen.back().top.m[12], 29.0f);
    EXPECT_NE(capture.Take().find("the push is refused"), std::string::npos);

    // Entered with room for its own level only, a graph cannot draw its sorted list (two levels
    // more): the entries are dropped and the caller's levels left alone.
    Held<sg::Scenegraph> glassy(new sg::Scenegraph());
    sg::Branch* holder = new sg::Branch(1);
    sg::Drawable* glass = Leaf("t1", P("t1"));
    glass->translucent = 1;
    holder->AddChild(glass);
    glassy->SetRoot(holder);
    glassy->SetNumTranslucentDrawables(1);
    for (int room : {3, 1}) {
        SCOPED_TRACE(room);
        const int pushes = 31 - room;
        for (int i = 0; i < pushes; ++i) Stack()->Push();
        const Matrix* full = Stack()->GetMatrix();
        seen.clear();
        glassy->Display();
        EXPECT_EQ(Stack()->GetMatrix(), full);
        EXPECT_EQ(seen.size(), room == 3 ? 1u : 0u);
        for (int i = 0; i < pushes; ++i) Stack()->Pop();
        EXPECT_EQ(Stack()->GetMatrix(), before);
    }
}

TEST_F(SceneGraphDisplay, DeferredTransformsKeepTheirWorldMatrix) {
    Held<sg::Transform> node(new sg::Transform(0));
    node->SetTransform(Moved(1, 2, 3));
    node->SetWorldTransform(Moved(9, 9, 9));
    node->flags |= sg::Node::FLAG_DEFERRED;
    node->UpdateTransform(OrvanicMathLibrary::identity);
    EXPECT_EQ(node->GetWorldTransform()->m[12], 9.0f);
    node->SetFlags(false, sg::Node::FLAG_DEFERRED, sg::Node::PROPAGATE_NONE, false);
    node->ModifyTransform();
    EXPECT_EQ(node->GetWorldTransform()->m[12], 1.0f);
}

// World matrices and the matrices drawables are drawn under are Matrix::Mult's products to the
// bit, signed zeros, infinities and subnormals included: a chain of Transforms, each with a probe,
// under a matrix-stack top with negative elements, over rounds of locals drawn from those values.
TEST_F(SceneGraphDisplay, WorldAndDrawnMatricesAreTheProductsToTheBit) {
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -3.0e38f, 3.0e38f, 1.0e-40f, -1.4e-45f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    OrvanicMathLibrary::Randomizer random(36);
    auto draw = [&] {
        const unsigned pick = static_cast<unsigned>((random.FloatSigned() + 1.0f) * 1000.0f);
        return pick % 3 == 0 ? special[pick % (sizeof special / sizeof special[0])] : random.FloatSigned() * 4.0f;
    };
    constexpr int kDepth = 5;
    Held<sg::Scenegraph> graph(new sg::Scenegraph());
    std::vector<sg::Transform*> chain;
    for (int k = 0; k < kDepth; ++k) {
        chain.push_back(new sg::Transform(2));
        chain.back()->AddChild(Leaf("a", P("a")));
        if (k > 0) chain[k - 1]->AddChild(chain.back());
    }
    graph->SetRoot(chain[0]);
    auto same = [](const Matrix& a, const Matrix& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Matrix M, local[kDepth];
        for (int i = 0; i < 16; ++i) M.m[i] = i % 4 == 3 ? (i == 15 ? 1.0f : 0.0f) : draw();
        for (Matrix& l : local)
            for (int i = 0; i < 16; ++i) l.m[i] = draw();
        for (int k = 0; k < kDepth; ++k) chain[k]->SetTransform(local[k]);
        Stack()->Load(M);
        seen.clear();
        graph->Display();
        ASSERT_EQ(seen.size(), size_t{kDepth});
        Matrix world = OrvanicMathLibrary::identity;
        for (int k = 0; k < kDepth; ++k) {
            world.Mult(local[k], world);
            Matrix drawn;
            drawn.Mult(world, M);
            EXPECT_TRUE(same(*chain[k]->GetWorldTransform(), world)) << "world " << k;
            EXPECT_TRUE(same(seen[k].top, drawn)) << "drawn " << k;
        }
    }
    Stack()->LoadIdentity();
}

// An attachment on a posed drawable of a chain skeleton of 3 joints (each 1 along x).
TEST_F(SceneGraphDisplay, AttachedSubtreesFollowTheirJointsAndBadJointsStayPut) {
    tSkeleton* bones = ChainSkeleton(3);
    bones->AddRef();
    StubPosed* posed = new StubPosed(bones);
    posed->AddRef();
    Held<sg::Scenegraph> graph(new sg::Scenegraph());
    sg::Transform* root = new sg::Transform(1);
    root->SetTransform(Moved(0, 10, 0));
    sg::Attachment* hands = new sg::Attachment(posed, 1);
    // Joint 2, joint -1, a joint the skeleton lacks; the attachment grows 1, 2, 4.
    hands->SetAttachment(2, Leaf("a", P("a")));
    hands->AddChild(Leaf("b", P("b")));
    hands->SetAttachment(5, Leaf("c", P("c")));
    hands->SetAttachment(1, nullptr);
    EXPECT_EQ(hands->GetCapacity(), 4);
    EXPECT_EQ(hands->GetNumChildren(), 3u);
    EXPECT_EQ(hands->GetJoint(0), 2);
    EXPECT_EQ(hands->GetJoint(1), -1);
    EXPECT_EQ(hands->GetJoint(2), 5);
    root->AddChild(hands);
    graph->SetRoot(root);

    // The attached node is not in the slots: removing it does nothing; its wrapper is there.
    sg::Node* wrapper = hands->GetChild(0);
    ASSERT_NE(dynamic_cast<sg::Transform*>(wrapper), nullptr);
    EXPECT_EQ(wrapper->GetNumChildren(), 1u);
    hands->RemoveChild(wrapper->GetChild(0));
    EXPECT_EQ(hands->GetNumChildren(), 3u);

    for (int frame = 0; frame < 2; ++frame) {
        seen.clear();
        graph->Display();
        ASSERT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
        ExpectMatrixNear(seen[0].top, Moved(2, 10, 0), 1e-6f, "a on joint 2");
        ExpectMatrixNear(seen[1].top, Moved(0, 10, 0), 1e-6f, "b on no joint");
        ExpectMatrixNear(seen[2].top, Moved(0, 10, 0), 1e-6f, "c on a joint not there");
        EXPECT_EQ(posed->displays, frame + 1);
        // Marked again for the next frame (the pose may move).
        EXPECT_NE(root->flags & sg::Node::FLAG_TRANSFORM_DIRTY, 0u);
    }
    // A moved joint is followed on the next display.
    tPose* pose = posed->GetPose();
    pose->GetJoint(2).local = Moved(1, 1, 0);
    pose->SetEvaluated(false);
    seen.clear();
    graph->Display();
    ExpectMatrixNear(seen[0].top, Moved(2, 11, 0), 1e-6f, "a after the pose moved");
    EXPECT_EQ(posed->last, pose);

    hands->RemoveChild(wrapper);
    EXPECT_EQ(hands->GetNumChildren(), 2u);
    graph->SetRoot(nullptr);
    posed->Release();
    bones->Release();
}

}  // namespace
