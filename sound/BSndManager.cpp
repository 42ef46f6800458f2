/*
 * Takes sound requests from messages and direct calls, and carries most of them out later, in the
 * once-a-frame Update. Plays are recorded by name and started there; preloads go one at a time
 * through a queue, with m_CurrentLoad and m_LoadInProgress marking the load that holds it. Music
 * is a small state machine: a request sets a countdown, MusicStep starts the stream when it runs
 * out, and the end of a track sets the countdown again. InitSoundFiles must run first, because
 * Update does nothing until it has set m_Initialized. The destructor takes things down in a fixed
 * order, with the library last.
 */
#include "BSndManager.h"

#include <cstdlib>

#include "BAppMemory.h"
#include "BMsgHandler.h"
#include "BMsgSound.h"
#include "orvFileSystem.h"
#include "orvSoundHalSystem.h"

using F = IOrvSoundHalAudioFormat;

// What the message handler holds of the manager: a listener that hands every message to the
// manager while the manager lives. The manager is a singleton that its Terminate deletes, so the
// handler must neither own it nor keep a pointer to it past its life.
class BSndManagerAttachment : public BMsgMessageListener {
public:
    explicit BSndManagerAttachment(BSndManager* manager)
        : BMsgMessageListener(BUtlString("BSndManager")), m_pManager(manager) {}

    // After Detach this answers false, so a handler that still holds the listener can go on
    // calling it without reaching the deleted manager.
    bool Percieve(BUtlSmartPointer<BMsgMessage> msg) override {
        return m_pManager ? m_pManager->Percieve(msg) : false;
    }
    void Detach() { m_pManager = nullptr; }

private:
    BSndManager* m_pManager;
};

// Shared by all loads and set back to 0 whenever the queue moves on, so each load gets its full
// wait.
unsigned int BSndManager::s_LoadWaitUpdates = 0;

namespace {

constexpr unsigned int kSharedRate = 24000;
constexpr unsigned int kSharedChannels = 2;
constexpr unsigned int kSharedBits = 16;
constexpr unsigned int kAuxSends = 2;
constexpr unsigned int kMixingRate = 32000;

// Name slot of each line of the rank-up name list.
constexpr int kRankUpSlotOfLine[BSndManager::RANKUP_NAMES] = {0, 3, 1, 4, 2, 5, 6, 7, 8, 9};

// With a scale of 0.75, a volume of 0.5 gives 0.375, 1.4 gives 0.75 and -0.2 gives 0.
float Clamped(float volume, float scale) {
    if (volume > 1.0f) return scale;
    if (volume < 0.0f) return 0.0f;
    return volume * scale;
}

// Only a name that starts with the prefix counts; "VO_" further along does not.
bool IsVoiceName(const BUtlString& name) { return name.Find("VO_", 0) == 0; }

}  // namespace

BSndManager::BSndManager()
    : BMsgFilterListener(BUtlString("BSndManager"), NULLFILTER, 5, 1),
      m_Sounds(INITIAL_CAPACITY),
      m_LoadQueue(INITIAL_CAPACITY),
      m_PlayRequests(INITIAL_CAPACITY) {}

BSndManager::~BSndManager() {
    // The handler lets go of the manager first, so no message reaches it from here on.
    if (BSndManagerAttachment* attachment = m_Attachment.GetPtr()) {
        // Detaching comes before the removal, so the listener is already harmless if the handler
        // keeps its reference a little longer.
        attachment->Detach();
        // Reads sInstance directly, so the removal is skipped when there is no handler any more.
        if (BMsgHandler* handler = BMsgHandler::sInstance)
            handler->RemoveListener(BUtlSmartPointerCast<BMsgMessageListener>(m_Attachment));
        m_Attachment = BUtlSmartPointer<BSndManagerAttachment>();
    }
    StopAll();
    UnloadAllSounds();
    m_CurrentLoad = BUtlSmartPointer<BSndSound>();
    m_PlayRequests.Clear();
    // The players' voices and buffers go while the library still runs: the library's end frees
    // the hardware voices and audio RAM.
    for (ref<IOrvSoundClipPlayer>& player : m_xClipPlayers) player = nullptr;
    // The streams drop their file sources before they are released themselves, and both happen
    // before the library ends below.
    if (m_xMusicStream) m_xMusicStream->SetDataSource(nullptr);
    if (m_xRankUpStream) m_xRankUpStream->SetDataSource(nullptr);
    m_xMusicStream = nullptr;
    m_xRankUpStream = nullptr;
    orvSoundHalSystemTerminate();
    m_xSharedFormat = nullptr;
}

