// Host stand-in for the console's audio RAM: a 16 MiB memory the processor reaches only by DMA,
// its stack-like block allocator and its DMA queue.
//
// Audio-RAM addresses are 32-bit byte offsets into that memory. Game code reaches it only through
// this header; tests steer it through ar_control.h.
#pragma once
#include <cstdint>

extern "C" {

#define HOST_AR_SIZE (16u * 1024u * 1024u)
// The low part of audio RAM belongs to the system; the block allocator starts above it, so no
// block ever has address 0.
#define HOST_AR_RESERVED 0x4000u

// ---- Block allocator ------------------------------------------------------------------------------
// Blocks are taken upward from HOST_AR_RESERVED and given back in reverse order.

// Starts the allocator with room for `entries` blocks. Called once by the core's memory start-up;
// later calls do nothing. Returns the first address a block can get.
uint32_t hostArInit(uint32_t entries);
// True once hostArInit has run.
bool hostArCheckInit(void);
// The next block of `length` bytes (its address), or 0 when the allocator is not started, its
// table is full, the length is 0 or audio RAM has no room left.
uint32_t hostArAlloc(uint32_t length);
// Gives back the most recently allocated block and returns its address (and its length through
// `length` when not null); 0 when no block is allocated.
uint32_t hostArFree(uint32_t* length);
// The first address the allocator hands out, and the size of audio RAM.
uint32_t hostArGetBaseAddress(void);
uint32_t hostArGetSize(void);

// ---- DMA queue ------------------------------------------------------------------------------------
// Transfers between main memory and audio RAM. A posted transfer moves its bytes in chunks and
// completes at interrupt time: on the host at a delivery point of the OS layer (os.h), never
// inside the posting call. The completion function is called once per request, with the record.

enum {
    HOST_ARQ_TYPE_MRAM_TO_ARAM = 0,
    HOST_ARQ_TYPE_ARAM_TO_MRAM = 1,
};
enum {
    HOST_ARQ_PRIORITY_LOW = 0,
    HOST_ARQ_PRIORITY_HIGH = 1,
};

struct HostArqRequest;
typedef void (*HostArqCallback)(HostArqRequest* request);

// One transfer; the caller owns the record and keeps it alive until its completion has run.
// The main-memory side is a host address, the audio-RAM side an offset, both kept in uintptr_t.
struct HostArqRequest {
    HostArqRequest* next;  // queue link, owned by the queue while the transfer is pending
    void* owner;           // the poster's word, left as given
    uint32_t type;
    uint32_t priority;
    uintptr_t source;
    uintptr_t destination;
    uint32_t length;
    HostArqCallback callback;
};

// Starts the queue. Called once by the core's platform start-up; later calls do nothing more.
void hostArqInit(void);
// The size of the chunks a transfer is moved in (the core sets 4,096 bytes).
void hostArqSetChunkSize(uint32_t bytes);
uint32_t hostArqGetChunkSize(void);
// Fills the record and queues the transfer; high priority transfers complete before low ones,
// each class in posting order. Returns false, and queues nothing, when the queue is not started,
// the record is null or already pending, the type is unknown, the main address is null, or the
// audio-RAM range lies outside audio RAM.
bool hostArqPostRequest(HostArqRequest* request, void* owner, uint32_t type, uint32_t priority, uintptr_t source,
                        uintptr_t destination, uint32_t length, HostArqCallback callback);

}  // extern "C"
