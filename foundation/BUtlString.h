// The game's string. Characters live in one of three fixed pools of 16-, 64- and 256-byte slots,
// so the many short names the game handles never touch a heap; only texts of 255 characters or
// more take a heap block (10,240 bytes, so at most 10,239 characters: longer texts are cut there
// and reported as a soft error). Strings never move to a smaller class.
#pragma once
#include <cstddef>
#include <cstdint>

class BUtlString {
public:
    enum BUtlStringType : int32_t {
        STRING_EMPTY = 0,   // the shared empty byte
        STRING_SMALL = 1,   // 16-byte slot, at most 14 characters
        STRING_MEDIUM = 2,  // 64-byte slot, at most 62 characters
        STRING_LARGE = 3,   // 256-byte slot, at most 254 characters
        STRING_HEAP = 4,    // 10,240-byte heap block
    };
    static constexpr int SMALL_SLOTS = 2048;
    static constexpr int MEDIUM_SLOTS = 512;
    static constexpr int LARGE_SLOTS = 64;
    static constexpr int HEAP_BLOCK_SIZE = 10240;
    static constexpr int MAX_LENGTH = HEAP_BLOCK_SIZE - 1;

    BUtlString();
    // Null gives the empty string.
    BUtlString(const char* text);
    BUtlString(const BUtlString& other);
    // Keeps the current storage when its class is large enough for the other's text.
    BUtlString& operator=(const BUtlString& other);
    virtual ~BUtlString();

    // Makes the storage at least the class for the given number of bytes (characters plus
    // terminator), keeping the text.
    void Reserve(int bytes);
    // Length 0; the storage is kept.
    void Clear();
    // Appending moves the string to a larger class when the class for the new length + 1 bytes
    // is larger than its own; the text, even when it is the appended text, stays intact.
    void Append(const BUtlString& text);
    void Append(const char* text);
    void Append(char c);
    BUtlString& operator+=(const BUtlString& text) {
        Append(text);
        return *this;
    }

    // Same length and the same bytes once the ASCII letters are mapped to upper case.
    bool CompareNoCase(const BUtlString& other) const {
        if (m_Length != other.m_Length) return false;
        return m_pChars == other.m_pChars || EqualNoCase(m_pChars, other.m_pChars, m_Length);
    }
    // The first index at or after start (a negative start counts as 0) at which text occurs,
    // case-sensitive; -1 when none, and for an empty or null text.
    int Find(const char* text, int start) const;
    // A copy with the ASCII upper-case letters lowered.
    static BUtlString ToLowerCase(const BUtlString& text);
    // Replaces the text with the printf-style formatting of the arguments, which may point into
    // this string's own text.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int GetLength() const { return m_Length; }
    const char* GetChars() const { return m_pChars; }
    BUtlStringType GetStringType() const { return m_Type; }

    // Capacity in bytes of a class: 0, 16, 64, 256, 10,240; -1 for any other value.
    static int getStringSizeByType(int type);
    // The class for a size in bytes (characters plus terminator).
    static BUtlStringType getStringTypeBySize(int size);

    static const BUtlString TRUESTRING;
    static const BUtlString FALSESTRING;

private:
    // Takes storage of at least the given class: the current storage when its class suffices,
    // else the lowest free slot of the class, falling through to the next class when its pool is
    // full, and after the large pool a heap block; a heap block that cannot be allocated leaves
    // the empty string. The text is dropped (length 0).
    void getUnusedString(BUtlStringType type);
    // Gives the storage back; length 0 and no storage.
    void reclaimUsedString();
    // Replaces the text with n bytes from source (cut to the longest text a string can hold).
    void Assign(const char* source, int n);
    void AppendBytes(const char* source, size_t count);
    // The n bytes of a and b are equal once the ASCII letters are mapped to upper case.
    static bool EqualNoCase(const char* a, const char* b, int n);
    int Capacity() const { return getStringSizeByType(m_Type); }

    BUtlStringType m_Type;
    int32_t m_Length;
    char* m_pChars;
};

BUtlString operator+(const BUtlString& a, const BUtlString& b);
BUtlString operator+(const BUtlString& a, const char* b);
