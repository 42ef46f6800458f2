// Stream players: the ring and its refills, the states from filling to the end of the data, new
// sources, the playback time across wraps, what the mixer makes of a stream against the same data
// played as one clip, and what happens when loads fall behind or cannot start.
#include <gtest/gtest.h>

#include "orvSoundClipPlayer.h"
#include "orvSoundStreamPlayer.h"
#include "orvSoundVoiceGcn.h"
#include "sound_test_support.h"

using namespace sound_test;

namespace {

using F = IOrvSoundHalAudioFormat;
using S = IOrvSoundStreamPlayer;

constexpr unsigned int kRate = 24000;
constexpr unsigned int kRingFrames = 120000;  // 5,000 ms at 24,000 Hz

// Interleaved stereo frames: a saw on the left, a slower one going down on the right, so that
// every frame of a stretch differs from its neighbours.
std::vector<int16_t> Ramp(unsigned int frames) {
    std::vector<int16_t> samples(2 * size_t{frames});
    for (unsigned int i = 0; i < frames; ++i) {
        samples[2 * size_t{i}] = static_cast<int16_t>(static_cast<int>(i % 4096) * 8 - 16384);
        samples[2 * size_t{i} + 1] = static_cast<int16_t>(16000 - static_cast<int>(i % 3000) * 10);
    }
    return samples;
}

// A music file as the game streams it: the header is not read (the shared format is trusted),
// the big-endian samples follow it.
std::string MusicFile(const std::vector<int16_t>& samples) {
    std::vector<unsigned char> data = Pcmb(samples);
    return std::string(128, '\0') + std::string(data.begin(), data.end());
}

struct StateLog {
    static void Record(void* user, int state) { static_cast<StateLog*>(user)->states.push_back(state); }
    std::vector<int> states;
};

orvSoundStreamPlayer* Gcn(IOrvSoundStreamPlayer* stream) { return static_cast<orvSoundStreamPlayer*>(stream); }
orvSoundVoiceGcn* VoiceOf(IOrvSoundStreamPlayer* stream) {
    return static_cast<orvSoundVoiceGcn*>(Gcn(stream)->GetVoice());
}
uint32_t RingAddress(IOrvSoundStreamPlayer* stream) {
    auto* ring = static_cast<orvSoundBufferGcn*>(Gcn(stream)->GetRing());
    return ring ? ring->GetAramStartAddressInBytes(0) : 0;
}

// The frames the playback of a stream has left behind it since the write position: the room a
// refill may use (a whole ring when they meet).
unsigned int FreeFrames(IOrvSoundStreamPlayer* stream) {
    const unsigned int play = VoiceOf(stream)->GetPlaybackPositionInSamples();
    const unsigned int write = Gcn(stream)->GetWritePosition();
    return play > write ? play - write : kRingFrames - (write - play);
}

class StreamTest : public SoundDiscTest {
protected:
    void SetUp() override {
        SoundDiscTest::SetUp();
        shared = MakeFormat(F::ENCODING_PCMB, kRate, 2, 16, kSound);
    }
    void TearDown() override {
        shared = nullptr;
        SoundDiscTest::TearDown();
    }

    ref<IOrvSoundStreamPlayer> Stream(IOrvSoundHalMemoryRegion* region = nullptr) {
        ref<IOrvSoundStreamPlayer> stream = orvSoundStreamPlayerCreate(kSound);
        stream->InitializeAsync(5000, F::SIZE_MILLISECONDS, region ? region : system->GetRootMemoryRegion(),
                                "stream");
        return stream;
    }
    // The file opened in the shared format, not waited for.
    ref<IOrvSoundFileDataSource> Music(const char* name) {
        ref<IOrvSoundFileDataSource> source = orvSoundFileDataSourceCreate(kSound);
        source->InitializeFromFileName(name, 0, F::SIZE_MILLISECONDS, shared);
        return source;
    }
    // Frames until the stream is in the state (at most `limit`); the number of frames played.
    int FramesUntil(IOrvSoundStreamPlayer* stream, S::State state, int limit = 4000) {
        int n = 0;
        while (stream->GetState() != state && n < limit) {
            Frame(system);
            ++n;
        }
        return n;
    }

    ref<F> shared;
};

}  // namespace

