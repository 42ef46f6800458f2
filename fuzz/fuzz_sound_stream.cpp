// Fuzz target: arbitrary bytes of any length as a music file on the host disc, streamed in the
// game's shared format (PCMB, 24,000 Hz, stereo, 16 bits; the header is not read) through a
// 250 ms ring for at most a simulated minute, at pitch 1.0 or 2.0. A file the source accepts
// ends in state 0 once its data has played; a refused one never fills. Audio RAM around the ring
// keeps the pattern it was given.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ar_control.h"
#include "ax_control.h"
#include "dvd_control.h"
#include "fuzz_disc_file.h"
#include "fuzz_sound_disc.h"
#include "orvDebug.h"
#include "orvFileSystem.h"
#include "orvMemory.h"
#include "orvPlatform.h"
#include "orvSoundBufferAsyncRequestGcn.h"
#include "orvSoundFileDataSource.h"
#include "orvSoundHalSystem.h"
#include "orvSoundStreamPlayer.h"
#include "orvSoundVoiceGcn.h"
#include "os_control.h"

namespace {

using F = IOrvSoundHalAudioFormat;

constexpr int kSound = 3;
constexpr uint64_t kFrameTicks = HOST_OS_TIMER_CLOCK / 1000 * HOST_AX_FRAME_MILLISECONDS;
constexpr int kMinuteOfFrames = 60 * 1000 / HOST_AX_FRAME_MILLISECONDS;
// Audio RAM checked behind the ring.
constexpr uint32_t kGuardBytes = 64 * 1024;

std::string g_Folder;
IOrvSoundHalSystem* g_System = nullptr;
ref<IOrvSoundHalAudioFormat> g_Shared;


void Setup() {
    g_Folder = FuzzStartSoundDisc("/tmp/zv-fuzz-stream-XXXXXX", kSound, true, &g_System);
    g_Shared = orvSoundHalAudioFormatCreate(kSound);
    g_Shared->Initialize(F::ENCODING_PCMB, nullptr, 24000, 2, 16);
}

void Frame() {
    hostOsControlAdvanceTime(kFrameTicks);
    hostOsControlDeliver();
    orvFileService();
    g_System->Service();
    g_System->ServiceOncePerFrame();
}

uint8_t PatternByte(uint32_t address) { return static_cast<uint8_t>(address * 131u + 7u); }

// Fills [from, to) of audio RAM with the pattern, or checks that it still holds it.
bool Pattern(uint32_t from, uint32_t to, bool write) {
    if (to <= from) return true;
    std::vector<uint8_t> bytes(to - from);
    if (write) {
        for (uint32_t a = from; a < to; ++a) bytes[a - from] = PatternByte(a);
        return hostArControlWrite(from, bytes.data(), to - from);
    }
    if (!hostArControlRead(from, bytes.data(), to - from)) return false;
    for (uint32_t a = from; a < to; ++a)
        if (bytes[a - from] != PatternByte(a)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    // At most about 44 s of audio: the data ends within the minute.
    if (size > (4u << 20)) return 0;
    FuzzWriteDiscFile(g_Folder, "music.ozd", data, size);

    {
        ref<IOrvSoundStreamPlayer> stream = orvSoundStreamPlayerCreate(kSound);
        if (!stream) std::abort();
        stream->Initialize(g_Shared, 250, F::SIZE_MILLISECONDS, g_System->GetRootMemoryRegion(), "fuzz");
        auto* ring = static_cast<orvSoundBufferGcn*>(static_cast<orvSoundStreamPlayer*>(stream.Get())->GetRing());
        if (!ring) std::abort();
        // The ring is the last block of the root region: the guard band behind it, and the gap
        // between the silent buffer and the ring, must stay as they are.
        const uint32_t start = ring->GetAramStartAddressInBytes(0);
        const uint32_t end = start + ring->GetNumberOfChannels() * ring->GetAlignedBufferSize();
        IOrvMemoryObject* silent = orvSoundVoiceGcn::s_xIOrvMemoryObject_SilentBuffer;
        const uint32_t silentEnd = silent ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(silent->GetMemoryAddress())) +
                                                orvSoundVoiceGcn::kSilentBufferBytes
                                          : start;
        if (!Pattern(silentEnd, start, true) || !Pattern(end, end + kGuardBytes, true)) std::abort();

        ref<IOrvSoundFileDataSource> source = orvSoundFileDataSourceCreate(kSound);
        source->InitializeFromFileName("music.ozd", 0, F::SIZE_MILLISECONDS, g_Shared);
        stream->SetPitch(size & 1 ? 2.0f : 1.0f);
        stream->SetDataSource(source);
        stream->Play();
        bool wasReady = false;
        // A refused file is watched for a few frames more; an accepted one until it ends.
        int failedFrames = 0;
        for (int i = 0; i < kMinuteOfFrames && stream->GetState() != IOrvSoundStreamPlayer::STATE_NO_SOURCE &&
                        failedFrames < 20;
             ++i) {
            Frame();
            wasReady |= source->GetState() == IOrvSoundHalDataSource::STATE_READY;
            if (source->GetState() == IOrvSoundHalDataSource::STATE_FAILED) ++failedFrames;
        }
        if (wasReady && stream->GetState() != IOrvSoundStreamPlayer::STATE_NO_SOURCE) std::abort();
        if (!wasReady && stream->GetState() != IOrvSoundStreamPlayer::STATE_PLAY_REQUESTED) std::abort();
        source = nullptr;
        stream = nullptr;
        while (!orvSoundBufferAsyncRequestGcn::IsQueueEmpty()) Frame();
        if (!Pattern(silentEnd, start, false) || !Pattern(end, end + kGuardBytes, false)) std::abort();
    }
    for (int i = 0; i < 4; ++i) Frame();
    if (hostAxControlFaults() != 0 || hostAxControlVoicesAcquired() != 0) std::abort();
    return 0;
}
