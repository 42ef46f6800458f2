// The built-in vertex tables a memory-image descriptor takes instead of its own array when its
// fraction byte is 0xFF: normals for the normal attribute, greys for colour 0. Both are 32-byte
// aligned memory in the processor's byte order, indexed by an 8-bit index.
#pragma once
#include <array>
#include <cstdint>

constexpr int gcNormalPorcupineCount = 256;
constexpr int gcGreyScaleCount = 255;

// 256 unit normals, three big-endian floats each: the six axis directions (-z, +z, -y, +y, -x,
// +x), the ten off-pole vertices of an icosahedron with a vertex at +z, then further points of
// that icosahedron divided in five.
extern const std::array<uint8_t, gcNormalPorcupineCount * 12> gcNormalPorcupine;
// 255 opaque greys (g, g, g, 255), g running 0 to 126 and then 128 to 255.
extern const std::array<uint8_t, gcGreyScaleCount * 4> gcGreyScale;
