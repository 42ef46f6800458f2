// Recording stand-ins for what the input manager calls in the front end, sound, presentation,
// and shell. Every call is logged in order; the answers come from the fields. The engine is the
// real one, over the device test double, whose calls go to the same log, with the console's own
// display, whose swaps show in the host video interface's log.
#pragma once
#include <string>
#include <vector>

#include "BFlwGameFlow.h"
#include "orvMovie.h"

class gcDisplay;

class FEMenuBase {
public:
    explicit FEMenuBase(const char* name) : name(name) {}
    std::string name;
};

// A movie player that logs the calls the input manager makes ("MoviePlayer::Pause", "::Play").
class RecordingMoviePlayer final : public IOrvMovieScreenPlayer {
public:
    void AddRef() override {}
    void Release() override {}
    void Load(const char*) override {}
    void Eject() override {}
    void Play() override;
    void Pause() override;
    void Stop() override {}
    bool Seek(double) override { return false; }
    PlayerState GetPlayerState() override { return STATE_EMPTY; }
    double GetCurrentPosition() override { return 0.0; }
    void SetAudioPan(float) override {}
    float GetAudioPan() override { return 0.0f; }
    void SetAudioVolume(float) override {}
    float GetAudioVolume() override { return 0.0f; }
    void RegisterEventCallback(IOrvMoviePlayerCallback*) override {}
    void UnregisterEventCallback() override {}
    void SetVideoAutoClear(bool) override {}
    unsigned int GetFrameRate() override { return 0; }
    unsigned int GetBitRate() override { return 0; }
    void Init() override {}
    bool GetVideoOrigin(short*, short*) override { return false; }
    bool SetVideoOrigin(short, short) override { return false; }
    bool GetRectangle(MPRectangle*) override { return false; }
    bool SetRectangle(MPRectangle*) override { return false; }
    void Render() override {}
};

struct InputNeighbours {
    std::vector<std::string> calls;

    // Answers.
    bool haveGameFlow = true;
    BFlwGameFlowState flowState = FLOW_STATE_FRONT_END;
    bool inStartup = false;
    int gameMode = 0;  // 0 story, 1 arcade
    bool haveHud = true;
    bool gamePlaying = false;
    int worldId = 3;
    bool haveWorld = true;
    bool worldPlaying = false;
    unsigned char playerEntryFlag[4] = {};
    int worldStateValue = 0;
    bool haveSelector = true;
    float hudTriggerValue = -1.0f;  // the last value given to the HUD
    int selection = -1;             // the text selector's current selection

    // Puts every answer back, empties the log, and clears the overlay, movie and reset state.
    void Reset();
    // Starts the engine's platform and render context over the device double (once a process),
    // with a console display.
    void StartEngine();
    // The console display of the started engine, or null.
    static gcDisplay* Display();
    // The logged calls that start with prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
    int Count(const std::string& call) const;
};

extern InputNeighbours g_Neighbours;
