/*
 * Moves one named Transform node of a scene graph by sampling animation channels. The loaders
 * build an animation from its chunk, then a controller that ties it to a scene graph, both looked
 * up by name in the store. On each update the controller gets its node from Bind, samples the
 * channels at the frames held in the base class's slots, and writes the result into the node's
 * local matrix. The animation owns its channels, while the controller holds counted references on
 * the scene graph and the bound node.
 */
#include "ScenegraphTransformAnimation.h"

#include <cstring>
#include <new>

#include "Scenegraph.h"
#include "tChannelLoader.h"
#include "tChunkFile.h"
#include "tFile.h"

namespace Scenegraph {

namespace {

typedef OrvanicMathLibrary::Quaternion Quaternion;

// The caster serves twice: it goes into the store's search and then casts the result to T. A null
// store gives null.
template <class T>
T* FindIn(tEntityStore* store, const char* name) {
    tSafeEntityCaster<T> caster;
    return store ? tSafeEntityCaster<T>::As(store->Find(caster, tEntity::MakeUID(name))) : nullptr;
}

}  // namespace

// ---- TransformAnimation ----

TransformAnimation::~TransformAnimation() {
    delete rotation;
    delete translation;
    delete[] target;
}

// The test for the same pointer matters: without it, setting the channel already held would delete
// it and keep a dangling pointer.
void TransformAnimation::SetRotationChannel(tRotationChannel* channel) {
    if (channel == rotation) return;
    delete rotation;
    rotation = channel;
}

void TransformAnimation::SetTranslationChannel(tVectorChannel* channel) {
    if (channel == translation) return;
    delete translation;
    translation = channel;
}

// The old text is freed before the new one is copied, so the name passed in must not be the
// pointer GetTarget returns. When memory runs out there is no target, and Bind then finds no node.
void TransformAnimation::SetTarget(const char* name) {
    delete[] target;
    target = nullptr;
    if (!name) return;
    const size_t length = std::strlen(name);
    target = new (std::nothrow) char[length + 1];
    if (target) std::memcpy(target, name, length + 1);
}

// ---- TransformAnimationController ----

TransformAnimationController::~TransformAnimationController() {
    // Passing null releases both the scene graph and the bound node.
    SetScene(nullptr);
}

void TransformAnimationController::SetScene(Scenegraph* newScene) {
    // The new reference is taken before the old one is released, so that setting the same scene
    // graph again cannot drop its last reference in between.
    if (newScene) newScene->AddRef();
    if (scene) scene->Release();
    scene = newScene;
    if (bound) bound->Release();
    bound = nullptr;
}

bool TransformAnimationController::ValidateAnimation(tAnimation* animation) {
    return dynamic_cast<TransformAnimation*>(animation) != nullptr;
}

tFrameController* TransformAnimationController::Clone() {
    TransformAnimationController* copy = new (std::nothrow) TransformAnimationController();
    if (!copy) return nullptr;
    copy->CopyName(this);
    // The copy binds for itself on its first update. Only the newest animation is carried over:
    // with A in slot 0 and B blending in at slot 1, the copy has B alone in slot 0 at full weight.
    copy->SetScene(scene);
    copy->SetRelativeSpeed(relativeSpeed);
    copy->SetAnimation(GetAnimation());
    return copy;
}

Transform* TransformAnimationController::Bind() {
    // A node once bound stays bound when slot 0 gets another animation; SetScene is what lets it
    // go. A failed search is not remembered, so each update tries again.
    if (bound || !scene || count < 1) return bound;
    const TransformAnimation* animation = dynamic_cast<TransformAnimation*>(slots[0].animation);
    if (!animation || !animation->GetTarget()) return nullptr;
    bound = dynamic_cast<Transform*>(scene->Find(animation->GetTarget()));
    if (bound) bound->AddRef();
    return bound;
}

void TransformAnimationController::UpdateNoBlending() {
    Transform* node = Bind();
    if (!node) return;
    const TransformAnimation* animation = dynamic_cast<TransformAnimation*>(slots[0].animation);
    if (!animation) return;
    // Every slot's frame is the animation frame: the range does not apply.
    const float frame = tAnimation::MakePhysicalFrame(slots[0].frame, -1.0f, -1.0f);
    // ModifyTransform is called only for a channel that exists, so an animation without channels
    // does not touch the node.
    if (tVectorChannel* translation = animation->GetTranslationChannel())
        translation->GetValue(frame, &node->ModifyTransform()->m[12]);
    if (tRotationChannel* rotation = animation->GetRotationChannel())
        rotation->GetMatrix(frame, node->ModifyTransform());
}

// Slots are folded in one after another, oldest first, and the weights are not normalised. With x
// = 10 from slot 0, then 20 at weight 0.25, x becomes 7.5 + 5 = 12.5; a third slot with 0 at
// weight 0.5 makes it 6.25. All slots move the one node that Bind returns, whatever target the
// later animations name.
void TransformAnimationController::UpdateWithBlending() {
    Transform* node = Bind();
    if (!node) return;
    const int active = count < MAX_SLOTS ? count : MAX_SLOTS;
    float t[3] = {0.0f, 0.0f, 0.0f};
    Quaternion q;
    q.Identity();
    for (int i = 0; i < active; ++i) {
        const TransformAnimation* animation = dynamic_cast<TransformAnimation*>(slots[i].animation);
        if (!animation) continue;
        // With -1 for both ends the frame comes back unchanged: frame 12 stays 12 even in a slot
        // whose range starts at 10, where applying the range would give 22.
        const float frame = tAnimation::MakePhysicalFrame(slots[i].frame, -1.0f, -1.0f);
        if (tVectorChannel* translation = animation->GetTranslationChannel()) {
            if (i == 0) {
                translation->GetValue(frame, t);
            } else {
                // Starts as the blend so far, so that a component GetValue does not write mixes
                // with itself and stays as it was.
                float v[3] = {t[0], t[1], t[2]};
                translation->GetValue(frame, v);
                const float w = slots[i].weight;
                for (int k = 0; k < 3; ++k) t[k] = t[k] * (1.0f - w) + v[k] * w;
            }
        }
        if (tRotationChannel* rotation = animation->GetRotationChannel()) {
            if (i == 0) {
                rotation->GetQuaternion(frame, &q);
            } else {
                // Starts as the blend so far for the same reason as the translation above.
                Quaternion r = q;
                rotation->GetQuaternion(frame, &r);
                q.Slerp(q, r, slots[i].weight);
            }
        }
    }
    Matrix* local = node->ModifyTransform();
    local->m[12] = t[0];
    local->m[13] = t[1];
    local->m[14] = t[2];
    q.ConvertToMatrix(local);
}

// ---- Loaders ----

tEntity* TransformAnimationLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE], target[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    // Read only to move on to the next field; the value is not checked.
    file->GetDWord();  // version
    chunks->GetString(target);
    const int32_t frames = static_cast<int32_t>(file->GetDWord());
    file->GetDWord();  // frame rate: always 30
    const uint32_t cyclic = file->GetDWord();

    TransformAnimation* animation = new (std::nothrow) TransformAnimation();
    if (!animation) return nullptr;
    animation->SetName(name);
    animation->SetTarget(target);
    animation->SetNumFrames(frames);
    animation->SetFrameRate(tAnimation::DEFAULT_FRAME_RATE);
    // Any value but 1 loads as not cyclic, so a 2 in the file becomes 0.
    animation->SetCyclic(cyclic == 1 ? 1 : 0);
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        tVectorChannelLoader vectors;
        tRotationChannelLoader rotations;
        if (vectors.HandlesChunk(id)) {
            // A channel that fails to load leaves the earlier one of its kind in place.
            if (tVectorChannel* channel = vectors.LoadChannel(chunks)) animation->SetTranslationChannel(channel);
        } else if (rotations.HandlesChunk(id)) {
            if (tRotationChannel* channel = rotations.LoadChannel(chunks)) animation->SetRotationChannel(channel);
        }
        // Runs for skipped and failed sub-chunks too, so that each BeginChunk has its EndChunk.
        chunks->EndChunk();
    }
    return animation;
}

tFrameController* TransformFrameControllerLoader::LoadFC(char* name, unsigned int, unsigned int type,
                                                         tChunkFile* file, tEntityStore* store) {
    char sceneName[tChunkFile::STRING_BUFFER_SIZE], animationName[tChunkFile::STRING_BUFFER_SIZE];
    // Both names are read before the type is tested, so they are consumed from the chunk even when
    // null is returned.
    file->GetString(sceneName);
    file->GetString(animationName);
    if (type != TYPE) return nullptr;
    Scenegraph* scene = FindIn<Scenegraph>(store, sceneName);
    TransformAnimation* animation = FindIn<TransformAnimation>(store, animationName);
    if (!scene || !animation) return nullptr;
    TransformAnimationController* controller = new (std::nothrow) TransformAnimationController();
    if (!controller) return nullptr;
    controller->SetName(name);
    controller->SetScene(scene);
    // Puts the animation in slot 0 at frame 0 and sets the slot count to 1, without which Bind
    // would not look for a node.
    controller->SetAnimation(animation);
    return controller;
}

}  // namespace Scenegraph
