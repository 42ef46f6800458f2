#include "orvSoundHalListener.h"

orvSoundHalListener* orvSoundHalListener::s_pTheOrvSoundSoftwareListener = nullptr;

bool orvSoundHalListener::Initialize(int allocator) {
    if (s_pTheOrvSoundSoftwareListener) return true;
    auto* listener = orvSoundObjectCreate<orvSoundHalListener>("orvSoundHalListener", allocator);
    if (!listener) return false;
    listener->AddRef();
    s_pTheOrvSoundSoftwareListener = listener;
    return true;
}

void orvSoundHalListener::Terminate() {
    orvSoundHalListener* listener = s_pTheOrvSoundSoftwareListener;
    s_pTheOrvSoundSoftwareListener = nullptr;
    if (listener) listener->Release();
}

void orvSoundHalListener::UpdatePositionalSettings() {}