TEST_F(StreamTest, TheRingIsFilledOnceThenRefilledByHalvesUpToItsEnd) {
    Put("music.ozd", MusicFile(Ramp(12 * kRate)));
    ref<IOrvSoundStreamPlayer> stream = Stream();
    EXPECT_EQ(stream->GetFormat(), nullptr);  // no ring before a source is ready
    ref<IOrvSoundFileDataSource> source = Music("music.ozd");
    stream->SetDataSource(source);
    EXPECT_EQ(stream->GetState(), S::STATE_FILLING);

    // The first fill: one load of the whole ring, 480,000 bytes.
    struct Load {
        unsigned int start, frames, free;
    };
    std::vector<Load> loads;
    // A load starts in a service and ends at a later one; the playback position it was sized by
    // stays until the next service.
    auto watch = [&]() {
        const unsigned int before = Gcn(stream)->GetFramesInFlight();
        Frame(system);
        const unsigned int now = Gcn(stream)->GetFramesInFlight();
        if (before == 0 && now != 0) loads.push_back({Gcn(stream)->GetWritePosition(), now, FreeFrames(stream)});
    };
    while (stream->GetState() == S::STATE_FILLING) watch();
    ASSERT_EQ(stream->GetState(), S::STATE_STOPPED);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].start, 0u);
    EXPECT_EQ(loads[0].frames, kRingFrames);
    ASSERT_NE(stream->GetFormat(), nullptr);
    EXPECT_TRUE(stream->GetFormat()->Matches(shared));
    EXPECT_EQ(Gcn(stream)->GetRing()->GetSizeInFrames(), kRingFrames);
    EXPECT_EQ(static_cast<orvSoundBufferGcn*>(Gcn(stream)->GetRing())->GetSizeInBytes(), 480000u);
    EXPECT_TRUE(Gcn(stream)->GetRing()->IsLooping());

    // Playing: refills start only with half the ring free and end at its end at the latest;
    // the playback time grows across the wraps.
    stream->Play();
    unsigned int time = 0, wraps = 0, lastPlay = 0;
    while (stream->GetState() == S::STATE_PLAYING) {
        watch();
        if (stream->GetState() != S::STATE_PLAYING) break;  // the end lets the counts go
        const unsigned int t = stream->GetPlaybackTimeInSamples();
        ASSERT_GE(t, time);
        time = t;
        const unsigned int play = VoiceOf(stream)->GetPlaybackPositionInSamples();
        if (play < lastPlay) ++wraps;
        lastPlay = play;
    }
    EXPECT_EQ(stream->GetState(), S::STATE_NO_SOURCE);
    EXPECT_EQ(wraps, 2u);  // 12 s through a 5-second ring
    // It stops at the data's end while the silence behind it plays.
    EXPECT_EQ(time, 12 * kRate);
    ASSERT_GE(loads.size(), 4u);
    unsigned int loaded = 0;
    for (size_t i = 0; i < loads.size(); ++i) {
        SCOPED_TRACE(i);
        loaded += loads[i].frames;
        EXPECT_LE(loads[i].start + loads[i].frames, kRingFrames);
        EXPECT_EQ(loads[i].frames % 16, 0u);  // whole transfer units of 64 bytes
        if (i > 0) {
            EXPECT_GE(loads[i].free, kRingFrames / 2);
        }
    }
    // The loads asked for the data and a last one that found its end.
    EXPECT_GT(loaded, 12 * kRate);
    EXPECT_EQ(Gcn(stream)->GetUnderrunCount(), 0u);
}

