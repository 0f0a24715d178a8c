#pragma once

#include <array>
#include <cstdint>

// A private pseudo-random generator that yields exactly the sequence of the C
// library's random() after srandom(seed) (the additive feedback generator of
// degree 31 with separation 3), without touching the process-wide state. A
// plain value: copies continue the same sequence independently, so each
// layer (and each render thread's copy of it) draws from a generator of its own.
class ZavoRandomGenerator {
public:
    explicit ZavoRandomGenerator(uint32_t seed = 1) { Seed(seed); }

    // Restarts the sequence as srandom(seed) does; a seed of 0 counts as 1.
    void Seed(uint32_t seed);
    // The next number in 0 .. 2^31 - 1.
    int32_t Next();
    // The next number times 2^-31: a float in [0, 1).
    float NextUnit() { return static_cast<float>(Next()) * (1.0f / 2147483648.0f); }

private:
    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;
    std::array<uint32_t, kDegree> fState{};
    int fFront = kSeparation;
    int fRear = 0;
};
