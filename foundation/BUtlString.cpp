#include "BUtlString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "BErrHandler.h"

namespace {

// The pools and their use flags (0 free, 1 used): zero-initialised statics, so strings built by
// static constructors can use them.
char s_EmptyString[1];
char s_SmlStrings[BUtlString::SMALL_SLOTS][16];
char s_MedStrings[BUtlString::MEDIUM_SLOTS][64];
char s_LrgStrings[BUtlString::LARGE_SLOTS][256];
unsigned char s_SmlStringsInUse[BUtlString::SMALL_SLOTS];
unsigned char s_MedStringsInUse[BUtlString::MEDIUM_SLOTS];
unsigned char s_LrgStringsInUse[BUtlString::LARGE_SLOTS];

// The lowest free slot of a pool, marked used; null when the pool is full. The flags are bytes,
// so the search for the first free one is a search for the first 0 byte.
template <int Slots, int Size>
char* TakeSlot(char (&pool)[Slots][Size], unsigned char (&inUse)[Slots]) {
    auto* flag = static_cast<unsigned char*>(std::memchr(inUse, 0, Slots));
    if (!flag) return nullptr;
    *flag = 1;
    return pool[flag - inUse];
}

template <int Slots, int Size>
void FreeSlot(char (&pool)[Slots][Size], unsigned char (&inUse)[Slots], char* slot) {
    inUse[(slot - pool[0]) / Size] = 0;
}

void ReportCut(long long length) {
    if (BErrHandler* handler = guSingleton<BErrHandler>::GetInstance())
        handler->SoftError("", 0, "BUtlString: text of %lld characters cut to %d", length, BUtlString::MAX_LENGTH);
}

}  // namespace

const BUtlString BUtlString::TRUESTRING("TRUE");
const BUtlString BUtlString::FALSESTRING("FALSE");

int BUtlString::getStringSizeByType(int type) {
    switch (type) {
        case STRING_EMPTY: return 0;
        case STRING_SMALL: return 16;
        case STRING_MEDIUM: return 64;
        case STRING_LARGE: return 256;
        case STRING_HEAP: return HEAP_BLOCK_SIZE;
        default: return -1;
    }
}

BUtlString::BUtlStringType BUtlString::getStringTypeBySize(int size) {
    if (size <= 1) return STRING_EMPTY;
    if (size < 16) return STRING_SMALL;
    if (size < 64) return STRING_MEDIUM;
    if (size < 256) return STRING_LARGE;
    return STRING_HEAP;
}

BUtlString::BUtlString() : m_Type(STRING_EMPTY), m_Length(0), m_pChars(s_EmptyString) {}

BUtlString::BUtlString(const char* text) : BUtlString() {
    if (text) {
        size_t n = std::strlen(text);
        if (n > static_cast<size_t>(MAX_LENGTH)) {
            ReportCut(static_cast<long long>(n));
            n = MAX_LENGTH;
        }
        Assign(text, static_cast<int>(n));
    }
}

BUtlString::BUtlString(const BUtlString& other) : BUtlString() { Assign(other.m_pChars, other.m_Length); }

BUtlString& BUtlString::operator=(const BUtlString& other) {
    if (this != &other) Assign(other.m_pChars, other.m_Length);
    return *this;
}

BUtlString::~BUtlString() { reclaimUsedString(); }

void BUtlString::getUnusedString(BUtlStringType type) {
    if (m_pChars && m_Type >= type) {
        m_Length = 0;
        if (m_Type != STRING_EMPTY) m_pChars[0] = '\0';
        return;
    }
    reclaimUsedString();
    char* chars = nullptr;
    BUtlStringType got = type;
    // Each full pool falls through to the next class.
    if (got == STRING_SMALL && !(chars = TakeSlot(s_SmlStrings, s_SmlStringsInUse))) got = STRING_MEDIUM;
    if (got == STRING_MEDIUM && !(chars = TakeSlot(s_MedStrings, s_MedStringsInUse))) got = STRING_LARGE;
    if (got == STRING_LARGE && !(chars = TakeSlot(s_LrgStrings, s_LrgStringsInUse))) got = STRING_HEAP;
    if (got == STRING_HEAP && !(chars = new (std::nothrow) char[HEAP_BLOCK_SIZE])) got = STRING_EMPTY;
    if (got == STRING_EMPTY) chars = s_EmptyString;
    m_Type = got;
    m_Length = 0;
    m_pChars = chars;
    if (got != STRING_EMPTY) m_pChars[0] = '\0';
}

void BUtlString::reclaimUsedString() {
    if (m_pChars) {
        switch (m_Type) {
            case STRING_SMALL: FreeSlot(s_SmlStrings, s_SmlStringsInUse, m_pChars); break;
            case STRING_MEDIUM: FreeSlot(s_MedStrings, s_MedStringsInUse, m_pChars); break;
            case STRING_LARGE: FreeSlot(s_LrgStrings, s_LrgStringsInUse, m_pChars); break;
            case STRING_HEAP: delete[] m_pChars; break;
            default: break;
        }
    }
    m_Length = 0;
    m_pChars = nullptr;
}