TEST_F(StreamTest, PlayBeforeTheSourceIsReadyStartsByItselfAndAShortSourceEndsInSilence) {
    const unsigned int frames = 30000;  // a quarter of the ring
    Put("short.ozd", MusicFile(Ramp(frames)));
    Soil(system, 4 * kRingFrames);
    ref<IOrvSoundStreamPlayer> stream = Stream();
    StateLog log;
    stream->RegisterStateCallback(StateLog::Record, &log);
    ref<IOrvSoundFileDataSource> source = Music("short.ozd");
    stream->SetDataSource(source);
    stream->Play();
    EXPECT_EQ(stream->GetState(), S::STATE_PLAY_REQUESTED);
    EXPECT_TRUE(stream->IsPlaying());
    hostAxControlSetCapture(true);
    FramesUntil(stream, S::STATE_PLAYING);
    ASSERT_EQ(stream->GetState(), S::STATE_PLAYING);
    EXPECT_EQ(log.states, (std::vector<int>{1, 2, 3}));
    // The first fill came short: the countdown of silence has begun and its first part is out.
    EXPECT_NE(Gcn(stream)->GetEndCountdown(), -1);
    EXPECT_EQ(Gcn(stream)->GetLoadedFrames(), frames);

    // The stream ends once the playback has passed the data.
    unsigned int positionAtEnd = 0;
    while (stream->GetState() == S::STATE_PLAYING) {
        positionAtEnd = VoiceOf(stream)->GetPlaybackPositionInSamples();
        Frame(system);
    }
    EXPECT_EQ(stream->GetState(), S::STATE_NO_SOURCE);
    EXPECT_EQ(log.states, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_GE(positionAtEnd + 200, frames);
    EXPECT_FALSE(VoiceOf(stream)->IsPlaying());
    EXPECT_EQ(stream->GetDataSource(), nullptr);
    // What played after the data was the silence written behind it.
    std::vector<int16_t> left = Captured(0);
    size_t start = 0;
    while (start < left.size() && left[start] == 0) ++start;
    const size_t dataOutputs = frames * 4 / 3;  // 24,000 Hz played at 32,000 Hz
    ASSERT_GT(left.size(), start + dataOutputs + 100);
    for (size_t i = start + dataOutputs + 2; i < left.size(); ++i) ASSERT_EQ(left[i], 0) << i;
    EXPECT_EQ(Gcn(stream)->GetUnderrunCount(), 0u);
}

// Data that ends inside a transfer unit: the silence behind it starts on the next unit, so no
// clear's rounding to 32 bytes reaches into the other channel's part or past the ring.
TEST_F(StreamTest, DataEndingInsideATransferUnitWritesNothingBeyondTheRing) {
    for (unsigned int frames : {1001u, 5999u, 7u}) {
        SCOPED_TRACE(frames);
        Put("odd.ozd", MusicFile(Ramp(frames)));
        ref<IOrvSoundStreamPlayer> stream = orvSoundStreamPlayerCreate(kSound);
        stream->Initialize(shared, 250, F::SIZE_MILLISECONDS, system->GetRootMemoryRegion(), "odd");
        auto* ring = static_cast<orvSoundBufferGcn*>(Gcn(stream)->GetRing());
        ASSERT_NE(ring, nullptr);
        ASSERT_EQ(ring->GetSizeInFrames(), 6000u);
        const uint32_t end = ring->GetAramStartAddressInBytes(1) + ring->GetAlignedBufferSize();
        const std::vector<unsigned char> guard(8192, 0x5A);
        hostArControlWrite(end, guard.data(), static_cast<uint32_t>(guard.size()));
        ref<IOrvSoundFileDataSource> source = Music("odd.ozd");
        stream->SetDataSource(source);
        stream->Play();
        FramesUntil(stream, S::STATE_PLAYING);
        EXPECT_EQ(Gcn(stream)->GetLoadedFrames(), frames);
        EXPECT_EQ(Gcn(stream)->GetWritePosition() % 16, 0u);
        FramesUntil(stream, S::STATE_NO_SOURCE);
        EXPECT_EQ(stream->GetState(), S::STATE_NO_SOURCE);
        Drain(system);
        EXPECT_EQ(ReadAram(end, static_cast<uint32_t>(guard.size())), guard);
    }
}

TEST_F(StreamTest, ANewSourceRestartsFromTheRingsStartAndAnotherFormatGetsANewRing) {
    Put("a.ozd", MusicFile(Ramp(12 * kRate)));
    Put("b.ozd", MusicFile(Ramp(12 * kRate)));
    ref<IOrvSoundStreamPlayer> stream = Stream();
    ref<IOrvSoundFileDataSource> first = Music("a.ozd");
    stream->SetDataSource(first);
    stream->Play();
    FramesUntil(stream, S::STATE_PLAYING);
    Frame(system, 300);  // 1.5 s in
    const uint32_t ring = RingAddress(stream);
    ASSERT_NE(ring, 0u);
    ASSERT_GT(VoiceOf(stream)->GetPlaybackPositionInSamples(), 30000u);

    // Same format: the ring stays; playback, loads and counts start again from its start.
    ref<IOrvSoundFileDataSource> second = Music("b.ozd");
    stream->SetDataSource(second);
    EXPECT_EQ(stream->GetState(), S::STATE_FILLING);
    EXPECT_FALSE(VoiceOf(stream)->IsPlaying());
    EXPECT_EQ(VoiceOf(stream)->GetPlaybackPositionInSamples(), 0u);
    EXPECT_EQ(Gcn(stream)->GetWritePosition(), 0u);
    EXPECT_EQ(Gcn(stream)->GetLoadedFrames(), 0u);
    EXPECT_EQ(stream->GetPlaybackTimeInSamples(), 0u);
    EXPECT_EQ(static_cast<orvSoundFileDataSource*>(first.Get())->GetRefCount(), 1);
    FramesUntil(stream, S::STATE_STOPPED);
    EXPECT_EQ(stream->GetState(), S::STATE_STOPPED);
    EXPECT_EQ(RingAddress(stream), ring);
    EXPECT_EQ(Gcn(stream)->GetLoadedFrames(), kRingFrames);
    // The ring's first channel starts with the new file's first left samples.
    std::vector<int16_t> left(32);
    for (size_t i = 0; i < left.size(); ++i) left[i] = Ramp(32)[2 * i];
    EXPECT_EQ(ReadAram(ring, 64), Pcmb(left));

    // A mono source needs a ring of its own format.
    ref<F> mono = MakeFormat(F::ENCODING_PCMB, kRate, 1, 16, kSound);
    MemoryDataSource memory(mono, Pcmb(std::vector<int16_t>(2 * kRate, 1000)));
    stream->SetDataSource(&memory);
    FramesUntil(stream, S::STATE_STOPPED);
    ASSERT_NE(stream->GetFormat(), nullptr);
    EXPECT_EQ(stream->GetFormat()->GetNumberOfChannels(), 1u);
    EXPECT_EQ(Gcn(stream)->GetRing()->GetSizeInFrames(), kRingFrames);
    stream->SetDataSource(nullptr);
    EXPECT_EQ(stream->GetState(), S::STATE_NO_SOURCE);
    Drain(system);
    EXPECT_EQ(memory.refs, 0);
}

// The stream against the same data loaded whole as one clip: the mixer's output is the same
// sample for sample, so the ring hands the data on without a gap or a repeated block.
TEST_F(StreamTest, AStreamSoundsLikeTheWholeClipAtPitchOneAndTwo) {
    const unsigned int frames = 12 * kRate;
    const std::vector<int16_t> ramp = Ramp(frames);
    Put("ramp.ozd", MusicFile(ramp));
    for (float pitch : {1.0f, 2.0f}) {
        SCOPED_TRACE(pitch);
        hostAxControlClearCapture();
        hostAxControlSetCapture(true);
        ref<IOrvSoundStreamPlayer> stream = Stream();
        ref<IOrvSoundFileDataSource> source = Music("ramp.ozd");
        stream->SetPitch(pitch);
        stream->SetDataSource(source);
        stream->Play();
        FramesUntil(stream, S::STATE_PLAYING);
        FramesUntil(stream, S::STATE_NO_SOURCE);
        Frame(system, 4);
        EXPECT_EQ(Gcn(stream)->GetUnderrunCount(), 0u);
        const std::vector<int16_t> streamed[2] = {Captured(0), Captured(1)};
        stream = nullptr;
        source = nullptr;
        Drain(system);

        hostAxControlClearCapture();
        MemoryDataSource whole(shared, Pcmb(ramp));
        ref<IOrvSoundClip> clip = orvSoundClipCreate(kSound);
        clip->Initialize(&whole, nullptr, false, "whole");
        ref<IOrvSoundClipPlayer> player = orvSoundClipPlayerCreate(kSound);
        player->SetClip(clip);
        player->SetPitch(pitch);
        player->Play();
        const int outputs = static_cast<int>(frames / (0.75f * pitch));
        while (player->GetState() != IOrvSoundClipPlayer::STATE_STOPPED) Frame(system);
        Frame(system, 4);
        const std::vector<int16_t> played[2] = {Captured(0), Captured(1)};
        player = nullptr;
        clip = nullptr;
        Drain(system);
        EXPECT_EQ(whole.refs, 0);

        for (int channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(channel);
            auto first = [](const std::vector<int16_t>& v) {
                size_t i = 0;
                while (i < v.size() && v[i] == 0) ++i;
                return i;
            };
            const size_t a = first(streamed[channel]), b = first(played[channel]);
            ASSERT_GE(streamed[channel].size(), a + outputs);
            ASSERT_GE(played[channel].size(), b + outputs);
            for (int i = 0; i < outputs; ++i)
                ASSERT_EQ(streamed[channel][a + i], played[channel][b + i]) << "output " << i;
            // Behind the data the stream plays its silence.
            for (size_t i = a + outputs + 2; i < streamed[channel].size(); ++i) ASSERT_EQ(streamed[channel][i], 0) << i;
        }
    }
}

// No underrun detection: when the loads fall behind, the voice goes on over what the ring held,
// and only the debug count shows it. A flooded request queue does not stop the refills.
TEST_F(StreamTest, LoadsThatFallBehindAreOnlyCountedAndAFloodedQueueStillRefills) {
    Put("music.ozd", MusicFile(Ramp(12 * kRate)));
    ref<IOrvSoundStreamPlayer> stream = Stream();
    ref<IOrvSoundFileDataSource> source = Music("music.ozd");
    stream->SetDataSource(source);
    stream->Play();
    FramesUntil(stream, S::STATE_PLAYING);

    // Forty loads of another buffer queued, with the transfers held, just before the stream's
    // refill comes due: the loader pool grows past its first 24 elements and the refill, the
    // 41st request, runs once they have gone.
    while (FreeFrames(stream) < kRingFrames / 2 - 2000) Frame(system);
    ref<F> other = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16, kSound);
    MemoryDataSource data(other, Pattern(2 * 1024));
    IOrvMemoryObject* memory = nullptr;
    system->GetRootMemoryRegion()->CreateMemoryObject(&memory, 2048, "other");
    ref<IOrvSoundHalBuffer> buffer = orvSoundHalBufferCreate(kSound);
    buffer->Initialize(other, memory, 1024, false);
    memory->Release();
    std::vector<std::string> log;
    CompletionProbe probe(&log, "");
    hostArControlHoldTransfers(true);
    for (int i = 0; i < 40; ++i) {
        data.Rewind();
        buffer->LoadAsync(&data, 0, 1024, probe.Load());
    }
    while (Gcn(stream)->GetFramesInFlight() == 0) Frame(system);
    hostArControlHoldTransfers(false);
    const unsigned int loadedBefore = Gcn(stream)->GetLoadedFrames();
    while (Gcn(stream)->GetLoadedFrames() == loadedBefore) Frame(system);
    EXPECT_EQ(log.size(), 40u);
    EXPECT_EQ(g_debugText.find("dropped"), std::string::npos) << g_debugText;
    EXPECT_EQ(Gcn(stream)->GetUnderrunCount(), 0u);
    buffer = nullptr;

    // Transfers held back: the playback passes the data written; it is counted, not stopped.
    hostArControlHoldTransfers(true);
    Frame(system, 1400);  // 7 s, more than the ring holds
    EXPECT_EQ(stream->GetState(), S::STATE_PLAYING);
    EXPECT_TRUE(VoiceOf(stream)->IsPlaying());
    EXPECT_EQ(Gcn(stream)->GetUnderrunCount(), 1u);
    hostArControlHoldTransfers(false);
    FramesUntil(stream, S::STATE_NO_SOURCE);
    EXPECT_EQ(stream->GetState(), S::STATE_NO_SOURCE);
}

