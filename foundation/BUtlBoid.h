// Byte stream that messages write themselves into and read themselves back from, in a binary
// encoding (integers most significant byte first) or a text encoding (short printable tokens,
// each followed by a space). The stream works on one contiguous buffer owned by the caller; what
// happens when a write runs past the buffer or a read past the written data is up to the hooks a
// concrete stream overrides. The base hooks fail, so the plain stream is a fixed memory stream.
//
// A stream that could not complete a write or read is broken and stays broken: every later
// operation reports "Invalid Boid" to the error handler and does nothing. Users check IsBroken().
#pragma once
#include <cstdint>

#include "BErrHandler.h"

class BUtlBoid {
public:
    // A stream over buffer[0, capacity). size is the amount of data already in it (the end of
    // reading); position starts at 0.
    BUtlBoid(unsigned char* buffer, unsigned int capacity, bool textMode, unsigned int size = 0);
    virtual ~BUtlBoid() = default;

    // True when nothing more can be read.
    virtual bool AtEnd();
    // Called with the bytes of a write that did not fit. A stream that can take them stores them
    // and clears the broken flag; the base one cannot.
    virtual BErrCode WriteOverflow(const unsigned char* bytes, unsigned int count);
    // Called with the room for the bytes a read could not find. A stream that can supply them
    // fills the room and clears the broken flag; the base one cannot.
    virtual BErrCode ReadUnderflow(unsigned char* room, unsigned int count);

    BUtlBoid& operator<<(char value);
    BUtlBoid& operator<<(int value);
    BUtlBoid& operator<<(unsigned char value);
    BUtlBoid& operator<<(unsigned int value);
    BUtlBoid& operator<<(bool value);

    // A read that cannot be completed leaves the target unchanged, as does a text token that
    // holds no number (or, for bool, neither "TRUE" nor "FALSE").
    BUtlBoid& operator>>(char& value);
    BUtlBoid& operator>>(int& value);
    BUtlBoid& operator>>(unsigned char& value);
    BUtlBoid& operator>>(unsigned int& value);
    BUtlBoid& operator>>(bool& value);

    bool IsBroken() const { return m_Broken; }
    bool IsTextMode() const { return m_TextMode; }
    unsigned int GetCapacity() const { return m_Capacity; }
    unsigned int GetPosition() const { return m_Position; }
    unsigned int GetSize() const { return m_Size; }
    const unsigned char* GetBuffer() const { return m_Buffer; }

    // Moves the position for reading back or rewriting (kept within the buffer).
    void Seek(unsigned int position);

    // Longest text token: a 32-bit integer in decimal takes up to 11 characters.
    static constexpr unsigned int MAX_TOKEN = 11;

protected:
    // For hooks that took or supplied the missing bytes.
    void SetBroken(bool broken) { m_Broken = broken; }

private:
    void WriteBytes(const unsigned char* bytes, unsigned int count);
    // True when all count bytes were read.
    bool ReadBytes(unsigned char* out, unsigned int count);
    // Writes text and its separator.
    void WriteToken(const char* text);
    // Reads one token into text (at most MAX_TOKEN characters, terminated); false when the
    // stream broke on the way.
    bool ReadToken(char* text);
    // A number of 1 or 4 bytes: big-endian bytes, or a token printed with format.
    void PutNumber(uint32_t bits, unsigned int bytes, bool isSigned, const char* format);
    // False (nothing stored) when the read failed or the token holds no number. A signed text
    // token is narrowed to 32 bits.
    bool GetNumber(uint32_t* bits, unsigned int bytes, bool isSigned);

    unsigned int m_Capacity;
    unsigned int m_Position = 0;
    unsigned int m_Size;
    unsigned char* m_Cursor;
    unsigned char* m_Buffer;
    bool m_Broken = false;
    bool m_TextMode;
};
