// The movie player on the virtual clock: A/V sync against the captured sound, late pictures,
// pause and play, the container's corner cases, hostile movies that must end, clipping, a skip
// during a read, and the sample disc's movies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "golden_png.h"
#include "movie_test_support.h"

using namespace movie_test;
using namespace sound_test;

namespace {

// Interleaved samples of a 16-bit sound.
std::vector<int16_t> Samples(const zvtools::SoundData& s) {
    std::vector<int16_t> out(s.bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(s.bytes[2 * i] | s.bytes[2 * i + 1] << 8);
    return out;
}

size_t FirstNonZero(const std::vector<int16_t>& v) {
    size_t i = 0;
    while (i < v.size() && v[i] == 0) ++i;
    return i;
}

// A/V sync: every picture once, in order, at the first round whose clock reaches it; the sound
// the capture holds then lies between its number and the next, plus one audio frame at most;
// the capture is the movie's samples through the mixer's gains, without gap or repeat. With
// three slow decodes, late pictures are skipped and none is shown late.
TEST_F(MovieTest, PicturesFollowTheSoundsClockAndTheSoundIsUnbroken) {
    const unsigned count = 60;
    const zvtools::SoundData sound = Saws(size_t{count} * 1067);
    const std::vector<int16_t> samples = Samples(sound);
    PutMovie("sync.h4m", MakeMovie(NumberedPictures(count), &sound));
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "three slow decodes" : "on time");
        hostAxControlClearCapture();
        hostVcodecControlReset();
        presented.clear();
        numbers.clear();
        // Decodes 25 to 27 each take two intervals.
        if (slow) hostVcodecControlSetDecodeCost(25, 3, uint64_t{2} * interval * (HOST_OS_TIMER_CLOCK / 1000000));
        Create();
        player->Load("sync.h4m");
        player->Play();
        EXPECT_LT(UntilEnd(), 1200);
        EXPECT_EQ(events.lastPlayer, static_cast<IOrvMoviePlayer*>(player));
        EXPECT_EQ(player->GetPlayerState(), IOrvMoviePlayer::STATE_LOADED);

        const std::vector<int16_t> left = Captured(0), right = Captured(1);
        const size_t start = FirstNonZero(left);
        ASSERT_LT(start, left.size());
        EXPECT_EQ(FirstNonZero(right), start);
        const uint64_t perPicture = uint64_t{interval} * 32;  // samples x 1000
        int last = -1;
        size_t skipped = 0;
        for (const Presentation& p : presented) {
            SCOPED_TRACE(testing::Message() << "picture " << p.picture);
            // In order, never late: the clock said exactly its number.
            ASSERT_GT(p.picture, last);
            skipped += static_cast<size_t>(p.picture - last - 1);
            last = p.picture;
            EXPECT_EQ(p.number, static_cast<uint64_t>(p.picture));
            // The stream plays from the next audio frame on.
            const uint64_t played = p.pairs > start ? p.pairs - start : 0;
            EXPECT_GE(played * 1000, p.picture * perPicture);
            EXPECT_LE(played * 1000, (p.picture + 1) * perPicture + 160 * 1000);
        }
        // The first round whose clock reached a number showed it.
        for (const Presentation& p : presented) {
            const auto first = std::find_if(numbers.begin(), numbers.end(),
                                            [&](uint64_t n) { return n >= static_cast<uint64_t>(p.picture); });
            EXPECT_EQ(*first, static_cast<uint64_t>(p.picture));
        }
        EXPECT_EQ(last, static_cast<int>(count) - 1);
        if (slow) {
            EXPECT_GT(skipped, 0u);
        } else {
            EXPECT_EQ(presented.size(), count);
        }
        // The captured sound is the movie's, mixed at full gain, up to where the player stopped.
        const size_t heard = std::min(left.size() - start, samples.size() / 2);
        EXPECT_GE(heard * 1000, (count - 1) * perPicture);
        for (size_t i = 0; i < heard; ++i) {
            ASSERT_EQ(left[start + i], Mixed(samples[2 * i], 32767)) << i;
            ASSERT_EQ(right[start + i], Mixed(samples[2 * i + 1], 32767)) << i;
        }
        player->Release();
        player = nullptr;
        Frames(2);
    }
}

