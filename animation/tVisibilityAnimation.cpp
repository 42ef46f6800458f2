/*
 * Switches scene graph nodes and composite elements on and off from channels of toggle frames. The
 * loader fills a tVisibilityAnimation with one channel per node UID, and the two controllers
 * differ only in what they drive. Each resolves the UIDs to pointers in BuildList when the
 * drawable or the animation is set, so that Update only evaluates StateAt per channel and writes
 * the result. The pointer lists run parallel to the channels, with null where nothing was found.
 */
#include "tVisibilityAnimation.h"

#include <new>

#include "Scenegraph.h"
#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"

tVisibilityAnimation::~tVisibilityAnimation() { delete[] channels; }

void tVisibilityAnimation::SetNumChannels(int n) {
    delete[] channels;
    channels = n > 0 ? new (std::nothrow) tVisibilityChannel[static_cast<unsigned int>(n)] : nullptr;
    // The count follows the allocation: after a failure, or with n of 0 or less, there are no
    // channels, and the loader reads none.
    numChannels = channels ? n : 0;
}

bool tVisibilityAnimation::StateAt(const tVisibilityChannel& channel, float frame) {
    // k becomes the index of the last toggle at or before the frame, or -1 before the first. The
    // early break relies on toggle frames in ascending order.
    int k = -1;
    for (unsigned int i = 0; i < channel.GetNumFrames(); ++i) {
        if (static_cast<float>(channel.GetFrameData(i)) > frame) break;
        k = static_cast<int>(i);
    }
    const bool start = channel.GetStartState() != 0;
    // The start state holds from the first toggle, its opposite before that. With toggles at 10
    // and 20 and a non-zero start state, frame 5 is hidden, 10 to just under 20 visible, and 20
    // onwards hidden.
    return k >= 0 && k % 2 == 0 ? start : !start;
}

tVisibilityAnimationController::~tVisibilityAnimationController() {
    if (scene) scene->Release();
    delete[] nodes;
}

void tVisibilityAnimationController::SetDrawable(Scenegraph::Scenegraph* s) {
    // The new reference comes first, so passing the current scene graph again cannot destroy it.
    if (s) s->AddRef();
    if (scene) scene->Release();
    scene = s;
    // The list named nodes of the old scene graph, which may be gone with it.
    BuildList();
}

void tVisibilityAnimationController::BuildList() {
    tVisibilityAnimation* visibility = dynamic_cast<tVisibilityAnimation*>(animation);
    // Zeroed before any return, so Update does not follow pointers from an earlier list.
    numNodes = 0;
    if (!scene || !visibility) return;
    const int n = visibility->GetNumChannels();
    // The array only grows: a shorter animation reuses it, and numNodes tells how much of it
    // counts.
    if (n > capacity) {
        delete[] nodes;
        nodes = new (std::nothrow) Scenegraph::Visibility*[static_cast<unsigned int>(n)];
        capacity = nodes ? n : 0;
        if (!nodes) return;
    }
    for (int i = 0; i < n; ++i) {
        Scenegraph::Node* node = Scenegraph::Scenegraph::Search(scene->GetRoot(), visibility->GetChannel(i)->GetNodeUID());
        // Null when the node was not found or is of another type; the place is kept so that i
        // still matches the channel.
        nodes[i] = dynamic_cast<Scenegraph::Visibility*>(node);
    }
    numNodes = n;
}

void tVisibilityAnimationController::SetAnimation(tVisibilityAnimation* a) {
    // This overload ignores the call while no scene graph is set, whereas the tAnimation overloads
    // store the animation and leave the list empty until SetDrawable builds it.
    if (!scene) return;
    tSimpleFrameController::SetAnimation(a);
    BuildList();
}

void tVisibilityAnimationController::SetAnimation(tAnimation* a) {
    tSimpleFrameController::SetAnimation(a);
    // Has to follow the base call, since BuildList reads the animation stored there.
    BuildList();
}

