// Voices: each plays one sound buffer on one hardware voice per channel (one or two). A voice
// keeps the wanted settings and writes only what changed to the hardware, once per service.
// Functions ending in _Di run with interrupts disabled: the voice library may take hardware voices
// away at interrupt time.
#pragma once
#include <cstdint>

#include "ax.h"
#include "orvSoundBufferGcn.h"
#include "orvSoundHalPositionalGroup.h"
#include "orvSoundObject.h"

enum orvSoundAuxMode : int32_t {
    orvSoundAuxMode_None = 0,
    orvSoundAuxMode_PreVolume = 1,  // trim, pan and mute apply, the volume does not
    orvSoundAuxMode_PostVolume = 2,
    orvSoundAuxMode_PostVolume2 = 3,  // as 2
};

class IOrvSoundHalVoice : public IRefCount {
public:
    virtual void SetPriority(unsigned int priority) = 0;  // 0 (least) to 10 (most urgent)
    virtual unsigned int GetPriority() = 0;
    // Stops the voice and plays the buffer from its start next time.
    virtual void SetBuffer(IOrvSoundHalBuffer* buffer) = 0;
    virtual IOrvSoundHalBuffer* GetBuffer() = 0;  // no reference added
    // Play does nothing without a buffer or while playing; Stop nothing while stopped.
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // The wanted state: false once the sound has ended, was stopped or lost its hardware voices.
    virtual bool IsPlaying() = 0;
    // In the hardware's address units from the channel's start (samples for PCM, nibbles for
    // ADPCM); followed while playing.
    virtual void SetPlaybackPositionInSamples(unsigned int position) = 0;
    virtual unsigned int GetPlaybackPositionInSamples() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual void SetTrim(float trim) = 0;
    virtual float GetTrim() = 0;
    virtual void SetMuted(bool muted) = 0;
    virtual bool GetMuted() = 0;
    virtual void SetPan(float pan) = 0;  // -1 left to 1 right
    virtual float GetPan() = 0;
    virtual void SetPitch(float pitch) = 0;  // a rate factor
    virtual float GetPitch() = 0;
    // Aux 0 and 1; ignored while a positional group is set (and for other indices).
    virtual void SetAuxMode(unsigned int aux, orvSoundAuxMode mode) = 0;
    virtual orvSoundAuxMode GetAuxMode(unsigned int aux) = 0;
    virtual void SetAuxGain(unsigned int aux, float gain) = 0;
    virtual float GetAuxGain(unsigned int aux) = 0;
    virtual void SetPositionalGroup(IOrvSoundHalPositionalGroup* group) = 0;
    virtual IOrvSoundHalPositionalGroup* GetPositionalGroup() = 0;  // no reference added
};

