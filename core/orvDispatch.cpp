/*
 * Defers callbacks through a fixed-size ring: the queue methods add entries, and Service later
 * takes them out in order and runs them. Masking interrupts guards the shared indices and count.
 * The ring holds a reference to each callback until it has run.
 */
#include "orvDispatch.h"

#include "orvDebug.h"
#include "orvMemory.h"
#include "os.h"

namespace {

struct DispatchEntry {
    IOrvDispatchCallback* callback;
    void* user;
};

class orvDispatcher final : public IOrvDispatcher, public orvObject {
public:
    explicit orvDispatcher(unsigned int n) : m_Capacity(n) {
        // The division keeps the byte count from wrapping; with 8-byte entries the limit is
        // 536870911.
        if (n && n <= 0xFFFFFFFFu / sizeof(DispatchEntry))
            m_Ring = static_cast<DispatchEntry*>(orvMemoryAlloc(m_Allocator, n * static_cast<unsigned int>(sizeof(DispatchEntry))));
        // Zero capacity makes Put refuse everything, so a null ring is never indexed.
        if (!m_Ring) m_Capacity = 0;
    }
    ~orvDispatcher() override { orvMemoryFree(static_cast<void*>(m_Ring)); }

    void AddRef() override { ++m_RefCount; }
    void Release() override {
        if (--m_RefCount == 0) delete this;
    }

    unsigned int Service() override {
        // Caps this pass, so a callback that requeues itself waits for the next call instead of
        // looping here.
        unsigned int toRun = m_Queued;
        bool entryState = hostOsDisableInterrupts();
        while (m_Queued && toRun) {
            DispatchEntry e = m_Ring[m_Read];
            m_Read = m_Read + 1 == m_Capacity ? 0 : m_Read + 1;
            --m_Queued;
            --toRun;
            // The entry is already copied and its slot freed, so the callback may queue more work.
            hostOsEnableInterrupts();
            e.callback->OnDispatchCallack(e.user);
            e.callback->Release();
            hostOsYieldThread();
            hostOsDisableInterrupts();
        }
        unsigned int left = m_Queued;
        hostOsRestoreInterrupts(entryState);
        return left;
    }

    void QueueCallback(IOrvDispatchCallback* callback, void* user) override {
        if (!callback) return;
        bool was = hostOsDisableInterrupts();
        bool queued = Put(callback, user);
        hostOsRestoreInterrupts(was);
        if (!queued) Refuse();
    }

    void QueueCallbackFromInterrupt(IOrvDispatchCallback* callback, void* user) override {
        if (!callback) return;
        // Put runs without masking here, so interrupts must already be disabled.
        if (!Put(callback, user)) Refuse();
    }

private:
    bool Put(IOrvDispatchCallback* callback, void* user) {
        if (m_Queued >= m_Capacity) return false;
        callback->AddRef();
        m_Ring[m_Write] = DispatchEntry{callback, user};
        // At capacity 3, index 2 is followed by 0.
        m_Write = m_Write + 1 == m_Capacity ? 0 : m_Write + 1;
        ++m_Queued;
        return true;
    }
    static void Refuse() { rDebugString_Implementation("orvDispatcher: ring full, callback refused\n"); }

    unsigned int m_RefCount = 1;
    DispatchEntry* m_Ring = nullptr;
    unsigned int m_Capacity;
    unsigned int m_Write = 0;
    unsigned int m_Read = 0;
    unsigned int m_Queued = 0;
};

}  // namespace

void orvDispatchCreate(IOrvDispatcher** out, unsigned int n, int allocator) {
    if (!out) return;
    *out = new (allocator) orvDispatcher(n);
}
