/*
 * Plays a buffer held in audio RAM on one or two hardware voices, one for each channel. Settings,
 * Play and Stop record the wanted state in fields and mark it in m_DirtyFlags; Update, run for
 * every linked object by UpdateAll, then carries the marks out with interrupts off and reads the
 * playback position back. Hardware voices are taken in the update after Play and given back in the
 * one after Stop, a change of buffer, the end of the data or a drop by the hardware layer. The
 * functions ending in _Di count on the caller having interrupts off. The voices share one silent
 * buffer, made by Initialize, as the place to go after data that does not loop.
 */
#include "orvSoundVoiceGcn.h"

#include <cmath>
#include <cstring>

#include "orvDebug.h"
#include "orvMemory.h"
#include "orvMemorySpace.h"
#include "orvSoundHalAudioFormatGcn.h"
#include "orvSoundHalMemoryRegion.h"
#include "orvSoundHalSystem.h"
#include "orvSoundMath.h"
#include "os.h"

// Divisor of every pitch ratio: a 16000 Hz format at pitch 1 gives 16000 / 32000 = 0.5.
float orvSoundVoiceGcn::s_HardwarePlaybackRate = 32000.0f;
float orvSoundVoiceGcn::s_MasterAuxGains[2] = {0.0f, 0.0f};
ref<IOrvMemoryObject> orvSoundVoiceGcn::s_xIOrvMemoryObject_SilentBuffer;

namespace {

constexpr int kSilentStagingAllocator = 1;

using F = IOrvSoundHalAudioFormat;

// Interrupts off for the life of the object.
class InterruptsDisabled {
public:
    // The earlier state is kept, not assumed, so a guard made while interrupts are already off
    // leaves them off when it ends.
    InterruptsDisabled() : m_WasEnabled(hostOsDisableInterrupts()) {}
    ~InterruptsDisabled() { hostOsRestoreInterrupts(m_WasEnabled); }
    // A copy would restore the interrupt state a second time, possibly while another guard still
    // needs it off.
    InterruptsDisabled(const InterruptsDisabled&) = delete;
    InterruptsDisabled& operator=(const InterruptsDisabled&) = delete;

private:
    bool m_WasEnabled;
};

float Amplitude(float v) { return orvSoundVolumeAnalogToAmplitude(v); }

// The hardware level of an amplitude; a negative one is silence.
int Hw(float a) {
    int v = orvSoundVolumeAnalogToHardwareGcn(a);
    return v < 0 ? 0 : v;
}

float Root(float v) { return v > 0.0f ? std::sqrt(v) : 0.0f; }

uint32_t AramAddress(IOrvMemoryObject* memory) {
    return memory ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory->GetMemoryAddress())) : 0u;
}

// The encodings the hardware voices play: PCM and PCMB of 8 or 16 bits, and the DSP's ADPCM.
bool Playable(IOrvSoundHalAudioFormat* format) {
    switch (format->GetEncoding()) {
    case F::ENCODING_PCM:
    case F::ENCODING_PCMB:
        // The width is checked here because SetVoicePosition_Di takes every PCM width other than 8
        // for 16 bits.
        return format->GetBitResolution() == 8 || format->GetBitResolution() == 16;
    case F::ENCODING_GADP:
        return true;
    default:
        return false;
    }
}

// One hardware voice's levels, in ints until they are written.
struct Levels {
    // Ints leave room for the sums of the mono mixdown: 40000 + 40000 would not fit in 16 bits.
    // Levels that are not set stay 0, so a voice is silent in them.
    int left = 0, right = 0, surround = 0;
    int auxALeft = 0, auxARight = 0, auxASurround = 0;
    int auxBLeft = 0, auxBRight = 0, auxBSurround = 0;

    HostAxVoiceMix ToMix() const {
        // Limits to 0..65535. A plain cast would wrap, turning 70000 into the much quieter 4464.
        auto u = [](int v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); };
        // The values are matched to the mix's fields by position, so this order has to follow that
        // of HostAxVoiceMix.
        return {u(left),     u(right),     u(surround),     u(auxALeft),     u(auxARight),
                u(auxASurround), u(auxBLeft), u(auxBRight), u(auxBSurround)};
    }
};

}  // namespace

