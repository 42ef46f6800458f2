// The listener of the software 3D sound: one object with a position, velocity and orientation,
// against which every positional group's volume, pan and pitch are computed once per frame.
#pragma once
#include <cstdint>

#include "orvSoundObject.h"

class IOrvSoundHalListener : public IRefCount {};

class orvSoundHalListener final : public IOrvSoundHalListener, public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    // Creates the listener in `allocator` and holds it; from the sound system's start-up.
    static bool Initialize(int allocator);
    // Releases it; from the sound system's destruction.
    static void Terminate();
    // The listener, no reference added; null outside the sound system's life.
    static orvSoundHalListener* GetInstance() { return s_pTheOrvSoundSoftwareListener; }
    // The once-per-frame pass over the positional groups; from ServiceOncePerFrame. There are
    // no positional groups yet, so it has nothing to compute.
    static void UpdatePositionalSettings();

    // Set by the sound system's output mode: surround output lets sources behind be told apart.
    void SetSupportSurround(bool support) { m_SupportSurround = support; }
    bool GetSupportSurround() const { return m_SupportSurround; }

    static orvSoundHalListener* s_pTheOrvSoundSoftwareListener;

private:
    bool m_SupportSurround = false;
};
