// A multi-controller plays several frame controllers (its tracks) on one millisecond clock, each
// track inside its own window of frames: a track starts from its frame 0 when the clock enters
// its window, advances with the clock while inside and gets the part of a step that reaches the
// window's end.
//
// Multi-controller chunk 0x48A0: name, u32 version, f32 frame count, f32 frame rate, u32 track
// count, then sub-chunks 0x48A1 (u32 n, n records) and 0x48A2 (one record); a record is the
// controller's name, f32 window start, f32 window end, f32 (kept, not used). Records fill the
// tracks in file order; records past the track count are dropped.
#pragma once
#include <cstdint>

#include "tFileHandler.h"
#include "tFrameController.h"

class tMultiController : public tFrameController {
public:
    struct Window {
        float start = 0.0f;  // frames
        float end = 0.0f;
        float extra = 0.0f;  // read from the file, not used
    };

    // numTracks empty tracks (none when the memory cannot be had); clock 0, rate 1, cyclic.
    tMultiController(int numTracks, float numFrames);
    // Releases every track.
    ~tMultiController() override;
    tMultiController(const tMultiController&) = delete;
    tMultiController& operator=(const tMultiController&) = delete;

    // Collects ms x relative speed into the pending time and moves the clock by the whole pending
    // time (so a second Advance before Update adds the first step again); then Update when asked.
    void Advance(float milliseconds, bool update) override;
    void SetRelativeSpeed(float speed) override { relativeSpeed = speed; }
    float GetRelativeSpeed() const override { return relativeSpeed; }
    // clock x frame rate / 1000.
    float GetFrame() const override;
    // Jumps the clock. Frame 0 restarts the tracks whose window starts at 0; another frame is
    // given to every track as it is (and warns, once in the program's run).
    void SetFrame(float frame) override;
    // Passed to every track.
    void SetFrameRange(float start, float end) override;
    // Null: multi-controllers are copied by their users.
    tFrameController* Clone() override { return nullptr; }
    void Update() override;

    // Null for an index past the tracks; no reference added.
    tFrameController* GetTrack(unsigned int index) const;
    // Holds a reference on the new controller and releases the old; ignored past the tracks.
    void SetTrack(unsigned int index, tFrameController* controller);
    // Null past the tracks.
    Window* GetWindow(unsigned int index) { return index < numTracks ? &windows[index] : nullptr; }

    // Read and written by the game directly.
    float pendingTime = 0.0f;  // ms, speed applied
    float numFrames;
    float previousClock = 0.0f;  // ms; -1 right after a wrap
    float clock = 0.0f;          // ms since the sequence's start
    float frameRate = 1.0f;
    float relativeSpeed = 1.0f;
    uint8_t cyclic = 1;
    unsigned int numTracks = 0;

private:
    Window* windows = nullptr;
    tFrameController** tracks = nullptr;
};

class tMultiControllerLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int CHUNK_ID = 0x48A0;
    static constexpr unsigned int TRACK_LIST = 0x48A1;
    static constexpr unsigned int TRACK = 0x48A2;
    // More tracks than this are refused (the file's count is cut to it, with a warning).
    static constexpr unsigned int MAX_TRACKS = 1024;

    tMultiControllerLoader() : tSimpleChunkHandler(CHUNK_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
