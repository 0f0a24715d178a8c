/*
 * Checks that a PF_Point starts at the origin, answers to its own and its base class name, and
 * adds and subtracts by component.
 */
#include "pf_point.h"

#include <gtest/gtest.h>

TEST(PF_Point, StartsAtOriginAndIsAFrameworkObject)
{
    PF_Point p;
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_STREQ(p.ClassName(), "PF_Point");
    EXPECT_TRUE(p.IsSubClassOf("PF_Point"));
    EXPECT_TRUE(p.IsSubClassOf("PF_Object"));
    EXPECT_FALSE(p.IsSubClassOf("PF_Rect"));
}

TEST(PF_Point, SetsAddsAndSubtracts)
{
    PF_Point a;
    a.Set(3, -4);
    PF_Point b;
    b.Set(a);
    EXPECT_EQ(b.x, 3);
    EXPECT_EQ(b.y, -4);
    // Replaces the copied values, so a - b is (3 - 10, -4 - 20).
    b.Set(10, 20);
    const PF_Point sum = a + b;
    const PF_Point difference = a - b;
    EXPECT_EQ(sum.x, 13);
    EXPECT_EQ(sum.y, 16);
    EXPECT_EQ(difference.x, -7);
    EXPECT_EQ(difference.y, -24);
}
