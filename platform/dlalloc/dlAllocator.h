// Boundary-tag allocator with binned free lists, run over one fixed region at a time.
//
// One copy of the code serves any number of regions: the owner of a region installs that
// region's state in the module state below before every call (dlInstallHeap), and the calls then
// work on that region only. The region grows and shrinks only through fake_sbrk, an emulated
// program break that never passes the region end.
//
// Chunks keep the console's 32-bit layout: a 32-bit size word (bit 0: previous chunk in use)
// preceded by the previous chunk's size when that one is free, and links that are 32-bit offsets
// from the region start, so the smallest chunk is 16 bytes whatever the host's pointer width.
// A block's user bytes end with the first word of the next chunk, so an allocated chunk costs
// 4 bytes beyond the request, rounded up to the alignment.
//
// Free chunks of up to 64 requested bytes go to LIFO fast lists and stay marked in use until a
// consolidation merges them; larger ones are merged with free neighbours at once and go to an
// unsorted list, which the next allocation sorts into exact-size small bins (below 512 bytes) and
// size-sorted large bins. The chunk at the break (top) is split last and grown in whole pages.
//
// No locking: a region is used from one thread.
//
// Under AddressSanitizer (DL_POISONING) every byte of a region that the break has passed is
// poisoned except the requested bytes of live blocks: free chunks, fast-list chunks, the top
// chunk, boundary tags and a block's rounding slack. A use after free or an overrun inside a
// region is then reported like one in the host's own heap.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define DL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DL_POISONING 1
#endif
#endif
#ifndef DL_POISONING
#define DL_POISONING 0
#endif

constexpr int DL_NBINS = 128;
constexpr int DL_NFASTBINS = 12;
constexpr int DL_BINMAPSIZE = DL_NBINS / 32;

// Alignment of returned blocks when the owner sets none: the host's fundamental alignment, so
// that any object can live in a block.
constexpr uint32_t DL_DEFAULT_ALIGNMENT = 16;
// Regions are addressed by 32-bit offsets; a region larger than this uses only its first part.
constexpr uint32_t DL_MAX_REGION = 0x7FFF0000u;

// The allocator state of one region. All zero before the first call, which sets it up; the owner
// may set `alignment` (8, 16 or 32) before that first call.
struct dlMallocState {
    uint32_t maxFast;  // largest chunk kept in a fast list; 0 until set up
    uint32_t flags;
    uint32_t fastbins[DL_NFASTBINS];
    uint32_t top;
    uint32_t lastRemainder;
    uint32_t bins[DL_NBINS * 2];  // first and last chunk of each bin
    uint32_t binmap[DL_BINMAPSIZE];
    uint32_t alignment;
    uint32_t alignMask;
    uint32_t minSize;
    uint32_t trimThreshold;
    uint32_t topPad;
    uint32_t pageSize;
    uint32_t maxMappedChunks;  // always 0: regions never map memory
    uint32_t frontCorrection;  // bytes below the first chunk that keep blocks aligned
    uint32_t sbrkedMem;        // bytes taken from the region through the break
    uint32_t maxSbrkedMem;
    uint32_t maxTotalMem;
};

// Module state: the region the next call works on.
extern dlMallocState* pAv_;
extern char* g_StartOfMemory;
extern char* g_EndOfMemory;
extern uint32_t g_SizeOfMemory;
extern char** g_pSBrkPointer;

// Makes the following calls work on the given region. `brk` holds the region's break, which
// starts at `start`.
inline void dlInstallHeap(dlMallocState* state, char* start, uint32_t size, char** brk) {
    pAv_ = state;
    g_StartOfMemory = start;
    g_EndOfMemory = start + size;
    g_SizeOfMemory = size;
    g_pSBrkPointer = brk;
}

// Moves the current region's break by `increment` bytes and returns the old break, or
// (void*)-1 without moving it when the new break would lie at or beyond the region end (or below
// its start).
void* fake_sbrk(int32_t increment);

// A block of at least `bytes` bytes aligned to the state's alignment, or null.
void* dlmalloc(size_t bytes);
// Gives a block back; null is ignored. Debug builds stop on a block that is not allocated.
void dlfree(void* mem);
// A block aligned to `alignment` (raised to a power of two); the rest of the chunk taken for it
// goes back to the free lists.
void* dlmemalign(size_t alignment, size_t bytes);

struct dlMallinfo {
    uint32_t arena;     // bytes taken from the region through the break
    uint32_t ordblks;   // free chunks outside the fast lists, top included
    uint32_t smblks;    // chunks in the fast lists
    uint32_t hblks;     // mapped chunks (none)
    uint32_t hblkhd;    // bytes in mapped chunks (none)
    uint32_t usmblks;   // most bytes ever taken from the region
    uint32_t fsmblks;   // bytes in the fast lists
    uint32_t uordblks;  // bytes in allocated chunks, exactly
    uint32_t fordblks;  // arena - uordblks
    uint32_t keepcost;  // size of the top chunk
};
dlMallinfo dlmallinfo();

// Debug walker: checks every chunk, bin, fast list and the binmap of the current region.
struct dlHeapReport {
    const char* problem;  // null when the heap is sound
    uint32_t offset;      // region offset of the chunk where the problem was found
    uint32_t inUseChunks, inUseBytes;
    uint32_t freeChunks, freeBytes;  // in bins and the unsorted list
    uint32_t fastChunks, fastBytes;
    uint32_t topOffset, topSize;
    uint32_t breakOffset;
};
bool dlCheckHeap(dlHeapReport* report);
