/*
 * Builds a scene graph from nested chunks. LoadObject reads the graph's own fields and its root
 * chunk, and LoadNode turns the current chunk into one node, recursing through ReadChildren or
 * ReadAttachmentPoints. Fields are read strictly in file order, so moving a read changes the
 * meaning of those after it. A new node has no owner until a branch or the graph takes it, so the
 * helpers that read children discard one that was refused. Once the tree is complete, its
 * translucent drawables are counted to size the display list.
 */
#include "ScenegraphLoader.h"

#include <cstdio>
#include <new>

#include "Scenegraph.h"
#include "tCamera.h"
#include "tChunkFile.h"
#include "tDebug.h"
#include "tDrawablePose.h"
#include "tFile.h"
#include "tLight.h"
#include "tSkeleton.h"

namespace Scenegraph {

namespace {

typedef char Name[tChunkFile::STRING_BUFFER_SIZE];

// Gives null without a store. The nodes built from the result accept null, so an unresolved name
// costs the reference and not the node.
template <class T>
T* FindIn(tEntityStore* store, const char* name) {
    tSafeEntityCaster<T> caster;
    return store ? tSafeEntityCaster<T>::As(store->Find(caster, tEntity::MakeUID(name))) : nullptr;
}

// A child count as the file states it, and the slots to make for it: no more than the node
// chunk can hold, since every child chunk takes at least a header.
struct ChildCount {
    uint32_t stated;
    int slots;
};
// The stated number is kept for the loop and the warning, and only the allocation is limited. If a
// header took 12 bytes and the two lengths differed by 60, room would be 5, so a stated 1000 would
// make 5 slots.
ChildCount ReadChildCount(tChunkFile* chunks) {
    const uint32_t stated = chunks->GetFile()->GetDWord();
    const uint32_t room = (chunks->GetCurrentChunkLength() - chunks->GetCurrentDataLength()) / tChunkFile::HEADER_SIZE;
    return {stated, static_cast<int>(stated < room ? stated : room)};
}

void WarnShort(const char* node, unsigned int stated, unsigned int found) {
    // Two 32-bit numbers take at most 10 digits each and the fixed text 24 characters, so 45 bytes
    // with the terminator are enough.
    char counts[48];
    std::snprintf(counts, sizeof counts, "%u children stated, %u found", stated, found);
    tDebug::Log(tDebug::DEBUG_WARNING) << "Scenegraph::Loader - node " << node << ": " << counts << LOG_END;
}

// Deletes a node nobody holds yet.
void Discard(Node* node) {
    // The temporary reference gives Release something to drop to zero, which deletes the node; a
    // branch then releases its children in turn.
    node->AddRef();
    node->Release();
}

// Reads up to `count` child node chunks into the branch (null results are ignored).
void ReadChildren(tChunkFile* chunks, tEntityStore* store, Branch* branch, const char* name, uint32_t stated) {
    // Counts chunks and not nodes, so a chunk that yields no node still uses up one of the stated
    // children.
    uint32_t read = 0;
    for (; read < stated && chunks->ChunksRemaining(); ++read) {
        chunks->BeginChunk();
        if (Node* child = SceneGraphGenericLoader::LoadNode(chunks, store)) {
            branch->AddChild(child);
            // AddChild returns nothing, so the parent pointer tells whether the branch took the
            // node. One refused for lack of a slot would otherwise have no owner.
            if (child->GetParent() != branch) Discard(child);
        }
        chunks->EndChunk();
    }
    if (read < stated) WarnShort(name, stated, read);
}

// The attachment points: a joint index, then one node chunk each.
void ReadAttachmentPoints(tChunkFile* chunks, tEntityStore* store, Attachment* attachment, const char* name,
                          uint32_t stated) {
    tDrawablePose* posed = attachment->GetPosedDrawable();
    const tSkeleton* skeleton = posed ? posed->GetSkeleton() : nullptr;
    uint32_t read = 0;
    for (; read < stated && chunks->ChunksRemaining(); ++read) {
        chunks->BeginChunk();
        const int32_t joint = static_cast<int32_t>(chunks->GetFile()->GetDWord());
        if (chunks->ChunksRemaining()) {
            chunks->BeginChunk();
            if (Node* node = SceneGraphGenericLoader::LoadNode(chunks, store)) {
                // With 20 joints, 0 to 19 pass while -1 and 20 are dropped. Without a skeleton the
                // index is stored unchecked, and Attachment::UpdateTransform compares it with the
                // pose's joint count.
                if (skeleton && (joint < 0 || joint >= skeleton->GetNumJoints())) {
                    char index[16];
                    std::snprintf(index, sizeof index, "%d", static_cast<int>(joint));
                    tDebug::Log(tDebug::DEBUG_WARNING)
                        << "Scenegraph::Loader - attachment " << name << ": dropping the node at joint " << index
                        << ", not a joint of its skeleton" << LOG_END;
                    Discard(node);
                } else {
                    attachment->SetAttachment(joint, node);
                    // A node that was taken has the wrapper as its parent, not the attachment, so
                    // the test is for any parent at all.
                    if (!node->GetParent()) Discard(node);
                }
            }
            chunks->EndChunk();
        }
        chunks->EndChunk();
    }
    if (read < stated) WarnShort(name, stated, read);
}

}  // namespace

// The caller must have begun the node's chunk and ends it afterwards, also when null comes back
// for an unknown ID or for lack of memory.
Node* SceneGraphGenericLoader::LoadNode(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    Name name, other;
    switch (chunks->GetCurrentID()) {
    case CHUNK_BRANCH:
    case CHUNK_BRANCH_16: {
        chunks->GetString(name);
        const ChildCount count = ReadChildCount(chunks);
        Branch* branch = new (std::nothrow) Branch(count.slots);
        if (!branch) return nullptr;
        branch->SetName(name);
        ReadChildren(chunks, store, branch, name, count.stated);
        return branch;
    }
    case CHUNK_TRANSFORM:
    case CHUNK_TRANSFORM_16: {
        chunks->GetString(name);
        const ChildCount count = ReadChildCount(chunks);
        Transform* transform = new (std::nothrow) Transform(count.slots);
        if (!transform) return nullptr;
        transform->SetName(name);
        // A new node already carries both marks, so this call mainly serves to reach the local
        // matrix. The elements must be read before the child chunks are begun.
        Matrix* local = transform->ModifyTransform();
        for (float& element : local->m) element = chunks->GetFloat();
        ReadChildren(chunks, store, transform, name, count.stated);
        return transform;
    }
    case CHUNK_VISIBILITY:
    case CHUNK_VISIBILITY_16: {
        chunks->GetString(name);
        const ChildCount count = ReadChildCount(chunks);
        // Visibility ignores the slot count and starts with 2; further children make it double, to
        // 4, then 8.
        Visibility* visibility = new (std::nothrow) Visibility(count.slots);
        if (!visibility) return nullptr;
        visibility->SetName(name);
        visibility->visible = file->GetDWord() != 0 ? 1 : 0;
        ReadChildren(chunks, store, visibility, name, count.stated);
        return visibility;
    }
    case CHUNK_ATTACHMENT:
    case CHUNK_ATTACHMENT_16: {
        chunks->GetString(name);
        chunks->GetString(other);
        const ChildCount count = ReadChildCount(chunks);
        Attachment* attachment = new (std::nothrow) Attachment(FindIn<tDrawablePose>(store, other), count.slots);
        if (!attachment) return nullptr;
        attachment->SetName(name);
        ReadAttachmentPoints(chunks, store, attachment, name, count.stated);
        return attachment;
    }
    case CHUNK_DRAWABLE:
    case CHUNK_DRAWABLE_16: {
        const bool translucencyWord = chunks->GetCurrentID() == CHUNK_DRAWABLE;
        chunks->GetString(name);
        chunks->GetString(other);
        // The word is read only where the layout has it, because && stops at a false left side.
        // Only the value 1 means translucent, whereas any nonzero word makes a Visibility visible.
        const bool translucent = translucencyWord && file->GetDWord() == 1;
        Drawable* drawable = new (std::nothrow) Drawable(FindIn<tDrawable>(store, other));
        if (!drawable) return nullptr;
        drawable->SetName(name);
        drawable->translucent = translucent ? 1 : 0;
        return drawable;
    }
    case CHUNK_CAMERA:
    case CHUNK_CAMERA_16: {
        chunks->GetString(name);
        chunks->GetString(other);
        Camera* camera = new (std::nothrow) Camera();
        if (!camera) return nullptr;
        camera->SetName(name);
        camera->SetCamera(FindIn<tCamera>(store, other));
        return camera;
    }
    case CHUNK_LIGHTGROUP:
    case CHUNK_LIGHTGROUP_16: {
        chunks->GetString(name);
        chunks->GetString(other);
        LightGroup* lights = new (std::nothrow) LightGroup();
        if (!lights) return nullptr;
        lights->SetName(name);
        lights->SetLights(FindIn<tLightGroup>(store, other));
        return lights;
    }
    default:
        return nullptr;
    }
}

tEntity* SceneGraphGenericLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    Name name;
    chunks->GetString(name);
    // Read only to step past it; the value has no effect.
    chunks->GetFile()->GetDWord();  // version
    Scenegraph* graph = new (std::nothrow) Scenegraph();
    if (!graph) return nullptr;
    graph->SetName(name);
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == CHUNK_ROOT || id == CHUNK_ROOT_16) {
            // Each root read replaces the one before, also with no node.
            Node* root = nullptr;
            if (chunks->ChunksRemaining()) {
                chunks->BeginChunk();
                root = LoadNode(chunks, store);
                chunks->EndChunk();
            }
            graph->SetRoot(root);
        }
        chunks->EndChunk();
    }
    // The list drops what exceeds its capacity, so it gets one place for each translucent Drawable
    // in the tree: 3 among 10 drawables give 3. A null root gives 0. Drawables made translucent
    // later are not in this count.
    TranslucentDrawableCounter counter;
    SceneGraphTraversal::Traverse(graph->GetRoot(), counter);
    graph->SetNumTranslucentDrawables(counter.count);
    return graph;
}

}  // namespace Scenegraph
