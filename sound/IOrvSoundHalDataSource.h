// The sound library's source of sample frames: sound files, and the movie player's audio.
#pragma once

#include "orvMemorySpace.h"
#include "orvObject.h"
#include "orvSoundHalAudioFormat.h"

class IOrvSoundHalDataSourceCallback : public IRefCount {
public:
    // The frames delivered by the read in progress (0 when nothing could be read).
    virtual void OnDataSourceFramesLoaded(unsigned int frames) = 0;
};

class IOrvSoundHalDataSource : public IRefCount {
public:
    enum State : int32_t {
        STATE_NOT_READY = 0,
        STATE_READY = 1,
        STATE_FAILED = 2,
    };

    virtual State GetState() = 0;
    // Meaningful once ready; no reference added.
    virtual IOrvSoundHalAudioFormat* GetFormat() = 0;
    // Frames not yet handed out.
    virtual unsigned int GetRemainingFrames() = 0;
    // Reads at most the remaining frames into `buffer` in `space` and answers once through the
    // callback with the number delivered: later (from the file service) or at once, inside this
    // call, with 0 when nothing can be read.
    virtual void GetFramesAsync(void* buffer, orvMemorySpace space, unsigned int frames,
                                IOrvSoundHalDataSourceCallback* callback) = 0;
};
