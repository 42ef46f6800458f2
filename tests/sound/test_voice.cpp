// Voices: what reaches the hardware voices (captures, frees, levels, ratios, priorities, drops),
// positional and aux sends, and what the mixer then plays of clips, sample by sample.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "adpcm.h"
#include "byte_order.h"
#include "orvSoundClipPlayer.h"
#include "orvSoundHalAudioFormatGcn.h"
#include "orvSoundHalListener.h"
#include "orvSoundVoiceGcn.h"
#include "sound_test_support.h"

using namespace sound_test;

namespace {

using F = IOrvSoundHalAudioFormat;

// Finds the voice by comparing pointers and copies its state. The copy does not follow later
// changes, so the tests call this again after an Update. A voice that is not found gives all
// zeros.
HostAxVoiceInfo Info(HostAxVoice* voice) {
    HostAxVoiceInfo info{};
    for (uint32_t i = 0; i < HOST_AX_MAX_VOICES; ++i)
        if (hostAxControlVoice(i) == voice) hostAxControlVoiceInfo(i, &info);
    return info;
}

// An unchecked downcast, valid because the voices created here are of the hardware class; it opens
// up the dirty flags and the hardware voices.
orvSoundVoiceGcn* Gcn(IOrvSoundHalVoice* voice) { return static_cast<orvSoundVoiceGcn*>(voice); }

class VoiceTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        system = Start();
        hostAxControlSetCapture(true);
    }
    // Users go before what they use: players hold clips, and clips were given bare pointers to the
    // sources. All of them must be gone before the base class tears down the sound system.
    void TearDown() override {
        players.clear();
        clips.clear();
        sources.clear();
        SoundTest::TearDown();
    }

    // A buffer of the format over a new block of the root region, loaded with `data`.
    ref<IOrvSoundHalBuffer> Loaded(IOrvSoundHalAudioFormat* format, const std::vector<unsigned char>& data,
                                   bool looping = false) {
        // The frame count follows from the format: 640 bytes of mono 16-bit data are 320 frames,
        // and 1,280 bytes of stereo are also 320.
        unsigned int frames = format->BytesToFrames(static_cast<unsigned int>(data.size()));
        IOrvMemoryObject* memory = nullptr;
        // The block is rounded up to a multiple of 64 bytes, so 500 bytes would take 512, while
        // the buffer's length stays the exact frame count.
        system->GetRootMemoryRegion()->CreateMemoryObject(&memory, orvMemoryRoundUp(data.size(), 64), "buffer");
        ref<IOrvSoundHalBuffer> buffer = orvSoundHalBufferCreate(kSound);
        buffer->Initialize(format, memory, frames, looping);
        memory->Release();
        MemoryDataSource source(format, data);
        buffer->LoadAsync(&source, 0, frames, nullptr);
        // Must finish before the return: the load reads from a source that lives on this
        // function's stack.
        Drain(system);
        return buffer;
    }

    // A clip over an in-memory source and a player on it, loaded and ready (state 4).
    IOrvSoundClipPlayer* Player(IOrvSoundHalAudioFormat* format, const std::vector<unsigned char>& data,
                                bool looping = false) {
        // The clip gets a bare pointer, so the fixture owns the source. Holding it through a
        // unique_ptr keeps its address fixed as more sources are added.
        sources.push_back(std::make_unique<MemoryDataSource>(format, data));
        ref<IOrvSoundClip> clip = orvSoundClipCreate(kSound);
        clip->Initialize(sources.back().get(), nullptr, looping, "clip");
        clips.push_back(clip);
        ref<IOrvSoundClipPlayer> player = orvSoundClipPlayerCreate(kSound);
        player->SetClip(clip);
        players.push_back(player);
        // Bounded to 100 frames, so a clip that never becomes ready fails the check below instead
        // of hanging the run.
        for (int i = 0; i < 100 && player->GetState() != IOrvSoundClipPlayer::STATE_STOPPED; ++i) Frame(system);
        EXPECT_EQ(player->GetState(), IOrvSoundClipPlayer::STATE_STOPPED);
        // The caller gets a bare pointer; the reference in the players list keeps it valid until
        // TearDown.
        return player;
    }

    // Not owned: the pointer that Start returned, valid until the base class's TearDown.
    IOrvSoundHalSystem* system = nullptr;
    std::deque<std::unique_ptr<MemoryDataSource>> sources;
    std::vector<ref<IOrvSoundClip>> clips;
    std::vector<ref<IOrvSoundClipPlayer>> players;
};

// With the default period of 32, 16 samples at the level are followed by 16 at its negative. A
// level other than 0 never yields a zero sample, so the start of the sound can be found in a
// capture.
std::vector<int16_t> Square(size_t n, int16_t level, size_t period = 32) {
    std::vector<int16_t> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = (i % period) < period / 2 ? level : static_cast<int16_t>(-level);
    return x;
}

