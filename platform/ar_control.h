// Test and tool controls of the host audio-RAM layer. Game code never includes this header.
#pragma once
#include <cstdint>

#include "ar.h"

extern "C" {

// Back to the state before start-up: allocator and queue not started, no blocks, pending
// transfers dropped without completion, memory cleared, controls at their defaults.
void hostArControlReset(void);

// A transfer completes at the k-th delivery point after its post (default 1; 0 counts as 1).
void hostArControlSetLatency(uint32_t deliveryPoints);
// While held, no transfer completes (a DMA that never finishes); releasing lets them go on.
void hostArControlHoldTransfers(bool hold);
// Transfers posted and not yet completed; transfers completed since the last reset.
int hostArControlPendingTransfers(void);
int hostArControlCompletedTransfers(void);

// How many times hostArqInit has been called since the last reset.
int hostArControlQueueInitCount(void);
// The number of the allocator's blocks in use, and its table size (0 before start-up).
int hostArControlBlockCount(void);
uint32_t hostArControlTableSize(void);

// Direct access to audio RAM, as a debugger would have. False (and nothing copied) when the range
// lies outside audio RAM.
bool hostArControlRead(uint32_t address, void* out, uint32_t length);
bool hostArControlWrite(uint32_t address, const void* data, uint32_t length);

}  // extern "C"
