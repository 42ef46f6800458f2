/*
 * Plays a flipbook by looking up the current key's texture and setting it on a shader. The loader
 * fills an animation with its timing, shader and channel; the controller keeps its own shader
 * reference, and that one is what Update writes to. Shaders are shared by reference count, while a
 * channel belongs to one animation and is deleted with it.
 */
#include "tTextureAnimation.h"

#include <new>

#include "mddiShader.h"
#include "tChannelLoader.h"
#include "tChunkFile.h"
#include "tEntityChannel.h"
#include "tFile.h"
#include "tShader.h"
#include "tTexture.h"

namespace {
constexpr unsigned int TEX = mddiParameterId("TEX\0");
}

tTextureAnimation::~tTextureAnimation() {
    if (shader) shader->Release();
    delete channel;
}

void tTextureAnimation::SetChannel(tEntityChannel* c) {
    // Without this test, passing the channel already held would delete it and keep a dangling
    // pointer.
    if (channel == c) return;
    delete channel;
    channel = c;
}

void tTextureAnimation::SetShader(tShader* s) {
    if (s) s->AddRef();
    if (shader) shader->Release();
    shader = s;
}

tTextureAnimationController::~tTextureAnimationController() {
    if (shader) shader->Release();
}

void tTextureAnimationController::SetShader(tShader* s) {
    if (s) s->AddRef();
    if (shader) shader->Release();
    shader = s;
}

bool tTextureAnimationController::ValidateAnimation(tAnimation* a) {
    return dynamic_cast<tTextureAnimation*>(a) != nullptr;
}

tFrameController* tTextureAnimationController::Clone() {
    tTextureAnimationController* copy = new (std::nothrow) tTextureAnimationController();
    if (!copy) return nullptr;
    copy->SetUID(GetUID());
    copy->SetShader(shader);
    // This overload puts the copy at frame 0, and the range is not passed on, so a clone starts
    // afresh whatever the source was playing.
    copy->SetAnimation(animation);
    copy->SetRelativeSpeed(relativeSpeed);
    return copy;
}

void tTextureAnimationController::Update() {
    const tTextureAnimation* flipbook = dynamic_cast<const tTextureAnimation*>(animation);
    if (!shader || !flipbook || !shader->GetShader()) return;
    // Stays null when the animation has no channel, which leads to the same result as a key
    // without a texture.
    tEntity* entity = nullptr;
    if (const tEntityChannel* channel = flipbook->GetChannel())
        channel->GetValue(tAnimation::MakePhysicalFrame(frame, -1.0f, -1.0f), &entity);
    // A key naming an entity that is not a texture sets no texture either.
    const tTexture* texture = dynamic_cast<const tTexture*>(entity);
    // Null is passed on as well, so the texture of an earlier key does not linger on the shader.
    shader->GetShader()->SetTexture(TEX, texture ? texture->GetTexture() : nullptr);
}

tEntity* tTextureAnimationLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    tTextureAnimation* animation = new (std::nothrow) tTextureAnimation();
    if (!animation) return nullptr;
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    animation->SetName(name);
    file->GetDWord();  // version
    // The buffer is reused for the shader's name, so the animation's name has to be set before
    // this read.
    chunks->GetString(name);
    tSafeEntityCaster<tShader> isShader;
    if (store) animation->SetShader(tSafeEntityCaster<tShader>::As(store->Find(isShader, tEntity::MakeUID(name))));
    animation->SetNumFrames(static_cast<int32_t>(file->GetDWord()));
    animation->SetFrameRate(chunks->GetFloat());
    // Any nonzero word becomes exactly 1.
    animation->SetCyclic(file->GetDWord() != 0 ? 1 : 0);
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == CHANNEL) {
            while (chunks->ChunksRemaining()) {
                // The entity channel sits one level deeper, inside the channel sub-chunk. If
                // several are present, SetChannel deletes the earlier one and the last is kept.
                if (chunks->BeginChunk() == m3d::CHUNK_ENTITY) animation->SetChannel(tEntityChannelLoader(chunks, store));
                chunks->EndChunk();
            }
        }
        chunks->EndChunk();
    }
    return animation;
}
