#include "orvSoundVoiceGcn.h"

float orvSoundVoiceGcn::s_HardwarePlaybackRate = 32000.0f;
float orvSoundVoiceGcn::s_MasterAuxGains[2] = {0.0f, 0.0f};

// No voice class is registered yet: the module has no silent buffer and no hardware voices.
void orvSoundVoiceGcn::Initialize() {}
void orvSoundVoiceGcn::Terminate() {}
void orvSoundVoiceGcn::UpdateAll() {}

void orvSoundVoiceGcn::SetMasterAuxGain(unsigned int aux, float gain) {
    if (aux >= 2 || s_MasterAuxGains[aux] == gain) return;
    s_MasterAuxGains[aux] = gain;
    for (orvSoundVoiceGcn* v = GetLinkedClassHead(); v; v = v->GetLinkedClassNext())
        if (!v->m_pPositionalGroup) v->m_DirtyFlags |= DIRTY_MIX;
}

void orvSoundVoiceGcn::OnOutputModeChanged() {
    for (orvSoundVoiceGcn* v = GetLinkedClassHead(); v; v = v->GetLinkedClassNext()) v->m_DirtyFlags |= DIRTY_MIX;
}

void orvSoundVoiceGcn::OnAuxEffectChanged() {
    for (orvSoundVoiceGcn* v = GetLinkedClassHead(); v; v = v->GetLinkedClassNext()) v->m_DirtyFlags |= DIRTY_MIX;
}
