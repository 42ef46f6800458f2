// Core clock and polled timers. Clock values are unsigned 32-bit and wrap (microseconds after
// about 71.6 minutes, milliseconds after about 49.7 days); differences taken unsigned stay right
// across a wrap. Timers advance only when their list is serviced; nothing runs at interrupt time.
#pragma once

#include "orvObject.h"

// Count starts and stops of the clock module; the clock needs no other set-up.
void orvTimeInitialize();
void orvTimeTerminate();

unsigned int orvTimeGetMicroseconds();
unsigned int orvTimeGetMilliseconds();
unsigned int orvTimeGetSeconds();

// Called from the list's service when a timer expires; not counted by the timers that hold it.
class IOrvTimerCallback {
public:
    virtual void OnTimerDone(unsigned int elapsedMilliseconds, void* user) = 0;

protected:
    ~IOrvTimerCallback() = default;
};

class IOrvTimer : public IRefCount {
public:
    enum ResetMode : int32_t {
        RESET_PERIODIC = 0,  // keeps running after it fires
        RESET_ONE_SHOT = 1,  // stops when it fires
    };

    virtual void RegisterCallback(IOrvTimerCallback* callback, void* user) = 0;
    // Clears the callback whatever is passed; the user data stays.
    virtual void UnregisterCallback(IOrvTimerCallback* callback) = 0;
    virtual unsigned int GetTimeout() = 0;
    // On a running timer: stop, set, start again (its elapsed time restarts at 0).
    virtual void SetTimeout(unsigned int milliseconds) = 0;
    virtual ResetMode GetResetMode() = 0;
    virtual void SetResetMode(ResetMode mode) = 0;
    // Elapsed time 0 and entered in the first empty slot of the list's table; nothing when running.
    // A one-shot timer restarted from its own callback therefore lands in the first empty slot,
    // which may lie before its old one.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // True when the timer is not running (fired as a one-shot, never started, or stopped).
    virtual bool HasTimerExpired() = 0;
};

class IOrvTimerList : public IRefCount {
public:
    // A timer from the list's fixed pool (null when all n are alive), holding one reference on the
    // list; started at once when `start` is true.
    virtual void CreateTimer(IOrvTimer** out, unsigned int timeout, IOrvTimerCallback* callback, void* user,
                             bool start, IOrvTimer::ResetMode mode) = 0;
    // Service(now) with the millisecond clock.
    virtual void Service() = 0;
    // The first service only takes the time. Later ones add the milliseconds since the last one to
    // every running timer, slot by slot; a timer that reaches its timeout fires once (however many
    // timeouts passed), restarts its count from 0 (a one-shot timer stops) and then has its
    // callback called with the elapsed time. Callbacks may start and stop timers; each slot is
    // read when the loop reaches it.
    virtual void Service(unsigned int nowMilliseconds) = 0;
};

// A list for at most n timers in `allocator`.
void orvTimeCreateList(IOrvTimerList** out, unsigned int n, int allocator);
