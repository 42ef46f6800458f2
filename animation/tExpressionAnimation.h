// Expression animations: timelines for an expression mixer. Each channel names one expression of
// the mixer's group and keys its state and weight by frame. The controller plays such animations
// (cross-fading up to five), writes the states and weights into its mixer and updates it.
//
// Loaded from chunk 0x4A10: name, version (not used), frame count, frame rate, cyclic word
// (exactly 1 means cyclic), channel count, then channel sub-chunks 0x4A11 (name and version not
// used, the expression's name, key count n, n frames (u16), n states, n weights) into the channel
// slots in file order. Channels without keys, or whose keys do not fit the chunk, are not loaded;
// channels beyond the count are dropped with a warning.
#pragma once
#include <cstdint>

#include "tBlendFrameController.h"
#include "tFileHandler.h"
#include "tVectorChannel.h"

class tExpressionMixer;

class tExpressionAnimChannel : public tDynamicVectorChannel {
public:
    // keyCount keys at frame 0 holding (0, 0), then the end entry; the name is copied (a null
    // name counts as empty). Without memory the channel has no keys.
    tExpressionAnimChannel(int keyCount, const char* expressionName);
    ~tExpressionAnimChannel() override;

    // Writes two floats: out[0] the state, out[1] the weight, interpolated linearly between keys
    // and held after the last one. A channel without keys writes nothing.
    void GetValue(float frame, float* out) override;
    // Key i (0 <= i < key count): its frame and pair; the last key's pair is also the end entry's.
    void SetKey(int i, uint16_t frame, float state, float weight);

    const char* GetExpressionName() const { return expressionName ? expressionName : ""; }
    // The UID of the expression's name.
    uint64_t GetExpressionUID() const { return expressionUID; }

private:
    char* expressionName = nullptr;
    uint64_t expressionUID = 0;
    float* values = nullptr;  // (state, weight) pairs, key count + 1 of them
};

class tExpressionAnimation : public tAnimation {
public:
    tExpressionAnimation() = default;
    // Deletes every channel.
    ~tExpressionAnimation() override;

    // Room for count empty channel slots; false (none) when memory runs out.
    bool SetNumChannels(int count);
    int GetNumChannels() const { return channelCount; }
    // Slot i (null when empty).
    tExpressionAnimChannel* GetChannel(int i) const { return channels[i]; }
    // Takes ownership, deleting the slot's old channel.
    void SetChannel(int i, tExpressionAnimChannel* channel);

private:
    int32_t channelCount = 0;
    tExpressionAnimChannel** channels = nullptr;
};

class tExpressionAnimationController : public tBlendFrameController {
public:
    tExpressionAnimationController() = default;
    // Releases the target, frees the accumulators.
    ~tExpressionAnimationController() override;

    // A new controller (count 0) with this one's name, range and speed, driving the same mixer
    // with this one's newest animation from frame 0; null when memory runs out.
    tFrameController* Clone() override;
    // True for an expression animation each of whose channels names an expression of the
    // target's group.
    bool ValidateAnimation(tAnimation* animation) override;
    // Slot 0's channels set the mixer's values through its setters (unchanged values leave it up
    // to date), then the mixer updates. Expressions no channel names keep their values.
    void UpdateNoBlending() override;
    // Every active slot mixed by blend weight over slot 0; every expression of the group is then
    // written (those no channel names get 0 and 0) and the mixer updates.
    void UpdateWithBlending() override;

    // True for an expression mixer.
    virtual bool ValidateTarget(tEntity* entity) const;
    // Holds the target (anything but a mixer counts as none) and sizes the accumulators for its
    // group.
    virtual void SetTarget(tEntity* target);
    virtual tEntity* GetTarget() const;

    // Every accumulated state and weight to 0.
    void ResetAccumulators();

private:
    explicit tExpressionAnimationController(tExpressionAnimationController* source) : tBlendFrameController(source) {}

    tExpressionMixer* target = nullptr;  // one reference
    float* accumulatedStates = nullptr;
    float* accumulatedWeights = nullptr;
    int32_t accumulatedCount = 0;
};

class tExpressionAnimationLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int ANIMATION_ID = 0x4A10;
    static constexpr unsigned int CHANNEL_ID = 0x4A11;

    tExpressionAnimationLoader() : tSimpleChunkHandler(ANIMATION_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
