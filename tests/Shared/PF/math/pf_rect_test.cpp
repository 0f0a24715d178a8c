/*
 * Checks PF_Rect: its edges count as inside, reversed edges are put in order, and Clip shortens a
 * line segment to the rectangle. Clip changes its two points in place and returns whether a part
 * of the segment is visible, so the tests check both results. The last clipping tests use
 * coordinates at the ends of the int range. Description is compared with text formatted here.
 */
#include "pf_rect.h"

#include "pf_point.h"

#include <climits>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

TEST(PF_Rect, StartsEmptyAndIsAFrameworkObject)
{
    PF_Rect r;
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_STREQ(r.ClassName(), "PF_Rect");
    EXPECT_TRUE(r.IsSubClassOf("PF_Rect"));
    EXPECT_TRUE(r.IsSubClassOf("PF_Object"));
}

TEST(PF_Rect, NormalizeSwapsReversedEdges)
{
    PF_Rect r;
    // Arguments run left, top, right, bottom. Both pairs are reversed, so x becomes 10 to 20 and y
    // becomes 1 to 5.
    r.Set(20, 5, 10, 1);
    r.Normalize();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 5);
}

TEST(PF_Rect, ContainsItsEdgesAndCorners)
{
    // With inclusive edges, 10 is inside and 11 is outside on both axes.
    const PF_Rect r(0, 0, 10, 10);
    const struct {
        int x, y;
        bool inside;
    } cases[] = {
        {0, 5, true}, {10, 5, true}, {5, 0, true}, {5, 10, true}, {0, 0, true}, {10, 10, true},
        {-1, 5, false}, {11, 5, false}, {5, -1, false}, {5, 11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(r.Contains(PF_Point(c.x, c.y)), c.inside);
    }
}

TEST(PF_Rect, IntersectsWithInclusiveEdges)
{
    // Touching at coordinate 10 counts as an intersection, while a rectangle starting at 11
    // misses.
    const PF_Rect r(0, 0, 10, 10);
    const struct {
        PF_Rect other;
        bool expected;
    } cases[] = {
        {PF_Rect(10, 10, 20, 20), true},   // shares a corner
        {PF_Rect(10, 0, 20, 10), true},    // shares an edge
        {PF_Rect(11, 0, 20, 10), false},
        {PF_Rect(0, 11, 10, 20), false},
        {PF_Rect(20, 20, 10, 10), true},   // reversed, normalised for the test
        {PF_Rect(-5, -5, -1, -1), false},
        {PF_Rect(2, 2, 3, 3), true},       // inside
        {PF_Rect(-5, -5, 15, 15), true},   // around
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.other.left) + "," + std::to_string(c.other.top) + "," +
                     std::to_string(c.other.right) + "," + std::to_string(c.other.bottom));
        EXPECT_EQ(r.Intersects(c.other), c.expected);
    }
}

TEST(PF_Rect, IntersectsLeavesTheOtherRectangleAsItWas)
{
    const PF_Rect r(0, 0, 10, 10);
    // Intersects has to order the edges for its test without writing the order back to its
    // argument.
    PF_Rect reversed(20, 20, 10, 10);
    EXPECT_TRUE(r.Intersects(reversed));
    EXPECT_EQ(reversed.left, 20);
    EXPECT_EQ(reversed.bottom, 10);
}

