// The game's sound manager under a typical load, on the virtual clock, beside the mixer's own
// work in the same run.
//
// 60 s of game frames of 16 ms on the sample disc's sounds: the music streams (a track of 8 to
// 12 s, started again at each end), a major rank-up fanfare streams every 10 s, and eight effects
// a second play from their files (each loaded anew, as game effects are). Every frame the audio
// it covers is mixed at a delivery point (the mixer, with every voice the manager has running),
// then the manager's update runs (its queue and plays, the file service, the library's service
// with the streams' refills and the buffer loads, the music). Figures: CPU time per second of
// audio of each part and their ratio, manager over mixer (the goal is 0.5 at most).
#include <benchmark/benchmark.h>

#include <time.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BAppGame.h"
#include "BSndManager.h"
#include "ZHMessages.h"
#include "ax_control.h"
#include "dvd_control.h"
#include "orvDebug.h"
#include "orvFileSystem.h"
#include "orvPlatform.h"
#include "orvSoundStreamPlayer.h"
#include "os_control.h"

BAppGame* BAppGame::GetInstance() {
    static BAppGame game;
    return &game;
}
BFlwGameFlow* BAppGame::GetGameFlow() { return nullptr; }

namespace {

constexpr unsigned int kFrameMs = 16;
constexpr unsigned int kSessionMs = 60000;
constexpr unsigned int kEffectEveryMs = 125;   // eight a second
constexpr unsigned int kRankUpEveryMs = 10000;
const char* const kEffects[] = {"FX_DROP", "FX_LOCK", "FX_ROTATE", "FX_LINE1", "FX_LAND", "FX_STICK", "FX_HOLD", "MENU_GVT"};
const int kMajorRanks[] = {4, 8, 11};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void Quiet(const char*) {}

BSndManager* Start() {
    ZHMessages::RegisterMessages();  // the first allocation installs the game's heaps
    g_pDebugHandler = Quiet;
    hostOsControlSetVirtualTime(true);
    hostOsControlSetTicksPerRead(0);
    orvPlatformInitialize();
    hostDvdControlSetRoot(ZV_DISC_DIR);
    orvFileInitialize(100, 38, 1);
    BSndManager* manager = BSndManager::GetInstance();
    manager->InitSoundFiles();
    std::ifstream in(std::string(ZV_DISC_DIR) + "/world/forstwld/rankup.txt", std::ios::binary);
    std::vector<char> list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    manager->ProcessFile(list.data(), static_cast<int>(list.size()));
    manager->SetBGMIndexRange(1, 12);
    manager->SetBGMIndex(3);
    manager->PlayBGM(false, false);
    return manager;
}

void BM_SoundManagerTypicalMinute(benchmark::State& state) {
    static BSndManager* manager = Start();
    double mixer = 0.0, work = 0.0;
    unsigned int effect = 0, rankUp = 0, sinceEffect = 0, sinceRankUp = 0;
    uint64_t audioMs = 0;
    for (auto _ : state) {
        for (unsigned int t = 0; t < kSessionMs; t += kFrameMs) {
            if ((sinceEffect += kFrameMs) >= kEffectEveryMs) {
                sinceEffect -= kEffectEveryMs;
                manager->Play(BUtlString(kEffects[effect++ % 8]), false, false, ENVIRONMENT_NONE);
            }
            if ((sinceRankUp += kFrameMs) >= kRankUpEveryMs) {
                sinceRankUp -= kRankUpEveryMs;
                manager->PlayMajorRankUp(kMajorRanks[rankUp++ % 3]);
            }
            const double t0 = CpuSeconds();
            hostOsControlAdvanceTime(HOST_OS_TIMER_CLOCK / 1000 * kFrameMs);
            hostOsControlDeliver();
            const double t1 = CpuSeconds();
            manager->Update(kFrameMs);
            const double t2 = CpuSeconds();
            mixer += t1 - t0;
            work += t2 - t1;
        }
        audioMs += kSessionMs;
    }
    const double audioSeconds = static_cast<double>(audioMs) / 1000.0;
    state.counters["mixer_ms_per_audio_s"] = 1000.0 * mixer / audioSeconds;
    state.counters["manager_ms_per_audio_s"] = 1000.0 * work / audioSeconds;
    state.counters["manager_over_mixer"] = mixer > 0.0 ? work / mixer : 0.0;
    auto* music = static_cast<orvSoundStreamPlayer*>(manager->GetMusicStream());
    state.counters["music_underruns"] = music->GetUnderrunCount();
}
BENCHMARK(BM_SoundManagerTypicalMinute)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
