// Audio formats: frame sizes, unit conversions, matching, the DSP ADPCM records, and the
// saturating conversions of sizes and volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/core_test_support.h"
#include "orvSoundHalAudioFormat.h"
#include "orvSoundHalAudioFormatGcn.h"
#include "orvSoundMath.h"

namespace {

using F = IOrvSoundHalAudioFormat;
// The id under which the fixture registers the test allocator; the factories below are given the
// same one.
constexpr int kId = 3;

// Builds a format without custom encoding information. A format from the factory is empty until
// Initialize fills it.
ref<IOrvSoundHalAudioFormat> Make(F::Encoding encoding, unsigned int rate, unsigned int channels, unsigned int bits) {
    ref<IOrvSoundHalAudioFormat> format = orvSoundHalAudioFormatCreate(kId);
    format->Initialize(encoding, nullptr, rate, channels, bits);
    return format;
}

class FormatTest : public ::testing::Test {
protected:
    // Called for its effect, before any object is created with kId; the returned allocator is not
    // needed here.
    void SetUp() override { TestAllocator::Registered(kId); }
    // The tests keep their objects in local references, which are gone before this runs. A count
    // other than 0 therefore means that a reference was leaked or that two objects keep each other
    // alive.
    void TearDown() override { EXPECT_EQ(orvSoundObject::s_SoundObjectCount, 0); }
};

}  // namespace

TEST_F(FormatTest, FrameSizesByEncoding) {
    struct Case {
        F::Encoding encoding;
        unsigned int channels, bits;
        // The transfer multiple is 32 bytes per channel, and in frames it is that size divided by
        // the frame size, truncated. Stereo PCM gives 64 / 4 = 16, mono VAG 32 / 16 = 2, and
        // stereo XADP 64 / 72 = 0 because its frame is larger than the multiple.
        unsigned int frameSamples, frameBytes, transferFrames, bitResolution;
    } cases[] = {
        {F::ENCODING_PCM, 2, 16, 1, 4, 16, 16},
        {F::ENCODING_PCMB, 1, 8, 1, 1, 32, 8},
        {F::ENCODING_VAG, 1, 4, 28, 16, 2, 4},
        {F::ENCODING_XADP, 2, 4, 64, 72, 0, 4},
        {F::ENCODING_GADP, 2, 4, 14, 16, 4, 4},
        {F::ENCODING_UNKNOWN, 2, 16, 0, 0, 0, 16},  // frame sizes stay unset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        ref<IOrvSoundHalAudioFormat> f = Make(c.encoding, 32000, c.channels, c.bits);
        EXPECT_EQ(f->GetEncoding(), c.encoding);
        EXPECT_EQ(f->GetNumberOfChannels(), c.channels);
        EXPECT_EQ(f->GetSampleRate(), 32000u);
        // The sample size covers all channels together, while the bit resolution is that of one
        // channel: 2 x 4 = 8 bits against 4 for stereo GADP.
        EXPECT_EQ(f->GetSampleSizeInBits(), c.channels * c.bits);
        EXPECT_EQ(f->GetFrameSizeInSamples(), c.frameSamples);
        EXPECT_EQ(f->GetFrameSizeInBytes(), c.frameBytes);
        EXPECT_EQ(f->GetTransferMultipleInBytes(), c.channels * 32);
        // For the unknown encoding the frame size is 0, and the result must be 0 instead of a
        // division by it.
        EXPECT_EQ(f->GetTransferMultipleInFrames(), c.transferFrames);
        EXPECT_EQ(f->GetBitResolution(), c.bitResolution);
    }
}

