/*
 * Animates the states and weights of a mixer's expressions from keyed channels. The loader builds
 * an animation out of channel chunks, and each channel names its expression by UID and stores a
 * state and a weight per key. The controller samples the channels at its slots' frames. Without
 * blending it sets the values on the mixer one by one; with blending it mixes the slots in
 * accumulators sized by SetTarget and then copies them over the mixer's arrays. Both ways end with
 * the mixer's Update.
 */
#include "tExpressionAnimation.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "tChunkFile.h"
#include "tDebug.h"
#include "tExpressionMixer.h"
#include "tFile.h"

tExpressionAnimChannel::tExpressionAnimChannel(int count, const char* name) : tDynamicVectorChannel(count) {
    if (!name) name = "";
    const size_t length = std::strlen(name);
    expressionName = new (std::nothrow) char[length + 1];
    // State and weight lie side by side, with one pair more than there are keys: 3 keys take 8
    // floats. The extra pair lets GetValue read a following pair even at the last key.
    values = static_cast<float*>(m3d::AllocChannelArray(2 * (count + 1LL), sizeof(float), false));
    if (!expressionName || !values || !timeIndex.GetFrames()) {
        DropKeys();
        return;
    }
    std::memcpy(expressionName, name, length + 1);
    expressionUID = tEntity::MakeUID(expressionName);
    std::memset(values, 0, static_cast<size_t>(count + 1) * 2 * sizeof(float));
}

tExpressionAnimChannel::~tExpressionAnimChannel() {
    delete[] expressionName;
    m3d::FreeChannelArray(values, false);
}

void tExpressionAnimChannel::SetKey(int i, uint16_t frame, float state, float weight) {
    if (i < 0 || i >= keyCount) return;
    timeIndex.GetFrames()[i] = frame;
    values[2 * i] = state;
    values[2 * i + 1] = weight;
    // The end pair repeats the last key; left at zero, interpolation past that key would run
    // towards 0.
    if (i == keyCount - 1) {
        values[2 * keyCount] = state;
        values[2 * keyCount + 1] = weight;
    }
}

void tExpressionAnimChannel::GetValue(float frame, float* out) {
    // Nothing is written without keys, so callers set their output beforehand.
    if (keyCount <= 0) return;
    int k;
    float t;
    if (timeIndex.Locate(frame, keyCount, &k, &t)) {
        out[0] = values[2 * k];
        out[1] = values[2 * k + 1];
        return;
    }
    // a[2] and a[3] are the state and weight of the next key. States 0 and 2 with t at 0.25 give
    // 0.5.
    const float* a = values + 2 * k;
    out[0] = a[0] + t * (a[2] - a[0]);
    out[1] = a[1] + t * (a[3] - a[1]);
}

tExpressionAnimation::~tExpressionAnimation() {
    for (int i = 0; i < channelCount; ++i) delete channels[i];
    delete[] channels;
}

bool tExpressionAnimation::SetNumChannels(int count) {
    // The array is made only once; a second call is refused, even after a count of 0.
    if (count < 0 || channels) return false;
    channels = new (std::nothrow) tExpressionAnimChannel*[count]();
    if (!channels) return false;
    channelCount = count;
    return true;
}

void tExpressionAnimation::SetChannel(int i, tExpressionAnimChannel* channel) {
    // The animation owns its channels, so a replaced one is deleted, but setting the same channel
    // again must not destroy it. The index is not checked: it has to lie within the channel count.
    if (channels[i] != channel) delete channels[i];
    channels[i] = channel;
}

tExpressionAnimationController::~tExpressionAnimationController() {
    if (target) target->Release();
    delete[] accumulatedStates;
    delete[] accumulatedWeights;
}

bool tExpressionAnimationController::ValidateTarget(tEntity* entity) const {
    return dynamic_cast<tExpressionMixer*>(entity) != nullptr;
}

tEntity* tExpressionAnimationController::GetTarget() const { return target; }

void tExpressionAnimationController::SetTarget(tEntity* entity) {
    tExpressionMixer* mixer = dynamic_cast<tExpressionMixer*>(entity);
    // The new reference comes before the release, so setting the current mixer again keeps it
    // alive. An entity of another kind ends up as no target.
    if (mixer) mixer->AddRef();
    if (target) target->Release();
    target = mixer;
    delete[] accumulatedStates;
    delete[] accumulatedWeights;
    accumulatedStates = accumulatedWeights = nullptr;
    accumulatedCount = 0;
    // One accumulator pair per expression of the mixer. If either array cannot be had, the count
    // stays 0 and blending writes no values.
    const int n = mixer ? mixer->GetNumExpressions() : 0;
    accumulatedStates = new (std::nothrow) float[n];
    accumulatedWeights = new (std::nothrow) float[n];
    if (accumulatedStates && accumulatedWeights) {
        accumulatedCount = n;
    } else {
        delete[] accumulatedStates;
        delete[] accumulatedWeights;
        accumulatedStates = accumulatedWeights = nullptr;
    }
    ResetAccumulators();
}

