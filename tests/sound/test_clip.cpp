// Clips and clip players: the load into a buffer of the source's length, silent buffers for tiny
// sources, short loads, players sharing a clip, play and stop while loading, state callbacks and
// trims.
#include <gtest/gtest.h>

#include "orvSoundClipPlayer.h"
#include "orvSoundVoiceGcn.h"
#include "sound_test_support.h"

using namespace sound_test;

namespace {

using F = IOrvSoundHalAudioFormat;

// A source that never becomes ready, or fails.
class StuckSource final : public IOrvSoundHalDataSource {
public:
    // The state is fixed at construction, so a clip polling this source sees the same answer for
    // as long as it holds it.
    explicit StuckSource(State state) : m_State(state) {}
    // References are only counted, never acted on: the object lives on a test's stack, and the
    // tests read `refs` to see whether a clip has let go of it.
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    State GetState() override { return m_State; }
    IOrvSoundHalAudioFormat* GetFormat() override { return nullptr; }
    unsigned int GetRemainingFrames() override { return 0; }
    // Completes inside the call with zero frames, so a caller that did ask would get an answer
    // instead of waiting forever.
    void GetFramesAsync(void*, orvMemorySpace, unsigned int, IOrvSoundHalDataSourceCallback* callback) override {
        callback->OnDataSourceFramesLoaded(0);
    }
    int refs = 0;

private:
    State m_State;
};

// Every state a callback hears, as text.
struct StateLog {
    // `user` must be the StateLog given at registration. It is a raw pointer, so the log has to
    // outlive the registration or be unregistered first.
    static void Record(void* user, int state) { static_cast<StateLog*>(user)->states.push_back(state); }
    std::vector<int> states;
};

// Reaches through the interface to the concrete player for its voice. The pointer is borrowed and
// is not to be used once the player is gone.
orvSoundVoiceGcn* VoiceOf(IOrvSoundClipPlayer* player) {
    return static_cast<orvSoundVoiceGcn*>(static_cast<orvSoundClipPlayer*>(player)->GetVoice());
}

class ClipTest : public SoundTest {
protected:
    // The base set-up comes first: it resets the virtual clock and the audio layers that Start
    // then builds the system on.
    void SetUp() override {
        SoundTest::SetUp();
        system = Start();
    }

    ref<IOrvSoundClip> Clip(IOrvSoundHalDataSource* source, bool looping = false,
                            IOrvSoundHalMemoryRegion* region = nullptr) {
        ref<IOrvSoundClip> clip = orvSoundClipCreate(kSound);
        clip->Initialize(source, region, looping, "clip");
        return clip;
    }
    ref<IOrvSoundClipPlayer> PlayerOn(IOrvSoundClip* clip) {
        ref<IOrvSoundClipPlayer> player = orvSoundClipPlayerCreate(kSound);
        player->SetClip(clip);
        return player;
    }
    // Needs a clip that already has its buffer, since the result of GetBuffer is used without a
    // null check. The tests call it only after the load.
    static uint32_t Address(IOrvSoundClip* clip) {
        auto* buffer = static_cast<orvSoundBufferGcn*>(static_cast<orvSoundClip*>(clip)->GetBuffer());
        return buffer->GetAramStartAddressInBytes(0);
    }

    IOrvSoundHalSystem* system = nullptr;
};

}  // namespace

TEST_F(ClipTest, TinySourcesGetASixteenFrameSilentBuffer) {
    for (size_t frames : {0u, 1u}) {
        SCOPED_TRACE(frames);
        ref<F> format = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
        MemoryDataSource source(format, Pattern(2 * frames));
        // Junk of 0x5A goes where the next block will be taken, so the zeros read back later must
        // have been written by the clear and cannot be left over from a fresh audio RAM.
        Soil(system, 64);
        ref<IOrvSoundClip> clip = Clip(&source);
        EXPECT_EQ(clip->GetFormat(), nullptr);
        StateLog log;
        clip->RegisterStateCallback(StateLog::Record, &log);
        Frame(system, 4);
        EXPECT_EQ(clip->GetState(), IOrvSoundClip::STATE_LOADED);
        // The state callback is heard exactly once, for the change to loaded.
        EXPECT_EQ(log.states, (std::vector<int>{2}));
        F* silent = clip->GetFormat();
        ASSERT_NE(silent, nullptr);
        EXPECT_EQ(silent->GetEncoding(), F::ENCODING_PCMB);
        // The rate differs from the source's 32000, which shows that the clip made a format of its
        // own for the silent buffer.
        EXPECT_EQ(silent->GetSampleRate(), 22050u);
        EXPECT_EQ(silent->GetNumberOfChannels(), 1u);
        EXPECT_EQ(static_cast<orvSoundClip*>(clip.Get())->GetBuffer()->GetSizeInFrames(), 16u);
        // 16 mono frames of 16 bits are 32 bytes.
        EXPECT_EQ(ReadAram(Address(clip), 32), std::vector<unsigned char>(32, 0));
        EXPECT_TRUE(source.reads.empty());
        EXPECT_EQ(source.refs, 0);  // dropped once the load started
    }
}

