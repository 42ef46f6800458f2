// Tuning values of the platform layer that several subsystems consult.
#pragma once

#include "guSingleton.h"

class BPltConfig : public guSingleton<BPltConfig> {
public:
    BPltConfig();
    ~BPltConfig() override {}
    void Initialize() override {}
    void Reset() override {}
    // The configuration lives for the whole program.
    void Terminate() override {}

    // The rule engine waits the movement delay times this factor before the first auto-repeat
    // of a held direction (3.0).
    float GetFirstRepeatFactor() const { return m_FirstRepeatFactor; }
    // The playframe gathers the rows of a line clear for its effects (on).
    bool GetLineClearEffects() const { return m_LineClearEffects; }
    // The one-player world applies the music choice and restarts the music on a restart, with
    // the background music picked among indices 1 to 12 (on).
    bool GetRandomMusic() const { return m_RandomMusic; }

private:
    float m_FirstRepeatFactor;
    bool m_LineClearEffects;
    bool m_RandomMusic;
};
