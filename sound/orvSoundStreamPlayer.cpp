#include "orvSoundStreamPlayer.h"

#include "orvMemory.h"

using F = IOrvSoundHalAudioFormat;

IOrvSoundStreamPlayer* orvSoundStreamPlayerCreate(int allocator) {
    auto* player = orvSoundObjectCreate<orvSoundStreamPlayer>("orvSoundStreamPlayer", allocator);
    if (player && !player->IsComplete()) {
        player->AddRef();
        player->Release();
        return nullptr;
    }
    return player;
}

orvSoundStreamPlayer::orvSoundStreamPlayer() {
    // A stream player is serviced for its whole life.
    JoinUpdateList();
    m_HasCallbackList = m_Callbacks.Create(m_Allocator, false, 2);
    IOrvString* name = nullptr;
    orvStringCreate(&name, m_Allocator);
    m_xName = name;
    if (name) name->Release();
    m_xVoice = orvSoundHalVoiceCreate(m_Allocator);
}

orvSoundStreamPlayer::~orvSoundStreamPlayer() {
    m_xName = nullptr;
    m_Callbacks.Destroy();
    // The voice gives its hardware voices and the ring back first.
    m_xVoice = nullptr;
    m_xSource = nullptr;
    m_xRegion = nullptr;
    LeaveUpdateList();
}

void orvSoundStreamPlayer::SetState(State state) {
    if (state == m_State) return;
    m_State = state;
    ref<orvSoundStreamPlayer> self = this;
    m_Callbacks.Notify(state);
}

void orvSoundStreamPlayer::RegisterStateCallback(orvSoundStateCallback callback, void* user) {
    m_Callbacks.Register(callback, user, m_Allocator);
}

void orvSoundStreamPlayer::UnRegisterStateCallback(orvSoundStateCallback callback, void* user) {
    m_Callbacks.Unregister(callback, user);
}

void orvSoundStreamPlayer::InitializeAsync(unsigned int size, F::SizeType unit, IOrvSoundHalMemoryRegion* region,
                                           const char* name) {
    m_RingSize = size;
    m_RingSizeUnit = unit;
    m_xRegion = region;
    if (m_xName) m_xName->Copy(name);
}

void orvSoundStreamPlayer::Initialize(F* format, unsigned int size, F::SizeType unit,
                                      IOrvSoundHalMemoryRegion* region, const char* name) {
    InitializeAsync(size, unit, region, name);
    AllocateResources(format);
}

F* orvSoundStreamPlayer::GetFormat() {
    IOrvSoundHalBuffer* ring = m_xVoice->GetBuffer();
    return ring ? ring->GetFormat() : nullptr;
}

void orvSoundStreamPlayer::AllocateResources(F* format) {
    ref<orvSoundStreamPlayer> self = this;
    IOrvSoundHalBuffer* ring = m_xVoice->GetBuffer();
    // A ring of the same format is kept; another format needs a new one.
    if (ring && !(ring->GetFormat() && ring->GetFormat()->Matches(format))) {
        m_xVoice->SetBuffer(nullptr);
        ring = nullptr;
    }
    if (!ring && format) {
        unsigned int frames = format->ConvertSizeType(F::SIZE_FRAMES, m_RingSize, m_RingSizeUnit);
        const unsigned int multiple = format->GetTransferMultipleInFrames();
        if (multiple) frames = orvMemoryRoundUp(frames, multiple);
        const unsigned int bytes = format->FramesToBytes(frames);
        IOrvSoundHalMemoryRegion* region = m_xRegion ? m_xRegion.Get() : orvSoundHalMemoryRegion::GetRootRegion();
        IOrvMemoryObject* memory = nullptr;
        if (region && bytes != 0) region->CreateMemoryObject(&memory, bytes, m_xName ? m_xName->GetChars() : nullptr);
        if (memory) {
            ref<IOrvSoundHalBuffer> buffer = orvSoundHalBufferCreate(m_Allocator);
            if (buffer) {
                buffer->Initialize(format, memory, frames, true);
                m_xVoice->SetBuffer(buffer);
            }
            memory->Release();
        }
    }
    // Also without room: the player then has no ring and never fills.
    m_ResourcesAllocated = true;
    m_WritePosition = 0;
    m_Full = false;
    m_LoadedFrames = 0;
    m_EndCountdown = -1;
}

