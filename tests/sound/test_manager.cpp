// The game's sound manager over the real sound library and a host disc of sound files: play
// requests, kept and released sounds, the clip players, music with its start delay, track ends,
// pitch and volumes, sound messages, rank-up names and streams, the disc cover, the load queue's
// limits, and its shut-down against the message handler in both orders.
#include <gtest/gtest.h>

#include <cstdlib>

#include "BAppGame.h"
#include "BMsgFactory.h"
#include "BMsgHandler.h"
#include "BMsgSound.h"
#include "BSndManager.h"
#include "ZHMessages.h"
#include "orvSoundVoiceGcn.h"
#include "sound_test_support.h"
#include "sound_writer.h"

using namespace sound_test;

// The shell's application object: only its language is read here.
namespace {
BAppGame g_Game;
}  // namespace
// The test program defines these two members itself, so the sound code's calls to the application
// object resolve here. The object is a plain static, which means a language set on it by one test
// stays until the next SetUp puts 0 back.
BAppGame* BAppGame::GetInstance() { return &g_Game; }
BFlwGameFlow* BAppGame::GetGameFlow() { return nullptr; }

namespace {

using F = IOrvSoundHalAudioFormat;
using S = IOrvSoundStreamPlayer;
using P = IOrvSoundClipPlayer;

// Fifteen updates, the delay before music starts, are 15 * 16 = 240 ms of simulated time, and a
// one-second track lasts about 63 updates.
constexpr unsigned int kFrameMs = 16;

// An .ozd file of `ms` milliseconds of one value in every sample.
std::string SoundFile(unsigned int rate, unsigned int channels, unsigned int ms, int16_t value) {
    zvtools::SoundData sound;
    sound.channels = channels;
    sound.bits = 16;
    sound.rate = rate;
    // The division by 1000 comes before the multiplication by the channels, so the count is a
    // whole number of sample frames. For 24000 Hz, stereo and 1000 ms this gives 24000 * 2 = 48000
    // samples, or 96000 bytes.
    const size_t samples = size_t{rate} * ms / 1000 * channels;
    sound.bytes.resize(2 * samples);
    for (size_t i = 0; i < samples; ++i) {
        // Samples are handed to the builder low byte first: 3000 is 0x0BB8 and becomes B8 0B. The
        // cast to an unsigned type keeps the shift below from spreading a sign bit when the value
        // is negative.
        sound.bytes[2 * i] = static_cast<unsigned char>(static_cast<uint16_t>(value));
        sound.bytes[2 * i + 1] = static_cast<unsigned char>(static_cast<uint16_t>(value) >> 8);
    }
    std::vector<unsigned char> out;
    std::string error;
    // A failed build is reported but does not stop the test, since a function that returns a value
    // cannot use the ASSERT form. The bytes made so far are still returned.
    EXPECT_TRUE(zvtools::BuildOzd(sound, zvtools::OzdEncoding::Pcmb, &out, &error)) << error;
    return std::string(out.begin(), out.end());
}

std::string Effect(unsigned int ms = 100) { return SoundFile(32000, 1, ms, 3000); }
// A track whose samples are all 1,000 times its number, so that the ring tells which it is.
std::string Track(int number, unsigned int ms = 1000) {
    // The product must fit in 16 signed bits, so a track number can be 32 at most. The tests use 1
    // to 12 for music and 20 for the rank-up streams.
    return SoundFile(24000, 2, ms, static_cast<int16_t>(number * 1000));
}

BUtlSmartPointer<BMsgMessage> SoundMessage(BMsgSound::ESoundCmd command, const char* name = "", int parameter = -1) {
    // The factory makes messages by class name, so the messages must have been registered first,
    // which SetUp does. The cast below is unchecked and relies on that name giving a BMsgSound.
    BUtlSmartPointer<BMsgMessage> msg = BMsgFactory::GetInstance()->CreateMessage(BUtlString("BMsgSound"));
    auto* sound = static_cast<BMsgSound*>(msg.GetPtr());
    sound->command = command;
    sound->name = name;
    sound->parameter = parameter;
    return msg;
}

orvSoundStreamPlayer* Gcn(IOrvSoundStreamPlayer* stream) { return static_cast<orvSoundStreamPlayer*>(stream); }

// The first sample of a stream's ring (big-endian), which names the track that filled it.
int RingSample(IOrvSoundStreamPlayer* stream) {
    // This reads the start of the first channel in simulated audio memory. A stream without a ring
    // gives 0, which no track file here can give, as their values start at 1000.
    auto* ring = static_cast<orvSoundBufferGcn*>(Gcn(stream)->GetRing());
    if (!ring) return 0;
    std::vector<unsigned char> bytes = ReadAram(ring->GetAramStartAddressInBytes(0), 2);
    // The high byte comes first here, the reverse of the order written by SoundFile. Track 5 holds
    // 5000, which is 0x1388, so the bytes 13 88 give 5000 again. The cast brings back the sign.
    return static_cast<int16_t>(bytes[0] << 8 | bytes[1]);
}

// The manager over a temporary host disc of small sound files, started as the game starts it,
// in the game's heaps (the sound heap among them).
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test but the registration must happen once per process, hence the
        // static flag.
        static bool registered = false;
        if (!registered) {
            ZHMessages::RegisterMessages();  // the first allocation installs the game's heaps
            registered = true;
        }
        ResetSoundHosts();
        orvFileInitialize(100, 38, 1);
        g_Game.SetLanguage(0);
        hostDvdControlReset();
        hostDvdControlSetRoot(disc.path().c_str());
        for (const char* name : {"FX_A", "FX_B", "MENU_GSL", "MENU_GVT", "SCROLL02", "RU_1", "RU_2", "RU_3", "RU_4"})
            disc.Write(std::string("sound/effects/") + name + ".ozd", Effect());
        // The bound is inclusive: this writes LOOP0 to LOOP10, eleven files for ten players, so
        // the test that fills the players has a further sound to ask for.
        for (int i = 0; i <= CLIP_COUNT; ++i) disc.Write("sound/effects/LOOP" + std::to_string(i) + ".ozd", Effect(50));
        disc.Write("sound/dialogue/english/VO_HI.ozd", Effect());
        // The twelve files match the index range 1 to 12 that the music tests set, and the
        // two-digit names match the manager's own, such as BGM05.
        for (int i = 1; i <= 12; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "sound/music/BGM%02d.ozd", i);
            disc.Write(name, Track(i));
        }
        // The rank-up streams hold 20000 in their samples, a value that no music track has, so the
        // ring shows which kind of file filled it.
        for (const char* name : {"RU_MAJ1", "RU_MAJ2", "RU_MAJ3"}) disc.Write(std::string("sound/effects/") + name + ".ozd", Track(20));
        // The disc is mounted again after the last file is written. A test that changes a file
        // later has to do the same before playing it.
        hostDvdControlRemount();
        manager = BSndManager::GetInstance();
        // A fatal failure here makes the framework skip the test body, but TearDown still runs,
        // which is one reason why it tests the instance pointers before using them.
        ASSERT_NE(manager, nullptr);
        manager->InitSoundFiles();
    }
    void TearDown() override {
        // The static pointers are read instead of calling GetInstance, because GetInstance makes a
        // new manager when there is none, and a test may already have ended both objects. The
        // sound library and the file system are shut down after them, as both were in use until
        // then.
        if (BSndManager::sInstance) BSndManager::sInstance->Terminate();
        if (BMsgHandler::sInstance) BMsgHandler::sInstance->Terminate();
        // A sound message still held somewhere shows up here as a count above zero, so tests must
        // not keep message handles beyond their own body.
        EXPECT_EQ(BMsgSound::s_Msgs.GetInUse(), 0);
        orvSoundHalSystemTerminate();
        orvFileTerminate();
        g_pDebugHandler = rDebuggerString_Implementation;
        EXPECT_EQ(hostAxControlFaults(), 0);
        // This count catches clips, streams or buffers that outlive the manager and the library.
        EXPECT_EQ(orvSoundObject::s_SoundObjectCount, 0);
        hostDvdControlReset();
    }

    // One game frame: time passes (the audio frames are mixed), then the sound update.
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The clock's rate is divided down to ticks per millisecond first and then multiplied
            // by the frame length. The time must be advanced and its events delivered before
            // Update, so that the manager sees the player and stream states that this frame's
            // mixing produced.
            hostOsControlAdvanceTime(HOST_OS_TIMER_CLOCK / 1000 * kFrameMs);
            hostOsControlDeliver();
            manager->Update(kFrameMs);
        }
    }
    // Frames until the condition holds (at most `limit`).
    template <class Condition>
    int TickUntil(Condition done, int limit = 2000) {
        // The condition is tested before the first frame, so the result is 0 when it holds
        // already. Reaching the limit is not a failure by itself: the caller gets `limit` back and
        // has to check the state afterwards. The default of 2000 frames is 32 seconds of simulated
        // time.
        int n = 0;
        while (!done() && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }
    int BusyPlayers() const {
        int n = 0;
        // A player counts as busy while it holds a clip, even if the clip has stopped or has not
        // begun to sound. The comparison adds 0 or 1.
        for (int i = 0; i < BSndManager::CLIP_PLAYERS; ++i) n += manager->GetClipPlayerAt(i)->GetClip() != nullptr;
        return n;
    }
    static int LiveClips() {
        int n = 0;
        // The walk follows the library's own list of clips, so it counts clips held by players as
        // well as those kept by the manager.
        for (orvSoundClip* c = orvSoundClip::GetLinkedClassHead(); c; c = c->GetLinkedClassNext()) ++n;
        return n;
    }

    static constexpr int CLIP_COUNT = BSndManager::CLIP_PLAYERS;
    TempFolder disc;
    BSndManager* manager = nullptr;
};

}  // namespace