bool BSndManager::SoundInitialized() { return sInstance && sInstance->m_Initialized; }

const BUtlString& BSndManager::GetRankUpName(int slot) const {
    // The function returns a reference, so a slot outside 0 to 9 needs an empty string that
    // outlives the call.
    static const BUtlString s_None;
    return slot >= 0 && slot < RANKUP_NAMES ? m_RankUpNames[slot] : s_None;
}

const BSndManager::SPlayRequest* BSndManager::FindPlayRequest(const BUtlString& name) const {
    const int i = m_PlayRequests.Find(name);
    // The pointer leads into the map's own storage, so it must not be kept past the next Play or
    // Update, which change or clear the map.
    return i >= 0 ? &m_PlayRequests.PairAt(i).second : nullptr;
}

BSndSound* BSndManager::FindSound(const BUtlString& name) const {
    const int i = m_Sounds.Find(name);
    return i >= 0 ? m_Sounds.PairAt(i).second.GetPtr() : nullptr;
}

// ---- Start-up and messages ----

void BSndManager::InitSoundFiles() {
    orvSoundHalSystemInitialize(BAPP_HEAP_SOUND);
    IOrvSoundHalSystem* system = orvSoundHalSystemGet();
    if (system) system->InitializeMemory(LIBRARY_AUDIO_RAM, kAuxSends, kMixingRate);

    m_xSharedFormat = orvSoundHalAudioFormatCreate(BAPP_HEAP_SOUND);
    if (m_xSharedFormat)
        m_xSharedFormat->Initialize(F::ENCODING_PCMB, nullptr, kSharedRate, kSharedChannels, kSharedBits);

    m_PlayRequests.Clear();
    m_LoadQueue.clear();

    IOrvSoundHalMemoryRegion* root = system ? system->GetRootMemoryRegion() : nullptr;
    m_xMusicStream = orvSoundStreamPlayerCreate(BAPP_HEAP_SOUND);
    if (m_xMusicStream) m_xMusicStream->InitializeAsync(STREAM_BUFFER_MS, F::SIZE_MILLISECONDS, root, "BGMStreamPlayer");
    m_xRankUpStream = orvSoundStreamPlayerCreate(BAPP_HEAP_SOUND);
    if (m_xRankUpStream)
        m_xRankUpStream->InitializeAsync(STREAM_BUFFER_MS, F::SIZE_MILLISECONDS, root, "RankUpStreamPlayer");
    for (ref<IOrvSoundClipPlayer>& player : m_xClipPlayers) player = orvSoundClipPlayerCreate(BAPP_HEAP_SOUND);

    if (BMsgHandler* handler = BMsgHandler::GetInstance()) {
        m_Attachment = BUtlSmartPointer<BSndManagerAttachment>(new BSndManagerAttachment(this));
        if (m_Attachment.GetPtr()) handler->AttachListener(BUtlSmartPointerCast<BMsgMessageListener>(m_Attachment));
    }
    // Set even when the system, a player or the format could not be created; that is why the other
    // methods test each of these for null before using it.
    m_Initialized = true;
}

bool BSndManager::Process(BUtlSmartPointer<BMsgMessage> msg) {
    const auto* sound = dynamic_cast<const BMsgSound*>(msg.GetPtr());
    if (!sound) return false;
    switch (sound->command) {
    case BMsgSound::Play:
        Play(sound->name, false, false, ENVIRONMENT_NONE);
        return true;
    case BMsgSound::PlayLooping:
        Play(sound->name, true, false, ENVIRONMENT_NONE);
        return true;
    case BMsgSound::Stop:
        return false;
    case BMsgSound::StopAll:
        StopAll();
        return true;
    case BMsgSound::Preload:
        PreloadSound(sound->name, false, ENVIRONMENT_NONE);
        return true;
    case BMsgSound::Unload:
        UnloadSound(sound->name);
        return true;
    case BMsgSound::UnloadAll:
        UnloadAllSounds();
        return true;
    case BMsgSound::SetBGMIndex:
        SetBGMIndex(static_cast<unsigned int>(sound->parameter));
        return true;
    case BMsgSound::PlayBGM:
        // Without reload, the file is opened again only if a changed index or the end of a track
        // has raised m_NewSource.
        PlayBGM(false, false);
        return true;
    case BMsgSound::StopBGM:
        StopBGM();
        return true;
    }
    return false;
}

