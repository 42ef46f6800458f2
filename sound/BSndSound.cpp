/*
 * Turns a sound's name into a file path, builds a clip on that file and hands the clip to a player
 * from the sound manager. Play goes straight to PlayClip for a loaded clip and through Load
 * otherwise. The player and its volume are fetched anew for each play, so the sound itself holds
 * on to no player.
 */
#include "BSndSound.h"

#include "BAppGame.h"
#include "BAppMemory.h"
#include "BSndManager.h"
#include "orvSoundHalMemoryRegion.h"

namespace {

// The voice lines' folder of a language index: English for 0 (English) and 1 (Japanese), French
// for 3 and German for 4; any other index falls back to English.
const char* VoiceFolder() {
    BAppGame* game = BAppGame::GetInstance();
    switch (game ? game->GetLanguage() : 0) {
    case 3:
        return "french";
    case 4:
        return "german";
    default:
        return "english";
    }
}

// The sound system's root region; null before its memory has started.
IOrvSoundHalMemoryRegion* RootRegion() { return orvSoundHalMemoryRegion::GetRootRegion(); }

}  // namespace

BSndSound::BSndSound(const BUtlString& name, EZentriEnvironment environment)
    : m_Environment(environment), m_Name(name) {}

BSndSound::~BSndSound() {
    m_xDataSource = nullptr;
    m_xClip = nullptr;
}

// The result follows m_Voice and the language at the time of the call: a voice line NAME lies in
// sound\dialogue\french in language 3 and in sound\dialogue\english in language 2.
BUtlString BSndSound::GetPath() const {
    BUtlString path;
    if (m_Voice) {
        path.Format("sound\\dialogue\\%s\\%s.ozd", VoiceFolder(), m_Name.GetChars());
    } else {
        path.Format("sound\\effects\\%s.ozd", m_Name.GetChars());
    }
    return path;
}

bool BSndSound::IsLoaded() { return m_xClip && m_xClip->GetState() == IOrvSoundClip::STATE_LOADED; }

void BSndSound::Load() {
    if (IsLoaded()) return;
    // A clip still loading is replaced.
    const BUtlString path = GetPath();
    if (!m_xDataSource) {
        m_xDataSource = orvSoundFileDataSourceCreate(BAPP_HEAP_SOUND);
        if (m_xDataSource)
            m_xDataSource->InitializeFromFileName(path.GetChars(), 0, IOrvSoundHalAudioFormat::SIZE_MILLISECONDS,
                                                  nullptr);
    }
    m_xClip = orvSoundClipCreate(BAPP_HEAP_SOUND);
    // Looping and path are fixed here, so a change of m_Looping or m_Voice reaches a loaded clip's
    // data only after Unload and another Load.
    if (m_xClip) m_xClip->Initialize(m_xDataSource, RootRegion(), m_Looping, path.GetChars());
    // Load makes a data source only when this is null, so clearing it gives the next Load a new
    // one.
    m_xDataSource = nullptr;
}

void BSndSound::Play() {
    if (IsLoaded()) {
        PlayClip();
    } else {
        LoadAndPlay();
    }
}

void BSndSound::LoadAndPlay() {
    Load();
    PlayClip();
}

void BSndSound::PlayClip() {
    BSndManager* manager = BSndManager::sInstance;
    if (!manager || !m_xClip) return;
    IOrvSoundClipPlayer* player = manager->GetClipPlayer();
    if (!player) return;
    player->SetClip(m_xClip);
    player->SetVolume(m_Voice ? manager->GetVoiceVolume() : manager->GetEFXVolume());
    player->Play();
}

void BSndSound::Unload() {
    m_xDataSource = nullptr;
    m_xClip = nullptr;
}
