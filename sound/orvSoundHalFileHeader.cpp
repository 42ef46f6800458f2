/*
 * Turns the raw header bytes into native values, judges whether the voices can play them and
 * passes the ADPCM records on to an audio format. m_Bytes must be filled before
 * ConvertToPlatformEndian runs, and that must run before Check or InitializeAudioFormat, which
 * read the decoded members. GetEncoding looks at the raw tag, so it needs no conversion first. One
 * table serves the tag lookup in both directions.
 */
#include "orvSoundHalFileHeader.h"

#include <cstring>

#include "byte_order.h"

namespace {

using F = IOrvSoundHalAudioFormat;

// In the order the reader compares them.
const struct {
    // All four characters count and the terminator is not compared: "PCM " and "PCMB" differ only
    // in the last one.
    const char* tag;
    F::Encoding encoding;
} kTags[] = {
    {"VAG ", F::ENCODING_VAG}, {"PCM ", F::ENCODING_PCM},   {"PCMB", F::ENCODING_PCMB},
    {"XADP", F::ENCODING_XADP}, {"GADP", F::ENCODING_GADP},
};

}  // namespace

void orvSoundHalFileHeader::ConvertToPlatformEndian() {
    m_Channels = ReadLE32(m_Bytes + kChannelsOffset);
    m_BitsPerSample = ReadLE32(m_Bytes + kBitsOffset);
    m_SampleRate = ReadLE32(m_Bytes + kRateOffset);
    for (unsigned int k = 0; k < kMaxChannels; ++k)
        ReadAdpcmRecord(m_Bytes + kAdpcmOffset + k * kAdpcmRecordBytes, &m_AdpcmInfo[k]);
}

IOrvSoundHalAudioFormat::Encoding orvSoundHalFileHeader::GetEncoding() const {
    for (const auto& t : kTags)
        if (std::memcmp(m_Bytes + kTagOffset, t.tag, 4) == 0) return t.encoding;
    return F::ENCODING_UNKNOWN;
}

const char* orvSoundHalFileHeader::Check(unsigned int fileSize) const {
    return CheckFields(fileSize, GetEncoding(), m_Channels, m_BitsPerSample, m_SampleRate);
}

// The first failing test gives the answer, so 0 channels with a rate of 0 reports the channels.
// VAG and XADP have tags but end in the default case.
const char* orvSoundHalFileHeader::CheckFields(unsigned int fileSize, F::Encoding encoding, unsigned int channels,
                                               unsigned int bits, unsigned int rate) {
    if (fileSize < kSize) return "size";
    if (channels < 1 || channels > kMaxChannels) return "channels";
    if (rate == 0) return "sample rate";
    switch (encoding) {
    case F::ENCODING_PCM:
    case F::ENCODING_PCMB:
        return bits == 8 || bits == 16 ? nullptr : "bits per sample";
    case F::ENCODING_GADP:
        return nullptr;
    default:
        return "encoding";
    }
}

const char* orvSoundHalFileHeader::Tag(F::Encoding encoding) {
    for (const auto& t : kTags)
        if (t.encoding == encoding) return t.tag;
    return nullptr;
}

bool orvSoundHalFileHeader::InitializeAudioFormat(IOrvSoundHalAudioFormat* format, int allocator) {
    if (!format) return false;
    IOrvSoundHalAudioFormatGcn* info = orvSoundHalAudioFormatGcnCreate(allocator);
    if (!info) return false;
    // Keeps info alive until the Release below, since it is still used after the format has been
    // given it.
    info->AddRef();
    format->Initialize(GetEncoding(), info, m_SampleRate, m_Channels, m_BitsPerSample);
    // Copies one record per declared channel: the header holds two, so more are never asked for.
    unsigned int channels = m_Channels < kMaxChannels ? m_Channels : kMaxChannels;
    // With 3 channels the clamped count is 2, so no records are copied and the result is false,
    // although the format has already been initialized.
    if (channels == m_Channels) info->Initialize(m_AdpcmInfo, format);
    // The last channel's record is there only if the copy was made. The test for 0 channels comes
    // first because 0 - 1 would wrap to the largest index.
    bool ok = channels == m_Channels && channels > 0 && info->GetAdpcmInfo(channels - 1) != nullptr;
    info->Release();
    return ok;
}

void orvSoundHalFileHeader::ReadAdpcmRecord(const unsigned char* b, orvSoundHalAdpcmInfoGcn* r) {
    // The casts keep the bit pattern, so the bytes FF FF become -1.
    for (int i = 0; i < 16; ++i) r->coefficients[i] = static_cast<int16_t>(ReadLE16(b + 2 * i));
    r->gain = ReadLE16(b + 32);
    r->predictorScale = ReadLE16(b + 34);
    r->history1 = static_cast<int16_t>(ReadLE16(b + 36));
    r->history2 = static_cast<int16_t>(ReadLE16(b + 38));
    r->loopPredictorScale = ReadLE16(b + 40);
    r->loopHistory1 = static_cast<int16_t>(ReadLE16(b + 42));
    r->loopHistory2 = static_cast<int16_t>(ReadLE16(b + 44));
}

void orvSoundHalFileHeader::WriteAdpcmRecord(const orvSoundHalAdpcmInfoGcn& r, unsigned char* b) {
    for (int i = 0; i < 16; ++i) WriteLE16(b + 2 * i, static_cast<uint16_t>(r.coefficients[i]));
    WriteLE16(b + 32, r.gain);
    WriteLE16(b + 34, r.predictorScale);
    WriteLE16(b + 36, static_cast<uint16_t>(r.history1));
    WriteLE16(b + 38, static_cast<uint16_t>(r.history2));
    WriteLE16(b + 40, r.loopPredictorScale);
    WriteLE16(b + 42, static_cast<uint16_t>(r.loopHistory1));
    WriteLE16(b + 44, static_cast<uint16_t>(r.loopHistory2));
}