void BUtlString::Assign(const char* source, int n) {
    // Storage of the needed class (possibly the current one); the source is never this
    // string's own storage, so dropping the old text first is safe.
    getUnusedString(getStringTypeBySize(n + 1));
    if (n > Capacity() - 1) n = Capacity() > 0 ? Capacity() - 1 : 0;
    if (n > 0) std::memcpy(m_pChars, source, static_cast<size_t>(n));
    m_Length = n;
    if (m_Type != STRING_EMPTY) m_pChars[n] = '\0';
}

void BUtlString::Reserve(int bytes) {
    BUtlStringType type = getStringTypeBySize(bytes);
    if (m_pChars && m_Type >= type) return;
    BUtlString moved;
    moved.getUnusedString(type);
    if (moved.Capacity() <= m_Length) return;  // no larger storage to be had
    moved.AppendBytes(m_pChars, static_cast<size_t>(m_Length));
    std::swap(m_Type, moved.m_Type);
    std::swap(m_Length, moved.m_Length);
    std::swap(m_pChars, moved.m_pChars);
}

void BUtlString::Clear() {
    m_Length = 0;
    if (m_pChars && m_Type != STRING_EMPTY) m_pChars[0] = '\0';
}

void BUtlString::AppendBytes(const char* source, size_t count) {
    if (count == 0) return;
    int n;
    if (count > static_cast<size_t>(MAX_LENGTH - m_Length)) {
        ReportCut(static_cast<long long>(m_Length) + static_cast<long long>(count));
        n = MAX_LENGTH - m_Length;
        if (n <= 0) return;
    } else {
        n = static_cast<int>(count);
    }
    const int length = m_Length + n;
    const BUtlStringType type = getStringTypeBySize(length + 1);
    if (!m_pChars || type > m_Type) {
        // New storage first, then the old text and the appended text (which may lie in the old
        // storage), and only then the old storage goes back.
        BUtlString moved;
        moved.getUnusedString(type);
        if (moved.Capacity() < length + 1) {
            if (BErrHandler* handler = guSingleton<BErrHandler>::GetInstance())
                handler->SoftError("", 0, "BUtlString: no storage for %d characters", length);
            return;
        }
        if (m_Length > 0) std::memcpy(moved.m_pChars, m_pChars, static_cast<size_t>(m_Length));
        std::memcpy(moved.m_pChars + m_Length, source, static_cast<size_t>(n));
        moved.m_Length = length;
        moved.m_pChars[length] = '\0';
        std::swap(m_Type, moved.m_Type);
        std::swap(m_Length, moved.m_Length);
        std::swap(m_pChars, moved.m_pChars);
        return;
    }
    std::memmove(m_pChars + m_Length, source, static_cast<size_t>(n));
    m_Length = length;
    m_pChars[length] = '\0';
}

void BUtlString::Append(const BUtlString& text) { AppendBytes(text.m_pChars, static_cast<size_t>(text.m_Length)); }

void BUtlString::Append(const char* text) {
    if (text) AppendBytes(text, std::strlen(text));
}

void BUtlString::Append(char c) { AppendBytes(&c, 1); }

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool BUtlString::EqualNoCase(const char* a, const char* b, int n) {
    // Equal bytes need no case mapping; names are mostly written alike.
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i] && Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

int BUtlString::Find(const char* text, int start) const {
    if (!text || !*text) return -1;
    if (start < 0) start = 0;
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(m_Length)) return -1;
    const int last = m_Length - static_cast<int>(n);
    for (int i = start; i <= last; ++i)
        if (std::memcmp(m_pChars + i, text, n) == 0) return i;
    return -1;
}

BUtlString BUtlString::ToLowerCase(const BUtlString& text) {
    BUtlString lowered(text);
    for (int i = 0; i < lowered.m_Length; ++i) lowered.m_pChars[i] = Lower(lowered.m_pChars[i]);
    return lowered;
}

void BUtlString::Format(const char* format, ...) {
    if (!format) {
        Clear();
        return;
    }
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) {
        va_end(args);
        Clear();
        return;
    }
    int length = n;
    if (length > MAX_LENGTH) {
        ReportCut(n);
        length = MAX_LENGTH;
    }
    // Formatted into storage of its own, so arguments may point into this string.
    BUtlString result;
    result.getUnusedString(getStringTypeBySize(length + 1));
    if (result.Capacity() >= length + 1) {
        std::vsnprintf(result.m_pChars, static_cast<size_t>(length) + 1, format, args);
        result.m_Length = length;
    }
    va_end(args);
    *this = result;
}

BUtlString operator+(const BUtlString& a, const BUtlString& b) {
    BUtlString sum(a);
    sum.Append(b);
    return sum;
}

BUtlString operator+(const BUtlString& a, const char* b) {
    BUtlString sum(a);
    sum.Append(b);
    return sum;
}
