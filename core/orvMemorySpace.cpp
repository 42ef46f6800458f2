/*
 * Copies bytes between main RAM and audio RAM and wraps the audio-RAM block allocator in the
 * allocator interface. orvMemorySpaceCopyAsync picks the path: a crossing copy posts a DMA
 * transfer and returns a request that finishes later, while a copy inside main RAM is done before
 * the call returns. For the DMA case the completion callback and IsDone share one word, the
 * record's owner, which the callback clears and IsDone reads.
 */
#include "orvMemorySpace.h"

#include <cstring>
#include <new>

#include "ar.h"
#include "orvDebug.h"
#include "os.h"

namespace {

constexpr int kCopyRequestAllocator = 1;

// Embeds the transfer record, so it must outlive the DMA; the initial count of 1 sees to that.
// With a holder the count is 2, falls to 1 in the IsDone that sees completion, and to 0 when the
// holder lets go.
class orvMemorySpaceCopyRequest_Remote final : public IOrvMemorySpaceCopyRequest, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT

    bool IsDone() override {
        if (m_Record.owner) return false;
        if (!m_TransferReleased) {
            // The transfer's own reference goes the first time completion is seen.
            m_TransferReleased = true;
            // The flag is set first so that later polls do not release again. If the caller holds
            // no reference of its own, this call destroys the request.
            Release();
        }
        return true;
    }

    // Posts the transfer; false when the queue refuses it.
    bool Post(uint32_t type, uintptr_t source, uintptr_t destination, unsigned int size) {
        return hostArqPostRequest(&m_Record, this, type, HOST_ARQ_PRIORITY_LOW, source, destination, size,
                                  AramQueueCallback);
    }

    // DMA completion, at interrupt time: only the owner word changes.
    static void AramQueueCallback(HostArqRequest* record) { record->owner = nullptr; }

private:
    HostArqRequest m_Record{};
    bool m_TransferReleased = false;
};

// Starts at count 0 because no transfer holds it: the first holder raises it to 1, and that
// holder's Release deletes it.
class orvMemorySpaceCopyRequest_Local final : public IOrvMemorySpaceCopyRequest, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT
    orvMemorySpaceCopyRequest_Local() { m_RefCount = 0; }
    bool IsDone() override { return true; }
};

class orvMemoryAllocator_Aram final : public IOrvMemoryAllocator {
public:
    // The allocator is a static object, so counting has nothing to control.
    void AddRef() override {}
    void Release() override {}
    void* GetMemory(unsigned int size) override {
        if (size == 0) return nullptr;
        return reinterpret_cast<void*>(uintptr_t{hostArAlloc(size)});
    }
    // The address is not passed on, so blocks have to be given back in the reverse order of
    // GetMemory.
    void FreeMemory(void* block) override {
        if (block) hostArFree(nullptr);
    }
    bool CanFreeMemory(void*) override { return false; }
    void* GetMemoryAligned(unsigned int size, unsigned int) override { return GetMemory(size); }
    void FreeMemoryAligned(void* block) override { FreeMemory(block); }
    bool CanFreeMemoryAligned(void*) override { return false; }
};

orvMemoryAllocator_Aram g_AramAllocator;

}  // namespace

IOrvMemorySpaceCopyRequest* orvMemorySpaceCopyAsync(void* destination, orvMemorySpace destinationSpace,
                                                    const void* source, orvMemorySpace sourceSpace,
                                                    unsigned int size) {
    if (destinationSpace != sourceSpace) {
        auto* request = new (kCopyRequestAllocator) orvMemorySpaceCopyRequest_Remote();
        if (!request) return nullptr;
        uint32_t type;
        if (sourceSpace == orvMemorySpace_Main) {
            // DMA reads memory, not the cache, so bytes still waiting in the cache must be written
            // out before the transfer is posted.
            hostOsFlushDataCache(source, size);
        } else {
            // Drops cached copies of the destination, so that later reads fetch what the DMA wrote
            // and no old line is written back over it.
            hostOsInvalidateDataCache(destination, size);
        }
        type = destinationSpace == orvMemorySpace_Aram ? HOST_ARQ_TYPE_MRAM_TO_ARAM : HOST_ARQ_TYPE_ARAM_TO_MRAM;
        if (!request->Post(type, reinterpret_cast<uintptr_t>(source), reinterpret_cast<uintptr_t>(destination),
                           size)) {
            rDebugString_Implementation("orvMemorySpaceCopyAsync: audio-RAM transfer refused\n");
            // No transfer took the initial reference, so this Release brings the count to 0 and
            // deletes the request.
            request->Release();
            return nullptr;
        }
        return request;
    }
    if (sourceSpace == orvMemorySpace_Main) {
        auto* request = new (kCopyRequestAllocator) orvMemorySpaceCopyRequest_Local();
        if (!request) return nullptr;
        // memmove allows the two ranges to overlap.
        if (size) std::memmove(destination, source, size);
        return request;
    }
    return nullptr;
}

IOrvMemoryAllocator* orvMemoryGetAramAllocator() { return &g_AramAllocator; }
