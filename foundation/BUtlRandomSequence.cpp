#include "BUtlRandomSequence.h"

namespace {

constexpr uint32_t kMask = 123459876u;  // 0x075BD924
constexpr uint32_t kMultiplier = 16807u;
constexpr uint32_t kModulus = 2147483647u;  // 2^31 - 1
constexpr uint32_t kQuotient = 127773u;     // kModulus / kMultiplier
constexpr uint32_t kRemainder = 2836u;      // kModulus % kMultiplier

// (a * b) mod kModulus for a, b below 2^32.
uint64_t MulMod(uint64_t a, uint64_t b) { return (a % kModulus) * (b % kModulus) % kModulus; }

}  // namespace

unsigned int BUtlRandomSequence::Step(unsigned int value) {
    uint32_t x = value ^ kMask;
    uint32_t k = x / kQuotient;
    uint32_t lo = x - k * kQuotient;
    int32_t t = static_cast<int32_t>(kMultiplier * lo) - static_cast<int32_t>(kRemainder * k);
    if (t < 0) t += static_cast<int32_t>(kModulus);
    return static_cast<uint32_t>(t) ^ kMask;
}

void BUtlRandomSequence::Seed(unsigned int seed, unsigned int range) {
    m_Seed = seed;
    m_State = seed;
    m_Range = range == 0 ? 1 : range;
}

unsigned int BUtlRandomSequence::Rand(int n) {
    if (n < 0) {
        m_State = Step(m_State);
        return m_State % m_Range;
    }
    if (n == 0) return m_Seed % m_Range;
    // Each step multiplies the unmasked value by 16807 modulo 2^31 - 1 (Schrage's decomposition
    // is exact for every 32-bit input), so n steps are one multiplication by 16807^n.
    uint64_t power = 1;
    uint64_t base = kMultiplier;
    for (uint32_t e = static_cast<uint32_t>(n); e != 0; e >>= 1) {
        if (e & 1u) power = MulMod(power, base);
        base = MulMod(base, base);
    }
    uint32_t value = static_cast<uint32_t>(MulMod(power, m_Seed ^ kMask)) ^ kMask;
    return value % m_Range;
}
