/*
 * Pins down how PF_BBox grows, measures itself and tests for containment, reading its corners fMin
 * and fMax directly. A box starts inverted, with the lower corner at plus a million and the upper
 * at minus a million, so that minimum and maximum turn the first point into both corners. Several
 * tests fix what follows from that choice when an inverted box is merged or normalized. Each test
 * builds its own boxes, so their order does not matter.
 */
#include "pf_bbox.h"

#include <gtest/gtest.h>

namespace {

// Compares exactly, which works because the expected corners are input values picked out
// unchanged, not computed ones.
void ExpectCorners(const PF_BBox& box, const PF_Vector3& min, const PF_Vector3& max)
{
    EXPECT_EQ(box.fMin.x, min.x);
    EXPECT_EQ(box.fMin.y, min.y);
    EXPECT_EQ(box.fMin.z, min.z);
    EXPECT_EQ(box.fMax.x, max.x);
    EXPECT_EQ(box.fMax.y, max.y);
    EXPECT_EQ(box.fMax.z, max.z);
}

const PF_Vector3 kMillion(1000000.0f, 1000000.0f, 1000000.0f);
const PF_Vector3 kMinusMillion(-1000000.0f, -1000000.0f, -1000000.0f);

TEST(PF_BBox, NewAndClearedBoxesAreTheInvertedMillionBox)
{
    PF_BBox box;
    EXPECT_TRUE(box.IsEmpty());
    ExpectCorners(box, kMillion, kMinusMillion);

    // Gives Clear something to undo.
    box.AccumulatePoint(PF_Vector3(1.0f, 2.0f, 3.0f));
    box.Clear();
    EXPECT_TRUE(box.IsEmpty());
    ExpectCorners(box, kMillion, kMinusMillion);
}

TEST(PF_BBox, FirstPointSetsBothCorners)
{
    PF_BBox box;
    box.AccumulatePoint(PF_Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(box.IsEmpty());
    ExpectCorners(box, PF_Vector3(1.0f, 2.0f, 3.0f), PF_Vector3(1.0f, 2.0f, 3.0f));
    // A single point has no size, yet the box is not empty.
    EXPECT_EQ(box.MaxDimension(), 0.0f);

    box.AccumulatePoint(PF_Vector3(-1.0f, 4.0f, 3.5f));
    ExpectCorners(box, PF_Vector3(-1.0f, 2.0f, 3.0f), PF_Vector3(1.0f, 4.0f, 3.5f));
}

TEST(PF_BBox, FlatPointsLeaveDepthAlone)
{
    PF_BBox box;
    // Depth stays inverted after a flat point, so an inverted z range alone does not make a box
    // empty.
    box.AccumulatePoint(PF_Vector2(5.0f, -2.0f));
    EXPECT_FALSE(box.IsEmpty());
    ExpectCorners(box, PF_Vector3(5.0f, -2.0f, 1000000.0f), PF_Vector3(5.0f, -2.0f, -1000000.0f));
    EXPECT_TRUE(box.Contains(PF_Vector2(5.0f, -2.0f)));
}

TEST(PF_BBox, AccumulatingBoxes)
{
    PF_BBox a;
    a.AccumulatePoint(PF_Vector3(0.0f, 0.0f, 0.0f));
    PF_BBox b;
    b.AccumulatePoint(PF_Vector3(2.0f, -1.0f, 4.0f));
    a.AccumulateBBox(b);
    ExpectCorners(a, PF_Vector3(0.0f, -1.0f, 0.0f), PF_Vector3(2.0f, 0.0f, 4.0f));

    // An empty box's corners are the million points: it stretches the other box.
    PF_BBox stretched;
    stretched.AccumulatePoint(PF_Vector3(1.0f, 1.0f, 1.0f));
    // Both corners count as points: the minimum of 1, 1000000 and -1000000 is -1000000. Test
    // IsEmpty before merging where this growth is unwanted.
    stretched.AccumulateBBox(PF_BBox());
    EXPECT_FALSE(stretched.IsEmpty());
    ExpectCorners(stretched, kMinusMillion, kMillion);
}

TEST(PF_BBox, ContainsIncludesTheBounds)
{
    PF_BBox box;
    box.AccumulatePoint(PF_Vector3(0.0f, 0.0f, 0.0f));
    box.AccumulatePoint(PF_Vector3(2.0f, 1.0f, 3.0f));
    struct Case {
        PF_Vector3 p;
        bool inside;
    };
    // The rejected points each leave the box on one axis: x, then y, then z.
    const Case cases[] = {
        {PF_Vector3(0.0f, 0.0f, 0.0f), true},  {PF_Vector3(2.0f, 1.0f, 3.0f), true},
        {PF_Vector3(1.0f, 0.5f, 3.0f), true},  {PF_Vector3(2.001f, 0.5f, 1.0f), false},
        {PF_Vector3(1.0f, -0.1f, 1.0f), false}, {PF_Vector3(1.0f, 0.5f, 3.1f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << ' ' << c.p.y << ' ' << c.p.z);
        EXPECT_EQ(box.Contains(c.p), c.inside);
    }
    // The flat test ignores depth.
    EXPECT_TRUE(box.Contains(PF_Vector2(2.0f, 1.0f)));
    EXPECT_FALSE(box.Contains(PF_Vector2(2.0f, 1.5f)));
    EXPECT_FALSE(PF_BBox().Contains(PF_Vector3()));
}

TEST(PF_BBox, DimensionsAndCentres)
{
    // The extents 4, 2 and 6 differ, so the 3D maximum comes from z and the 2D one from x.
    PF_BBox box;
    box.AccumulatePoint(PF_Vector3(0.0f, 0.0f, 0.0f));
    box.AccumulatePoint(PF_Vector3(4.0f, 2.0f, 6.0f));
    EXPECT_EQ(box.MaxDimension(), 6.0f);
    EXPECT_EQ(box.MinDimension(), 2.0f);
    EXPECT_EQ(box.MaxDimension2D(), 4.0f);
    EXPECT_EQ(box.MinDimension2D(), 2.0f);
    const PF_Vector3 centre = box.Center();
    EXPECT_EQ(centre.x, 2.0f);
    EXPECT_EQ(centre.y, 1.0f);
    EXPECT_EQ(centre.z, 3.0f);
    const PF_Vector2 flat = box.Center2D();
    EXPECT_EQ(flat.x, 2.0f);
    EXPECT_EQ(flat.y, 1.0f);
}

TEST(PF_BBox, NormalizeOrdersEachAxis)
{
    PF_BBox box;
    // x is reversed and must be swapped, y is already in order and z has no extent.
    box.fMin.Set(3.0f, -1.0f, 0.0f);
    box.fMax.Set(1.0f, 2.0f, 0.0f);
    box.Normalize();
    EXPECT_FALSE(box.IsEmpty());
    ExpectCorners(box, PF_Vector3(1.0f, -1.0f, 0.0f), PF_Vector3(3.0f, 2.0f, 0.0f));

    PF_BBox empty;
    // Not a no-op on an empty box: swapping the inverted corners yields one that spans the whole
    // range.
    empty.Normalize();
    EXPECT_FALSE(empty.IsEmpty());
    ExpectCorners(empty, kMinusMillion, kMillion);
}

}  // namespace
