/*
 * Loads keyed camera animations from chunks and plays them onto a vector camera. The loader fills
 * a tCameraAnimation, which owns its channels. The controller samples those channels at the frames
 * of its active slots, either from slot 0 alone or as a weighted sum over several slots, and
 * writes the results through the checking setters at the top. It holds a counted reference on its
 * camera, and its updates do nothing while it has none.
 */
#include "tCameraAnimation.h"

#include <cmath>
#include <new>

#include "tCamera.h"
#include "tChannelLoader.h"
#include "tChunkFile.h"
#include "tFile.h"

namespace {
typedef OrvanicMathLibrary::Vector Vector;

// Values a file's channel may carry that would make the camera's matrices not finite: a
// component not finite, a zero direction or up vector (normalised to not-a-number), a field of
// view of 0 or less or of a half turn or more. Such values are not applied.
bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Usable(const Vector& v) { return Finite(v) && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f); }
bool UsableFov(float fov) { return std::isfinite(fov) && fov > 0.0f && fov < 3.14159265f; }

void SetPosition(tVectorCamera* camera, const Vector& v) {
    if (Finite(v)) camera->SetPosition(v);
}
void SetDirection(tVectorCamera* camera, const Vector& v) {
    if (Usable(v)) camera->SetDirection(v);
}
void SetUpVector(tVectorCamera* camera, const Vector& v) {
    if (Usable(v)) camera->SetUpVector(v);
}
// The camera takes field of view and aspect together, so the present aspect is read first and
// handed back unchanged.
void SetFov(tVectorCamera* camera, float value) {
    if (!UsableFov(value)) return;
    float fov = 0.0f, aspect = 0.0f;
    camera->GetFOV(&fov, &aspect);
    camera->SetFOV(value, aspect);
}

}  // namespace

tCameraAnimation::~tCameraAnimation() {
    for (tVectorChannel* channel : channels) delete channel;
}

// The early return matters when the same pointer is set again: without it the channel would be
// deleted and then stored. A null channel empties the place. The array is indexed unchecked, so
// the argument must be below NUM_CHANNELS.
void tCameraAnimation::SetChannel(Channel which, tVectorChannel* channel) {
    if (channels[which] == channel) return;
    delete channels[which];
    channels[which] = channel;
}

tCameraAnimationController::~tCameraAnimationController() {
    if (camera) camera->Release();
}

void tCameraAnimationController::SetCamera(tVectorCamera* c) {
    // The new camera gains its reference before the old one loses its own, so setting the camera
    // already held cannot drop its last reference in between.
    if (c) c->AddRef();
    if (camera) camera->Release();
    camera = c;
}

bool tCameraAnimationController::ValidateAnimation(tAnimation* animation) {
    return dynamic_cast<tCameraAnimation*>(animation) != nullptr;
}

// Starts from an empty controller instead of the copying base constructor, so the copy has no
// active slot. SetCamera gives it a camera reference of its own. Returns null when memory runs
// out.
tFrameController* tCameraAnimationController::Clone() {
    tCameraAnimationController* copy = new (std::nothrow) tCameraAnimationController();
    if (!copy) return nullptr;
    copy->SetUID(GetUID());
    copy->SetRelativeSpeed(relativeSpeed);
    copy->SetCamera(camera);
    return copy;
}

void tCameraAnimationController::UpdateNoBlending() {
    if (!camera) return;
    const tCameraAnimation* animation = dynamic_cast<const tCameraAnimation*>(slots[0].animation);
    if (!animation) return;
    const float f = tAnimation::MakePhysicalFrame(slots[0].frame, -1.0f, -1.0f);
    // Adding 0.5 and truncating rounds a frame of 0 or more to the nearest whole one: 12.4 becomes
    // 12.9 and then 12, while 12.5 becomes 13.
    const float sample = std::trunc(f + 0.5f);
    Vector v;
    if (tVectorChannel* c = animation->GetChannel(tCameraAnimation::POSITION)) {
        c->GetValue(sample, &v.x);
        SetPosition(camera, v);
    }
    if (tVectorChannel* c = animation->GetChannel(tCameraAnimation::DIRECTION)) {
        c->GetValue(sample, &v.x);
        SetDirection(camera, v);
    }
    if (tVectorChannel* c = animation->GetChannel(tCameraAnimation::UP)) {
        c->GetValue(sample, &v.x);
        SetUpVector(camera, v);
    }
    if (tVectorChannel* c = animation->GetChannel(tCameraAnimation::FOV)) {
        float fov = 0.0f;
        camera->GetFOV(&fov, nullptr);
        // x starts as the camera's present field of view, so that value goes back unless the
        // channel writes another.
        Vector value(fov, 0.0f, 0.0f);
        c->GetValue(sample, &value.x);
        SetFov(camera, value.x);
    }
}

