// The game's one sound manager. It turns sound messages and direct calls into work for the sound
// library: effects and voice lines play as clips on ten clip players, background music streams
// through one stream player and the major rank-up fanfares through another. It starts the
// library, services it once per update, loads sound files one at a time from a queue, keeps
// loaded sounds by name, holds the three volumes, chooses and loops the music tracks, and plays
// the front end's sounds.
#pragma once
#include <cstdint>

#include "BMsgMessageListener.h"
#include "BSndSound.h"
#include "BUtlMap.h"
#include "BUtlObjectVector.h"
#include "BUtlSmartPointer.h"
#include "BUtlString.h"
#include "EZentriEnvironment.h"
#include "ISoundManager.h"
#include "guSingleton.h"
#include "orvSoundClipPlayer.h"
#include "orvSoundStreamPlayer.h"

class BSndManagerAttachment;

class BSndManager : public BMsgFilterListener, public guSingleton<BSndManager>, public ISoundManager {
public:
    GU_MEMORY_CLASS_OPERATORS

    static constexpr float STD_BGM_VOLUME = 0.75f;
    static constexpr float STD_EFX_VOLUME = 0.75f;
    static constexpr float STD_VOX_VOLUME = 1.0f;
    static constexpr int CLIP_PLAYERS = 10;
    static constexpr unsigned int LIBRARY_AUDIO_RAM = 0x580000;
    static constexpr unsigned int STREAM_BUFFER_MS = 5000;
    static constexpr int INITIAL_CAPACITY = 256;
    // More pending loads than this drop the whole queue.
    static constexpr int LOAD_QUEUE_LIMIT = 150;
    // A load still unfinished after this many updates is given up.
    static constexpr unsigned int LOAD_GIVE_UP_UPDATES = 100;
    // Updates between a music request and the start of the stream.
    static constexpr unsigned int MUSIC_START_DELAY = 15;
    // Music is not tested for its end before it has played this long.
    static constexpr unsigned int END_OF_TRACK_GUARD_MS = 1500;
    // Only indices below this become a track name.
    static constexpr int MUSIC_INDEX_LIMIT = 14;
    static constexpr int RANKUP_NAMES = 10;

    // A play asked for since the last update.
    struct SPlayRequest {
        bool looping = false;
        bool keep = false;   // store the created sound in the sound map
        bool voice = false;  // the name begins with "VO_"
        EZentriEnvironment environment = ENVIRONMENT_NONE;
    };
    // A sound waiting for its file to load.
    struct SLoadRequest {
        BUtlString name;
        bool looping = false;
        EZentriEnvironment environment = ENVIRONMENT_NONE;
    };

    BSndManager();
    // Stops and unloads everything, releases the players and stops the sound library.
    ~BSndManager() override;

    // Hands a sound message's command to the manager; true for every command but Stop.
    bool Process(BUtlSmartPointer<BMsgMessage> msg) override;

    // ISoundManager.
    void PlayFESound(eFESound sound) override;
    void PlayFESound(const char* name) override;

    // Does nothing.
    virtual void Shutdown() {}
    // A new sound of that name from the sound allocator.
    virtual BUtlSmartPointer<BSndSound> CreateSound(const BUtlString& name, EZentriEnvironment environment);

    // Starts the sound library with its audio RAM, the shared stream format, the two stream
    // players and the ten clip players, and attaches the manager to the message handler. Once,
    // when the game's managers are created.
    void InitSoundFiles();
    // One update a frame: the load queue, the plays asked for, the library's service, the music,
    // and the release of finished clips.
    void Update(unsigned int ms);
    // The file system's and the library's services (nothing until the library has started).
    void PlatformUpdate(unsigned int ms);
    // The library's services only.
    void ServiceHalOnly();

    // Records a play for the next update; a second one for the same name replaces the first.
    void Play(const BUtlString& name, bool looping, bool keep, EZentriEnvironment environment);
    // The loaded sound of that name; otherwise null, with its load started or queued.
    BUtlSmartPointer<BSndSound> PreloadSound(const BUtlString& name, bool looping, EZentriEnvironment environment);
    void UnloadSound(const BUtlString& name);
    void UnloadAllSounds();

    // Minor rank-ups 0 to 3 play name slots 6 to 9 as effects; major rank-ups at ranks 4, 8 and
    // 11 stream name slots 3, 4 and 5 on the rank-up stream.
    void PlayMinorRankUp(int n);
    void PlayMajorRankUp(int rank);

    // The inclusive range of music index 0; kept only when min is not 0 and min <= max.
    void SetBGMIndexRange(unsigned int min, unsigned int max);
    // 0 picks at random within the range at each start; a non-zero index outside it is ignored.
    void SetBGMIndex(unsigned int index);
    unsigned int GetBGMIndex() const { return m_MusicIndex; }
    // Starts the chosen track MUSIC_START_DELAY updates later; reload opens its file again.
    void PlayBGM(bool first, bool reload);
    void StopBGM();
    // Stops the clip players, the music (its stream's pitch back to 1.0; the stored pitch is
    // kept) and the rank-up stream.
    void StopAll();

    // Volumes above 1 count as 1 and below 0 as 0, scaled by the full-scale constants.
    void SetBGMVolume(float volume);
    void SetEFXVolume(float volume);
    void SetVoiceVolume(float volume);
    // The music's pitch by the well's danger level: 1.0 up to 15, 1.02 to 1.08 for 16 to 19,
    // 2.0 above.
    void SetBGMPitch(int level);

