// Clip players: play a clip on a voice of their own; several players may share one clip. A player
// asked to play before its clip has loaded starts by itself when the clip's buffer arrives.
#pragma once
#include <cstdint>

#include "IOrvSoundPlayer.h"
#include "orvSoundClip.h"
#include "orvSoundHalSystem.h"

class IOrvSoundClipPlayer : public IOrvSoundPlayer {
public:
    enum State : int32_t {
        STATE_NO_CLIP = 0,
        STATE_NOT_LOADED = 1,      // clip set, not loaded yet
        STATE_PLAY_REQUESTED = 2,  // clip not loaded yet, play asked for
        STATE_PLAYING = 3,
        STATE_STOPPED = 4,  // clip loaded, ready to play
    };

    // Stops, then takes the clip (null, or another class of clip, leaves none); callbacks always
    // hear state 4 before the final state.
    virtual void SetClip(IOrvSoundClip* clip) = 0;
    virtual IOrvSoundClip* GetClip() = 0;  // no reference added
    virtual State GetState() = 0;
    virtual void RegisterStateCallback(orvSoundStateCallback callback, void* user) = 0;
    virtual void UnRegisterStateCallback(orvSoundStateCallback callback, void* user) = 0;
    // Moves the voice to the value converted to samples by the buffer's format; nothing without
    // a buffer.
    virtual void SetPlaybackPosition(unsigned int value, IOrvSoundHalAudioFormat::SizeType type) = 0;
};

class orvSoundClipPlayer final : public IOrvSoundClipPlayer, public orvSoundUpdatableObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    orvSoundClipPlayer();
    ~orvSoundClipPlayer() override;
    // True when the voice and the callback list could be made.
    bool IsComplete() const { return m_xVoice && m_HasCallbackList; }

    void Play() override;
    void Stop() override;
    bool IsPlaying() override { return m_State == STATE_PLAY_REQUESTED || m_State == STATE_PLAYING; }
    void SetPriority(unsigned int priority) override { m_xVoice->SetPriority(priority); }
    unsigned int GetPriority() override { return m_xVoice->GetPriority(); }
    void SetMuted(bool muted) override { m_xVoice->SetMuted(muted); }
    bool GetMuted() override { return m_xVoice->GetMuted(); }
    void SetVolume(float volume) override { m_xVoice->SetVolume(volume); }
    float GetVolume() override { return m_xVoice->GetVolume(); }
    void SetTrim(float trim) override;
    float GetTrim() override { return m_Trim; }
    void SetPitch(float pitch) override { m_xVoice->SetPitch(pitch); }
    float GetPitch() override { return m_xVoice->GetPitch(); }
    void SetPan(float pan) override { m_xVoice->SetPan(pan); }
    float GetPan() override { return m_xVoice->GetPan(); }
    void SetAuxMode(unsigned int aux, orvSoundAuxMode mode) override { m_xVoice->SetAuxMode(aux, mode); }
    orvSoundAuxMode GetAuxMode(unsigned int aux) override { return m_xVoice->GetAuxMode(aux); }
    void SetAuxGain(unsigned int aux, float gain) override { m_xVoice->SetAuxGain(aux, gain); }
    float GetAuxGain(unsigned int aux) override { return m_xVoice->GetAuxGain(aux); }
    void SetPositionalGroup(IOrvSoundHalPositionalGroup* group) override { m_xVoice->SetPositionalGroup(group); }
    IOrvSoundHalPositionalGroup* GetPositionalGroup() override { return m_xVoice->GetPositionalGroup(); }
    unsigned int GetPlaybackTimeInSamples() override;

    void SetClip(IOrvSoundClip* clip) override;
    IOrvSoundClip* GetClip() override { return m_xClip.Get(); }
    State GetState() override { return m_State; }
    void RegisterStateCallback(orvSoundStateCallback callback, void* user) override;
    void UnRegisterStateCallback(orvSoundStateCallback callback, void* user) override;
    void SetPlaybackPosition(unsigned int value, IOrvSoundHalAudioFormat::SizeType type) override;

    // While started: a voice that no longer plays (ended, dropped, never started) stops the player.
    void Update(unsigned int elapsedMilliseconds) override;

    IOrvSoundHalVoice* GetVoice() { return m_xVoice.Get(); }

private:
    static void ClipStateCallback(void* user, int state);
    void SetState(State state);
    void StartVoice();
    void StopVoice();
    void GiveBufferToVoice();

    State m_State = STATE_NO_CLIP;
    float m_Trim = 1.0f;
    ref<orvSoundClip> m_xClip;
    ref<IOrvSoundHalVoice> m_xVoice;
    orvSoundStateCallbacks m_Callbacks;
    bool m_HasCallbackList = false;
    ref<orvSoundHalSystem> m_xSystem;
};

// Null also when the player's voice or callback list cannot be made.
IOrvSoundClipPlayer* orvSoundClipPlayerCreate(int allocator);
