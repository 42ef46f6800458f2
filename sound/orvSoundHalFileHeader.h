// The header of an .ozd sound file: 128 little-endian bytes before the sample data (whole frames
// of the encoding, channels interleaved frame by frame).
//
//   offset  size  field
//        0     4  not read
//        4     4  encoding tag: "PCM ", "VAG ", "PCMB", "XADP" or "GADP"
//        8     4  channels
//       12     4  bits per sample
//       16     4  sample rate in Hz
//       20    46  ADPCM information of channel 0 (23 16-bit fields, see orvSoundHalAdpcmInfoGcn)
//       66    46  ADPCM information of channel 1
//      112    16  not read
#pragma once
#include <cstdint>

#include "orvSoundHalAudioFormat.h"
#include "orvSoundHalAudioFormatGcn.h"

class orvSoundHalFileHeader {
public:
    static constexpr unsigned int kSize = 128;
    static constexpr unsigned int kTagOffset = 4;
    static constexpr unsigned int kChannelsOffset = 8;
    static constexpr unsigned int kBitsOffset = 12;
    static constexpr unsigned int kRateOffset = 16;
    static constexpr unsigned int kAdpcmOffset = 20;
    static constexpr unsigned int kAdpcmRecordBytes = 46;
    static constexpr unsigned int kMaxChannels = 2;  // the header holds two ADPCM records

    // Decodes the channels, bits, rate and both ADPCM records from the bytes read.
    void ConvertToPlatformEndian();
    // The encoding of the tag; ENCODING_UNKNOWN for any other tag.
    IOrvSoundHalAudioFormat::Encoding GetEncoding() const;
    // Null when the sound system can play a file of `fileSize` bytes with this header, else the
    // name of the first field that keeps it from playing.
    const char* Check(unsigned int fileSize) const;
    // Fills the format from the header, with the ADPCM records attached as its custom encoding
    // information (made in `allocator`); false when those cannot be allocated.
    bool InitializeAudioFormat(IOrvSoundHalAudioFormat* format, int allocator);

    // The check shared by the reader and the project's sound-file writer: at least the header's
    // 128 bytes; 1 or 2 channels; a rate above 0; an encoding the voices play (PCM or PCMB with
    // 8 or 16 bits, or GADP).
    static const char* CheckFields(unsigned int fileSize, IOrvSoundHalAudioFormat::Encoding encoding,
                                   unsigned int channels, unsigned int bits, unsigned int rate);
    // The four characters of an encoding's tag; null for one without a tag.
    static const char* Tag(IOrvSoundHalAudioFormat::Encoding encoding);
    // Reads and writes one ADPCM record, field by field, little-endian.
    static void ReadAdpcmRecord(const unsigned char* bytes, orvSoundHalAdpcmInfoGcn* record);
    static void WriteAdpcmRecord(const orvSoundHalAdpcmInfoGcn& record, unsigned char* bytes);

    unsigned char m_Bytes[kSize] = {};  // as read from the file
    uint32_t m_Channels = 0;
    uint32_t m_BitsPerSample = 0;
    uint32_t m_SampleRate = 0;
    orvSoundHalAdpcmInfoGcn m_AdpcmInfo[kMaxChannels] = {};
};
