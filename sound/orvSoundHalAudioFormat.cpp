/*
 * Describes sample data by a set of floats and converts between milliseconds, frames, samples and
 * bytes with them. Initialize derives the frame sizes from the encoding; the conversions take the
 * argument through Arg, compute in float and truncate once, in Out. ConvertSizeType only picks the
 * conversion for a pair of units. Floats hold whole numbers exactly up to 16,777,216, so larger
 * counts can come out rounded.
 */
#include "orvSoundHalAudioFormat.h"

#include "orvSoundMath.h"

namespace {

// The cast to signed comes first, so 0xFFFFFFFF counts as -1 and not as 4,294,967,295.
float Arg(unsigned int n) { return static_cast<float>(static_cast<int32_t>(n)); }
float Div(float a, float b) { return b == 0.0f ? 0.0f : a / b; }
unsigned int Out(float f) { return orvSoundFloatToUnsigned(f); }

}  // namespace

IOrvSoundHalAudioFormat* orvSoundHalAudioFormatCreate(int allocator) {
    return orvSoundObjectCreate<orvSoundHalAudioFormat>("orvSoundHalAudioFormat", allocator);
}

orvSoundHalAudioFormat::~orvSoundHalAudioFormat() {
    if (m_pCustomInfo) m_pCustomInfo->Release();
}

void orvSoundHalAudioFormat::Initialize(Encoding encoding, IRefCount* customInfo, unsigned int sampleRate,
                                        unsigned int channels, unsigned int bitsPerSample) {
    m_Encoding = encoding;
    m_Channels = static_cast<float>(channels);
    m_SampleRate = static_cast<float>(sampleRate);
    // The new object gains its reference before the old one loses its own, so one that only the
    // old object kept alive survives the exchange. The same pointer again leaves the count alone.
    if (customInfo != m_pCustomInfo) {
        IRefCount* old = m_pCustomInfo;
        m_pCustomInfo = customInfo;
        if (customInfo) customInfo->AddRef();
        if (old) old->Release();
    }
    m_SampleSizeInBits = m_Channels * static_cast<float>(bitsPerSample);
    switch (encoding) {
    case ENCODING_PCM:
    case ENCODING_PCMB:
        m_FrameSizeInSamples = 1.0f;
        // The division is in integers, so bits beyond a whole byte are dropped: 12 bits count as 1
        // byte. Stereo at 16 bits makes a 4-byte frame.
        m_FrameSizeInBytes = m_Channels * static_cast<float>(bitsPerSample / 8);
        break;
    // The compressed encodings take their frame sizes from the channels alone; bitsPerSample
    // reaches only m_SampleSizeInBits. Stereo gives 28 samples in 32 bytes here.
    case ENCODING_VAG:
        m_FrameSizeInSamples = 28.0f;
        m_FrameSizeInBytes = m_Channels * 16.0f;
        break;
    case ENCODING_XADP:
        m_FrameSizeInSamples = 64.0f;
        m_FrameSizeInBytes = m_Channels * 36.0f;
        break;
    case ENCODING_GADP:
        m_FrameSizeInSamples = 14.0f;
        m_FrameSizeInBytes = m_Channels * 8.0f;
        break;
    default:
        break;  // frame sizes stay as they were
    }
}

unsigned int orvSoundHalAudioFormat::GetNumberOfChannels() { return Out(m_Channels); }
unsigned int orvSoundHalAudioFormat::GetFrameSizeInBytes() { return Out(m_FrameSizeInBytes); }
unsigned int orvSoundHalAudioFormat::GetFrameSizeInSamples() { return Out(m_FrameSizeInSamples); }
unsigned int orvSoundHalAudioFormat::GetSampleRate() { return Out(m_SampleRate); }
unsigned int orvSoundHalAudioFormat::GetSampleSizeInBits() { return Out(m_SampleSizeInBits); }

bool orvSoundHalAudioFormat::Matches(IOrvSoundHalAudioFormat* other) {
    if (!other) return false;
    return other->GetEncoding() == m_Encoding && static_cast<float>(other->GetNumberOfChannels()) == m_Channels &&
           static_cast<float>(other->GetFrameSizeInSamples()) == m_FrameSizeInSamples &&
           static_cast<float>(other->GetFrameSizeInBytes()) == m_FrameSizeInBytes &&
           static_cast<float>(other->GetSampleRate()) == m_SampleRate &&
           static_cast<float>(other->GetSampleSizeInBits()) == m_SampleSizeInBits;
}

