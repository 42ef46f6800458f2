// Voices: each plays one sound buffer on one hardware voice per channel. This header holds the
// voice module's class-wide state and the calls the sound system makes into it; they act on the
// class-wide list of live voices.
#pragma once
#include <cstdint>

#include "orvSoundObject.h"

class IOrvSoundHalPositionalGroup;

class orvSoundVoiceGcn : public orvLinkedClass<orvSoundVoiceGcn> {
public:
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

    // Module start-up and shut-down, from the sound system's memory start-up and destruction.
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

    // The mixing rate the voices convert their sample rates to (set by the sound system).
    static float s_HardwarePlaybackRate;
    static float s_MasterAuxGains[2];

    bool IsPlaying() const { return m_Playing; }
    IOrvSoundHalPositionalGroup* GetPositionalGroup() const { return m_pPositionalGroup; }
    uint32_t GetDirtyFlags() const { return m_DirtyFlags; }

private:
    uint32_t m_DirtyFlags = 0;
    bool m_Playing = false;
    IOrvSoundHalPositionalGroup* m_pPositionalGroup = nullptr;
};
