// One named sound of the game: a file data source and the clip built from it, loaded from the
// effects folder or, for a voice line, from the voice folder of the game's language.
#pragma once

#include "BUtlString.h"
#include "EZentriEnvironment.h"
#include "guSingleton.h"
#include "orvSoundClip.h"
#include "orvSoundFileDataSource.h"

class BSndSound {
public:
    GU_MEMORY_CLASS_OPERATORS

    BSndSound(const BUtlString& name, EZentriEnvironment environment);
    // Releases the data source and the clip.
    virtual ~BSndSound();
    BSndSound(const BSndSound&) = delete;
    BSndSound& operator=(const BSndSound&) = delete;

    // A loaded clip plays at once on a free clip player; any other sound loads and plays.
    virtual void Play();
    // Nothing for a loaded clip; otherwise a new data source on the sound's file and a new clip,
    // which loads itself from it.
    virtual void Load();
    // Load, then play the new clip on a clip player, which starts when the clip has loaded.
    virtual void LoadAndPlay();
    virtual void Unload();
    // The clip exists and has loaded.
    bool IsLoaded();

    // "sound\effects\NAME.ozd", or for a voice line "sound\dialogue\LANGUAGE\NAME.ozd".
    BUtlString GetPath() const;

    const BUtlString& GetName() const { return m_Name; }
    IOrvSoundClip* GetClip() const { return m_xClip.Get(); }

    bool m_Looping = false;
    bool m_Voice = false;
    EZentriEnvironment m_Environment = ENVIRONMENT_NONE;  // recorded only

private:
    // Puts the clip on the manager's chosen clip player at the effect or voice volume and plays.
    void PlayClip();

    BUtlString m_Name;
    ref<IOrvSoundFileDataSource> m_xDataSource;  // only while the clip is set up
    ref<IOrvSoundClip> m_xClip;
};