TEST_F(ManagerTest, StartUpMakesTheLibraryTheSharedFormatAndThePlayers) {
    EXPECT_TRUE(BSndManager::SoundInitialized());
    EXPECT_TRUE(hostAxControlAxRunning());
    IOrvSoundHalSystem* system = orvSoundHalSystemGet();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetNumAuxSends(), 2u);
    // The library gets a fixed share of audio memory from the manager, and its root region must be
    // exactly that size.
    EXPECT_EQ(system->GetRootMemoryRegion()->GetSize(), BSndManager::LIBRARY_AUDIO_RAM);
    F* shared = manager->GetSharedFormat();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetEncoding(), F::ENCODING_PCMB);
    EXPECT_EQ(shared->GetSampleRate(), 24000u);
    EXPECT_EQ(shared->GetNumberOfChannels(), 2u);
    EXPECT_EQ(shared->GetBitResolution(), 16u);
    for (int i = 0; i < BSndManager::CLIP_PLAYERS; ++i) ASSERT_NE(manager->GetClipPlayerAt(i), nullptr);
    EXPECT_EQ(manager->GetMusicStream()->GetState(), S::STATE_NO_SOURCE);
    EXPECT_EQ(manager->GetRankUpStream()->GetState(), S::STATE_NO_SOURCE);
    // No index has been chosen yet. The same bits read as a signed number are -1, which is where
    // the track name "BGM-1" in a later test comes from.
    EXPECT_EQ(manager->GetBGMIndex(), 0xFFFFFFFFu);
    // Music and effects start at their highest level, since a requested volume of 1.0 is stored as
    // 0.75. Voices have no such scale and start at 1.0.
    EXPECT_FLOAT_EQ(manager->GetBGMVolume(), 0.75f);
    EXPECT_FLOAT_EQ(manager->GetEFXVolume(), 0.75f);
    EXPECT_FLOAT_EQ(manager->GetVoiceVolume(), 1.0f);
    EXPECT_EQ(manager->GetLastClipPlayer(), 0);
    EXPECT_FALSE(manager->PreloadingSounds());
    manager->SetPreloadingSounds(true);
    EXPECT_TRUE(manager->PreloadingSounds());
}

