// Sound buffers: a block of audio RAM holding sample data for the voices, one contiguous part per
// channel. Filled and cleared only asynchronously, through the request queue
// (orvSoundBufferAsyncRequestGcn.h).
#pragma once

#include "IOrvSoundHalDataSource.h"
#include "orvMemoryExternalHeap.h"
#include "orvSoundHalAudioFormat.h"
#include "orvSoundObject.h"

class IOrvSoundHalBufferLoadCallback : public IRefCount {
public:
    // The load has ended; `frames` were loaded.
    virtual void OnBufferLoadComplete(unsigned int frames) = 0;
};

class IOrvSoundHalBufferClearCallback : public IRefCount {
public:
    virtual void OnBufferClearComplete() = 0;
};

class IOrvSoundHalBuffer : public IRefCount {
public:
    // Keeps the format and the audio-RAM block (references) and the size in frames as bytes.
    virtual void Initialize(IOrvSoundHalAudioFormat* format, IOrvMemoryObject* memory, unsigned int sizeInFrames,
                            bool looping) = 0;
    // No reference added by these two.
    virtual IOrvSoundHalAudioFormat* GetFormat() = 0;
    virtual IOrvMemoryObject* GetMemoryObject() = 0;
    virtual bool IsLooping() = 0;
    virtual unsigned int GetSizeInFrames() = 0;
    // Queues a load of `frames` frames from the source to `startFrame`, or a clear (silence) of
    // `frames` frames from `startFrame`. Requests run one at a time in the order they were made;
    // the callback comes when one ends. Nothing happens (no callback) when no request can be had.
    virtual void LoadAsync(IOrvSoundHalDataSource* source, unsigned int startFrame, unsigned int frames,
                           IOrvSoundHalBufferLoadCallback* callback) = 0;
    virtual void ClearAsync(unsigned long startFrame, unsigned long frames, IOrvSoundHalBufferClearCallback* callback) = 0;
    // Cancels every queued request of this buffer: a cancelled load reads nothing more and makes
    // no callback; a cancelled clear runs to its end without its callback.
    virtual void CancelAsyncOperations() = 0;
};

// Layout in audio RAM: the aligned channel size is the size in bytes divided by the channels,
// rounded up to 32; channel k starts at the block's address plus k aligned channel sizes.
// Hardware addresses are samples for PCM and PCMB and nibbles for GADP.
class orvSoundBufferGcn final : public orvLinkedClass<orvSoundBufferGcn>,
                                public IOrvSoundHalBuffer,
                                public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    void Initialize(IOrvSoundHalAudioFormat* format, IOrvMemoryObject* memory, unsigned int sizeInFrames,
                    bool looping) override;
    IOrvSoundHalAudioFormat* GetFormat() override { return m_xFormat.Get(); }
    IOrvMemoryObject* GetMemoryObject() override { return m_xMemory.Get(); }
    bool IsLooping() override { return m_Looping; }
    unsigned int GetSizeInFrames() override;
    void LoadAsync(IOrvSoundHalDataSource* source, unsigned int startFrame, unsigned int frames,
                   IOrvSoundHalBufferLoadCallback* callback) override;
    void ClearAsync(unsigned long startFrame, unsigned long frames, IOrvSoundHalBufferClearCallback* callback) override;
    void CancelAsyncOperations() override;

    unsigned int GetSizeInBytes() const { return m_SizeInBytes; }
    unsigned int GetNumberOfChannels();
    unsigned int GetAlignedBufferSize();
    unsigned int GetAramStartAddressInBytes(unsigned int channel);
    // Hardware address of sample `sampleOffset` of the channel: for GADP the byte address times
    // 2 plus 2 (behind the frame's header), otherwise the byte address over the sample bytes.
    unsigned int GetAramSampleStartInLogicalUnits(unsigned int channel, unsigned int sampleOffset);
    // Hardware address of the channel's last sample.
    unsigned int GetAramSampleEndInLogicalUnits(unsigned int channel);

private:
    bool m_Looping = false;
    unsigned int m_SizeInBytes = 0;
    ref<IOrvMemoryObject> m_xMemory;
    ref<IOrvSoundHalAudioFormat> m_xFormat;
};

IOrvSoundHalBuffer* orvSoundHalBufferCreate(int allocator);
