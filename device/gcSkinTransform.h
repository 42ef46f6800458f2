// The blend both kinds of skin buffer share: weighted point and direction transforms through a
// palette matrix (row vectors, translation in elements 12-14), and the quantised store of a ring
// normal. Compiled without contracted multiply-adds, so both buffers give the same floats.
#pragma once
#include <cstdint>
#include <cstring>

#include "byte_order.h"
#include "gx.h"
#include "mddiTypes.h"

// Collects big-endian words for the write-gather pipe and sends them in bursts of up to 256
// bytes, so that a ring block costs a few port calls, not one a value.
class gcSkinWriter {
public:
    ~gcSkinWriter() { Flush(); }
    void Word(uint32_t w) {
        if (m_Fill + 4 > sizeof m_Bytes) Flush();
        WriteBE32(m_Bytes + m_Fill, w);
        m_Fill += 4;
    }
    // Three floats (a ring position), with one check for room.
    void Floats3(const float v[3]) {
        if (m_Fill + 12 > sizeof m_Bytes) Flush();
        for (int i = 0; i < 3; ++i) {
            uint32_t w;
            std::memcpy(&w, &v[i], 4);
            WriteBE32(m_Bytes + m_Fill + 4 * i, w);
        }
        m_Fill += 12;
    }
    // Three bytes (a ring normal), with one check for room.
    void Bytes3(uint8_t a, uint8_t b, uint8_t c) {
        if (m_Fill + 3 > sizeof m_Bytes) Flush();
        m_Bytes[m_Fill] = a, m_Bytes[m_Fill + 1] = b, m_Bytes[m_Fill + 2] = c;
        m_Fill += 3;
    }
    void Flush() {
        if (m_Fill) hostGxWriteBytes(m_Bytes, m_Fill);
        m_Fill = 0;
    }

private:
    uint8_t m_Bytes[256];
    uint32_t m_Fill = 0;
};

// out += w x (p x m), with m's translation.
inline void gcSkinAddPoint(float w, const float p[3], const mddiMatrix& m, float out[3]) {
    const float* e = m.m;
    out[0] += w * (p[0] * e[0] + p[1] * e[4] + p[2] * e[8] + e[12]);
    out[1] += w * (p[0] * e[1] + p[1] * e[5] + p[2] * e[9] + e[13]);
    out[2] += w * (p[0] * e[2] + p[1] * e[6] + p[2] * e[10] + e[14]);
}

// out += w x (n x m), without the translation.
inline void gcSkinAddDirection(float w, const float n[3], const mddiMatrix& m, float out[3]) {
    const float* e = m.m;
    out[0] += w * (n[0] * e[0] + n[1] * e[4] + n[2] * e[8]);
    out[1] += w * (n[0] * e[1] + n[1] * e[5] + n[2] * e[9]);
    out[2] += w * (n[0] * e[2] + n[1] * e[6] + n[2] * e[10]);
}

// The processor's quantised store of a signed byte with 6 fraction bits: the value x 64, held to
// -128..127 and cut toward zero (not-a-number gives 127). Written as two selects, so the loops
// stay free of branches.
inline uint8_t gcSkinNormalByte(float v) {
    float scaled = v * 64.0f;
    scaled = scaled < 127.0f ? scaled : 127.0f;
    scaled = scaled > -128.0f ? scaled : -128.0f;
    return static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(scaled)));
}

// A value held to an integer range and cut toward zero (not-a-number gives 0).
inline int gcSkinClampToInt(float v, int low, int high) {
    if (!(v > static_cast<float>(low))) return v == v ? low : 0;
    if (v >= static_cast<float>(high)) return high;
    return static_cast<int>(v);
}