TEST_F(ManagerTest, PlayRequestsEffectsFrontEndSoundsAndVoiceLines) {
    // Two requests for one name in a frame play once, with the second's flags.
    manager->Play(BUtlString("FX_A"), false, false, ENVIRONMENT_NONE);
    // The lower-case spelling checks that names are matched without regard to case. The second
    // request overwrites the first, so looping goes from false to true and the environment
    // changes, while the count stays 1.
    manager->Play(BUtlString("fx_a"), true, false, ENVIRONMENT_ZENTRI);
    ASSERT_EQ(manager->GetPlayRequestCount(), 1);
    const BSndManager::SPlayRequest* request = manager->FindPlayRequest(BUtlString("FX_A"));
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->looping);
    EXPECT_EQ(request->environment, ENVIRONMENT_ZENTRI);
    // Requests are only collected by Play. The next Update hands them to clip players and empties
    // the list.
    Tick();
    EXPECT_EQ(manager->GetPlayRequestCount(), 0);
    EXPECT_EQ(BusyPlayers(), 1);
    IOrvSoundClip* clip = manager->GetClipPlayerAt(0)->GetClip();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->GetLooping());
    // A game effect is not kept: it lives in its clip player only.
    EXPECT_EQ(manager->GetSoundCount(), 0);
    // The clip has to be loaded before it sounds, so the player reaches PLAYING some frames after
    // it was given the clip.
    TickUntil([&] { return manager->GetClipPlayerAt(0)->GetState() == P::STATE_PLAYING; });
    EXPECT_FLOAT_EQ(manager->GetClipPlayerAt(0)->GetVolume(), 0.75f);
    manager->GetClipPlayerAt(0)->Stop();  // a looping sound ends only when stopped
    // The clip is let go during an update, not inside Stop, so a frame must pass before the player
    // reports NO_CLIP and the clip is gone.
    Tick();
    EXPECT_EQ(manager->GetClipPlayerAt(0)->GetState(), P::STATE_NO_CLIP);
    EXPECT_EQ(LiveClips(), 0);

    // A game effect that ends by itself is released once its player has stopped.
    manager->Play(BUtlString("FX_B"), false, false, ENVIRONMENT_NONE);
    Tick();
    EXPECT_EQ(LiveClips(), 1);
    TickUntil([&] { return manager->GetClipPlayerAt(0)->GetClip() == nullptr; });
    EXPECT_EQ(manager->GetClipPlayerAt(0)->GetState(), P::STATE_NO_CLIP);
    EXPECT_EQ(LiveClips(), 0);

    // Front-end sounds are kept: the second time the kept clip plays again.
    struct Case {
        eFESound sound;
        const char* name;
    } cases[] = {{FE_Backup, "MENU_GSL"}, {FE_Point, "MENU_GVT"}, {FE_Selection, "SCROLL02"}, {FE_Screen, "MENU_GSL"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        manager->PlayFESound(k.sound);
        ASSERT_NE(manager->FindPlayRequest(BUtlString(k.name)), nullptr);
        EXPECT_TRUE(manager->FindPlayRequest(BUtlString(k.name))->keep);
        // This first frame is needed: it turns the request into a kept sound. Without it FindSound
        // would give null and the condition below, which is evaluated before its first frame,
        // would dereference it.
        Tick();
        TickUntil([&] { return manager->FindSound(BUtlString(k.name))->IsLoaded(); });
    }
    // Four events leave three sounds, because FE_Backup and FE_Screen share the name MENU_GSL.
    EXPECT_EQ(manager->GetSoundCount(), 3);
    IOrvSoundClip* kept = manager->FindSound(BUtlString("MENU_GSL"))->GetClip();
    const int clipsBefore = LiveClips();
    manager->PlayFESound("MENU_GSL");
    Tick();
    // An unchanged clip count shows that no second clip was made for MENU_GSL. The search that
    // follows then finds the kept clip in one of the players, whichever it was given to.
    EXPECT_EQ(LiveClips(), clipsBefore);
    bool playsKept = false;
    for (int i = 0; i < BSndManager::CLIP_PLAYERS; ++i) playsKept |= manager->GetClipPlayerAt(i)->GetClip() == kept;
    EXPECT_TRUE(playsKept);
    // Events without a sound ask for nothing.
    for (eFESound silent : {FE_UserSelect, FE_TransitionHit, FE_Invalid}) manager->PlayFESound(silent);
    EXPECT_EQ(manager->GetPlayRequestCount(), 0);

    // A voice line comes from the language's voice folder at the voice volume.
    manager->SetVoiceVolume(0.5f);
    manager->Play(BUtlString("VO_HI"), false, false, ENVIRONMENT_NONE);
    EXPECT_TRUE(manager->FindPlayRequest(BUtlString("VO_HI"))->voice);
    // The voice lasts 100 ms, about six frames, and then ends by itself, so the state is sampled
    // in every frame. The exact comparison is sound because 0.5 has an exact binary form and the
    // voice volume is not scaled. Effects play at 0.75, so they cannot match.
    const int seen = TickUntil([&] {
        for (int i = 0; i < BSndManager::CLIP_PLAYERS; ++i) {
            IOrvSoundClipPlayer* player = manager->GetClipPlayerAt(i);
            if (player->GetState() == P::STATE_PLAYING && player->GetVolume() == 0.5f) return true;
        }
        return false;
    });
    // The search gives 2000 when it fails, so a result below 100 is the proof that the voice was
    // heard.
    EXPECT_LT(seen, 100);
}