    // Reads the rank-up name list: lines ended by a carriage return (the byte after it skipped);
    // lines 1 to 6 go to name slots 0, 3, 1, 4, 2, 5 and lines 7 to 10 to slots 6 to 9.
    void ProcessFile(char* data, int size);
    // Opening stops every sound and remembers whether music played or was about to; closing
    // starts that music again.
    void CdCoverOpen(bool open);

    // The manager exists and has started the library.
    static bool SoundInitialized();
    // The worlds raise the flag around the rule engine's start.
    void SetPreloadingSounds(bool preloading) { m_Preloading = preloading; }
    // The flag is raised or loads are queued.
    bool PreloadingSounds() const { return m_Preloading || m_LoadQueue.Size() > 0; }
    // The first free clip player (remembered as the last one found), or, when all ten are busy,
    // the remembered one stopped (player 0 when that is 9 or outside 0 to 8).
    IOrvSoundClipPlayer* GetClipPlayer();

    // ---- What the manager holds, for the game's checks and tests ----
    bool IsInitialized() const { return m_Initialized; }
    float GetBGMVolume() const { return m_MusicVolume; }
    float GetEFXVolume() const { return m_EffectVolume; }
    float GetVoiceVolume() const { return m_VoiceVolume; }
    float GetBGMPitch() const { return m_MusicPitch; }
    unsigned int GetMusicCountdown() const { return m_MusicCountdown; }
    unsigned int GetMusicPlayTime() const { return m_MusicPlayTime; }
    bool IsMusicPlaying() const { return m_MusicPlaying; }
    const BUtlString& GetMusicName() const { return m_MusicName; }
    bool GetNewSourceFlag() const { return m_NewSource; }
    // The play asked for under that name since the last update, or null.
    const SPlayRequest* FindPlayRequest(const BUtlString& name) const;
    int GetPlayRequestCount() const { return m_PlayRequests.Size(); }
    // The sound kept under that name, or null.
    BSndSound* FindSound(const BUtlString& name) const;
    int GetSoundCount() const { return m_Sounds.Size(); }
    BSndSound* GetCurrentLoad() const { return m_CurrentLoad.GetPtr(); }
    int GetLoadQueueSize() const { return m_LoadQueue.Size(); }
    const BUtlString& GetRankUpName(int slot) const;
    IOrvSoundClipPlayer* GetClipPlayerAt(int i) const { return i >= 0 && i < CLIP_PLAYERS ? m_xClipPlayers[i].Get() : nullptr; }
    int GetLastClipPlayer() const { return m_LastClipPlayer; }
    IOrvSoundStreamPlayer* GetMusicStream() const { return m_xMusicStream.Get(); }
    IOrvSoundStreamPlayer* GetRankUpStream() const { return m_xRankUpStream.Get(); }
    IOrvSoundHalAudioFormat* GetSharedFormat() const { return m_xSharedFormat.Get(); }

private:
    void PrivatePlay(const BUtlString& name, const SPlayRequest& request);
    void LoadNextSoundFile();
    // Creates the sound, marks it as the current load, starts its load and keeps it.
    void StartLoad(const BUtlString& name, bool looping, EZentriEnvironment environment);
    void MusicStep(unsigned int ms);
    // Picks the index to play and names the track.
    void ChooseTrack();
    // A file data source on the path in the shared format, for a stream player.
    ref<IOrvSoundFileDataSource> OpenStreamSource(const char* path);

    BUtlMap<BUtlString, BUtlSmartPointer<BSndSound>> m_Sounds;
    BUtlSmartPointer<BSndSound> m_CurrentLoad;
    bool m_Initialized = false;
    int32_t m_LoadInProgress = 0;
    BUtlObjectVector<SLoadRequest> m_LoadQueue;
    BUtlMap<BUtlString, SPlayRequest> m_PlayRequests;
    float m_MusicVolume = STD_BGM_VOLUME;
    float m_EffectVolume = STD_EFX_VOLUME;
    float m_VoiceVolume = STD_VOX_VOLUME;
    float m_MusicPitch = 1.0f;
    unsigned int m_MusicMin = 0;
    unsigned int m_MusicMax = 0;
    unsigned int m_MusicCountdown = 0;
    unsigned int m_MusicPlayTime = 0;
    unsigned int m_MusicIndex = 0xFFFFFFFFu;
    bool m_MusicPlaying = false;
    BUtlString m_MusicName;
    ref<IOrvSoundHalAudioFormat> m_xSharedFormat;
    ref<IOrvSoundStreamPlayer> m_xMusicStream;
    BUtlString m_RankUpNames[RANKUP_NAMES];
    ref<IOrvSoundStreamPlayer> m_xRankUpStream;
    ref<IOrvSoundClipPlayer> m_xClipPlayers[CLIP_PLAYERS];
    int32_t m_LastClipPlayer = 0;
    bool m_NewSource = false;
    bool m_Preloading = false;
    // Music was playing or about to start when the disc cover opened.
    bool m_MusicBeforeCover = false;
    // The handler holds this small listener, not the manager: it forwards to the manager for
    // as long as the manager lives, which detaches it on destruction.
    BUtlSmartPointer<BSndManagerAttachment> m_Attachment;

    // Updates the current load has been waiting.
    static unsigned int s_LoadWaitUpdates;
};
