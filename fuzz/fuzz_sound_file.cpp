// Fuzz target: arbitrary bytes as an .ozd file on the host disc, opened by the file data source,
// loaded by a clip and played by a clip player for 50 ms of mixing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ax_control.h"
#include "dvd_control.h"
#include "fuzz_disc_file.h"
#include "fuzz_sound_disc.h"
#include "orvDebug.h"
#include "orvFileSystem.h"
#include "orvMemory.h"
#include "orvPlatform.h"
#include "orvSoundBufferAsyncRequestGcn.h"
#include "orvSoundClipPlayer.h"
#include "orvSoundFileDataSource.h"
#include "os_control.h"

namespace {

constexpr int kSound = 3;
// Timer ticks in one audio frame: ticks per millisecond first, then times the frame's length.
constexpr uint64_t kFrameTicks = HOST_OS_TIMER_CLOCK / 1000 * HOST_AX_FRAME_MILLISECONDS;

std::string g_Folder;
IOrvSoundHalSystem* g_System = nullptr;


void Setup() {
    g_Folder = FuzzStartSoundDisc("/tmp/zv-fuzz-sound-XXXXXX", kSound, false, &g_System);
}

// One round of polling. Loading moves on only while this is called repeatedly.
void Service() {
    orvFileService();
    g_System->Service();
    g_System->ServiceOncePerFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initialiser runs Setup once, on the first input; the comma expression then yields
    // true.
    static bool ready = (Setup(), true);
    (void)ready;
    if (size > (1u << 20)) return 0;
    FuzzWriteDiscFile(g_Folder, "f.ozd", data, size);

    {
        // The references live in this block so that source, clip and player are let go before the
        // queue is drained and the voices are counted.
        ref<IOrvSoundFileDataSource> source = orvSoundFileDataSourceCreate(kSound);
        source->InitializeFromFileName("f.ozd", 0, IOrvSoundHalAudioFormat::SIZE_MILLISECONDS, nullptr);
        ref<IOrvSoundClip> clip = orvSoundClipCreate(kSound);
        // The input's length chooses this argument: 101 bytes passes 1, 100 bytes passes 0.
        clip->Initialize(source, nullptr, size & 1, "fuzz");
        ref<IOrvSoundClipPlayer> player = orvSoundClipPlayerCreate(kSound);
        player->SetClip(clip);
        player->Play();
        // Play has already been requested, so the player meets a clip that is still loading. The
        // wait ends on success, on failure or after 40 rounds, and mixing follows in each case.
        for (int i = 0; i < 40 && clip->GetState() != IOrvSoundClip::STATE_LOADED &&
                        source->GetState() != IOrvSoundHalDataSource::STATE_FAILED;
             ++i)
            Service();
        // 50 ms of mixing.
        for (int i = 0; i < 10; ++i) {
            // Time moves first, then what fell due is delivered, then the services react to it.
            hostOsControlAdvanceTime(kFrameTicks);
            hostOsControlDeliver();
            Service();
        }
        // A source that reports ready must have a format of one or two channels; a source in
        // another state is not checked.
        if (source->GetState() == IOrvSoundHalDataSource::STATE_READY) {
            IOrvSoundHalAudioFormat* format = source->GetFormat();
            if (!format || format->GetNumberOfChannels() < 1 || format->GetNumberOfChannels() > 2) std::abort();
        }
    }
    while (!orvSoundBufferAsyncRequestGcn::IsQueueEmpty()) Service();
    // A few more rounds after the queue empties, before the check that no voice is still held.
    for (int i = 0; i < 4; ++i) Service();
    if (hostAxControlFaults() != 0 || hostAxControlVoicesAcquired() != 0) std::abort();
    return 0;
}