TEST_F(ManagerTest, VoiceFoldersFollowTheLanguage) {
    struct Case {
        int language;
        const char* path;
    } cases[] = {{0, "sound\\dialogue\\english\\VO_X.ozd"},
                 {1, "sound\\dialogue\\english\\VO_X.ozd"},
                 {3, "sound\\dialogue\\french\\VO_X.ozd"},
                 {4, "sound\\dialogue\\german\\VO_X.ozd"},
                 {2, "sound\\dialogue\\english\\VO_X.ozd"}};
    // The sound is built without the manager and asked for its path alone, so no file VO_X is
    // needed. One object serves all the languages: the folder is worked out at the call, not
    // stored when the sound is made.
    BSndSound voice(BUtlString("VO_X"), ENVIRONMENT_NONE);
    voice.m_Voice = true;
    for (const Case& k : cases) {
        g_Game.SetLanguage(k.language);
        EXPECT_STREQ(voice.GetPath().GetChars(), k.path) << k.language;
    }
    BSndSound effect(BUtlString("FX_X"), ENVIRONMENT_NONE);
    EXPECT_STREQ(effect.GetPath().GetChars(), "sound\\effects\\FX_X.ozd");
}

TEST_F(ManagerTest, WithTenPlayersBusyTheRememberedPlayerIsTaken) {
    auto loop = [](int i) { return BUtlString(("LOOP" + std::to_string(i)).c_str()); };
    auto allPlaying = [&] {
        for (int i = 0; i < BSndManager::CLIP_PLAYERS; ++i)
            if (manager->GetClipPlayerAt(i)->GetState() != P::STATE_PLAYING) return false;
        return true;
    };
    for (int i = 0; i < BSndManager::CLIP_PLAYERS; ++i) manager->Play(loop(i), true, false, ENVIRONMENT_NONE);
    // A single update serves all ten requests, filling players 0 to 9 in turn and leaving 9 as the
    // remembered index.
    Tick();
    EXPECT_EQ(BusyPlayers(), 10);
    EXPECT_EQ(manager->GetLastClipPlayer(), 9);
    TickUntil(allPlaying);
    // The remembered index is the last: player 0 is stopped and taken. (The clips are held here
    // so that a new one cannot take an old one's address.)
    ref<IOrvSoundClip> before[BSndManager::CLIP_PLAYERS];
    for (int i = 0; i < BSndManager::CLIP_PLAYERS; ++i) before[i] = manager->GetClipPlayerAt(i)->GetClip();
    manager->Play(loop(10), true, false, ENVIRONMENT_NONE);
    Tick();
    TickUntil(allPlaying);
    // The clip in player 0 must differ from the one held, and the loop below checks that players 1
    // to 9 were left alone.
    EXPECT_NE(manager->GetClipPlayerAt(0)->GetClip(), before[0].Get());
    for (int i = 1; i < BSndManager::CLIP_PLAYERS; ++i)
        EXPECT_EQ(manager->GetClipPlayerAt(i)->GetClip(), before[i].Get()) << i;
    // Taking a busy player does not change the remembered index; finding a free one does. It
    // therefore stays at 9 here although player 0 was used.
    EXPECT_EQ(manager->GetLastClipPlayer(), 9);

    // One player freed is found and remembered; with all busy again it is taken again.
    manager->GetClipPlayerAt(4)->Stop();
    // Stop leaves the clip in the player until the next update, and only then is player 4 free to
    // be found by the request that follows.
    Tick();
    manager->Play(loop(4), true, false, ENVIRONMENT_NONE);
    Tick();
    EXPECT_EQ(manager->GetLastClipPlayer(), 4);
    TickUntil(allPlaying);
    ref<IOrvSoundClip> fourth = manager->GetClipPlayerAt(4)->GetClip();
    ASSERT_NE(fourth, nullptr);
    // LOOP5 is already playing in player 5, yet the request gets a player of its own. None is free
    // and the remembered index is 4, so player 4 is stopped and taken, and the number of busy
    // players stays at ten.
    manager->Play(loop(5), true, false, ENVIRONMENT_NONE);
    Tick();
    EXPECT_NE(manager->GetClipPlayerAt(4)->GetClip(), fourth.Get());
    EXPECT_EQ(BusyPlayers(), 10);
}

