/*
 * Seed fills the state words, Regenerate replaces them all at once, and genrand_int32 hands them
 * out one by one through Temper. fIndex links the three: Seed leaves it at the end, so the first
 * draw after seeding regenerates.
 */
#include "pf_randomnumbergenerator.h"

#include <ctime>

namespace {

constexpr int kMiddleDistance = 397;
constexpr uint32_t kTwistMatrix = 0x9908b0dfu;
constexpr uint32_t kUpperBit = 0x80000000u;
constexpr uint32_t kLowerBits = 0x7fffffffu;
constexpr uint32_t kInitMultiplier = 1812433253u;
constexpr unsigned int kDefaultSeed = 5489u;

uint32_t Temper(uint32_t y)
{
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

}  // namespace

PF_RandomNumberGenerator::PF_RandomNumberGenerator()
{
    Seed(static_cast<unsigned int>(static_cast<uint64_t>(std::clock())));
}

void PF_RandomNumberGenerator::Seed(unsigned int s)
{
    fState[0] = s;
    for (int i = 1; i < kStateSize; ++i) {
        const uint32_t previous = fState[i - 1];
        fState[i] = kInitMultiplier * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    fIndex = kStateSize;
}

void PF_RandomNumberGenerator::Regenerate()
{
    // Works in place and must run upwards: from k = 227 the word 397 places ahead wraps round to
    // index 0, which this pass has already replaced.
    for (int k = 0; k < kStateSize; ++k) {
        const uint32_t y = (fState[k] & kUpperBit) | (fState[(k + 1) % kStateSize] & kLowerBits);
        fState[k] = fState[(k + kMiddleDistance) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kTwistMatrix : 0u);
    }
    fIndex = 0;
}

uint32_t PF_RandomNumberGenerator::genrand_int32()
{
    if (fIndex >= kStateSize) {
        if (fIndex == kNeverSeeded)
            Seed(kDefaultSeed);
        Regenerate();
    }
    return Temper(fState[fIndex++]);
}
