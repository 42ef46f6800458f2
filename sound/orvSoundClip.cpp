/*
 * Turns a data source into a loaded buffer, one step per callback. Update waits for the source,
 * reserves memory and queues a load or a silent clear; OnBufferLoadComplete then queues a clear
 * for a missing tail if needed, and SetLoaded tells the listeners. The clip passes itself as the
 * callback for both operations. After its single attempt it leaves the update list, and the rest
 * is driven by the request queue.
 */
#include "orvSoundClip.h"

#include "orvMemory.h"

namespace {

constexpr int kSilenceFormatAllocator = 1;
constexpr unsigned int kSilenceRate = 22050;

}  // namespace

IOrvSoundClip* orvSoundClipCreate(int allocator) {
    return orvSoundObjectCreate<orvSoundClip>("orvSoundClip", allocator);
}

orvSoundClip::orvSoundClip() { m_Callbacks.Create(m_Allocator, true, 8); }

orvSoundClip::~orvSoundClip() {
    m_xName = nullptr;
    m_xSource = nullptr;
    m_xBuffer = nullptr;
    m_Callbacks.Destroy();
    m_xRegion = nullptr;
}

void orvSoundClip::Initialize(IOrvSoundHalDataSource* source, IOrvSoundHalMemoryRegion* region, bool looping,
                              const char* name) {
    if (!m_xName) {
        IOrvString* text = nullptr;
        orvStringCreate(&text, m_Allocator);
        m_xName = text;
        // The member took its own reference, so the one from the creation is given back.
        if (text) text->Release();
    }
    // Without a string object the clip still works; its memory is then requested without a name.
    if (m_xName) m_xName->Copy(name);
    m_xRegion = region;
    m_xSource = source;
    m_Looping = looping;
    JoinUpdateList();
}

void orvSoundClip::RegisterStateCallback(orvSoundStateCallback callback, void* user) {
    m_Callbacks.Register(callback, user, m_Allocator);
}

void orvSoundClip::UnRegisterStateCallback(orvSoundStateCallback callback, void* user) {
    m_Callbacks.Unregister(callback, user);
}

void orvSoundClip::Update(unsigned int) {
    if (!m_xSource || m_xSource->GetState() != IOrvSoundHalDataSource::STATE_READY) return;
    // Holds the clip for the whole method, in case a call made below drops the last outside
    // reference.
    ref<orvSoundClip> self = this;
    IOrvSoundHalDataSource* source = m_xSource;

    // A source of fewer than 2 frames gets a short buffer of silence.
    const unsigned int remaining = source->GetRemainingFrames();
    const bool load = remaining >= 2;
    ref<IOrvSoundHalAudioFormat> format;
    unsigned int frames = 0, bytes = 0, size = 0;
    if (load) {
        format = source->GetFormat();
        if (format) {
            frames = remaining;
            bytes = format->FramesToBytes(frames);
            // Just the memory is rounded up; the frame count stays the source's length. With a
            // transfer unit of 32 bytes, 1000 bytes of sound reserve 1024.
            size = orvMemoryRoundUp(bytes, format->GetTransferMultipleInBytes());
        }
    } else {
        format = orvSoundHalAudioFormatCreate(kSilenceFormatAllocator);
        if (format) {
            format->Initialize(IOrvSoundHalAudioFormat::ENCODING_PCMB, nullptr, kSilenceRate, 1, 16);
            bytes = format->FramesToBytes(2);
            size = orvMemoryRoundUp(bytes, format->GetTransferMultipleInBytes());
            // Here the frame count does grow with the rounding, so the clear covers whole transfer
            // units. Two mono 16-bit frames are 4 bytes; a 32-byte unit makes that 32 bytes, or 16
            // frames.
            frames = format->BytesToFrames(size);
        }
    }

    IOrvSoundHalMemoryRegion* region = m_xRegion ? m_xRegion.Get() : orvSoundHalMemoryRegion::GetRootRegion();
    IOrvMemoryObject* memory = nullptr;
    // A size that wrapped around in the rounding is no room at all.
    if (region && size != 0 && size >= bytes)
        region->CreateMemoryObject(&memory, size, m_xName ? m_xName->GetChars() : nullptr);
    if (memory) {
        IOrvSoundHalBuffer* buffer = orvSoundHalBufferCreate(m_Allocator);
        // A new buffer starts without a reference, so this assignment takes the first one.
        m_xBuffer = buffer;
        if (buffer) {
            buffer->Initialize(format, memory, frames, m_Looping);
            if (load) {
                buffer->LoadAsync(source, 0, buffer->GetSizeInFrames(), this);
            } else {
                buffer->ClearAsync(0, buffer->GetSizeInFrames(), this);
            }
        }
        // The buffer keeps its own reference to the block. If no buffer could be created, this
        // gives up the clip's hold on the memory.
        memory->Release();
    }
    // One attempt only: without room the clip stays not loaded.
    m_xSource = nullptr;
    LeaveUpdateList();
}

void orvSoundClip::OnBufferLoadComplete(unsigned int frames) {
    if (m_State == STATE_LOADED) return;
    // What a short load left unfilled is cleared first; the load itself filled its last copy up
    // to the transfer unit with silence.
    unsigned int size = m_xBuffer ? m_xBuffer->GetSizeInFrames() : 0;
    if (frames < size) {
        // With 1000 frames, 600 loaded and a unit of 16 frames, the clear starts at 608 and covers
        // 392. With 995 loaded, the rounding gives 1008, past the end, and the clip is loaded at
        // once.
        unsigned int from = orvMemoryRoundUp(frames, m_xBuffer->GetFormat()->GetTransferMultipleInFrames());
        if (from < size) {
            m_xBuffer->ClearAsync(from, size - from, this);
            // The clip is reported as loaded later, from OnBufferClearComplete.
            return;
        }
    }
    SetLoaded();
}

void orvSoundClip::OnBufferClearComplete() {
    if (m_State != STATE_LOADED) SetLoaded();
}

void orvSoundClip::SetLoaded() {
    // Set before the listeners run, so one that calls GetState sees the loaded state. The
    // reference below keeps the clip alive if a listener releases it.
    m_State = STATE_LOADED;
    ref<orvSoundClip> self = this;
    m_Callbacks.Notify(m_State);
}