void tExpressionAnimationController::ResetAccumulators() {
    for (int i = 0; i < accumulatedCount; ++i) {
        accumulatedStates[i] = 0.0f;
        accumulatedWeights[i] = 0.0f;
    }
}

// The copy is given the same animation and mixer, but SetTarget makes it accumulators of its own.
tFrameController* tExpressionAnimationController::Clone() {
    tExpressionAnimationController* copy = new (std::nothrow) tExpressionAnimationController(this);
    if (!copy) return nullptr;
    if (tAnimation* animation = GetAnimation()) copy->SetAnimation(animation);
    if (target) copy->SetTarget(target);
    return copy;
}

bool tExpressionAnimationController::ValidateAnimation(tAnimation* animation) {
    tExpressionAnimation* expressions = dynamic_cast<tExpressionAnimation*>(animation);
    if (!expressions) return false;
    // Validation needs the target's expression group, so without a target every animation is
    // refused. One channel whose expression the group lacks is enough to refuse the whole
    // animation.
    tExpressionGroup* group = target ? target->GetExpressionGroup() : nullptr;
    if (!group) return false;
    for (int i = 0; i < expressions->GetNumChannels(); ++i) {
        const tExpressionAnimChannel* channel = expressions->GetChannel(i);
        int index = -1;
        if (!channel || !group->FindExpression(channel->GetExpressionUID(), &index) || index < 0) return false;
    }
    return true;
}

// Uses slot 0 only and sets just the expressions that have a channel; the others are not written,
// unlike in UpdateWithBlending.
void tExpressionAnimationController::UpdateNoBlending() {
    if (!target || count < 1) return;
    if (tExpressionAnimation* animation = dynamic_cast<tExpressionAnimation*>(slots[0].animation)) {
        const float frame = slots[0].frame;
        for (int i = 0; i < animation->GetNumChannels(); ++i) {
            tExpressionAnimChannel* channel = animation->GetChannel(i);
            if (!channel) continue;
            float value[2] = {0.0f, 0.0f};
            channel->GetValue(frame, value);
            target->SetExpressionState(channel->GetExpressionUID(), value[0]);
            target->SetExpressionWeight(channel->GetExpressionUID(), value[1]);
        }
    }
    target->Update();
}

void tExpressionAnimationController::UpdateWithBlending() {
    if (!target) return;
    // Expressions that no slot drives keep these zeros, and the copy at the end writes them to the
    // mixer.
    ResetAccumulators();
    tExpressionGroup* group = target->GetExpressionGroup();
    const int active = count < MAX_SLOTS ? count : MAX_SLOTS;
    // Slots are mixed in order, each over the result so far. A state of 4 in slot 0, 8 at weight
    // 0.25 in slot 1 and 1 at weight 0.5 in slot 2 gives 5, then 3. An expression without a
    // channel in a later slot is not scaled by that slot's weight.
    for (int s = 0; s < active && group; ++s) {
        tExpressionAnimation* animation = dynamic_cast<tExpressionAnimation*>(slots[s].animation);
        if (!animation) continue;
        // Slot 0 counts with weight 1: its values are taken as they are.
        const float b = s == 0 ? 1.0f : slots[s].weight;
        for (int i = 0; i < animation->GetNumChannels(); ++i) {
            tExpressionAnimChannel* channel = animation->GetChannel(i);
            if (!channel) continue;
            int index = -1;
            group->FindExpression(channel->GetExpressionUID(), &index);
            // A channel naming no expression of the group drives nothing.
            if (index < 0 || index >= accumulatedCount) continue;
            float value[2] = {0.0f, 0.0f};
            channel->GetValue(slots[s].frame, value);
            if (s == 0) {
                accumulatedStates[index] = value[0];
                accumulatedWeights[index] = value[1];
            } else {
                accumulatedStates[index] = accumulatedStates[index] * (1.0f - b) + value[0] * b;
                accumulatedWeights[index] = accumulatedWeights[index] * (1.0f - b) + value[1] * b;
            }
        }
    }
    float* states = target->GetStates();
    float* weights = target->GetWeights();
    int n = target->GetNumExpressions();
    // The accumulators were sized when the target was set, so the copy stays within the smaller of
    // the two counts.
    if (n > accumulatedCount) n = accumulatedCount;
    for (int j = 0; j < n; ++j) {
        states[j] = accumulatedStates[j];
        weights[j] = accumulatedWeights[j];
    }
    // The values went in through the raw arrays, past the mixer's setters, so it is invalidated
    // before it updates.
    target->Invalidate();
    target->Update();
}

