// The core's heap string: 8-bit characters with a distinct null state (no value) and a buffer
// that only grows, taken from the allocator the string was created in.
#pragma once

#include "orvObject.h"

class IOrvString : public IRefCount {
public:
    // With null text: true exactly when the string is null. With text: false for a null string,
    // else a case-sensitive comparison.
    virtual bool Equals(const char* text) = 0;
    // False for a null other; two null strings are equal.
    virtual bool Equals(IOrvString* other) = 0;
    // Null text makes the string null (the buffer is kept). A buffer that cannot be allocated
    // leaves the string as it was.
    virtual void Copy(const char* text) = 0;
    virtual void Copy(const IOrvString* other) = 0;
    // Bounded copy into out: the rest of out is zero-filled, and no terminator is written when the
    // text has size characters or more. A null string writes a single terminator.
    virtual void GetChars(char* out, unsigned int size) const = 0;
    // Null for a null string.
    virtual const char* GetChars() const = 0;
    virtual unsigned int GetLength() const = 0;
    // Appending to a null string copies; appending null text or a null string changes nothing.
    // The string's own characters may be appended.
    virtual void Append(IOrvString* other) = 0;
    virtual void Append(const char* text) = 0;
    virtual void Append(unsigned int value) = 0;  // unsigned decimal
    virtual void Append(int value) = 0;           // "%d"
    virtual void Append(char c) = 0;
    virtual void Append(const void* pointer) = 0;  // "0x" and hexadecimal digits
    virtual void Append(float value) = 0;          // "%f"
    virtual void Append(bool value) = 0;           // "true" or "false"
    // ASCII letters only.
    virtual void ToLowercase() = 0;
    virtual void ToUppercase() = 0;
    // Whole-string match: '*' any run (also none), '?' one character, else the character itself.
    // A null string or null pattern text counts as empty; a null pattern object gives false.
    virtual bool MatchesWildCardPattern(const char* pattern) = 0;
    virtual bool MatchesWildCardPattern(const IOrvString* pattern) = 0;
    // Grows the buffer to size bytes (never shrinks).
    virtual void SetSize(unsigned int size) = 0;
    // The buffer size in bytes, terminator included (1 for a new string).
    virtual unsigned int GetSize() = 0;
    virtual void Compact() = 0;
};

// A new null string in `allocator`.
void orvStringCreate(IOrvString** out, int allocator);

// Whether the whole text matches the whole pattern (see MatchesWildCardPattern); null counts as
// empty.
bool orvStringMatchesWildCardPattern(const char* text, const char* pattern);
