// Reads skeletons from scene-file chunk 0x4500: the name, a version, the joint count, then one
// joint chunk 0x4501 per joint in joint order (with optional mirror 0x4503 and translation-lock
// 0x4504 sub-chunks). Other sub-chunks are skipped.
//
// A skeleton is kept only when it is sound: at least one joint, as many joint chunks as joints
// (more are ignored with a warning), and every joint but the first with a parent of a smaller
// index, so poses never read a parent they have not computed. A mirror joint outside -1 .. count
// - 1 becomes the joint itself.
#pragma once

#include "tFileHandler.h"

class tSkeletonLoader : public tSimpleChunkHandler {
public:
    static constexpr unsigned int SKELETON_ID = 0x4500;
    static constexpr unsigned int JOINT_ID = 0x4501;
    static constexpr unsigned int MIRROR_ID = 0x4503;
    static constexpr unsigned int LOCK_ID = 0x4504;

    tSkeletonLoader() : tSimpleChunkHandler(SKELETON_ID) {}
    tEntity* LoadObject(tChunkFile* file, tEntityStore* store) override;
};
