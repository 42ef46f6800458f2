/*
 * Stores events with their times and fires those that playback passes. The controller's Update
 * turns the frames moved since the last call into one range, or two after a wrap, and Fire passes
 * each range to the animation's ForEachIn. That walk starts at the index FirstAbove finds, and its
 * end comes back as the hint for the next one.
 */
#include "tEvent.h"

#include <cstring>
#include <new>

#include "tEntity.h"

void tBaseEvent::SetName(const char* text) { name = tEntity::MakeUID(text); }
void tBaseEvent::SetAddressName(const char* text) { addressName = tEntity::MakeUID(text); }

tGenericEvent::~tGenericEvent() {
    if (ownsData) delete[] static_cast<unsigned char*>(data);
}

void tGenericEvent::SetData(void* value, bool owns) {
    // Setting the same pointer again frees nothing and only changes who owns it.
    if (ownsData && data != value) delete[] static_cast<unsigned char*>(data);
    data = value;
    ownsData = owns;
}

const char* tGenericEvent::GetDataString(unsigned slot) const {
    // Only whole slots count: a length of 10 has slots 0 and 1, and slot 2 gives null.
    if (!data || slot >= dataLength / 4) return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t offset;
    std::memcpy(&offset, bytes + slot * 4u, 4);
    if (offset >= dataLength) return nullptr;
    if (!std::memchr(bytes + offset, 0, dataLength - offset)) return nullptr;
    return reinterpret_cast<const char*>(bytes + offset);
}

tEventAnimation::tEventAnimation(int n) {
    if (n <= 0) return;
    times = new (std::nothrow) float[n]();
    events = new (std::nothrow) tEvent*[n]();
    if (!times || !events) {
        delete[] times;
        delete[] events;
        times = nullptr;
        events = nullptr;
        return;
    }
    // Set only once both arrays exist, so after a failure the count of 0 keeps the other methods
    // off the null arrays.
    count = n;
}

tEventAnimation::~tEventAnimation() {
    for (int i = 0; i < count; ++i)
        if (events[i]) events[i]->Release();
    delete[] times;
    delete[] events;
}

void tEventAnimation::SetEvent(int index, tEvent* event, float time) {
    if (index < 0 || index >= count) return;
    // Taken before the release below, so setting the event already held cannot destroy it.
    if (event) event->AddRef();
    if (events[index]) events[index]->Release();
    events[index] = event;
    times[index] = time;
    // The new time may break or restore the order, so the next search checks it again.
    sorted = -1;
}

int tEventAnimation::FirstAbove(float lo, int hint) const {
    if (sorted < 0) {
        sorted = 1;
        for (int i = 1; i < count && sorted; ++i)
            if (!(times[i - 1] <= times[i])) sorted = 0;
    }
    // Without rising times the walk starts at 0 and tests every entry.
    if (sorted != 1) return 0;
    // Playing on, the next firing starts where the last one stopped.
    if (hint >= 0 && hint <= count && (hint == 0 || times[hint - 1] <= lo) && (hint == count || lo < times[hint]))
        return hint;
    // Binary search: the first time above lo.
    int first = 0, last = count;
    // With times 0, 5, 5, 9 and lo 5, mid 2 moves first to 3, then mid 3 moves last to 3. Both
    // events at 5 are passed over, as they fired when 5 was the upper end.
    while (first < last) {
        const int mid = first + (last - first) / 2;
        if (lo < times[mid]) last = mid;
        else first = mid + 1;
    }
    return first;
}

void tEventController::SetAnimation(tAnimation* a) {
    tSimpleFrameController::SetAnimation(a);
    events = dynamic_cast<const tEventAnimation*>(animation);
    previousFrame = frame;
}

void tEventController::SetAnimation(tAnimation* a, float f, float blendTime) {
    tSimpleFrameController::SetAnimation(a, f, blendTime);
    events = dynamic_cast<const tEventAnimation*>(animation);
    previousFrame = frame;
}

void tEventController::Reset() {
    tSimpleFrameController::Reset();
    events = nullptr;
}

bool tEventController::ValidateAnimation(tAnimation* a) { return dynamic_cast<tEventAnimation*>(a) != nullptr; }

tFrameController* tEventController::Clone() {
    auto* copy = new (std::nothrow) tEventController();
    if (!copy) return nullptr;
    copy->CopyName(this);
    copy->recipient = recipient;
    copy->origin = origin;
    copy->relativeSpeed = relativeSpeed;
    return copy;
}

void tEventController::Fire(const tEventAnimation& animationEvents, float lo, float hi) {
    lo = tAnimation::MakePhysicalFrame(lo, -1.0f, -1.0f);
    hi = tAnimation::MakePhysicalFrame(hi, -1.0f, -1.0f);
    // Events at frame 0 belong to the first step.
    if (lo == 0.0f) lo = -1e-5f;
    nextEvent = animationEvents.ForEachIn(
        lo, hi,
        [this](tEvent* event) {
            // A recipient may take itself away while it is handed an event.
            if (recipient) recipient->OnEvent(event, origin);
        },
        nextEvent);
}

void tEventController::Update() {
    if (previousFrame == frame) return;
    // previousFrame stays as it is here, so the next update that can fire starts from there.
    if (!events || !recipient) return;
    // Held while firing: a recipient may give the controller another animation.
    const tEventAnimation* playing = events;
    animation->AddRef();
    tAnimation* held = animation;
    const float current = frame;
    if (previousFrame < current) {
        Fire(*playing, previousFrame, current);
    } else {
        // A frame below the previous one counts as a wrap: going from 28 to 3 in 30 frames fires
        // 28 to 30, then 0 to 3.
        Fire(*playing, previousFrame, static_cast<float>(playing->GetNumFrames()));
        Fire(*playing, 0.0f, current);
    }
    previousFrame = current;
    held->Release();
}
