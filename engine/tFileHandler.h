// File and chunk handlers: what the load manager hands a file to, and what the scene-file handler
// hands each top-level chunk to. A file goes to the first registered file handler that accepts its
// name; a chunk to the first chunk handler that accepts its id.
#pragma once
#include <cstdint>

#include "tEntity.h"

class tFile;
class tChunkFile;

// The result of a load. Receivers treat every value other than LOAD_OK as a failure.
enum tLoadStatus : int { LOAD_OK = 0, LOAD_ERROR = 1 };

class tFileHandler : public tRefCounted {
public:
    // Given the file's name without its folders.
    virtual bool CheckExtension(const char* name) = 0;
    // Reads the file's objects into the store.
    virtual tLoadStatus Load(tFile* file, tEntityStore* store) = 0;
};

class tChunkHandler : public tEntity {
public:
    // Reads the current chunk of the chunk file into the store.
    virtual tLoadStatus Load(tChunkFile* file, tEntityStore* store) = 0;
    virtual bool CheckChunkID(unsigned int id) = 0;
};

// A chunk handler that reads one object from a chunk of one id and stores it. A file loaded
// straight into the inventory keeps the object already in the current section under the same name
// and class: the new one is discarded (HandleCollision).
class tSimpleChunkHandler : public tChunkHandler {
public:
    explicit tSimpleChunkHandler(unsigned int id) : chunkID(id) {}

    // LOAD_ERROR when the current chunk is not of this handler's id, when LoadObject gives
    // nothing (or the status it set), or when the object collides; LOAD_OK once it is stored.
    tLoadStatus Load(tChunkFile* file, tEntityStore* store) override;
    bool CheckChunkID(unsigned int id) override { return id == chunkID; }
    // Takes and drops a reference, which destroys the new object nobody else holds.
    virtual void HandleCollision(tEntity* object);
    // Reads one object from the current chunk; it comes back with no reference taken, or null.
    virtual tEntity* LoadObject(tChunkFile* file, tEntityStore* store) = 0;

    unsigned int GetChunkID() const { return chunkID; }

protected:
    unsigned int chunkID;
    // Reset before each object; LoadObject sets it when it rejects a chunk for a reason of its own.
    tLoadStatus status = LOAD_OK;
};

// A fixed array of handlers, each held with one reference. Registering beyond the capacity is
// refused with an error in the debug log.
template <class Handler>
class tHandlerArray {
public:
    explicit tHandlerArray(int capacity);
    ~tHandlerArray();
    tHandlerArray(const tHandlerArray&) = delete;
    tHandlerArray& operator=(const tHandlerArray&) = delete;

    // Takes a reference and puts the handler into the first empty entry among those in use, else
    // appends it. False (nothing taken) for null or when the array is full.
    bool Add(Handler* handler, const char* owner);
    // Releases every handler and empties its entry; the count stays.
    void RemoveAll();

    int GetCapacity() const { return capacity; }
    int GetCount() const { return count; }
    Handler* Get(int index) const { return index >= 0 && index < count ? entries[index] : nullptr; }

private:
    int capacity;
    int count = 0;
    Handler** entries;
};
