/*
 * Animates a light's colour, its position or direction, and its on/off state from up to three
 * channels. The animation owns its channels, and the loader fills them from nested chunks. The
 * controller holds a reference to one light and remembers its kind, so the update methods know
 * whether the vector channel means a position or a direction. UpdateNoBlending applies slot 0
 * alone, and can drive the view's ambient light when no light is set, while UpdateWithBlending
 * sums all slots in use and needs a light.
 */
#include "tLightAnimation.h"

#include <cmath>
#include <new>

#include "tChannelLoader.h"
#include "tChunkFile.h"
#include "tContext.h"
#include "tFile.h"
#include "tLight.h"
#include "tPlatform.h"
#include "tView.h"

tLightAnimation::~tLightAnimation() {
    delete colour;
    delete vector;
    delete enable;
}

namespace {

// Takes ownership of the new channel and deletes the old one. Setting the channel already held
// must do nothing, or the held pointer would be left pointing at deleted memory. Passing null
// drops the channel.
template <class Channel>
void Replace(Channel*& held, Channel* channel) {
    if (held == channel) return;
    delete held;
    held = channel;
}

// A colour sum truncated towards 0 and cut to 0..255 (not a number gives 0).
uint32_t Component(float sum) {
    // Written as a negated test so that not a number also lands here; converting it or a negative
    // sum to an unsigned integer would be undefined.
    if (!(sum > 0.0f)) return 0;
    // The cut keeps a sum such as 300 from spilling into the neighbouring colour byte when it is
    // shifted into place. A sum of 254.9 gives 254.
    if (sum >= 255.0f) return 255;
    return static_cast<uint32_t>(sum);
}

// Null when the platform, its context or the view does not exist; the caller then skips the
// ambient update.
tView* RenderingView() {
    tPlatform* platform = tPlatform::GetPlatform();
    tContext* context = platform ? platform->GetContext() : nullptr;
    return context ? context->GetView() : nullptr;
}

}  // namespace

void tLightAnimation::SetColourChannel(tColourChannel* channel) { Replace(colour, channel); }
void tLightAnimation::SetVectorChannel(tVectorChannel* channel) { Replace(vector, channel); }
void tLightAnimation::SetEnableChannel(tVectorChannel* channel) { Replace(enable, channel); }

tLightAnimationController::~tLightAnimationController() {
    if (light) light->Release();
}

void tLightAnimationController::SetLight(tLight* l) {
    // The new light is referenced before the old one is released, so setting the same light again
    // cannot destroy it in between.
    if (l) l->AddRef();
    if (light) light->Release();
    light = l;
    // kind must always match light, because the update methods rely on it for unchecked
    // static_casts. A null light gives KIND_OTHER, which the ambient path in UpdateNoBlending
    // requires.
    if (dynamic_cast<tDirectionalLight*>(l))
        kind = KIND_DIRECTIONAL;
    else if (dynamic_cast<tPointLight*>(l))
        kind = KIND_POINT;
    else
        kind = KIND_OTHER;
}

bool tLightAnimationController::ValidateAnimation(tAnimation* animation) {
    return dynamic_cast<tLightAnimation*>(animation) != nullptr;
}

tFrameController* tLightAnimationController::Clone() {
    tLightAnimationController* copy = new (std::nothrow) tLightAnimationController(this);
    if (!copy) return nullptr;
    // The copy's destructor releases its light, so the copy needs a reference of its own. kind is
    // copied along with the light to keep the two in step.
    if (light) light->AddRef();
    copy->light = light;
    copy->kind = kind;
    return copy;
}

void tLightAnimationController::UpdateNoBlending() {
    const tLightAnimation* animation = dynamic_cast<const tLightAnimation*>(slots[0].animation);
    if (!animation) return;
    const float f = tAnimation::MakePhysicalFrame(slots[0].frame, -1.0f, -1.0f);
    // Without a light only the colour channel has a use, as ambient light; the vector and enable
    // channels are ignored.
    if (!light) {
        if (kind != KIND_OTHER || !animation->GetColourChannel()) return;
        mddiColour colour = 0;
        animation->GetColourChannel()->GetValue(f, &colour);
        if (tView* view = RenderingView()) view->SetAmbientLight(colour);
        return;
    }
    if (tColourChannel* channel = animation->GetColourChannel()) {
        // Starts from the light's present colour, where the ambient path starts from 0.
        mddiColour colour = light->GetColour();
        channel->GetValue(f, &colour);
        light->SetColour(colour);
    }
    if (tVectorChannel* channel = animation->GetVectorChannel()) {
        float v[3] = {0.0f, 0.0f, 0.0f};
        channel->GetValue(f, v);
        if (kind == KIND_DIRECTIONAL)
            static_cast<tDirectionalLight*>(light)->SetDirection(v[0], v[1], v[2]);
        else if (kind == KIND_POINT)
            static_cast<tPointLight*>(light)->SetPosition(v[0], v[1], v[2]);
    }
    if (tVectorChannel* channel = animation->GetEnableChannel()) {
        float v[3] = {0.0f, 0.0f, 0.0f};
        channel->GetValue(f, v);
        // Only the first component counts, and exactly 0.5 switches the light off.
        light->Enable(v[0] > 0.5f);
    }
}

