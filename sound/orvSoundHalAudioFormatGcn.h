// The DSP ADPCM decoder state of each channel, attached to an audio format as its custom
// encoding information.
#pragma once
#include <cstdint>

#include "orvSoundHalAudioFormat.h"

// One channel's decoder parameters (46 bytes); the first 40 are the state a hardware voice takes.
struct orvSoundHalAdpcmInfoGcn {
    int16_t coefficients[16];  // 8 predictor pairs
    uint16_t gain;
    uint16_t predictorScale;  // of the first frame
    int16_t history1;
    int16_t history2;
    uint16_t loopPredictorScale;
    int16_t loopHistory1;
    int16_t loopHistory2;
};
static_assert(sizeof(orvSoundHalAdpcmInfoGcn) == 46);

class IOrvSoundHalAudioFormatGcn : public IRefCount {
public:
    // Keeps the format (no reference) and, when info is not null, a private copy of one record
    // per channel of the format.
    virtual void Initialize(orvSoundHalAdpcmInfoGcn* infoPerChannel, IOrvSoundHalAudioFormat* format) = 0;
    // Hardware addresses to samples and back: for GADP every 16 nibbles (one 8-byte frame) hold
    // 14 samples; for the other encodings the units are samples.
    virtual unsigned int LogicalUnitsToSamples(unsigned int units) = 0;
    virtual unsigned int SamplesToLogicalUnits(unsigned int samples) = 0;
    // The channel's record; null when there is none for that channel.
    virtual orvSoundHalAdpcmInfoGcn* GetAdpcmInfo(unsigned int channel) = 0;
};

class orvSoundHalAudioFormatGcn final : public IOrvSoundHalAudioFormatGcn, public orvSoundObject {
public:
    ORV_IMPLEMENT_REFCOUNT
    ~orvSoundHalAudioFormatGcn() override;

    void Initialize(orvSoundHalAdpcmInfoGcn* infoPerChannel, IOrvSoundHalAudioFormat* format) override;
    unsigned int LogicalUnitsToSamples(unsigned int units) override;
    unsigned int SamplesToLogicalUnits(unsigned int samples) override;
    orvSoundHalAdpcmInfoGcn* GetAdpcmInfo(unsigned int channel) override;

private:
    bool IsAdpcm() const;

    orvSoundHalAdpcmInfoGcn* m_pAdpcmInfo = nullptr;  // a block of this object's allocator
    unsigned int m_InfoCount = 0;
    IOrvSoundHalAudioFormat* m_pFormat = nullptr;  // not counted: the format holds this object
};

IOrvSoundHalAudioFormatGcn* orvSoundHalAudioFormatGcnCreate(int allocator);
