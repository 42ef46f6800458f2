/*
 * Matches text against wildcard patterns and implements a growable heap string behind IOrvString.
 * One word holds both the null state and the buffer size, so a string can be null and still own a
 * buffer for later use. Text enters through Copy and Append: numbers, characters and booleans are
 * first turned into text, and appending to a null string becomes a Copy. Both take a larger buffer
 * only when the text plus its terminator exceeds the recorded size, and a failed allocation
 * returns before anything has changed.
 */
#include "orvString.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "orvMemory.h"

bool orvStringMatchesWildCardPattern(const char* text, const char* pattern) {
    if (!text) text = "";
    if (!pattern) pattern = "";
    while (*pattern) {
        if (*pattern == '*') {
            // A trailing '*' accepts whatever text is left, so no suffix needs trying.
            if (pattern[1] == '\0') return true;
            // The rest of the pattern against every remaining suffix, the empty one included.
            for (const char* t = text;; ++t) {
                // With pattern "a*c" and text "abc", the rest "c" fails against "bc" and then
                // matches against "c".
                if (orvStringMatchesWildCardPattern(t, pattern + 1)) return true;
                if (*t == '\0') return false;
            }
        }
        if (*text == '\0') return false;
        if (*pattern != '?' && *pattern != *text) return false;
        ++pattern;
        ++text;
    }
    // The pattern is used up, so leftover text means no match: "ab" does not match "a".
    return *text == '\0';
}

namespace {

constexpr uint32_t kNullFlag = 0x80000000u;
constexpr uint32_t kSizeMask = 0x7FFFFFFFu;

class orvString final : public IOrvString, public orvRefCount {
public:
    ORV_IMPLEMENT_REFCOUNT

    ~orvString() override { orvMemoryFree(m_Allocator, m_Buffer); }

    bool Equals(const char* text) override {
        if (!text) return IsNull();
        if (IsNull()) return false;
        return std::strcmp(m_Buffer, text) == 0;
    }
    bool Equals(IOrvString* other) override { return other && Equals(other->GetChars()); }

    void Copy(const char* text) override {
        if (!text) {
            m_Word |= kNullFlag;
            return;
        }
        size_t length = std::strlen(text);
        // The longest accepted length is 0x7FFFFFFE, whose terminator brings the size to
        // 0x7FFFFFFF, the most the 31 size bits can hold.
        if (length >= kSizeMask) return;
        auto need = static_cast<uint32_t>(length + 1);
        if (need > Size()) {
            char* buffer = Allocate(need);
            if (!buffer) return;
            std::memcpy(buffer, text, need);  // before the old buffer goes: text may lie in it
            orvMemoryFree(m_Allocator, m_Buffer);
            m_Buffer = buffer;
            SetSizeField(need);
        } else {
            // The recorded size can be nonzero before any buffer exists: a new string says 1, and
            // SetSize may have raised that. The full recorded size is allocated here so that the
            // record becomes true.
            if (!m_Buffer) {
                m_Buffer = Allocate(Size());
                if (!m_Buffer) return;
            }
            // The text may overlap the buffer, as when a string is copied from its own tail, so
            // memcpy would not do.
            std::memmove(m_Buffer, text, need);
        }
        // Cleared only once the buffer holds the text, which keeps the rule that a string that is
        // not null has a buffer.
        m_Word &= ~kNullFlag;
    }
    void Copy(const IOrvString* other) override {
        if (!other || other == this) return;
        Copy(other->GetChars());
    }

    void GetChars(char* out, unsigned int size) const override {
        if (!out || size == 0) return;
        if (IsNull()) {
            out[0] = '\0';
            return;
        }
        std::strncpy(out, m_Buffer, size);
    }
    const char* GetChars() const override { return IsNull() ? nullptr : m_Buffer; }
    unsigned int GetLength() const override {
        return IsNull() ? 0 : static_cast<unsigned int>(std::strlen(m_Buffer));
    }

