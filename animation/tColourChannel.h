// A keyed colour (mddiColour words 0xAARRGGBB). Exactly at a key the stored colour is given,
// alpha included; between keys red, green and blue are interpolated and alpha is 255. Particle
// systems keep theirs in temporary memory.
#pragma once
#include <cstdint>

#include "mddiTypes.h"
#include "tTimeIndex.h"

class tColourChannel {
public:
    // keyCount keys at frame 0 in black, then the end entry (frame 0xFFFF, white), from
    // temporary memory (m3d::MallocTemp) when asked, else from the heap. When the memory cannot
    // be had the channel keeps no keys.
    tColourChannel(int keyCount, bool temporary);
    // A deep copy in the chosen memory; a null source gives one key at frame 0 in white.
    tColourChannel(const tColourChannel* source, bool temporary);
    virtual ~tColourChannel();
    tColourChannel(const tColourChannel&) = delete;
    tColourChannel& operator=(const tColourChannel&) = delete;

    // Store the frame or the colour of an entry: the keys 0 to key count - 1 and the end entry
    // (index key count). Other indices are ignored.
    virtual void SetTime(int index, unsigned short frame);
    virtual void SetColour(int index, mddiColour* colour);
    // A channel without keys writes nothing.
    virtual void GetValue(float frame, mddiColour* out);

    int GetNumKeys() const { return keyCount; }
    bool IsTemporary() const { return temporary; }
    const tTimeIndex& GetTimeIndex() const { return timeIndex; }

private:
    friend class tColourChannelLoader;
    bool temporary;
    int32_t keyCount;
    tTimeIndex timeIndex;
    uint32_t* colours = nullptr;  // keyCount + 1 words
};
