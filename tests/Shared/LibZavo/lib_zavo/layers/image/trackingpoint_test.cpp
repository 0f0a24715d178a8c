#include "trackingpoint.h"

#include "pf_baseimage.h"
#include "pf_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

void Fill(PF_BaseImage& image, rgb_color colour)
{
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x)
            reinterpret_cast<uint32_t*>(image.fPixels + static_cast<size_t>(y) * image.fRowBytes)[x] =
                PF_image::PixelValue32(colour);
}

}  // namespace

// Restarting keys the position where it starts and drops the keys ahead that
// tracking did not write (those it writes are linear), keeping the ones behind.
TEST(TrackingPoint, BeginTrackingKeepsLinearKeysAheadAndDropsTheOthers)
{
    TrackingPoint point(0);
    const PF_Vector2 held(2.5f, -2.5f);
    point.fAnimPos.SetValue(0, held);
    point.fAnimPos.SetValue(3, held);  // smooth, behind the start
    for (const int frame : {5, 12}) {
        point.fAnimPos.SetValue(frame, held);
        point.fAnimPos.SetKeyInterp(frame, INTERP_LINEAR, -1.0f, -1.0f);
    }
    point.fAnimPos.SetValue(15, PF_Vector2(9.0f, 9.0f));  // smooth, ahead
    point.fLost = true;
    point.fLastDifference = 3.0f;

    point.BeginTracking(10, 500);

    EXPECT_TRUE(point.fIsTracking);
    EXPECT_FALSE(point.fLost);
    EXPECT_EQ(point.fLastDifference, -1.0f);
    EXPECT_EQ(point.fLastTrackedFrame, 10);
    EXPECT_EQ(point.fLastUpdateFrame, 10);
    EXPECT_EQ(point.fLastFrame, 500);
    ASSERT_TRUE(point.fAnimPos.HasKey(10));
    EXPECT_EQ(point.fAnimPos.GetKeyInterpMode(10), INTERP_LINEAR);
    EXPECT_TRUE(point.fAnimPos.HasKey(3));
    EXPECT_TRUE(point.fAnimPos.HasKey(12));
    EXPECT_FALSE(point.fAnimPos.HasKey(15));
    // The position, halves away from zero, is where each search starts.
    for (const PF_Point& p : {point.fStartPoint, point.fCurrentPoint, point.fLastPoint}) {
        EXPECT_EQ(p.x, 3);
        EXPECT_EQ(p.y, -3);
    }
}

// A script may start a track at either end of the int range: its last frame
// stays in the range, and the keys ahead are visited without overflowing.
TEST(TrackingPoint, ATrackStartsAtEitherEndOfTheFrameRange)
{
    constexpr int kMost = std::numeric_limits<int>::max(), kLeast = std::numeric_limits<int>::min();
    const struct {
        int start;
        int last;
    } cases[] = {{0, 1000000}, {kMost - 10, kMost}, {kMost, kMost}, {kLeast, kLeast + 1000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        TrackingPoint point(c.start);
        EXPECT_EQ(point.fLastFrame, c.last);
        point.BeginTracking(c.start, TrackingPoint::UnlimitedFrom(c.start));
        EXPECT_EQ(point.fLastFrame, c.last);
        EXPECT_TRUE(point.fIsTracking);
    }
}

// Keys ahead may lie as far apart as frames go: each is looked at once.
TEST(TrackingPoint, BeginTrackingReachesKeysAtTheEndOfTheFrameRange)
{
    TrackingPoint point(0);
    const PF_Vector2 held(1.0f, 1.0f);
    point.fAnimPos.SetValue(1 << 30, held);
    point.fAnimPos.SetKeyInterp(1 << 30, INTERP_LINEAR, -1.0f, -1.0f);
    point.fAnimPos.SetValue(std::numeric_limits<int>::max(), held);  // smooth
    point.BeginTracking(10, 500);
    EXPECT_TRUE(point.fAnimPos.HasKey(1 << 30));
    EXPECT_FALSE(point.fAnimPos.HasKey(std::numeric_limits<int>::max()));
}

// A position a script gave far beyond any picture, or no number at all, starts
// the track on a pixel far outside, with room left for the search around it.
TEST(TrackingPoint, AFarOrMissingPositionStartsFarOutside)
{
    for (const float v : {1e30f, -1e30f, std::nanf(""), -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(v);
        TrackingPoint point(0);
        point.fAnimPos.SetValue(0, PF_Vector2(v, 3.0f));
        point.BeginTracking(0, 10);
        EXPECT_GT(std::abs(point.fStartPoint.x), 1000000);
        EXPECT_LE(std::abs(point.fStartPoint.x), std::numeric_limits<int>::max() / 3);
        EXPECT_EQ(point.fStartPoint.y, 3);
    }
}

// The mean red, green and blue difference of the pairs whose pixels both lie
// inside their images; a weight scales a pair's difference but every compared
// pair counts in the divisor.
TEST(TrackingPoint, DiffImagesAveragesTheColourOfPairsInsideBothImages)
{
    PF_BaseImage dark, light;
    ASSERT_EQ(dark.Initialize(8, 8, 32), 0);
    ASSERT_EQ(light.Initialize(8, 8, 32), 0);
    Fill(dark, rgb_color{10, 20, 30, 255});
    Fill(light, rgb_color{13, 26, 30, 0});  // alpha plays no part
    const std::vector<float> ones(3, 1.0f), centre = {0.0f, 1.0f, 0.0f};
    const struct {
        const PF_BaseImage* b;
        int ax, ay, bx, by, radius;
        const std::vector<float>* weights;
        float diff;
    } cases[] = {
        {&dark, 4, 4, 4, 4, 1, &ones, 0.0f},
        {&light, 4, 4, 2, 5, 1, &ones, 3.0f},      // (3 + 6 + 0) / 3
        {&light, 0, 0, 7, 7, 1, &ones, 3.0f},      // one corner pair only: still the mean
        {&light, 4, 4, 4, 4, 1, &centre, 1.0f / 3},  // 9 over 27 components
        {&light, -5, -5, 4, 4, 1, &ones, 20.0f},   // nothing inside the first image
        {&light, 4, 4, 20, 20, 1, &ones, 20.0f},   // nor the second
        {&light, 4, 4, 4, 4, -1, &ones, 20.0f},    // an empty window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay << " / " << c.bx << "," << c.by << " r " << c.radius);
        EXPECT_FLOAT_EQ(TrackingPoint::DiffImages(dark, c.ax, c.ay, *c.b, c.bx, c.by, c.radius, c.weights->data()),
                        c.diff);
    }
}
