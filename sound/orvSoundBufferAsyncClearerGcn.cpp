/*
 * Fills a range of frames with silence in each channel of a sound buffer. OnBeginOperation
 * prepares one block of silence in main memory and ClearNextChunk sends it to ARAM. Each finished
 * transfer arrives in OnDmaToAramComplete, which moves on to the next chunk, then to the next
 * channel, and at last reports and releases.
 */
#include <cstring>

#include "orvMemory.h"
#include "orvSoundBufferAsyncRequestGcn.h"
#include "orvSoundMath.h"

orvSoundBufferAsyncClearerGcn::orvSoundBufferAsyncClearerGcn(orvSoundBufferGcn* buffer, unsigned int startFrame,
                                                             unsigned int frames,
                                                             IOrvSoundHalBufferClearCallback* callback)
    : orvSoundBufferAsyncRequestGcn(buffer) {
    IOrvSoundHalAudioFormat* format = buffer->GetFormat();
    unsigned int channels = format->GetNumberOfChannels();
    // Offsets and lengths are kept per channel, as each channel has its own ARAM start: 1000
    // frames of 16-bit stereo are 4000 bytes, so 2000 here.
    m_StartOffset = orvSoundDivide(format->FramesToBytes(startFrame), channels);
    m_BytesPerChannel = orvSoundDivide(format->FramesToBytes(frames), channels);
    m_xCallback = callback;
    AddRef();  // held until the clear finishes
    Initialize();
}

orvSoundBufferAsyncClearerGcn::~orvSoundBufferAsyncClearerGcn() { m_xCallback = nullptr; }

void orvSoundBufferAsyncClearerGcn::OnBeginOperation() {
    // 0x80 is the midpoint of unsigned 8-bit samples.
    unsigned char fill = m_xBuffer->GetFormat()->GetBitResolution() == 8 ? 0x80 : 0x00;
    // Silence for the whole of the largest copy, its rounding to 32 bytes included.
    unsigned int bytes = m_BytesPerChannel < s_MainMemoryBufferSize ? m_BytesPerChannel : s_MainMemoryBufferSize;
    std::memset(s_pMainMemoryTransferBuffer, fill, orvMemoryRoundUp(bytes, 32));
    ClearNextChunk();
}

void orvSoundBufferAsyncClearerGcn::ClearNextChunk() {
    unsigned int remaining = m_BytesPerChannel - m_ClearedBytes;
    m_ChunkBytes = remaining < s_MainMemoryBufferSize ? remaining : s_MainMemoryBufferSize;
    uint32_t destination = m_xBuffer->GetAramStartAddressInBytes(m_CurrentChannel) + m_StartOffset + m_ClearedBytes;
    // The source stays the same for each chunk and only the destination moves. Lengths go out in
    // 32-byte units, so a last chunk of 100 bytes is sent as 128.
    DmaToAram(reinterpret_cast<uintptr_t>(s_pMainMemoryTransferBuffer), destination,
              orvMemoryRoundUp(m_ChunkBytes, 32));
}

void orvSoundBufferAsyncClearerGcn::OnDmaToAramComplete() {
    m_ClearedBytes += m_ChunkBytes;
    if (m_ClearedBytes < m_BytesPerChannel) {
        ClearNextChunk();
        return;
    }
    if (++m_CurrentChannel < m_xBuffer->GetNumberOfChannels()) {
        m_ClearedBytes = 0;
        ClearNextChunk();
        return;
    }
    if (m_xCallback && !m_Cancelled) m_xCallback->OnBufferClearComplete();
    // Drops the constructor's reference, cancelled or not; the object may be gone afterwards, so
    // this must stay last.
    Release();
}