void orvSoundStreamPlayer::SetDataSource(IOrvSoundHalDataSource* source) {
    ref<orvSoundStreamPlayer> self = this;
    m_LoadedFrames = 0;
    m_EndCountdown = -1;
    m_FramesInFlight = 0;
    m_WritePosition = 0;
    m_xVoice->Stop();
    m_xVoice->SetPlaybackPositionInSamples(0);
    m_Full = false;
    m_ResourcesAllocated = false;
    if (IOrvSoundHalBuffer* ring = m_xVoice->GetBuffer()) {
        m_ClearInFlight = false;
        ring->CancelAsyncOperations();
    }
    m_PlayedFrames = m_WrittenFrames = 0;
    m_LastPlay = 0;
    m_InUnderrun = false;
    m_xSource = source;
    SetState(source ? STATE_FILLING : STATE_NO_SOURCE);
}

void orvSoundStreamPlayer::Update(unsigned int) {
    ref<orvSoundStreamPlayer> self = this;
    if (m_State != STATE_NO_SOURCE) {
        if (!m_ResourcesAllocated) {
            // Nothing more happens until the source knows its format.
            if (!m_xSource || m_xSource->GetState() != IOrvSoundHalDataSource::STATE_READY) return;
            AllocateResources(m_xSource->GetFormat());
        }
        TrackPlayback();
        if (m_FramesInFlight == 0 && !m_ClearInFlight) Refill();
    }
    if (m_State == STATE_FILLING && m_Full && m_FramesInFlight == 0) {
        SetState(STATE_STOPPED);
    } else if (m_State == STATE_PLAY_REQUESTED && m_Full && m_FramesInFlight == 0) {
        m_xVoice->Play();
        SetState(STATE_PLAYING);
    }
}

bool orvSoundStreamPlayer::RingPlayback(unsigned int* size, unsigned int* play) {
    IOrvSoundHalBuffer* ring = m_xVoice->GetBuffer();
    F* format = ring ? ring->GetFormat() : nullptr;
    if (!format) return false;
    const unsigned int samplesPerFrame = format->BytesToSamples(format->GetFrameSizeInBytes());
    *size = ring->GetSizeInFrames();
    if (samplesPerFrame == 0 || *size == 0) return false;
    *play = m_xVoice->GetPlaybackPositionInSamples() / samplesPerFrame;
    return true;
}

void orvSoundStreamPlayer::Refill() {
    unsigned int size = 0, play = 0;
    if (!RingPlayback(&size, &play)) return;
    IOrvSoundHalBuffer* ring = m_xVoice->GetBuffer();
    F* format = ring->GetFormat();
    const unsigned int write = m_WritePosition;

    if (play != write) m_Full = false;
    unsigned int free = 0;
    if (play > write) {
        free = play - write;
    } else if (!m_Full) {
        free = size - (write - play);
    }
    // While data remains, the ring is refilled only once at least half of it is free.
    if (free < size / 2 && m_EndCountdown == -1) free = 0;
    // A refill ends at the ring's end at the latest.
    if (uint64_t{write} + free > size) {
        m_Full = false;
        free -= static_cast<unsigned int>((uint64_t{write} + free) % size);
    } else {
        m_Full = true;
    }
    // Whole transfer units only (32 bytes of each channel): with the write position on a unit,
    // no copy's rounding reaches past what is free or past a channel's part of the ring. Less
    // than a unit waits for more.
    const unsigned int multiple = format->GetTransferMultipleInFrames();
    if (multiple) free -= free % multiple;
    if (free == 0) return;

    if (m_EndCountdown == -1) {
        m_FramesInFlight = free;
        ring->LoadAsync(m_xSource, write, free, this);
        return;
    }
    // After the end: silence behind the data, one ring's worth in all, then the stream stops.
    m_ClearInFlight = true;
    ring->ClearAsync(write, free, this);
    m_WritePosition = (write + free) % size;
    m_WrittenFrames += free;
    if (free >= static_cast<unsigned int>(m_EndCountdown)) {
        SetDataSource(nullptr);
    } else {
        m_EndCountdown -= static_cast<int32_t>(free);
    }
}