void tLightAnimationController::UpdateWithBlending() {
    if (!light) return;
    float red = 0.0f, green = 0.0f, blue = 0.0f, on = 0.0f;
    float vector[3] = {0.0f, 0.0f, 0.0f};
    bool moved = false;
    for (int s = 0; s < count; ++s) {
        const tLightAnimation* animation = dynamic_cast<const tLightAnimation*>(slots[s].animation);
        if (!animation) continue;
        // Slot 0 counts in full and the other slots add their weighted share on top; the sums are
        // not divided by a total weight. Red 200 in slot 0 and red 100 at weight 0.5 in slot 1 add
        // up to 250.
        const float weight = s == 0 ? 1.0f : slots[s].weight;
        const float f = slots[s].frame;
        if (tColourChannel* channel = animation->GetColourChannel()) {
            mddiColour colour = 0;
            channel->GetValue(f, &colour);
            // The colour is split into bytes, with red in bits 16 to 23, green in 8 to 15 and blue
            // in 0 to 7, so that each can be weighted without carrying into another.
            red += static_cast<float>((colour >> 16) & 0xFF) * weight;
            green += static_cast<float>((colour >> 8) & 0xFF) * weight;
            blue += static_cast<float>(colour & 0xFF) * weight;
        }
        if (tVectorChannel* channel = animation->GetVectorChannel()) {
            float v[3] = {0.0f, 0.0f, 0.0f};
            channel->GetValue(f, v);
            for (int i = 0; i < 3; ++i) vector[i] += v[i] * weight;
            moved = true;
        }
        if (tVectorChannel* channel = animation->GetEnableChannel()) {
            float v[3] = {0.0f, 0.0f, 0.0f};
            channel->GetValue(f, v);
            on += v[0] * weight;
        }
    }
    if (!moved) {
        // No slot has the channel: the light stays where it is.
    } else if (kind == KIND_POINT)
        static_cast<tPointLight*>(light)->SetPosition(vector[0], vector[1], vector[2]);
    else if (kind == KIND_DIRECTIONAL)
        static_cast<tDirectionalLight*>(light)->SetDirection(vector[0], vector[1], vector[2]);
    // The weighted sum is tested, not each slot. Slot 0 at 0 and slot 1 at 1 with weight 0.3 give
    // 0.3, so the light is off; at weight 0.6 it is on.
    light->Enable(on > 0.5f);
    // The top byte is always 0xFF, whatever the channels held there.
    light->SetColour(0xFF000000u | (Component(red) << 16) | (Component(green) << 8) | Component(blue));
}

tEntity* tLightAnimationLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    tLightAnimation* animation = new (std::nothrow) tLightAnimation();
    if (!animation) return nullptr;
    char name[tChunkFile::STRING_BUFFER_SIZE];
    // The header fields follow one another in the chunk, so each must be read in this order, even
    // the unused version, before the nested chunks begin.
    chunks->GetString(name);
    animation->SetName(name);
    file->GetDWord();  // version
    animation->SetNumFrames(static_cast<int32_t>(file->GetDWord()));
    animation->SetFrameRate(chunks->GetFloat());
    // Any non-zero value becomes exactly 1, the value that tAnimationFrameController::AtLastFrame
    // takes to mean looping.
    animation->SetCyclic(file->GetDWord() != 0 ? 1 : 0);
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == CHANNELS) {
            while (chunks->ChunksRemaining()) {
                const unsigned int id = chunks->BeginChunk();
                // A channel chunk wraps one inner chunk that holds the data. If it has none, the
                // channel is not set.
                if ((id == COLOUR || id == VECTOR || id == ENABLE) && chunks->ChunksRemaining()) {
                    chunks->BeginChunk();
                    if (id == COLOUR) {
                        // The animation owns the loaded channel from here on. A second chunk of
                        // the same kind replaces the first, which the setter deletes.
                        animation->SetColourChannel(tColourChannelLoader::Load(chunks, false));
                    } else {
                        tVectorChannelLoader loader;
                        tVectorChannel* channel = loader.LoadChannel(chunks);
                        if (id == VECTOR)
                            animation->SetVectorChannel(channel);
                        else
                            animation->SetEnableChannel(channel);
                    }
                    chunks->EndChunk();
                }
                // Each BeginChunk needs its EndChunk, also for ids that are not recognised; this
                // is how unknown chunks are passed over without losing the place in the file.
                chunks->EndChunk();
            }
        }
        chunks->EndChunk();
    }
    return animation;
}
