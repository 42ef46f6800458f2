/*
 * Builds one tPoseAnimationConcrete from a scene-file chunk. LoadObject reads the header fields in
 * file order, finds the skeleton in the store, sizes the animation by the skeleton's joint count
 * and then walks the child chunks. ReadGroup is shared by both kinds of channel: the overloads of
 * NewArray and Put choose the array by the channel's type. The skeleton must already be in the
 * store when its animation is read.
 */
#include "tPoseAnimationLoader.h"

#include <cstdio>
#include <new>

#include "tChannelLoader.h"
#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tPoseAnimation.h"
#include "tSkeleton.h"

namespace {

void DropChannel(const char* animation, int joint) {
    // 16 bytes hold the text of every 32-bit int: a sign, ten digits and the terminator.
    char index[16];
    std::snprintf(index, sizeof index, "%d", joint);
    tDebug::Log(tDebug::DEBUG_WARNING) << "tPoseAnimationLoader - anim " << animation << ": dropping the channel of joint "
                                       << index << ", not a joint of its skeleton" << LOG_END;
}

// Where a group's channels go.
bool NewArray(tPoseAnimationConcrete* animation, tRotationChannel*) { return animation->NewRotationChannels(); }
bool NewArray(tPoseAnimationConcrete* animation, tVectorChannel*) { return animation->NewTranslationChannels(); }
void Put(tPoseAnimationConcrete* animation, int joint, tRotationChannel* channel) {
    animation->SetRotationChannel(joint, channel);
}
void Put(tPoseAnimationConcrete* animation, int joint, tVectorChannel* channel) {
    animation->SetTranslationChannel(joint, channel);
}

// The joint channels of one rotation or translation group, into a fresh array.
template <class Loader, class Channel>
void ReadGroup(tChunkFile* chunks, tPoseAnimationConcrete* animation, const char* name) {
    const uint32_t channels = chunks->GetFile()->GetDWord();
    // The null pointer is only a tag that selects the overload. When no array can be made the
    // group stays unread, and the caller's EndChunk closes it.
    if (!NewArray(animation, static_cast<Channel*>(nullptr))) return;
    for (uint32_t i = 0; i < channels && chunks->ChunksRemaining(); ++i) {
        chunks->BeginChunk();
        Loader loader;
        if (Channel* channel = loader.Load(chunks)) {
            const int joint = static_cast<int>(loader.index);
            // Both ends are tested because the cast to int can turn a very large index negative.
            if (joint < 0 || joint >= animation->GetNumJoint()) {
                DropChannel(name, joint);
                delete channel;
            } else {
                Put(animation, joint, channel);
            }
        }
        chunks->EndChunk();
    }
}

}  // namespace

tEntity* tPoseAnimationLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE], skeletonName[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    chunks->GetString(skeletonName);
    const int32_t frames = static_cast<int32_t>(file->GetDWord());
    const float rate = chunks->GetFloat();
    const uint32_t cyclic = file->GetDWord();

    tSafeEntityCaster<tSkeleton> isSkeleton;
    tSkeleton* skeleton = tSafeEntityCaster<tSkeleton>::As(store->Find(isSkeleton, tEntity::MakeUID(skeletonName)));
    // Without the skeleton there is no joint count to size the animation by, so the rest of the
    // chunk is left unread.
    if (!skeleton) {
        tDebug::Log(tDebug::DEBUG_MESSAGE) << "tPoseAnimationLoader - skipping anim because no skeleton: "
                                           << skeletonName << LOG_END;
        return nullptr;
    }
    tPoseAnimationConcrete* animation = new (std::nothrow) tPoseAnimationConcrete();
    if (!animation) return nullptr;
    animation->SetName(name);
    animation->SetNumFrames(frames);
    animation->SetFrameRate(rate);
    animation->SetCyclic(cyclic == 1 ? 1 : 0);
    // Must come before the child chunks: ReadGroup tests each joint index against this count.
    animation->SetNumJoint(skeleton->GetNumJoints());

    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == GROUP_ID) {
            const uint32_t type = file->GetDWord();
            if (type == ROTATION_GROUP || type == ROTATION_GROUP_ALT)
                ReadGroup<tRotationChannelLoader, tRotationChannel>(chunks, animation, name);
            else if (type == TRANSLATION_GROUP)
                ReadGroup<tVectorChannelLoader, tVectorChannel>(chunks, animation, name);
        } else if (id == MIRROR_ID) {
            char mirrorName[tChunkFile::STRING_BUFFER_SIZE];
            chunks->GetString(mirrorName);
            tPoseAnimationMirrored* mirrored = new (std::nothrow) tPoseAnimationMirrored(animation, skeleton);
            if (mirrored) {
                mirrored->SetName(mirrorName);
                // The mirror goes into the store here, while the animation under it is handed back
                // to the caller.
                store->Store(mirrored);
            }
        }
        chunks->EndChunk();
    }
    return animation;
}
