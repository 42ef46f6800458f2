/*
 * Owns the array of toggle frames and keeps the count at 0 whenever that array is null, so the
 * index checks also cover a failed allocation.
 */
#include "tVisibilityChannel.h"

#include <new>

tVisibilityChannel::~tVisibilityChannel() { delete[] frames; }

void tVisibilityChannel::SetNumFrames(unsigned int n) {
    delete[] frames;
    frames = n > 0 ? new (std::nothrow) uint32_t[n]() : nullptr;
    numFrames = frames ? n : 0;
}

void tVisibilityChannel::SetFrameData(unsigned int index, unsigned int frame) {
    if (index < numFrames) frames[index] = frame;
}

unsigned int tVisibilityChannel::GetFrameData(unsigned int index) const { return index < numFrames ? frames[index] : 0; }