IOrvSoundHalVoice* orvSoundHalVoiceCreate(int allocator) {
    return orvSoundObjectCreate<orvSoundVoiceGcn>("orvSoundVoiceGcn", allocator);
}

orvSoundVoiceGcn::~orvSoundVoiceGcn() {
    // Stop only leaves a mark; the Update after it frees the hardware voices.
    Stop();
    Update();
    // No hardware voice may outlive the object: its user context is this pointer, which
    // AXVoiceDropCallback would then use after the object is gone.
    if (HaveVoices_Di()) {
        InterruptsDisabled off;
        FreeVoices_Di();
    }
    if (m_xPositionalGroup) m_xPositionalGroup->RemovePositionalEntity(this);
    m_xBuffer = nullptr;
    m_xPositionalGroup = nullptr;
}

// ---- module ----

void orvSoundVoiceGcn::Initialize() {
    // Lets go of an earlier silent buffer, so Initialize can be called again.
    Terminate();
    orvSoundHalMemoryRegion* root = orvSoundHalMemoryRegion::GetRootRegion();
    if (!root) return;
    IOrvMemoryObject* silent = nullptr;
    root->CreateMemoryObject(&silent, kSilentBufferBytes, "orvSoundHalSystem - Silent Buffer");
    if (!silent) {
        rDebugString_Implementation("orvSoundVoiceGcn::Initialize: no room for the silent buffer\n");
        return;
    }
    // The static reference is taken before the creation's own is released; it keeps the object
    // alive for the use of `silent` further down.
    s_xIOrvMemoryObject_SilentBuffer = silent;
    silent->Release();

    // Audio RAM cannot be cleared by memset, so zeros are prepared in main memory and copied over.
    // The alignment suits the DMA, which works in blocks of 32 bytes.
    void* zeros = orvMemoryAllocAligned(kSilentStagingAllocator, kSilentBufferBytes, 32);
    if (!zeros) {
        rDebugString_Implementation("orvSoundVoiceGcn::Initialize: the silent buffer could not be cleared\n");
        return;
    }
    std::memset(zeros, 0, kSilentBufferBytes);
    ref<IOrvMemorySpaceCopyRequest> copy = orvMemorySpaceCopyAsync(silent->GetMemoryAddress(), orvMemorySpace_Aram,
                                                                  zeros, orvMemorySpace_Main, kSilentBufferBytes);
    // The copy completes at a delivery point: yielding is one.
    if (copy) {
        while (!copy->IsDone()) hostOsYieldThread();
    } else {
        rDebugString_Implementation("orvSoundVoiceGcn::Initialize: the silent buffer could not be cleared\n");
    }
    // The request is dropped before the memory it read from is freed. At this point the copy is
    // done or was never started.
    copy = nullptr;
    orvMemoryFreeAligned(kSilentStagingAllocator, zeros);
}

void orvSoundVoiceGcn::Terminate() { s_xIOrvMemoryObject_SilentBuffer = nullptr; }

void orvSoundVoiceGcn::UpdateAll() {
    // The next object is read after Update returns, so Update must not destroy the object it runs
    // on.
    for (orvSoundVoiceGcn* v = GetLinkedClassHead(); v; v = v->GetLinkedClassNext()) v->Update();
}

void orvSoundVoiceGcn::SetMasterAuxGain(unsigned int aux, float gain) {
    if (aux >= 2 || s_MasterAuxGains[aux] == gain) return;
    s_MasterAuxGains[aux] = gain;
    for (orvSoundVoiceGcn* v = GetLinkedClassHead(); v; v = v->GetLinkedClassNext())
        if (!v->m_xPositionalGroup) v->m_DirtyFlags |= DIRTY_MIX;
}

void orvSoundVoiceGcn::OnOutputModeChanged() {
    // SetVoiceVolumes_Di reads the output mode only when it runs, so each voice needs the mark to
    // have its levels worked out again.
    for (orvSoundVoiceGcn* v = GetLinkedClassHead(); v; v = v->GetLinkedClassNext()) v->m_DirtyFlags |= DIRTY_MIX;
}

void orvSoundVoiceGcn::OnAuxEffectChanged() {
    // An aux bus without an effect gets no send, so adding or removing an effect changes the
    // levels.
    for (orvSoundVoiceGcn* v = GetLinkedClassHead(); v; v = v->GetLinkedClassNext()) v->m_DirtyFlags |= DIRTY_MIX;
}

