// Clips: a whole sound held in audio RAM. Given a data source, a clip waits in the update list
// until the source knows its format, takes a buffer of exactly the source's length from a memory
// region and loads it once; its state callbacks hear when it is loaded.
#pragma once
#include <cstdint>

#include "IOrvSoundHalDataSource.h"
#include "orvSoundBufferGcn.h"
#include "orvSoundHalMemoryRegion.h"
#include "orvSoundObject.h"
#include "orvSoundStateCallbacks.h"
#include "orvString.h"

class IOrvSoundClip : public IRefCount {
public:
    enum State : int32_t {
        STATE_NOT_LOADED = 0,
        STATE_LOADED = 2,
    };

    // Holds the source and the region (null: the sound system's root region) and joins the
    // update list; the load starts at the first service that finds the source ready.
    virtual void Initialize(IOrvSoundHalDataSource* source, IOrvSoundHalMemoryRegion* region, bool looping,
                            const char* name) = 0;
    virtual IOrvSoundHalMemoryRegion* GetMemoryRegion() = 0;  // no reference added
    virtual bool GetLooping() = 0;
    // The buffer's format; null before the load has started.
    virtual IOrvSoundHalAudioFormat* GetFormat() = 0;
    // Stored only: players multiply it into their voice's trim when they take the buffer.
    virtual void SetTrim(float trim) = 0;
    virtual float GetTrim() = 0;
    virtual State GetState() = 0;
    virtual void RegisterStateCallback(orvSoundStateCallback callback, void* user) = 0;
    virtual void UnRegisterStateCallback(orvSoundStateCallback callback, void* user) = 0;
};

// A load that comes up short has the rest of the buffer cleared before the clip reports itself
// loaded, so no player hears what audio RAM held before.
class orvSoundClip final : public orvLinkedClass<orvSoundClip>,
                           public IOrvSoundClip,
                           public IOrvSoundHalBufferLoadCallback,
                           public IOrvSoundHalBufferClearCallback,
                           public orvSoundUpdatableObject {
public:
    ORV_IMPLEMENT_REFCOUNT

    orvSoundClip();
    ~orvSoundClip() override;

    void Initialize(IOrvSoundHalDataSource* source, IOrvSoundHalMemoryRegion* region, bool looping,
                    const char* name) override;
    IOrvSoundHalMemoryRegion* GetMemoryRegion() override { return m_xRegion.Get(); }
    bool GetLooping() override { return m_Looping; }
    IOrvSoundHalAudioFormat* GetFormat() override { return m_xBuffer ? m_xBuffer->GetFormat() : nullptr; }
    void SetTrim(float trim) override { m_Trim = trim; }
    float GetTrim() override { return m_Trim; }
    State GetState() override { return m_State; }
    void RegisterStateCallback(orvSoundStateCallback callback, void* user) override;
    void UnRegisterStateCallback(orvSoundStateCallback callback, void* user) override;

    // The buffer (no reference added); null until the load has started.
    IOrvSoundHalBuffer* GetBuffer() { return m_xBuffer.Get(); }
    // While not loaded: starts the load once the source is ready, then leaves the list.
    void Update(unsigned int elapsedMilliseconds) override;
    void OnBufferLoadComplete(unsigned int frames) override;
    void OnBufferClearComplete() override;

private:
    void SetLoaded();

    bool m_Looping = false;
    float m_Trim = 1.0f;
    State m_State = STATE_NOT_LOADED;
    ref<IOrvSoundHalMemoryRegion> m_xRegion;
    orvSoundStateCallbacks m_Callbacks;
    ref<IOrvSoundHalBuffer> m_xBuffer;
    ref<IOrvSoundHalDataSource> m_xSource;
    ref<IOrvString> m_xName;
};

IOrvSoundClip* orvSoundClipCreate(int allocator);
