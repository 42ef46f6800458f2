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

// A delivery point reached by a host device call that waits (the graphics processor's draw
// done): as re-enabling interrupts does, it runs the device hooks and queued work while
// interrupts are enabled. Returns how many completions and pieces of work ran.
int hostOsDeliveryPoint(void);

// True while the time base is virtual (tests); false when it follows the host clock.
bool hostOsIsVirtualTime(void);

// The thread switch of hostOsYieldThread, after its delivery point.
void hostOsSwitchThread(void);

}  // extern "C"
