// Host audio RAM: the memory, the block allocator and the DMA queue with completion at delivery
// points.
#include <cstring>
#include <vector>

#include "ar_control.h"
#include "ar_internal.h"
#include "os_internal.h"

namespace {

struct Block {
    uint32_t address;
    uint32_t length;
};

struct Pending {
    HostArqRequest* request;
    uint32_t remaining;  // delivery points left before it completes
};

struct ArState {
    std::vector<unsigned char> memory;

    bool started = false;
    uint32_t tableSize = 0;
    // The blocks lie end to end from HOST_AR_RESERVED, and next is the end of the last one;
    // allocating and freeing must move both together.
    std::vector<Block> blocks;
    uint32_t next = HOST_AR_RESERVED;

    bool queueStarted = false;
    int queueInitCount = 0;
    uint32_t chunkSize = 4096;
    uint32_t latency = 1;
    bool hold = false;
    std::vector<Pending> high, low;
    int completed = 0;
};

ArState& S() {
    static ArState s;
    return s;
}

unsigned char* Memory() {
    ArState& s = S();
    // Allocated and zeroed on first use and never resized. hostArControlReset puts the same buffer
    // back, so a pointer handed out here stays valid.
    if (s.memory.empty()) s.memory.assign(HOST_AR_SIZE, 0);
    return s.memory.data();
}

bool InRange(uintptr_t address, uint32_t length) {
    // The address is tested first so that the subtraction cannot wrap. Adding instead could:
    // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits. A zero length exactly at the end of audio RAM passes.
    return address <= HOST_AR_SIZE && length <= HOST_AR_SIZE - address;
}

bool IsPending(const HostArqRequest* request) {
    for (const auto* queue : {&S().high, &S().low})
        for (const Pending& p : *queue)
            if (p.request == request) return true;
    return false;
}

// Moves the bytes of one transfer, one chunk at a time as the hardware does.
void Transfer(const HostArqRequest& r) {
    unsigned char* aram = Memory();
    // A chunk size of 0 would make the loop below run forever, so it falls back to 4,096. A
    // transfer of 10,000 bytes then moves as 4,096, 4,096 and 1,808.
    uint32_t chunk = S().chunkSize ? S().chunkSize : 4096;
    for (uint32_t done = 0; done < r.length;) {
        uint32_t n = r.length - done < chunk ? r.length - done : chunk;
        if (r.type == HOST_ARQ_TYPE_MRAM_TO_ARAM) {
            std::memcpy(aram + r.destination + done, reinterpret_cast<const unsigned char*>(r.source) + done, n);
        } else {
            std::memcpy(reinterpret_cast<unsigned char*>(r.destination) + done, aram + r.source + done, n);
        }
        done += n;
    }
}

// Runs at every delivery point: each pending transfer comes one point nearer; those that are due
// move their bytes and complete, high priority first, each class in posting order.
int DeliveryHook() {
    ArState& s = S();
    // While held, the countdown stops too, so after release a transfer still waits out its
    // remaining points.
    if (s.hold) return 0;
    int n = 0;
    // Both queues count down before anything completes: a request posted from a completion
    // function below is then not counted at this same point, and with a latency of at least 1 it
    // cannot finish here either.
    for (auto* queue : {&s.high, &s.low}) {
        for (Pending& p : *queue)
            if (p.remaining) --p.remaining;
    }
    for (auto* queue : {&s.high, &s.low}) {
        // Only the front is looked at, which keeps posting order: a transfer posted with latency 1
        // behind one with latency 3 waits for it.
        while (!queue->empty() && queue->front().remaining == 0) {
            HostArqRequest* r = queue->front().request;
            // The entry leaves the queue before the callback runs, so the callback may post the
            // same record again without IsPending refusing it. The record is not touched after the
            // callback.
            queue->erase(queue->begin());
            Transfer(*r);
            r->next = nullptr;
            ++s.completed;
            ++n;
            if (r->callback) r->callback(r);
        }
    }
    return n;
}

}  // namespace