TEST_F(StreamTest, WithoutARingOrAReadySourceNothingPlays) {
    Put("music.ozd", MusicFile(Ramp(kRate)));
    // No room for the ring in a small region: never full, never playing.
    ref<IOrvSoundHalMemoryRegion> small = system->GetRootMemoryRegion()->CreateChildRegion(4096, "small");
    ref<IOrvSoundStreamPlayer> crowded = Stream(small);
    ref<IOrvSoundFileDataSource> source = Music("music.ozd");
    crowded->SetDataSource(source);
    crowded->Play();
    // A file that does not open leaves the other stream without a ring.
    ref<IOrvSoundStreamPlayer> waiting = Stream();
    ref<IOrvSoundFileDataSource> missing = Music("missing.ozd");
    waiting->SetDataSource(missing);
    Frame(system, 40);
    EXPECT_EQ(crowded->GetState(), S::STATE_PLAY_REQUESTED);
    EXPECT_EQ(crowded->GetFormat(), nullptr);
    EXPECT_EQ(crowded->GetPlaybackTimeInSamples(), 0u);
    EXPECT_EQ(waiting->GetState(), S::STATE_FILLING);
    EXPECT_EQ(waiting->GetFormat(), nullptr);
    EXPECT_EQ(hostAxControlVoicesAcquired(), 0u);
    crowded->Stop();
    EXPECT_EQ(crowded->GetState(), S::STATE_FILLING);
}