TEST_F(ClipTest, ClipsLoadTheWholeSourceOnceAndPlayersShareThem) {
    ref<F> format = MakeFormat(F::ENCODING_PCMB, 24000, 2, 16);
    std::vector<unsigned char> data = Pattern(4 * 1000);
    MemoryDataSource source(format, data);
    // A late answer keeps the load in flight while the players below are played and stopped.
    source.late = true;
    ref<IOrvSoundClip> clip = Clip(&source, true);
    ref<IOrvSoundClipPlayer> first = PlayerOn(clip), second = PlayerOn(clip), third = PlayerOn(clip);
    EXPECT_EQ(first->GetState(), IOrvSoundClipPlayer::STATE_NOT_LOADED);
    StateLog firstLog, thirdLog;
    // Registered after SetClip, so the log starts with what Play causes and does not hold the
    // change to not loaded.
    first->RegisterStateCallback(StateLog::Record, &firstLog);
    third->RegisterStateCallback(StateLog::Record, &thirdLog);

    // Play while loading starts by itself; a stop before the load leaves nothing to play.
    first->Play();
    third->Play();
    // A play that is only requested already counts as playing.
    EXPECT_TRUE(third->IsPlaying());
    third->Stop();
    EXPECT_EQ(third->GetState(), IOrvSoundClipPlayer::STATE_NOT_LOADED);
    Frame(system, 6);
    // Three players on the clip cause one read of all 1000 frames.
    EXPECT_EQ(source.reads, (std::vector<unsigned int>{1000}));
    EXPECT_EQ(clip->GetState(), IOrvSoundClip::STATE_LOADED);
    EXPECT_EQ(clip->GetFormat(), format.Get());
    // Play requested (2), then playing (3) once the load is done, with no stop in between.
    EXPECT_EQ(firstLog.states, (std::vector<int>{2, 3}));
    // Play requested (2), back to not loaded (1) by the stop, then stopped (4) when the load
    // completes.
    EXPECT_EQ(thirdLog.states, (std::vector<int>{2, 1, 4}));
    EXPECT_EQ(second->GetState(), IOrvSoundClipPlayer::STATE_STOPPED);
    EXPECT_EQ(VoiceOf(first)->GetBuffer(), VoiceOf(second)->GetBuffer());
    // Its play was withdrawn before the load, so no hardware voice was ever taken for it.
    EXPECT_EQ(VoiceOf(third)->GetHardwareVoice(0), nullptr);
    ASSERT_NE(VoiceOf(first)->GetHardwareVoice(0), nullptr);

    second->Play();
    Frame(system);
    EXPECT_EQ(hostAxControlVoicesAcquired(), 4u);  // two stereo players
    EXPECT_EQ(VoiceOf(second)->GetBuffer()->GetSizeInFrames(), 1000u);
    // A player set on a loaded clip is ready at once; its position moves by format units.
    ref<IOrvSoundClipPlayer> late = PlayerOn(clip);
    EXPECT_EQ(late->GetState(), IOrvSoundClipPlayer::STATE_STOPPED);
    late->SetPlaybackPosition(10, F::SIZE_MILLISECONDS);
    // 10 ms at 24000 Hz are 240 samples per channel.
    EXPECT_EQ(late->GetPlaybackTimeInSamples(), 240u);
}

TEST_F(ClipTest, SetClipPassesThroughStoppedAndTrimsMultiply) {
    ref<F> format = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    MemoryDataSource source(format, Pattern(2 * 3200));
    ref<IOrvSoundClip> clip = Clip(&source, true);
    clip->SetTrim(0.8f);
    ref<IOrvSoundClipPlayer> player = PlayerOn(clip);
    StateLog log;
    player->RegisterStateCallback(StateLog::Record, &log);
    Frame(system, 4);
    player->SetTrim(0.5f);
    // The clip's trim and the player's multiply: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(VoiceOf(player)->GetTrim(), 0.4f);
    player->Play();
    Frame(system);
    EXPECT_TRUE(VoiceOf(player)->IsPlaying());
    // On a loaded clip Play goes from stopped (4) straight to playing (3), without the requested
    // state.
    EXPECT_EQ(log.states, (std::vector<int>{4, 3}));

    log.states.clear();
    player->SetClip(nullptr);
    // Taking the clip away from a playing player first stops it (4), then leaves it without a clip
    // (0).
    EXPECT_EQ(log.states, (std::vector<int>{4, 0}));
    EXPECT_FALSE(VoiceOf(player)->IsPlaying());
    EXPECT_EQ(VoiceOf(player)->GetBuffer(), nullptr);
    EXPECT_EQ(player->GetPlaybackTimeInSamples(), 0u);
    player->SetClip(clip);
    // The clip is still loaded, so the player becomes stopped at once and skips not loaded (1).
    EXPECT_EQ(log.states, (std::vector<int>{4, 0, 4}));
    // The player kept its own 0.5 while it had no clip, and it is multiplied with the clip's 0.8
    // again.
    EXPECT_FLOAT_EQ(VoiceOf(player)->GetTrim(), 0.4f);

    // A callback unregistered hears nothing more.
    player->UnRegisterStateCallback(StateLog::Record, &log);
    // Unregistering takes the same function and user pointer as registering. This play would
    // otherwise add a fourth state.
    player->Play();
    EXPECT_EQ(log.states.size(), 3u);
    Frame(system);
    player = nullptr;  // the voice goes back while playing
    EXPECT_EQ(hostAxControlVoicesAcquired(), 0u);
}

