/*
 * Turns plain SceneNode values into nested SceneChunk trees. The builders fill in one node each,
 * NodeChunk converts a node and recurses into its children, and SceneGraphChunk puts each tree
 * under a root chunk of its own. Animations and controllers are separate chunks that refer to
 * graphs and nodes by name only. SampleSceneGraphScene runs all of this once over fixed data.
 * Names, joints and counts are written as given, which lets a caller produce wrong ones on
 * purpose.
 */
#include "scenegraph_scenes.h"

#include <utility>

#include "character_scenes.h"

namespace zvtools {

namespace {

// Ids by kind, newer family first.
constexpr uint32_t kIds[][2] = {
    {0x120102, 0x9102},  // Branch
    {0x120103, 0x9103},  // Transform
    {0x120104, 0x9109},  // Visibility
    {0x120105, 0x9107},  // Attachment
    {0x120107, 0x9104},  // Drawable
    {0x120108, 0x9105},  // Camera
    {0x120109, 0x9106},  // LightGroup
    {kNotANodeChunk, kNotANodeChunk16},
};

// Zero counts as stated, so only a negative statedCount falls back to the number of children.
uint32_t Count(const SceneNode& node) {
    return node.statedCount < 0 ? static_cast<uint32_t>(node.children.size()) : static_cast<uint32_t>(node.statedCount);
}

SceneNode Node(NodeKind kind, const std::string& name, std::vector<SceneNode> children = {}) {
    SceneNode node;
    node.kind = kind;
    node.name = name;
    node.children = std::move(children);
    return node;
}

}  // namespace

uint32_t NodeChunkId(NodeKind kind, NodeFamily family) {
    // The enum value is the row number, so kIds must keep the order of NodeKind. Visibility in the
    // older family is row 2, column 1: 0x9109. The older ids do not rise with the rows, so they
    // cannot be computed from the kind.
    return kIds[static_cast<int>(kind)][family == NodeFamily::New ? 0 : 1];
}

NodeMatrix Translation(float x, float y, float z) {
    NodeMatrix m = kNodeIdentity;
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

SceneNode BranchNode(const std::string& name, std::vector<SceneNode> children) {
    return Node(NodeKind::Branch, name, std::move(children));
}

SceneNode TransformNode(const std::string& name, const NodeMatrix& matrix, std::vector<SceneNode> children) {
    SceneNode node = Node(NodeKind::Transform, name, std::move(children));
    node.matrix = matrix;
    return node;
}

SceneNode VisibilityNode(const std::string& name, uint32_t visible, std::vector<SceneNode> children) {
    SceneNode node = Node(NodeKind::Visibility, name, std::move(children));
    node.visible = visible;
    return node;
}

SceneNode AttachmentNode(const std::string& name, const std::string& posed, std::vector<SceneNode> children,
                         std::vector<int32_t> joints) {
    // Joints belong to children by position. The two lists may differ in length; NodeChunk evens
    // that out when it writes.
    SceneNode node = Node(NodeKind::Attachment, name, std::move(children));
    node.object = posed;
    node.joints = std::move(joints);
    return node;
}

SceneNode DrawableNode(const std::string& name, const std::string& drawable, uint32_t translucency) {
    SceneNode node = Node(NodeKind::Drawable, name);
    node.object = drawable;
    node.translucency = translucency;
    return node;
}

SceneNode CameraNode(const std::string& name, const std::string& camera) {
    SceneNode node = Node(NodeKind::Camera, name);
    node.object = camera;
    return node;
}

SceneNode LightGroupNode(const std::string& name, const std::string& lights) {
    SceneNode node = Node(NodeKind::LightGroup, name);
    node.object = lights;
    return node;
}

SceneChunk NodeChunk(const SceneNode& node, NodeFamily graphFamily) {
    // The resolved family is what the children receive, so a family set on one node covers its
    // whole subtree until a descendant sets another.
    const NodeFamily family = node.family.value_or(graphFamily);
    uint32_t id = NodeChunkId(node.kind, family);
    // For any other kind otherId is ignored, and 0 keeps the id from the table.
    if (node.kind == NodeKind::Other && node.otherId) id = node.otherId;
    SceneChunk chunk(id);
    chunk.String(node.name);
    switch (node.kind) {
    case NodeKind::Branch:
        chunk.U32(Count(node));
        break;
    case NodeKind::Transform:
        chunk.U32(Count(node));
        for (float f : node.matrix) chunk.F32(f);
        break;
    case NodeKind::Visibility:
        chunk.U32(Count(node)).U32(node.visible);
        break;
    case NodeKind::Attachment:
        chunk.String(node.object).U32(Count(node));
        for (size_t i = 0; i < node.children.size(); ++i) {
            // An attachment point: its id is not read.
            SceneChunk& point = chunk.Child(0x120110);
            // A child beyond the end of joints gets -1, which is stored as 0xFFFFFFFF. Joints
            // beyond the last child are dropped.
            point.U32(static_cast<uint32_t>(i < node.joints.size() ? node.joints[i] : -1));
            point.Add(NodeChunk(node.children[i], family));
        }
        // The children already sit inside their attachment points. A break here would reach the
        // loop below and write each of them a second time.
        return chunk;
    case NodeKind::Drawable:
        chunk.String(node.object);
        // In the older family the chunk ends after the object name, and the node's translucency is
        // dropped.
        if (family == NodeFamily::New) chunk.U32(node.translucency);
        break;
    case NodeKind::Camera:
    case NodeKind::LightGroup:
        chunk.String(node.object);
        break;
    case NodeKind::Other:
        break;
    }
    // Runs for kinds that write no count as well: children put by hand under a Drawable, Camera,
    // LightGroup or Other node are still written.
    for (const SceneNode& child : node.children) chunk.Add(NodeChunk(child, family));
    return chunk;
}

SceneChunk SceneGraphChunk(const SceneGraphFields& fields) {
    SceneChunk chunk(fields.family == NodeFamily::New ? kSceneGraphChunk : kSceneGraphChunk16);
    chunk.String(fields.name).U32(fields.version);
    // Changes the ids of the root chunks alone. The nodes below them still start from the graph's
    // own family.
    const NodeFamily rootFamily = fields.rootFamily.value_or(fields.family);
    for (const std::optional<SceneNode>& root : fields.roots) {
        SceneChunk& holder = chunk.Child(rootFamily == NodeFamily::New ? kSceneGraphRootChunk : kSceneGraphRootChunk16);
        // Without a node the holder stays in the graph as an empty chunk, so the number of root
        // chunks equals the number of entries.
        if (root) holder.Add(NodeChunk(*root, fields.family));
    }
    return chunk;
}

SceneChunk TransformAnimationChunk(const TransformAnimationFields& fields) {
    SceneChunk chunk(kTransformAnimationChunk);
    chunk.String(fields.name).U32(fields.version).String(fields.target);
    // These words are positional, and the channels must come after them.
    chunk.U32(fields.frames).U32(fields.rateWord).U32(fields.cyclic);
    for (const SceneChunk& channel : fields.channels) chunk.Add(channel);
    return chunk;
}

SceneChunk TransformControllerChunk(const std::string& name, const std::string& scene, const std::string& animation,
                                    uint32_t type) {
    SceneChunk chunk(kFrameControllerChunk);
    // The scene and the animation are plain names that nothing here looks up, so a controller may
    // point at a graph that does not exist.
    chunk.String(name).U32(1).U32(type).String(scene).String(animation);
    return chunk;
}

SceneChunk SampleSceneGraphScene() {
    SceneChunk root;
    // A posed drawable's name the harness stores, with its skeleton of two joints.
    SceneGraphFields main;
    main.name = "main";
    SceneNode arm = TransformNode("arm", Translation(1, 0, 0),
                                  {DrawableNode("a", "box0"), DrawableNode("glass", "box1", 1),
                                   VisibilityNode("hidden", 0, {DrawableNode("ghost", "box2", 1)})});
    // Joint 7 lies outside the skeleton's joints 0 and 1 and is written unchanged, which makes
    // "lost" the child with the bad joint.
    SceneNode rig = AttachmentNode("hands", kSamplePosed,
                                   {DrawableNode("left", "box3"), DrawableNode("right", "box0"),
                                    DrawableNode("lost", "box1")},
                                   {0, 1, 7});
    SceneNode extras = BranchNode("extras", {CameraNode("cam", "eye"), LightGroupNode("lit", "lamps")});
    main.roots = {TransformNode("top", kNodeIdentity, {std::move(arm), std::move(rig), std::move(extras)})};
    root.Add(SceneGraphChunk(main));

    SceneGraphFields old;
    old.name = "old";
    old.family = NodeFamily::Old;
    // Visibility 2 is neither 0 nor 1, so the sample also covers a value that is nonzero but not
    // one.
    old.roots = {TransformNode("spin", Translation(0, 1, 0),
                               {DrawableNode("o", "box2"), VisibilityNode("shown", 2, {DrawableNode("p", "box3")})})};
    root.Add(SceneGraphChunk(old));

    SceneGraphFields mixed;
    mixed.name = "mixed";
    // Gives 0x9101 root chunks inside a 0x120100 graph, while "first" and "second" keep newer ids.
    mixed.rootFamily = NodeFamily::Old;
    SceneNode oldBranch = BranchNode("oldbranch", {DrawableNode("q", "box0", 2)});
    // The drawable "q" inherits this, so it becomes 0x9104 and its translucency of 2 is not
    // written.
    oldBranch.family = NodeFamily::Old;
    SceneNode notNode = Node(NodeKind::Other, "none");
    SceneNode notNode16 = Node(NodeKind::Other, "none16");
    // With otherId at 0 the family picks the id: "none" becomes 0x120106 and "none16" becomes
    // 0x9108.
    notNode16.family = NodeFamily::Old;
    mixed.roots = {BranchNode("first", {DrawableNode("r", "box1")}),
                   TransformNode("second", Translation(0, 0, 2), {std::move(oldBranch), std::move(notNode), std::move(notNode16)})};
    root.Add(SceneGraphChunk(mixed));

    SceneGraphFields empty;
    empty.name = "empty";
    // One empty entry writes one root chunk without a node; an empty list would write no root
    // chunk.
    empty.roots = {std::nullopt};
    root.Add(SceneGraphChunk(empty));

    // A chain of Transforms as deep as the chunk reader allows, and a count beyond the chunk.
    SceneNode chain = DrawableNode("tip", "box0", 1);
    // Builds from the inside out: link0 holds the tip and link25 ends up outermost. Graph, root
    // chunk, base, 26 links and tip make 30 nested chunks, so another level anywhere in this chain
    // changes the depth being tested.
    for (int i = 0; i < 26; ++i) chain = TransformNode("link" + std::to_string(i), Translation(0.1f, 0, 0), {std::move(chain)});
    SceneNode liar = BranchNode("liar", {DrawableNode("s", "box2")});
    // Held in 64 bits this is 4294967295 and not -1, so Count takes it as stated although the node
    // has one child.
    liar.statedCount = 0xFFFFFFFF;
    SceneGraphFields deep;
    deep.name = "deep";
    deep.roots = {BranchNode("base", {std::move(chain), std::move(liar)})};
    root.Add(SceneGraphChunk(deep));

    TransformAnimationFields slide;
    slide.name = "slide";
    slide.target = "arm";
    slide.frames = 20;
    slide.cyclic = 1;
    // The last key repeats the first value, so the cyclic motion closes without a jump.
    slide.channels = {VectorKeysChunk({0, 10, 20}, {{0, 0, 0}, {1, 2, 0}, {0, 0, 0}})};
    root.Add(TransformAnimationChunk(slide));
    TransformAnimationFields turn;
    turn.name = "turn";
    turn.target = "spin";
    turn.rateWord = 60;
    // Puts three kinds of channel in a single animation; frames stays at its default of 30, the
    // frame of the last Euler key.
    turn.channels = {EulerKeysChunk({0, 30}, {{0, 0, 0}, {0, 3, 0}}), StaticVectorChunk({1, 1, 1}),
                     QuaternionKeysChunk({0, 15}, {{{1, 0, 0, 0}, {0, 1, 0, 0}}})};
    root.Add(TransformAnimationChunk(turn));
    TransformAnimationFields still;
    still.name = "still";
    still.target = "link3";
    still.channels = {StaticEulerChunk({0.1f, 0.2f, 0.3f})};
    root.Add(TransformAnimationChunk(still));
    // Each of the first three controllers pairs a graph with an animation whose target is in that
    // graph: "arm" in main, "spin" in old, "link3" in deep. The fourth names a graph that is not
    // in the scene.
    root.Add(TransformControllerChunk("slider", "main", "slide"));
    root.Add(TransformControllerChunk("turner", "old", "turn"));
    root.Add(TransformControllerChunk("stiller", "deep", "still"));
    root.Add(TransformControllerChunk("lost", "nowhere", "slide"));
    return root;
}

}  // namespace zvtools
