// Visibility animations switch scene-graph Visibility nodes, or the elements of a composite
// drawable, on and off at given frames: each channel names a node, its state at the start and the
// frames at which it flips. A visibility controller, a simple controller, is bound to its target
// first and then to an animation, whose nodes it finds once; every Update writes their visible
// flags.
//
// Visibility-animation chunk 0x4290: name, scene name, u32 version, u32 frame count, u32 (not
// used), u32 channel count, then one sub-chunk 0x4291 per channel: node name, u16 start state,
// u32 toggle count n, n x u32 toggle frames. The frame rate is 30 and the animation not cyclic.
// Channel and toggle counts are cut to what the chunk can hold, with a warning.
#pragma once
#include <cstdint>

#include "tCompositeDrawable.h"
#include "tFileHandler.h"
#include "tSimpleFrameController.h"
#include "tVisibilityChannel.h"

class tCompositeDrawable;

namespace Scenegraph {
class Scenegraph;
class Visibility;
}  // namespace Scenegraph

class tVisibilityAnimation : public tAnimation {
public:
    tVisibilityAnimation() = default;
    // Destroys the channels.
    ~tVisibilityAnimation() override;
    tVisibilityAnimation(const tVisibilityAnimation&) = delete;
    tVisibilityAnimation& operator=(const tVisibilityAnimation&) = delete;

    uint64_t GetSceneUID() const { return sceneUID; }
    void SetSceneUID(uint64_t uid) { sceneUID = uid; }
    // n fresh channels, the earlier ones destroyed; none when the memory cannot be had.
    void SetNumChannels(int n);
    int GetNumChannels() const { return numChannels; }
    // Null outside the channels.
    tVisibilityChannel* GetChannel(int index) { return index >= 0 && index < numChannels ? &channels[index] : nullptr; }

    // The state of a channel at a frame: its start state until its first toggle frame, then
    // flipped at every toggle frame at or below the frame (no toggles: the opposite of the start).
    static bool StateAt(const tVisibilityChannel& channel, float frame);

private:
    uint64_t sceneUID = 0;
    int32_t numChannels = 0;
    tVisibilityChannel* channels = nullptr;
};

class tVisibilityAnimationController : public tSimpleFrameController {
public:
    tVisibilityAnimationController() = default;
    // Releases the scene graph and frees the node list.
    ~tVisibilityAnimationController() override;
    tVisibilityAnimationController(const tVisibilityAnimationController&) = delete;
    tVisibilityAnimationController& operator=(const tVisibilityAnimationController&) = delete;

    // A reference on the new scene graph, the old one released; the node list is found again in
    // the new scene graph (its old entries may have gone with the old one).
    void SetDrawable(Scenegraph::Scenegraph* scene);
    Scenegraph::Scenegraph* GetDrawable() const { return scene; }
    // Nothing at all without a scene graph. Otherwise plays the animation from frame 0 and finds
    // each channel's node: a Visibility node is kept, anything else (or nothing) is not animated.
    void SetAnimation(tVisibilityAnimation* animation);
    // As the simple controller's, then the node list is rebuilt for the new animation from the
    // current scene graph (emptied without one, or for an animation of another kind), so that the
    // list never names nodes of an earlier animation.
    void SetAnimation(tAnimation* animation) override;
    void SetAnimation(tAnimation* animation, float frame, float blendTime) override;

    // The node of channel i, or null.
    Scenegraph::Visibility* GetNode(int index) const {
        return index >= 0 && index < numNodes ? nodes[index] : nullptr;
    }

    bool ValidateAnimation(tAnimation* animation) override;
    // Same name and speed; no scene graph, animation or list.
    tFrameController* Clone() override;
    // Writes each listed node's state at the current frame.
    void Update() override;

private:
    void BuildList();

    Scenegraph::Scenegraph* scene = nullptr;
    Scenegraph::Visibility** nodes = nullptr;  // no references; owned by the scene graph
    int32_t numNodes = 0;
    int32_t capacity = 0;
};

// The same over the elements of a composite drawable, found by FindNode.
class tCompDrawVisibilityAnimationController : public tSimpleFrameController {
public:
    typedef tCompositeDrawable::DrawableElement Element;

    tCompDrawVisibilityAnimationController() = default;
    // Releases the composite and frees the element list.
    ~tCompDrawVisibilityAnimationController() override;
    tCompDrawVisibilityAnimationController(const tCompDrawVisibilityAnimationController&) = delete;
    tCompDrawVisibilityAnimationController& operator=(const tCompDrawVisibilityAnimationController&) = delete;

    // A reference on the new composite, the old one released; the element list is found again
    // in the new composite (its old entries may have gone with the old one).
    void SetDrawable(tCompositeDrawable* composite);
    tCompositeDrawable* GetDrawable() const { return composite; }
    // Nothing at all without a composite. Otherwise plays the animation from frame 0 and finds
    // each channel's element (null when none has that name).
    void SetAnimation(tVisibilityAnimation* animation);
    // As the simple controller's, then the element list is rebuilt for the new animation from the
    // current composite (emptied without one, or for an animation of another kind).
    void SetAnimation(tAnimation* animation) override;
    void SetAnimation(tAnimation* animation, float frame, float blendTime) override;

    // The element of channel i, or null.
    Element* GetElement(int index) const { return index >= 0 && index < numElements ? elements[index] : nullptr; }

    bool ValidateAnimation(tAnimation* animation) override;
    // Same name and speed; no composite, animation or list.
    tFrameController* Clone() override;
    // Writes each listed element's state at the current frame.
    void Update() override;

private:
    void BuildList();

    tCompositeDrawable* composite = nullptr;
    Element** elements = nullptr;  // no references; owned by the composite
    int32_t numElements = 0;
};

class tVisibilityAnimationLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x4290;
    static constexpr unsigned int CHANNEL = 0x4291;

    tVisibilityAnimationLoader() : tSimpleChunkHandler(CHUNK_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
