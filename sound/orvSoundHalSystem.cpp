/*
 * Starts and stops the sound library around one global system object. Startup brings up the audio
 * libraries and the listener; InitializeMemory must follow, and it makes the sample memory,
 * voices, request pools and staging buffers. Where one of these memory parts cannot be had, a
 * debug line is printed and the rest carries on. Service then advances voices, updatable objects
 * and buffer requests, while ServiceOncePerFrame handles the listener and the effects. A gain
 * change only marks the attached effect dirty, and the next UpdateEffects passes it to the voices.
 */
#include "orvSoundHalSystem.h"

#include <cassert>
#include <initializer_list>

#include "ar.h"
#include "ax.h"
#include "orvDebug.h"
#include "orvFileSystem.h"
#include "orvMemory.h"
#include "orvSoundBufferAsyncRequestGcn.h"
#include "orvSoundHalListener.h"
#include "orvSoundVoiceGcn.h"
#include "orvTime.h"
#include "os.h"

orvSoundHalSystem* orvSoundHalSystem::s_pTheSoundSystem = nullptr;

namespace {

constexpr unsigned int kStagingBytes = 512000;  // two staging buffers of 256,000 bytes
constexpr unsigned int kRequestPoolElements = 24;
constexpr unsigned int kAramAlignment = 32;

// Called by the voice library once per audio frame, at interrupt time.
void AxAudioFrameCallback() { hostMixUpdateSettings(); }

void RegisterAuxCallback(unsigned int aux, HostAxAuxCallback callback, void* context) {
    if (aux == 0) {
        hostAxRegisterAuxACallback(callback, context);
    } else {
        hostAxRegisterAuxBCallback(callback, context);
    }
}

// A pool of request elements that cannot grow past what the allocator gives; null (after a debug
// line) when not even its first elements can be had.
template <class T>
void CreateRequestPool(int allocator, const char* what) {
    IOrvMemoryPool* pool = nullptr;
    orvMemoryCreatePool(&pool, sizeof(T), kRequestPoolElements, kRequestPoolElements, false, orvMemoryDebugLevel_None,
                        allocator);
    unsigned int free = 0;
    if (pool) pool->GetStatus(nullptr, &free, nullptr);
    if (pool && free == 0) {
        // A pool object can exist without a single element. Releasing it leaves the class pointer
        // null, so operator new gives null from the start.
        pool->Release();
        pool = nullptr;
    }
    if (!pool) rDebugString_Implementation(what);
    orvSoundPoolObject<T>::s_pIOrvMemoryPool = pool;
}

template <class T>
void ReleaseRequestPool() {
    IOrvMemoryPool* pool = orvSoundPoolObject<T>::s_pIOrvMemoryPool;
    orvSoundPoolObject<T>::s_pIOrvMemoryPool = nullptr;
    if (pool) pool->Release();
}

}  // namespace

void orvSoundPrintBanner() {}

void orvSoundHalSystemInitialize(int allocator) {
    if (orvSoundHalSystem::s_pTheSoundSystem) return;
    auto* system = orvSoundObjectCreate<orvSoundHalSystem>("orvSoundHalSystem", allocator);
    if (!system) return;
    orvSoundHalSystem::s_pTheSoundSystem = system;
    orvSoundPrintBanner();
    // AX puts its output through AI, and MIX works on AX voices, so they start in this order; the
    // destructor quits MIX before AX.
    hostAiInit(nullptr);
    hostAxInit();
    hostMixInit();
    if (!orvSoundHalListener::Initialize(allocator))
        rDebugString_Implementation("orvSoundHalSystemInitialize: the listener could not be made\n");
    // Comes after hostMixInit because the callback runs the mixer's update at interrupt time once
    // it is registered.
    hostAxRegisterCallback(AxAudioFrameCallback);
    system->SetAuxGain(0, 0.0f);
    system->SetAuxGain(1, 0.0f);
    hostAxRegisterAuxACallback(nullptr, nullptr);
    hostAxRegisterAuxBCallback(nullptr, nullptr);
    // Sound objects are born with a count of 0; this is the reference that
    // orvSoundHalSystemTerminate releases.
    system->AddRef();
}

IOrvSoundHalSystem* orvSoundHalSystemGet() { return orvSoundHalSystem::s_pTheSoundSystem; }

void orvSoundHalSystemTerminate() {
    orvSoundHalSystem* system = orvSoundHalSystem::s_pTheSoundSystem;
    if (!system) return;
    while (!orvSoundBufferAsyncRequestGcn::IsQueueEmpty()) {
        orvFileService();
        system->Service();
        system->ServiceOncePerFrame();
    }
    // The destructor clears s_pTheSoundSystem, so the system stays reachable while someone else
    // still holds a reference.
    system->Release();
}

orvSoundHalSystem::orvSoundHalSystem() : m_LastServiceTime(orvTimeGetMilliseconds()) {}

