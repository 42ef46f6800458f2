// Aux effects: the processing attached to one of the sound system's two aux sends. The system
// accepts only orvSoundEffectGcn objects; this base processes nothing, and effect classes derive
// from it.
#pragma once
#include <cstdint>

#include "ax.h"
#include "orvSoundObject.h"

class IOrvSoundHalEffect : public IRefCount {
public:
    // The effect has been given its aux index.
    virtual void OnAttach() = 0;
    // Applies changed parameters; called by the once-per-frame service when they are marked.
    virtual void UpdateParameters() = 0;
    virtual void OnDetach() = 0;
    // The processing to register for the effect's aux bus, and its context word.
    virtual void GetAuxCallback(HostAxAuxCallback* callback, void** context) = 0;
};

class orvSoundEffectGcn : public IOrvSoundHalEffect, public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    enum : uint32_t {
        DIRTY_GAIN = 1,        // the gain changed: the voices' master aux gain follows
        DIRTY_PARAMETERS = 2,  // UpdateParameters is due
    };
    static constexpr unsigned int kDetached = 0xFFFFFFFFu;

    void OnAttach() override {}
    void UpdateParameters() override {}
    void OnDetach() override {}
    void GetAuxCallback(HostAxAuxCallback* callback, void** context) override {
        if (callback) *callback = nullptr;
        if (context) *context = nullptr;
    }

    unsigned int GetAuxIndex() const { return m_AuxIndex; }
    void SetAuxIndex(unsigned int aux) { m_AuxIndex = aux; }
    float GetLevel() const { return m_Level; }
    void SetLevel(float level) { m_Level = level; }
    // The system's aux gain, copied in.
    float GetGain() const { return m_Gain; }
    void SetGain(float gain) { m_Gain = gain; }
    // True when the effect processes its bus through a registered aux callback.
    bool FeedsHardwareAux() const { return m_FeedsHardwareAux != 0; }
    void SetFeedsHardwareAux(bool feeds) { m_FeedsHardwareAux = feeds ? 1 : 0; }
    uint32_t GetDirtyFlags() const { return m_DirtyFlags; }
    void SetDirtyFlags(uint32_t flags) { m_DirtyFlags = flags; }
    void MarkDirty(uint32_t flags) { m_DirtyFlags |= flags; }

protected:
    unsigned int m_AuxIndex = kDetached;
    float m_Level = 1.0f;
    float m_Gain = 0.0f;
    uint8_t m_FeedsHardwareAux = 0;
    uint32_t m_DirtyFlags = 0;
};
