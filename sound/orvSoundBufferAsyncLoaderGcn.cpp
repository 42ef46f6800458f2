#include <cstring>
#include <numeric>

#include "orvMemory.h"
#include "orvSoundBufferAsyncRequestGcn.h"
#include "orvSoundMath.h"

orvSoundBufferAsyncLoaderGcn::orvSoundBufferAsyncLoaderGcn(orvSoundBufferGcn* buffer, IOrvSoundHalDataSource* source,
                                                           unsigned int startFrame, unsigned int frames,
                                                           IOrvSoundHalBufferLoadCallback* callback)
    : orvSoundBufferAsyncRequestGcn(buffer) {
    IOrvSoundHalAudioFormat* format = Format();
    m_TotalBytes = format->FramesToBytes(frames);
    m_StartOffset = orvSoundDivide(format->FramesToBytes(startFrame), format->GetNumberOfChannels());
    m_xSource = source;
    m_xCallback = callback;
    AddRef();  // held until the load finishes
    Initialize();
}

orvSoundBufferAsyncLoaderGcn::~orvSoundBufferAsyncLoaderGcn() {
    m_xSource = nullptr;
    m_xCallback = nullptr;
}

void orvSoundBufferAsyncLoaderGcn::OnBeginOperation() {
    if (m_Cancelled) {
        Finish();
    } else {
        LoadNextChunk();
    }
}

bool orvSoundBufferAsyncLoaderGcn::UsesInterleaveBuffer() {
    IOrvSoundHalAudioFormat* format = Format();
    return format->GetNumberOfChannels() > 1 || format->GetEncoding() == IOrvSoundHalAudioFormat::ENCODING_PCM;
}

void orvSoundBufferAsyncLoaderGcn::LoadNextChunk() {
    IOrvSoundHalAudioFormat* format = Format();
    // At most one staging buffer. Every chunk but the last holds whole frames and a multiple of
    // 32 bytes of each channel, so that each channel's copies, rounded up to 32 bytes, end where
    // the next begins and the last ends inside the channel's part. With more than two channels
    // the rounding of the last chunk's parts needs room behind the interleave buffer's bytes, so
    // the chunk leaves it.
    uint64_t limit = s_MainMemoryBufferSize;
    uint64_t channelUnit = 32ull * format->GetNumberOfChannels();
    if (channelUnit > 64) limit = limit + 64 > channelUnit ? limit + 64 - channelUnit : 0;
    uint64_t frameBytes = format->GetFrameSizeInBytes();
    uint64_t unit = frameBytes && channelUnit ? std::lcm(frameBytes, channelUnit) : frameBytes;
    if (unit > limit) unit = frameBytes;  // a format too wide for that: whole frames at least
    if (unit) limit = limit / unit * unit;
    unsigned int remaining = m_TotalBytes - m_LoadedBytes;
    m_ChunkBytes = remaining < limit ? remaining : static_cast<unsigned int>(limit);
    m_xSource->GetFramesAsync(s_pMainMemoryTransferBuffer, orvMemorySpace_Main, format->BytesToFrames(m_ChunkBytes),
                              this);
}

void orvSoundBufferAsyncLoaderGcn::OnDataSourceFramesLoaded(unsigned int frames) {
    unsigned int delivered = Format()->FramesToBytes(frames);
    if (delivered < m_ChunkBytes || m_ChunkBytes == 0) {
        // A short delivery (or nothing to ask for) makes this the last chunk.
        if (delivered < m_ChunkBytes) m_ChunkBytes = delivered;
        m_TotalBytes = m_LoadedBytes + m_ChunkBytes;
    }
    if (UsesInterleaveBuffer()) Deinterleave();
    PadChannels();
    m_CurrentChannel = 0;
    CopyChannel();
}