// ---- Updates ----

void BSndManager::Update(unsigned int ms) {
    if (!m_Initialized) return;
    // The 151st pending load empties the queue. The current load is let go too, so the test below
    // finds none and LoadNextSoundFile clears m_LoadInProgress; the next preload can then start at
    // once.
    if (m_LoadQueue.Size() > LOAD_QUEUE_LIMIT) {
        m_LoadQueue.clear();
        m_CurrentLoad = BUtlSmartPointer<BSndSound>();
    }
    // At most one queued load starts per update, and only when the one before it has finished, is
    // gone or has waited too long.
    if (!m_CurrentLoad.GetPtr() || m_CurrentLoad->IsLoaded()) {
        s_LoadWaitUpdates = 0;
        LoadNextSoundFile();
    } else if (++s_LoadWaitUpdates > LOAD_GIVE_UP_UPDATES) {
        // The unfinished sound stays in the sound map.
        s_LoadWaitUpdates = 0;
        LoadNextSoundFile();
    }

    for (int i = 0; i < m_PlayRequests.Size(); ++i) {
        // Name and request are copied, so PrivatePlay does not depend on the map's storage while
        // it runs.
        const BUtlString name = m_PlayRequests.PairAt(i).first;
        const SPlayRequest request = m_PlayRequests.PairAt(i).second;
        PrivatePlay(name, request);
    }
    // Cleared after the loop, so each request is played once.
    m_PlayRequests.Clear();

    // The library is serviced before MusicStep, which therefore tests the stream's state as it
    // stands after this update's service.
    PlatformUpdate(ms);
    MusicStep(ms);

    // A stopped player lets its finished sound's clip go.
    for (ref<IOrvSoundClipPlayer>& player : m_xClipPlayers)
        if (player && player->GetState() == IOrvSoundClipPlayer::STATE_STOPPED) player->SetClip(nullptr);
}

void BSndManager::PlatformUpdate(unsigned int) {
    if (!m_Initialized) return;
    orvFileService();
    ServiceHalOnly();
}

void BSndManager::ServiceHalOnly() {
    if (IOrvSoundHalSystem* system = orvSoundHalSystemGet()) {
        system->Service();
        system->ServiceOncePerFrame();
    }
}

// ---- Sounds ----

BUtlSmartPointer<BSndSound> BSndManager::CreateSound(const BUtlString& name, EZentriEnvironment environment) {
    return BUtlSmartPointer<BSndSound>(new (BAPP_HEAP_SOUND) BSndSound(name, environment));
}

void BSndManager::Play(const BUtlString& name, bool looping, bool keep, EZentriEnvironment environment) {
    // Finds or creates the entry, and all four fields are then overwritten. Two plays of one name
    // between updates therefore sound once, with the later settings.
    SPlayRequest& request = m_PlayRequests[name];
    request.looping = looping;
    request.keep = keep;
    request.voice = IsVoiceName(name);
    request.environment = environment;
}

// Kept in the sound map, so the next use of the same menu sound finds it there instead of creating
// and loading it again.
void BSndManager::PlayFESound(const char* name) { Play(BUtlString(name), false, true, ENVIRONMENT_NONE); }

void BSndManager::PlayFESound(eFESound sound) {
    const char* name = nullptr;
    switch (sound) {
    case FE_Backup:
    case FE_Screen:
        name = "MENU_GSL";
        break;
    case FE_Point:
        name = "MENU_GVT";
        break;
    case FE_Selection:
        name = "SCROLL02";
        break;
    // Any other value leaves the name null and plays nothing.
    default:
        break;
    }
    if (name) PlayFESound(name);
}

void BSndManager::PrivatePlay(const BUtlString& name, const SPlayRequest& request) {
    const int i = m_Sounds.Find(name);
    // A sound already in the map is reused with the new looping and voice flags. The request's
    // environment and keep flag have no effect here: the sound stays kept and in the environment
    // it was created with.
    if (i >= 0) {
        BUtlSmartPointer<BSndSound> sound = m_Sounds.PairAt(i).second;
        if (!sound.GetPtr()) return;
        sound->m_Looping = request.looping;
        sound->m_Voice = request.voice;
        sound->Play();
        return;
    }
    BUtlSmartPointer<BSndSound> sound = CreateSound(name, request.environment);
    if (!sound.GetPtr()) return;
    sound->m_Looping = request.looping;
    sound->m_Voice = request.voice;
    // This load bypasses the queue: neither m_CurrentLoad nor m_LoadInProgress changes, so a play
    // does not wait for pending preloads.
    sound->LoadAndPlay();
    // Not kept, the sound goes now; its clip lives on in the clip player until it stops.
    if (request.keep) m_Sounds.Append(name, sound);
}