// Paused mid-movie, a movie with sound and a silent one go on at the picture after the one
// shown last; Stop and Play start again from picture 0.
TEST_F(MovieTest, PauseHoldsTheClockAndStopThenPlayStartsAgain) {
    const unsigned count = 40;
    const zvtools::SoundData sound = Saws(size_t{count} * 1067);
    PutMovie("sound.h4m", MakeMovie(NumberedPictures(count), &sound));
    PutMovie("silent.h4m", MakeMovie(NumberedPictures(count), nullptr));
    for (const char* name : {"sound.h4m", "silent.h4m"}) {
        SCOPED_TRACE(name);
        presented.clear();
        Create();
        player->Load(name);
        player->Play();
        while (presented.size() < 20 && frame < 2000) Frames(1);
        ASSERT_EQ(Pictures().back(), 19);
        player->Pause();
        EXPECT_EQ(player->GetPlayerState(), IOrvMoviePlayer::STATE_PAUSED);
        Frames(60);
        EXPECT_EQ(presented.size(), 20u);
        player->Play();
        while (presented.size() < 21 && frame < 4000) Frames(1);
        ASSERT_EQ(presented.size(), 21u);
        EXPECT_EQ(presented.back().picture, 20);
        // Stopped, the player plays the movie again from its start.
        player->Stop();
        EXPECT_EQ(player->GetPlayerState(), IOrvMoviePlayer::STATE_LOADED);
        presented.clear();
        player->Play();
        EXPECT_LT(UntilEnd(), 1200);
        std::vector<int> all(count);
        for (unsigned n = 0; n < count; ++n) all[n] = static_cast<int>(n);
        EXPECT_EQ(Pictures(), all);
        player->Release();
        player = nullptr;
        Frames(2);
    }
}

