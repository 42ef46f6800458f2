// Ring of sample packets kept by each controller between a poll and the virtual time that
// delivers it.
#include <cstring>

#include "orvController.h"
#include "orvMemory.h"

namespace {

// m_Write is the next slot to fill and m_Read the oldest packet. Equal indexes mean empty, so one
// slot stays unused and a queue size of 1 can hold nothing.
class ControllerBuffer final : public IOrvControllerBuffer, public orvRefCount {
public:
    explicit ControllerBuffer(int allocator) : m_AllocatorId(allocator) {}
    ~ControllerBuffer() override { FreeStorage(); }

    ORV_IMPLEMENT_REFCOUNT

    void Initialize(unsigned int queueSize, unsigned int packetSize) override {
        // Must come first: SetQueueSize computes the storage from m_PacketSize.
        m_PacketSize = packetSize;
        SetQueueSize(queueSize);
    }

    void SetQueueSize(unsigned int queueSize) override {
        FreeStorage();
        m_Read = m_Write = 0;
        // Both products are formed in 64 bits because orvMemoryAlloc is given an unsigned int; a
        // size that would not fit leaves the ring empty.
        uint64_t bytes = uint64_t{queueSize} * m_PacketSize;
        uint64_t tableBytes = uint64_t{queueSize} * sizeof(unsigned char*);
        if (queueSize == 0 || m_PacketSize == 0 || bytes > 0xFFFFFFFFu || tableBytes > 0xFFFFFFFFu) return;
        m_Data = static_cast<unsigned char*>(orvMemoryAlloc(m_AllocatorId, static_cast<unsigned int>(bytes)));
        m_Table = static_cast<unsigned char**>(orvMemoryAlloc(m_AllocatorId, static_cast<unsigned int>(tableBytes)));
        if (!m_Data || !m_Table) {
            // Without room the ring stays empty and takes no packets.
            FreeStorage();
            return;
        }
        // Set only once both blocks exist: a size of 0 is what makes the other methods refuse
        // work.
        m_QueueSize = queueSize;
        for (unsigned int i = 0; i < queueSize; ++i) m_Table[i] = m_Data + size_t{i} * m_PacketSize;
    }

    void EnqueuePacket(void* packet) override {
        if (m_QueueSize == 0 || !packet) return;
        // With a queue size of 3, packets A, B and C fill slots 0, 1 and 2; m_Write comes back to
        // 0, meets m_Read and pushes it to 1, leaving B and C.
        std::memcpy(m_Table[m_Write], packet, m_PacketSize);
        m_Write = Next(m_Write);
        if (m_Write == m_Read) m_Read = Next(m_Read);  // full: the oldest packet goes
    }

    bool PeekNextPacket(void* packet, int length) override {
        return CopyOldest(packet, length > 0 ? static_cast<unsigned int>(length) : 0);
    }

    bool DequeuePacket(void* packet) override {
        // A null packet pointer discards the oldest packet without copying it.
        if (!CopyOldest(packet, m_PacketSize)) return false;
        m_Read = Next(m_Read);
        return true;
    }

    void Flush() override { m_Read = m_Write = 0; }

private:
    // Divides by m_QueueSize, so callers check for 0 first.
    int Next(int index) const { return static_cast<int>((static_cast<unsigned int>(index) + 1) % m_QueueSize); }

    // Copies up to length bytes (never more than a packet) of the oldest packet.
    bool CopyOldest(void* packet, unsigned int length) const {
        if (m_QueueSize == 0 || m_Read == m_Write) return false;
        if (packet) std::memcpy(packet, m_Table[m_Read], length < m_PacketSize ? length : m_PacketSize);
        return true;
    }

    void FreeStorage() {
        // Also runs when only one of the two allocations succeeded, hence the separate checks.
        if (m_Data) orvMemoryFree(m_AllocatorId, m_Data);
        if (m_Table) orvMemoryFree(m_AllocatorId, m_Table);
        m_Data = nullptr;
        m_Table = nullptr;
        m_QueueSize = 0;
    }

    int m_AllocatorId;
    unsigned char* m_Data = nullptr;
    unsigned int m_QueueSize = 0;
    unsigned int m_PacketSize = 0;
    int m_Read = 0;
    int m_Write = 0;
    unsigned char** m_Table = nullptr;
};

}  // namespace

void orvControllerBufferCreate(IOrvControllerBuffer** out, int allocator) {
    if (!out) return;
    *out = new (allocator) ControllerBuffer(allocator);
}