void orvSoundBufferAsyncLoaderGcn::PadChannels() {
    IOrvSoundHalAudioFormat* format = Format();
    unsigned int channels = format->GetNumberOfChannels();
    unsigned int data = orvSoundDivide(m_ChunkBytes, channels);
    unsigned int perChannel = orvMemoryRoundUp(data, 32);
    if (perChannel == data) return;
    unsigned char fill = format->GetBitResolution() == 8 ? 0x80 : 0x00;
    unsigned char* base = UsesInterleaveBuffer() ? s_pMainMemoryInterleaveBuffer : s_pMainMemoryTransferBuffer;
    for (unsigned int k = 0; k < channels; ++k) std::memset(base + size_t{k} * perChannel + data, fill, perChannel - data);
}

void orvSoundBufferAsyncLoaderGcn::Deinterleave() {
    IOrvSoundHalAudioFormat* format = Format();
    unsigned int channels = format->GetNumberOfChannels();
    unsigned int frames = format->BytesToFrames(m_ChunkBytes);
    unsigned int perChannel = orvMemoryRoundUp(orvSoundDivide(m_ChunkBytes, channels), 32);
    const unsigned char* in = s_pMainMemoryTransferBuffer;
    unsigned char* out = s_pMainMemoryInterleaveBuffer;
    // Every channel's samples (or 8-byte ADPCM frames) one after another, each channel from a
    // 32-byte boundary; 16-bit little-endian PCM is swapped to the hardware's byte order.
    unsigned int unit;
    bool swap = false;
    switch (format->GetEncoding()) {
    case IOrvSoundHalAudioFormat::ENCODING_PCM:
    case IOrvSoundHalAudioFormat::ENCODING_PCMB:
        unit = format->GetBitResolution() / 8;
        swap = format->GetEncoding() == IOrvSoundHalAudioFormat::ENCODING_PCM && unit == 2;
        break;
    case IOrvSoundHalAudioFormat::ENCODING_GADP:
        unit = 8;
        break;
    default:
        return;
    }
    if (unit == 0) return;
    size_t stride = size_t{channels} * unit;
    for (unsigned int k = 0; k < channels; ++k) {
        const unsigned char* src = in + size_t{k} * unit;
        unsigned char* dst = out + size_t{k} * perChannel;
        if (swap) {
            for (unsigned int i = 0; i < frames; ++i, src += stride, dst += 2) {
                dst[0] = src[1];
                dst[1] = src[0];
            }
        } else if (unit == 2) {
            for (unsigned int i = 0; i < frames; ++i, src += stride, dst += 2) std::memcpy(dst, src, 2);
        } else {
            for (unsigned int i = 0; i < frames; ++i, src += stride, dst += unit) std::memcpy(dst, src, unit);
        }
    }
}

void orvSoundBufferAsyncLoaderGcn::CopyChannel() {
    unsigned int channels = Format()->GetNumberOfChannels();
    unsigned int perChannel = orvMemoryRoundUp(orvSoundDivide(m_ChunkBytes, channels), 32);
    unsigned char* base = UsesInterleaveBuffer() ? s_pMainMemoryInterleaveBuffer : s_pMainMemoryTransferBuffer;
    uint32_t destination = m_xBuffer->GetAramStartAddressInBytes(m_CurrentChannel) + m_StartOffset +
                           orvSoundDivide(m_LoadedBytes, channels);
    DmaToAram(reinterpret_cast<uintptr_t>(base + size_t{m_CurrentChannel} * perChannel), destination, perChannel);
}

void orvSoundBufferAsyncLoaderGcn::OnDmaToAramComplete() {
    if (++m_CurrentChannel < Format()->GetNumberOfChannels()) {
        CopyChannel();
        return;
    }
    m_LoadedBytes += m_ChunkBytes;
    if (!m_Cancelled && m_LoadedBytes < m_TotalBytes) {
        LoadNextChunk();
    } else {
        Finish();
    }
}

void orvSoundBufferAsyncLoaderGcn::Finish() {
    if (!m_Cancelled && m_xCallback) m_xCallback->OnBufferLoadComplete(Format()->BytesToFrames(m_TotalBytes));
    Release();
}
