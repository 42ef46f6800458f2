// The movie player's audio buffer: decodes the movie's audio records into a one-second queue
// and is the data source of the stream player that plays them. The stream's reads are served
// from the queue; one that the queue cannot serve yet waits for the next decoded record.
#pragma once
#include <cstdint>

#include "IOrvSoundHalDataSource.h"
#include "orvSoundStreamPlayer.h"
#include "vcodec.h"

class MovieAudioBuffer final : public orvRefCount, public IOrvSoundHalDataSource {
public:
    ORV_IMPLEMENT_REFCOUNT

    // Creates the stream player (IsComplete tells whether it could be).
    MovieAudioBuffer();
    ~MovieAudioBuffer() override;
    bool IsComplete() const { return m_xStream.Get() != nullptr; }

    // Unloads, then makes the decode buffer (largest payload x channels x 2 bytes), the queue
    // (one second), the format and the stream's ring, and becomes the stream's source. False
    // when memory for any of them is missing.
    bool Load(unsigned int records, unsigned int largestPayload, unsigned int channels, unsigned int rate);
    void Unload();
    void Play();
    void Stop();
    // Milliseconds played while the stream plays, else 0.
    unsigned int GetReferenceTime();
    // The stream is ready (its ring filled) or playing.
    bool IsLoaded();
    // Records remain and the queue has room for a decoded one.
    bool IsDataRequired();
    // Decodes one record of `samples` per channel into the queue and serves a waiting read.
    // False when the codec refuses it or it is larger than the decode buffer.
    bool DecodeData(const void* payload, unsigned int bytes, unsigned int samples, unsigned int kind);
    void SetAudioVolume(float volume);
    float GetAudioVolume();

    unsigned int GetDecodeBufferSize() const { return m_DecodeBytes; }
    unsigned int GetQueueSize() const { return m_QueueBytes; }
    unsigned int GetQueuedBytes() const { return m_Queued; }
    bool HasWaitingRequest() const { return m_xRequestCallback.Get() != nullptr; }
    IOrvSoundStreamPlayer* GetStream() { return m_xStream.Get(); }

    State GetState() override { return m_xFormat ? STATE_READY : STATE_NOT_READY; }
    IOrvSoundHalAudioFormat* GetFormat() override { return m_xFormat.Get(); }
    unsigned int GetRemainingFrames() override { return ~0u; }
    void GetFramesAsync(void* buffer, orvMemorySpace space, unsigned int frames,
                        IOrvSoundHalDataSourceCallback* callback) override;

private:
    // Moves `bytes` out of the queue into `out`, zeroing what it takes.
    void Take(unsigned char* out, unsigned int bytes);
    // Completes the waiting read when the queue can serve it (or the records have run out).
    void ServeRequest();
    void FreeBuffers();

    unsigned int m_RecordsTotal = 0;
    unsigned int m_RecordsLeft = 0;
    unsigned int m_Channels = 0;
    unsigned int m_Rate = 0;
    unsigned char* m_pDecode = nullptr;
    unsigned int m_DecodeBytes = 0;
    unsigned char* m_pQueue = nullptr;
    unsigned int m_QueueBytes = 0;
    unsigned int m_WritePosition = 0;
    unsigned int m_ReadPosition = 0;
    unsigned int m_Queued = 0;
    unsigned char m_AdpcmState[HOST_VCODEC_AUDIO_STATE_BYTES] = {};
    ref<IOrvSoundStreamPlayer> m_xStream;
    ref<IOrvSoundHalAudioFormat> m_xFormat;
    unsigned int m_RequestBytes = 0;
    unsigned char* m_pRequestDestination = nullptr;
    ref<IOrvSoundHalDataSourceCallback> m_xRequestCallback;
};