void tVisibilityAnimationController::SetAnimation(tAnimation* a, float f, float blendTime) {
    tSimpleFrameController::SetAnimation(a, f, blendTime);
    BuildList();
}

bool tVisibilityAnimationController::ValidateAnimation(tAnimation* a) {
    return dynamic_cast<tVisibilityAnimation*>(a) != nullptr;
}

// Copies the UID and the relative speed only; the clone needs its own SetDrawable and SetAnimation
// before it drives anything.
tFrameController* tVisibilityAnimationController::Clone() {
    tVisibilityAnimationController* copy = new (std::nothrow) tVisibilityAnimationController();
    if (!copy) return nullptr;
    copy->SetUID(GetUID());
    copy->SetRelativeSpeed(relativeSpeed);
    return copy;
}

void tVisibilityAnimationController::Update() {
    tVisibilityAnimation* visibility = dynamic_cast<tVisibilityAnimation*>(animation);
    if (!visibility || !scene) return;
    const float f = tAnimation::MakePhysicalFrame(frame, -1.0f, -1.0f);
    // Bounded by both counts, as i indexes the node list and the channels.
    const int n = numNodes < visibility->GetNumChannels() ? numNodes : visibility->GetNumChannels();
    for (int i = 0; i < n; ++i)
        if (nodes[i]) nodes[i]->visible = tVisibilityAnimation::StateAt(*visibility->GetChannel(i), f) ? 1 : 0;
}

// ---- tCompDrawVisibilityAnimationController ----

tCompDrawVisibilityAnimationController::~tCompDrawVisibilityAnimationController() {
    if (composite) composite->Release();
    delete[] elements;
}

void tCompDrawVisibilityAnimationController::SetDrawable(tCompositeDrawable* c) {
    // Same order as for the scene graph: add the new reference, then drop the old.
    if (c) c->AddRef();
    if (composite) composite->Release();
    composite = c;
    // The list named elements of the old composite, which may be gone with it.
    BuildList();
}

void tCompDrawVisibilityAnimationController::BuildList() {
    // Unlike the node list this one is allocated afresh each time, so every early return leaves it
    // null with a count of 0.
    delete[] elements;
    elements = nullptr;
    numElements = 0;
    tVisibilityAnimation* visibility = dynamic_cast<tVisibilityAnimation*>(animation);
    if (!composite || !visibility || visibility->GetNumChannels() <= 0) return;
    const int n = visibility->GetNumChannels();
    elements = new (std::nothrow) Element*[static_cast<unsigned int>(n)];
    if (!elements) return;
    for (int i = 0; i < n; ++i) elements[i] = composite->FindNode(visibility->GetChannel(i)->GetNodeUID());
    numElements = n;
}

void tCompDrawVisibilityAnimationController::SetAnimation(tVisibilityAnimation* a) {
    // Ignored without a composite, so here SetDrawable has to come before SetAnimation.
    if (!composite) return;
    tSimpleFrameController::SetAnimation(a);
    BuildList();
}

void tCompDrawVisibilityAnimationController::SetAnimation(tAnimation* a) {
    tSimpleFrameController::SetAnimation(a);
    BuildList();
}

void tCompDrawVisibilityAnimationController::SetAnimation(tAnimation* a, float f, float blendTime) {
    tSimpleFrameController::SetAnimation(a, f, blendTime);
    BuildList();
}

bool tCompDrawVisibilityAnimationController::ValidateAnimation(tAnimation* a) {
    return dynamic_cast<tVisibilityAnimation*>(a) != nullptr;
}

// As with the scene graph controller, neither the animation nor the drawable is handed on.
tFrameController* tCompDrawVisibilityAnimationController::Clone() {
    auto* copy = new (std::nothrow) tCompDrawVisibilityAnimationController();
    if (!copy) return nullptr;
    copy->SetUID(GetUID());
    copy->SetRelativeSpeed(relativeSpeed);
    return copy;
}

