#include "zavorandomgenerator.h"

#include <cstddef>

void ZavoRandomGenerator::Seed(uint32_t seed)
{
    if (seed == 0)
        seed = 1;
    fState[0] = seed;
    // The C library fills the table with the "minimal standard" generator in
    // signed 32-bit words (Schrage's method, which never overflows).
    int32_t word = static_cast<int32_t>(seed);
    for (int i = 1; i < kDegree; ++i) {
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        fState[static_cast<size_t>(i)] = static_cast<uint32_t>(word);
    }
    fFront = kSeparation;
    fRear = 0;
    for (int i = 0; i < 10 * kDegree; ++i)
        (void)Next();
}

int32_t ZavoRandomGenerator::Next()
{
    uint32_t& front = fState[static_cast<size_t>(fFront)];
    front += fState[static_cast<size_t>(fRear)];
    const int32_t result = static_cast<int32_t>(front >> 1);
    fFront = fFront + 1 == kDegree ? 0 : fFront + 1;
    fRear = fRear + 1 == kDegree ? 0 : fRear + 1;
    return result;
}