BUtlSmartPointer<BSndSound> BSndManager::PreloadSound(const BUtlString& name, bool looping,
                                                      EZentriEnvironment environment) {
    const int i = m_Sounds.Find(name);
    // StartLoad stores a sound as soon as its load begins, so the one returned here may still be
    // loading; ask IsLoaded if that matters. Its looping flag and environment stay as they were.
    if (i >= 0) return m_Sounds.PairAt(i).second;
    if (m_LoadInProgress) {
        bool queued = false;
        for (int q = 0; q < m_LoadQueue.Size() && !queued; ++q) queued = m_LoadQueue[q].name.CompareNoCase(name);
        if (!queued) {
            SLoadRequest request;
            request.name = name;
            request.looping = looping;
            request.environment = environment;
            m_LoadQueue.Append(request);
        }
        return BUtlSmartPointer<BSndSound>();
    }
    StartLoad(name, looping, environment);
    // Null although the load has started; a later call with the same name returns the sound from
    // the map.
    return BUtlSmartPointer<BSndSound>();
}

void BSndManager::StartLoad(const BUtlString& name, bool looping, EZentriEnvironment environment) {
    BUtlSmartPointer<BSndSound> sound = CreateSound(name, environment);
    // Leaves before m_LoadInProgress is set, so a failed creation does not block the loads after
    // it.
    if (!sound.GetPtr()) return;
    sound->m_Looping = looping;
    sound->m_Voice = IsVoiceName(name);
    sound->m_Environment = environment;
    // Only LoadNextSoundFile clears this, so even a load that finishes at once holds back further
    // preloads until the next update.
    m_LoadInProgress = 1;
    m_CurrentLoad = sound;
    sound->Load();
    m_Sounds.Append(name, sound);
}

void BSndManager::LoadNextSoundFile() {
    // Cleared first, so that with an empty queue the next PreloadSound starts its load directly.
    // StartLoad sets it again if an entry is taken.
    m_LoadInProgress = 0;
    while (m_LoadQueue.Size() > 0) {
        // Copied, because the entry is erased before its values are used.
        const SLoadRequest request = m_LoadQueue[0];
        m_LoadQueue.Erase(0);
        // A sound loaded in the meantime needs no second load.
        if (m_Sounds.Find(request.name) >= 0) continue;
        StartLoad(request.name, request.looping, request.environment);
        return;
    }
    m_CurrentLoad = BUtlSmartPointer<BSndSound>();
}

// Drops only the map's reference; a sound that is also the current load stays alive through
// m_CurrentLoad.
void BSndManager::UnloadSound(const BUtlString& name) { m_Sounds.Erase(name); }

// Each sound is told to unload before the map lets go of it, because another holder, such as
// m_CurrentLoad, may keep the object alive. The current load itself is left for Update to finish
// with.
void BSndManager::UnloadAllSounds() {
    for (int i = 0; i < m_Sounds.Size(); ++i)
        if (BSndSound* sound = m_Sounds.PairAt(i).second.GetPtr()) sound->Unload();
    m_Sounds.Clear();
    m_LoadQueue.clear();
}

// The search starts at player 0 each time and skips players that could not be created. The result
// can be null, when the player chosen in the busy case is missing. With all ten busy and 4
// remembered, player 4 is stopped and returned; with 9 remembered it is player 0.
IOrvSoundClipPlayer* BSndManager::GetClipPlayer() {
    for (int i = 0; i < CLIP_PLAYERS; ++i) {
        IOrvSoundClipPlayer* player = m_xClipPlayers[i];
        if (!player) continue;
        const IOrvSoundClipPlayer::State state = player->GetState();
        if (state == IOrvSoundClipPlayer::STATE_NO_CLIP || state == IOrvSoundClipPlayer::STATE_STOPPED) {
            m_LastClipPlayer = i;
            return player;
        }
    }
    // All busy: the remembered player is taken, or player 0 when that is the last one (or the
    // index is out of range).
    const int index = m_LastClipPlayer >= 0 && m_LastClipPlayer < CLIP_PLAYERS - 1 ? m_LastClipPlayer : 0;
    IOrvSoundClipPlayer* player = m_xClipPlayers[index];
    if (player) player->Stop();
    return player;
}

