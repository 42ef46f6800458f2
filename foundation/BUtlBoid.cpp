/*
 * Encodes and decodes values over a caller-owned buffer. Numbers pass through PutNumber and
 * GetNumber, which choose between big-endian bytes and text tokens; both encodings end in
 * WriteBytes and ReadBytes, which advance the position and set the broken flag. Reading and
 * writing share one position, so data just written can be read back only after a Seek to its
 * start. A short transfer marks the stream broken before it calls the hook, and the stream goes on
 * only if the hook clears that mark.
 */
#include "BUtlBoid.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BUtlString.h"

namespace {

// With no error handler the report is dropped; callers return early by themselves and do not rely
// on the handler to stop them.
void ReportFatal(uint32_t code) {
    if (BErrHandler* handler = BErrHandler::GetInstance()) handler->FatalError("", 0, BErrCode(code));
}
void ReportSoft(uint32_t code) {
    if (BErrHandler* handler = BErrHandler::GetInstance()) handler->SoftError("", 0, BErrCode(code));
}

bool IsSeparator(char c) { return c == ' ' || c == '\0' || c == '\n' || c == '\t'; }

}  // namespace

// The size is clamped against the stored m_Capacity, so that member must stay declared before
// m_Size. A null buffer gives capacity 0 and therefore size 0.
BUtlBoid::BUtlBoid(unsigned char* buffer, unsigned int capacity, bool textMode, unsigned int size)
    : m_Capacity(buffer ? capacity : 0),
      m_Size(size < m_Capacity ? size : m_Capacity),
      m_Cursor(buffer),
      m_Buffer(buffer),
      m_TextMode(textMode) {}

bool BUtlBoid::AtEnd() { return m_Broken || m_Position >= m_Size; }

BErrCode BUtlBoid::WriteOverflow(const unsigned char*, unsigned int) { return BErrCode(BErrCode::WRITE_BUFFER_BROKEN); }

BErrCode BUtlBoid::ReadUnderflow(unsigned char*, unsigned int) { return BErrCode(BErrCode::READ_BUFFER_BROKEN); }

// The limit is the capacity, not the size. With capacity 16 and 4 bytes of data, Seek(10) is
// accepted: a read there reports INVALID_OFFSET, while a one-byte write raises the size to 11 and
// takes in bytes 4 to 9 as they stand. The broken flag is not touched.
void BUtlBoid::Seek(unsigned int position) {
    m_Position = position < m_Capacity ? position : m_Capacity;
    m_Cursor = m_Buffer + m_Position;
}

void BUtlBoid::WriteBytes(const unsigned char* bytes, unsigned int count) {
    if (m_Broken) {
        ReportFatal(BErrCode::INVALID_BOID);
        return;
    }
    unsigned int room = m_Capacity - m_Position;
    // Stores what fits and leaves the rest to the hook: 4 bytes with room for 3 store 3 and pass
    // on 1.
    unsigned int k = count < room ? count : room;
    if (k) std::memcpy(m_Cursor, bytes, k);
    m_Position += k;
    m_Cursor = m_Buffer + m_Position;
    // Rewriting earlier data leaves the size alone; it grows only when the position passes the old
    // end.
    if (m_Position > m_Size) m_Size = m_Position;
    if (k < count) {
        // A stream whose hook failed stays broken; the next operation reports it.
        m_Broken = true;
        WriteOverflow(bytes + k, count - k);
    }
}

bool BUtlBoid::ReadBytes(unsigned char* out, unsigned int count) {
    if (m_Broken) {
        ReportFatal(BErrCode::INVALID_BOID);
        return false;
    }
    if (m_Position > m_Size) {
        ReportFatal(BErrCode::INVALID_OFFSET);
        return false;
    }
    // Cannot wrap, since a position beyond the size was turned away above.
    unsigned int left = m_Size - m_Position;
    unsigned int k = count < left ? count : left;
    if (k) std::memcpy(out, m_Cursor, k);
    m_Position += k;
    m_Cursor = m_Buffer + m_Position;
    if (k < count) {
        m_Broken = true;
        ReadUnderflow(out + k, count - k);
        // A hook that supplied the rest has cleared the flag, and the read then counts as
        // complete. On failure out may already hold the first k bytes, which is why the operators
        // read into locals and assign only on success.
        if (m_Broken) {
            ReportSoft(BErrCode::READ_BUFFER_BROKEN);
            return false;
        }
    }
    return true;
}

void BUtlBoid::WriteToken(const char* text) {
    // Room for MAX_TOKEN characters, the space and the terminator. The text must not be longer: n
    // is the untruncated length, and WriteBytes would then read past the array.
    char token[MAX_TOKEN + 2];
    int n = std::snprintf(token, sizeof token, "%s ", text);
    WriteBytes(reinterpret_cast<const unsigned char*>(token), static_cast<unsigned int>(n));
}