// The container's corner cases, one movie each on the virtual clock.
TEST_F(MovieTest, ContainerCornerCases) {
    struct Case {
        const char* name;
        std::function<void(MovieTest*)> run;
    };
    const Case cases[] = {
        {"a silent movie starts its clock when the slots first fill, with picture 0",
         [](MovieTest* t) {
             t->PutMovie("m.h4m", MakeMovie(NumberedPictures(20), nullptr));
             t->Create();
             t->player->Load("m.h4m");
             t->Frames(10);  // loaded: pre-buffered, nothing shown
             EXPECT_EQ(t->Player()->GetSlotsInUse(), 10);
             EXPECT_TRUE(t->presented.empty());
             t->player->Play();
             t->Frames(1);
             ASSERT_FALSE(t->presented.empty());
             EXPECT_EQ(t->presented[0].picture, 0);
             EXPECT_EQ(t->presented[0].frame, 10);
             EXPECT_LT(t->UntilEnd(), 200);
             EXPECT_EQ(t->presented.size(), 20u);
         }},
        {"a video record of another kind is read and dropped",
         [](MovieTest* t) {
             zvtools::Movie movie = MakeMovie(NumberedPictures(6), nullptr);
             movie.groups[0].records[5].kind = 0x40;  // decode order I0 P3 B1 B2 P5 B4: B4
             t->PutMovie("m.h4m", movie);
             t->Create();
             t->player->Load("m.h4m");
             t->player->Play();
             EXPECT_LT(t->UntilEnd(), 200);
             EXPECT_EQ(t->Pictures(), (std::vector<int>{0, 1, 2, 3, 5}));
         }},
        {"a P picture whose reference was shown already is dropped",
         [](MovieTest* t) {
             // Ten I pictures decoded in the order 1 ... 9, 0 (the last, shown first, is the
             // reference), then a P picture that can only be read once a slot is free.
             const auto pictures = NumberedPictures(11);
             zvtools::Movie movie;
             movie.intervalMicroseconds = t->interval;
             movie.width = 64;
             movie.height = 48;
             movie.groups.resize(2);
             for (unsigned k = 0; k < 10; ++k) {
                 const unsigned n = (k + 1) % 10;
                 zvtools::MovieRecord r;
                 r.word = n;
                 r.payload = zvtools::EncodeIPicture(64, 48, pictures[n].data(), nullptr);
                 movie.groups[0].records.push_back(r);
             }
             zvtools::MovieRecord p;
             p.kind = zvtools::kMoviePictureP;
             p.payload = zvtools::EncodePPicture(64, 48, pictures[10].data(), pictures[0].data(), nullptr);
             movie.groups[1].records.push_back(p);
             zvtools::UpdateMovieCounts(&movie);
             t->PutMovie("m.h4m", movie);
             t->Create();
             t->player->Load("m.h4m");
             t->player->Play();
             EXPECT_LT(t->UntilEnd(), 200);
             EXPECT_EQ(t->Pictures(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
             EXPECT_EQ(hostVcodecControlPictureDecodes('P'), 0);
         }},
        {"Pause while loaded changes nothing",
         [](MovieTest* t) {
             t->PutMovie("m.h4m", MakeMovie(NumberedPictures(5), nullptr));
             t->Create();
             t->player->Load("m.h4m");
             t->player->Pause();
             EXPECT_EQ(t->player->GetPlayerState(), IOrvMoviePlayer::STATE_LOADED);
             t->player->Play();
             EXPECT_LT(t->UntilEnd(), 200);
             EXPECT_EQ(t->presented.size(), 5u);
         }},
        {"Play from paused during a read starts the sound at the first round after it",
         [](MovieTest* t) {
             // Six seconds of sound: more than the ring, so it is refilled while playing.
             const zvtools::SoundData sound = Saws(size_t{180} * 1067);
             t->PutMovie("m.h4m", MakeMovie(NumberedPictures(180), &sound));
             t->Create();
             t->player->Load("m.h4m");
             t->player->Play();
             t->Frames(30);
             MovieReadBuffer* read = t->Player()->GetReadBuffer();
             hostDvdControlSetPollsPerRead(1000000);
             for (int i = 0; i < 300 && !read->IsFileReadOutstanding(); ++i) t->Frames(1);
             ASSERT_TRUE(read->IsFileReadOutstanding());
             t->player->Pause();
             IOrvSoundStreamPlayer* stream = t->Player()->GetAudioBuffer()->GetStream();
             t->player->Play();
             for (int i = 0; i < 10; ++i) t->Round();
             EXPECT_EQ(stream->GetState(), IOrvSoundStreamPlayer::STATE_STOPPED);
             hostDvdControlSetPollsPerRead(0);
             // A completion may start the next read at once (the first reaches the ring's end).
             for (int i = 0; i < 50 && read->IsFileReadOutstanding(); ++i) {
                 hostDvdControlFinishTransfers();
                 orvFileService();
             }
             EXPECT_FALSE(read->IsFileReadOutstanding());
             EXPECT_EQ(stream->GetState(), IOrvSoundStreamPlayer::STATE_STOPPED);
             orvMovieService();
             EXPECT_EQ(stream->GetState(), IOrvSoundStreamPlayer::STATE_PLAYING);
         }},
        {"a group without records is followed at once by the next group header",
         [](MovieTest* t) {
             zvtools::Movie movie = MakeMovie(NumberedPictures(8), nullptr, 33333, 64, 48, 4);
             movie.groups.insert(movie.groups.begin() + 1, zvtools::MovieGroup{});
             t->PutMovie("m.h4m", movie);
             t->Create();
             t->player->Load("m.h4m");
             t->player->Play();
             EXPECT_LT(t->UntilEnd(), 200);
             EXPECT_EQ(t->Pictures(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
         }},
        {"the end event follows the last picture",
         [](MovieTest* t) {
             const zvtools::SoundData sound = Saws(size_t{12} * 1067);
             t->PutMovie("m.h4m", MakeMovie(NumberedPictures(12), &sound));
             t->Create();
             t->player->Load("m.h4m");
             t->player->Play();
             EXPECT_LT(t->UntilEnd(), 200);
             ASSERT_FALSE(t->presented.empty());
             EXPECT_EQ(t->presented.back().picture, 11);
             EXPECT_LE(t->presented.back().frame, t->frame - 1);
             EXPECT_EQ(t->events.events, 1);
             EXPECT_EQ(t->Player()->GetSlotsInUse(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presented.clear();
        events.events = 0;
        frame = 0;
        hostVcodecControlReset();
        c.run(this);
        if (player) player->Release();
        player = nullptr;
        hostDvdControlSetPollsPerRead(0);
        Frames(2);
    }
}

// Movies the player cannot play to their end: each is ended with one debug line and the end
// event within a bounded number of frames, leaving nothing allocated.
TEST_F(MovieTest, HostileMoviesEndWithTheEndEvent) {
    const zvtools::SoundData sound = Saws(size_t{30} * 1067);
    const zvtools::Movie withSound = MakeMovie(NumberedPictures(30), &sound);
    const zvtools::Movie silent = MakeMovie(NumberedPictures(30), nullptr);
    auto firstAudio = [](zvtools::Movie& m) -> zvtools::MovieRecord& {
        for (zvtools::MovieRecord& r : m.groups[0].records)
            if (r.type == 0) return r;
        return m.groups[0].records[0];
    };
    struct Case {
        const char* name;
        const char* reason;  // in the debug line
        std::function<std::string()> file;  // empty: no file on the disc
        std::function<void()> fault = nullptr;  // after the load
    };
    const Case cases[] = {
        {"interval 0", "interval", [&] { auto m = withSound; m.intervalMicroseconds = 0; return Bytes(m); }},
        {"factors 1 x 1", "video information", [&] { auto m = withSound; m.hSampling = m.vSampling = 1; return Bytes(m); }},
        {"largest payload 700,000", "largest video", [&] { auto m = withSound; m.largestVideoPayload = 700000; return Bytes(m); }},
        {"3 channels", "channels", [&] { auto m = withSound; m.channels = 3; return Bytes(m); }},
        {"rate 0", "rate", [&] { auto m = withSound; m.sampleRate = 0; return Bytes(m); }},
        {"payload size 2", "record size", [&] { auto m = withSound; m.groups[0].records[3].sizeField = 2; return Bytes(m); }},
        {"an audio count above its payload", "audio record refused",
         [&] { auto m = withSound; firstAudio(m).word += 1; return Bytes(m); }},
        {"display number 4,000,000,000", nullptr,
         [&] {
             auto m = silent;
             for (zvtools::MovieRecord& r : m.groups[1].records)
                 if (r.kind == zvtools::kMoviePictureB) {
                     r.word = 4000000000u;
                     break;
                 }
             return Bytes(m);
         }},
        {"audio in a silent movie", "audio record beyond the counts",
         [&] {
             auto m = silent;
             zvtools::MovieRecord audio;
             audio.type = 0;
             audio.kind = 0;
             audio.word = 4;
             audio.payload.assign(16, 0);
             m.groups[0].records.insert(m.groups[0].records.begin() + 2, audio);
             ++m.groups[0].audioRecords;
             return Bytes(m);
         }},
        {"a cut file", "ends inside a record", [&] { const std::string b = Bytes(withSound); return b.substr(0, b.size() / 2 + 7); }},
        {"a missing file", "cannot read", nullptr},
        {"a read error", "cannot read", [&] { return Bytes(withSound); },
         [] { hostDvdControlSetReadFinalState(0, HOST_DVD_STATE_FATAL_ERROR); }},
        {"sound behind 11 pictures", "sound stored behind",
         [&] {
             auto m = withSound;
             auto& records = m.groups[0].records;
             std::stable_partition(records.begin(), records.end(), [](const zvtools::MovieRecord& r) { return r.type != 0; });
             return Bytes(m);
         }},
        {"a failed slot allocation", "no memory for a picture", [&] { return Bytes(silent); },
         // Only a picture buffer is that large.
         [] { TestAllocator::Registered(kMain).failAtOrAbove = 64 * 48 * 3 / 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_debugText.clear();
        events.events = 0;
        presented.clear();
        if (c.file) Put("hostile.h4m", c.file());
        Create();
        player->Load(c.file ? "hostile.h4m" : "missing.h4m");
        if (c.fault) c.fault();
        player->Play();
        EXPECT_LT(UntilEnd(300), 300);
        EXPECT_EQ(events.events, 1);
        EXPECT_EQ(player->GetPlayerState(), IOrvMoviePlayer::STATE_LOADED);
        if (c.reason) {
            EXPECT_EQ(Player()->GetSlotsAllocated(), 0);
            EXPECT_NE(g_debugText.find(std::string("MoviePlayer: ")), std::string::npos) << g_debugText;
            EXPECT_NE(g_debugText.find(c.reason), std::string::npos) << g_debugText;
            EXPECT_EQ(std::count(g_debugText.begin(), g_debugText.end(), '\n'), 1) << g_debugText;
        } else {
            // The huge number's picture is dropped; the others play.
            EXPECT_EQ(presented.size(), 29u) << g_debugText;
        }
        // Resting after its end: no second event.
        Frames(30);
        EXPECT_EQ(events.events, 1);
        player->Release();
        player = nullptr;
        TestAllocator::Registered(kMain);
        hostDvdControlReset();
        hostDvdControlSetRoot(disc.path().c_str());
        Frames(2);
    }
}

// A picture larger than the screen is cut to it; a silent movie too short to fill the slots
// starts its clock at the end of the file and ends.
TEST_F(MovieTest, LargePicturesAreClippedAndShortMoviesEnd) {
    // Smooth pictures, so that they code small enough for the ring.
    std::vector<std::vector<unsigned char>> big;
    for (unsigned n = 0; n < 3; ++n) {
        Planar p(1280, 720);
        for (unsigned y = 0; y < 720; ++y)
            for (unsigned x = 0; x < 1280; ++x) p.Y(x, y) = static_cast<unsigned char>((x / 16 + y / 8 + n * 9) & 255);
        for (unsigned y = 0; y < 360; ++y)
            for (unsigned x = 0; x < 640; ++x) {
                p.U(x, y) = static_cast<unsigned char>((x / 8 + n) & 255);
                p.V(x, y) = static_cast<unsigned char>((y / 8 + 7 * n) & 255);
            }
        p.Y(0, 0) = static_cast<unsigned char>(n);
        big.push_back(std::move(p.bytes));
    }
    PutMovie("big.h4m", MakeMovie(big, nullptr, 33333, 1280, 720));
    Create();
    player->Load("big.h4m");
    player->Play();
    EXPECT_LT(UntilEnd(300), 300);
    EXPECT_EQ(Pictures(), (std::vector<int>{0, 1, 2})) << g_debugText;
    // The last picture shown, line by line at the screen's width.
    std::vector<unsigned char> last;
    onShown = [&](int) { last.assign(Screen(), Screen() + 640 * 480 * 2); };
    player->Load("big.h4m");
    player->Play();
    UntilEnd(300);
    onShown = nullptr;
    ASSERT_EQ(last.size(), 640u * 480 * 2);
    const unsigned char* p = big[2].data();
    const unsigned char* u = p + 1280 * 720;
    const unsigned char* v = u + 640 * 360;
    for (unsigned y = 0; y < 480; y += 97)
        for (unsigned x = 0; x < 640; x += 2) {
            const unsigned char* d = &last[(size_t{y} * 640 + x) * 2];
            ASSERT_EQ(d[0], p[size_t{y} * 1280 + x]) << x << "," << y;
            ASSERT_EQ(d[1], u[size_t{y / 2} * 640 + x / 2]) << x << "," << y;
            ASSERT_EQ(d[2], p[size_t{y} * 1280 + x + 1]) << x << "," << y;
            ASSERT_EQ(d[3], v[size_t{y / 2} * 640 + x / 2]) << x << "," << y;
        }
}

// A skip (Stop) while a read is outstanding, then the next movie loaded in the same frame: the
// read's late completion touches nothing freed, and the next movie plays in full.
TEST_F(MovieTest, SkipDuringAReadThenLoad) {
    const zvtools::SoundData sound = Saws(size_t{180} * 1067);
    PutMovie("long.h4m", MakeMovie(NumberedPictures(180), &sound));
    PutMovie("next.h4m", MakeMovie(NumberedPictures(12), nullptr));
    Create();
    player->Load("long.h4m");
    player->Play();
    Frames(30);
    MovieReadBuffer* read = Player()->GetReadBuffer();
    hostDvdControlSetPollsPerRead(1000000);
    for (int i = 0; i < 300 && !read->IsFileReadOutstanding(); ++i) Frames(1);
    ASSERT_TRUE(read->IsFileReadOutstanding());
    player->Stop();
    player->Load("next.h4m");
    // The drive gets on again: the old read finishes first.
    hostDvdControlSetPollsPerRead(0);
    hostDvdControlFinishTransfers();
    presented.clear();
    player->Play();
    EXPECT_LT(UntilEnd(300), 300);
    EXPECT_EQ(Pictures(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// The sample disc's movies.
class SampleMovieTest : public MovieTest {
public:
    void SetUp() override {
        MovieTest::SetUp();
        hostDvdControlSetRoot(ZV_DISC_DIR);
    }
    static std::string Name(unsigned index, bool pal) {
        return std::string(pal ? "zmovies/pal/" : "zmovies/") + zvtools::kSampleMovieNames[index];
    }
    golden::Image ScreenRect(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
        golden::Image image;
        image.width = width;
        image.height = height;
        image.rgb.resize(size_t{width} * height * 3);
        EXPECT_TRUE(hostViControlScanToRgb(left, top, width, height, image.rgb.data()));
        return image;
    }
};

// All ten play headless to their end, every picture shown: 2 s at 30 (NTSC) or 25 (PAL) a second.
TEST_F(SampleMovieTest, AllPlayToTheirEnd) {
    for (bool pal : {false, true}) {
        for (unsigned i = 0; i < 5; ++i) {
            SCOPED_TRACE(Name(i, pal));
            presented.clear();
            events.events = 0;
            Create(pal);
            int shown = 0;
            onShown = [&](int) { ++shown; };
            player->Load(Name(i, pal).c_str());
            player->Play();
            EXPECT_LT(UntilEnd(600), 600);
            EXPECT_EQ(events.events, 1);
            EXPECT_EQ(shown, pal ? 50 : 60);
            onShown = nullptr;
            player->Release();
            player = nullptr;
            Frames(2);
        }
    }
}

// Rectangles of the publisher's logo as the video output scans them: an I (0, the box over the
// bars), a B (1, the name and number) and a P (3, the box moved on) picture at NTSC, and the
// bottom rows of a PAL picture.
TEST_F(SampleMovieTest, LogoPicturesMatchTheirGoldens) {
    struct Shot {
        bool pal;
        int picture;
        uint32_t left, top, width, height;
        const char* golden;
    };
    const Shot shots[] = {
        {false, 0, 0, 0, 320, 240, "movie_kvn_i"},
        {false, 1, 0, 240, 320, 240, "movie_kvn_b"},
        {false, 3, 0, 100, 320, 240, "movie_kvn_p"},
        {true, 4, 0, 288, 320, 240, "movie_kvn_pal_bottom"},
    };
    for (bool pal : {false, true}) {
        Create(pal);
        int shown = -1;
        onShown = [&](int) {
            ++shown;
            for (const Shot& s : shots) {
                if (s.pal == pal && s.picture == shown) {
                    EXPECT_TRUE(golden::MatchesGolden(s.golden, ScreenRect(s.left, s.top, s.width, s.height)));
                }
            }
        };
        player->Load(Name(0, pal).c_str());
        player->Play();
        EXPECT_LT(UntilEnd(600), 600);
        EXPECT_EQ(shown, pal ? 49 : 59);
        onShown = nullptr;
        player->Release();
        player = nullptr;
        Frames(2);
    }
}

}  // namespace