void tCompDrawVisibilityAnimationController::Update() {
    tVisibilityAnimation* visibility = dynamic_cast<tVisibilityAnimation*>(animation);
    if (!visibility || !composite) return;
    const float f = tAnimation::MakePhysicalFrame(frame, -1.0f, -1.0f);
    const int n = numElements < visibility->GetNumChannels() ? numElements : visibility->GetNumChannels();
    for (int i = 0; i < n; ++i)
        if (elements[i]) elements[i]->SetVisibility(tVisibilityAnimation::StateAt(*visibility->GetChannel(i), f));
}

namespace {

// The smallest channel sub-chunk: a header, an empty name, the state and the toggle count.
constexpr uint32_t MIN_CHANNEL_CHUNK = tChunkFile::HEADER_SIZE + 1 + 2 + 4;

void Trimmed(const char* name, const char* what) {
    tDebug::Log(tDebug::DEBUG_WARNING) << "tVisibilityAnimationLoader - " << name << ": " << what
                                       << " cut to what the chunk holds" << LOG_END;
}

}  // namespace

tEntity* tVisibilityAnimationLoader::LoadObject(tChunkFile* chunks, tEntityStore*) {
    tFile* file = chunks->GetFile();
    // Has to be worked out before the first read, while the position is still just behind the
    // chunk's header.
    const int64_t end = static_cast<int64_t>(file->GetPosition()) - tChunkFile::HEADER_SIZE +
                        chunks->GetCurrentChunkLength();
    tVisibilityAnimation* animation = new (std::nothrow) tVisibilityAnimation();
    if (!animation) return nullptr;
    char name[tChunkFile::STRING_BUFFER_SIZE], text[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    animation->SetName(name);
    chunks->GetString(text);
    animation->SetSceneUID(tEntity::MakeUID(text));
    file->GetDWord();  // version
    animation->SetNumFrames(static_cast<int32_t>(file->GetDWord()));
    file->GetDWord();  // not used
    uint32_t count = file->GetDWord();
    // Every channel needs a sub-chunk of its own: no more can be in the chunk.
    const int64_t room = end - file->GetPosition();
    // Bounds the allocation by the data present, whatever count the file states; with no room left
    // it is 0.
    const uint32_t fit = room > 0 ? static_cast<uint32_t>(room / MIN_CHANNEL_CHUNK) : 0;
    if (count > fit) {
        Trimmed(name, "channel count");
        count = fit;
    }
    animation->SetNumChannels(static_cast<int>(count));
    int next = 0;
    while (chunks->ChunksRemaining()) {
        // Channels beyond the count fail the test and are skipped by EndChunk, like sub-chunks of
        // other kinds.
        if (chunks->BeginChunk() == CHANNEL && next < animation->GetNumChannels()) {
            // Likewise taken right after BeginChunk, before the name moves the position.
            const int64_t channelEnd = static_cast<int64_t>(file->GetPosition()) - tChunkFile::HEADER_SIZE +
                                       chunks->GetCurrentDataLength();
            tVisibilityChannel* channel = animation->GetChannel(next++);
            chunks->GetString(text);
            channel->SetNodeUID(tEntity::MakeUID(text));
            channel->SetStartState(static_cast<short>(file->GetWord()));
            uint32_t toggles = file->GetDWord();
            const int64_t left = channelEnd - file->GetPosition();
            // Each toggle is a 4-byte frame number: 10 bytes left hold 2 toggles, and a stated 5
            // is cut to 2.
            const uint32_t frames = left > 0 ? static_cast<uint32_t>(left / 4) : 0;
            if (toggles > frames) {
                Trimmed(name, "toggle count");
                toggles = frames;
            }
            channel->SetNumFrames(toggles);
            // Reads as many as the channel reports, not as many as were asked for; EndChunk then
            // deals with what is left unread.
            for (uint32_t i = 0; i < channel->GetNumFrames(); ++i) channel->SetFrameData(i, file->GetDWord());
        }
        chunks->EndChunk();
    }
    return animation;
}
