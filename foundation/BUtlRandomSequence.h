// Repeatable random numbers: the minimal-standard generator (multiplier 16807, modulus 2^31 - 1)
// with its values stored XOR-masked. Equal seeds give equal sequences, so recorded games replay.
#pragma once
#include <cstdint>

class BUtlRandomSequence {
public:
    BUtlRandomSequence() = default;

    // Restarts the sequence at seed; results are taken modulo range (a range of 0 counts as 1).
    void Seed(unsigned int seed, unsigned int range);

    // n < 0: the next value of the running sequence (the state advances).
    // n >= 0: the value n steps after the seed, without reading or moving the state; so after
    // Seed, the k-th Rand(-1) equals Rand(k), and Rand(0) is the seed. Results are modulo range.
    unsigned int Rand(int n);

    unsigned int GetSeed() const { return m_Seed; }
    unsigned int GetState() const { return m_State; }
    unsigned int GetRange() const { return m_Range; }

    // One step of the generator on a stored (masked) value.
    static unsigned int Step(unsigned int value);

private:
    unsigned int m_Seed = 0;
    unsigned int m_State = 0;
    unsigned int m_Range = 0xFFFFFFFFu;
};
