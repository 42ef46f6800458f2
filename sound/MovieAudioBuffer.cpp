/*
 * Decodes audio records into a ring of 16-bit samples and hands them to a stream player that pulls
 * them through GetFramesAsync. Load must come first; it sizes the ring and registers this object
 * as the stream's source. DecodeData fills the ring and Take empties it, and ServeRequest, called
 * from both the decoding and the reading side, joins them. At most one read waits at a time.
 */
#include "MovieAudioBuffer.h"

#include <algorithm>
#include <cstring>

#include "orvMemory.h"
#include "orvSoundHalSystem.h"

using F = IOrvSoundHalAudioFormat;

MovieAudioBuffer::MovieAudioBuffer() {
    m_xStream = orvSoundStreamPlayerCreate(m_Allocator);
}

MovieAudioBuffer::~MovieAudioBuffer() {
    Unload();
    m_xStream = nullptr;
}

// Besides freeing memory this empties the ring. The null pointers are what make IsDataRequired,
// DecodeData and GetFramesAsync refuse work until the next successful Load.
void MovieAudioBuffer::FreeBuffers() {
    if (m_pDecode) orvMemoryFree(m_Allocator, m_pDecode);
    if (m_pQueue) orvMemoryFree(m_Allocator, m_pQueue);
    m_pDecode = m_pQueue = nullptr;
    m_DecodeBytes = m_QueueBytes = 0;
    m_WritePosition = m_ReadPosition = m_Queued = 0;
}

bool MovieAudioBuffer::Load(unsigned int records, unsigned int largestPayload, unsigned int channels,
                            unsigned int rate) {
    Unload();
    if (!m_xStream) return false;
    // Set after Unload, which zeroes both counts.
    m_RecordsTotal = m_RecordsLeft = records;
    m_Channels = channels;
    m_Rate = rate;
    // Sizes are worked out in 64 bits so that an overflow is caught below. A largest payload of
    // 1000 bytes in stereo gives 4000 bytes here, and 32000 Hz stereo gives a queue of 128000.
    const uint64_t decode = uint64_t{largestPayload} * channels * 2;
    const uint64_t queue = uint64_t{rate} * channels * 2;
    if (decode > ~0u || queue > ~0u) return false;
    m_pDecode = static_cast<unsigned char*>(orvMemoryAlloc(m_Allocator, static_cast<unsigned int>(decode)));
    m_pQueue = static_cast<unsigned char*>(orvMemoryAlloc(m_Allocator, static_cast<unsigned int>(queue)));
    if (!m_pDecode || !m_pQueue) {
        FreeBuffers();
        return false;
    }
    m_DecodeBytes = static_cast<unsigned int>(decode);
    m_QueueBytes = static_cast<unsigned int>(queue);
    std::memset(m_pQueue, 0, m_QueueBytes);
    ref<F> format = orvSoundHalAudioFormatCreate(m_Allocator);
    if (!format) {
        FreeBuffers();
        return false;
    }
    format->Initialize(F::ENCODING_PCMB, nullptr, rate, channels, 16);
    m_xFormat = format;
    std::memset(m_AdpcmState, 0, sizeof m_AdpcmState);
    IOrvSoundHalSystem* system = orvSoundHalSystemGet();
    m_xStream->Initialize(format, 250, F::SIZE_MILLISECONDS, system ? system->GetRootMemoryRegion() : nullptr,
                          "GCNMoviePlayerStreamer");
    // Done last: the format and the queue exist by now, so GetState answers ready and a read can
    // be served or left waiting.
    m_xStream->SetDataSource(this);
    return true;
}

void MovieAudioBuffer::Unload() {
    ref<MovieAudioBuffer> self = this;
    if (m_xStream) {
        m_xStream->Stop();
        m_xStream->SetDataSource(nullptr);
    }
    // A read still waiting is answered in full, with silence.
    if (m_xRequestCallback) {
        ref<IOrvSoundHalDataSourceCallback> callback = m_xRequestCallback;
        m_xRequestCallback = nullptr;
        std::memset(m_pRequestDestination, 0, m_RequestBytes);
        // The frame size comes from the format, so the waiting read is answered before the format
        // is released.
        const unsigned int frameBytes = m_xFormat ? m_xFormat->GetFrameSizeInBytes() : 0;
        callback->OnDataSourceFramesLoaded(frameBytes ? m_RequestBytes / frameBytes : 0);
    }
    FreeBuffers();
    m_xFormat = nullptr;
    m_RecordsTotal = m_RecordsLeft = 0;
}

void MovieAudioBuffer::Play() {
    if (m_xStream) m_xStream->Play();
}

void MovieAudioBuffer::Stop() {
    if (m_xStream) m_xStream->Stop();
}

void MovieAudioBuffer::SetAudioVolume(float volume) {
    if (m_xStream) m_xStream->SetVolume(volume);
}