TEST_F(ManagerTest, MusicStartsFifteenUpdatesAfterItsRequestAndLoopsItsTrack) {
    manager->SetBGMIndexRange(1, 12);
    manager->SetBGMIndex(5);
    // This flag says that the stream must be given a new file at the next start. Choosing an index
    // sets it, and so does the end of a track; the start itself clears it.
    EXPECT_TRUE(manager->GetNewSourceFlag());
    manager->SetBGMIndex(13);  // outside the range: ignored
    EXPECT_EQ(manager->GetBGMIndex(), 5u);
    manager->PlayBGM(false, false);
    EXPECT_STREQ(manager->GetMusicName().GetChars(), "BGM05");
    EXPECT_EQ(manager->GetMusicCountdown(), 15u);
    IOrvSoundStreamPlayer* music = manager->GetMusicStream();
    // After 14 updates the countdown has one step left and the stream is untouched. The single
    // Tick below is the fifteenth and starts the music.
    Tick(14);
    EXPECT_EQ(music->GetState(), S::STATE_NO_SOURCE);
    EXPECT_FALSE(manager->IsMusicPlaying());
    Tick();
    EXPECT_TRUE(manager->IsMusicPlaying());
    EXPECT_EQ(manager->GetMusicCountdown(), 0u);
    EXPECT_FALSE(manager->GetNewSourceFlag());
    // The music counts as playing from the moment it is started, while the stream still has to
    // read its file and fill its ring. That is why the ring is read only after the wait for
    // PLAYING.
    EXPECT_EQ(music->GetState(), S::STATE_PLAY_REQUESTED);
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.75f);
    TickUntil([&] { return music->GetState() == S::STATE_PLAYING; });
    EXPECT_EQ(RingSample(music), 5000);
    EXPECT_TRUE(music->GetFormat()->Matches(manager->GetSharedFormat()));

    // The one-second track ends: BGM05 again, 15 updates after the end was seen.
    TickUntil([&] { return !manager->IsMusicPlaying(); });
    EXPECT_EQ(manager->GetMusicCountdown(), 15u);
    EXPECT_TRUE(manager->GetNewSourceFlag());
    EXPECT_STREQ(manager->GetMusicName().GetChars(), "BGM05");
    // The end of a track is accepted only when it has been playing for longer than the guard time.
    EXPECT_GT(manager->GetMusicPlayTime(), BSndManager::END_OF_TRACK_GUARD_MS);
    Tick(15);
    EXPECT_TRUE(manager->IsMusicPlaying());
    TickUntil([&] { return music->GetState() == S::STATE_PLAYING; });
    EXPECT_EQ(RingSample(music), 5000);
    EXPECT_EQ(Gcn(music)->GetUnderrunCount(), 0u);

    // Index 0 picks within the range with the standard generator, anew at every track's end.
    std::srand(7);
    // The expected tracks are drawn first and the generator is then seeded again with the same
    // number, so the manager draws the same two values. Nothing else may call rand in between. The
    // remainder of 12 plus 1 gives 1 to 12.
    const int first = 1 + std::rand() % 12, second = 1 + std::rand() % 12;
    std::srand(7);
    manager->SetBGMIndex(0);
    manager->PlayBGM(false, false);
    char name[16];
    std::snprintf(name, sizeof name, "BGM%02d", first);
    EXPECT_STREQ(manager->GetMusicName().GetChars(), name);
    EXPECT_FALSE(manager->IsMusicPlaying());
    Tick(15);
    TickUntil([&] { return music->GetState() == S::STATE_PLAYING; });
    EXPECT_EQ(RingSample(music), first * 1000);
    // The end of the first random track is where the second draw happens, so the new name is known
    // before its countdown has run out.
    TickUntil([&] { return !manager->IsMusicPlaying(); });
    std::snprintf(name, sizeof name, "BGM%02d", second);
    EXPECT_STREQ(manager->GetMusicName().GetChars(), name);

    // A countdown was under way for the second random track, and stopping the music cancels it.
    manager->StopBGM();
    EXPECT_EQ(manager->GetMusicCountdown(), 0u);
    // A range whose minimum is 0 or above its maximum is not taken.
    manager->SetBGMIndexRange(0, 5);
    manager->SetBGMIndexRange(9, 3);
    // Index 12 is accepted, which shows that the range is still 1 to 12: it would lie outside both
    // 0 to 5 and 3 to 9.
    manager->SetBGMIndex(12);
    EXPECT_EQ(manager->GetBGMIndex(), 12u);
}

TEST_F(ManagerTest, MusicBeforeAnyIndexNamesBgmMinusOneAndRecoversAtTheNextIndex) {
    manager->PlayBGM(false, false);
    EXPECT_STREQ(manager->GetMusicName().GetChars(), "BGM-1");
    IOrvSoundStreamPlayer* music = manager->GetMusicStream();
    Tick(15);
    // The manager's flag and the stream's state differ here: the manager regards the music as
    // started although the stream has no source.
    EXPECT_TRUE(manager->IsMusicPlaying());
    EXPECT_EQ(music->GetState(), S::STATE_NO_SOURCE);  // nothing to play
    // Its end is seen once the guard time has passed; the file of "BGM-1" never opens.
    TickUntil([&] { return manager->GetMusicCountdown() != 0; });
    Tick(15);
    // Thirty further updates, 480 ms, leave the stream waiting with its request, and it holds no
    // hardware voice meanwhile.
    Tick(30);
    EXPECT_EQ(music->GetState(), S::STATE_PLAY_REQUESTED);
    EXPECT_EQ(hostAxControlVoicesAcquired(), 0u);
    manager->SetBGMIndexRange(1, 12);
    manager->SetBGMIndex(3);
    manager->PlayBGM(false, false);
    Tick(15);
    TickUntil([&] { return music->GetState() == S::STATE_PLAYING; });
    EXPECT_EQ(RingSample(music), 3000);
}

TEST_F(ManagerTest, PitchByDangerLevelAndClampedVolumes) {
    manager->SetBGMIndexRange(1, 12);
    manager->SetBGMIndex(2);
    manager->PlayBGM(false, false);
    Tick(15);
    IOrvSoundStreamPlayer* music = manager->GetMusicStream();
    struct Pitch {
        int level;
        float pitch;
    } pitches[] = {{0, 1.0f}, {15, 1.0f}, {16, 1.02f}, {17, 1.04f}, {19, 1.08f}, {20, 2.0f}, {1000, 2.0f}, {-5, 1.0f}};
    // Up to level 15 the pitch is 1.0, from 16 to 19 it rises by 0.02 a level, and from 20 on it
    // is 2.0. Level 17 gives 1 + 2 * 0.02 = 1.04. Both the stored value and the running stream
    // must follow at once.
    for (const Pitch& k : pitches) {
        manager->SetBGMPitch(k.level);
        EXPECT_FLOAT_EQ(manager->GetBGMPitch(), k.pitch) << k.level;
        EXPECT_FLOAT_EQ(music->GetPitch(), k.pitch) << k.level;
    }
    struct Volume {
        float in, music, effect, voice;
    } volumes[] = {{1.5f, 0.75f, 0.75f, 1.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.375f, 0.375f, 0.5f}, {1.0f, 0.75f, 0.75f, 1.0f}};
    // The input is first limited to 0 to 1, then music and effects are multiplied by 0.75. So 1.5
    // becomes 1.0 and is stored as 0.75, and 0.5 is stored as 0.375, while the voice volume keeps
    // the limited value.
    for (const Volume& k : volumes) {
        manager->SetBGMVolume(k.in);
        manager->SetEFXVolume(k.in);
        manager->SetVoiceVolume(k.in);
        EXPECT_FLOAT_EQ(manager->GetBGMVolume(), k.music) << k.in;
        EXPECT_FLOAT_EQ(music->GetVolume(), k.music) << k.in;
        EXPECT_FLOAT_EQ(manager->GetEFXVolume(), k.effect) << k.in;
        EXPECT_FLOAT_EQ(manager->GetVoiceVolume(), k.voice) << k.in;
    }
    // Stopping everything puts the stream's pitch back, not the stored one.
    manager->SetBGMPitch(18);
    manager->StopAll();
    EXPECT_FLOAT_EQ(music->GetPitch(), 1.0f);
    EXPECT_FLOAT_EQ(manager->GetBGMPitch(), 1.06f);
}

