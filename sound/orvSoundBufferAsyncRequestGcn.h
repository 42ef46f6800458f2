// The queue of asynchronous buffer operations. Loads and clears of every buffer wait in one
// global queue and run strictly one at a time, in the order they were made; only the head works,
// with one data-source read or one DMA outstanding. A load reads frames into the transfer
// buffer, lays the channels out one after another in the interleave buffer (byte-swapping
// little-endian PCM), and copies each channel to its part of the buffer by DMA, in chunks of at
// most one staging buffer. A clear copies silence from the transfer buffer.
#pragma once
#include <cstdint>

#include "orvMemorySpace.h"
#include "orvSoundBufferGcn.h"

class orvSoundBufferAsyncRequestGcn {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // A request is destroyed only as the head: its successor becomes the head and begins.
    virtual ~orvSoundBufferAsyncRequestGcn();
    // The request has become the head.
    virtual void OnBeginOperation() = 0;
    // The DMA started last has finished (or was refused).
    virtual void OnDmaToAramComplete() = 0;
    virtual void Cancel() = 0;
    // Polled at the head by Service: a finished DMA is handed to OnDmaToAramComplete.
    virtual void Update();

    // Creates the two staging buffers in main RAM, each (totalBytes / 2) rounded up to 64 usable
    // bytes plus 64 bytes of room, 32-byte aligned; false (and none) when they cannot be had.
    static bool Initialize(unsigned long totalBytes, int allocator);
    // Frees the staging buffers.
    static void Terminate();
    // Polls the head request once; called by the sound system's Service.
    static void Service();
    // Cancels every queued request of the buffer.
    static void CancelAsyncOperations(IRefCount* buffer);
    static bool IsQueueEmpty() { return s_pRequestHead == nullptr; }
    // True when loads and clears can run: staging buffers and both pools exist.
    static bool CanQueue();

    static orvSoundBufferAsyncRequestGcn* s_pRequestHead;
    static unsigned char* s_pMainMemoryTransferBuffer;
    static unsigned char* s_pMainMemoryInterleaveBuffer;
    static unsigned int s_MainMemoryBufferSize;
    static int s_MainMemoryTransferBufferAllocator;

protected:
    explicit orvSoundBufferAsyncRequestGcn(orvSoundBufferGcn* buffer) : m_xBuffer(buffer) {}
    // Appends the request to the queue; a request that becomes the head begins at once.
    void Initialize();
    // Starts a copy of `bytes` from main RAM to audio RAM. A copy that cannot be started counts
    // as finished at the next Service, so the queue goes on.
    void DmaToAram(uintptr_t source, uint32_t destination, uint32_t bytes);

    ref<orvSoundBufferGcn> m_xBuffer;
    orvSoundBufferAsyncRequestGcn* m_pNext = nullptr;
    ref<IOrvMemorySpaceCopyRequest> m_xPendingCopy;
    bool m_CopyRefused = false;
};

class orvSoundBufferAsyncLoaderGcn final : public orvSoundBufferAsyncRequestGcn,
                                           public IOrvSoundHalDataSourceCallback,
                                           public orvSoundObject,
                                           public orvSoundPoolObject<orvSoundBufferAsyncLoaderGcn> {
public:
    using orvSoundPoolObject<orvSoundBufferAsyncLoaderGcn>::operator new;
    using orvSoundPoolObject<orvSoundBufferAsyncLoaderGcn>::operator delete;
    void AddRef() override { orvRefCount::AddRef(); }
    void Release() override { orvRefCount::Release(); }

    // Queues the load of `frames` frames from the source into the buffer from `startFrame` on;
    // the request holds itself until it finishes.
    orvSoundBufferAsyncLoaderGcn(orvSoundBufferGcn* buffer, IOrvSoundHalDataSource* source, unsigned int startFrame,
                                 unsigned int frames, IOrvSoundHalBufferLoadCallback* callback);
    ~orvSoundBufferAsyncLoaderGcn() override;

    void OnBeginOperation() override;
    void OnDmaToAramComplete() override;
    // The chunk in flight completes; nothing more is read and no callback is made.
    void Cancel() override { m_Cancelled = true; }
    // A delivery smaller than asked ends the load after this chunk.
    void OnDataSourceFramesLoaded(unsigned int frames) override;

private:
    IOrvSoundHalAudioFormat* Format() { return m_xBuffer->GetFormat(); }
    bool UsesInterleaveBuffer();
    void LoadNextChunk();
    void Deinterleave();
    // Each channel's copy is rounded up to 32 bytes: the rounding carries silence, not what the
    // staging buffer held before.
    void PadChannels();
    void CopyChannel();
    void Finish();

    unsigned int m_StartOffset;  // bytes within each channel's part
    unsigned int m_TotalBytes;   // all channels
    unsigned int m_CurrentChannel = 0;
    unsigned int m_ChunkBytes = 0;
    unsigned int m_LoadedBytes = 0;
    bool m_Cancelled = false;
    ref<IOrvSoundHalDataSource> m_xSource;
    ref<IOrvSoundHalBufferLoadCallback> m_xCallback;
};

class orvSoundBufferAsyncClearerGcn final : public orvSoundBufferAsyncRequestGcn,
                                            public orvSoundObject,
                                            public orvSoundPoolObject<orvSoundBufferAsyncClearerGcn> {
public:
    using orvSoundPoolObject<orvSoundBufferAsyncClearerGcn>::operator new;
    using orvSoundPoolObject<orvSoundBufferAsyncClearerGcn>::operator delete;
    void AddRef() override { orvRefCount::AddRef(); }
    void Release() override { orvRefCount::Release(); }

    // Queues a clear of `frames` frames of the buffer from `startFrame` on: 0x80 for 8-bit data,
    // 0 otherwise.
    orvSoundBufferAsyncClearerGcn(orvSoundBufferGcn* buffer, unsigned int startFrame, unsigned int frames,
                                  IOrvSoundHalBufferClearCallback* callback);
    ~orvSoundBufferAsyncClearerGcn() override;

    void OnBeginOperation() override;
    void OnDmaToAramComplete() override;
    // The clear runs to its end; only the callback is dropped.
    void Cancel() override { m_Cancelled = true; }

private:
    void ClearNextChunk();

    unsigned int m_StartOffset;
    unsigned int m_CurrentChannel = 0;
    unsigned int m_ChunkBytes = 0;
    unsigned int m_ClearedBytes = 0;  // in the current channel
    unsigned int m_BytesPerChannel;
    bool m_Cancelled = false;
    ref<IOrvSoundHalBufferClearCallback> m_xCallback;
};
