// Events and event animations. An event animation is a timeline of events, each at a frame; an
// event controller plays it and hands every event whose frame the playback passes to a recipient,
// with an origin that tells who fired it. The engine supplies no recipient: its users do.
#pragma once
#include <cstdint>

#include "tAnimation.h"
#include "tRefCounted.h"
#include "tSimpleFrameController.h"

class tEvent : public tRefCounted {
public:
    ~tEvent() override = default;
    virtual uint64_t GetName() const { return 0; }
    virtual uint64_t GetAddressName() const { return 0; }
    virtual unsigned GetParameter() const { return 0; }
    virtual void SetParameter(unsigned) {}
};

// An event with a name, an address name (both kept as UIDs only) and a parameter.
class tBaseEvent : public tEvent {
public:
    uint64_t GetName() const override { return name; }
    uint64_t GetAddressName() const override { return addressName; }
    unsigned GetParameter() const override { return parameter; }
    void SetParameter(unsigned value) override { parameter = value; }
    void SetName(const char* text);
    void SetAddressName(const char* text);

private:
    uint64_t name = 0;
    uint64_t addressName = 0;
    uint32_t parameter = 0;
};

// A base event with a block of data, freed with it when owned.
//
// Data read from sequencer texts is a row of 4-byte slots followed by a text area. A slot of a
// text holds, on this host, the text's offset from the start of the block (4 bytes, as on the
// console where it held the address); GetDataString resolves it.
class tGenericEvent : public tBaseEvent {
public:
    ~tGenericEvent() override;
    // Frees data owned before.
    void SetData(void* value, bool owns);
    void* GetData() const { return data; }
    void SetDataLength(unsigned length) { dataLength = length; }
    unsigned GetDataLength() const { return dataLength; }
    // The text whose offset slot `slot` holds, or null when the slot or the offset lies outside
    // the data or the text is not terminated inside it.
    const char* GetDataString(unsigned slot) const;

private:
    uint32_t dataLength = 0;
    void* data = nullptr;
    bool ownsData = false;
};

class tEventAnimation : public tAnimation {
public:
    // 0 frames, rate 30, not cyclic; every time 0 and every event null. A count below 0 is 0.
    explicit tEventAnimation(int count);
    ~tEventAnimation() override;
    tEventAnimation(const tEventAnimation&) = delete;
    tEventAnimation& operator=(const tEventAnimation&) = delete;

    int GetNumEvents() const { return count; }
    // Holds a reference on the event (the one held before is released); nothing outside the
    // array.
    void SetEvent(int index, tEvent* event, float time);
    tEvent* GetEvent(int index) const { return index >= 0 && index < count ? events[index] : nullptr; }
    float GetEventTime(int index) const { return index >= 0 && index < count ? times[index] : 0.0f; }
    // Calls fire(event) for every event set, in array order, whose time t has lo < t <= hi. The
    // result is a hint for a next call whose lo is this hi: where this walk stopped. A hint is
    // only taken when it is the place the search would find.
    template <class Fire>
    int ForEachIn(float lo, float hi, Fire&& fire, int hint = -1) const;

private:
    // The first index whose time is above lo when the times rise along the array (the hint when
    // it is that index); else 0.
    int FirstAbove(float lo, int hint) const;

    mutable int8_t sorted = -1;  // times rising along the array: 1, not: 0, not known: -1
    int32_t count = 0;
    float* times = nullptr;
    tEvent** events = nullptr;
};

template <class Fire>
int tEventAnimation::ForEachIn(float lo, float hi, Fire&& fire, int hint) const {
    int i = FirstAbove(lo, hint);
    for (; i < count; ++i) {
        const float t = times[i];
        if (sorted == 1 && !(t <= hi)) break;
        if (events[i] && lo < t && t <= hi) fire(events[i]);
    }
    return i;
}

class tEventOrigin {
public:
    virtual ~tEventOrigin() = default;
    // 0 here; 1 for events fired on behalf of a sequencer.
    virtual int Origin() { return 0; }
};

class tEventRecipient {
public:
    virtual ~tEventRecipient() = default;
    // No reference comes with the event.
    virtual void OnEvent(tEvent* event, tEventOrigin* origin) = 0;
};

// Fires the events of a tEventAnimation passed since the last Update, over (previous, current]
// with the wrap of a cyclic animation, in array order.
class tEventController : public tSimpleFrameController {
public:
    void SetRecipient(tEventRecipient* value) { recipient = value; }
    tEventRecipient* GetRecipient() const { return recipient; }
    void SetOrigin(tEventOrigin* value) { origin = value; }
    tEventOrigin* GetOrigin() const { return origin; }

    // The previous frame follows the frame set, so events at or before it do not fire next.
    void SetAnimation(tAnimation* animation) override;
    void SetAnimation(tAnimation* animation, float frame, float blendTime) override;
    bool ValidateAnimation(tAnimation* animation) override;
    void Reset() override;
    // Same name, recipient, origin and speed; no animation.
    tFrameController* Clone() override;
    void Update() override;

    float GetPreviousFrame() const { return previousFrame; }

private:
    void Fire(const tEventAnimation& events, float lo, float hi);

    tEventRecipient* recipient = nullptr;  // no reference
    tEventOrigin* origin = nullptr;        // no reference
    float previousFrame = 0.0f;
    const tEventAnimation* events = nullptr;  // the animation when it is an event animation
    int nextEvent = -1;                       // where the last firing stopped (a hint)
};