TEST_F(ManagerTest, SoundMessagesAreCommandsAndStopIsNotHandled) {
    struct Case {
        BMsgSound::ESoundCmd command;
        const char* name;
        int parameter;
        bool handled;
    } cases[] = {
        {BMsgSound::Play, "FX_A", -1, true},        {BMsgSound::PlayLooping, "FX_B", -1, true},
        {BMsgSound::Stop, "FX_A", -1, false},       {BMsgSound::Preload, "MENU_GVT", -1, true},
        {BMsgSound::SetBGMIndex, "", 0, true},      {BMsgSound::PlayBGM, "", -1, true},
        {BMsgSound::StopBGM, "", -1, true},         {BMsgSound::Unload, "MENU_GVT", -1, true},
        {BMsgSound::UnloadAll, "", -1, true},       {BMsgSound::StopAll, "", -1, true},
    };
    // The cases share one manager and depend on their order: Stop is checked against the two
    // requests left by the cases before it, Unload needs the sound that Preload made, and StopBGM
    // needs the countdown set by PlayBGM.
    for (const Case& k : cases) {
        SCOPED_TRACE(BMsgSound::EnumSoundCmdToString(k.command));
        EXPECT_EQ(manager->Process(SoundMessage(k.command, k.name, k.parameter)), k.handled);
        switch (k.command) {
        case BMsgSound::Play:
            EXPECT_FALSE(manager->FindPlayRequest(BUtlString("FX_A"))->looping);
            break;
        case BMsgSound::PlayLooping:
            EXPECT_TRUE(manager->FindPlayRequest(BUtlString("FX_B"))->looping);
            break;
        case BMsgSound::Stop:
            EXPECT_EQ(manager->GetPlayRequestCount(), 2);  // nothing changed
            break;
        case BMsgSound::Preload:
            ASSERT_NE(manager->FindSound(BUtlString("MENU_GVT")), nullptr);
            // Nothing else is loading, so the preloaded sound becomes the current load at once
            // instead of waiting in the queue.
            EXPECT_EQ(manager->GetCurrentLoad(), manager->FindSound(BUtlString("MENU_GVT")));
            break;
        case BMsgSound::SetBGMIndex:
            EXPECT_EQ(manager->GetBGMIndex(), 0u);
            break;
        case BMsgSound::PlayBGM:
            EXPECT_EQ(manager->GetMusicCountdown(), 15u);
            break;
        case BMsgSound::StopBGM:
            EXPECT_EQ(manager->GetMusicCountdown(), 0u);
            break;
        case BMsgSound::Unload:
            EXPECT_EQ(manager->FindSound(BUtlString("MENU_GVT")), nullptr);
            break;
        default:
            break;
        }
    }
    // Through the handler: only sound messages reach the manager.
    BMsgHandler* handler = BMsgHandler::GetInstance();
    // Send only queues the message. The manager sees it at Pump, hence the check for null before
    // that call and for a request after it.
    handler->Send(SoundMessage(BMsgSound::Play, "SCROLL02"));
    BUtlSmartPointer<BMsgMessage> other = BMsgFactory::GetInstance()->CreateMessage(BUtlString("BMsgUserInput"));
    handler->Send(other);
    other = BUtlSmartPointer<BMsgMessage>();
    EXPECT_EQ(manager->FindPlayRequest(BUtlString("SCROLL02")), nullptr);
    handler->Pump();
    EXPECT_NE(manager->FindPlayRequest(BUtlString("SCROLL02")), nullptr);
}

TEST_F(ManagerTest, PreloadsQueueOneAtATimeAndTheQueuesLimitsHold) {
    // The first preload loads at once; the others wait in order, each name once.
    EXPECT_EQ(manager->PreloadSound(BUtlString("FX_A"), false, ENVIRONMENT_NONE).GetPtr(), nullptr);
    manager->PreloadSound(BUtlString("FX_B"), false, ENVIRONMENT_NONE);
    manager->PreloadSound(BUtlString("fx_b"), false, ENVIRONMENT_NONE);
    manager->PreloadSound(BUtlString("MENU_GSL"), false, ENVIRONMENT_NONE);
    EXPECT_EQ(manager->GetLoadQueueSize(), 2);
    EXPECT_TRUE(manager->PreloadingSounds());
    // Both conditions are needed: the queue becomes empty when its last entry turns into the
    // current load, which still has to finish.
    TickUntil([&] { return manager->GetLoadQueueSize() == 0 && manager->GetCurrentLoad() == nullptr; });
    EXPECT_EQ(manager->GetSoundCount(), 3);
    for (const char* name : {"FX_A", "FX_B", "MENU_GSL"}) EXPECT_TRUE(manager->FindSound(BUtlString(name))->IsLoaded()) << name;
    EXPECT_FALSE(manager->PreloadingSounds());
    // For a sound that is loaded the same call returns it directly, and the name is again matched
    // without regard to case.
    BUtlSmartPointer<BSndSound> loaded = manager->PreloadSound(BUtlString("fx_a"), false, ENVIRONMENT_NONE);
    EXPECT_EQ(loaded.GetPtr(), manager->FindSound(BUtlString("FX_A")));
    loaded = BUtlSmartPointer<BSndSound>();

    // A file that never loads is given up after 100 updates; it stays in the map.
    manager->PreloadSound(BUtlString("MISSING"), false, ENVIRONMENT_NONE);
    manager->PreloadSound(BUtlString("MENU_GVT"), false, ENVIRONMENT_NONE);
    // MISSING is still the current load after 100 updates. The next one gives it up and moves on
    // to MENU_GVT, which had been waiting behind it.
    Tick(100);
    EXPECT_STREQ(manager->GetCurrentLoad()->GetName().GetChars(), "MISSING");
    Tick();
    EXPECT_STREQ(manager->GetCurrentLoad()->GetName().GetChars(), "MENU_GVT");
    EXPECT_NE(manager->FindSound(BUtlString("MISSING")), nullptr);
    EXPECT_FALSE(manager->FindSound(BUtlString("MISSING"))->IsLoaded());
    TickUntil([&] { return manager->GetCurrentLoad() == nullptr; });

    // More than 150 queued loads drop the whole queue and the current load.
    manager->PreloadSound(BUtlString("MISSING2"), false, ENVIRONMENT_NONE);
    for (int i = 0; i < 151; ++i) manager->PreloadSound(BUtlString(("Q" + std::to_string(i)).c_str()), false, ENVIRONMENT_NONE);
    EXPECT_EQ(manager->GetLoadQueueSize(), 151);
    Tick();
    EXPECT_EQ(manager->GetLoadQueueSize(), 0);
    EXPECT_EQ(manager->GetCurrentLoad(), nullptr);
    // At 150 the queue stays.
    manager->PreloadSound(BUtlString("MISSING3"), false, ENVIRONMENT_NONE);
    for (int i = 0; i < 150; ++i) manager->PreloadSound(BUtlString(("R" + std::to_string(i)).c_str()), false, ENVIRONMENT_NONE);
    Tick();
    EXPECT_EQ(manager->GetLoadQueueSize(), 150);
    manager->UnloadAllSounds();
    EXPECT_EQ(manager->GetSoundCount(), 0);
    EXPECT_EQ(manager->GetLoadQueueSize(), 0);
}