// At interrupt time (on the host inside an acquisition or at a delivery point): the voice only
// forgets the hardware voice and drops every pending change.
void orvSoundVoiceGcn::AXVoiceDropCallback(HostAxVoice* voice) {
    auto* self = static_cast<orvSoundVoiceGcn*>(hostAxGetVoiceUserContext(voice));
    if (!self) return;
    for (HostAxVoice*& slot : self->m_pVoices)
        if (slot == voice) slot = nullptr;
    // An assignment, not an OR: the next Update sees the drop alone and treats the voice as
    // stopped. If one of a stereo pair is dropped, the other stays in its slot until that Update
    // frees it.
    self->m_DirtyFlags = DIRTY_DROPPED;
}

uint32_t orvSoundVoiceGcn::AxPriority(unsigned int priority) {
    // Above 10 the mapping would pass the hardware's 31.
    if (priority > kMaxPriority) priority = kMaxPriority;
    // Maps 0..10 to 1..31: 0 gives 1, 3 gives 90 / 10 + 1 = 10, and 10 gives 31. Multiplying first
    // matters, as 3 / 10 would be cut to 0.
    return priority * 30 / 10 + 1;
}

// ---- settings ----

void orvSoundVoiceGcn::SetPriority(unsigned int priority) {
    if (priority == m_Priority) return;
    m_Priority = priority;
    // Without hardware voices the mark has no effect and is cleared, but nothing is lost:
    // CaptureVoices_Di reads m_Priority at the next start.
    m_DirtyFlags |= DIRTY_PRIORITY;
}

void orvSoundVoiceGcn::SetBuffer(IOrvSoundHalBuffer* buffer) {
    // Playback does not carry over to the new buffer: Play has to be called again and starts at
    // position 0.
    Stop();
    m_DirtyFlags |= DIRTY_BUFFER;
    m_PlaybackPosition = 0;
    // Only the console's buffers have a place in audio RAM; another class counts as none.
    m_xBuffer = dynamic_cast<orvSoundBufferGcn*>(buffer);
}

void orvSoundVoiceGcn::Play() {
    // Playing twice does not restart the sound, and without a buffer the call does nothing.
    if (m_Playing || !m_xBuffer) return;
    m_Playing = true;
    // Newly acquired hardware voices know nothing of this object's settings, so address, ratio and
    // levels are all marked for writing. Playback begins at m_PlaybackPosition, which Stop does
    // not reset.
    m_DirtyFlags |= DIRTY_START_STOP | DIRTY_POSITION | DIRTY_PITCH | DIRTY_MIX;
}

void orvSoundVoiceGcn::Stop() {
    if (!m_Playing) return;
    m_Playing = false;
    // The hardware voices run on until the next Update.
    m_DirtyFlags |= DIRTY_START_STOP;
}

void orvSoundVoiceGcn::SetPlaybackPositionInSamples(unsigned int position) {
    // There is no test for an equal value as in the other setters: the field holds what the last
    // Update read, and the voice has moved on since, so even the same number can be a real seek.
    m_PlaybackPosition = position;
    m_DirtyFlags |= DIRTY_POSITION;
}

void orvSoundVoiceGcn::SetVolume(float volume) {
    if (volume == m_Volume) return;
    m_Volume = volume;
    m_DirtyFlags |= DIRTY_MIX;
}

void orvSoundVoiceGcn::SetTrim(float trim) {
    if (trim == m_Trim) return;
    m_Trim = trim;
    m_DirtyFlags |= DIRTY_MIX;
}

void orvSoundVoiceGcn::SetMuted(bool muted) {
    if (muted == m_Muted) return;
    m_Muted = muted;
    m_DirtyFlags |= DIRTY_MIX;
}

void orvSoundVoiceGcn::SetPan(float pan) {
    if (pan == m_Pan) return;
    m_Pan = pan;
    m_DirtyFlags |= DIRTY_MIX;
}

void orvSoundVoiceGcn::SetPitch(float pitch) {
    if (pitch == m_Pitch) return;
    m_Pitch = pitch;
    m_DirtyFlags |= DIRTY_PITCH;
}

