// What a headless game sends, reduced to numbers: a listener at the root of the message tree
// that folds every message delivered (its class, player, body as the stream writes it and the
// fields the runner knows of the classes that send no body) into one 64-bit hash, counts
// messages by class and can print each one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "BMsgMessageListener.h"
#include "BUtlSmartPointer.h"
#include "host_allocator.h"

class BMsgMessage;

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

// The name a message class is registered under with the factory, found by the message's
// category and id ("BMsgMessage" for ids no class has).
const char* MessageClassName(const BMsgMessage& message);
// One line of text for a message: its class, player and its fields, or the message's own
// human-readable form where it has one ("BMsgPlayframeSetPos p0: id=12 at=(4,18) ...",
// "BMsgSound p0: Play FX_DROP").
zvtool::HostString MessageText(const BMsgMessage& message);

class MessageTrace : public BMsgMessageListener {
public:
    MessageTrace();

    // Folds the message in; takes nothing from it (returns false, so delivery goes on).
    bool Process(BUtlSmartPointer<BMsgMessage> msg) override;

    uint64_t GetHash() const { return m_Hash; }
    uint64_t GetCount() const { return m_Count; }
    // Messages delivered by class name.
    std::map<std::string, uint64_t> GetCountsByClass() const;
    // Prints every message from now on as MessageText gives it, to out (null: none).
    void SetEcho(FILE* out) { m_Echo = out; }
    // False once a line could not be written to the echo.
    bool EchoWritten() const { return m_EchoWritten; }
    void Reset();

private:
    uint64_t m_Hash = kHashStart;
    uint64_t m_Count = 0;
    // By category x 16 + message id; ids of 16 and above share the last entry.
    uint64_t m_Counts[257] = {};
    FILE* m_Echo = nullptr;
    bool m_EchoWritten = true;
};

}  // namespace zvplay