orvSoundHalSystem::~orvSoundHalSystem() {
    orvSoundVoiceGcn::Terminate();
    orvSoundHalMemoryRegion::Terminate();
    // The AR library allocates like a stack and takes no handle here: it frees the block allocated
    // last, so this block must be on top again by now.
    if (m_AudioRamHandle) hostArFree(nullptr);
    // Goes before the pools: once a pool pointer is null, operator delete for its elements does
    // nothing.
    orvSoundBufferAsyncRequestGcn::Terminate();
    ReleaseRequestPool<orvSoundBufferAsyncLoaderGcn>();
    ReleaseRequestPool<orvSoundBufferAsyncClearerGcn>();
    orvSoundHalListener::Terminate();
    hostMixQuit();
    hostAxQuit();
    if (s_pTheSoundSystem == this) s_pTheSoundSystem = nullptr;
    m_xAuxEffects[0] = nullptr;
    m_xAuxEffects[1] = nullptr;
}

void orvSoundHalSystem::InitializeMemory(unsigned int audioRamBytes, unsigned int numAuxSends, unsigned int sampleRate) {
    m_NumAuxSends = numAuxSends;

    orvSoundVoiceGcn::s_HardwarePlaybackRate = static_cast<float>(sampleRate);
    // Rates other than 48000 and 32000 leave the DSP rate as it is and make the voices reckon with
    // 32000: 44100 ends as 32000.0f.
    if (sampleRate == 48000) {
        hostAiSetDspSampleRate(HOST_AI_SAMPLE_RATE_48KHZ);
    } else if (sampleRate == 32000) {
        hostAiSetDspSampleRate(HOST_AI_SAMPLE_RATE_32KHZ);
    } else {
        orvSoundVoiceGcn::s_HardwarePlaybackRate = 32000.0f;
    }

    // The block is taken 32 bytes larger so that its base can be rounded up to the alignment.
    m_AudioRamHandle = audioRamBytes <= 0xFFFFFFFFu - kAramAlignment ? hostArAlloc(audioRamBytes + kAramAlignment) : 0;
    // Sizes above 0xFFFFFFDF would wrap when the 32 bytes are added, so they end here like a
    // failed allocation, with handle 0.
    if (!m_AudioRamHandle) {
        rDebugString_Implementation("orvSoundHalSystem::InitializeMemory: no audio RAM; no sample memory\n");
    } else {
        // Rounding moves the base by at most 31 bytes, so audioRamBytes still fit behind it: a
        // handle of 0x4010 gives 0x4020 and uses 16 of the 32 spare bytes.
        unsigned int base = orvMemoryRoundUp(m_AudioRamHandle, kAramAlignment);
        if (!orvSoundHalMemoryRegion::Initialize(reinterpret_cast<void*>(uintptr_t{base}), audioRamBytes,
                                                 kAramAlignment, orvMemorySpace_Aram, m_Allocator))
            rDebugString_Implementation("orvSoundHalSystem::InitializeMemory: no root region; no sample memory\n");
    }

    orvSoundVoiceGcn::Initialize();

    CreateRequestPool<orvSoundBufferAsyncLoaderGcn>(
        m_Allocator, "orvSoundHalSystem::InitializeMemory: no loader pool; buffers cannot load\n");
    CreateRequestPool<orvSoundBufferAsyncClearerGcn>(
        m_Allocator, "orvSoundHalSystem::InitializeMemory: no clearer pool; buffers cannot clear\n");
    if (!orvSoundBufferAsyncRequestGcn::Initialize(kStagingBytes, m_Allocator))
        rDebugString_Implementation("orvSoundHalSystem::InitializeMemory: no staging buffers; buffers cannot load\n");

    // Takes over the console's setting; passing false keeps it from being written back. A value
    // other than 0 or 1 leaves m_OutputMode as it was.
    uint32_t mode = hostOsGetSoundMode();
    if (mode == 0) {
        SetOutputMode(orvSoundOutputMode_Mono, false);
    } else if (mode == 1) {
        SetOutputMode(orvSoundOutputMode_Stereo, false);
    }
    m_MemoryInitialized = true;
}

IOrvSoundHalMemoryRegion* orvSoundHalSystem::GetRootMemoryRegion() {
    assert(m_MemoryInitialized && "InitializeMemory comes first");
    return orvSoundHalMemoryRegion::GetRootRegion();
}