// The result need not fall on a frame boundary: 20 samples of mono ENCODING_GADP give 20 * 8 / 14
// = 11 bytes, inside the second frame. Going through SamplesToFrames and FramesToBytes gives the
// boundary before it, 8.
unsigned int orvSoundHalAudioFormat::SamplesToBytes(unsigned int n) {
    return Out(Div(Arg(n) * m_FrameSizeInBytes, m_FrameSizeInSamples));
}
unsigned int orvSoundHalAudioFormat::BytesToSamples(unsigned int n) {
    return Out(Div(Arg(n) * m_FrameSizeInSamples, m_FrameSizeInBytes));
}
unsigned int orvSoundHalAudioFormat::SamplesToFrames(unsigned int n) { return Out(Div(Arg(n), m_FrameSizeInSamples)); }
unsigned int orvSoundHalAudioFormat::FramesToSamples(unsigned int n) { return Out(Arg(n) * m_FrameSizeInSamples); }
unsigned int orvSoundHalAudioFormat::FramesToBytes(unsigned int n) { return Out(Arg(n) * m_FrameSizeInBytes); }
unsigned int orvSoundHalAudioFormat::BytesToFrames(unsigned int n) { return Out(Div(Arg(n), m_FrameSizeInBytes)); }
unsigned int orvSoundHalAudioFormat::SamplesToMilliseconds(unsigned int n) {
    return Out(1000.0f * Div(Arg(n), m_SampleRate));
}
unsigned int orvSoundHalAudioFormat::MillisecondsToSamples(unsigned int n) {
    return Out(Arg(n) / 1000.0f * m_SampleRate);
}
// The frame count keeps its fraction until the end. For 1000 bytes of stereo ENCODING_GADP at 8000
// Hz, 62.5 frames are 875 samples and give 109 ms; cutting to 62 frames first would give 108.
unsigned int orvSoundHalAudioFormat::BytesToMilliseconds(unsigned int n) {
    float frames = Div(Arg(n), m_FrameSizeInBytes);
    return Out(1000.0f * Div(frames * m_FrameSizeInSamples, m_SampleRate));
}
unsigned int orvSoundHalAudioFormat::MillisecondsToBytes(unsigned int n) {
    float samples = Arg(n) / 1000.0f * m_SampleRate;
    return Out(Div(samples, m_FrameSizeInSamples) * m_FrameSizeInBytes);
}
unsigned int orvSoundHalAudioFormat::FramesToMilliseconds(unsigned int n) {
    return Out(1000.0f * Div(Arg(n) * m_FrameSizeInSamples, m_SampleRate));
}
unsigned int orvSoundHalAudioFormat::MillisecondsToFrames(unsigned int n) {
    float samples = Arg(n) / 1000.0f * m_SampleRate;
    return Out(Div(samples, m_FrameSizeInSamples));
}

unsigned int orvSoundHalAudioFormat::ConvertSizeType(SizeType to, unsigned int value, SizeType from) {
    // Returning here also keeps the value out of the float arithmetic, so a count too large for a
    // float to hold exactly comes back intact.
    if (to == from) return value;
    switch (from) {
    case SIZE_MILLISECONDS:
        if (to == SIZE_FRAMES) return MillisecondsToFrames(value);
        if (to == SIZE_SAMPLES) return MillisecondsToSamples(value);
        if (to == SIZE_BYTES) return MillisecondsToBytes(value);
        break;
    case SIZE_FRAMES:
        if (to == SIZE_MILLISECONDS) return FramesToMilliseconds(value);
        if (to == SIZE_SAMPLES) return FramesToSamples(value);
        if (to == SIZE_BYTES) return FramesToBytes(value);
        break;
    case SIZE_SAMPLES:
        if (to == SIZE_MILLISECONDS) return SamplesToMilliseconds(value);
        if (to == SIZE_FRAMES) return SamplesToFrames(value);
        if (to == SIZE_BYTES) return SamplesToBytes(value);
        break;
    case SIZE_BYTES:
        if (to == SIZE_MILLISECONDS) return BytesToMilliseconds(value);
        if (to == SIZE_FRAMES) return BytesToFrames(value);
        if (to == SIZE_SAMPLES) return BytesToSamples(value);
        break;
    }
    return 0;
}

unsigned int orvSoundHalAudioFormat::GetBitResolution() { return Out(Div(m_SampleSizeInBits, m_Channels)); }

// Stereo 16-bit PCM gives 64 / 4 = 16 frames. The quotient is 0 when a frame is longer than 32
// bytes per channel, as with ENCODING_XADP at 36, so a caller has to test it before dividing by
// it.
unsigned int orvSoundHalAudioFormat::GetTransferMultipleInFrames() {
    unsigned int frameBytes = GetFrameSizeInBytes();
    return frameBytes ? GetTransferMultipleInBytes() / frameBytes : 0;
}

unsigned int orvSoundHalAudioFormat::GetTransferMultipleInBytes() { return GetNumberOfChannels() * 32; }