// ---- Music ----

void BSndManager::SetBGMIndexRange(unsigned int min, unsigned int max) {
    // A minimum of 0 is refused because index 0 means a random choice. It also keeps the span max
    // - min + 1 in ChooseTrack from wrapping to 0, which would be a division by zero.
    if (min == 0 || min > max) return;
    m_MusicMin = min;
    m_MusicMax = max;
}

void BSndManager::SetBGMIndex(unsigned int index) {
    // Until a range is set both limits are 0, so every index but 0 is ignored.
    if (index != 0 && (index < m_MusicMin || index > m_MusicMax)) return;
    if (index != m_MusicIndex) {
        m_MusicIndex = index;
        m_NewSource = true;
    } else {
        m_NewSource = false;
    }
}

void BSndManager::ChooseTrack() {
    unsigned int index = m_MusicIndex;
    // For a range of 3 to 7 the remainder by 5 is 0 to 4, giving tracks 3 to 7. Equal limits,
    // including the initial 0 and 0, take the limit itself.
    if (index == 0) {
        index = m_MusicMin == m_MusicMax ? m_MusicMin
                                         : m_MusicMin + static_cast<unsigned int>(std::rand()) % (m_MusicMax - m_MusicMin + 1);
    }
    // An index never chosen (all bits set) is -1 here and names "BGM-1", which no disc holds.
    const int32_t number = static_cast<int32_t>(index);
    // Index 7 becomes "BGM07"; an index of 14 or more leaves the previous name in place.
    if (number < MUSIC_INDEX_LIMIT) m_MusicName.Format("BGM%02d", static_cast<int>(number));
}

void BSndManager::PlayBGM(bool, bool reload) {
    // Stopping first also cancels a start still pending, so a second request during the wait
    // begins the full delay again.
    StopBGM();
    if (reload) m_NewSource = true;
    ChooseTrack();
    m_MusicCountdown = MUSIC_START_DELAY;
}

void BSndManager::StopBGM() {
    if (m_MusicPlaying) {
        if (m_xMusicStream) m_xMusicStream->Stop();
        m_MusicPlaying = false;
    }
    // Cancels a start that was requested but has not happened yet; without this the music would
    // begin after the stop.
    m_MusicCountdown = 0;
}

ref<IOrvSoundFileDataSource> BSndManager::OpenStreamSource(const char* path) {
    ref<IOrvSoundFileDataSource> source = orvSoundFileDataSourceCreate(BAPP_HEAP_SOUND);
    // The shared format is trusted: the file's header is not read.
    if (source) source->InitializeFromFileName(path, 0, F::SIZE_MILLISECONDS, m_xSharedFormat);
    return source;
}

void BSndManager::MusicStep(unsigned int ms) {
    m_MusicPlayTime += ms;
    if (!m_xMusicStream) return;
    if (m_MusicCountdown != 0) {
        // The countdown is set to 15, so the stream starts in the fifteenth update after the
        // request, and the end-of-track test below is not reached during the wait.
        if (--m_MusicCountdown != 0) return;
        if (m_NewSource) {
            m_NewSource = false;
            BUtlString path;
            path.Format("sound\\music\\%s.ozd", m_MusicName.GetChars());
            ref<IOrvSoundFileDataSource> source = OpenStreamSource(path.GetChars());
            m_xMusicStream->SetDataSource(source);
        }
        // Without a new source the stream goes on with the one it has.
        m_xMusicStream->SetVolume(m_MusicVolume);
        m_xMusicStream->Play();
        m_MusicPlaying = true;
        // Measured from the real start of the stream, so the end-of-track guard does not include
        // the delay.
        m_MusicPlayTime = 0;
        return;
    }
    if (m_MusicPlaying && m_MusicPlayTime > END_OF_TRACK_GUARD_MS &&
        m_xMusicStream->GetState() == IOrvSoundStreamPlayer::STATE_NO_SOURCE) {
        // The track is over: the next one (the same again unless the index is 0).
        m_xMusicStream->Stop();
        m_MusicPlaying = false;
        // The stream has run out of its source, so the next start has to open a file even when the
        // same track is chosen again.
        m_NewSource = true;
        ChooseTrack();
        m_MusicCountdown = MUSIC_START_DELAY;
    }
}