float MovieAudioBuffer::GetAudioVolume() {
    return m_xStream ? m_xStream->GetVolume() : 0.0f;
}

unsigned int MovieAudioBuffer::GetReferenceTime() {
    if (!m_xStream || !m_xFormat || m_xStream->GetState() != IOrvSoundStreamPlayer::STATE_PLAYING) return 0;
    return m_xFormat->SamplesToMilliseconds(m_xStream->GetPlaybackTimeInSamples());
}

bool MovieAudioBuffer::IsLoaded() {
    if (!m_xStream) return false;
    const IOrvSoundStreamPlayer::State state = m_xStream->GetState();
    return state == IOrvSoundStreamPlayer::STATE_STOPPED || state == IOrvSoundStreamPlayer::STATE_PLAYING;
}

// Room is measured against the largest decoded record, not the next one. With a queue of 128000
// bytes and a decode buffer of 4000, this turns false once more than 124000 bytes are queued.
bool MovieAudioBuffer::IsDataRequired() {
    return m_RecordsLeft > 0 && m_pQueue && m_QueueBytes - m_Queued >= m_DecodeBytes;
}

// The codec state carries over from record to record, so records must arrive in file order. A
// refused record leaves the queue and the record count as they were.
bool MovieAudioBuffer::DecodeData(const void* payload, unsigned int bytes, unsigned int samples, unsigned int kind) {
    if (!m_pDecode || !m_pQueue) return false;
    const uint64_t out = uint64_t{samples} * m_Channels * 2;
    if (out > m_DecodeBytes || out > m_QueueBytes - m_Queued) return false;
    if (!hostVcodecAudioDecode(payload, bytes, m_pDecode, m_DecodeBytes, m_Channels, kind, samples, m_AdpcmState))
        return false;
    const auto n = static_cast<unsigned int>(out);
    // The copy is split where the ring ends: at write position 126000 of 128000, 4000 bytes go in
    // as 2000 at the end and 2000 at the start, leaving the position at 2000.
    const unsigned int first = std::min(n, m_QueueBytes - m_WritePosition);
    std::memcpy(m_pQueue + m_WritePosition, m_pDecode, first);
    std::memcpy(m_pQueue, m_pDecode + first, n - first);
    m_WritePosition = (m_WritePosition + n) % m_QueueBytes;
    m_Queued += n;
    if (m_RecordsLeft) --m_RecordsLeft;
    // Runs after the count has dropped, so that the last record also releases a read the queue can
    // only partly fill.
    ServeRequest();
    return true;
}

// The caller must not ask for more than m_Queued, which is reduced without a check.
void MovieAudioBuffer::Take(unsigned char* out, unsigned int bytes) {
    const unsigned int first = std::min(bytes, m_QueueBytes - m_ReadPosition);
    std::memcpy(out, m_pQueue + m_ReadPosition, first);
    std::memset(m_pQueue + m_ReadPosition, 0, first);
    std::memcpy(out + first, m_pQueue, bytes - first);
    std::memset(m_pQueue, 0, bytes - first);
    m_ReadPosition = (m_ReadPosition + bytes) % m_QueueBytes;
    m_Queued -= bytes;
}

// A read of 8000 bytes with 6000 queued waits while records remain. Once none do, it gets the 6000
// bytes and 2000 of silence and is still reported as full, so the stream never sees an end.
void MovieAudioBuffer::ServeRequest() {
    if (!m_xRequestCallback) return;
    const unsigned int bytes = m_RequestBytes;
    if (m_Queued < bytes && m_RecordsLeft > 0) return;
    if (m_Queued >= bytes) {
        Take(m_pRequestDestination, bytes);
    } else {
        const unsigned int have = m_Queued;
        Take(m_pRequestDestination, have);
        std::memset(m_pRequestDestination + have, 0, bytes - have);
    }
    ref<IOrvSoundHalDataSourceCallback> callback = m_xRequestCallback;
    // Cleared before the call because the callback may ask for more frames at once, and
    // GetFramesAsync turns a read away while another is waiting.
    m_xRequestCallback = nullptr;
    callback->OnDataSourceFramesLoaded(m_xFormat->BytesToFrames(bytes));
}

void MovieAudioBuffer::GetFramesAsync(void* buffer, orvMemorySpace, unsigned int frames,
                                      IOrvSoundHalDataSourceCallback* callback) {
    if (!callback) return;
    if (!m_pQueue || !m_xFormat || m_xRequestCallback) {
        callback->OnDataSourceFramesLoaded(0);
        return;
    }
    const unsigned int bytes = m_xFormat->FramesToBytes(frames);
    // A read larger than the whole queue could not be filled while records remain, so it is
    // refused instead of left waiting.
    if (bytes > m_QueueBytes) {
        callback->OnDataSourceFramesLoaded(0);
        return;
    }
    m_RequestBytes = bytes;
    m_pRequestDestination = static_cast<unsigned char*>(buffer);
    m_xRequestCallback = callback;
    ServeRequest();
}
