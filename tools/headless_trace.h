// What a headless game sends, reduced to numbers: a listener at the root of the message tree
// that folds every message delivered (its class, address and body as the stream writes them)
// into one 64-bit hash, counts messages by class and can print each one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>

#include "BMsgMessageListener.h"
#include "BUtlSmartPointer.h"
#include "host_allocator.h"

namespace zvplay {

// FNV-1a, 64 bits.
constexpr uint64_t kHashStart = 14695981039346656037ull;
inline uint64_t HashBytes(uint64_t hash, const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}
template <class T>
uint64_t HashValue(uint64_t hash, const T& value) {
    return HashBytes(hash, &value, sizeof value);
}

class MessageTrace : public BMsgMessageListener {
public:
    typedef std::map<zvtool::HostString, uint64_t, std::less<>,
                     zvtool::HostAllocator<std::pair<const zvtool::HostString, uint64_t>>>
        CountsByClass;

    MessageTrace();

    // Folds the message in; takes nothing from it (returns false, so delivery goes on).
    bool Process(BUtlSmartPointer<BMsgMessage> msg) override;

    uint64_t GetHash() const { return m_Hash; }
    uint64_t GetCount() const { return m_Count; }
    const CountsByClass& GetCountsByClass() const { return m_ByClass; }
    // Prints every message from now on, in its human form, to out (null: none).
    void SetEcho(FILE* out) { m_Echo = out; }
    void Reset();

private:
    uint64_t m_Hash = kHashStart;
    uint64_t m_Count = 0;
    CountsByClass m_ByClass;
    FILE* m_Echo = nullptr;
};

}  // namespace zvplay
