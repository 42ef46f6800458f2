// The state callbacks of clips and players: functions taking (user, state), each kept in a weak
// callback wrapper (the function as its weak interface, the user pointer as its user data) in an
// object list.
#pragma once

#include "orvObjectList.h"

typedef void (*orvSoundStateCallback)(void* user, int state);

class orvSoundStateCallbacks {
public:
    // The list: a chunked array of `chunk` slots, or a linked list; none when it cannot be made
    // (registering then does nothing, and the result is false).
    bool Create(int allocator, bool chunkedArray, unsigned int chunk);
    void Register(orvSoundStateCallback callback, void* user, int allocator);
    // Removes the first entry holding both.
    void Unregister(orvSoundStateCallback callback, void* user);
    // Calls each callback by index from 0 while the index is below the list's size, so callbacks
    // may register and unregister while they are told.
    void Notify(int state);
    void Destroy() { m_xList = nullptr; }

private:
    ref<IOrvObjectList> m_xList;
};
