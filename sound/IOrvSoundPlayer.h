// What clip players and stream players share: a voice of their own driven through these calls.
#pragma once

#include "orvSoundVoiceGcn.h"

// Lets a caller start, stop, mix and time one reference-counted player without knowing what feeds
// it. Settings and playback are separate calls: BSndSound, for one, sets the volume before Play so
// that the sound starts at its proper level.
class IOrvSoundPlayer : public IRefCount {
public:
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // Playing or asked to play.
    virtual bool IsPlaying() = 0;
    virtual void SetPriority(unsigned int priority) = 0;
    virtual unsigned int GetPriority() = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual bool GetMuted() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual void SetTrim(float trim) = 0;
    virtual float GetTrim() = 0;
    virtual void SetPitch(float pitch) = 0;
    virtual float GetPitch() = 0;
    virtual void SetPan(float pan) = 0;
    virtual float GetPan() = 0;
    virtual void SetAuxMode(unsigned int aux, orvSoundAuxMode mode) = 0;
    virtual orvSoundAuxMode GetAuxMode(unsigned int aux) = 0;
    virtual void SetAuxGain(unsigned int aux, float gain) = 0;
    virtual float GetAuxGain(unsigned int aux) = 0;
    virtual void SetPositionalGroup(IOrvSoundHalPositionalGroup* group) = 0;
    virtual IOrvSoundHalPositionalGroup* GetPositionalGroup() = 0;
    // MovieAudioBuffer turns this count into the milliseconds that pace a movie's pictures, so a
    // wrong value shows the wrong picture.
    virtual unsigned int GetPlaybackTimeInSamples() = 0;
};