void tCameraAnimationController::UpdateWithBlending() {
    if (!camera) return;
    Vector sums[tCameraAnimation::NUM_CHANNELS];
    bool present[tCameraAnimation::NUM_CHANNELS] = {};
    for (int s = 0; s < count; ++s) {
        const tCameraAnimation* animation = dynamic_cast<const tCameraAnimation*>(slots[s].animation);
        if (!animation) continue;
        // Later slots add to slot 0: a position x of 4 in slot 0 and 10 in slot 1 at weight 0.5
        // gives 4 + 5 = 9.
        const float weight = s == 0 ? 1.0f : slots[s].weight;
        for (int k = 0; k < tCameraAnimation::NUM_CHANNELS; ++k) {
            tVectorChannel* channel = animation->GetChannel(static_cast<tCameraAnimation::Channel>(k));
            if (!channel) continue;
            Vector v;
            // Sampled at the slot's frame as it stands, without the whole-frame rounding of
            // UpdateNoBlending.
            channel->GetValue(slots[s].frame, &v.x);
            sums[k].x += v.x * weight;
            sums[k].y += v.y * weight;
            sums[k].z += v.z * weight;
            present[k] = true;
        }
    }
    // The setters check the finished sums, not the single samples: two directions that cancel out
    // add up to zero, and the camera then keeps its direction.
    if (present[tCameraAnimation::POSITION]) SetPosition(camera, sums[tCameraAnimation::POSITION]);
    if (present[tCameraAnimation::DIRECTION]) SetDirection(camera, sums[tCameraAnimation::DIRECTION]);
    if (present[tCameraAnimation::UP]) SetUpVector(camera, sums[tCameraAnimation::UP]);
    if (present[tCameraAnimation::FOV]) SetFov(camera, sums[tCameraAnimation::FOV].x);
}

tEntity* tCameraAnimationLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    tCameraAnimation* animation = new (std::nothrow) tCameraAnimation();
    if (!animation) return nullptr;
    animation->SetNumFrames(0);
    animation->SetFrameRate(30.0f);
    animation->SetCyclic(0);
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    animation->SetName(name);
    file->GetDWord();        // version
    chunks->GetString(name);  // a second name, not used
    animation->SetNumFrames(static_cast<int32_t>(file->GetDWord()));
    animation->SetFrameRate(chunks->GetFloat());
    animation->SetCyclic(file->GetDWord() != 0 ? 1 : 0);
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == CHANNELS) {
            while (chunks->ChunksRemaining()) {
                const unsigned int id = chunks->BeginChunk();
                // Ids 0x4902 to 0x4905 become channels 0 to 3, so 0x4904 gives 2, UP. Another id,
                // or a holder without a sub-chunk, goes straight to EndChunk.
                if (id >= POSITION && id < POSITION + tCameraAnimation::NUM_CHANNELS && chunks->ChunksRemaining()) {
                    chunks->BeginChunk();
                    tVectorChannelLoader loader;
                    tVectorChannel* channel = loader.LoadChannel(chunks);
                    // When an id comes twice the later channel replaces the earlier one, and a
                    // refused chunk (null) clears it too.
                    animation->SetChannel(static_cast<tCameraAnimation::Channel>(id - POSITION), channel);
                    chunks->EndChunk();
                }
                chunks->EndChunk();
            }
        }
        chunks->EndChunk();
    }
    return animation;
}
