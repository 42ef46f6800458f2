/*
 * Describes how a sound's channels lie in a block of audio RAM and turns channel and sample
 * positions into the addresses the voice hardware uses. Initialize fixes the format, block and
 * byte size, and the address methods derive their results from these on each call. Loads and
 * clears are not carried out here: they become request objects that queue themselves and reach
 * back to this buffer for its layout.
 */
#include "orvSoundBufferGcn.h"

#include <cassert>

#include "orvDebug.h"
#include "orvMemory.h"
#include "orvSoundBufferAsyncRequestGcn.h"
#include "orvSoundHalSystem.h"
#include "orvSoundMath.h"

namespace {
// Called just inside asserts, so it has no caller when NDEBUG removes them; hence maybe_unused.
[[maybe_unused]] bool MemoryInitialized() {
    return orvSoundHalSystem::s_pTheSoundSystem && orvSoundHalSystem::s_pTheSoundSystem->IsMemoryInitialized();
}
}  // namespace

IOrvSoundHalBuffer* orvSoundHalBufferCreate(int allocator) {
    return orvSoundObjectCreate<orvSoundBufferGcn>("orvSoundBufferGcn", allocator);
}

void orvSoundBufferGcn::Initialize(IOrvSoundHalAudioFormat* format, IOrvMemoryObject* memory,
                                   unsigned int sizeInFrames, bool looping) {
    m_Looping = looping;
    m_xFormat = format;
    m_xMemory = memory;
    m_SizeInBytes = format ? format->FramesToBytes(sizeInFrames) : 0;
}

unsigned int orvSoundBufferGcn::GetSizeInFrames() { return m_xFormat ? m_xFormat->BytesToFrames(m_SizeInBytes) : 0; }

unsigned int orvSoundBufferGcn::GetNumberOfChannels() { return m_xFormat ? m_xFormat->GetNumberOfChannels() : 0; }

unsigned int orvSoundBufferGcn::GetAlignedBufferSize() {
    // A stereo buffer of 1000 bytes has 500 bytes per channel, rounded up to 512, so channel 1
    // starts 512 bytes behind channel 0.
    return orvMemoryRoundUp(orvSoundDivide(m_SizeInBytes, GetNumberOfChannels()), 32);
}

unsigned int orvSoundBufferGcn::GetAramStartAddressInBytes(unsigned int channel) {
    auto base = m_xMemory ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_xMemory->GetMemoryAddress())) : 0u;
    return base + channel * GetAlignedBufferSize();
}

unsigned int orvSoundBufferGcn::GetAramSampleStartInLogicalUnits(unsigned int channel, unsigned int sampleOffset) {
    if (!m_xFormat) return 0;
    // The byte count for the offset spans all channels, so it is divided by their number to get
    // the distance within one channel.
    unsigned int bytes = GetAramStartAddressInBytes(channel) +
                         orvSoundDivide(m_xFormat->SamplesToBytes(sampleOffset), GetNumberOfChannels());
    // Two nibbles per byte: byte address 512 becomes 1024, and 2 more nibbles skip the one-byte
    // header, giving 1026. With 16-bit PCM the same byte address gives sample address 256.
    if (m_xFormat->GetEncoding() == IOrvSoundHalAudioFormat::ENCODING_GADP) return bytes * 2 + 2;
    return orvSoundDivide(bytes, m_xFormat->GetBitResolution() / 8);
}

unsigned int orvSoundBufferGcn::GetAramSampleEndInLogicalUnits(unsigned int channel) {
    if (!m_xFormat) return 0;
    // Uses the unrounded channel size, so the alignment padding is not played. The result is
    // inclusive: 500 bytes from address 0 end at sample 249 for 16-bit PCM, or at nibble 999 for
    // GADP.
    unsigned int end = GetAramStartAddressInBytes(channel) + orvSoundDivide(m_SizeInBytes, GetNumberOfChannels());
    if (m_xFormat->GetEncoding() == IOrvSoundHalAudioFormat::ENCODING_GADP) return end * 2 - 1;
    return orvSoundDivide(end, m_xFormat->GetBitResolution() / 8) - 1;
}

void orvSoundBufferGcn::LoadAsync(IOrvSoundHalDataSource* source, unsigned int startFrame, unsigned int frames,
                                  IOrvSoundHalBufferLoadCallback* callback) {
    assert(MemoryInitialized() && "the sound system's InitializeMemory comes first");
    // A buffer without format or memory, or a load without a source, has nothing to run.
    if (!m_xFormat || !m_xMemory || !source || !orvSoundBufferAsyncRequestGcn::CanQueue()) return;
    // This is static state shared by other creations, so it is set directly before the new instead
    // of relying on what the last one left.
    orvObject::s_Allocator = m_Allocator;
    // The pointer is not kept because the request holds itself. With an empty queue the load
    // begins inside the constructor, before new returns.
    if (!new orvSoundBufferAsyncLoaderGcn(this, source, startFrame, frames, callback))
        rDebugString_Implementation("orvSoundBufferGcn::LoadAsync: no request left; the load is dropped\n");
}

void orvSoundBufferGcn::ClearAsync(unsigned long startFrame, unsigned long frames,
                                   IOrvSoundHalBufferClearCallback* callback) {
    assert(MemoryInitialized() && "the sound system's InitializeMemory comes first");
    if (!m_xFormat || !m_xMemory || !orvSoundBufferAsyncRequestGcn::CanQueue()) return;
    orvObject::s_Allocator = m_Allocator;
    if (!new orvSoundBufferAsyncClearerGcn(this, static_cast<unsigned int>(startFrame),
                                           static_cast<unsigned int>(frames), callback))
        rDebugString_Implementation("orvSoundBufferGcn::ClearAsync: no request left; the clear is dropped\n");
}

void orvSoundBufferGcn::CancelAsyncOperations() {
    // The cast picks the same IRefCount base that the queue compares against; another path to that
    // base could give a different address.
    orvSoundBufferAsyncRequestGcn::CancelAsyncOperations(static_cast<IOrvSoundHalBuffer*>(this));
}
