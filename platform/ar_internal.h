// Services of the audio-RAM layer to the other host devices (internal to the platform library).
#pragma once

#include "ar.h"

extern "C" {

// Audio RAM as the audio processor reads it, without a DMA: HOST_AR_SIZE bytes.
const unsigned char* hostArDeviceMemory(void);

}  // extern "C"
