// Scene-graph chunks for tests, benchmarks and fuzz seeds, written from their fields: scene graphs
// (0x120100, or 0x9100 of the older family) with root chunks (0x120101 / 0x9101) over trees of
// node chunks of either family (Branch 0x120102 / 0x9102, Transform 0x120103 / 0x9103,
// Visibility 0x120104 / 0x9109, Attachment 0x120105 / 0x9107 with attachment points, Drawable
// 0x120107 / 0x9104, Camera 0x120108 / 0x9105, LightGroup 0x120109 / 0x9106), transform
// animations (0x9150) and their frame controllers (0x4520, type 9). Families may be mixed node
// by node; counts may be stated apart from what is written; ids that are not nodes may be put in.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scene_writer.h"

namespace zvtools {

inline constexpr uint32_t kSceneGraphChunk = 0x120100;
inline constexpr uint32_t kSceneGraphChunk16 = 0x9100;
inline constexpr uint32_t kSceneGraphRootChunk = 0x120101;
inline constexpr uint32_t kSceneGraphRootChunk16 = 0x9101;
inline constexpr uint32_t kTransformAnimationChunk = 0x9150;
inline constexpr uint32_t kFrameControllerChunk = 0x4520;
inline constexpr uint32_t kTransformControllerType = 9;
// Node ids no loader takes, one of each family.
inline constexpr uint32_t kNotANodeChunk = 0x120106;
inline constexpr uint32_t kNotANodeChunk16 = 0x9108;

enum class NodeFamily { New, Old };

enum class NodeKind { Branch, Transform, Visibility, Attachment, Drawable, Camera, LightGroup, Other };

// The chunk id of a kind in a family (Other: kNotANodeChunk or kNotANodeChunk16).
uint32_t NodeChunkId(NodeKind kind, NodeFamily family);

typedef std::array<float, 16> NodeMatrix;
inline constexpr NodeMatrix kNodeIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The identity with a translation in elements 12 to 14.
NodeMatrix Translation(float x, float y, float z);

struct SceneNode {
    NodeKind kind = NodeKind::Branch;
    std::string name;
    // The drawable, posed drawable, camera or light group named.
    std::string object;
    NodeMatrix matrix = kNodeIdentity;  // Transform
    uint32_t visible = 1;               // Visibility
    uint32_t translucency = 0;          // Drawable of the newer family
    std::vector<SceneNode> children;
    // Attachment: the joint index of each child, in order (missing ones are written as -1).
    std::vector<int32_t> joints;
    // The child count written; the number of children when negative.
    int64_t statedCount = -1;
    // This node's own family, in place of its scene graph's.
    std::optional<NodeFamily> family;
    // Other: the id written (kNotANodeChunk of the family when 0); it gets a name and nothing else.
    uint32_t otherId = 0;
};

// Node builders.
SceneNode BranchNode(const std::string& name, std::vector<SceneNode> children = {});
SceneNode TransformNode(const std::string& name, const NodeMatrix& matrix, std::vector<SceneNode> children = {});
SceneNode VisibilityNode(const std::string& name, uint32_t visible, std::vector<SceneNode> children = {});
SceneNode AttachmentNode(const std::string& name, const std::string& posed, std::vector<SceneNode> children,
                         std::vector<int32_t> joints);
SceneNode DrawableNode(const std::string& name, const std::string& drawable, uint32_t translucency = 0);
SceneNode CameraNode(const std::string& name, const std::string& camera);
SceneNode LightGroupNode(const std::string& name, const std::string& lights);

// A node chunk (and its children) in the family, unless a node states its own.
SceneChunk NodeChunk(const SceneNode& node, NodeFamily family);

struct SceneGraphFields {
    std::string name = "graph";
    uint32_t version = 1;
    NodeFamily family = NodeFamily::New;
    // One root chunk each; an empty entry writes a root chunk without a node.
    std::vector<std::optional<SceneNode>> roots;
    // The root chunks' family, in place of the scene graph's.
    std::optional<NodeFamily> rootFamily;
};
SceneChunk SceneGraphChunk(const SceneGraphFields& fields);

struct TransformAnimationFields {
    std::string name = "move";
    uint32_t version = 1;
    std::string target;
    uint32_t frames = 30;
    uint32_t rateWord = 30;  // read and not used
    uint32_t cyclic = 0;
    // Channel sub-chunks (vector or rotation channels; others are skipped).
    std::vector<SceneChunk> channels;
};
SceneChunk TransformAnimationChunk(const TransformAnimationFields& fields);
// A frame-controller chunk of type 9 over the scene graph and the animation.
SceneChunk TransformControllerChunk(const std::string& name, const std::string& scene, const std::string& animation,
                                    uint32_t type = kTransformControllerType);

// The names of the objects the sample scene's nodes look up: drawables "box0" to "box3", the
// posed drawable "rig" (a skeleton of 2 joints), camera "eye" and light group "lamps".
inline constexpr const char* kSampleDrawables[] = {"box0", "box1", "box2", "box3"};
inline constexpr const char* kSamplePosed = "rig";

// A scene of scene graphs of both families (one mixing them, one with two roots, one with ids
// that are not nodes, one without a root, a deep chain of Transforms), an attachment with a bad
// joint, a node whose child count is beyond its chunk, transform animations of each channel
// kind and their controllers.
SceneChunk SampleSceneGraphScene();

}  // namespace zvtools
