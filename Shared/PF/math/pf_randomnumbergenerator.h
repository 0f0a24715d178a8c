#pragma once

#include <cstdint>

// The system's repeatable pseudo-random source: the MT19937 Mersenne Twister.
// A new generator is seeded from the processor clock; users that need a reproducible
// sequence call Seed. Not synchronised: one thread draws from a generator at a time.
// Plain value: a copy continues the same sequence independently.
class PF_RandomNumberGenerator {
public:
    static constexpr int kStateSize = 624;
    static constexpr int kNeverSeeded = kStateSize + 1;

    PF_RandomNumberGenerator();

    void Seed(unsigned int s);
    // The next output; a generator that was never seeded starts from the standard
    // seed 5489.
    uint32_t genrand_int32();

    uint32_t fState[kStateSize];
    // Next state word to temper: kStateSize means the state must be regenerated before
    // the next draw, kNeverSeeded that it was never seeded.
    int32_t fIndex = kNeverSeeded;

private:
    void Regenerate();
};
