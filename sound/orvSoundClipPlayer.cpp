/*
 * Plays a clip through one voice and reports progress as states. SetClip registers with the clip,
 * and GiveBufferToVoice connects the clip's buffer to the voice, either at once or when the clip
 * reports itself loaded. A Play made before then is remembered as STATE_PLAY_REQUESTED and carried
 * out at that point. While the voice plays, the player sits in the update list so that Update can
 * notice the sound's end.
 */
#include "orvSoundClipPlayer.h"

IOrvSoundClipPlayer* orvSoundClipPlayerCreate(int allocator) {
    auto* player = orvSoundObjectCreate<orvSoundClipPlayer>("orvSoundClipPlayer", allocator);
    if (player && !player->IsComplete()) {
        // A new player has no reference yet; taking one and releasing it destroys the incomplete
        // object by the usual route.
        player->AddRef();
        player->Release();
        return nullptr;
    }
    return player;
}

orvSoundClipPlayer::orvSoundClipPlayer() : m_xSystem(orvSoundHalSystem::s_pTheSoundSystem) {
    m_HasCallbackList = m_Callbacks.Create(m_Allocator, false, 0);
    m_xVoice = orvSoundHalVoiceCreate(m_Allocator);
}

orvSoundClipPlayer::~orvSoundClipPlayer() {
    // Must match the pair registered in SetClip, or the clip would later call a destroyed player.
    if (m_xClip) m_xClip->UnRegisterStateCallback(ClipStateCallback, this);
    m_Callbacks.Destroy();
    // The voice gives its hardware voices back while the system still runs.
    m_xVoice = nullptr;
    m_xClip = nullptr;
    m_xSystem = nullptr;
    LeaveUpdateList();
}

void orvSoundClipPlayer::SetState(State state) {
    if (state == m_State) return;
    m_State = state;
    // A listener may release the last outside reference to the player while it is being notified.
    ref<orvSoundClipPlayer> self = this;
    m_Callbacks.Notify(state);
}

void orvSoundClipPlayer::RegisterStateCallback(orvSoundStateCallback callback, void* user) {
    m_Callbacks.Register(callback, user, m_Allocator);
}

void orvSoundClipPlayer::UnRegisterStateCallback(orvSoundStateCallback callback, void* user) {
    m_Callbacks.Unregister(callback, user);
}

void orvSoundClipPlayer::SetClip(IOrvSoundClip* clip) {
    ref<orvSoundClipPlayer> self = this;
    StopVoice();
    // Also drops a pending play request, so a new clip does not start by itself. Listeners hear
    // STATE_STOPPED before the state that follows from the new clip.
    SetState(STATE_STOPPED);
    m_xVoice->SetBuffer(nullptr);
    if (m_xClip) m_xClip->UnRegisterStateCallback(ClipStateCallback, this);
    // A clip of another implementation gives null here and is treated like no clip.
    m_xClip = dynamic_cast<orvSoundClip*>(clip);
    if (m_xClip) {
        m_xClip->RegisterStateCallback(ClipStateCallback, this);
        // A clip that is already loaded does not announce it again, so the buffer has to be taken
        // now.
        if (m_xClip->GetState() == IOrvSoundClip::STATE_LOADED) {
            GiveBufferToVoice();
        } else {
            SetState(STATE_NOT_LOADED);
        }
    } else {
        SetState(STATE_NO_CLIP);
    }
}

void orvSoundClipPlayer::Play() {
    if (m_State == STATE_STOPPED) {
        // The voice starts before the state is announced, so a listener that calls Stop at once
        // finds it running.
        StartVoice();
        SetState(STATE_PLAYING);
    } else if (m_State == STATE_NOT_LOADED) {
        SetState(STATE_PLAY_REQUESTED);
    }
}

void orvSoundClipPlayer::Stop() {
    if (m_State == STATE_PLAYING) {
        StopVoice();
        SetState(STATE_STOPPED);
    } else if (m_State == STATE_PLAY_REQUESTED) {
        SetState(STATE_NOT_LOADED);
    }
}

void orvSoundClipPlayer::StartVoice() {
    m_xVoice->Play();
    JoinUpdateList();
}

void orvSoundClipPlayer::StopVoice() {
    LeaveUpdateList();
    m_xVoice->Stop();
    // Rewinds, so the next Play starts at the beginning.
    m_xVoice->SetPlaybackPositionInSamples(0);
}

void orvSoundClipPlayer::ClipStateCallback(void* user, int state) {
    // Reached from the clip's Notify; user is the player that SetClip registered.
    if (state == IOrvSoundClip::STATE_LOADED) static_cast<orvSoundClipPlayer*>(user)->GiveBufferToVoice();
}

void orvSoundClipPlayer::GiveBufferToVoice() {
    m_xVoice->SetBuffer(m_xClip->GetBuffer());
    // The two trims multiply: a clip trim of 0.5 and a player trim of 0.5 give the voice 0.25.
    m_xVoice->SetTrim(m_xClip->GetTrim() * m_Trim);
    if (m_State == STATE_PLAY_REQUESTED) {
        m_xVoice->Play();
        JoinUpdateList();
        SetState(STATE_PLAYING);
    } else {
        SetState(STATE_STOPPED);
    }
}

void orvSoundClipPlayer::SetTrim(float trim) {
    if (trim == m_Trim) return;
    m_Trim = trim;
    if (m_xClip) m_xVoice->SetTrim(m_xClip->GetTrim() * trim);
}

void orvSoundClipPlayer::SetPlaybackPosition(unsigned int value, IOrvSoundHalAudioFormat::SizeType type) {
    IOrvSoundHalBuffer* buffer = m_xVoice->GetBuffer();
    // A position set before the voice has its buffer is dropped, as there is no format to convert
    // it with.
    if (!buffer || !buffer->GetFormat()) return;
    m_xVoice->SetPlaybackPositionInSamples(
        buffer->GetFormat()->ConvertSizeType(IOrvSoundHalAudioFormat::SIZE_SAMPLES, value, type));
}

unsigned int orvSoundClipPlayer::GetPlaybackTimeInSamples() {
    return m_xVoice->GetBuffer() ? m_xVoice->GetPlaybackPositionInSamples() : 0;
}

void orvSoundClipPlayer::Update(unsigned int) {
    // The voice has ended by itself; Stop rewinds it, leaves the update list and announces
    // STATE_STOPPED.
    if (!m_xVoice->IsPlaying()) Stop();
}
