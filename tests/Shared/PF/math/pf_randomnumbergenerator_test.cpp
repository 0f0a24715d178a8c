/*
 * Compares PF_RandomNumberGenerator draw by draw with std::mt19937, covering seeding, the unseeded
 * start, reseeding and copying.
 */
#include "pf_randomnumbergenerator.h"

#include <random>

#include <gtest/gtest.h>

namespace {

// Long enough to cross three regenerations of the 624-word state.
constexpr int kDraws = 2000;

// Both generators are taken by reference and advance together. The first mismatch ends the helper,
// since later draws would differ as well.
void ExpectSameSequence(PF_RandomNumberGenerator& generator, std::mt19937& reference)
{
    for (int i = 0; i < kDraws; ++i) {
        const uint32_t expected = reference();
        const uint32_t actual = generator.genrand_int32();
        ASSERT_EQ(actual, expected) << "draw " << i;
    }
}

TEST(PF_RandomNumberGenerator, MatchesTheStandardTwisterForTheSameSeed)
{
    // Includes zero, the top bit alone and all bits set, where signed or truncated seed arithmetic
    // would show.
    for (unsigned int seed : {0u, 1u, 42u, 5489u, 12345678u, 0x80000000u, 0xffffffffu}) {
        SCOPED_TRACE(seed);
        PF_RandomNumberGenerator generator;
        generator.Seed(seed);
        std::mt19937 reference(seed);
        ExpectSameSequence(generator, reference);
    }
}

TEST(PF_RandomNumberGenerator, NeverSeededStartsFromTheStandardSeed)
{
    PF_RandomNumberGenerator generator;
    // Sets the marker by hand; the next draw must then seed itself and give the first output of a
    // default std::mt19937.
    generator.fIndex = PF_RandomNumberGenerator::kNeverSeeded;
    EXPECT_EQ(generator.genrand_int32(), 3499211612u);

    // The draw above moved the index on, so the marker is set again to restart.
    generator.fIndex = PF_RandomNumberGenerator::kNeverSeeded;
    std::mt19937 reference;
    ExpectSameSequence(generator, reference);
}

TEST(PF_RandomNumberGenerator, ReseedingRestartsTheSequence)
{
    PF_RandomNumberGenerator generator;
    generator.Seed(99);
    const uint32_t first = generator.genrand_int32();
    // Together 701 draws pass the 624-word state, so Seed must rebuild the words, not just rewind
    // the index.
    for (int i = 0; i < 700; ++i)
        generator.genrand_int32();
    generator.Seed(99);
    EXPECT_EQ(generator.genrand_int32(), first);
}

TEST(PF_RandomNumberGenerator, CopyContinuesIndependently)
{
    PF_RandomNumberGenerator generator;
    generator.Seed(7);
    for (int i = 0; i < 10; ++i)
        generator.genrand_int32();
    PF_RandomNumberGenerator copy = generator;
    std::mt19937 reference(7);
    reference.discard(10);
    ExpectSameSequence(copy, reference);
    // The copy has drawn 2000 numbers by now. With shared state the original would not resume at
    // its eleventh draw.
    std::mt19937 again(7);
    again.discard(10);
    ExpectSameSequence(generator, again);
}

}  // namespace
