// Field-by-field reading and writing of big- and little-endian data. Every file, card and wire
// format is read through these; bytes are never cast to a structure.
#pragma once
#include <cstdint>
#include <cstring>

// Builds and splits integers and floats one byte at a time with shifts, so the result does not
// depend on the host's byte order and the pointer needs no alignment. The 64-bit functions work on
// two 32-bit halves, and the float functions pass the bit pattern through the 32-bit integer ones.
// Nothing checks the pointer: the caller provides 2, 4 or 8 accessible bytes.
inline uint16_t ReadBE16(const void* p) {
    auto b = static_cast<const unsigned char*>(p);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
inline uint32_t ReadBE32(const void* p) {
    auto b = static_cast<const unsigned char*>(p);
    // The bytes become uint32_t before the shift; as a promoted int, 0x80 shifted by 24 would
    // reach the sign bit.
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}
inline uint16_t ReadLE16(const void* p) {
    auto b = static_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t ReadLE32(const void* p) {
    auto b = static_cast<const unsigned char*>(p);
    return b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
inline uint64_t ReadBE64(const void* p) {
    auto b = static_cast<const unsigned char*>(p);
    return (uint64_t{ReadBE32(b)} << 32) | ReadBE32(b + 4);
}
inline uint64_t ReadLE64(const void* p) {
    auto b = static_cast<const unsigned char*>(p);
    return ReadLE32(b) | (uint64_t{ReadLE32(b + 4)} << 32);
}
inline float ReadBEFloat(const void* p) {
    uint32_t u = ReadBE32(p);
    float f;
    // memcpy moves the bit pattern without breaking the aliasing rules: the bytes 3F 80 00 00 give
    // 1.0f.
    std::memcpy(&f, &u, 4);
    return f;
}
inline float ReadLEFloat(const void* p) {
    uint32_t u = ReadLE32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline void WriteBE16(void* p, uint16_t v) {
    auto b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v);
}
inline void WriteBE32(void* p, uint32_t v) {
    auto b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}
inline void WriteLE16(void* p, uint16_t v) {
    auto b = static_cast<unsigned char*>(p);
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
}
inline void WriteLE32(void* p, uint32_t v) {
    auto b = static_cast<unsigned char*>(p);
    // Each cast keeps the low eight bits, so 0x11223344 is stored as 44 33 22 11.
    b[0] = static_cast<unsigned char>(v);
    b[1] = static_cast<unsigned char>(v >> 8);
    b[2] = static_cast<unsigned char>(v >> 16);
    b[3] = static_cast<unsigned char>(v >> 24);
}
inline void WriteBE64(void* p, uint64_t v) {
    auto b = static_cast<unsigned char*>(p);
    WriteBE32(b, static_cast<uint32_t>(v >> 32));
    WriteBE32(b + 4, static_cast<uint32_t>(v));
}
inline void WriteLE64(void* p, uint64_t v) {
    auto b = static_cast<unsigned char*>(p);
    // The less significant half goes first, matching ReadLE64.
    WriteLE32(b, static_cast<uint32_t>(v));
    WriteLE32(b + 4, static_cast<uint32_t>(v >> 32));
}
inline void WriteBEFloat(void* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    WriteBE32(p, u);
}
inline void WriteLEFloat(void* p, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    WriteLE32(p, u);
}
