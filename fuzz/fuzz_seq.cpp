// Fuzz target for sequencer text files: the input is loaded as a seq file through the file
// handler into a fresh section, then every event animation stored is played by an event
// controller over a recipient for a few hundred frames, and every sequencer's sub-part event
// controllers play its states' event animations.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os_control.h"
#include "tEntityTable.h"
#include "tFile.h"
#include "tInventory.h"
#include "tSequencer.h"

namespace {

// Frames stepped by one Play call, for each animation it is given.
constexpr int kFrames = 300;

struct Counter final : tEventRecipient {
    void OnEvent(tEvent* event, tEventOrigin* origin) override {
        // Every event handed over is a live one of the animation.
        if (!event || !origin) std::abort();
        // Folding the low bit into a running sum makes use of the value read; the total itself is
        // not checked.
        fired += event->GetParameter() & 1u;
        if (auto* generic = dynamic_cast<tGenericEvent*>(event))
            for (unsigned slot = 0; slot < generic->GetDataLength() / 4; ++slot) {
                // A slot is four bytes of the event's data, so a length of 12 gives slots 0 to 2
                // and a remainder below four is ignored. strlen then walks the whole string, which
                // therefore has to end inside its buffer.
                const char* text = generic->GetDataString(slot);
                if (text) fired += std::strlen(text) & 1u;
            }
    }
    unsigned fired = 0;
};

tInventory* g_Inventory = nullptr;
tSEQFileHandler* g_Handler = nullptr;

// The recipient is a local, so it must be detached before returning: a sequencer's own controller
// outlives this call and would keep a pointer to a dead object.
void Play(tEventController* controller, tEventAnimation* animation, tEventOrigin* origin) {
    Counter counter;
    controller->SetAnimation(animation);
    controller->SetRecipient(&counter);
    controller->SetOrigin(origin);
    for (int frame = 0; frame < kFrames; ++frame) {
        // The second half runs at speed -1, so events are also met in reverse and from wherever
        // the first half stopped.
        if (frame == 150) controller->SetRelativeSpeed(-1.0f);
        // Frames 39, 79 and so on up to 279 take one step of 5000 instead of 33: three while
        // playing forwards, four in reverse. Such a jump can cross many events at once.
        controller->Advance(frame % 40 == 39 ? 5000.0f : 33.0f, true);
        if (!std::isfinite(controller->GetFrame())) std::abort();
    }
    controller->SetRecipient(nullptr);
    controller->SetAnimation(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and kept for later ones; only the section is new each time.
    if (!g_Inventory) {
        hostOsControlSetReportSink([](const char*) {});
        SetSequencerPrintHook([](const char*) {});
        g_Inventory = new tInventory();
        g_Inventory->AddRef();
        g_Handler = new tSEQFileHandler();
        g_Handler->AddRef();
    }
    if (size > (1u << 16)) return 0;
    auto* copy = new unsigned char[size ? size : 1];
    if (size) std::memcpy(copy, data, size);
    tFile* file = new tFileMem(copy, static_cast<unsigned int>(size), true);
    // This reference keeps the file alive through Load, until the Release below.
    file->AddRef();
    file->SetFilename("fuzz.seq");

    const int section = g_Inventory->AddSection("fuzz");
    g_Inventory->SelectSection(tEntity::MakeUID("fuzz"));
    // Malformed text is no excuse here: Load has to return LOAD_OK for every input, or the run
    // aborts.
    if (!g_Handler->CheckExtension("fuzz.seq") || g_Handler->Load(file, g_Inventory) != LOAD_OK) std::abort();
    file->Release();

    std::vector<tEntity*> loaded;
    tEntityTable::RawIterator it(g_Inventory->GetSection(section));
    // Entities are gathered before anything plays, so playback never runs in the middle of the
    // table walk. At most 64 are taken.
    for (tEntity* e = it.First(); e && loaded.size() < 64; e = it.Next()) loaded.push_back(e);
    tEventOrigin origin;
    for (tEntity* e : loaded) {
        if (auto* animation = dynamic_cast<tEventAnimation*>(e)) {
            tEventController controller;
            controller.AddRef();
            Play(&controller, animation, &origin);
        } else if (auto* sequencer = dynamic_cast<tSequencer*>(e)) {
            for (int i = 0; i < sequencer->stateCount; ++i) {
                tSequencerState* state = sequencer->states[i];
                if (!state || !state->eventAnimation) continue;
                // With 3 sub-parts, a state's subPart of 2 is kept, while -1 or 3 becomes 0.
                const int part = state->subPart >= 0 && state->subPart < sequencer->subPartCount ? state->subPart : 0;
                tEventController* controller = sequencer->subParts[part].eventController;
                // Passing the controller its own origin leaves that setting unchanged.
                if (controller) Play(controller, state->eventAnimation, controller->GetOrigin());
            }
        }
    }
    // Comes last because the loaded list holds plain pointers to the section's entities.
    g_Inventory->DeleteSection("fuzz");
    return 0;
}