TEST(PF_Rect, ClipMovesOutsideEndsOntoTheEdges)
{
    // Crossings are rounded to the nearest integer, halves away from zero: the line (-1, 0) to (1,
    // -1) meets x = 0 at y = -0.5, which gives -1. Two ends beyond the same edge are rejected with
    // the points unchanged. In the corner case the first end has already moved to (0, -5) before
    // both ends prove to lie above the top, so a false result can still leave moved points.
    const struct {
        const char* name;
        PF_Rect rect;
        PF_Point a, b;
        PF_Point clippedA, clippedB;
        bool visible;
    } cases[] = {
        {"left end outside", PF_Rect(0, 0, 10, 10), {-10, 5}, {5, 5}, {0, 5}, {5, 5}, true},
        {"wholly outside, untouched", PF_Rect(0, 0, 10, 10), {-10, -5}, {-5, -1}, {-10, -5}, {-5, -1}, false},
        {"wholly inside, untouched", PF_Rect(0, 0, 10, 10), {1, 2}, {9, 8}, {1, 2}, {9, 8}, true},
        {"a third rounds down", PF_Rect(0, 0, 1, 10), {0, 0}, {3, 1}, {0, 0}, {1, 0}, true},
        {"minus a half rounds away from zero", PF_Rect(0, -10, 10, 10), {-1, 0}, {1, -1}, {0, -1}, {1, -1}, true},
        {"a half rounds away from zero", PF_Rect(0, -10, 10, 10), {-1, 0}, {1, 1}, {0, 1}, {1, 1}, true},
        {"diagonal through two edges", PF_Rect(0, 0, 10, 10), {-5, -5}, {15, 15}, {0, 0}, {10, 10}, true},
        {"vertical across top and bottom", PF_Rect(0, 0, 10, 10), {4, -20}, {4, 30}, {4, 0}, {4, 10}, true},
        {"right to left", PF_Rect(0, 0, 10, 10), {20, 2}, {-10, 8}, {10, 4}, {0, 6}, true},
        // Both ends past different edges with the line missing the corner region.
        {"misses the corner", PF_Rect(0, 0, 10, 10), {-10, 5}, {5, -10}, {0, -5}, {5, -10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clip writes to its arguments, so it gets copies and the table row stays intact.
        PF_Point a = c.a, b = c.b;
        EXPECT_EQ(c.rect.Clip(a, b), c.visible);
        EXPECT_EQ(a.x, c.clippedA.x);
        EXPECT_EQ(a.y, c.clippedA.y);
        EXPECT_EQ(b.x, c.clippedB.x);
        EXPECT_EQ(b.y, c.clippedB.y);
    }
}

TEST(PF_Rect, ClipOfExtremeCoordinatesSaturatesInsteadOfOverflowing)
{
    // INT_MAX is not a float: in single precision it becomes 2^31, one past the int range.
    const PF_Rect r(0, 0, 10, INT_MAX);
    // The line meets x = 0 at y = INT_MAX. Converting 2^31 back to int would be out of range, so
    // the result must be held at INT_MAX.
    PF_Point a(-1, INT_MAX), b(1, INT_MAX);
    EXPECT_TRUE(r.Clip(a, b));
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, INT_MAX);

    // Ends the whole int range apart: differences do not wrap.
    const PF_Rect wide(0, 0, 10, 10);
    // The ends are 2147483653 apart in x, more than an int holds. The crossing at x = 0 lies just
    // below y = 5 and rounds to 5.
    PF_Point far(INT_MIN, 0), near(5, 5);
    EXPECT_TRUE(wide.Clip(far, near));
    EXPECT_EQ(far.x, 0);
    EXPECT_EQ(far.y, 5);
}

TEST(PF_Rect, DescriptionShowsTheEdgesAndFollowsChanges)
{
    PF_Rect r(1, -2, 30, 40);
    char expected[160];
    // The text of %p depends on the platform, so the expected string is formatted at run time with
    // the object's own address.
    std::snprintf(expected, sizeof expected, "PF_Rect (%p) { left = 1, top = -2, right = 30, bottom = 40 }",
                  static_cast<void*>(&r));
    EXPECT_STREQ(r.Description(), expected);
    // A second call must show the new edges, which text kept from the first call would not.
    r.Set(0, 0, 5, 6);
    std::snprintf(expected, sizeof expected, "PF_Rect (%p) { left = 0, top = 0, right = 5, bottom = 6 }",
                  static_cast<void*>(&r));
    EXPECT_STREQ(r.Description(), expected);
}
