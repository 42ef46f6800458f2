/*
 * Clock readings derive from the host's tick counter, and a polled list drives its timers from
 * them. Creating a timer takes memory from the list's fixed pool, and starting it puts it in the
 * list's table, the only place a service looks. Each service hands the milliseconds since the
 * previous one to every timer it finds there, and a timer that is due calls its callback last.
 * Timers hold a reference on their list while the table holds plain pointers, so a timer has to
 * leave the table before its memory goes back to the pool.
 */
#include "orvTime.h"

#include <cstring>
#include <new>

#include "orvMemory.h"
#include "orvMemoryPool.h"
#include "os.h"

// ---- clock ----

namespace {
int g_TimeInitializeCount = 0;
}

void orvTimeInitialize() { ++g_TimeInitializeCount; }
void orvTimeTerminate() { --g_TimeInitializeCount; }

unsigned int orvTimeGetMicroseconds() {
    // The factor 1000000 / clock is reduced by 125000, which keeps the product small. With a clock
    // of 40,500,000, for example, the divisor is 324, so 324 ticks give 8 microseconds.
    uint64_t ticks = hostOsGetTime();
    return static_cast<unsigned int>(ticks * 8 / (HOST_OS_TIMER_CLOCK / 125000));
}
unsigned int orvTimeGetMilliseconds() {
    return static_cast<unsigned int>(hostOsGetTime() / (HOST_OS_TIMER_CLOCK / 1000));
}
unsigned int orvTimeGetSeconds() { return static_cast<unsigned int>(hostOsGetTime() / HOST_OS_TIMER_CLOCK); }

// ---- timers ----

namespace {

class orvTimerList;

class orvTimer final : public IOrvTimer {
public:
    // Timers live in their list's pool.
    static void* operator new(size_t size, orvTimerList* list) noexcept;
    static void operator delete(void*, orvTimerList*) noexcept {}
    // Frees nothing, because Release destroys the timer explicitly and returns the memory to the
    // pool itself.
    static void operator delete(void*) noexcept {}

    orvTimer(orvTimerList* list, unsigned int timeout, IOrvTimerCallback* callback, void* user, ResetMode mode);

    void AddRef() override { ++m_RefCount; }
    void Release() override;
    void RegisterCallback(IOrvTimerCallback* callback, void* user) override {
        m_Callback = callback;
        m_User = user;
    }
    void UnregisterCallback(IOrvTimerCallback*) override { m_Callback = nullptr; }
    unsigned int GetTimeout() override { return m_Timeout; }
    void SetTimeout(unsigned int milliseconds) override {
        if (m_Running) {
            // The restart may move the timer to an earlier free slot.
            Stop();
            m_Timeout = milliseconds;
            Start();
        } else {
            m_Timeout = milliseconds;
        }
    }
    ResetMode GetResetMode() override { return m_Mode; }
    void SetResetMode(ResetMode mode) override { m_Mode = mode; }
    void Start() override;
    void Stop() override;
    bool HasTimerExpired() override { return !m_Running; }

    // One service step of this timer: advance, and fire when due.
    void Advance(unsigned int elapsed);

private:
    unsigned int m_RefCount = 1;
    ResetMode m_Mode;
    unsigned int m_Timeout;
    bool m_Running = false;
    unsigned int m_Elapsed = 0;
    IOrvTimerCallback* m_Callback;
    void* m_User;
    // One reference is held from the constructor until the end of Release.
    orvTimerList* m_List;
};

class orvTimerList final : public IOrvTimerList, public orvObject {
public:
    explicit orvTimerList(unsigned int n) : m_Capacity(n) {
        orvMemoryCreatePool(&m_Pool, sizeof(orvTimer), n, 0, false, orvMemoryDebugLevel_None, m_Allocator);
        // The division keeps the byte count within 32 bits: with 4-byte pointers, n = 0x40000000
        // would wrap to 0 bytes.
        if (n && n <= 0xFFFFFFFFu / sizeof(orvTimer*)) {
            unsigned int bytes = n * static_cast<unsigned int>(sizeof(orvTimer*));
            m_Table = static_cast<orvTimer**>(orvMemoryAlloc(m_Allocator, bytes));
            if (m_Table) std::memset(static_cast<void*>(m_Table), 0, bytes);
        }
        // Without a table the capacity of 0 turns the slot loops into no-ops, and CreateTimer
        // hands out null.
        if (!m_Table) m_Capacity = 0;
    }
    ~orvTimerList() override {
        orvMemoryFree(static_cast<void*>(m_Table));
        if (m_Pool) m_Pool->Release();
    }

