// Scene graphs from scene files: one chunk per scene graph (0x120100, or 0x9100 of the older
// version) holding root chunks (0x120101 or 0x9101), whose first sub-chunk is the root node
// chunk. Node chunks of either family are read at any depth under either handler:
//
//   node         id        older   fields, then
//   Branch       0x120102  0x9102  name, u32 child count; that many node chunks
//   Transform    0x120103  0x9103  name, u32 child count, 16 f32 local matrix; node chunks
//   Visibility   0x120104  0x9109  name, u32 child count, u32 visible (not 0); node chunks
//   Attachment   0x120105  0x9107  name, posed drawable's name, u32 child count; that many
//                                  attachment points (any id: u32 joint index, one node chunk)
//   Drawable     0x120107  0x9104  name, drawable's name; 0x120107 only: u32 translucency (1)
//   Camera       0x120108  0x9105  name, camera's name
//   LightGroup   0x120109  0x9106  name, light group's name
//
// Other node ids (0x120106 and 0x9108 among them) yield no node. Drawables, posed drawables,
// cameras and light groups are found by name and class among the objects already in the store.
//
// A child count is read as an upper bound: slots are made for at most the sub-chunks the node
// chunk can hold (its remaining bytes / 12), and reading stops at the last child chunk present,
// with a warning when the file promised more. An attachment point whose joint the posed
// drawable's skeleton does not have is dropped with a warning.
#pragma once
#include <cstdint>

#include "tFileHandler.h"

namespace Scenegraph {

class Node;

enum ChunkID : uint32_t {
    CHUNK_SCENEGRAPH = 0x120100,
    CHUNK_ROOT = 0x120101,
    CHUNK_BRANCH = 0x120102,
    CHUNK_TRANSFORM = 0x120103,
    CHUNK_VISIBILITY = 0x120104,
    CHUNK_ATTACHMENT = 0x120105,
    CHUNK_DRAWABLE = 0x120107,
    CHUNK_CAMERA = 0x120108,
    CHUNK_LIGHTGROUP = 0x120109,

    CHUNK_SCENEGRAPH_16 = 0x9100,
    CHUNK_ROOT_16 = 0x9101,
    CHUNK_BRANCH_16 = 0x9102,
    CHUNK_TRANSFORM_16 = 0x9103,
    CHUNK_DRAWABLE_16 = 0x9104,
    CHUNK_CAMERA_16 = 0x9105,
    CHUNK_LIGHTGROUP_16 = 0x9106,
    CHUNK_ATTACHMENT_16 = 0x9107,
    CHUNK_VISIBILITY_16 = 0x9109,
};

class SceneGraphGenericLoader : public tSimpleChunkHandler {
public:
    explicit SceneGraphGenericLoader(unsigned int id) : tSimpleChunkHandler(id) {}

    // The scene graph of the current chunk (count 0); its display list has room for its
    // translucent Drawable nodes (none without a root).
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
    // The node of the current chunk, which the caller has begun and ends; null for an id that is
    // not a node.
    static Node* LoadNode(tChunkFile* file, tEntityStore* store);
};

class Loader : public SceneGraphGenericLoader {
public:
    Loader() : SceneGraphGenericLoader(CHUNK_SCENEGRAPH) {}
};

class Loader16 : public SceneGraphGenericLoader {
public:
    Loader16() : SceneGraphGenericLoader(CHUNK_SCENEGRAPH_16) {}
};

}  // namespace Scenegraph
