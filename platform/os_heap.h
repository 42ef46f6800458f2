// The OS heaps behind os.h (internal to the platform library).
#pragma once
#include <cstdint>

void* hostOsHeapInit(void* lo, void* hi, int maxHeaps);
int hostOsHeapCreate(void* start, void* end);
int hostOsHeapSetCurrent(int heap);
void* hostOsHeapAlloc(uint32_t size);
void hostOsHeapFree(void* block);
