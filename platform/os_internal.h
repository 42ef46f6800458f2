// Services the OS layer offers the other host layers (internal to the platform library).
#pragma once
#include <cstdint>

extern "C" {

// A hook run once at every delivery point, before the queued interrupt-time work. Host devices
// use it to count delivery points (a transfer that completes after k of them). Returns how many
// completions it delivered. Each hook is registered once; registering it again does nothing.
typedef int (*HostDeliveryHook)(void);
void hostOsAddDeliveryHook(HostDeliveryHook hook);

// Appends an entry to the cache-operation log (see os_control.h).
void hostOsLogOp(char kind, const void* address, uint32_t size);

// The thread switch of hostOsYieldThread, after its delivery point.
void hostOsSwitchThread(void);

}  // extern "C"