    void AddRef() override { ++m_RefCount; }
    void Release() override {
        if (--m_RefCount == 0) delete this;
    }

    void CreateTimer(IOrvTimer** out, unsigned int timeout, IOrvTimerCallback* callback, void* user, bool start,
                     IOrvTimer::ResetMode mode) override {
        if (!out) return;
        *out = nullptr;
        if (!m_Table) return;
        // The pool's operator new is noexcept, so a null from it skips the constructor and makes
        // the whole expression null.
        orvTimer* timer = new (this) orvTimer(this, timeout, callback, user, mode);
        if (!timer) return;
        if (start) timer->Start();
        *out = timer;
    }

    void Service() override { Service(orvTimeGetMilliseconds()); }

    void Service(unsigned int now) override {
        if (!m_Started) {
            m_LastService = now;
            m_Started = true;
            return;
        }
        // Unsigned subtraction survives a clock wrap: from 0xFFFFFFF0 to 0x10 gives 32.
        unsigned int elapsed = now - m_LastService;
        m_LastService = now;
        // A callback may release the last timers and with them the list: hold it for the loop.
        AddRef();
        for (unsigned int i = 0; i < m_Capacity; ++i) {
            if (orvTimer* timer = m_Table[i]) timer->Advance(elapsed);
        }
        // This may delete the list, so no member may be touched after it.
        Release();
    }

    void* TakeTimerMemory() { return m_Pool ? m_Pool->GetMemory() : nullptr; }
    void GiveTimerMemory(void* memory) { m_Pool->FreeMemory(memory); }

    void Enter(orvTimer* timer) {
        for (unsigned int i = 0; i < m_Capacity; ++i) {
            if (!m_Table[i]) {
                m_Table[i] = timer;
                return;
            }
        }
    }
    // Empties the slot without moving the others, so a service loop already under way keeps its
    // place.
    void Remove(orvTimer* timer) {
        for (unsigned int i = 0; i < m_Capacity; ++i) {
            if (m_Table[i] == timer) {
                m_Table[i] = nullptr;
                return;
            }
        }
    }

private:
    unsigned int m_RefCount = 1;
    // Needed because 0 is also a valid clock reading, so m_LastService alone can't tell that no
    // service has run.
    bool m_Started = false;
    unsigned int m_LastService = 0;
    IOrvMemoryPool* m_Pool = nullptr;
    unsigned int m_Capacity;
    orvTimer** m_Table = nullptr;
};

void* orvTimer::operator new(size_t, orvTimerList* list) noexcept { return list->TakeTimerMemory(); }

orvTimer::orvTimer(orvTimerList* list, unsigned int timeout, IOrvTimerCallback* callback, void* user, ResetMode mode)
    : m_Mode(mode), m_Timeout(timeout), m_Callback(callback), m_User(user), m_List(list) {
    m_List->AddRef();
}

void orvTimer::Release() {
    if (--m_RefCount != 0) return;
    Stop();
    // The list pointer is copied out before the destructor runs. The list is released last because
    // that may delete it together with the pool that holds this memory.
    orvTimerList* list = m_List;
    this->~orvTimer();
    list->GiveTimerMemory(this);
    list->Release();
}

void orvTimer::Start() {
    // A second entry would put the timer in two slots, and Remove clears just one.
    if (m_Running) return;
    m_Elapsed = 0;
    m_Running = true;
    m_List->Enter(this);
}

void orvTimer::Stop() {
    if (!m_Running) return;
    m_Running = false;
    m_List->Remove(this);
}

void orvTimer::Advance(unsigned int elapsed) {
    m_Elapsed += elapsed;
    if (m_Elapsed < m_Timeout) return;
    // A one-shot timer stops before its callback so that the callback can start it again.
    if (m_Mode == RESET_ONE_SHOT) Stop();
    // With a timeout of 100, steps of 60 and 250 give one call with 310, and the 210 left over are
    // dropped. The count is cleared before the call because the callback may release this timer,
    // so nothing here touches it afterwards.
    unsigned int kept = m_Elapsed;
    m_Elapsed = 0;
    if (m_Callback) m_Callback->OnTimerDone(kept, m_User);
}

}  // namespace

void orvTimeCreateList(IOrvTimerList** out, unsigned int n, int allocator) {
    if (out) *out = new (allocator) orvTimerList(n);
}