void orvSoundVoiceGcn::SetAuxMode(unsigned int aux, orvSoundAuxMode mode) {
    // In a positional group the group's information decides the sends, so the voice's own modes
    // and gains cannot be changed; those set earlier apply again once it leaves the group.
    if (aux >= 2 || m_xPositionalGroup || m_AuxModes[aux] == mode) return;
    m_AuxModes[aux] = mode;
    m_DirtyFlags |= DIRTY_MIX;
}

orvSoundAuxMode orvSoundVoiceGcn::GetAuxMode(unsigned int aux) {
    return aux < 2 ? m_AuxModes[aux] : orvSoundAuxMode_None;
}

void orvSoundVoiceGcn::SetAuxGain(unsigned int aux, float gain) {
    if (aux >= 2 || m_xPositionalGroup || m_AuxGains[aux] == gain) return;
    m_AuxGains[aux] = gain;
    m_DirtyFlags |= DIRTY_MIX;
}

float orvSoundVoiceGcn::GetAuxGain(unsigned int aux) { return aux < 2 ? m_AuxGains[aux] : 0.0f; }

void orvSoundVoiceGcn::SetPositionalGroup(IOrvSoundHalPositionalGroup* group) {
    if (group == m_xPositionalGroup.Get()) return;
    // The old group is told before the assignment below, which may release the last reference to
    // it.
    if (m_xPositionalGroup) m_xPositionalGroup->RemovePositionalEntity(this);
    m_xPositionalGroup = group;
    if (group) group->AddPositionalEntity(this);
    // The levels and the ratio both take factors from the group.
    m_DirtyFlags |= DIRTY_MIX | DIRTY_PITCH;
}

// ---- update ----

unsigned int orvSoundVoiceGcn::Channels() {
    IOrvSoundHalAudioFormat* format = m_xBuffer ? m_xBuffer->GetFormat() : nullptr;
    return format ? format->GetNumberOfChannels() : 0;
}

void orvSoundVoiceGcn::Update() {
    InterruptsDisabled off;
    // Read with interrupts already off, so a drop interrupt cannot fall between this read and the
    // clearing of the flags below.
    const uint32_t flags = m_DirtyFlags;
    if (flags & DIRTY_DROPPED) {
        m_Playing = false;
        // Gives back the other voice of a stereo pair when only one was dropped.
        FreeVoices_Di();
    } else if (flags) {
        if ((flags & DIRTY_BUFFER) && HaveVoices_Di()) FreeVoices_Di();
        if (flags & DIRTY_START_STOP) {
            // Starting and stopping both begin from no hardware voices, so a Stop and a Play
            // between two updates end in a fresh start.
            FreeVoices_Di();
            // A failed start is not tried again: the voice counts as stopped until the next Play.
            if (m_Playing && !CaptureVoices_Di()) m_Playing = false;
        }
        // The voices are set running last, after address, ratio and levels are written; otherwise
        // they could sound with unset values.
        if (HaveVoices_Di()) {
            if (flags & DIRTY_POSITION) SetVoicePosition_Di();
            if (flags & DIRTY_PITCH) SetVoicePitch_Di();
            if (flags & DIRTY_MIX) SetVoiceVolumes_Di();
            if (flags & DIRTY_PRIORITY)
                for (HostAxVoice* v : m_pVoices)
                    if (v) hostAxSetVoicePriority(v, AxPriority(m_Priority));
            if (flags & DIRTY_START_STOP) StartVoices_Di();
        }
    }
    // Cleared even when no hardware voice took the changes, since the values stay in their fields
    // and Play marks what a start needs. It comes before the position check below, whose Stop
    // leaves a mark for the next update.
    m_DirtyFlags = 0;

    // Follow the position: below the buffer's start the voice is on the silent buffer, past its
    // end.
    if (m_pVoices[0] && m_xBuffer) {
        // Only the first channel's voice is followed, for stereo too.
        uint32_t address = hostAxGetVoiceCurrentAddress(m_pVoices[0]);
        uint32_t start = m_xBuffer->GetAramSampleStartInLogicalUnits(0, 0);
        // This test counts on the silent buffer lying lower in audio RAM than the sound buffer.
        // The position is then held at the last sample: 448 samples give 447.
        if (address < start) {
            m_PlaybackPosition = m_xBuffer->GetFormat()->FramesToSamples(m_xBuffer->GetSizeInFrames()) - 1;
        } else {
            m_PlaybackPosition = address - start;
        }
        if (!AreVoicesPlaying_Di()) Stop();  // the next update frees the hardware voices
    }
}

