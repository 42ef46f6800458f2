// A visibility switch of one scene-graph node: the state at frame 0 and the frames at which it
// toggles.
#pragma once
#include <cstdint>

class tVisibilityChannel {
public:
    // Node UID 0, visible, no toggle frames.
    tVisibilityChannel() = default;
    virtual ~tVisibilityChannel();
    tVisibilityChannel(const tVisibilityChannel&) = delete;
    tVisibilityChannel& operator=(const tVisibilityChannel&) = delete;

    void SetNodeUID(uint64_t uid) { nodeUID = uid; }
    uint64_t GetNodeUID() const { return nodeUID; }
    // Visible (1) for any value other than 0.
    void SetStartState(short state) { startState = state != 0 ? 1 : 0; }
    uint8_t GetStartState() const { return startState; }
    // Room for n toggle frames, all 0; the earlier frames go. When the memory cannot be had the
    // channel has none.
    void SetNumFrames(unsigned int n);
    unsigned int GetNumFrames() const { return numFrames; }
    // An index outside the frames is ignored (0 is read).
    void SetFrameData(unsigned int index, unsigned int frame);
    unsigned int GetFrameData(unsigned int index) const;

private:
    uint64_t nodeUID = 0;
    uint8_t startState = 1;
    unsigned int numFrames = 0;
    uint32_t* frames = nullptr;
};