void orvSoundHalSystem::SetAuxEffect(unsigned int aux, IOrvSoundHalEffect* effect) {
    if (aux >= 2) return;
    // A null effect, or one that is not an orvSoundEffectGcn, becomes null here and so empties the
    // slot.
    auto* added = dynamic_cast<orvSoundEffectGcn*>(effect);
    orvSoundEffectGcn* attached = m_xAuxEffects[aux];
    if (added != attached) {
        if (attached) {
            // The callback is unhooked first, so the audio interrupt does not enter an effect that
            // is being detached. The slot keeps its reference until the assignment below, which
            // may destroy the effect.
            if (attached->FeedsHardwareAux()) RegisterAuxCallback(aux, nullptr, nullptr);
            attached->OnDetach();
            attached->SetAuxIndex(orvSoundEffectGcn::kDetached);
        }
        m_xAuxEffects[aux] = added;
        if (added) {
            // The gain belongs to the slot: a new effect takes over the stored one, and the dirty
            // mark gets it to the voices at the next UpdateEffects.
            if (added->GetGain() != m_AuxGains[aux]) {
                added->SetGain(m_AuxGains[aux]);
                added->MarkDirty(orvSoundEffectGcn::DIRTY_GAIN);
            }
            added->SetAuxIndex(aux);
            added->OnAttach();
            // Hooked up only after OnAttach, since the callback may run at the next audio frame.
            if (added->FeedsHardwareAux()) {
                HostAxAuxCallback callback = nullptr;
                void* context = nullptr;
                added->GetAuxCallback(&callback, &context);
                RegisterAuxCallback(aux, callback, context);
            }
        } else {
            RegisterAuxCallback(aux, nullptr, nullptr);
        }
    }
    orvSoundVoiceGcn::OnAuxEffectChanged();
}

IOrvSoundHalEffect* orvSoundHalSystem::GetAuxEffect(unsigned int aux) {
    return aux < 2 ? m_xAuxEffects[aux].Get() : nullptr;
}

void orvSoundHalSystem::SetAuxGain(unsigned int aux, float gain) {
    if (aux >= 2 || gain == m_AuxGains[aux]) return;
    m_AuxGains[aux] = gain;
    // Without an effect the gain is just remembered; SetAuxEffect applies it when one is attached.
    orvSoundEffectGcn* effect = m_xAuxEffects[aux];
    if (effect && effect->GetGain() != gain) {
        effect->SetGain(gain);
        effect->MarkDirty(orvSoundEffectGcn::DIRTY_GAIN);
    }
}

float orvSoundHalSystem::GetAuxGain(unsigned int aux) { return aux < 2 ? m_AuxGains[aux] : 0.0f; }

void orvSoundHalSystem::SetOutputMode(orvSoundOutputMode mode, bool applyToConsole) {
    m_OutputMode = mode;
    if (applyToConsole) hostOsSetSoundMode(mode == orvSoundOutputMode_Mono ? 0 : 1);
    if (orvSoundHalListener* listener = orvSoundHalListener::GetInstance())
        listener->SetSupportSurround(mode == orvSoundOutputMode_Surround);
    orvSoundVoiceGcn::OnOutputModeChanged();
}

void orvSoundHalSystem::Service() {
    unsigned int now = orvTimeGetMilliseconds();
    orvSoundVoiceGcn::UpdateAll();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
    // gives 32.
    orvSoundUpdatableObject::UpdateList(now - m_LastServiceTime);
    orvSoundBufferAsyncRequestGcn::Service();
    m_LastServiceTime = now;
}

void orvSoundHalSystem::ServiceOncePerFrame() {
    orvSoundHalListener::UpdatePositionalSettings();
    UpdateEffects();
}

void orvSoundHalSystem::UpdateEffects() {
    for (orvSoundEffectGcn* effect : {m_xAuxEffects[0].Get(), m_xAuxEffects[1].Get()}) {
        if (!effect || effect->GetDirtyFlags() == 0) continue;
        uint32_t flags = effect->GetDirtyFlags();
        // The voices get level times gain, so a level of 0.5 and a gain of 0.5 send 0.25.
        if (flags & orvSoundEffectGcn::DIRTY_GAIN)
            orvSoundVoiceGcn::SetMasterAuxGain(effect->GetAuxIndex(), effect->GetLevel() * effect->GetGain());
        if (flags & orvSoundEffectGcn::DIRTY_PARAMETERS) effect->UpdateParameters();
        effect->SetDirtyFlags(0);
    }
}

void orvSoundHalSystem::GetStats(Stats* stats) {
    if (!stats) return;
    *stats = Stats{};
    for (orvSoundVoiceGcn* v = orvSoundVoiceGcn::GetLinkedClassHead(); v; v = v->GetLinkedClassNext()) {
        if (v->GetPositionalGroup()) {
            ++stats->positionalVoices;
            if (v->IsPlaying()) ++stats->positionalVoicesPlaying;
        } else {
            ++stats->voices;
            if (v->IsPlaying()) ++stats->voicesPlaying;
        }
    }
    for (orvSoundBufferGcn* b = orvSoundBufferGcn::GetLinkedClassHead(); b; b = b->GetLinkedClassNext()) {
        ++stats->buffers;
        // A buffer without a format is counted but adds no bytes.
        if (IOrvSoundHalAudioFormat* format = b->GetFormat()) stats->bufferBytes += format->FramesToBytes(b->GetSizeInFrames());
    }
    if (orvSoundHalMemoryRegion* root = orvSoundHalMemoryRegion::GetRootRegion())
        root->GetStats(&stats->freeAudioRamBytes, nullptr, nullptr, true);
}
