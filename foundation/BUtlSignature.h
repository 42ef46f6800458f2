// A 4-byte tag carried by a message.
#pragma once
#include <cstring>

class BUtlSignature {
public:
    BUtlSignature() { Reset(); }
    void Reset() { std::memset(m_Bytes, 0, sizeof m_Bytes); }
    // Copies 4 bytes in.
    void Set(const unsigned char* in) { std::memcpy(m_Bytes, in, sizeof m_Bytes); }
    // Copies the 4 bytes out.
    void Get(unsigned char* out) const { std::memcpy(out, m_Bytes, sizeof m_Bytes); }

private:
    unsigned char m_Bytes[4];
};
