// Reads pose animations from scene-file chunk 0x4700: the name, a version, the skeleton's name
// (looked up in the store being loaded), the frame count, the frame rate and the cyclic word
// (exactly 1 means cyclic), then in any order channel groups 0x4201 and mirrors 0x4703.
//
// A group of type 0 or 3 holds rotation channels, of type 1 translation channels, each in a
// joint-channel chunk 0x4702 that carries its joint index; a later group of a kind replaces the
// earlier one. Groups of other types are skipped unread, and a joint channel whose index is not a
// joint of the skeleton is dropped with a warning. A mirror names a mirrored animation over this
// one, stored at once.
#pragma once

#include "tFileHandler.h"

class tPoseAnimationLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int ANIMATION_ID = 0x4700;
    static constexpr unsigned int GROUP_ID = 0x4201;
    static constexpr unsigned int JOINT_CHANNEL_ID = 0x4702;
    static constexpr unsigned int MIRROR_ID = 0x4703;
    // Channel group types.
    static constexpr unsigned int ROTATION_GROUP = 0;
    static constexpr unsigned int TRANSLATION_GROUP = 1;
    static constexpr unsigned int ROTATION_GROUP_ALT = 3;

    tPoseAnimationLoader() : tSimpleChunkHandler(ANIMATION_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