void BSndManager::SetBGMVolume(float volume) {
    m_MusicVolume = Clamped(volume, STD_BGM_VOLUME);
    // Changes music that is already playing; the stored value is applied again at each start.
    if (m_xMusicStream) m_xMusicStream->SetVolume(m_MusicVolume);
}

void BSndManager::SetEFXVolume(float volume) { m_EffectVolume = Clamped(volume, STD_EFX_VOLUME); }

void BSndManager::SetVoiceVolume(float volume) { m_VoiceVolume = Clamped(volume, STD_VOX_VOLUME); }

void BSndManager::SetBGMPitch(int level) {
    // Level 17 gives 1.0 + 0.02 * 2 = 1.04. The rise ends at 1.08 for level 19, and level 20 jumps
    // straight to 2.0.
    if (level > 19) {
        m_MusicPitch = 2.0f;
    } else if (level <= 15) {
        m_MusicPitch = 1.0f;
    } else {
        m_MusicPitch = 1.0f + 0.02f * static_cast<float>(level - 15);
    }
    if (m_xMusicStream) m_xMusicStream->SetPitch(m_MusicPitch);
}

void BSndManager::StopAll() {
    for (ref<IOrvSoundClipPlayer>& player : m_xClipPlayers)
        if (player) player->Stop();
    if (m_xMusicStream) {
        m_xMusicStream->Stop();
        m_xMusicStream->SetPitch(1.0f);
    }
    m_MusicPlaying = false;
    // Without this a music start still counting down would go ahead after everything had been
    // stopped.
    m_MusicCountdown = 0;
    if (m_xRankUpStream) m_xRankUpStream->Stop();
}

// ---- Rank-ups ----

void BSndManager::ProcessFile(char* data, int size) {
    // The old names go first, so empty or missing data leaves all ten slots empty.
    for (BUtlString& name : m_RankUpNames) name.Clear();
    if (!data || size <= 0) return;
    int line = 0;
    // Reading stops after the tenth line; anything behind it is ignored. A last line without a
    // carriage return still counts.
    for (int i = 0; i < size && line < RANKUP_NAMES; ++i) {
        if (data[i] == '\r') {
            ++line;
            ++i;  // the line feed behind it; the loop's bound keeps it inside the data
            continue;
        }
        // For "A\r\nB" the A goes to slot 0, the line feed is skipped, and the B, on the second
        // line, goes to slot 3.
        m_RankUpNames[kRankUpSlotOfLine[line]].Append(data[i]);
    }
}

void BSndManager::PlayMinorRankUp(int n) {
    if (n < 0 || n > 3) return;
    // For example, 2 plays slot 8, which comes from the ninth line of the list. The sound is not
    // kept in the map.
    Play(m_RankUpNames[6 + n], false, false, ENVIRONMENT_NONE);
}

void BSndManager::PlayMajorRankUp(int rank) {
    int slot;
    // Ranks 4, 8 and 11 use the names from the second, fourth and sixth lines of the list; other
    // ranks play nothing.
    switch (rank) {
    case 4:
        slot = 3;
        break;
    case 8:
        slot = 4;
        break;
    case 11:
        slot = 5;
        break;
    default:
        return;
    }
    if (!m_xRankUpStream) return;
    BUtlString path;
    path.Format("sound\\effects\\%s.ozd", m_RankUpNames[slot].GetChars());
    ref<IOrvSoundFileDataSource> source = OpenStreamSource(path.GetChars());
    // Unlike the music, the fanfare starts at once, without a countdown, and its source replaces
    // the one the stream had.
    m_xRankUpStream->SetDataSource(source);
    m_xRankUpStream->SetVolume(m_EffectVolume);
    m_xRankUpStream->Play();
}

// ---- Disc cover ----

void BSndManager::CdCoverOpen(bool open) {
    if (!m_Initialized) return;
    if (open) {
        // Must be read before StopAll, which clears both the playing flag and the countdown.
        m_MusicBeforeCover = m_MusicPlaying || m_MusicCountdown != 0;
        StopAll();
    } else if (m_MusicBeforeCover) {
        PlayBGM(false, false);
    }
}
