/*
 * Keeps an array of entity pointers beside a time index, and answers a lookup with the entry of
 * the key the index finds.
 */
#include "tEntityChannel.h"

#include <cstring>

tEntityChannel::tEntityChannel(int count) : keyCount(count), timeIndex(count, false) {
    entities = static_cast<tEntity**>(m3d::AllocChannelArray(count + 1LL, sizeof(tEntity*), false));
    if (!entities || !timeIndex.GetFrames()) {
        keyCount = 0;
        return;
    }
    for (int i = 0; i <= count; ++i) entities[i] = nullptr;
}

tEntityChannel::~tEntityChannel() {
    // Stops before the end entry, whose release would drop a reference never taken.
    for (int i = 0; i < keyCount; ++i)
        if (entities[i]) entities[i]->Release();
    m3d::FreeChannelArray(entities, false);
}

void tEntityChannel::GetValue(float frame, tEntity** out) const {
    if (keyCount <= 0) return;
    int k;
    float t;
    timeIndex.Locate(frame, keyCount, &k, &t);
    *out = entities[k];
}
