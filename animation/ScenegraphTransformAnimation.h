// Transform animations: an optional translation channel and an optional rotation channel that
// move one named Transform node of a scene graph. A transform-animation controller (a blend
// controller) is bound to a scene graph, finds the target node by name on its first update and
// writes the node's local matrix every update through ModifyTransform, so that the scene graph
// recomputes the node's world matrix on its next display.
//
// Transform-animation chunk 0x9150: name, u32 version, target node's name, u32 frame count, u32
// (not used: the frame rate is always 30), u32 cyclic (exactly 1), then channel sub-chunks: a
// vector channel is the translation, a rotation channel the rotation (a later one of a kind
// replaces the earlier); others are skipped. Controllers come from frame-controller chunks of
// type 9 (the scene graph's name, then the animation's name).
#pragma once
#include <cstdint>

#include "tBlendFrameController.h"
#include "tFileHandler.h"
#include "tFrameControllerLoader.h"

class tRotationChannel;
class tVectorChannel;

namespace Scenegraph {

class Scenegraph;
class Transform;

class TransformAnimation : public tAnimation {
public:
    // 0 frames at 30 a second, not cyclic, no channels, no target.
    TransformAnimation() = default;
    // Destroys both channels and frees the target's name.
    ~TransformAnimation() override;

    // Takes ownership; the one held before is destroyed.
    void SetRotationChannel(tRotationChannel* channel);
    void SetTranslationChannel(tVectorChannel* channel);
    tRotationChannel* GetRotationChannel() const { return rotation; }
    tVectorChannel* GetTranslationChannel() const { return translation; }
    // A copy of the text is kept (null: none).
    void SetTarget(const char* name);
    const char* GetTarget() const { return target; }

private:
    tRotationChannel* rotation = nullptr;
    tVectorChannel* translation = nullptr;
    char* target = nullptr;
};

class TransformAnimationController : public tBlendFrameController {
public:
    TransformAnimationController() = default;
    // Releases the scene graph and the bound node.
    ~TransformAnimationController() override;

    // A reference on the new scene graph, the old one released; the bound node is let go and
    // found again on the next update.
    void SetScene(Scenegraph* scene);
    Scenegraph* GetScene() const { return scene; }
    // The node being moved; null until an update finds it.
    Transform* GetBoundNode() const { return bound; }

    // True for a TransformAnimation.
    bool ValidateAnimation(tAnimation* animation) override;
    // A new controller (count 0) with this one's name, scene graph and speed, playing its newest
    // animation from frame 0, not bound; null when memory runs out.
    tFrameController* Clone() override;

    // Slot 0 alone: its translation channel into elements 12 to 14 of the local matrix, its
    // rotation channel into the rotation part; a missing channel leaves that part alone.
    void UpdateNoBlending() override;
    // Every slot: translations from (0, 0, 0) and rotations from no rotation, each later slot
    // with a channel mixed in by its weight; both parts are written whatever the channels.
    void UpdateWithBlending() override;

private:
    // Binds the target of slot 0's animation when nothing is bound; the node bound, or null.
    Transform* Bind();

    Scenegraph* scene = nullptr;
    // Held with a reference, so that a node taken out of its graph is still safe to write.
    Transform* bound = nullptr;
};

class TransformAnimationLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x9150;

    TransformAnimationLoader() : tSimpleChunkHandler(CHUNK_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};

// The frame-controller loader's handler for type 9.
class TransformFrameControllerLoader : public tFrameControllerLoader::Handler {
public:
    static constexpr unsigned int TYPE = 9;

    bool CheckFC(unsigned int type) override { return type == TYPE; }
    // Reads the scene graph's and the animation's names; null for another type or when either is
    // not in the store.
    tFrameController* LoadFC(char* name, unsigned int version, unsigned int type, tChunkFile* file,
                             tEntityStore* store) override;
};

}  // namespace Scenegraph
