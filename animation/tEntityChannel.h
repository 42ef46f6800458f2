// A keyed choice of entity (a texture per frame, for example): the entity of the key at or before
// the frame, never interpolated.
#pragma once
#include <cstdint>

#include "tEntity.h"
#include "tTimeIndex.h"

class tChunkFile;

class tEntityChannel {
public:
    // keyCount keys at frame 0 without entity, then the end entry. When the memory cannot be
    // had the channel keeps no keys.
    explicit tEntityChannel(int keyCount);
    // Releases the entities of the keys.
    ~tEntityChannel();
    tEntityChannel(const tEntityChannel&) = delete;
    tEntityChannel& operator=(const tEntityChannel&) = delete;

    // The entity of the key at or before the frame (the first key's below it), without adding a
    // reference; a channel without keys writes nothing. The output pointer must not be null.
    void GetValue(float frame, tEntity** out) const;

    int GetNumKeys() const { return keyCount; }
    const tTimeIndex& GetTimeIndex() const { return timeIndex; }

private:
    friend tEntityChannel* tEntityChannelLoader(tChunkFile* file, tEntityStore* store);

    int32_t keyCount;
    tTimeIndex timeIndex;
    // keyCount + 1: each key's entity holds a reference; the end entry repeats the last pointer
    // without one.
    tEntity** entities = nullptr;
};
