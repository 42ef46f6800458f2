// The math library: vectors, matrices and quaternions (orvMathVector.h), a fast random-number
// generator, angle helpers and an aligned allocation helper.
#pragma once
#include <bit>
#include <cstdint>

#include "orvMathVector.h"

namespace OrvanicMathLibrary {

// A multiply-with-carry generator over two 32-bit state words. A seed gives one fixed sequence.
class Randomizer {
public:
    explicit constexpr Randomizer(unsigned seed) { Seed(seed); }

    // Seed 0 would stall the generator; it stands for 0xFC7D2BA2.
    constexpr void Seed(unsigned s) {
        if (s == 0) s = 0xFC7D2BA2u;
        z = s >> 16;
        w = s & 0xFFFFu;
    }

    // [0, 1) with 23 random bits.
    float Float() { return Magnitude(Step()); }
    // (-1, 1): the same magnitude, with a random sign.
    float FloatSigned() {
        uint32_t r = Step();
        // The top bit is the sign, set without a branch (the bit is random: a branch on it
        // would be mispredicted half the time).
        return std::bit_cast<float>(std::bit_cast<uint32_t>(Magnitude(r)) ^ (r & 0x80000000u));
    }
    // 0 to n - 1.
    unsigned IntRanged(unsigned n) { return static_cast<unsigned>(static_cast<float>(n) * Float()); }

    uint32_t z = 0;
    uint32_t w = 0;

private:
    uint32_t Step() {
        z = 36969u * (z & 0xFFFFu) + (z >> 16);
        w = 18000u * (w & 0xFFFFu) + (w >> 16);
        return (z << 16) | (w & 0xFFFFu);
    }
    // The low 23 bits as the mantissa of a float in [1, 2), less 1.
    static float Magnitude(uint32_t r) { return std::bit_cast<float>((r & 0x7FFFFFu) | 0x3F800000u) - 1.0f; }
};

// The angle of the point (x, y) in [0, 2π), counted from +X towards +Y; 0 when x is 0.
float ATanCoords(float x, float y);
// r = the distance from the origin (0 for the origin), angle = ATanCoords(x, y).
void CartesianToPolar(float x, float y, float* r, float* angle);
// r = the length, phi = the angle from +Z, theta = the angle about Z from +X (0 on the Z axis).
void CartesianToSpherical(float x, float y, float z, float* r, float* theta, float* phi);
void SphericalToCartesian(float r, float theta, float phi, float* x, float* y, float* z);

// A block of size bytes aligned to alignment (a power of two; below the pointer size it is
// raised to that), taken with array new. The raw block's address is kept in the pointer-sized
// word just below the returned one. Null when the allocation fails.
void* mallocaligned(unsigned long size, unsigned alignment);
// Gives back a block from mallocaligned; null is ignored.
void freealigned(void* p);

}  // namespace OrvanicMathLibrary
