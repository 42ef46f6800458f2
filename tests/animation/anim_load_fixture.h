// Test stand-ins around the animation loaders for loads through the load manager (tests and the
// fuzz target fuzz_anim_chunks): a channel set, an animation holding channels of every kind read
// by the channel loaders from a chunk of a test id; a controller that samples every channel of a
// set at its frame; and a frame-controller handler for two test types (anim_scene_fixture.h),
// which the default frame-controller loader gets through the animation layer's handler hook.
#pragma once
#include <cmath>
#include <new>
#include <vector>

#include "anim_scene_fixture.h"
#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "tChannelLoader.h"
#include "tChunkFile.h"
#include "tFile.h"
#include "tLoadManager.h"
#include "tM3DFileHandler.h"
#include "tPose.h"
#include "tPoseAnimation.h"
#include "tPoseAnimationController.h"
#include "tSimpleFrameController.h"
#include "tSkeleton.h"

namespace anim_load {

// Channels of every kind behind one frame count, rate and cyclic flag; owns them.
struct ChannelSet final : tAnimation {
    ~ChannelSet() override {
        for (tVectorChannel* c : vectors) delete c;
        for (tRotationChannel* c : rotations) delete c;
        for (tColourChannel* c : colours) delete c;
        for (tEntityChannel* c : entities) delete c;
    }
    std::vector<tVectorChannel*> vectors;
    std::vector<tRotationChannel*> rotations;
    std::vector<tColourChannel*> colours;
    std::vector<tEntityChannel*> entities;
};

// Reads a channel set (anim_scene::kChannelSetChunk); sub-chunks the channel loaders refuse are
// left out.
class ChannelSetLoader final : public tSimpleChunkHandler {
public:
    ChannelSetLoader() : tSimpleChunkHandler(anim_scene::kChannelSetChunk) {}
    tEntity* LoadObject(tChunkFile* chunks, tEntityStore* store) override {
        char name[tChunkFile::STRING_BUFFER_SIZE];
        chunks->GetString(name);
        ChannelSet* set = new ChannelSet();
        set->SetName(name);
        set->SetNumFrames(static_cast<int32_t>(chunks->GetFile()->GetDWord()));
        set->SetFrameRate(chunks->GetFloat());
        set->SetCyclic(chunks->GetFile()->GetDWord() == 1 ? 1 : 0);
        const bool temporary = (chunks->GetFile()->GetDWord() & anim_scene::kTemporaryColours) != 0;
        while (chunks->ChunksRemaining()) {
            chunks->BeginChunk();
            const unsigned int id = chunks->GetCurrentID();
            tVectorChannelLoader vectors;
            tRotationChannelLoader rotations;
            if (vectors.HandlesChunk(id)) {
                if (tVectorChannel* c = vectors.LoadChannel(chunks)) set->vectors.push_back(c);
            } else if (rotations.HandlesChunk(id)) {
                if (tRotationChannel* c = rotations.LoadChannel(chunks)) set->rotations.push_back(c);
            } else if (tColourChannel* c = tColourChannelLoader::Load(chunks, temporary)) {
                set->colours.push_back(c);
            } else if (tEntityChannel* e = tEntityChannelLoader(chunks, store)) {
                set->entities.push_back(e);
            }
            chunks->EndChunk();
        }
        return set;
    }
};

// Samples every channel of its channel set at each update. `faults` counts updates at a frame
// no channel may be sampled at (not finite).
struct SampledController final : tSimpleFrameController {
    tFrameController* Clone() override {
        SampledController* copy = new (std::nothrow) SampledController();
        if (copy) copy->SetAnimation(animation);
        return copy;
    }
    bool ValidateAnimation(tAnimation* a) override { return dynamic_cast<ChannelSet*>(a) != nullptr; }
    void Update() override {
        ++updates;
        if (!std::isfinite(frame)) ++faults;
        ChannelSet* set = dynamic_cast<ChannelSet*>(animation);
        if (!set) return;
        float vector[3] = {};
        OrvanicMathLibrary::Vector euler(0, 0, 0);
        OrvanicMathLibrary::Quaternion q(1, 0, 0, 0);
        OrvanicMathLibrary::Matrix m = OrvanicMathLibrary::identity;
        for (tVectorChannel* c : set->vectors) c->GetValue(frame, vector);
        for (tRotationChannel* c : set->rotations) {
            c->GetEuler(frame, &euler);
            c->GetQuaternion(frame, &q);
            c->GetMatrix(frame, &m);
        }
        for (tColourChannel* c : set->colours) c->GetValue(frame, &colour);
        for (tEntityChannel* c : set->entities) c->GetValue(frame, &entity);
        lastVector[0] = vector[0];
        lastVector[1] = vector[1];
        lastVector[2] = vector[2];
    }

    int updates = 0;
    int faults = 0;
    float lastVector[3] = {};
    mddiColour colour = 0;
    tEntity* entity = nullptr;
};

// Builds the test types' controllers: anim_scene::kSampledType, a SampledController over the
// channel set named as the animation; anim_scene::kPosedType, a pose controller on a new pose of
// the skeleton named as the target, playing the pose animation named. Null when the set (or the
// skeleton) is missing; a missing pose animation leaves the pose controller without one.
struct TestControllerHandler final : tFrameControllerLoader::Handler {
    bool CheckFC(unsigned int type) override { return type == anim_scene::kSampledType || type == anim_scene::kPosedType; }
    tFrameController* LoadFC(char* name, unsigned int, unsigned int type, tChunkFile* file, tEntityStore* store) override {
        char target[tChunkFile::STRING_BUFFER_SIZE];
        char animation[tChunkFile::STRING_BUFFER_SIZE];
        file->GetString(target);
        file->GetString(animation);
        if (type == anim_scene::kSampledType) {
            ChannelSet* set = Find<ChannelSet>(store, animation);
            if (!set) return nullptr;
            SampledController* controller = new SampledController();
            controller->SetName(name);
            controller->SetAnimation(set);
            return controller;
        }
        tSkeleton* skeleton = Find<tSkeleton>(store, target);
        tPose* pose = skeleton ? skeleton->NewPose() : nullptr;
        if (!pose) return nullptr;
        tPoseAnimationController* controller = new tPoseAnimationController();
        controller->SetName(name);
        controller->SetPose(pose);
        if (tPoseAnimation* played = Find<tPoseAnimation>(store, animation)) controller->SetAnimation(played);
        return controller;
    }

    template <class T>
    static T* Find(tEntityStore* store, const char* name) {
        tSafeEntityCaster<T> caster;
        return store ? tSafeEntityCaster<T>::As(store->Find(caster, tEntity::MakeUID(name))) : nullptr;
    }
};

inline tFrameControllerLoader::Handler* MakeTestControllerHandler() { return new (std::nothrow) TestControllerHandler(); }

// Every animation loader into the load manager through the default-loader table, the frame-
// controller loader with the test handler; the channel-set loader after them.
inline void InstallAnimationLoaders(tLoadManager* manager) {
    m3d::SetAnimationLoaderMakers();
    m3d::AddFrameControllerHandlerMaker(MakeTestControllerHandler);
    m3d::InstallDefaultLoaders(manager);
    m3d::RemoveFrameControllerHandlerMaker(MakeTestControllerHandler);
    if (tM3DFileHandler* scenes = manager->GetM3DHandler()) scenes->AddHandler(new ChannelSetLoader());
}

}  // namespace anim_load