    void Append(IOrvString* other) override {
        if (other) Append(other->GetChars());
    }
    void Append(const char* text) override {
        if (!text) return;
        if (IsNull()) {
            Copy(text);
            return;
        }
        size_t current = std::strlen(m_Buffer);
        size_t length = std::strlen(text);
        if (current + length >= kSizeMask) return;
        // Appending "cde" to "ab" needs 2 + 3 + 1 = 6 bytes.
        auto need = static_cast<uint32_t>(current + length + 1);
        if (need > Size()) {
            char* buffer = Allocate(need);
            if (!buffer) return;
            std::memcpy(buffer, m_Buffer, current);
            // Must come before the free below, because text may point into the old buffer.
            std::memcpy(buffer + current, text, length + 1);
            orvMemoryFree(m_Allocator, m_Buffer);
            m_Buffer = buffer;
            SetSizeField(need);
        } else {
            // text may be the string's own characters: move exactly what was measured.
            std::memmove(m_Buffer + current, text, length);
            m_Buffer[current + length] = '\0';
        }
        m_Word &= ~kNullFlag;
    }
    void Append(unsigned int value) override { AppendFormatted("%u", value); }
    void Append(int value) override { AppendFormatted("%d", value); }
    void Append(char c) override {
        // A '\0' character gives empty text: it adds nothing, but turns a null string into an
        // empty one.
        char text[2] = {c, '\0'};
        Append(static_cast<const char*>(text));
    }
    void Append(const void* pointer) override {
        AppendFormatted("0x%" PRIxPTR, reinterpret_cast<uintptr_t>(pointer));
    }
    void Append(float value) override { AppendFormatted("%f", static_cast<double>(value)); }
    void Append(bool value) override { Append(value ? "true" : "false"); }

    void ToLowercase() override {
        if (IsNull()) return;
        for (char* p = m_Buffer; *p; ++p)
            if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
    void ToUppercase() override {
        if (IsNull()) return;
        for (char* p = m_Buffer; *p; ++p)
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }

    bool MatchesWildCardPattern(const char* pattern) override {
        return orvStringMatchesWildCardPattern(GetChars(), pattern);
    }
    bool MatchesWildCardPattern(const IOrvString* pattern) override {
        return pattern && orvStringMatchesWildCardPattern(GetChars(), pattern->GetChars());
    }

    void SetSize(unsigned int size) override {
        // A size with the top bit set would spill into the null flag, so it is refused.
        if (size <= Size() || size > kSizeMask) return;
        if (m_Buffer) {
            char* buffer = Allocate(size);
            if (!buffer) return;
            // Size() still gives the old size here, so the copy stays within the old buffer.
            std::memcpy(buffer, m_Buffer, Size());
            orvMemoryFree(m_Allocator, m_Buffer);
            m_Buffer = buffer;
        }
        // Without a buffer only the size is recorded, and the first Copy allocates that much.
        SetSizeField(size);
    }
    unsigned int GetSize() override { return Size(); }
    void Compact() override {}

private:
    bool IsNull() const { return (m_Word & kNullFlag) != 0; }
    uint32_t Size() const { return m_Word & kSizeMask; }
    // Keeps the null flag, so growing a null string leaves it null.
    void SetSizeField(uint32_t size) { m_Word = (m_Word & kNullFlag) | size; }
    char* Allocate(uint32_t size) { return static_cast<char*>(orvMemoryAlloc(m_Allocator, size)); }

    template <class T>
    void AppendFormatted(const char* format, T value) {
        char text[400];  // room for any float in "%f"
        std::snprintf(text, sizeof text, format, value);
        Append(static_cast<const char*>(text));
    }

    char* m_Buffer = nullptr;
    // Top bit: the string is null. Low 31 bits: buffer size in bytes, terminator included.
    uint32_t m_Word = kNullFlag | 1;
};

}  // namespace

void orvStringCreate(IOrvString** out, int allocator) {
    if (out) *out = new (allocator) orvString();
}
