// The sound system: the one object that owns the sound library. It starts and stops the audio
// libraries, owns the audio-RAM block with its root memory region, the staging buffers and the
// pools of buffer operations, the two aux sends with their effects and gains and the output mode,
// and drives the rest of the library through Service (every update) and ServiceOncePerFrame.
#pragma once
#include <cstdint>

#include "orvSoundEffectGcn.h"
#include "orvSoundHalMemoryRegion.h"
#include "orvSoundObject.h"

enum orvSoundOutputMode : int32_t {
    orvSoundOutputMode_Mono = 0,
    orvSoundOutputMode_Stereo = 1,
    orvSoundOutputMode_Surround = 2,
};

class IOrvSoundHalSystem : public IRefCount {
public:
    struct Stats {
        unsigned int buffers;
        unsigned int voices;  // without a positional group
        unsigned int voicesPlaying;
        unsigned int positionalVoices;
        unsigned int positionalVoicesPlaying;
        unsigned int bufferBytes;
        unsigned int reserved;  // 0
        unsigned int freeAudioRamBytes;  // of the root region and every region below it
    };

    // Takes audioRamBytes of audio RAM for the root region, sets the number of aux sends and the
    // mixing rate, and makes the voice module, the pools and the staging buffers. Called once.
    virtual void InitializeMemory(unsigned int audioRamBytes, unsigned int numAuxSends, unsigned int sampleRate) = 0;
    // No reference added; null when audio RAM could not be had.
    virtual IOrvSoundHalMemoryRegion* GetRootMemoryRegion() = 0;
    virtual unsigned int GetNumAuxSends() = 0;
    // Aux indices are 0 and 1; setters ignore others, getters give null or 0 for them.
    virtual void SetAuxEffect(unsigned int aux, IOrvSoundHalEffect* effect) = 0;
    virtual IOrvSoundHalEffect* GetAuxEffect(unsigned int aux) = 0;  // no reference added
    virtual void SetAuxGain(unsigned int aux, float gain) = 0;
    virtual float GetAuxGain(unsigned int aux) = 0;
    // Also changes the console's sound setting.
    virtual void SetOutputMode(orvSoundOutputMode mode) = 0;
    virtual orvSoundOutputMode GetOutputMode() = 0;
    virtual void Service() = 0;
    virtual void ServiceOncePerFrame() = 0;
    // Always null.
    virtual IRefCount* GetReferenceClock() = 0;
    virtual void GetStats(Stats* stats) = 0;
};

class orvSoundHalSystem final : public IOrvSoundHalSystem, public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    orvSoundHalSystem();
    ~orvSoundHalSystem() override;

    void InitializeMemory(unsigned int audioRamBytes, unsigned int numAuxSends, unsigned int sampleRate) override;
    IOrvSoundHalMemoryRegion* GetRootMemoryRegion() override;
    unsigned int GetNumAuxSends() override { return m_NumAuxSends; }
    void SetAuxEffect(unsigned int aux, IOrvSoundHalEffect* effect) override;
    IOrvSoundHalEffect* GetAuxEffect(unsigned int aux) override;
    void SetAuxGain(unsigned int aux, float gain) override;
    float GetAuxGain(unsigned int aux) override;
    void SetOutputMode(orvSoundOutputMode mode) override { SetOutputMode(mode, true); }
    orvSoundOutputMode GetOutputMode() override { return m_OutputMode; }
    void Service() override;
    void ServiceOncePerFrame() override;
    IRefCount* GetReferenceClock() override { return nullptr; }
    void GetStats(Stats* stats) override;

    // Stores the mode; with applyToConsole the console's setting becomes mono (0) or stereo (1,
    // also for surround). The listener and every voice's mix follow.
    void SetOutputMode(orvSoundOutputMode mode, bool applyToConsole);
    // Hands changed aux gains to the voices and changed parameters to the effects.
    void UpdateEffects();

    bool IsMemoryInitialized() const { return m_MemoryInitialized; }

    static orvSoundHalSystem* s_pTheSoundSystem;

private:
    unsigned int m_NumAuxSends = 0;
    float m_AuxGains[2] = {0.0f, 0.0f};
    uint32_t m_AudioRamHandle = 0;
    orvSoundOutputMode m_OutputMode = orvSoundOutputMode_Stereo;
    unsigned int m_LastServiceTime;
    ref<orvSoundEffectGcn> m_xAuxEffects[2];
    bool m_MemoryInitialized = false;
};

// Creates and starts the system in `allocator` (it holds one reference to itself); nothing is
// started when the allocation fails.
void orvSoundHalSystemInitialize(int allocator);
// The system, or null.
IOrvSoundHalSystem* orvSoundHalSystemGet();
// Waits for every queued buffer operation, servicing the file system and the sound system, then
// releases the system.
void orvSoundHalSystemTerminate();
// Prints nothing.
void orvSoundPrintBanner();