TEST_F(FormatTest, ConversionsComputeInTheirOrder) {
    ref<IOrvSoundHalAudioFormat> gadp = Make(F::ENCODING_GADP, 32000, 2, 4);
    // A stereo GADP frame is 16 bytes and 14 samples, samples being counted per channel: 3 frames
    // are 48 bytes and 42 samples.
    EXPECT_EQ(gadp->FramesToBytes(3), 48u);
    EXPECT_EQ(gadp->BytesToSamples(48), 42u);
    EXPECT_EQ(gadp->SamplesToBytes(42), 48u);
    EXPECT_EQ(gadp->SamplesToFrames(41), 2u);  // truncated
    EXPECT_EQ(gadp->FramesToSamples(3), 42u);
    // 47 bytes hold two whole frames of 16; the started third is dropped.
    EXPECT_EQ(gadp->BytesToFrames(47), 2u);

    ref<IOrvSoundHalAudioFormat> music = Make(F::ENCODING_PCMB, 24000, 2, 16);
    // 24,000 Hz is 24 frames per millisecond, so 5000 ms are 120,000 frames, and at 4 bytes each
    // 480,000 bytes.
    EXPECT_EQ(music->MillisecondsToFrames(5000), 120000u);
    EXPECT_EQ(music->GetTransferMultipleInFrames(), 16u);
    EXPECT_EQ(music->GetTransferMultipleInBytes(), 64u);
    EXPECT_EQ(music->MillisecondsToBytes(5000), 480000u);
    EXPECT_EQ(music->MillisecondsToSamples(5000), 120000u);
    EXPECT_EQ(music->FramesToMilliseconds(120000), 5000u);
    EXPECT_EQ(music->BytesToMilliseconds(480000), 5000u);
    EXPECT_EQ(music->SamplesToMilliseconds(24), 1u);
    EXPECT_EQ(music->SamplesToMilliseconds(23), 0u);  // 1000 x (23 / 24000) truncates

    // Every pair of units goes through the conversion of that pair.
    using S = F::SizeType;
    // The arguments run target unit, value, source unit; here 5000 ms become frames.
    EXPECT_EQ(music->ConvertSizeType(S::SIZE_FRAMES, 5000, S::SIZE_MILLISECONDS), music->MillisecondsToFrames(5000));
    EXPECT_EQ(music->ConvertSizeType(S::SIZE_SAMPLES, 7, S::SIZE_SAMPLES), 7u);
    struct Case {
        // The target comes first in the rows too. 41 bytes at 4 per sample give 10 samples,
        // truncated. A unit outside the enum gives 0 on either side, except when both units are
        // equal: then the value passes unchanged, even for 9 to 9.
        S to, from;
        unsigned int value, expected;
    } cases[] = {
        {S::SIZE_SAMPLES, S::SIZE_MILLISECONDS, 1000, 24000}, {S::SIZE_BYTES, S::SIZE_MILLISECONDS, 1000, 96000},
        {S::SIZE_MILLISECONDS, S::SIZE_FRAMES, 48000, 2000},  {S::SIZE_SAMPLES, S::SIZE_FRAMES, 10, 10},
        {S::SIZE_BYTES, S::SIZE_FRAMES, 10, 40},              {S::SIZE_MILLISECONDS, S::SIZE_SAMPLES, 2400, 100},
        {S::SIZE_FRAMES, S::SIZE_SAMPLES, 10, 10},            {S::SIZE_BYTES, S::SIZE_SAMPLES, 10, 40},
        {S::SIZE_MILLISECONDS, S::SIZE_BYTES, 9600, 100},     {S::SIZE_FRAMES, S::SIZE_BYTES, 40, 10},
        {S::SIZE_SAMPLES, S::SIZE_BYTES, 41, 10},             {static_cast<S>(7), S::SIZE_BYTES, 40, 0},
        {S::SIZE_BYTES, static_cast<S>(-1), 40, 0},           {static_cast<S>(9), static_cast<S>(9), 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_EQ(music->ConvertSizeType(c.to, c.value, c.from), c.expected);
    }
}

TEST_F(FormatTest, ResultsSaturateAndAnEmptyFormatGivesZero) {
    // The argument is taken as signed: 0xFFFFFFFF is -1 and gives 0; products beyond 32 bits give
    // the largest value.
    ref<IOrvSoundHalAudioFormat> gadp = Make(F::ENCODING_GADP, 32000, 2, 4);
    EXPECT_EQ(gadp->FramesToBytes(0xFFFFFFFFu), 0u);
    // The largest positive argument times 16 bytes does not fit in 32 bits, so the result stops at
    // 0xFFFFFFFF instead of wrapping.
    EXPECT_EQ(gadp->FramesToBytes(0x7FFFFFFFu), 0xFFFFFFFFu);

    // A new format (encoding unknown, every field 0) and one with zero rate and channels divide
    // by nothing.
    ref<IOrvSoundHalAudioFormat> empty = orvSoundHalAudioFormatCreate(kId);
    // Known encoding and bits, but no channels, so its frame has 0 bytes; with the rate also 0,
    // both divisors of the conversions are missing.
    ref<IOrvSoundHalAudioFormat> zero = Make(F::ENCODING_PCMB, 0, 0, 16);
    for (IOrvSoundHalAudioFormat* f : {empty.Get(), zero.Get()}) {
        // Nothing, an ordinary amount, and the value that counts as -1 when taken as signed.
        for (unsigned int n : {0u, 1000u, 0xFFFFFFFFu}) {
            EXPECT_EQ(f->SamplesToBytes(n), 0u);
            EXPECT_EQ(f->BytesToSamples(n), 0u);
            EXPECT_EQ(f->BytesToFrames(n), 0u);
            EXPECT_EQ(f->FramesToBytes(n), 0u);
            EXPECT_EQ(f->SamplesToMilliseconds(n), 0u);
            EXPECT_EQ(f->MillisecondsToSamples(n), 0u);
            EXPECT_EQ(f->BytesToMilliseconds(n), 0u);
            EXPECT_EQ(f->MillisecondsToBytes(n), 0u);
            EXPECT_EQ(f->FramesToMilliseconds(n), 0u);
            EXPECT_EQ(f->MillisecondsToFrames(n), 0u);
        }
        // The resolution divides by the channels, which are 0 in both formats.
        EXPECT_EQ(f->GetBitResolution(), 0u);
        EXPECT_EQ(f->GetTransferMultipleInFrames(), 0u);
    }
    EXPECT_EQ(empty->GetEncoding(), F::ENCODING_UNKNOWN);
    // Asked of the empty format only, since these two depend on the samples per frame and not on
    // the rate or the channels.
    EXPECT_EQ(empty->SamplesToFrames(5), 0u);
    EXPECT_EQ(empty->FramesToSamples(5), 0u);
}

TEST_F(FormatTest, MatchesComparesEverythingButTheCustomInformation) {
    ref<IOrvSoundHalAudioFormatGcn> info = orvSoundHalAudioFormatGcnCreate(kId);
    ref<IOrvSoundHalAudioFormat> a = Make(F::ENCODING_PCMB, 24000, 2, 16);
    ref<IOrvSoundHalAudioFormat> b = orvSoundHalAudioFormatCreate(kId);
    b->Initialize(F::ENCODING_PCMB, info, 24000, 2, 16);
    // Checked both ways, since only one side carries custom information and neither order may
    // notice it.
    EXPECT_TRUE(a->Matches(b));
    EXPECT_TRUE(b->Matches(a));
    // The getter returns the base interface, so the pointer is cast to that same base before
    // comparing.
    EXPECT_EQ(b->GetCustomEncodingInfo(), static_cast<IRefCount*>(info.Get()));
    // From here each format differs from `a` in a single property: rate, encoding, channels, then
    // bits. Each alone must break the match, and null matches nothing.
    EXPECT_FALSE(a->Matches(Make(F::ENCODING_PCMB, 22050, 2, 16)));
    EXPECT_FALSE(a->Matches(Make(F::ENCODING_PCM, 24000, 2, 16)));
    EXPECT_FALSE(a->Matches(Make(F::ENCODING_PCMB, 24000, 1, 16)));
    EXPECT_FALSE(a->Matches(Make(F::ENCODING_PCMB, 24000, 2, 8)));
    EXPECT_FALSE(a->Matches(nullptr));

    // Initialising again replaces the custom information, releasing the old one.
    b->Initialize(F::ENCODING_PCMB, nullptr, 24000, 2, 16);
    EXPECT_EQ(b->GetCustomEncodingInfo(), nullptr);
}

TEST_F(FormatTest, AdpcmInformationIsCopiedPerChannel) {
    orvSoundHalAdpcmInfoGcn records[2] = {};
    // The values differ between the channels and include negative ones, -8 to 7 against 100 to
    // 115, so swapped records or a lost sign would be seen.
    for (int i = 0; i < 16; ++i) {
        records[0].coefficients[i] = static_cast<int16_t>(i - 8);
        records[1].coefficients[i] = static_cast<int16_t>(100 + i);
    }
    records[1].loopHistory2 = -5;

    ref<IOrvSoundHalAudioFormat> format = orvSoundHalAudioFormatCreate(kId);
    ref<IOrvSoundHalAudioFormatGcn> info = orvSoundHalAudioFormatGcnCreate(kId);
    // The format is filled first because the information takes the channel count and the encoding
    // from it. The format also holds the information, and the fixture's object count shows that
    // the pair still goes away.
    format->Initialize(F::ENCODING_GADP, info, 32000, 2, 4);
    info->Initialize(records, format);
    records[0].coefficients[0] = 999;  // a private copy
    ASSERT_NE(info->GetAdpcmInfo(1), nullptr);
    EXPECT_EQ(info->GetAdpcmInfo(0)->coefficients[0], -8);
    EXPECT_EQ(info->GetAdpcmInfo(1)->coefficients[15], 115);
    EXPECT_EQ(info->GetAdpcmInfo(1)->loopHistory2, -5);
    EXPECT_EQ(info->GetAdpcmInfo(2), nullptr);

    // Logical units are nibbles for GADP (16 per 8-byte frame of 14 samples), samples otherwise.
    EXPECT_EQ(info->LogicalUnitsToSamples(32), 28u);
    EXPECT_EQ(info->SamplesToLogicalUnits(28), 32u);
    EXPECT_EQ(info->SamplesToLogicalUnits(27), 16u);
    ref<IOrvSoundHalAudioFormat> pcm = Make(F::ENCODING_PCMB, 32000, 1, 16);
    ref<IOrvSoundHalAudioFormatGcn> plain = orvSoundHalAudioFormatGcnCreate(kId);
    // Without ADPCM data there are no records to copy: null is accepted, and asking for channel 0
    // gives null too.
    plain->Initialize(nullptr, pcm);
    EXPECT_EQ(plain->LogicalUnitsToSamples(32), 32u);
    EXPECT_EQ(plain->SamplesToLogicalUnits(27), 27u);
    EXPECT_EQ(plain->GetAdpcmInfo(0), nullptr);
}

TEST(SoundMath, VolumesAndSaturatingConversions) {
    EXPECT_FLOAT_EQ(orvSoundVolumeAnalogToAmplitude(0.5f), 0.25f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in;
        // The amplitude is scaled by 0x7FFF and truncated: 0.25 x 32,767 = 8191.75 gives 8191.
        // Values above 1 stop at 0x7FFF, NaN gives 0, and a negative volume keeps its sign.
        int hardware;
    } volumes[] = {{1.0f, 0x7FFF}, {0.25f, 8191}, {0.0f, 0}, {2.0f, 0x7FFF}, {1e20f, 0x7FFF},
                   {-1.0f, -32767}, {nan, 0}, {inf, 0x7FFF}};
    for (const Case& c : volumes) EXPECT_EQ(orvSoundVolumeAnalogToHardwareGcn(c.in), c.hardware) << c.in;

    // In C++ converting NaN or an out-of-range float to an integer is undefined, so these cases
    // must be caught before the cast. 5e9 is above 4,294,967,295 and gives that maximum.
    EXPECT_EQ(orvSoundFloatToUnsigned(nan), 0u);
    EXPECT_EQ(orvSoundFloatToUnsigned(-3.5f), 0u);
    EXPECT_EQ(orvSoundFloatToUnsigned(3.9f), 3u);
    EXPECT_EQ(orvSoundFloatToUnsigned(5e9f), 0xFFFFFFFFu);
    EXPECT_EQ(orvSoundFloatToInt(nan), 0);
    // Truncates towards zero, so -3.9 gives -3 and not -4.
    EXPECT_EQ(orvSoundFloatToInt(-3.9f), -3);
    EXPECT_EQ(orvSoundFloatToInt(3e9f), std::numeric_limits<int>::max());
    EXPECT_EQ(orvSoundFloatToInt(-inf), std::numeric_limits<int>::min());
}