void orvSoundStreamPlayer::OnBufferLoadComplete(unsigned int frames) {
    IOrvSoundHalBuffer* ring = m_xVoice->GetBuffer();
    const unsigned int size = ring ? ring->GetSizeInFrames() : 0;
    unsigned int written = frames;
    // Fewer frames than asked for: the source has ended.
    if (frames < m_FramesInFlight) {
        m_EndCountdown = static_cast<int32_t>(size);
        // The load's last copy carried silence up to the transfer unit: the silence behind the
        // data starts on the unit. Only when that falls short of what was asked is the ring not
        // filled up to the playback.
        const unsigned int multiple = ring && ring->GetFormat() ? ring->GetFormat()->GetTransferMultipleInFrames() : 0;
        if (multiple) written = orvMemoryRoundUp(frames, multiple);
        if (written < m_FramesInFlight) m_Full = false;
    }
    m_WritePosition = size ? (m_WritePosition + written) % size : 0;
    m_LoadedFrames += frames;
    m_WrittenFrames += written;
    m_FramesInFlight = 0;
}

void orvSoundStreamPlayer::TrackPlayback() {
    unsigned int size = 0, play = 0;
    if (!RingPlayback(&size, &play)) return;
    play %= size;
    m_PlayedFrames += play >= m_LastPlay ? play - m_LastPlay : size - (m_LastPlay - play);
    m_LastPlay = play;
    const bool behind = m_PlayedFrames > m_WrittenFrames;
    if (behind && !m_InUnderrun) ++m_Underruns;
    m_InUnderrun = behind;
}

void orvSoundStreamPlayer::Play() {
    if (m_State == STATE_STOPPED) {
        m_xVoice->Play();
        SetState(STATE_PLAYING);
    } else if (m_State == STATE_FILLING) {
        SetState(STATE_PLAY_REQUESTED);
    }
}

void orvSoundStreamPlayer::Stop() {
    if (m_State == STATE_PLAY_REQUESTED) {
        SetState(STATE_FILLING);
    } else if (m_State == STATE_PLAYING) {
        m_xVoice->Stop();
        SetState(STATE_STOPPED);
    }
}

unsigned int orvSoundStreamPlayer::GetPlaybackTimeInSamples() {
    IOrvSoundHalBuffer* ring = m_xVoice->GetBuffer();
    F* format = ring ? ring->GetFormat() : nullptr;
    if (!format) return 0;
    const unsigned int samplesPerFrame = format->BytesToSamples(format->GetFrameSizeInBytes());
    const unsigned int ringSamples = format->FramesToSamples(ring->GetSizeInFrames());
    const unsigned int play = samplesPerFrame ? m_xVoice->GetPlaybackPositionInSamples() / samplesPerFrame : 0;
    const unsigned int playSamples = format->FramesToSamples(play);
    const unsigned int writeSamples = format->FramesToSamples(m_WritePosition);
    unsigned int ahead = 0;
    if (writeSamples > playSamples) {
        ahead = writeSamples - playSamples;
    } else if (writeSamples < playSamples) {
        ahead = ringSamples - (playSamples - writeSamples);
    } else if (m_Full) {
        ahead = ringSamples;
    }
    // Behind the data the ring also holds the silence written after its end: what lies ahead
    // is taken from everything written, and the result never passes the data loaded.
    const uint64_t written = format->FramesToSamples(static_cast<unsigned int>(m_WrittenFrames));
    const unsigned int loaded = format->FramesToSamples(m_LoadedFrames);
    const uint64_t played = written > ahead ? written - ahead : 0;
    return played < loaded ? static_cast<unsigned int>(played) : loaded;
}