class orvSoundVoiceGcn final : public orvSoundHalPositionalEntity,
                               public orvLinkedClass<orvSoundVoiceGcn>,
                               public IOrvSoundHalVoice,
                               public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    // Dirty flags: what Update writes to the hardware next.
    enum : uint32_t {
        DIRTY_START_STOP = 0x01,
        DIRTY_POSITION = 0x02,
        DIRTY_PITCH = 0x04,
        DIRTY_MIX = 0x08,  // volumes, pan, mute, aux sends, output mode
        DIRTY_PRIORITY = 0x10,
        DIRTY_BUFFER = 0x20,
        DIRTY_DROPPED = 0x40,  // the hardware took the voice away
    };
    static constexpr unsigned int kMaxPriority = 10;
    static constexpr unsigned int kSilentBufferBytes = 1280;

    ~orvSoundVoiceGcn() override;

    void SetPriority(unsigned int priority) override;
    unsigned int GetPriority() override { return m_Priority; }
    void SetBuffer(IOrvSoundHalBuffer* buffer) override;
    IOrvSoundHalBuffer* GetBuffer() override { return m_xBuffer.Get(); }
    void Play() override;
    void Stop() override;
    bool IsPlaying() override { return m_Playing; }
    void SetPlaybackPositionInSamples(unsigned int position) override;
    unsigned int GetPlaybackPositionInSamples() override { return m_PlaybackPosition; }
    void SetVolume(float volume) override;
    float GetVolume() override { return m_Volume; }
    void SetTrim(float trim) override;
    float GetTrim() override { return m_Trim; }
    void SetMuted(bool muted) override;
    bool GetMuted() override { return m_Muted; }
    void SetPan(float pan) override;
    float GetPan() override { return m_Pan; }
    void SetPitch(float pitch) override;
    float GetPitch() override { return m_Pitch; }
    void SetAuxMode(unsigned int aux, orvSoundAuxMode mode) override;
    orvSoundAuxMode GetAuxMode(unsigned int aux) override;
    void SetAuxGain(unsigned int aux, float gain) override;
    float GetAuxGain(unsigned int aux) override;
    void SetPositionalGroup(IOrvSoundHalPositionalGroup* group) override;
    IOrvSoundHalPositionalGroup* GetPositionalGroup() override { return m_xPositionalGroup.Get(); }

    // The group's outputs changed: mix and pitch are recomputed.
    void OnApplyPositionalSettings() override { m_DirtyFlags |= DIRTY_MIX | DIRTY_PITCH; }

    // Module start-up and shut-down (the silent buffer), from the sound system's memory start-up
    // and destruction.
    static void Initialize();
    static void Terminate();
    // Every voice applies its pending changes; from the sound system's Service.
    static void UpdateAll();
    // Sets the master gain of aux 0 or 1 (other indices are ignored); a change marks the mix of
    // every voice without a positional group.
    static void SetMasterAuxGain(unsigned int aux, float gain);
    // Mark every voice's mix to be recomputed.
    static void OnOutputModeChanged();
    static void OnAuxEffectChanged();
    // The voice library's word that it took a hardware voice away (interrupt time).
    static void AXVoiceDropCallback(HostAxVoice* voice);
    // The hardware priority of a voice priority: min(priority, 10) x 30 / 10 + 1, so 10 is 31.
    static uint32_t AxPriority(unsigned int priority);

    // Applies the dirty flags to the hardware, then follows the playback position and notices
    // the end; all with interrupts disabled.
    void Update();

    uint32_t GetDirtyFlags() const { return m_DirtyFlags; }
    // The hardware voice of channel 0 or 1, or null.
    HostAxVoice* GetHardwareVoice(unsigned int channel) const { return channel < 2 ? m_pVoices[channel] : nullptr; }

    // The mixing rate the voices convert their sample rates to (set by the sound system).
    static float s_HardwarePlaybackRate;
    static float s_MasterAuxGains[2];
    static ref<IOrvMemoryObject> s_xIOrvMemoryObject_SilentBuffer;

private:
    unsigned int Channels();
    bool CaptureVoices_Di();
    void StartVoices_Di();
    void FreeVoices_Di();
    bool HaveVoices_Di() const { return m_pVoices[0] || m_pVoices[1]; }
    bool AreVoicesPlaying_Di();
    void SetVoicePosition_Di();
    void SetVoicePitch_Di();
    void SetVoiceVolumes_Di();
    float Ratio();

    uint32_t m_DirtyFlags = 0;
    unsigned int m_Priority = kMaxPriority;
    bool m_Playing = false;
    float m_Pan = 0.0f;
    float m_Volume = 1.0f;
    float m_Trim = 1.0f;
    float m_Pitch = 1.0f;
    bool m_Muted = false;
    unsigned int m_PlaybackPosition = 0;
    orvSoundAuxMode m_AuxModes[2] = {orvSoundAuxMode_None, orvSoundAuxMode_None};
    float m_AuxGains[2] = {0.0f, 0.0f};
    HostAxVoice* m_pVoices[2] = {nullptr, nullptr};
    ref<IOrvSoundHalPositionalGroup> m_xPositionalGroup;
    ref<orvSoundBufferGcn> m_xBuffer;
};

IOrvSoundHalVoice* orvSoundHalVoiceCreate(int allocator);
