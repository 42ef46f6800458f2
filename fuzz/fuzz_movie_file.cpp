// Fuzz target: any bytes as a movie on the host disc, loaded into the movie player on a 640 x 480
// screen and played for at most six virtual seconds of 1/60 s frames, 20 service rounds a frame.
// Whatever the bytes, the player must end the movie (the end event) or show nothing, and it must
// never read or write outside its buffers; once released, every file it opened is closed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dvd_control.h"
#include "fuzz_disc_file.h"
#include "fuzz_sound_disc.h"
#include "orvDebug.h"
#include "orvFileSystem.h"
#include "orvMemory.h"
#include "orvMovie.h"
#include "orvPlatform.h"
#include "orvSoundHalSystem.h"
#include "os_control.h"

namespace {

constexpr int kMain = 4;
constexpr int kSound = 3;
constexpr uint64_t kFrameTicks = HOST_OS_TIMER_CLOCK / 60;
constexpr int kFrames = 6 * 60;
constexpr int kRoundsPerFrame = 20;

std::string g_Folder;
IOrvSoundHalSystem* g_System = nullptr;


void Setup() {
    g_Folder = FuzzStartSoundDisc("/tmp/zv-fuzz-movie-XXXXXX", kSound, true, &g_System);
}

class EndLog final : public IOrvMoviePlayerCallback {
public:
    int OnEvent(IOrvMoviePlayer*, MovieEvent) override { return ++events; }
    int events = 0;
};

void Frame() {
    hostOsControlAdvanceTime(kFrameTicks);
    hostOsControlDeliver();
    for (int r = 0; r < kRoundsPerFrame; ++r) {
        orvMovieService();
        g_System->Service();
        orvFileService();
    }
    g_System->ServiceOncePerFrame();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Setup(), true);
    (void)ready;
    FuzzWriteDiscFile(g_Folder, "movie.h4m", data, size);
    EndLog log;
    IOrvMovieScreenPlayer* player = nullptr;
    orvMovieCreateScreenPlayer(&player, kMain, 640, 480, size & 1);
    if (!player) std::abort();
    player->RegisterEventCallback(&log);
    player->Load("movie.h4m");
    player->Play();
    for (int i = 0; i < kFrames && log.events == 0; ++i) Frame();
    if (log.events > 1) std::abort();
    // Ended, the player rests until the next load.
    if (log.events == 1 && player->GetPlayerState() != IOrvMoviePlayer::STATE_LOADED) std::abort();
    player->Release();
    for (int i = 0; i < 4; ++i) Frame();
    if (hostDvdControlOpenFiles() != 0) std::abort();
    return 0;
}