bool BUtlBoid::ReadToken(char* text) {
    // Characters are read one at a time up to the separator, which is consumed; a token that
    // runs on past MAX_TOKEN characters loses its next character to the terminator.
    unsigned int n = 0;
    do {
        unsigned char c;
        if (!ReadBytes(&c, 1)) return false;
        text[n++] = static_cast<char>(c);
    } while (!IsSeparator(text[n - 1]) && n < MAX_TOKEN + 1);
    // The terminator replaces the separator. The longest number, -2147483648, has 11 characters,
    // so its separator is the twelfth and exactly fills a buffer of MAX_TOKEN + 1.
    text[n - 1] = '\0';
    return true;
}

void BUtlBoid::PutNumber(uint32_t bits, unsigned int bytes, bool isSigned, const char* format) {
    if (!m_TextMode) {
        unsigned char b[4];
        // With 4 bytes 0x12345678 is stored as 12 34 56 78; with 1 byte the shift is 0 and the low
        // byte is kept.
        for (unsigned int i = 0; i < bytes; ++i) b[i] = static_cast<unsigned char>(bits >> (8 * (bytes - 1 - i)));
        WriteBytes(b, bytes);
        return;
    }
    char text[MAX_TOKEN + 1];
    if (isSigned)
        std::snprintf(text, sizeof text, format, static_cast<int>(bits));
    else
        std::snprintf(text, sizeof text, format, bits);
    WriteToken(text);
}

bool BUtlBoid::GetNumber(uint32_t* bits, unsigned int bytes, bool isSigned) {
    if (!m_TextMode) {
        unsigned char b[4];
        if (!ReadBytes(b, bytes)) return false;
        uint32_t v = 0;
        for (unsigned int i = 0; i < bytes; ++i) v = (v << 8) | b[i];
        *bits = v;
        return true;
    }
    char text[MAX_TOKEN + 1];
    if (!ReadToken(text)) return false;
    // The token is parsed as "%d" or "%x" would; one without a number changes nothing.
    char* end = nullptr;
    uint32_t v = isSigned ? static_cast<uint32_t>(std::strtol(text, &end, 10))
                          : static_cast<uint32_t>(std::strtoul(text, &end, 16));
    // Also catches the empty token that a lone separator yields.
    if (end == text) return false;
    *bits = v;
    return true;
}

BUtlBoid& BUtlBoid::operator<<(char value) {
    // Widened with its sign so that the text form of byte 0xFF is "-1" and not "255".
    PutNumber(static_cast<uint32_t>(static_cast<int>(static_cast<signed char>(value))), 1, true, "%d");
    return *this;
}
BUtlBoid& BUtlBoid::operator<<(int value) {
    PutNumber(static_cast<uint32_t>(value), 4, true, "%d");
    return *this;
}
BUtlBoid& BUtlBoid::operator<<(unsigned char value) {
    PutNumber(value, 1, false, "%02x");
    return *this;
}
BUtlBoid& BUtlBoid::operator<<(unsigned int value) {
    PutNumber(value, 4, false, "%08x");
    return *this;
}
BUtlBoid& BUtlBoid::operator<<(bool value) {
    // The binary branch can pass a null format because PutNumber uses it only in text mode.
    if (m_TextMode)
        WriteToken(value ? BUtlString::TRUESTRING.GetChars() : BUtlString::FALSESTRING.GetChars());
    else
        PutNumber(value ? 1 : 0, 1, false, nullptr);
    return *this;
}

BUtlBoid& BUtlBoid::operator>>(char& value) {
    uint32_t bits;
    // A stored -1 arrives as 0xFF in binary but as 0xFFFFFFFF in text; taking the low byte as
    // signed gives -1 for both.
    if (GetNumber(&bits, 1, true)) value = static_cast<char>(static_cast<signed char>(bits & 0xFFu));
    return *this;
}
BUtlBoid& BUtlBoid::operator>>(int& value) {
    uint32_t bits;
    if (GetNumber(&bits, 4, true)) value = static_cast<int>(bits);
    return *this;
}
BUtlBoid& BUtlBoid::operator>>(unsigned char& value) {
    uint32_t bits;
    if (GetNumber(&bits, 1, false)) value = static_cast<unsigned char>(bits);
    return *this;
}
BUtlBoid& BUtlBoid::operator>>(unsigned int& value) {
    uint32_t bits;
    if (GetNumber(&bits, 4, false)) value = bits;
    return *this;
}
BUtlBoid& BUtlBoid::operator>>(bool& value) {
    if (!m_TextMode) {
        uint32_t bits;
        if (GetNumber(&bits, 1, false)) value = bits != 0;
        return *this;
    }
    char text[MAX_TOKEN + 1];
    if (!ReadToken(text)) return *this;
    if (std::strcmp(text, BUtlString::TRUESTRING.GetChars()) == 0)
        value = true;
    else if (std::strcmp(text, BUtlString::FALSESTRING.GetChars()) == 0)
        value = false;
    return *this;
}