TEST_F(ManagerTest, RankUpNamesFillTheirSlotsAndPlayAsEffectsAndStreams) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> slots;
    } cases[] = {
        {"ten lines", "A1\r\nA2\r\nA3\r\nA4\r\nA5\r\nA6\r\nA7\r\nA8\r\nA9\r\nA10\r\nextra\r\n",
         {"A1", "A3", "A5", "A2", "A4", "A6", "A7", "A8", "A9", "A10"}},
        {"three lines", "B1\r\nB2\r\nB3\r\n", {"B1", "B3", "", "B2", "", "", "", "", "", ""}},
        {"a carriage return last", "C1\r\nC2\r", {"C1", "", "", "C2", "", "", "", "", "", ""}},
        {"no line end", "D1", {"D1", "", "", "", "", "", "", "", "", ""}},
        {"empty", "", {"", "", "", "", "", "", "", "", "", ""}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<char> bytes(k.text.begin(), k.text.end());
        manager->ProcessFile(bytes.data(), static_cast<int>(bytes.size()));
        for (int slot = 0; slot < BSndManager::RANKUP_NAMES; ++slot)
            EXPECT_EQ(manager->GetRankUpName(slot).GetChars(), k.slots[slot]) << slot;
    }
    // A null buffer is accepted whatever length comes with it, and the slot stays empty.
    manager->ProcessFile(nullptr, 10);
    EXPECT_STREQ(manager->GetRankUpName(0).GetChars(), "");

    std::string list = "RU_0\r\nRU_MAJ1\r\nRU_0\r\nRU_MAJ2\r\nRU_0\r\nRU_MAJ3\r\nRU_1\r\nRU_2\r\nRU_3\r\nRU_4\r\n";
    std::vector<char> bytes(list.begin(), list.end());
    manager->ProcessFile(bytes.data(), static_cast<int>(bytes.size()));
    // Minor rank-ups 0 to 3 are effects of slots 6 to 9.
    for (int n = 0; n < 4; ++n) manager->PlayMinorRankUp(n);
    manager->PlayMinorRankUp(4);
    manager->PlayMinorRankUp(-1);
    // Numbers 4 and -1 lie outside the four minor rank-ups and add no request.
    EXPECT_EQ(manager->GetPlayRequestCount(), 4);
    for (const char* name : {"RU_1", "RU_2", "RU_3", "RU_4"}) EXPECT_NE(manager->FindPlayRequest(BUtlString(name)), nullptr);

    // Major rank-ups stream their names at the effect volume; other ranks play nothing.
    IOrvSoundStreamPlayer* rankUp = manager->GetRankUpStream();
    for (int rank : {1, 3, 5, 12}) manager->PlayMajorRankUp(rank);
    EXPECT_EQ(rankUp->GetState(), S::STATE_NO_SOURCE);
    manager->SetEFXVolume(0.8f);
    manager->PlayMajorRankUp(8);
    EXPECT_EQ(rankUp->GetState(), S::STATE_PLAY_REQUESTED);
    // The effect volume of 0.8 is stored as 0.8 * 0.75 = 0.6, and the stream takes the stored
    // value.
    EXPECT_FLOAT_EQ(rankUp->GetVolume(), 0.6f);
    TickUntil([&] { return rankUp->GetState() == S::STATE_PLAYING; });
    EXPECT_EQ(RingSample(rankUp), 20000);
    // When a rank-up stream reaches its end by itself it goes back to having no source, whereas
    // one stopped by the disc cover stays in STOPPED.
    TickUntil([&] { return rankUp->GetState() == S::STATE_NO_SOURCE; });
    EXPECT_EQ(rankUp->GetState(), S::STATE_NO_SOURCE);
    for (int rank : {4, 11}) {
        manager->PlayMajorRankUp(rank);
        EXPECT_EQ(rankUp->GetState(), S::STATE_PLAY_REQUESTED) << rank;
    }
}