extern "C" {

uint32_t hostArInit(uint32_t entries) {
    ArState& s = S();
    if (!s.started) {
        s.started = true;
        s.tableSize = entries;
        s.blocks.clear();
        s.next = HOST_AR_RESERVED;
    }
    return s.next;
}
bool hostArCheckInit(void) { return S().started; }

uint32_t hostArAlloc(uint32_t length) {
    ArState& s = S();
    if (!s.started || length == 0 || s.blocks.size() >= s.tableSize) return 0;
    // next never exceeds HOST_AR_SIZE, so the difference cannot wrap. With next at 0x4000, a
    // length of 0x100 returns 0x4000 and moves next to 0x4100.
    if (length > HOST_AR_SIZE - s.next) return 0;
    uint32_t address = s.next;
    s.blocks.push_back({address, length});
    s.next += length;
    return address;
}

uint32_t hostArFree(uint32_t* length) {
    ArState& s = S();
    if (s.blocks.empty()) {
        if (length) *length = 0;
        return 0;
    }
    Block b = s.blocks.back();
    s.blocks.pop_back();
    // The freed block was the topmost, so its start is where the next one goes.
    s.next = b.address;
    if (length) *length = b.length;
    return b.address;
}

uint32_t hostArGetBaseAddress(void) { return HOST_AR_RESERVED; }
uint32_t hostArGetSize(void) { return HOST_AR_SIZE; }

void hostArqInit(void) {
    ArState& s = S();
    ++s.queueInitCount;
    // Repeated calls are counted above but do not register the hook again.
    if (s.queueStarted) return;
    s.queueStarted = true;
    hostOsAddDeliveryHook(DeliveryHook);
}

void hostArqSetChunkSize(uint32_t bytes) { S().chunkSize = bytes; }
uint32_t hostArqGetChunkSize(void) { return S().chunkSize; }

bool hostArqPostRequest(HostArqRequest* request, void* owner, uint32_t type, uint32_t priority, uintptr_t source,
                        uintptr_t destination, uint32_t length, HostArqCallback callback) {
    ArState& s = S();
    if (!s.queueStarted || !request || IsPending(request)) return false;
    uintptr_t main;
    uintptr_t aram;
    if (type == HOST_ARQ_TYPE_MRAM_TO_ARAM) {
        main = source;
        aram = destination;
    } else if (type == HOST_ARQ_TYPE_ARAM_TO_MRAM) {
        main = destination;
        aram = source;
    } else {
        return false;
    }
    // The offset is checked at full pointer width, before any use as an audio-RAM index. A zero
    // length within range is accepted and still completes through the queue.
    if (main == 0 || !InRange(aram, length)) return false;

    request->next = nullptr;
    request->owner = owner;
    request->type = type;
    request->priority = priority;
    request->source = source;
    request->destination = destination;
    request->length = length;
    request->callback = callback;
    hostOsLogOp('P', reinterpret_cast<const void*>(main), length);
    (priority == HOST_ARQ_PRIORITY_HIGH ? s.high : s.low).push_back({request, s.latency});
    return true;
}

const unsigned char* hostArDeviceMemory(void) { return Memory(); }

// ---- controls ----
void hostArControlReset(void) {
    ArState& s = S();
    // The buffer is set aside while the rest is reset, then cleared and put back, which saves
    // allocating 16 MiB again. If it was never used it stays unallocated.
    std::vector<unsigned char> memory;
    memory.swap(s.memory);
    s = ArState{};
    if (!memory.empty()) {
        std::memset(memory.data(), 0, memory.size());
        s.memory.swap(memory);
    }
    // The delivery hook stays registered with the OS layer; it finds nothing pending.
}

// The latency is copied into each request as it is posted, so a change leaves pending transfers as
// they are.
void hostArControlSetLatency(uint32_t deliveryPoints) { S().latency = deliveryPoints ? deliveryPoints : 1; }
void hostArControlHoldTransfers(bool hold) { S().hold = hold; }
int hostArControlPendingTransfers(void) { return static_cast<int>(S().high.size() + S().low.size()); }
int hostArControlCompletedTransfers(void) { return S().completed; }
int hostArControlQueueInitCount(void) { return S().queueInitCount; }
int hostArControlBlockCount(void) { return static_cast<int>(S().blocks.size()); }
uint32_t hostArControlTableSize(void) { return S().tableSize; }

bool hostArControlRead(uint32_t address, void* out, uint32_t length) {
    if (!out || !InRange(address, length)) return false;
    std::memcpy(out, Memory() + address, length);
    return true;
}
bool hostArControlWrite(uint32_t address, const void* data, uint32_t length) {
    if (!data || !InRange(address, length)) return false;
    std::memcpy(Memory() + address, data, length);
    return true;
}

}  // extern "C"
