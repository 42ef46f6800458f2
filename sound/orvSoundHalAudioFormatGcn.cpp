/*
 * Keeps a copy of the per-channel ADPCM information beside an audio format and converts between
 * samples and logical units. Initialize sets both; the conversions depend only on the format's
 * encoding.
 */
#include "orvSoundHalAudioFormatGcn.h"

#include <cstring>

#include "orvMemory.h"

IOrvSoundHalAudioFormatGcn* orvSoundHalAudioFormatGcnCreate(int allocator) {
    return orvSoundObjectCreate<orvSoundHalAudioFormatGcn>("orvSoundHalAudioFormatGcn", allocator);
}

orvSoundHalAudioFormatGcn::~orvSoundHalAudioFormatGcn() {
    if (m_pAdpcmInfo) orvMemoryFree(m_Allocator, m_pAdpcmInfo);
}

void orvSoundHalAudioFormatGcn::Initialize(orvSoundHalAdpcmInfoGcn* info, IOrvSoundHalAudioFormat* format) {
    m_pFormat = format;
    // Without info only the format changes; a table from an earlier call stays.
    if (!info) return;
    if (m_pAdpcmInfo) {
        orvMemoryFree(m_Allocator, m_pAdpcmInfo);
        m_pAdpcmInfo = nullptr;
        m_InfoCount = 0;
    }
    unsigned int channels = format ? format->GetNumberOfChannels() : 0;
    // The caller's info must hold one entry per channel; the upper limit keeps the byte count from
    // wrapping.
    if (channels == 0 || channels > 0xFFFFFFFFu / sizeof(orvSoundHalAdpcmInfoGcn)) return;
    unsigned int bytes = channels * static_cast<unsigned int>(sizeof(orvSoundHalAdpcmInfoGcn));
    m_pAdpcmInfo = static_cast<orvSoundHalAdpcmInfoGcn*>(orvMemoryAlloc(m_Allocator, bytes));
    if (!m_pAdpcmInfo) return;
    std::memcpy(m_pAdpcmInfo, info, bytes);
    m_InfoCount = channels;
}

bool orvSoundHalAudioFormatGcn::IsAdpcm() const {
    return m_pFormat && m_pFormat->GetEncoding() == IOrvSoundHalAudioFormat::ENCODING_GADP;
}

// Only whole frames count for ADPCM: 40 units are 2 frames, so 28 samples, and the remaining 8
// units are dropped.
unsigned int orvSoundHalAudioFormatGcn::LogicalUnitsToSamples(unsigned int units) {
    return IsAdpcm() ? units / 16 * 14 : units;
}

unsigned int orvSoundHalAudioFormatGcn::SamplesToLogicalUnits(unsigned int samples) {
    return IsAdpcm() ? samples / 14 * 16 : samples;
}

orvSoundHalAdpcmInfoGcn* orvSoundHalAudioFormatGcn::GetAdpcmInfo(unsigned int channel) {
    // Initialize raises m_InfoCount only after the copy, so after a failed allocation each channel
    // gets null.
    return channel < m_InfoCount ? m_pAdpcmInfo + channel : nullptr;
}