TEST_F(ClipTest, AShortLoadPlaysSilenceAfterItsData) {
    ref<F> format = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    std::vector<int16_t> x(1000, 7000);
    std::vector<unsigned char> bytes = Pcmb(x);
    MemoryDataSource source(format, bytes);
    source.maxFramesPerRead = 100;  // the load ends after 100 frames
    // Covers the whole buffer of 1000 frames * 2 bytes = 2000 bytes, so any part the clip fails to
    // silence would read back as 0x5A.
    Soil(system, 2048);
    ref<IOrvSoundClip> clip = Clip(&source);
    ref<IOrvSoundClipPlayer> player = PlayerOn(clip);
    player->Play();
    hostAxControlSetCapture(true);
    // 16 frames of 5 ms are 80 ms; the sound lasts 1000 / 32000 s = 31.25 ms, which leaves time
    // for the load before it.
    Frame(system, 16);
    EXPECT_EQ(clip->GetState(), IOrvSoundClip::STATE_LOADED);
    std::vector<unsigned char> aram = ReadAram(Address(clip), 2000);
    EXPECT_EQ(std::vector<unsigned char>(aram.begin(), aram.begin() + 200),
              std::vector<unsigned char>(bytes.begin(), bytes.begin() + 200));
    // The 900 frames that never arrived, 1800 bytes, are zero.
    EXPECT_EQ(std::vector<unsigned char>(aram.begin() + 200, aram.end()), std::vector<unsigned char>(1800, 0));
    std::vector<int16_t> left = Captured(0);
    // Skips the silence captured before the voice started. The samples are a constant 7000, so the
    // first nonzero one marks the start.
    size_t start = 0;
    while (start < left.size() && left[start] == 0) ++start;
    // Keeps the loop below inside the capture, also when nothing was heard and `start` ran to the
    // end.
    ASSERT_LT(start + 1000, left.size());
    // Mixed rounds down twice: 7000 becomes 6999 after the envelope and 6998 after the level.
    // After the 100 loaded frames the output must be exactly zero.
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(left[start + i], i < 100 ? Mixed(7000, 32767) : 0) << i;
}

TEST_F(ClipTest, ClipsWithoutRoomOrSourceStayNotLoaded) {
    ref<F> format = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    MemoryDataSource big(format, Pattern(2 * 1000));
    // 256 bytes cannot hold the 2000 bytes the source needs, so the clip gets no buffer.
    ref<IOrvSoundHalMemoryRegion> small = system->GetRootMemoryRegion()->CreateChildRegion(256, "small");
    ref<IOrvSoundClip> crowded = Clip(&big, false, small);
    StuckSource failed(IOrvSoundHalDataSource::STATE_FAILED), waiting(IOrvSoundHalDataSource::STATE_NOT_READY);
    ref<IOrvSoundClip> failing = Clip(&failed), pending = Clip(&waiting);
    ref<IOrvSoundClipPlayer> player = PlayerOn(crowded);
    player->Play();
    Frame(system, 6);
    EXPECT_EQ(crowded->GetState(), IOrvSoundClip::STATE_NOT_LOADED);
    EXPECT_FALSE(static_cast<orvSoundClip*>(crowded.Get())->IsInUpdateList());  // it does not try again
    // The source is let go although the clip itself still exists.
    EXPECT_EQ(big.refs, 0);
    // The player is not told that the load was given up: its request stays pending.
    EXPECT_EQ(player->GetState(), IOrvSoundClipPlayer::STATE_PLAY_REQUESTED);
    // A failed source is treated like one that is not ready yet: the clip stays in the list and
    // goes on waiting.
    for (IOrvSoundClip* clip : {failing.Get(), pending.Get()}) {
        EXPECT_EQ(clip->GetState(), IOrvSoundClip::STATE_NOT_LOADED);
        EXPECT_TRUE(static_cast<orvSoundClip*>(clip)->IsInUpdateList());  // still waiting
    }
    // Releasing a clip that is still waiting must also drop its reference to the source, which is
    // what the two counts below check.
    failing = nullptr;
    pending = nullptr;
    EXPECT_EQ(failed.refs, 0);
    EXPECT_EQ(waiting.refs, 0);
}
