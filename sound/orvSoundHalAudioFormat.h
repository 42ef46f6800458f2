// Audio formats: what a block of sample data is (encoding, channels, rate, bits), the size of its
// frames, and conversions between milliseconds, frames, samples per channel and bytes.
#pragma once
#include <cstdint>

#include "orvObject.h"
#include "orvSoundObject.h"

class IOrvSoundHalAudioFormat : public IRefCount {
public:
    // A frame is the smallest piece that can be cut out of the data: one sample per channel for
    // plain PCM, one compressed block per channel for the ADPCM encodings.
    enum Encoding : int32_t {
        ENCODING_UNKNOWN = -1,
        ENCODING_PCM = 0,   // 16-bit samples little-endian; "PCM "
        ENCODING_VAG = 1,   // 28 samples in 16 bytes per channel; "VAG "
        ENCODING_PCMB = 2,  // samples big-endian; "PCMB"
        ENCODING_XADP = 3,  // 64 samples in 36 bytes per channel; "XADP"
        ENCODING_GADP = 4,  // the DSP's ADPCM, 14 samples in 8 bytes per channel; "GADP"
    };
    enum SizeType : int32_t {
        SIZE_MILLISECONDS = 0,
        SIZE_FRAMES = 1,
        SIZE_SAMPLES = 2,  // per channel
        SIZE_BYTES = 3,    // all channels
    };

    virtual void Initialize(Encoding encoding, IRefCount* customInfo, unsigned int sampleRate, unsigned int channels,
                            unsigned int bitsPerSample) = 0;
    virtual Encoding GetEncoding() = 0;
    // No reference added.
    virtual IRefCount* GetCustomEncodingInfo() = 0;
    // The stored values truncated to integers.
    virtual unsigned int GetNumberOfChannels() = 0;
    virtual unsigned int GetFrameSizeInBytes() = 0;
    virtual unsigned int GetFrameSizeInSamples() = 0;
    virtual unsigned int GetSampleRate() = 0;
    // Bits of one sample of every channel together.
    virtual unsigned int GetSampleSizeInBits() = 0;
    // Same encoding, channels, frame sizes, rate and sample size; the custom information is not
    // compared. False for null.
    virtual bool Matches(IOrvSoundHalAudioFormat* other) = 0;
    virtual unsigned int SamplesToBytes(unsigned int samples) = 0;
    virtual unsigned int BytesToSamples(unsigned int bytes) = 0;
    virtual unsigned int SamplesToFrames(unsigned int samples) = 0;
    virtual unsigned int FramesToSamples(unsigned int frames) = 0;
    virtual unsigned int FramesToBytes(unsigned int frames) = 0;
    virtual unsigned int BytesToFrames(unsigned int bytes) = 0;
    virtual unsigned int SamplesToMilliseconds(unsigned int samples) = 0;
    virtual unsigned int MillisecondsToSamples(unsigned int milliseconds) = 0;
    virtual unsigned int BytesToMilliseconds(unsigned int bytes) = 0;
    virtual unsigned int MillisecondsToBytes(unsigned int milliseconds) = 0;
    virtual unsigned int FramesToMilliseconds(unsigned int frames) = 0;
    virtual unsigned int MillisecondsToFrames(unsigned int milliseconds) = 0;
    // The value unchanged when both types are equal; 0 for a type outside SizeType.
    virtual unsigned int ConvertSizeType(SizeType to, unsigned int value, SizeType from) = 0;
    // Bits of one channel's sample.
    virtual unsigned int GetBitResolution() = 0;
    // The unit every transfer to audio RAM is a multiple of: 32 bytes per channel.
    virtual unsigned int GetTransferMultipleInFrames() = 0;
    virtual unsigned int GetTransferMultipleInBytes() = 0;
};

// Every number is kept as a float and the conversions compute in single precision, in the order
// their comments give, the argument taken as a signed 32-bit value and the result truncated
// (saturating, NaN as 0). A division by a zero field gives 0, so an empty format (encoding
// ENCODING_UNKNOWN, every field 0) converts everything to 0.
class orvSoundHalAudioFormat final : public IOrvSoundHalAudioFormat, public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT
    ~orvSoundHalAudioFormat() override;

    void Initialize(Encoding encoding, IRefCount* customInfo, unsigned int sampleRate, unsigned int channels,
                    unsigned int bitsPerSample) override;
    Encoding GetEncoding() override { return m_Encoding; }
    IRefCount* GetCustomEncodingInfo() override { return m_pCustomInfo; }
    unsigned int GetNumberOfChannels() override;
    unsigned int GetFrameSizeInBytes() override;
    unsigned int GetFrameSizeInSamples() override;
    unsigned int GetSampleRate() override;
    unsigned int GetSampleSizeInBits() override;
    bool Matches(IOrvSoundHalAudioFormat* other) override;
    unsigned int SamplesToBytes(unsigned int samples) override;            // n * frame bytes / frame samples
    unsigned int BytesToSamples(unsigned int bytes) override;              // n * frame samples / frame bytes
    unsigned int SamplesToFrames(unsigned int samples) override;           // n / frame samples
    unsigned int FramesToSamples(unsigned int frames) override;            // n * frame samples
    unsigned int FramesToBytes(unsigned int frames) override;              // n * frame bytes
    unsigned int BytesToFrames(unsigned int bytes) override;               // n / frame bytes
    unsigned int SamplesToMilliseconds(unsigned int samples) override;     // 1000 * (n / rate)
    unsigned int MillisecondsToSamples(unsigned int milliseconds) override;  // n / 1000 * rate
    // 1000 * (n / frame bytes * frame samples / rate)
    unsigned int BytesToMilliseconds(unsigned int bytes) override;
    // n / 1000 * rate / frame samples * frame bytes
    unsigned int MillisecondsToBytes(unsigned int milliseconds) override;
    unsigned int FramesToMilliseconds(unsigned int frames) override;       // 1000 * (n * frame samples / rate)
    unsigned int MillisecondsToFrames(unsigned int milliseconds) override;  // n / 1000 * rate / frame samples
    unsigned int ConvertSizeType(SizeType to, unsigned int value, SizeType from) override;
    unsigned int GetBitResolution() override;             // sample bits / channels
    unsigned int GetTransferMultipleInFrames() override;  // (channels * 32) / frame bytes, integers
    unsigned int GetTransferMultipleInBytes() override;   // channels * 32

private:
    Encoding m_Encoding = ENCODING_UNKNOWN;
    float m_Channels = 0.0f;
    float m_FrameSizeInSamples = 0.0f;
    float m_FrameSizeInBytes = 0.0f;
    float m_SampleRate = 0.0f;
    float m_SampleSizeInBits = 0.0f;
    IRefCount* m_pCustomInfo = nullptr;  // one reference held
};

IOrvSoundHalAudioFormat* orvSoundHalAudioFormatCreate(int allocator);
