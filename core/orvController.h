// Controller system: the four pad ports, polled every 16 ms, each pad presented as named input
// points (buttons, stick axes, analog buttons) and one output point (the rumble motor), with
// callbacks for changed values and for pads coming and going.
#pragma once

#include "orvObject.h"

class IOrvController;

// Called from inside orvControllerSystemService when a pad is connected or disconnected. Not
// reference counted.
class IOrvControllerConnectionChangeCallback {
public:
    virtual void OnControllerConnectionStatusChange(IOrvController* controller) = 0;

protected:
    ~IOrvControllerConnectionChangeCallback() = default;
};

// Called from inside orvControllerSystemService when an input point's value changes by at least
// its tolerance; user is the value given at registration. Not reference counted.
class IOrvControllerInputPointCallback {
public:
    virtual void OnControllerInputPointChange(unsigned int user, float value) = 0;

protected:
    ~IOrvControllerInputPointCallback() = default;
};

class IOrvControllerInputPoint : public IRefCount {
public:
    virtual const char* GetName() = 0;
    virtual const char* GetType() = 0;
    // Changes smaller than the tolerance are not reported; kept within 0..1.
    virtual void SetTolerance(float tolerance) = 0;
    virtual float GetTolerance() = 0;
    // A point reports to the first callback registered on it.
    virtual void RegisterControllerInputPointCallback(IOrvControllerInputPointCallback* callback,
                                                      unsigned int user) = 0;
    // Removes the first registration when it is for this callback.
    virtual void UnRegisterControllerInputPointCallback(IOrvControllerInputPointCallback* callback) = 0;
    // low + value x (high - low); writes the milliseconds since the last change when not null.
    virtual float GetCurrentValue(unsigned int* timeSinceChange) = 0;
    virtual void SetRange(float low, float high) = 0;
    // Either pointer may be null.
    virtual void GetRange(float* low, float* high) = 0;
};

class IOrvControllerOutputPoint : public IRefCount {
public:
    virtual const char* GetName() = 0;
    virtual const char* GetType() = 0;
    virtual float GetGain() = 0;
    // Kept within 0..1.
    virtual void SetGain(float gain) = 0;
};

class IOrvController : public IRefCount {
public:
    virtual bool IsConnected() = 0;
    virtual const char* GetType() = 0;
    virtual const char* GetClassification() = 0;
    // Type texts compare case-sensitively; indexes count the points of that type in table order.
    virtual unsigned int GetNumberOfInputPointsOfType(const char* type) = 0;
    virtual unsigned int GetNumberOfOutputPointsOfType(const char* type) = 0;
    virtual IOrvControllerInputPoint* GetInputPointByTypeAndIndex(const char* type, unsigned int index) = 0;
    virtual IOrvControllerOutputPoint* GetOutputPointByTypeAndIndex(const char* type, unsigned int index) = 0;
    // Names compare case-sensitively; null when there is no such point.
    virtual IOrvControllerInputPoint* GetInputPointByName(const char* name) = 0;
    virtual IOrvControllerOutputPoint* GetOutputPointByName(const char* name) = 0;
    // "Channel0" to "Channel3": the port the controller belongs to.
    virtual const char* GetLocation() = 0;
    virtual unsigned int GetNumberOfInputPoints() = 0;
    virtual IOrvControllerInputPoint* GetInputPointByIndex(unsigned int index) = 0;
    virtual unsigned int GetNumberOfOutputPoints() = 0;
    virtual IOrvControllerOutputPoint* GetOutputPointByIndex(unsigned int index) = 0;
};

class IOrvControllerSystem : public IRefCount {
public:
    // The controllers of every port that has ever had a pad, in the order the pads came.
    virtual unsigned int GetNumberOfControllers() = 0;
    virtual IOrvController* GetControllerByIndex(unsigned int index) = 0;
    // The first controller whose location equals the text exactly, else null.
    virtual IOrvController* GetControllerAtLocation(const char* location) = 0;
    // 0: samples are delivered as they are taken; otherwise they wait in each controller's buffer
    // until the virtual time reaches them.
    virtual void SetBufferTime(unsigned int milliseconds) = 0;
    virtual void MapVirtualTime(unsigned int realMilliseconds, unsigned int virtualMilliseconds) = 0;
    virtual void SetVirtualTime(unsigned int milliseconds) = 0;
    // The poll period.
    virtual void SetCaptureRate(unsigned int milliseconds) = 0;
    virtual void RegisterConnectionChangeCallback(IOrvControllerConnectionChangeCallback* callback) = 0;
    virtual void UnRegisterConnectionChangeCallback(IOrvControllerConnectionChangeCallback* callback) = 0;
};

// Ring of fixed-size sample packets; it holds one packet less than its queue size and drops the
// oldest packet when full.
class IOrvControllerBuffer : public IRefCount {
public:
    virtual void Initialize(unsigned int queueSize, unsigned int packetSize) = 0;
    // Empties the ring and gives it room for queueSize packets.
    virtual void SetQueueSize(unsigned int queueSize) = 0;
    virtual void EnqueuePacket(void* packet) = 0;
    // Copies the first length bytes (at most one packet) of the oldest packet; false when empty.
    virtual bool PeekNextPacket(void* packet, int length) = 0;
    // Copies and removes the oldest packet; false when empty.
    virtual bool DequeuePacket(void* packet) = 0;
    virtual void Flush() = 0;
};

// Creates the controller system in allocator (every object of the controller system is allocated
// there) and gives it back; it lives for the rest of the program, so the caller need not keep the
// pointer. The callback, when given, is registered for connection changes; without one, pads
// already present get their controllers at once.
IOrvControllerSystem* orvControllerInitialize(IOrvControllerConnectionChangeCallback* callback, int allocator);

// Services the poll timer when the system exists: the pads are read here, at most once per call,
// when 16 ms or more have gathered, and every callback runs inside this call. Called every frame.
void orvControllerSystemService();

// Creates an empty buffer in allocator; *out gets one reference, or null when out of memory.
void orvControllerBufferCreate(IOrvControllerBuffer** out, int allocator);
