/*
 * Compares the generator draw by draw with srandom and random, so the expected numbers come from
 * the platform's C library, and checks copying and reseeding.
 */
#include "zavorandomgenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The C library's generator is the reference: same seed, same sequence.
TEST(ZavoRandomGenerator, FollowsTheCLibrarySequence)
{
    for (const unsigned int seed : {0u, 1u, 2u, 42u, 123456789u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        ZavoRandomGenerator ours(seed);
        srandom(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(ours.Next(), static_cast<int32_t>(random())) << "seed " << seed << " draw " << i;
    }
}

TEST(ZavoRandomGenerator, CopiesContinueIndependently)
{
    ZavoRandomGenerator a(7);
    (void)a.Next();
    ZavoRandomGenerator b = a;
    const int32_t first = a.Next();
    // The copy was taken after one draw, so both now give the second number of seed 7.
    EXPECT_EQ(b.Next(), first);
    a.Seed(7);
    srandom(7);
    EXPECT_EQ(a.Next(), static_cast<int32_t>(random()));
    const float unit = a.NextUnit();
    EXPECT_GE(unit, 0.0f);
    EXPECT_LT(unit, 1.0f);
}