bool orvSoundVoiceGcn::CaptureVoices_Di() {
    unsigned int channels = Channels();
    // Two hardware voices at most; data the voices cannot play is not started.
    if (channels == 0 || channels > 2 || !Playable(m_xBuffer->GetFormat())) return false;
    for (unsigned int k = 0; k < channels; ++k) {
        m_pVoices[k] = hostAxAcquireVoice(AxPriority(m_Priority), AXVoiceDropCallback, this);
        // All channels or none: if the second voice of a stereo pair is refused, the first is
        // given back.
        if (!m_pVoices[k]) {
            FreeVoices_Di();
            return false;
        }
    }
    // The pitch step of the same update replaces this first ratio.
    IOrvSoundHalAudioFormat* format = m_xBuffer->GetFormat();
    float ratio = m_Pitch * static_cast<float>(format->GetSampleRate()) / s_HardwarePlaybackRate;
    // The ratio becomes a whole part in the upper 16 bits and a fraction in the lower: a ratio of
    // 2 gives 131070, split into 1 and 65534.
    uint32_t fixed = orvSoundFloatToUnsigned(65535.0f * ratio);
    HostAxVoiceSrc src = {static_cast<uint16_t>(fixed >> 16), static_cast<uint16_t>(fixed), 0};
    HostAxVoiceVe ve = {0x7FFF, 0};
    for (unsigned int k = 0; k < channels; ++k) {
        hostAxSetVoiceSrcType(m_pVoices[k], HOST_AX_SRC_TYPE_LINEAR);
        hostAxSetVoiceSrc(m_pVoices[k], &src);
        hostAxSetVoiceVe(m_pVoices[k], &ve);
    }
    return true;
}

void orvSoundVoiceGcn::StartVoices_Di() {
    for (HostAxVoice* v : m_pVoices)
        if (v) hostAxSetVoiceState(v, HOST_AX_VOICE_RUN);
}

void orvSoundVoiceGcn::FreeVoices_Di() {
    for (HostAxVoice*& v : m_pVoices) {
        if (!v) continue;
        hostAxSetVoiceState(v, HOST_AX_VOICE_STOP);
        hostAxFreeVoice(v);
        // The emptied slot makes HaveVoices_Di false and keeps a later call from freeing the voice
        // twice.
        v = nullptr;
    }
}

bool orvSoundVoiceGcn::AreVoicesPlaying_Di() {
    return m_pVoices[0] && hostAxGetVoiceState(m_pVoices[0]) == HOST_AX_VOICE_RUN;
}

void orvSoundVoiceGcn::SetVoicePosition_Di() {
    IOrvSoundHalAudioFormat* format = m_xBuffer->GetFormat();
    const bool adpcm = format->GetEncoding() == F::ENCODING_GADP;
    const unsigned int bits = format->GetBitResolution();
    const uint16_t code = adpcm ? HOST_AX_FORMAT_ADPCM : bits == 8 ? HOST_AX_FORMAT_PCM8 : HOST_AX_FORMAT_PCM16;
    uint32_t silent = AramAddress(s_xIOrvMemoryObject_SilentBuffer);
    // Turns the byte address into the units the voice counts in: 4-bit nibbles for ADPCM, where 2
    // more skip the frame's header byte, bytes for 8 bits and 16-bit words for 16 bits. Byte
    // address 0x4000 becomes 0x8002, 0x4000 or 0x2000.
    silent = adpcm ? silent * 2 + 2 : orvSoundDivide(silent, bits / 8);
    auto* info = dynamic_cast<IOrvSoundHalAudioFormatGcn*>(format->GetCustomEncodingInfo());

    for (unsigned int k = 0; k < 2; ++k) {
        if (!m_pVoices[k]) continue;
        uint32_t current = m_xBuffer->GetAramSampleStartInLogicalUnits(k, m_PlaybackPosition);
        uint32_t end = m_xBuffer->GetAramSampleEndInLogicalUnits(k);
        bool looping = m_xBuffer->IsLooping();
        // Looping data returns to its own channel's start. Other data goes on to the silent
        // buffer, so the voice does not run into whatever lies behind it in audio RAM.
        uint32_t loop = looping ? m_xBuffer->GetAramSampleStartInLogicalUnits(k, 0) : silent;
        // The hardware takes each 32-bit address as two halves, high first: 0x12345 is passed as
        // 0x1 and 0x2345.
        HostAxVoiceAddr addr = {static_cast<uint16_t>(looping ? 1 : 0),
                                code,
                                static_cast<uint16_t>(loop >> 16),
                                static_cast<uint16_t>(loop),
                                static_cast<uint16_t>(end >> 16),
                                static_cast<uint16_t>(end),
                                static_cast<uint16_t>(current >> 16),
                                static_cast<uint16_t>(current)};
        hostAxSetVoiceAddr(m_pVoices[k], &addr);
        if (adpcm) {
            // Without decoder parameters the channel decodes from a zero state.
            HostAxVoiceAdpcm state{};
            if (orvSoundHalAdpcmInfoGcn* record = info ? info->GetAdpcmInfo(k) : nullptr) {
                std::memcpy(state.coefficients, record->coefficients, sizeof state.coefficients);
                state.gain = record->gain;
                state.predictorScale = record->predictorScale;
                state.history1 = record->history1;
                state.history2 = record->history2;
            }
            hostAxSetVoiceAdpcm(m_pVoices[k], &state);
        }
    }
}

