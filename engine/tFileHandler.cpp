/*
 * Loads one object from a scene-file chunk into a store, and implements the fixed arrays that hold
 * registered handlers. Load checks the chunk id, lets LoadObject build the object, and then either
 * stores it or hands it to HandleCollision to be dropped.
 */
#include "tFileHandler.h"

#include <cstdio>
#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tInventory.h"

tLoadStatus tSimpleChunkHandler::Load(tChunkFile* file, tEntityStore* store) {
    status = LOAD_OK;
    if (!file || !store || file->GetCurrentID() != chunkID) return LOAD_ERROR;
    tEntity* object = LoadObject(file, store);
    if (!object) return status != LOAD_OK ? status : LOAD_ERROR;
    // Fields that ran past the end of the file read as zeros: such an object is not kept.
    if (file->HasError()) {
        HandleCollision(object);
        return LOAD_ERROR;
    }
    // Only an inventory is tested for collisions; with another kind of store the cast gives null
    // and the object is stored untested.
    tInventory* inventory = dynamic_cast<tInventory*>(store);
    if (inventory && inventory->TestCollision(object)) {
        HandleCollision(object);
        return LOAD_ERROR;
    }
    store->Store(object);
    return LOAD_OK;
}

void tSimpleChunkHandler::HandleCollision(tEntity* object) {
    if (!object) return;
    object->AddRef();
    object->Release();
}

template <class Handler>
tHandlerArray<Handler>::tHandlerArray(int size)
    : capacity(size > 0 ? size : 0), entries(capacity ? new (std::nothrow) Handler*[capacity]() : nullptr) {
    if (capacity && !entries) {
        tDebug::Message(tDebug::DEBUG_ERROR, "tHandlerArray: no memory for the handlers");
        // With capacity and count both 0, Add refuses every handler and never touches the null
        // array.
        capacity = 0;
    }
}

template <class Handler>
tHandlerArray<Handler>::~tHandlerArray() {
    RemoveAll();
    delete[] entries;
}

template <class Handler>
bool tHandlerArray<Handler>::Add(Handler* handler, const char* owner) {
    if (!handler) return false;
    handler->AddRef();
    for (int i = 0; i < count; ++i) {
        // RemoveAll keeps count, so the entries it emptied are filled again here: after three
        // handlers are removed, the next one goes to index 0.
        if (!entries[i]) {
            entries[i] = handler;
            return true;
        }
    }
    if (count < capacity) {
        entries[count++] = handler;
        return true;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%s: no room for another handler (%d registered)", owner, capacity);
    tDebug::Message(tDebug::DEBUG_ERROR, text);
    // A handler nobody else holds is destroyed.
    handler->Release();
    return false;
}

template <class Handler>
void tHandlerArray<Handler>::RemoveAll() {
    for (int i = 0; i < count; ++i) {
        if (entries[i]) entries[i]->Release();
        entries[i] = nullptr;
    }
}

// The template bodies are visible only here, so an array of another handler type needs its own
// instantiation line or it will not link.
template class tHandlerArray<tFileHandler>;
template class tHandlerArray<tChunkHandler>;
