/*
 * Keeps asynchronous audio-RAM operations in a linked list and owns the two staging buffers they
 * share. A request appends itself, and Service polls the head; when its copy has ended, Update
 * hands control to the derived class through OnDmaToAramComplete. Destroying the head is what
 * moves the queue on, since the destructor starts the successor. The staging buffers must exist
 * before requests are made, which CanQueue checks.
 */
#include "orvSoundBufferAsyncRequestGcn.h"

#include "orvDebug.h"
#include "orvMemory.h"

orvSoundBufferAsyncRequestGcn* orvSoundBufferAsyncRequestGcn::s_pRequestHead = nullptr;
unsigned char* orvSoundBufferAsyncRequestGcn::s_pMainMemoryTransferBuffer = nullptr;
unsigned char* orvSoundBufferAsyncRequestGcn::s_pMainMemoryInterleaveBuffer = nullptr;
unsigned int orvSoundBufferAsyncRequestGcn::s_MainMemoryBufferSize = 0;
int orvSoundBufferAsyncRequestGcn::s_MainMemoryTransferBufferAllocator = 0;

namespace {
// Room behind each staging buffer's usable bytes for the 32-byte rounding of the copies.
constexpr unsigned int kStagingSlack = 64;
}  // namespace

bool orvSoundBufferAsyncRequestGcn::Initialize(unsigned long totalBytes, int allocator) {
    // Runs before the new allocator is stored, because Terminate frees the old buffers with the
    // allocator they came from.
    Terminate();
    s_MainMemoryTransferBufferAllocator = allocator;
    unsigned long half = totalBytes / 2;
    // The upper bound leaves room in 32 bits for the rounding and the slack. For example, 1000
    // bytes in total give a half of 500, rounded up to 512, and 576 bytes are allocated for each
    // buffer.
    if (half == 0 || half > 0xFFFF0000u) return false;
    unsigned int size = orvMemoryRoundUp(static_cast<unsigned int>(half), 64);
    s_pMainMemoryTransferBuffer = static_cast<unsigned char*>(orvMemoryAllocAligned(allocator, size + kStagingSlack, 32));
    s_pMainMemoryInterleaveBuffer = static_cast<unsigned char*>(orvMemoryAllocAligned(allocator, size + kStagingSlack, 32));
    // One of the two allocations may have succeeded; Terminate frees whichever exists. The size is
    // still 0 here, so CanQueue keeps refusing.
    if (!s_pMainMemoryTransferBuffer || !s_pMainMemoryInterleaveBuffer) {
        Terminate();
        return false;
    }
    s_MainMemoryBufferSize = size;
    return true;
}

void orvSoundBufferAsyncRequestGcn::Terminate() {
    int allocator = s_MainMemoryTransferBufferAllocator;
    if (s_pMainMemoryTransferBuffer) orvMemoryFreeAligned(allocator, s_pMainMemoryTransferBuffer);
    if (s_pMainMemoryInterleaveBuffer) orvMemoryFreeAligned(allocator, s_pMainMemoryInterleaveBuffer);
    s_pMainMemoryTransferBuffer = nullptr;
    s_pMainMemoryInterleaveBuffer = nullptr;
    s_MainMemoryBufferSize = 0;
}

bool orvSoundBufferAsyncRequestGcn::CanQueue() {
    return s_MainMemoryBufferSize && orvSoundPoolObject<orvSoundBufferAsyncLoaderGcn>::s_pIOrvMemoryPool &&
           orvSoundPoolObject<orvSoundBufferAsyncClearerGcn>::s_pIOrvMemoryPool;
}

void orvSoundBufferAsyncRequestGcn::Service() {
    if (s_pRequestHead) s_pRequestHead->Update();
}

void orvSoundBufferAsyncRequestGcn::CancelAsyncOperations(IRefCount* buffer) {
    for (orvSoundBufferAsyncRequestGcn* r = s_pRequestHead; r; r = r->m_pNext) {
        // Cancel must not destroy the request, as the loop reads its m_pNext afterwards; both
        // overrides just set a flag.
        if (static_cast<IOrvSoundHalBuffer*>(r->m_xBuffer.Get()) == buffer) r->Cancel();
    }
}

orvSoundBufferAsyncRequestGcn::~orvSoundBufferAsyncRequestGcn() {
    if (s_pRequestHead == this) {
        s_pRequestHead = m_pNext;
        if (s_pRequestHead) s_pRequestHead->OnBeginOperation();
    } else {
        for (orvSoundBufferAsyncRequestGcn* r = s_pRequestHead; r; r = r->m_pNext) {
            if (r->m_pNext == this) {
                r->m_pNext = m_pNext;
                break;
            }
        }
    }
    m_xPendingCopy = nullptr;
    m_xBuffer = nullptr;
}

// Can call OnBeginOperation before it returns, so a derived class calls it once its own members
// are set up. The base constructor could not do so, because the function is still pure virtual
// there.
void orvSoundBufferAsyncRequestGcn::Initialize() {
    m_pNext = nullptr;
    if (!s_pRequestHead) {
        s_pRequestHead = this;
        OnBeginOperation();
        return;
    }
    orvSoundBufferAsyncRequestGcn* tail = s_pRequestHead;
    while (tail->m_pNext) tail = tail->m_pNext;
    tail->m_pNext = this;
}

void orvSoundBufferAsyncRequestGcn::DmaToAram(uintptr_t source, uint32_t destination, uint32_t bytes) {
    IOrvMemorySpaceCopyRequest* copy =
        orvMemorySpaceCopyAsync(reinterpret_cast<void*>(uintptr_t{destination}), orvMemorySpace_Aram,
                                reinterpret_cast<const void*>(source), orvMemorySpace_Main, bytes);
    m_xPendingCopy = copy;  // our own reference; the transfer's goes when it is seen done
    // A refusal is remembered instead of completed here, so OnDmaToAramComplete does not run
    // inside the call that started the copy.
    m_CopyRefused = copy == nullptr;
    if (m_CopyRefused)
        rDebugString_Implementation("orvSoundBufferAsyncRequestGcn: audio-RAM copy refused; counted as done\n");
}

void orvSoundBufferAsyncRequestGcn::Update() {
    if (m_CopyRefused) {
        // Cleared before the call, since the handler may start another copy that is refused and
        // sets the flag again. The handler may also end the request, so no member is touched
        // afterwards.
        m_CopyRefused = false;
        OnDmaToAramComplete();
        return;
    }
    if (m_xPendingCopy && m_xPendingCopy->IsDone()) {
        // Dropped before the handler runs: clearing it afterwards would lose the reference to a
        // copy the handler has just started.
        m_xPendingCopy = nullptr;
        OnDmaToAramComplete();
    }
}
