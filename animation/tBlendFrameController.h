// The timing engine of controllers that cross-fade up to five animations. The active slots are
// always the first ones: slot 0 is the oldest, slot (count - 1) the newest. A slot added with a
// blend time fades in by a smooth step over that many of its animation's frames; once it has
// fully blended in, the older slot is dropped. Derived controllers apply the slots in
// UpdateNoBlending (one slot) and UpdateWithBlending (several; slot 0 counts with weight 1).
#pragma once

#include "tFrameController.h"

class tBlendFrameController : public tAnimationFrameController {
public:
    static constexpr int MAX_SLOTS = 5;

    // One play slot.
    struct PlayInfo {
        PlayInfo() = default;
        // Releases the animation.
        ~PlayInfo();
        PlayInfo(const PlayInfo&) = delete;
        PlayInfo& operator=(const PlayInfo&) = delete;

        float frame = 0.0f;
        float blendTime = 0.0f;   // in frames of the slot's animation
        float blendRecip = 0.0f;  // 1 / blendTime
        float blendClock = 0.0f;  // frames advanced since the slot was added
        float weight = 1.0f;      // 0 to 1
        // The controller's range when the animation was placed.
        float rangeStart = 0.0f;
        float rangeEnd = 0.0f;
        tAnimation* animation = nullptr;  // one reference
    };

    tBlendFrameController();
    // For the derived controllers' Clone: the source's name, range and speed, and its newest
    // animation playing from frame 0 in one slot with no blend in progress (an empty source
    // gives one slot without animation). A null source gives an empty controller.
    explicit tBlendFrameController(tBlendFrameController* source);
    // The slots release their animations.
    ~tBlendFrameController() override = default;

    // See the blending rules in the source file.
    void Advance(float milliseconds, bool update) override;
    void SetRelativeSpeed(float speed) override { relativeSpeed = speed; }
    float GetRelativeSpeed() const override { return relativeSpeed; }
    // The newest slot's frame, clamped or wrapped against its animation (a slot without animation
    // stays at frame 0); older slots are not touched. Nothing without an active slot.
    void SetFrame(float frame) override;
    // The newest slot's frame, 0 without an active slot.
    float GetFrame() const override;
    // UpdateWithBlending with two or more slots, UpdateNoBlending when slot 0 holds an animation.
    void Update() override;

    // Slot 0 plays the animation from frame 0 at weight 1; every other slot is emptied.
    void SetAnimation(tAnimation* animation) override;
    // The same from the start frame, unclamped.
    virtual void SetAnimation(tAnimation* animation, float startFrame);
    // With a blend time of 0 or less, as SetAnimation(animation, startFrame). Otherwise the
    // animation fades in beside the ones playing, in the next free slot (the oldest is dropped
    // first when all five are taken), from the start frame clamped or wrapped against it, at
    // weight 0. A null animation is not blended in.
    void SetAnimation(tAnimation* animation, float startFrame, float blendTime) override;
    // The newest slot's animation, null without an active slot.
    tAnimation* GetAnimation() const override;
    // False without an active slot, when the newest slot has no animation or its cyclic byte is
    // 1; otherwise the newest slot's frame >= its frame count - 1.
    bool LastFrameReached() const override;
    // Speed 1 and every slot empty; the controller's range stays.
    void Reset() override;

    virtual void UpdateNoBlending() = 0;
    virtual void UpdateWithBlending() = 0;
    // Empties slot 0 and moves the later active slots down one place.
    virtual void RemoveOldestAnim();

    int GetNumActive() const { return count; }
    const PlayInfo& GetSlot(int index) const { return slots[index]; }

protected:
    // Takes a reference on the animation and releases the one the slot held.
    static void Place(PlayInfo& slot, tAnimation* animation);
    static void Empty(PlayInfo& slot);
    // Clears every slot to zero (weight 0, no animation), releasing what they held.
    void ClearSlots();

    float relativeSpeed = 1.0f;
    int32_t count = 0;
    PlayInfo slots[MAX_SLOTS];
};