float orvSoundVoiceGcn::Ratio() {
    IOrvSoundHalAudioFormat* format = m_xBuffer->GetFormat();
    float pitch = m_Pitch;
    if (m_xPositionalGroup) pitch *= m_xPositionalGroup->GetPositionalInformation()->pitchFactor;
    // For example 48000 Hz at pitch 0.5 without a group gives 0.5 * 48000 / 32000 = 0.75 source
    // samples for each output sample.
    return pitch * static_cast<float>(format->GetSampleRate()) / s_HardwarePlaybackRate;
}

void orvSoundVoiceGcn::SetVoicePitch_Di() {
    float ratio = Ratio();
    if (m_Pitch > 4.0f) ratio = 4.0f;
    if (m_Pitch < 0.0f) ratio = 0.0f;
    for (HostAxVoice* v : m_pVoices)
        if (v) hostAxSetVoiceSrcRatio(v, ratio);
}

void orvSoundVoiceGcn::SetVoiceVolumes_Di() {
    if (!m_pVoices[0]) return;
    orvSoundHalSystem* system = orvSoundHalSystem::s_pTheSoundSystem;
    const orvSoundOutputMode mode = system ? system->GetOutputMode() : orvSoundOutputMode_Stereo;
    const bool mono = mode == orvSoundOutputMode_Mono;
    const bool surround = mode == orvSoundOutputMode_Surround;
    const float M = m_Muted ? 0.0f : 1.0f;
    // Muting acts through the trim, which is part of every level below. The volume would not do,
    // as pre-volume sends leave it out.
    const float T = Amplitude(m_Trim * M);
    const float V = Amplitude(m_Volume);

    // F is the front share and S the surround share. E1 lowers the direct left and right and the
    // group's send, E2 the direct sound alone. The starting values let a voice without a group use
    // the same formulas.
    float F = 1.0f, S = 0.0f, E1 = 1.0f, E2 = 1.0f, L, R;
    const orvSoundHalPositionalInformation* g =
        m_xPositionalGroup ? m_xPositionalGroup->GetPositionalInformation() : nullptr;
    if (!g) {
        if (m_Pan >= 0.0f) {
            // Only the side turned away from gets quieter: a pan of 0.75 gives a left of
            // sqrt(0.25) = 0.5 and leaves the right at 1. At 0 both sides are full.
            L = Root(1.0f - m_Pan);
            R = 1.0f;
        } else {
            L = 1.0f;
            R = Root(1.0f + m_Pan);
        }
    } else {
        F = Root(g->volumeFactor);
        // Here the squares of left and right add up to 1, so the power stays even across the pan:
        // a factor of 0 gives about 0.707 on both sides, and -1 gives 1 and 0.
        L = Root(0.5f - 0.5f * g->panFactor);
        R = Root(0.5f + 0.5f * g->panFactor);
        E1 = 1.0f - g->attenuationBoth;
        E2 = 1.0f - g->attenuationDirect;
        if (surround) {
            float w = (1.0f + g->frontBackFactor) / 2.0f;
            // S has to be worked out before F is overwritten. With F = 0.8 and a front-back factor
            // of 0.5, w is 0.75, S becomes 0.2 and F 0.6.
            S = (1.0f - w) * F;
            F = w * F;
        }
    }

    const bool stereo = Channels() == 2;
    Levels m[2];
    // Direct sound.
    if (!stereo) {
        m[0].left = Hw(E1 * E2 * F * L * T * V);
        m[0].right = Hw(E1 * E2 * F * R * T * V);
        if (surround) m[0].surround = Hw(E1 * E2 * S * T * V);
    } else {
        // The first voice carries the left channel and the second the right. Each keeps 0 for the
        // opposite side, so the pan works as a balance between the channels.
        m[0].left = Hw(E1 * E2 * F * L * T * V);
        m[1].right = Hw(E1 * E2 * F * R * T * V);
        if (surround) m[0].surround = m[1].surround = Hw(S * T * V);
    }

    // Aux sends: a send's left, right and surround levels onto bus A or B.
    auto send = [&](bool busB, int left, int right, int around) {
        Levels& first = m[0];
        // For one channel both names mean the same voice, which then takes the left and the right
        // level.
        Levels& second = stereo ? m[1] : m[0];
        (busB ? first.auxBLeft : first.auxALeft) = left;
        (busB ? second.auxBRight : second.auxARight) = right;
        (busB ? first.auxBSurround : first.auxASurround) = around;
        if (stereo) (busB ? second.auxBSurround : second.auxASurround) = around;
    };
    if (g) {
        if (g->auxSend == 0 || g->auxSend == 1) {
            float a = Amplitude(E1 * s_MasterAuxGains[g->auxSend]);
            send(false, Hw(F * L * T * V * a), Hw(F * R * T * V * a), Hw(S * T * V * a));
        }
    } else {
        const unsigned int sends = system ? system->GetNumAuxSends() : 0;
        for (unsigned int aux = 0; aux < 2; ++aux) {
            // Without a system `sends` is 0, so the first test ends the round before `system` is
            // used.
            if (sends <= aux || !system->GetAuxEffect(aux)) continue;
            float a = Amplitude(s_MasterAuxGains[aux] * m_AuxGains[aux]);
            switch (m_AuxModes[aux]) {
            case orvSoundAuxMode_PreVolume:
                // V is left out, so lowering the volume fades the direct sound while the send
                // stays as loud.
                send(aux == 1, Hw(F * L * T * a), Hw(F * R * T * a), Hw(S * T * a));
                break;
            case orvSoundAuxMode_PostVolume:
            case orvSoundAuxMode_PostVolume2:
                send(aux == 1, Hw(F * L * T * V * a), Hw(F * R * T * V * a), Hw(S * T * V * a));
                break;
            default:
                break;
            }
        }
    }

    // Mono output: each voice plays the same in both speakers.
    if (mono) {
        if (!stereo) {
            Levels& v = m[0];
            // The average goes to both sides: 1000 and 600 become 800 and 800.
            v.left = v.right = (v.left + v.right) / 2;
            v.auxALeft = v.auxARight = (v.auxALeft + v.auxARight) / 2;
            v.auxBLeft = v.auxBRight = (v.auxBLeft + v.auxBRight) / 2;
        } else {
            // Each voice of a stereo pair has just one side filled, so half of it goes to each
            // speaker. With 1000 on the left and 600 on the right, the speakers both get 500 + 300
            // = 800, as in the case of one voice.
            m[0].left = m[0].right = m[0].left / 2;
            m[1].left = m[1].right = m[1].right / 2;
            m[0].auxALeft = m[0].auxARight = m[0].auxALeft / 2;
            m[1].auxALeft = m[1].auxARight = m[1].auxARight / 2;
            m[0].auxBLeft = m[0].auxBRight = m[0].auxBLeft / 2;
            m[1].auxBLeft = m[1].auxBRight = m[1].auxBRight / 2;
        }
    }

    for (unsigned int k = 0; k < 2; ++k) {
        if (!m_pVoices[k]) continue;
        HostAxVoiceMix mix = m[k].ToMix();
        hostAxSetVoiceMix(m_pVoices[k], &mix);
    }
}
