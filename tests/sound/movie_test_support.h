// The movie player's test fixture: a sound system over a temporary host disc, a player on a
// 640 x 480 (or PAL 640 x 528) screen, and the movie screen's service loop on the virtual clock:
// every 1/60 s a fixed number of rounds of the player's service, the sound system's service and
// the file service. Each round's presentation is recorded with the picture it showed (the
// frame buffer's first pixel), the display number the sound's clock gave before the round and
// the sound pairs captured by then.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "MoviePlayer.h"
#include "movie_writer.h"
#include "sound_test_support.h"
#include "support/movie_fixtures.h"
#include "vcodec_control.h"
#include "vi_control.h"

namespace movie_test {

constexpr int kMain = 4;
constexpr uint64_t kFrameTicks = HOST_OS_TIMER_CLOCK / 60;
constexpr int kRoundsPerFrame = 20;

struct Presentation {
    int picture;
    uint64_t number;  // what the clock said before the round
    uint32_t pairs;   // captured by then
    int frame;
};

class EventLog final : public IOrvMoviePlayerCallback {
public:
    int OnEvent(IOrvMoviePlayer* player, MovieEvent event) override {
        ++events;
        lastPlayer = player;
        lastEvent = event;
        return 1;
    }
    int events = 0;
    IOrvMoviePlayer* lastPlayer = nullptr;
    MovieEvent lastEvent = MovieEvent_End;
};

inline zvtools::Movie MakeMovie(const std::vector<std::vector<unsigned char>>& pictures,
                                const zvtools::SoundData* sound, uint32_t interval = 33333, unsigned width = 64,
                                unsigned height = 48, unsigned group = 15) {
    zvtools::MovieLayout layout{width, height, interval, group};
    zvtools::Movie movie;
    std::string error;
    EXPECT_TRUE(zvtools::BuildMovie(layout, pictures, sound, &movie, &error)) << error;
    return movie;
}

inline std::string Bytes(const zvtools::Movie& movie) {
    const std::vector<unsigned char> bytes = zvtools::WriteMovie(movie);
    return std::string(bytes.begin(), bytes.end());
}

class MovieTest : public sound_test::SoundDiscTest {
public:
    void SetUp() override {
        TestAllocator::Registered(kMain);
        SoundDiscTest::SetUp();
        hostViControlReset();
        hostVcodecControlReset();
        hostAxControlSetCapture(true);
    }
    void TearDown() override {
        if (player) player->Release();
        player = nullptr;
        Frames(2);  // completions still in flight
        EXPECT_EQ(TestAllocator::Registered(kMain).Live(), 0);
        EXPECT_EQ(MoviePlayer::s_pCurrent, nullptr);
        hostVcodecControlReset();
        SoundDiscTest::TearDown();
    }

    void Create(bool pal = false, int width = 640, int height = 0) {
        orvMovieCreateScreenPlayer(&player, kMain, width, height ? height : pal ? 528 : 480, pal);
        ASSERT_NE(player, nullptr);
        player->RegisterEventCallback(&events);
    }
    MoviePlayer* Player() { return static_cast<MoviePlayer*>(player); }
    const unsigned char* Screen() { return static_cast<const unsigned char*>(Player()->GetFrameBuffer()); }

    // The display number the sound's (or silent) clock gives now.
    uint64_t ClockNumber() {
        MoviePlayer* p = MoviePlayer::s_pCurrent;
        if (!p || !p->HasSound() || !p->GetAudioBuffer()->IsLoaded()) return 0;
        return uint64_t{p->GetAudioBuffer()->GetReferenceTime()} * 1000 / interval;
    }

    // One service round as the movie screen runs it; true when it presented a picture.
    bool Round() {
        const int before = hostViControlCallCount();
        const uint64_t number = ClockNumber();
        const uint32_t pairs = hostAxControlCapturedPairs();
        orvMovieService();
        const bool shown = std::string(hostViControlCallKinds(before)).find("RNF") != std::string::npos;
        if (shown) {
            presented.push_back(Presentation{Screen()[0], number, pairs, frame});
            if (onShown) onShown(presented.back().picture);
        }
        numbers.push_back(number);
        system->Service();
        orvFileService();
        return shown;
    }
    // Frames of 1/60 s: the clock moves, the audio frames due are mixed, then the rounds.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            hostOsControlAdvanceTime(kFrameTicks);
            hostOsControlDeliver();
            hostViControlClearLog();
            for (int r = 0; r < kRoundsPerFrame; ++r) Round();
            system->ServiceOncePerFrame();
            ++frame;
        }
    }
    // Frames until the end event (at most `limit`); the frames it took.
    int UntilEnd(int limit = 1200) {
        const int start = frame, seen = events.events;
        while (events.events == seen && frame - start < limit) Frames(1);
        return frame - start;
    }
    std::vector<int> Pictures() const {
        std::vector<int> out;
        for (const Presentation& p : presented) out.push_back(p.picture);
        return out;
    }
    void PutMovie(const std::string& name, const zvtools::Movie& movie) { Put(name, Bytes(movie)); }

    IOrvMovieScreenPlayer* player = nullptr;
    EventLog events;
    // Called after each round that presented a picture, with the picture's first pixel.
    std::function<void(int)> onShown;
    std::vector<Presentation> presented;
    std::vector<uint64_t> numbers;
    uint32_t interval = 33333;
    int frame = 0;
};

}  // namespace movie_test
