/*
 * GoogleTest's EXPECT_EQ compares with these operators and prints failing values through PrintTo,
 * finding both by argument-dependent lookup, so they must stay in the namespace of the types.
 */
#pragma once
// Points and rectangles compared and printed by value in test expectations.
#include "pf_point.h"
#include "pf_rect.h"

#include <ostream>

inline bool operator==(const PF_Point& a, const PF_Point& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const PF_Rect& a, const PF_Rect& b)
{
    // Edges are compared, not sizes: two empty rectangles at different places are unequal.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const PF_Point& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }
// The last two numbers are the right and bottom edges, not a width and height.
inline void PrintTo(const PF_Rect& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
