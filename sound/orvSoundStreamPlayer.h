// Stream players: play sound data of any length from a data source through a fixed ring buffer in
// audio RAM. The voice loops over the ring while the player refills what has been played, half a
// ring or more at a time; when the data ends, silence is written behind it, and once the playback
// has passed the end the source is let go and the player stops.
#pragma once
#include <cstdint>

#include "IOrvSoundPlayer.h"
#include "orvSoundBufferGcn.h"
#include "orvSoundHalMemoryRegion.h"
#include "orvSoundStateCallbacks.h"
#include "orvString.h"

class IOrvSoundStreamPlayer : public IOrvSoundPlayer {
public:
    enum State : int32_t {
        STATE_NO_SOURCE = 0,
        STATE_FILLING = 1,         // filling, not asked to play
        STATE_PLAY_REQUESTED = 2,  // filling, play asked for
        STATE_PLAYING = 3,
        STATE_STOPPED = 4,  // ring filled, ready to play
    };

    // Keeps the ring's size (in `unit`), the region it is taken from (null: the sound system's
    // root region) and its name; the ring is made for the format of the first source that is
    // ready. Initialize makes it at once for `format`.
    virtual void Initialize(IOrvSoundHalAudioFormat* format, unsigned int size, IOrvSoundHalAudioFormat::SizeType unit,
                            IOrvSoundHalMemoryRegion* region, const char* name) = 0;
    virtual void InitializeAsync(unsigned int size, IOrvSoundHalAudioFormat::SizeType unit,
                                 IOrvSoundHalMemoryRegion* region, const char* name) = 0;
    // The ring's format; null without a ring. No reference added.
    virtual IOrvSoundHalAudioFormat* GetFormat() = 0;
    // Stops, forgets what was loaded and starts filling the ring from its start with the new
    // source (state 1); null leaves no source (state 0).
    virtual void SetDataSource(IOrvSoundHalDataSource* source) = 0;
    virtual IOrvSoundHalDataSource* GetDataSource() = 0;  // no reference added
    virtual void RegisterStateCallback(orvSoundStateCallback callback, void* user) = 0;
    virtual void UnRegisterStateCallback(orvSoundStateCallback callback, void* user) = 0;
    virtual State GetState() = 0;
};

// There is no underrun detection: when the loads fall behind the playback the voice plays what
// the ring held before. Underruns are only counted, for debugging.
class orvSoundStreamPlayer final : public IOrvSoundStreamPlayer,
                                   public IOrvSoundHalBufferLoadCallback,
                                   public IOrvSoundHalBufferClearCallback,
                                   public orvSoundUpdatableObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    orvSoundStreamPlayer();
    ~orvSoundStreamPlayer() override;
    // True when the voice, the callback list and the name could be made.
    bool IsComplete() const { return m_xVoice && m_HasCallbackList && m_xName; }

    void Play() override;
    void Stop() override;
    bool IsPlaying() override { return m_State == STATE_PLAY_REQUESTED || m_State == STATE_PLAYING; }
    void SetPriority(unsigned int priority) override { m_xVoice->SetPriority(priority); }
    unsigned int GetPriority() override { return m_xVoice->GetPriority(); }
    void SetMuted(bool muted) override { m_xVoice->SetMuted(muted); }
    bool GetMuted() override { return m_xVoice->GetMuted(); }
    void SetVolume(float volume) override { m_xVoice->SetVolume(volume); }
    float GetVolume() override { return m_xVoice->GetVolume(); }
    void SetTrim(float trim) override { m_xVoice->SetTrim(trim); }
    float GetTrim() override { return m_xVoice->GetTrim(); }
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
    // The samples played of what was loaded since the source was set: grows across the ring's
    // wraps and stops at the data's end; 0 without a ring.
    unsigned int GetPlaybackTimeInSamples() override;

    void Initialize(IOrvSoundHalAudioFormat* format, unsigned int size, IOrvSoundHalAudioFormat::SizeType unit,
                    IOrvSoundHalMemoryRegion* region, const char* name) override;
    void InitializeAsync(unsigned int size, IOrvSoundHalAudioFormat::SizeType unit, IOrvSoundHalMemoryRegion* region,
                         const char* name) override;
    IOrvSoundHalAudioFormat* GetFormat() override;
    void SetDataSource(IOrvSoundHalDataSource* source) override;
    IOrvSoundHalDataSource* GetDataSource() override { return m_xSource.Get(); }
    void RegisterStateCallback(orvSoundStateCallback callback, void* user) override;
    void UnRegisterStateCallback(orvSoundStateCallback callback, void* user) override;
    State GetState() override { return m_State; }

    // Each service: makes the ring once the source is ready, refills it, and moves on from
    // filling once it is full.
    void Update(unsigned int elapsedMilliseconds) override;
    void OnBufferLoadComplete(unsigned int frames) override;
    void OnBufferClearComplete() override { m_ClearInFlight = false; }

    IOrvSoundHalVoice* GetVoice() { return m_xVoice.Get(); }
    // The ring (no reference added), null when there is none.
    IOrvSoundHalBuffer* GetRing() { return m_xVoice->GetBuffer(); }
    // Where the next data goes, in frames from the ring's start.
    unsigned int GetWritePosition() const { return m_WritePosition; }
    // Frames of the load in flight (0: none).
    unsigned int GetFramesInFlight() const { return m_FramesInFlight; }
    bool IsFull() const { return m_Full; }
    bool IsClearInFlight() const { return m_ClearInFlight; }
    // -1 while the source has data, then the frames of silence still to write.
    int32_t GetEndCountdown() const { return m_EndCountdown; }
    unsigned int GetLoadedFrames() const { return m_LoadedFrames; }
    // Times the playback went past the data written ahead of it (debug statistic).
    unsigned int GetUnderrunCount() const { return m_Underruns; }

private:
    void SetState(State state);
    void AllocateResources(IOrvSoundHalAudioFormat* format);
    // The ring's size and the playback position, in frames; false without a ring.
    bool RingPlayback(unsigned int* size, unsigned int* play);
    void Refill();
    // Follows the playback against the frames written, for the underrun count.
    void TrackPlayback();

    State m_State = STATE_NO_SOURCE;
    unsigned int m_WritePosition = 0;
    bool m_Full = false;
    unsigned int m_FramesInFlight = 0;
    unsigned int m_LoadedFrames = 0;
    int32_t m_EndCountdown = -1;
    unsigned int m_RingSize = 0;
    bool m_ResourcesAllocated = false;
    bool m_ClearInFlight = false;
    IOrvSoundHalAudioFormat::SizeType m_RingSizeUnit = IOrvSoundHalAudioFormat::SIZE_MILLISECONDS;
    ref<IOrvSoundHalMemoryRegion> m_xRegion;
    ref<IOrvSoundHalDataSource> m_xSource;
    ref<IOrvSoundHalVoice> m_xVoice;
    orvSoundStateCallbacks m_Callbacks;
    bool m_HasCallbackList = false;
    ref<IOrvString> m_xName;

    // Frames written since the source was set (loaded or silence), for the playback time; with
    // the frames the playback has passed and its position last seen, for the underrun count.
    uint64_t m_PlayedFrames = 0;
    uint64_t m_WrittenFrames = 0;
    unsigned int m_LastPlay = 0;
    bool m_InUnderrun = false;
    unsigned int m_Underruns = 0;
};

// Null also when the player's voice, callback list or name cannot be made.
IOrvSoundStreamPlayer* orvSoundStreamPlayerCreate(int allocator);
