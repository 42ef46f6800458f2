#include "tMultiController.h"

#include <cmath>
#include <limits>
#include <new>

#include "m3dFrameRate.h"
#include "tChunkFile.h"
#include "tDebug.h"
#include "tFile.h"
#include "tMultiController_control.h"

namespace {
bool s_SetFrameWarned = false;
}

void tMultiControllerControlReset() {
    s_SetFrameWarned = false;
}

tMultiController::tMultiController(int count, float frames) : numFrames(frames) {
    if (count <= 0) return;
    windows = new (std::nothrow) Window[static_cast<unsigned int>(count)];
    tracks = new (std::nothrow) tFrameController*[static_cast<unsigned int>(count)]();
    if (!windows || !tracks) {
        delete[] windows;
        delete[] tracks;
        windows = nullptr;
        tracks = nullptr;
        return;
    }
    numTracks = static_cast<unsigned int>(count);
}

tMultiController::~tMultiController() {
    for (unsigned int i = 0; i < numTracks; ++i)
        if (tracks[i]) tracks[i]->Release();
    delete[] tracks;
    delete[] windows;
}

void tMultiController::Advance(float milliseconds, bool update) {
    pendingTime += milliseconds * relativeSpeed;
    clock += pendingTime;
    if (update) Update();
}

float tMultiController::GetFrame() const { return clock * frameRate / 1000.0f; }

void tMultiController::SetFrame(float frame) {
    if (frame != 0.0f && !s_SetFrameWarned) {
        s_SetFrameWarned = true;
        tDebug::Message(tDebug::DEBUG_MESSAGE,
                        "WARNING : tMultiController::SetFrame was called, results are probably not what you expect!\n");
    }
    clock = previousClock = 1000.0f * (frame / frameRate);
    pendingTime = 0.0f;
    for (unsigned int i = 0; i < numTracks; ++i) {
        if (!tracks[i]) continue;
        if (frame != 0.0f)
            tracks[i]->SetFrame(frame);
        else if (windows[i].start == 0.0f)
            tracks[i]->SetFrame(0.0f);
    }
}

void tMultiController::SetFrameRange(float start, float end) {
    for (unsigned int i = 0; i < numTracks; ++i)
        if (tracks[i]) tracks[i]->SetFrameRange(start, end);
}

tFrameController* tMultiController::GetTrack(unsigned int index) const {
    return index < numTracks ? tracks[index] : nullptr;
}

void tMultiController::SetTrack(unsigned int index, tFrameController* controller) {
    if (index >= numTracks) return;
    if (controller) controller->AddRef();
    if (tracks[index]) tracks[index]->Release();
    tracks[index] = controller;
}

void tMultiController::Update() {
    // Below 0, not a number, or infinite (a step that overflowed): the sequence starts again.
    if (!(clock >= 0.0f && clock <= std::numeric_limits<float>::max())) clock = 0.0f;
    const float length = 1000.0f * (numFrames / frameRate);
    if (clock > length) {
        if (!cyclic) {
            clock = length;
        } else if (!(length > 0.0f)) {
            // Nothing to wrap into: the sequence restarts.
            clock = 0.0f;
            previousClock = -1.0f;
        } else {
            // Many lengths at once (a huge step) are taken off in one go, so the loop is short.
            if (clock > 64.0f * length) clock = std::fmod(clock, length) + length;
            while (clock > length) clock -= length;
            if (!(clock >= 0.0f)) clock = 0.0f;  // an infinite clock has no place in the sequence
            previousClock = -1.0f;
        }
    }
    for (unsigned int i = 0; i < numTracks; ++i) {
        tFrameController* track = tracks[i];
        if (!track) continue;
        const float start = 1000.0f * (windows[i].start / frameRate);
        const float end = 1000.0f * (windows[i].end / frameRate);
        if (clock < start || previousClock > end) continue;
        // Each track's step is cut from this update's pending time, so a track entering or
        // leaving its window does not shorten the step of the tracks after it.
        float step = pendingTime;
        if (previousClock < start) {
            track->SetFrame(0.0f);
            step = clock - start;
        }
        if (clock > end) step = end - previousClock;
        track->Advance(step, true);
    }
    pendingTime = 0.0f;
    previousClock = clock;
}

namespace {

// One track record into the next track; dropped past the tracks.
void ReadRecord(tChunkFile* chunks, tEntityStore* store, tMultiController* controller, unsigned int* next) {
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    tMultiController::Window window;
    window.start = chunks->GetFloat();
    window.end = chunks->GetFloat();
    window.extra = chunks->GetFloat();
    const unsigned int index = (*next)++;
    tMultiController::Window* place = controller->GetWindow(index);
    if (!place) return;
    *place = window;
    tSafeEntityCaster<tFrameController> isController;
    tFrameController* track =
        store ? tSafeEntityCaster<tFrameController>::As(store->Find(isController, tEntity::MakeUID(name))) : nullptr;
    controller->SetTrack(index, track);
}

}  // namespace

tEntity* tMultiControllerLoader::LoadObject(tChunkFile* chunks, tEntityStore* store) {
    tFile* file = chunks->GetFile();
    char name[tChunkFile::STRING_BUFFER_SIZE];
    chunks->GetString(name);
    file->GetDWord();  // version
    const float frames = chunks->GetFloat();
    const float rate = m3d::CheckFrameRate(chunks->GetFloat(), CHUNK_ID);
    uint32_t count = file->GetDWord();
    if (count > MAX_TRACKS) {
        tDebug::Log(tDebug::DEBUG_WARNING) << "tMultiControllerLoader - " << name << ": too many tracks, keeping 1024"
                                           << LOG_END;
        count = MAX_TRACKS;
    }
    tMultiController* controller = new (std::nothrow) tMultiController(static_cast<int>(count), frames);
    if (!controller) return nullptr;
    controller->SetName(name);
    controller->frameRate = rate;
    unsigned int next = 0;
    while (chunks->ChunksRemaining()) {
        const unsigned int id = chunks->BeginChunk();
        if (id == TRACK_LIST) {
            const int64_t end = static_cast<int64_t>(file->GetPosition()) - tChunkFile::HEADER_SIZE +
                                chunks->GetCurrentDataLength();
            const uint32_t records = file->GetDWord();
            // A record takes at least 13 bytes (an empty name and three floats): a count the chunk
            // cannot hold stops where its data ends. Records past the tracks are dropped, so
            // reading stops there too.
            for (uint32_t r = 0; r < records && next < controller->numTracks; ++r) {
                if (end - file->GetPosition() < 13) break;
                ReadRecord(chunks, store, controller, &next);
            }
        } else if (id == TRACK) {
            ReadRecord(chunks, store, controller, &next);
        }
        chunks->EndChunk();
    }
    return controller;
}