// Returns the size of the vector when it is silent throughout, which can never equal an index
// inside it.
size_t FirstNonZero(const std::vector<int16_t>& v) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0) return i;
    return v.size();
}

}  // namespace

TEST_F(VoiceTest, SettingsReachTheHardwareVoices) {
    ref<F> mono = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    ref<F> stereo = MakeFormat(F::ENCODING_PCMB, 32000, 2, 16);
    ref<F> slow = MakeFormat(F::ENCODING_PCMB, 24000, 1, 16);
    ref<IOrvSoundHalBuffer> a = Loaded(mono, Pcmb(Square(320, 1000)));
    ref<IOrvSoundHalBuffer> b = Loaded(mono, Pcmb(Square(320, 2000)));
    // 640 interleaved samples, so 320 stereo frames, the same length as the mono buffers.
    ref<IOrvSoundHalBuffer> both = Loaded(stereo, Pcmb(Square(640, 3000)));
    ref<IOrvSoundHalBuffer> at24 = Loaded(slow, Pcmb(Square(320, 1000)));

    struct Case {
        const char* name;
        std::function<void(orvSoundVoiceGcn*)> run;
    } cases[] = {
        {"Play without a buffer does nothing",
         [&](orvSoundVoiceGcn* v) {
             // Without a buffer the call must leave no trace: no dirty flag is raised, and the
             // Update that follows finds nothing to capture.
             v->Play();
             EXPECT_FALSE(v->IsPlaying());
             EXPECT_EQ(v->GetDirtyFlags(), 0u);
             v->Update();
             EXPECT_EQ(hostAxControlVoicesAcquired(), 0u);
         }},
        {"Play twice captures once",
         [&](orvSoundVoiceGcn* v) {
             v->SetBuffer(a);
             v->Play();
             v->Play();
             // The hardware voice is captured here and not in Play, so two calls to Play before
             // one Update amount to a single capture.
             v->Update();
             EXPECT_TRUE(v->IsPlaying());
             EXPECT_EQ(hostAxControlVoicesAcquired(), 1u);
             EXPECT_EQ(Info(v->GetHardwareVoice(0)).state, uint32_t{HOST_AX_VOICE_RUN});
         }},
        {"SetBuffer while playing frees before any capture",
         [&](orvSoundVoiceGcn* v) {
             // A single hardware voice makes the order visible: a capture attempted before the old
             // voice was freed would find none left.
             hostAxControlSetVoiceLimit(1);
             v->SetBuffer(a);
             v->Play();
             v->Update();
             v->SetBuffer(b);
             EXPECT_FALSE(v->IsPlaying());
             v->Play();
             v->Update();  // with one hardware voice the capture works only after the free
             ASSERT_NE(v->GetHardwareVoice(0), nullptr);
             // The address must lie at the start of the second buffer, so the voice was set up
             // again and did not carry on in the first one.
             EXPECT_EQ(Info(v->GetHardwareVoice(0)).currentAddress,
                       static_cast<orvSoundBufferGcn*>(b.Get())->GetAramSampleStartInLogicalUnits(0, 0));
             // The limit applies to the whole mixer and would otherwise starve the cases that
             // follow, such as the stereo one, which needs two.
             hostAxControlSetVoiceLimit(HOST_AX_MAX_VOICES);
         }},
        {"stereo takes two voices hard left and right, half of each in both speakers in mono",
         [&](orvSoundVoiceGcn* v) {
             v->SetBuffer(both);
             v->Play();
             v->Update();
             ASSERT_EQ(hostAxControlVoicesAcquired(), 2u);
             HostAxVoiceInfo first = Info(v->GetHardwareVoice(0)), second = Info(v->GetHardwareVoice(1));
             // 32767 is full level. The first hardware voice carries the left channel and the
             // second the right, and neither leaks into the other speaker.
             EXPECT_EQ(first.mix.left, 32767u);
             EXPECT_EQ(first.mix.right, 0u);
             EXPECT_EQ(second.mix.left, 0u);
             EXPECT_EQ(second.mix.right, 32767u);
             system->SetOutputMode(orvSoundOutputMode_Mono);
             // A change of the output mode reaches a voice that is already playing at its next
             // Update, without a new Play.
             v->Update();
             first = Info(v->GetHardwareVoice(0));
             second = Info(v->GetHardwareVoice(1));
             // Half of 32767 is 16383.5, and the fraction is dropped.
             EXPECT_EQ(first.mix.left, 16383u);
             EXPECT_EQ(first.mix.right, 16383u);
             EXPECT_EQ(second.mix.left, 16383u);
             EXPECT_EQ(second.mix.right, 16383u);
             // The output mode belongs to the system and not to the voice, so it is put back for
             // the cases that follow.
             system->SetOutputMode(orvSoundOutputMode_Stereo);
         }},
        {"priorities 10, 3 and 20 give 31, 10 and 31",
         [&](orvSoundVoiceGcn* v) {
             v->SetBuffer(a);
             v->Play();
             v->Update();
             // Nothing has set a priority yet: a new voice starts at the highest hardware
             // priority.
             EXPECT_EQ(Info(v->GetHardwareVoice(0)).priority, 31u);
             // The values fit three hardware steps for one step of priority, plus one: 3 gives 10,
             // and 0 gives 1, not 0. From 10 upwards the result stays at 31, as 20 shows.
             const unsigned int priorities[][2] = {{3, 10}, {20, 31}, {0, 1}};
             for (const auto& p : priorities) {
                 v->SetPriority(p[0]);
                 v->Update();
                 EXPECT_EQ(Info(v->GetHardwareVoice(0)).priority, p[1]) << p[0];
             }
         }},
        {"pitch 5 gives 4, -1 gives 0, 24,000 Hz plays at 0.75",
         [&](orvSoundVoiceGcn* v) {
             v->SetBuffer(at24);
             v->Play();
             v->Update();
             // 24,000 / 32,000 = 0.75, and the ratio is in 16.16 fixed point: 0.75 * 65536 =
             // 49152.
             EXPECT_EQ(Info(v->GetHardwareVoice(0)).ratio, 49152u);
             // Pitch 2 is scaled by the rate: 2 * 0.75 = 1.5, or 0x18000. Pitch 5 gives a flat
             // ratio of 4, 0x40000, and not 5 * 0.75 = 3.75. A negative pitch gives 0 and does not
             // wrap to a huge unsigned ratio.
             const std::pair<float, uint32_t> pitches[] = {{5.0f, 0x40000}, {-1.0f, 0}, {2.0f, 0x18000}};
             for (const auto& p : pitches) {
                 v->SetPitch(p.first);
                 v->Update();
                 EXPECT_EQ(Info(v->GetHardwareVoice(0)).ratio, p.second) << p.first;
             }
         }},
        {"volume 0.5 gives 8191, mute gives 0, pan 1 silences the left",
         [&](orvSoundVoiceGcn* v) {
             v->SetBuffer(a);
             // Half the volume gives a quarter of the full level, as a squared volume does: 0.25 *
             // 32767 = 8191.75, cut to 8191.
             v->SetVolume(0.5f);
             v->Play();
             v->Update();
             HostAxVoiceInfo info = Info(v->GetHardwareVoice(0));
             EXPECT_EQ(info.mix.left, 8191u);
             EXPECT_EQ(info.mix.right, 8191u);
             v->SetMuted(true);
             v->Update();
             EXPECT_EQ(Info(v->GetHardwareVoice(0)).mix.left, 0u);
             // Unmuting and full volume come first, so that the zero on the left below can come
             // only from the pan.
             v->SetMuted(false);
             v->SetVolume(1.0f);
             v->SetPan(1.0f);
             v->Update();
             info = Info(v->GetHardwareVoice(0));
             EXPECT_EQ(info.mix.left, 0u);
             // The right side has the same full level it has at the centre: panning lowers the far
             // side and does not raise the near one.
             EXPECT_EQ(info.mix.right, 32767u);
             EXPECT_EQ(info.mix.surround, 0u);
         }},
        {"more than two channels are not captured",
         [&](orvSoundVoiceGcn* v) {
             ref<F> three = MakeFormat(F::ENCODING_PCMB, 32000, 3, 16);
             // 96 samples over three channels are 32 frames. The buffer itself loads; it is the
             // voice that refuses to play it.
             ref<IOrvSoundHalBuffer> wide = Loaded(three, Pcmb(Square(96, 1000)));
             v->SetBuffer(wide);
             v->Play();
             v->Update();
             // Checked after the Update: the voice must not go on reporting that it plays when it
             // could not be captured.
             EXPECT_FALSE(v->IsPlaying());
             EXPECT_EQ(hostAxControlVoicesAcquired(), 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh voice for each case, so that no volume, pitch or priority carries over from the
        // one before.
        ref<IOrvSoundHalVoice> voice = orvSoundHalVoiceCreate(kSound);
        c.run(Gcn(voice));
        // Drops the last reference. The hardware voices must return at once, with no Update in
        // between, and counting here pins a leak to the case that caused it.
        voice = nullptr;  // its hardware voices go back
        EXPECT_EQ(hostAxControlVoicesAcquired(), 0u);
    }
}

TEST_F(VoiceTest, ADroppedVoiceStopsItsPlayerAndTheTakerKeepsItsSettings) {
    // Two hardware voices for three players, so the third can get one only by taking it from
    // another.
    hostAxControlSetVoiceLimit(2);
    ref<F> mono = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    // 32,000 samples are one second and the clips loop, so a player that stops in this test was
    // stopped by losing its voice.
    std::vector<unsigned char> tone = Pcmb(Square(32000, 1000));
    IOrvSoundClipPlayer* low1 = Player(mono, tone, true);
    IOrvSoundClipPlayer* low2 = Player(mono, tone, true);
    IOrvSoundClipPlayer* urgent = Player(mono, tone, true);
    low1->SetPriority(5);
    low2->SetPriority(5);
    low1->Play();
    low2->Play();
    Frame(system);
    EXPECT_EQ(hostAxControlVoicesAcquired(), 2u);

    // The urgent player takes the less urgent voice acquired first: voices update newest first,
    // so the second player's took voice 0.
    auto hardware = [](IOrvSoundClipPlayer* p) {
        return Gcn(static_cast<orvSoundClipPlayer*>(p)->GetVoice())->GetHardwareVoice(0);
    };
    ASSERT_EQ(hardware(low2), hostAxControlVoice(0));
    // Left and half volume differ from the centred, full-volume players, so the levels read later
    // show whose settings the voice carries.
    urgent->SetPan(-1.0f);
    urgent->SetVolume(0.5f);
    urgent->Play();
    // The more urgent player was left at the default priority, which maps to 31, while the other
    // two were lowered to 5.
    Frame(system);
    EXPECT_FALSE(low2->IsPlaying());
    EXPECT_EQ(low2->GetState(), IOrvSoundClipPlayer::STATE_STOPPED);
    EXPECT_TRUE(low1->IsPlaying());
    EXPECT_TRUE(urgent->IsPlaying());
    EXPECT_EQ(hardware(urgent), hostAxControlVoice(0));
    HostAxVoiceInfo info = Info(hostAxControlVoice(0));
    // The user context names the owner of a hardware voice, which is how a voice that has been
    // taken away can be told from one still held.
    EXPECT_EQ(info.userContext, static_cast<void*>(Gcn(static_cast<orvSoundClipPlayer*>(urgent)->GetVoice())));
    EXPECT_EQ(info.priority, 31u);
    EXPECT_EQ(info.state, uint32_t{HOST_AX_VOICE_RUN});
    EXPECT_EQ(info.mix.left, 8191u);
    EXPECT_EQ(info.mix.right, 0u);
    // One more frame gives the former owner another update; it must not free or change a voice
    // that now belongs to someone else.
    Frame(system);
    EXPECT_EQ(Info(hostAxControlVoice(0)).userContext, info.userContext);  // the old owner let it be

    // Taken at interrupt time: the owner sees the end at its next update.
    hostAxControlDropVoice(hardware(low1) == hostAxControlVoice(1) ? 1 : 0);
    Frame(system);
    EXPECT_FALSE(low1->IsPlaying());
    // The urgent player keeps the one voice that is left.
    EXPECT_EQ(hostAxControlVoicesAcquired(), 1u);
    EXPECT_EQ(hostAxControlFaults(), 0);
}

TEST_F(VoiceTest, AToneStartsInTheFirstFrameAfterItsCaptureAtItsLevel) {
    ref<F> mono = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    // 3,200 samples last 100 ms, far longer than the 640 pairs compared, so the end of the clip
    // stays out of the picture.
    std::vector<int16_t> x = Square(3200, 10000);
    struct Case {
        const char* name;
        float pan;
        int left, right;
    } cases[] = {{"centre", 0.0f, 32767, 32767}, {"hard right", 1.0f, 0, 32767}, {"hard left", -1.0f, 32767, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IOrvSoundClipPlayer* player = Player(mono, Pcmb(x));
        player->SetPan(c.pan);
        player->Play();
        // Clearing after Play makes index 0 of the capture the first pair mixed from here on.
        hostAxControlClearCapture();
        orvSoundVoiceGcn* voice = Gcn(static_cast<orvSoundClipPlayer*>(player)->GetVoice());
        size_t start = 0;
        // Waits for the frame in which the voice is captured. The number of pairs at the end of
        // that frame is the index of the first pair of the next one, where the sound has to begin.
        // The bound of 40 frames avoids an endless wait.
        for (int i = 0; i < 40 && !voice->GetHardwareVoice(0); ++i) {
            Frame(system);
            start = hostAxControlCapturedPairs();
        }
        // Four frames of 160 pairs give the 640 pairs compared below.
        Frame(system, 4);
        std::vector<int16_t> left = Captured(0), right = Captured(1);
        ASSERT_GE(left.size(), start + 640);
        // Hard right leaves the left channel silent, so the start is looked for in the channel
        // that has sound.
        EXPECT_EQ(FirstNonZero(c.left ? left : right), start);
        for (size_t i = 0; i < 640; ++i) {
            ASSERT_EQ(left[start + i], Mixed(x[i], c.left)) << i;
            ASSERT_EQ(right[start + i], Mixed(x[i], c.right)) << i;
        }
        // Stopped and given a frame, so that the next case starts in silence; the player itself
        // lives on until TearDown.
        player->Stop();
        Frame(system);
    }
}

TEST_F(VoiceTest, AOneShotEndsOnTheSilentBufferAndALoopWrapsWithoutAGap) {
    ref<F> mono = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    // 250 is not a multiple of the 160 samples in a frame, so the end and the loop point fall
    // inside a frame, where a rounding to whole frames would show.
    std::vector<int16_t> x(250);
    // A ramp from -12000 to 12900 in which no value repeats, so a skipped or doubled sample at the
    // loop point breaks the comparison.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(100 * i - 12000);

    IOrvSoundClipPlayer* once = Player(mono, Pcmb(x));
    once->Play();
    hostAxControlClearCapture();
    orvSoundVoiceGcn* voice = Gcn(static_cast<orvSoundClipPlayer*>(once)->GetVoice());
    Frame(system);  // captured
    ASSERT_NE(voice->GetHardwareVoice(0), nullptr);
    // Kept separately, because the voice gives up its own pointer after the end while the hardware
    // state still has to be read.
    HostAxVoice* hw = voice->GetHardwareVoice(0);
    size_t start = hostAxControlCapturedPairs();
    Frame(system);  // 160 samples
    EXPECT_EQ(once->GetState(), IOrvSoundClipPlayer::STATE_PLAYING);
    EXPECT_EQ(once->GetPlaybackTimeInSamples(), 160u);
    Frame(system);  // the last 90, then the voice stops on the silent buffer
    uint32_t silent = static_cast<uint32_t>(
        reinterpret_cast<uintptr_t>(orvSoundVoiceGcn::s_xIOrvMemoryObject_SilentBuffer->GetMemoryAddress()));
    // The hardware counts in 16-bit units, so the byte address is halved.
    EXPECT_EQ(Info(hw).currentAddress, silent / 2);
    EXPECT_EQ(once->GetState(), IOrvSoundClipPlayer::STATE_STOPPED);
    EXPECT_FALSE(voice->IsPlaying());
    Frame(system);
    // The hardware voice goes back one frame after the player reports that it has stopped.
    EXPECT_EQ(voice->GetHardwareVoice(0), nullptr);
    std::vector<int16_t> left = Captured(0);
    // Three frames: 250 samples of the clip, then 230 zeros.
    for (size_t i = 0; i < 480; ++i) ASSERT_EQ(left[start + i], i < 250 ? Mixed(x[i], 32767) : 0) << i;

    // Looping: the data again and again, sample for sample.
    IOrvSoundClipPlayer* loop = Player(mono, Pcmb(x), true);
    loop->Play();
    hostAxControlClearCapture();
    voice = Gcn(static_cast<orvSoundClipPlayer*>(loop)->GetVoice());
    Frame(system);
    start = hostAxControlCapturedPairs();
    // 1,600 samples are six whole passes of 250 and another 100, so the loop point is crossed six
    // times.
    Frame(system, 10);
    left = Captured(0);
    for (size_t i = 0; i < 1600; ++i) ASSERT_EQ(left[start + i], Mixed(x[i % 250], 32767)) << i;
    EXPECT_EQ(loop->GetState(), IOrvSoundClipPlayer::STATE_PLAYING);
    // The time is the position inside the clip, 1600 % 250 = 100, and not the total played.
    EXPECT_EQ(loop->GetPlaybackTimeInSamples(), 1600u % 250u);
}

TEST_F(VoiceTest, A24kHzSoundPlaysAtThreeQuartersForItsLength) {
    ref<F> slow = MakeFormat(F::ENCODING_PCMB, 24000, 1, 16);
    // A constant level without zeros, so the length of the sound is simply the length of the
    // non-zero run.
    IOrvSoundClipPlayer* player = Player(slow, Pcmb(std::vector<int16_t>(2400, 10000)));  // 100 ms
    player->Play();
    hostAxControlClearCapture();
    // 30 frames are 4,800 pairs, which leaves room for the capture delay and for silence after the
    // 3,200 pairs of sound.
    Frame(system, 30);
    std::vector<int16_t> left = Captured(0);
    size_t start = FirstNonZero(left);
    size_t length = 0;
    while (start + length < left.size() && left[start + length] != 0) ++length;
    // Each output sample moves 0.75 of a source sample, so 2,400 / 0.75 = 3,200.
    EXPECT_EQ(length, 3200u);  // 100 ms at 32,000 Hz
    EXPECT_EQ(left[start], Mixed(10000, 32767));
    // Output 3,199 reads at 3199 * 0.75 = 2399.25, between the last sample and the silent buffer:
    // 10000 * 0.75 + 0 * 0.25 = 7500.
    EXPECT_EQ(left[start + 3199], Mixed(7500, 32767));  // 2399.25: a quarter of the way into the silence
    EXPECT_EQ(player->GetState(), IOrvSoundClipPlayer::STATE_STOPPED);
}

TEST_F(VoiceTest, AdpcmClipsPlayTheirDecodedFrames) {
    // Eight coefficient pairs, of which the frames below select the first four; the rest are zero.
    const int16_t coefficients[16] = {0, 0, 2048, 0, 4096, -2048, 1024, 512};
    std::vector<unsigned char> frames;
    for (int f = 0; f < 40; ++f) {
        // The first byte holds the coefficient pair in its high half and the scale in its low
        // half. As 4 and 9 share no factor, the first 36 of the 40 frames cover every combination
        // of pairs 0 to 3 with scales 0 to 8.
        const unsigned char frame[8] = {static_cast<unsigned char>(((f % 4) << 4) | (f % 9)),
                                        static_cast<unsigned char>(0x17 * f), 0x8F, 0x70, 0x12,
                                        static_cast<unsigned char>(0xED - f), 0x34, 0xC4};
        frames.insert(frames.end(), frame, frame + 8);
    }
    for (bool withInfo : {true, false}) {
        SCOPED_TRACE(withInfo ? "with decoder parameters" : "without: from a zero state");
        orvSoundHalAdpcmInfoGcn record{};
        std::memcpy(record.coefficients, coefficients, sizeof coefficients);
        // A decoder that ignored the starting history would already differ in the frames whose
        // coefficient pair is not zero.
        record.history1 = 300;
        record.history2 = -200;
        ref<F> format = orvSoundHalAudioFormatCreate(kSound);
        ref<IOrvSoundHalAudioFormatGcn> info = orvSoundHalAudioFormatGcnCreate(kSound);
        // The two objects refer to each other: the format is given the parameter object while that
        // is still empty, and the next call fills it. Both must be done before the player is made.
        format->Initialize(F::ENCODING_GADP, withInfo ? info.Get() : nullptr, 32000, 1, 4);
        info->Initialize(&record, format);
        IOrvSoundClipPlayer* player = Player(format, frames);
        player->Play();
        hostAxControlClearCapture();
        Frame(system);
        size_t start = hostAxControlCapturedPairs();
        Frame(system, 4);

        std::vector<int16_t> expected;
        // Without parameters, history and coefficients are all zero, so a sample is just its
        // scaled 4-bit value.
        int16_t yn1 = withInfo ? record.history1 : 0, yn2 = withInfo ? record.history2 : 0;
        const int16_t zero[16] = {};
        for (int f = 0; f < 40; ++f) {
            int16_t out[14];
            // Updates the two history values in place, so the frames must be decoded in order, as
            // the hardware plays them.
            hostAdpcmDecodeFrame(&frames[8 * f], withInfo ? coefficients : zero, &yn1, &yn2, out);
            expected.insert(expected.end(), out, out + 14);
        }
        std::vector<int16_t> left = Captured(0);
        // 40 frames of 14 samples make 560. The four mixer frames hold 640 pairs, so 80 pairs of
        // silence must follow.
        for (size_t i = 0; i < 560; ++i) ASSERT_EQ(left[start + i], Mixed(expected[i], 32767)) << i;
        for (size_t i = 560; i < 640; ++i) ASSERT_EQ(left[start + i], 0) << i;
        EXPECT_EQ(player->GetState(), IOrvSoundClipPlayer::STATE_STOPPED);
    }
}

TEST_F(VoiceTest, PositionalVoicesTakeTheirGroupsFactors) {
    ref<F> mono = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    ref<IOrvSoundHalBuffer> buffer = Loaded(mono, Pcmb(Square(3200, 1000)));
    ref<IOrvSoundHalPositionalGroup> group = orvSoundHalPositionalGroupCreate(kSound);
    ref<IOrvSoundHalVoice> voice = orvSoundHalVoiceCreate(kSound);
    orvSoundVoiceGcn* v = Gcn(voice);
    v->SetBuffer(buffer);
    v->SetPositionalGroup(group);
    // The gain reads back as 0, so the call is dropped and not kept for later.
    v->SetAuxGain(0, 1.0f);  // ignored while positional
    EXPECT_EQ(v->GetAuxGain(0), 0.0f);
    v->Play();

    // To the listener's right, approaching at 100: full right, raised pitch.
    orvSoundVector right = {1.0f, 0.0f, 0.0f};
    orvSoundVector closing = {-100.0f, 0.0f, 0.0f};
    group->SetPosition(right);
    group->SetVelocity(closing);
    // Works out the group's factors and marks its voices; the voice passes them to the hardware in
    // the Update below.
    system->ServiceOncePerFrame();
    // Both flags have to be up, the mix for the panning and the pitch for the movement. Other
    // flags are masked out, since Play has raised some of its own.
    EXPECT_EQ(v->GetDirtyFlags() & (orvSoundVoiceGcn::DIRTY_MIX | orvSoundVoiceGcn::DIRTY_PITCH),
              orvSoundVoiceGcn::DIRTY_MIX | orvSoundVoiceGcn::DIRTY_PITCH);
    v->Update();
    HostAxVoiceInfo info = Info(v->GetHardwareVoice(0));
    EXPECT_EQ(info.mix.left, 0u);
    EXPECT_EQ(info.mix.right, 32767u);
    // Closing in at 100 raises the ratio to 345 / (345 - 100), about 1.408, which is 92285 in
    // 16.16 fixed point.
    EXPECT_EQ(info.ratio, static_cast<uint32_t>(345.0f / 245.0f * 65536.0f));
    IOrvSoundHalSystem::Stats stats;
    system->GetStats(&stats);
    EXPECT_EQ(stats.positionalVoices, 1u);
    EXPECT_EQ(stats.positionalVoicesPlaying, 1u);
    // A voice is counted as positional or as plain, not as both.
    EXPECT_EQ(stats.voices, 0u);

    // Attenuations: the direct path only, then both.
    group->SetAttenuations(0.0f, 0.5f);
    system->ServiceOncePerFrame();
    v->Update();
    EXPECT_EQ(Info(v->GetHardwareVoice(0)).mix.right, 16383u);
    v->SetPositionalGroup(nullptr);
    v->Update();
    // Without its group the voice is back at the centre and at its own pitch. One Update is
    // enough; the frame's service is not needed.
    EXPECT_EQ(Info(v->GetHardwareVoice(0)).mix.left, 32767u);
    EXPECT_EQ(Info(v->GetHardwareVoice(0)).ratio, 0x10000u);
}

TEST_F(VoiceTest, AuxSendsFollowTheirModes) {
    ref<orvSoundEffectGcn> effect = new (kSound) orvSoundEffectGcn();
    system->SetAuxEffect(0, effect);
    // Passes the effect's gain on to the voices. It has to run before the next line, or it would
    // overwrite the master gain set there.
    system->ServiceOncePerFrame();
    orvSoundVoiceGcn::SetMasterAuxGain(0, 1.0f);
    ref<F> mono = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    ref<IOrvSoundHalBuffer> buffer = Loaded(mono, Pcmb(Square(320, 1000)));
    ref<IOrvSoundHalVoice> voice = orvSoundHalVoiceCreate(kSound);
    orvSoundVoiceGcn* v = Gcn(voice);
    v->SetBuffer(buffer);
    // Half volume tells the modes apart: a send before the volume stays at 32767, one after it
    // drops to the 8191 that the direct mix has too.
    v->SetVolume(0.5f);
    v->SetAuxGain(0, 1.0f);
    v->SetAuxGain(1, 1.0f);  // no effect on aux 1: no send
    v->SetAuxMode(1, orvSoundAuxMode_PostVolume);
    v->Play();
    const struct {
        orvSoundAuxMode mode;
        uint16_t send;
    } modes[] = {{orvSoundAuxMode_None, 0}, {orvSoundAuxMode_PreVolume, 32767}, {orvSoundAuxMode_PostVolume, 8191},
                 {orvSoundAuxMode_PostVolume2, 8191}};
    for (const auto& m : modes) {
        // Changed while the voice plays, so the new send has to arrive with the next Update.
        v->SetAuxMode(0, m.mode);
        v->Update();
        HostAxVoiceInfo info = Info(v->GetHardwareVoice(0));
        EXPECT_EQ(info.mix.auxALeft, m.send) << m.mode;
        EXPECT_EQ(info.mix.auxARight, m.send) << m.mode;
        // Aux 1 has a gain and a mode but no effect, so its send must stay at 0 whatever aux 0
        // does.
        EXPECT_EQ(info.mix.auxBLeft, 0u);
    }
    voice = nullptr;
    system->SetAuxEffect(0, nullptr);
    // A static value that outlives this system, reset for the tests that follow.
    orvSoundVoiceGcn::SetMasterAuxGain(0, 0.0f);
}

TEST_F(VoiceTest, AScriptedMixHoldsItsDigest) {
    // Four clips of every encoding the voices play, started, panned, pitched and stopped by a
    // script of frames; the digest covers every captured sample.
    std::vector<int16_t> triangle(32000);
    for (size_t i = 0; i < triangle.size(); ++i) {
        int phase = static_cast<int>(i % 73);
        // Rises from -14000 at phase 0 to 36 * 800 - 14000 = 14800 at phases 36 and 37, then falls
        // again. The period of 73 does not divide the 160 samples of a frame, so frames start at
        // varying phases.
        triangle[i] = static_cast<int16_t>((phase < 37 ? phase : 73 - phase) * 800 - 14000);
    }
    ref<F> pcmb = MakeFormat(F::ENCODING_PCMB, 32000, 1, 16);
    IOrvSoundClipPlayer* a = Player(pcmb, Pcmb(triangle));

    // 2,205 frames of 4 bytes, 100 ms at 22,050 Hz; the clip loops until the script stops it.
    std::vector<unsigned char> stereo(4 * 2205);
    for (size_t i = 0; i < 2205; ++i) {
        // A square wave on the left and a rising sawtooth on the right, so swapped channels would
        // change the digest. The subtraction is unsigned and may wrap, but the cast to 16 bits
        // restores the negative value: index 0 gives -10000.
        int16_t l = static_cast<int16_t>((i % 50) < 25 ? 9000 : -9000), r = static_cast<int16_t>(i * 29 % 20000 - 10000);
        // Stored low byte first for the plain PCM encoding, whatever the byte order of the host.
        WriteLE16(&stereo[4 * i], static_cast<uint16_t>(l));
        WriteLE16(&stereo[4 * i + 2], static_cast<uint16_t>(r));
    }
    ref<F> pcm = MakeFormat(F::ENCODING_PCM, 22050, 2, 16);
    IOrvSoundClipPlayer* b = Player(pcm, stereo, true);

    orvSoundHalAdpcmInfoGcn record{};
    const int16_t coefficients[16] = {0, 0, 3800, -1900, 2048, 0, 1024, 512, 4000, -2000, 0, 0, 0, 0, 0, 0};
    std::memcpy(record.coefficients, coefficients, sizeof coefficients);
    ref<F> gadp = orvSoundHalAudioFormatCreate(kSound);
    ref<IOrvSoundHalAudioFormatGcn> info = orvSoundHalAudioFormatGcnCreate(kSound);
    gadp->Initialize(F::ENCODING_GADP, info, 24000, 1, 4);
    info->Initialize(&record, gadp);
    std::vector<unsigned char> frames;
    // 600 frames of 14 samples are 8,400 samples, 350 ms at 24,000 Hz, and longer at the pitch of
    // 0.8 set in the script.
    for (int f = 0; f < 600; ++f) {
        const int pairs[3] = {0, 3, 1};  // none, (0.5, 0.25), resonant
        // Frames take turns between pairs 0, 3 and 1 and scales 3 to 7. Coefficients count 2048 as
        // one, so 1024 and 512 are the 0.5 and 0.25 of pair 3.
        frames.push_back(static_cast<unsigned char>((pairs[f % 3] << 4) | (3 + f % 5)));
        for (int k = 0; k < 7; ++k) frames.push_back(static_cast<unsigned char>(f * 31 + k * 57));
    }
    IOrvSoundClipPlayer* c = Player(gadp, frames);

    std::vector<unsigned char> bytes(8000);
    // 8-bit samples are unsigned around 128, so the square wave alternates between 188 and 68.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(128 + ((i % 40) < 20 ? 60 : -60));
    ref<F> pcm8 = MakeFormat(F::ENCODING_PCM, 16000, 1, 8);
    IOrvSoundClipPlayer* d = Player(pcm8, bytes);

    // Making the players has already run frames; clearing here makes the capture begin with the
    // script.
    hostAxControlClearCapture();
    for (int frame = 0; frame < 100; ++frame) {
        // A step acts before the frame of its number is mixed. Moving one, or changing the order
        // of the calls, changes the digest.
        switch (frame) {
        case 0:
            a->SetPan(-0.5f);
            a->Play();
            break;
        case 10:
            b->SetVolume(0.7f);
            b->SetPitch(1.25f);
            b->Play();
            break;
        case 20:
            c->SetPan(0.8f);
            c->SetPitch(0.8f);
            c->Play();
            break;
        case 30:
            // Changes a voice that is already playing, as the pan at 50 does, so the mix also
            // covers updates in mid-sound and not just starting values.
            a->SetPitch(1.5f);
            break;
        case 40:
            d->SetTrim(0.6f);
            d->Play();
            break;
        case 50:
            b->SetPan(1.0f);
            break;
        case 60:
            // This clip loops and would otherwise play to the end of the script.
            b->Stop();
            break;
        case 70:
            // Frames 70 to 79 are mixed in mono, which reaches all the voices that are still
            // playing.
            system->SetOutputMode(orvSoundOutputMode_Mono);
            break;
        case 80:
            system->SetOutputMode(orvSoundOutputMode_Stereo);
            a->SetMuted(true);
            break;
        }
        Frame(system);
    }
    // Has to be an ASSERT: the loop below reads 32,000 samples from the capture, and with fewer
    // pairs it would run past the end.
    ASSERT_EQ(hostAxControlCapturedPairs(), 16000u);
    const int16_t* samples = hostAxControlCapturedSamples();
    // The digest is 64-bit FNV-1a: this is its starting value, and each byte is XORed in before
    // the multiplication.
    uint64_t digest = 0xcbf29ce484222325ull;
    for (uint32_t i = 0; i < 2 * 16000; ++i) {
        auto u = static_cast<uint16_t>(samples[i]);
        // Takes the low byte first by shifting, not by reading memory, so the digest is the same
        // on hosts of either byte order.
        for (int byte = 0; byte < 2; ++byte) {
            digest ^= (u >> (8 * byte)) & 0xFF;
            digest *= 0x100000001b3ull;
        }
    }
    // A change of the mixer or the voices shows here first; when it is meant, the message gives the
    // new value.
    EXPECT_EQ(digest, 0xd2150f790cd53850ull) << std::hex << "digest 0x" << digest;
}
