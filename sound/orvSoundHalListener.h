// The listener of the software 3D sound: one object with a position, velocity and orientation,
// against which every positional group's volume, pan, front-back and pitch factors are computed
// once per frame.
#pragma once
#include <cstdint>

#include "orvSoundHalPositionalGroup.h"
#include "orvSoundObject.h"

class IOrvSoundHalListener : public IRefCount {
public:
    // Setters copy the values; they take effect at the next frame's pass.
    virtual void SetPosition(orvSoundVector* position) = 0;
    virtual void GetPosition(orvSoundVector* position) = 0;
    virtual void SetVelocity(orvSoundVector* velocity) = 0;  // units per second
    virtual void GetVelocity(orvSoundVector* velocity) = 0;
    virtual void SetOrientation(orvSoundVector* front, orvSoundVector* top) = 0;
    virtual void GetOrientation(orvSoundVector* front, orvSoundVector* top) = 0;
    virtual void SetDistanceFactor(float factor) = 0;
    virtual float GetDistanceFactor() = 0;
    virtual void SetDopplerFactor(float factor) = 0;
    virtual float GetDopplerFactor() = 0;
    virtual void SetRollOffFactor(float factor) = 0;
    virtual float GetRollOffFactor() = 0;
    virtual void SetEnvEffectsEnabled(bool enabled) = 0;
    virtual bool GetEnvEffectsEnabled() = 0;
    virtual void SetEnvironmentAuxSend(unsigned int aux) = 0;
    virtual unsigned int GetEnvironmentAuxSend() = 0;
};

// The computations use d = listener position - source position; where a direction they need is
// undefined (the source at the listener, a zero vector, a cone without width, no minimum
// distance) they take the values of a source at the listener: factor 1, pan 0, front-back 0.
class orvSoundHalListener final : public IOrvSoundHalListener, public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    void SetPosition(orvSoundVector* position) override;
    void GetPosition(orvSoundVector* position) override;
    void SetVelocity(orvSoundVector* velocity) override;
    void GetVelocity(orvSoundVector* velocity) override;
    void SetOrientation(orvSoundVector* front, orvSoundVector* top) override;
    void GetOrientation(orvSoundVector* front, orvSoundVector* top) override;
    void SetDistanceFactor(float factor) override { m_DistanceFactor = factor; }
    float GetDistanceFactor() override { return m_DistanceFactor; }
    void SetDopplerFactor(float factor) override { m_DopplerFactor = factor; }
    float GetDopplerFactor() override { return m_DopplerFactor; }
    void SetRollOffFactor(float factor) override { m_RollOffFactor = factor; }
    float GetRollOffFactor() override { return m_RollOffFactor; }
    void SetEnvEffectsEnabled(bool enabled) override { m_EnvEffectsEnabled = enabled; }
    bool GetEnvEffectsEnabled() override { return m_EnvEffectsEnabled; }
    void SetEnvironmentAuxSend(unsigned int aux) override { m_EnvironmentAuxSend = aux; }
    unsigned int GetEnvironmentAuxSend() override { return m_EnvironmentAuxSend; }

    // Creates the listener in `allocator` and holds it; from the sound system's start-up.
    static bool Initialize(int allocator);
    // Releases it; from the sound system's destruction.
    static void Terminate();
    // The listener, no reference added; null outside the sound system's life.
    static orvSoundHalListener* GetInstance() { return s_pTheOrvSoundSoftwareListener; }
    // The once-per-frame pass: every positional group's outputs, then its voices are told.
    static void UpdatePositionalSettings();

    // Set by the sound system's output mode: surround output lets sources behind be told apart.
    void SetSupportSurround(bool support) { m_SupportSurround = support; }
    bool GetSupportSurround() const { return m_SupportSurround; }

    // All outputs of one group: volume, pan and front-back factors, the Doppler pitch factor
    // (speed of sound 345) and the aux send (the environment's when its effects are on, else none).
    void CalculatePositionalInformation(orvSoundHalPositionalInformation* info);
    // Cone factor x distance factor x rear factor.
    float CalculatePositionalVolumeFactor(const orvSoundHalPositionalInformation* info);
    // Pan from -1 (left) to 1 (right); front-back from -1 (behind) to 1, 0 without surround.
    void CalculatePositionalPanFactor(const orvSoundHalPositionalInformation* info, float* pan, float* frontBack);

    static orvSoundHalListener* s_pTheOrvSoundSoftwareListener;

private:
    orvSoundVector m_Position = {0.0f, 0.0f, 0.0f};
    orvSoundVector m_Velocity = {0.0f, 0.0f, 0.0f};
    orvSoundVector m_Front = {0.0f, 0.0f, 1.0f};
    orvSoundVector m_Top = {0.0f, 1.0f, 0.0f};
    float m_DistanceFactor = 1.0f;
    float m_DopplerFactor = 1.0f;
    float m_RollOffFactor = 1.0f;
    bool m_SupportSurround = false;
    bool m_EnvEffectsEnabled = false;
    unsigned int m_EnvironmentAuxSend = 0xFFFFFFFFu;
};