namespace {

// One channel sub-chunk, or null (with a warning for a channel that cannot be read).
tExpressionAnimChannel* LoadChannel(tChunkFile* chunks, const char* animation) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE], expression[tChunkFile::STRING_BUFFER_SIZE];
    // Fields are read in the order they are stored; this name is not used, but reading it moves on
    // to the next field.
    chunks->GetString(name);
    file->GetDWord();  // version
    chunks->GetString(expression);
    const uint32_t keys = file->GetDWord();
    if (keys == 0) {
        m3d::ExpressionWarning("tExpressionAnimationLoader - anim %s: a channel without keys is not loaded (%llu keys)", animation, 0);
        return nullptr;
    }
    // A key takes 10 bytes: a 2-byte frame, a 4-byte state and a 4-byte weight. With 25 bytes
    // left, 2 keys pass and 3 are refused, before any memory is sized by the count.
    if (keys > chunks->GetCurrentDataRemaining() / 10) {
        m3d::ExpressionWarning("tExpressionAnimationLoader - anim %s: a channel's %llu keys do not fit its chunk", animation, keys);
        return nullptr;
    }
    tExpressionAnimChannel* channel = new (std::nothrow) tExpressionAnimChannel(static_cast<int>(keys), expression);
    if (!channel) return nullptr;
    // The constructor cannot return a failure; a key count of 0 tells that its memory was not to
    // be had.
    if (channel->GetNumKeys() <= 0) {
        delete channel;
        return nullptr;
    }
    // The chunk holds all frames, then all states, then all weights, while SetKey wants whole
    // keys. The first two rows are kept here until the weights are read.
    uint16_t* frames = new (std::nothrow) uint16_t[keys];
    float* states = new (std::nothrow) float[keys];
    if (!frames || !states) {
        delete[] frames;
        delete[] states;
        delete channel;
        return nullptr;
    }
    for (uint32_t i = 0; i < keys; ++i) frames[i] = file->GetWord();
    for (uint32_t i = 0; i < keys; ++i) states[i] = chunks->GetFloat();
    for (uint32_t i = 0; i < keys; ++i) channel->SetKey(static_cast<int>(i), frames[i], states[i], chunks->GetFloat());
    delete[] frames;
    delete[] states;
    return channel;
}

}  // namespace

tEntity* tExpressionAnimationLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    const int32_t frames = static_cast<int32_t>(file->GetDWord());
    const float rate = chunks->GetFloat();
    const uint32_t cyclic = file->GetDWord();
    const uint32_t stated = file->GetDWord();
    // Each channel is a chunk of at least a header.
    const uint32_t room = chunks->GetCurrentChunkRemaining() / tChunkFile::HEADER_SIZE;
    // Limits the channel array to what the chunk could hold, whatever count it states.
    const uint32_t channels = stated < room ? stated : room;
    if (channels < stated) m3d::ExpressionWarning("tExpressionAnimationLoader - anim %s: room for %llu channels only", name, channels);

    tExpressionAnimation* animation = new (std::nothrow) tExpressionAnimation();
    if (!animation) return nullptr;
    if (!animation->SetNumChannels(static_cast<int>(channels))) {
        animation->Release();
        return nullptr;
    }
    animation->SetName(name);
    animation->SetNumFrames(frames);
    animation->SetFrameRate(rate);
    // Only a stored value of exactly 1 makes the animation cyclic.
    animation->SetCyclic(cyclic == 1 ? 1 : 0);
    int next = 0;
    bool dropped = false;
    while (chunks->ChunksRemaining()) {
        if (chunks->BeginChunk() == CHANNEL_ID) {
            if (next < animation->GetNumChannels()) {
                // next moves on only for a channel that was read, so an unreadable one leaves no
                // gap; entries left over at the end stay null.
                if (tExpressionAnimChannel* channel = LoadChannel(chunks, name)) animation->SetChannel(next++, channel);
            } else if (!dropped) {
                dropped = true;
                m3d::ExpressionWarning("tExpressionAnimationLoader - anim %s: dropping channels beyond the %llu it holds", name,
                     static_cast<unsigned long long>(animation->GetNumChannels()));
            }
        }
        // Closes chunks of other kinds too, which are passed over without being read.
        chunks->EndChunk();
    }
    return animation;
}
