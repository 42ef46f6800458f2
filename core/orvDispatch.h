// Deferred-callback dispatcher: callback objects queued with a user word, run later, first in
// first out, on the main thread when the owner services the dispatcher. The ring is filled with
// interrupts disabled around its updates, so interrupt handlers may queue too.
#pragma once

#include "orvObject.h"

class IOrvDispatchCallback : public IRefCount {
public:
    virtual void OnDispatchCallack(void* user) = 0;
};

class IOrvDispatcher : public IRefCount {
public:
    // Runs the entries queued when the call began (later ones wait for the next call), each with
    // interrupts enabled, releasing each once it has run. Returns the number still queued. The
    // interrupt state is the one the call was entered with when it returns.
    virtual unsigned int Service() = 0;
    // Queues the callback (adding one reference, released after it has run). A full ring refuses
    // the entry with a diagnostic and takes no reference.
    virtual void QueueCallback(IOrvDispatchCallback* callback, void* user) = 0;
    // The same for callers that already run with interrupts disabled (interrupt handlers).
    virtual void QueueCallbackFromInterrupt(IOrvDispatchCallback* callback, void* user) = 0;
};

// Creates a dispatcher whose ring holds n entries, in `allocator`. Entries still queued when the
// dispatcher is destroyed are dropped without being run or released.
void orvDispatchCreate(IOrvDispatcher** out, unsigned int n, int allocator);