TEST_F(ManagerTest, TheDiscCoverStopsEverythingAndClosingRestartsTheMusic) {
    manager->SetBGMIndexRange(1, 12);
    manager->SetBGMIndex(7);
    manager->PlayBGM(false, false);
    manager->SetBGMPitch(20);
    manager->Play(BUtlString("LOOP1"), true, false, ENVIRONMENT_NONE);
    // Two lines are enough: the second fills slot 3, which gives rank 4 a file to stream.
    std::string list = "X\r\nRU_MAJ1\r\n";
    std::vector<char> bytes(list.begin(), list.end());
    manager->ProcessFile(bytes.data(), static_cast<int>(bytes.size()));
    manager->PlayMajorRankUp(4);
    // The rank-up begins at once and the music 15 updates later. As 240 ms is well within the
    // rank-up's one second, there is a time when both streams play.
    Tick(15);
    IOrvSoundStreamPlayer* music = manager->GetMusicStream();
    IOrvSoundStreamPlayer* rankUp = manager->GetRankUpStream();
    TickUntil([&] { return music->GetState() == S::STATE_PLAYING && rankUp->GetState() == S::STATE_PLAYING; });
    ASSERT_EQ(music->GetState(), S::STATE_PLAYING);

    // The checks that follow run without a frame in between, so the stop has to take effect inside
    // the call.
    manager->CdCoverOpen(true);
    EXPECT_EQ(music->GetState(), S::STATE_STOPPED);
    EXPECT_FLOAT_EQ(music->GetPitch(), 1.0f);
    EXPECT_EQ(rankUp->GetState(), S::STATE_STOPPED);
    EXPECT_FALSE(manager->IsMusicPlaying());
    EXPECT_EQ(manager->GetMusicCountdown(), 0u);
    for (int i = 0; i < BSndManager::CLIP_PLAYERS; ++i) EXPECT_FALSE(manager->GetClipPlayerAt(i)->IsPlaying()) << i;
    // Twenty updates are more than the music's delay of 15, so this shows that nothing starts
    // again while the cover is open and that the hardware voices have been given back.
    Tick(20);
    EXPECT_EQ(hostAxControlVoicesAcquired(), 0u);

    // Closing: the same track goes on 15 updates later from where it stopped.
    manager->CdCoverOpen(false);
    EXPECT_EQ(manager->GetMusicCountdown(), 15u);
    Tick(14);
    EXPECT_EQ(music->GetState(), S::STATE_STOPPED);
    Tick();
    // The stream goes straight to PLAYING without PLAY_REQUESTED, since it was stopped with its
    // source and ring still in place.
    EXPECT_EQ(music->GetState(), S::STATE_PLAYING);
    EXPECT_EQ(RingSample(music), 7000);

    // A cover opened with no music restarts nothing.
    manager->StopBGM();
    manager->CdCoverOpen(true);
    manager->CdCoverOpen(false);
    EXPECT_EQ(manager->GetMusicCountdown(), 0u);
    // Pending music counts as music.
    manager->PlayBGM(false, false);
    manager->CdCoverOpen(true);
    EXPECT_EQ(manager->GetMusicCountdown(), 0u);
    manager->CdCoverOpen(false);
    EXPECT_EQ(manager->GetMusicCountdown(), 15u);
}

// The handler holds the manager without owning it: either may end first. The manager ends while
// its sounds play, and the library sees no call after it has stopped.
TEST_F(ManagerTest, TheManagerAndTheHandlerEndInEitherOrder) {
    // The track is made eight seconds long, about 500 updates, so that it is still playing when
    // the manager is ended.
    disc.Write("sound/music/BGM12.ozd", Track(12, 8000));
    hostDvdControlRemount();
    for (bool handlerFirst : {false, true}) {
        SCOPED_TRACE(handlerFirst);
        // The first pass uses the manager from SetUp. It ends that manager, so the second pass has
        // to make and start a new one.
        if (!BSndManager::sInstance) {
            manager = BSndManager::GetInstance();
            manager->InitSoundFiles();
        }
        BMsgHandler* handler = BMsgHandler::GetInstance();
        EXPECT_EQ(handler->GetListenerCount(), 1);
        manager->SetBGMIndexRange(1, 12);
        manager->SetBGMIndex(12);
        manager->PlayBGM(false, false);
        manager->Play(BUtlString("LOOP2"), true, false, ENVIRONMENT_NONE);
        Tick(15);
        // Hardware voices held and no buffer work queued: the library's end would service
        // nothing before it stops.
        TickUntil([&] {
            return manager->GetMusicStream()->GetState() == S::STATE_PLAYING &&
                   orvSoundBufferAsyncRequestGcn::IsQueueEmpty();
        });
        Tick();  // the voices take their hardware voices at the next service
        ASSERT_TRUE(orvSoundBufferAsyncRequestGcn::IsQueueEmpty());
        // The stereo music takes two hardware voices and the mono effect one, which makes three.
        ASSERT_EQ(hostAxControlVoicesAcquired(), 3u);
        if (handlerFirst) {
            // Ending the handler must leave the sound running, and the manager's own end must then
            // cope with a handler that is already gone.
            handler->Terminate();
            EXPECT_TRUE(BSndManager::SoundInitialized());
            manager->Terminate();
        } else {
            manager->Terminate();
            EXPECT_EQ(handler->GetListenerCount(), 0);
            // With no listener left the message is queued and pumped without reaching the manager
            // that has ended.
            handler->Send(SoundMessage(BMsgSound::Play, "FX_A"));
            handler->Pump();
            handler->Terminate();
        }
        EXPECT_EQ(BSndManager::sInstance, nullptr);
        EXPECT_FALSE(BSndManager::SoundInitialized());
        EXPECT_FALSE(hostAxControlAxRunning());
        EXPECT_EQ(hostAxControlFaults(), 0);
        EXPECT_EQ(orvSoundObject::s_SoundObjectCount, 0);
    }
    // The object is gone, so the fixture's pointer is cleared. TearDown goes by the static
    // instance pointer and finds nothing left to end.
    manager = nullptr;
}
