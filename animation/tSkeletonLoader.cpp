/*
 * Builds a skeleton from one chunk and returns it only when its hierarchy can be computed in a
 * single forward pass. LoadObject checks the declared count against the bytes left, allocates the
 * joints, then lets ReadJoint fill one per joint chunk. Problems with count or parents are
 * collected during the loop and judged after it, so each opened chunk is still closed. The rest
 * matrices are computed last, once the parents are known to be in order.
 */
#include "tSkeletonLoader.h"

#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tSkeleton.h"

namespace {

typedef OrvanicMathLibrary::Matrix Matrix;

// The fewest bytes a joint chunk takes: its header, an empty name, six words and the matrix.
constexpr unsigned int kSmallestJointChunk = tChunkFile::HEADER_SIZE + 1 + 6 * 4 + 16 * 4;

void Skip(const char* name, const char* because) {
    tDebug::Log(tDebug::DEBUG_MESSAGE) << "tSkeletonLoader - skipping skeleton: " << name << because << LOG_END;
}

// Fills joint `index` from the current joint chunk; false when its parent is not a joint above it.
bool ReadJoint(tChunkFile* chunks, tSkeleton* skeleton, int index, const char* skeletonName) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    const int32_t parent = static_cast<int32_t>(file->GetDWord());
    const uint32_t word = file->GetDWord();
    // Four words are read and dropped to bring the file position to the matrix.
    for (int i = 0; i < 4; ++i) file->GetDWord();
    Matrix rest;
    for (float& element : rest.m) element = chunks->GetFloat();
    skeleton->SetJoint(index, tEntity::MakeUID(name), parent, word, rest);
    // The root's parent is not checked. For joint 3 only parents 0, 1 and 2 pass; 3 itself or -1
    // fails. Leaving here with sub-chunks unread is fine, since the caller ends the joint chunk.
    if (index > 0 && (parent < 0 || parent >= index)) return false;

    tSkeleton::Joint& joint = skeleton->GetJoint(index);
    while (chunks->ChunksRemaining()) {
        switch (chunks->BeginChunk()) {
            case tSkeletonLoader::MIRROR_ID: {
                const int32_t mirror = static_cast<int32_t>(file->GetDWord());
                joint.mirrorJoint = mirror;
                // Compared with the full joint count, not with this joint's index, because a
                // mirror may be a joint that is read later. The value -1 is kept and means no
                // mirror.
                if (mirror < -1 || mirror >= skeleton->GetNumJoints()) {
                    tDebug::Log(tDebug::DEBUG_WARNING) << "tSkeletonLoader - skeleton " << skeletonName << ": joint "
                                                       << name << " mirrors onto no joint; it mirrors onto itself" << LOG_END;
                    joint.mirrorJoint = index;
                }
                // Read even when the mirror index was replaced, so the factors from the file then
                // apply to the joint's own animation.
                for (float& factor : joint.mirrorFactors) factor = chunks->GetFloat();
                break;
            }
            case tSkeletonLoader::LOCK_ID:
                joint.translationLocked = file->GetDWord() != 0;
                break;
            default:
                break;
        }
        chunks->EndChunk();
    }
    return true;
}

}  // namespace

tEntity* tSkeletonLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    const int32_t count = static_cast<int32_t>(file->GetDWord());
    if (count < 1) {
        Skip(name, " because nJoints < 1");
        return nullptr;
    }
    // The joint chunks must fit in the chunk: a count they cannot fill is never allocated.
    const uint32_t below = chunks->GetCurrentChunkLength() - chunks->GetCurrentDataLength();
    // Dividing the bytes left avoids the overflow that multiplying a huge count could cause. With
    // 10 times the smallest chunk left, a count of 10 passes and 11 is refused. Passing does not
    // prove that the chunks exist, so they are counted below.
    if (static_cast<uint32_t>(count) > below / kSmallestJointChunk) {
        Skip(name, " because it has fewer joint chunks than nJoints");
        return nullptr;
    }
    tSkeleton* skeleton = new (std::nothrow) tSkeleton();
    if (!skeleton) return nullptr;
    skeleton->SetName(name);
    if (!skeleton->SetNumJoints(count)) {
        skeleton->Release();
        return nullptr;
    }

    int joints = 0;
    bool parentsSound = true, extraWarned = false;
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == JOINT_ID) {
            if (joints < count) {
                // ReadJoint stands on the left of && so that it still runs after an earlier joint
                // failed; the other way round, later joints would stay unread.
                parentsSound = ReadJoint(chunks, skeleton, joints, name) && parentsSound;
                ++joints;
            } else if (!extraWarned) {
                tDebug::Log(tDebug::DEBUG_WARNING) << "tSkeletonLoader - skeleton " << name
                                                   << ": ignoring joint chunks beyond nJoints" << LOG_END;
                extraWarned = true;
            }
        }
        chunks->EndChunk();
    }
    // Too few joints is reported ahead of a bad parent when both apply.
    const char* fault = joints < count ? " because it has fewer joint chunks than nJoints"
                        : !parentsSound ? " because a joint's parent does not precede it"
                                        : nullptr;
    if (fault) {
        Skip(name, fault);
        skeleton->Release();
        return nullptr;
    }
    skeleton->ComputeRestMatrices();
    return skeleton;
}
