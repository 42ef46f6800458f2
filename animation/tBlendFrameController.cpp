#include "tBlendFrameController.h"

tBlendFrameController::PlayInfo::~PlayInfo() {
    if (animation) animation->Release();
}

tBlendFrameController::tBlendFrameController() { ClearSlots(); }

tBlendFrameController::tBlendFrameController(tBlendFrameController* source) {
    ClearSlots();
    if (!source) return;
    CopyName(source);
    SetFrameRange(source->rangeStart, source->rangeEnd);
    relativeSpeed = source->relativeSpeed;
    count = source->count;
    SetAnimation(source->GetAnimation());
}

void tBlendFrameController::Place(PlayInfo& slot, tAnimation* animation) {
    if (animation) animation->AddRef();
    if (slot.animation) slot.animation->Release();
    slot.animation = animation;
}

void tBlendFrameController::Empty(PlayInfo& slot) {
    Place(slot, nullptr);
    slot.rangeStart = -1.0f;
    slot.rangeEnd = -1.0f;
}

void tBlendFrameController::ClearSlots() {
    for (PlayInfo& slot : slots) {
        Place(slot, nullptr);
        slot.frame = slot.blendTime = slot.blendRecip = slot.blendClock = slot.weight = 0.0f;
        slot.rangeStart = slot.rangeEnd = 0.0f;
    }
}

void tBlendFrameController::SetAnimation(tAnimation* animation) { tBlendFrameController::SetAnimation(animation, 0.0f); }

void tBlendFrameController::SetAnimation(tAnimation* animation, float startFrame) {
    PlayInfo& slot = slots[0];
    Place(slot, animation);
    slot.rangeStart = rangeStart;
    slot.rangeEnd = rangeEnd;
    slot.frame = startFrame;
    slot.blendTime = slot.blendRecip = slot.blendClock = 0.0f;
    slot.weight = 1.0f;
    for (int i = 1; i < count && i < MAX_SLOTS; ++i) Empty(slots[i]);
    count = 1;
}

void tBlendFrameController::SetAnimation(tAnimation* animation, float startFrame, float blendTime) {
    if (blendTime <= 0.0f) {
        SetAnimation(animation, startFrame);
        return;
    }
    // The start frame is clamped against the animation: there is none to blend in.
    if (!animation) return;
    if (count >= MAX_SLOTS) RemoveOldestAnim();
    if (count >= MAX_SLOTS) return;  // a RemoveOldestAnim of a derived class kept every slot
    PlayInfo& slot = slots[count];
    Place(slot, animation);
    slot.rangeStart = rangeStart;
    slot.rangeEnd = rangeEnd;
    slot.frame = ClampFrame(startFrame, *animation, rangeStart, rangeEnd);
    slot.blendTime = blendTime;
    slot.blendRecip = 1.0f / blendTime;
    slot.blendClock = 0.0f;
    slot.weight = 0.0f;
    ++count;
}

tAnimation* tBlendFrameController::GetAnimation() const { return count > 0 ? slots[count - 1].animation : nullptr; }

float tBlendFrameController::GetFrame() const { return count > 0 ? slots[count - 1].frame : 0.0f; }

void tBlendFrameController::SetFrame(float frame) {
    if (count <= 0) return;
    PlayInfo& newest = slots[count - 1];
    newest.frame = newest.animation ? ClampFrame(frame, *newest.animation, rangeStart, rangeEnd) : 0.0f;
}

bool tBlendFrameController::LastFrameReached() const {
    if (count <= 0) return false;
    const PlayInfo& newest = slots[count - 1];
    return newest.animation && AtLastFrame(newest.frame, *newest.animation);
}

// Blending, one advance of d = speed x ((0.001 x ms) x frame rate) frames per slot, each slot at
// its own animation's rate:
// - slot 0 moves its frame by d (clamped or wrapped) and is kept;
// - each later slot with an animation adds d to its blend clock; while the clock is below the
//   blend time it moves its frame too and takes the weight of the smooth step 3t^2 - 2t^3 of
//   t = clock / blend time (0 below 0 or not a number, 1 above 1) and is kept; once the clock
//   reaches the blend time it is not kept and keeps its frame and weight;
// - then the oldest slots are dropped until as many remain as were kept: with two slots, the
//   newer one becomes slot 0 as soon as it has fully blended in.
void tBlendFrameController::Advance(float milliseconds, bool update) {
    if (count <= 0 || !slots[0].animation) return;
    const float seconds = 0.001f * milliseconds;
    PlayInfo& first = slots[0];
    first.frame = ClampFrame(first.frame + relativeSpeed * (seconds * first.animation->GetFrameRate()),
                             *first.animation, rangeStart, rangeEnd);
    int kept = 1;
    for (int i = 1; i < count; ++i) {
        PlayInfo& slot = slots[i];
        if (!slot.animation) continue;
        const float d = relativeSpeed * (seconds * slot.animation->GetFrameRate());
        slot.blendClock += d;
        if (!(slot.blendClock < slot.blendTime)) continue;
        slot.frame = ClampFrame(slot.frame + d, *slot.animation, rangeStart, rangeEnd);
        const float t = slot.blendClock * slot.blendRecip;
        if (!(t >= 0.0f)) slot.weight = 0.0f;
        else if (t > 1.0f) slot.weight = 1.0f;
        else slot.weight = t * t * (3.0f - 2.0f * t);
        ++kept;
    }
    // Bounded by the slots to drop, whatever a derived RemoveOldestAnim does.
    for (int drop = count - kept; drop > 0; --drop) RemoveOldestAnim();
    if (update) Update();
}

void tBlendFrameController::Update() {
    if (count >= 2) UpdateWithBlending();
    else if (slots[0].animation) UpdateNoBlending();
}

void tBlendFrameController::RemoveOldestAnim() {
    if (count <= 0) return;
    Empty(slots[0]);
    const int active = count < MAX_SLOTS ? count : MAX_SLOTS;
    for (int i = 1; i < active; ++i) {
        PlayInfo& to = slots[i - 1];
        PlayInfo& from = slots[i];
        to.frame = from.frame;
        to.blendTime = from.blendTime;
        to.blendRecip = from.blendRecip;
        to.blendClock = from.blendClock;
        to.weight = from.weight;
        to.rangeStart = from.rangeStart;
        to.rangeEnd = from.rangeEnd;
        to.animation = from.animation;  // the reference moves with it
    }
    slots[active - 1].animation = nullptr;
    --count;
}

void tBlendFrameController::Reset() {
    relativeSpeed = 1.0f;
    count = 0;
    for (PlayInfo& slot : slots) {
        Empty(slot);
        slot.frame = 0.0f;
        slot.blendTime = slot.blendRecip = 1.0f;
        slot.blendClock = slot.weight = 0.0f;
    }
}
