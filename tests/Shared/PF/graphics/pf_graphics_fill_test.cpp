// Markers, filled primitives, blits and flood fills of the drawing interface.
#include "pf_graphics.h"

#include "pf_baseimage.h"
#include "pf_imageops.h"
#include "pf_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Its alpha of 255 makes a painted black 32-bit pixel differ from the zeroed background.
constexpr rgb_color kBlack{0, 0, 0, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};

class Primitives : public ::testing::Test {
protected:
    // Zeroes the rows one by one through PixelAddress, using the depth's own pixel size. Calling
    // it again within a test discards what was painted before.
    void Target(int w, int h, int depth = 32)
    {
        ASSERT_EQ(fImage.Initialize(w, h, depth), 0);
        for (int y = 0; y < h; ++y)
            std::memset(fImage.PixelAddress(0, y), 0, static_cast<size_t>(w * fImage.fBytesPerPixel));
        ASSERT_EQ(fG.AttachToImage(&fImage), 0);
        fG.BeginDraw();
        fG.SetColor(kBlack);
    }

    // Copies one, two or four bytes into a zeroed word, so values of each depth compare directly
    // with the context's packed colours.
    uint32_t Raw(int x, int y) const
    {
        uint32_t value = 0;
        std::memcpy(&value, fImage.PixelAddress(x, y), static_cast<size_t>(fImage.fBytesPerPixel));
        return value;
    }

    // Uses EXPECT because an ASSERT needs a function returning void; a failed read is reported and
    // the test goes on.
    rgb_color At(int x, int y) const
    {
        rgb_color c{};
        EXPECT_TRUE(fImage.ReadColor(x, y, &c));
        return c;
    }

    // Painted means any nonzero raw value. After a Clear with opaque black every 32-bit pixel
    // would count, so this suits targets left zeroed.
    int CountPainted() const
    {
        int painted = 0;
        for (int y = 0; y < fImage.fHeight; ++y)
            for (int x = 0; x < fImage.fWidth; ++x)
                painted += Raw(x, y) != 0;
        return painted;
    }

    // Paints a closed ring (a square outline of walls) of white onto black.
    void Walls(int left, int top, int right, int bottom)
    {
        // Both limits are inclusive, so walls from 5 to 12 enclose pixels 6 to 11. The corners are
        // written twice with the same colour.
        for (int x = left; x <= right; ++x) {
            ASSERT_TRUE(fImage.WriteColor(x, top, kWhite));
            ASSERT_TRUE(fImage.WriteColor(x, bottom, kWhite));
        }
        for (int y = top; y <= bottom; ++y) {
            ASSERT_TRUE(fImage.WriteColor(left, y, kWhite));
            ASSERT_TRUE(fImage.WriteColor(right, y, kWhite));
        }
    }

    PF_BaseImage fImage;
    PF_Graphics fG;
};

}  // namespace

TEST_F(Primitives, MarkerFramesGrowWithThePixelScaling)
{
    for (int scaling : {1, 2}) {
        SCOPED_TRACE(scaling);
        Target(32, 32);
        fG.SetViewPixelScaling(scaling);
        fG.DrawMarker(15, 15);
        // Scaling 1 gives a side of 5 and an outline of 16 pixels, scaling 2 a side of 9 and 32
        // pixels. The four corners are shared by two sides each, hence the minus 4.
        const int side = 4 * scaling + 1;
        EXPECT_EQ(CountPainted(), 4 * side - 4);
        EXPECT_NE(Raw(15 - 2 * scaling, 15), 0u);
        EXPECT_EQ(Raw(15, 15), 0u);
    }
}

TEST_F(Primitives, MarkersJustOutsideTheClipAreStillDrawn)
{
    Target(32, 32);
    fG.SetClipRect(PF_Rect(10, 10, 20, 20));
    fG.DrawMarker(21, 15);  // one pixel right of the clip: its left side shows
    EXPECT_NE(Raw(19, 15), 0u);
    Target(32, 32);
    fG.SetClipRect(PF_Rect(10, 10, 20, 20));
    // The left side would now fall on column 20, and the marker is expected to paint nothing at
    // all.
    fG.DrawMarker(22, 15);
    EXPECT_EQ(CountPainted(), 0);
}

TEST_F(Primitives, FatMarkersFillEvenBlocks)
{
    Target(16, 16);
    // A size of 2.4 reaches 2 pixels back and 2 forward from the centre: columns and rows 6 to 9,
    // a block of 4 by 4. A size of 0.4 comes down to 0 and leaves no block.
    fG.DrawFatMarker(8, 8, 2.4f);
    EXPECT_EQ(CountPainted(), 16);
    EXPECT_NE(Raw(6, 6), 0u);
    EXPECT_NE(Raw(9, 9), 0u);
    EXPECT_EQ(Raw(10, 10), 0u);
    Target(16, 16);
    fG.DrawFatMarker(8, 8, 0.4f);
    EXPECT_EQ(CountPainted(), 0);
}

TEST_F(Primitives, FilledCirclesAndOvalsCoverTheirArea)
{
    Target(120, 100);
    fG.EnableExternalRaster(true);
    fG.FillCircle(PF_Vector2(40, 50), 30);
    fG.FillOval(PF_Rect(80, 10, 110, 90));  // 30 x 80
    // The circle ends at x = 70 and the oval starts at x = 80, so splitting the columns at 75
    // measures both areas in one pass.
    double circle = 0.0, oval = 0.0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x)
            (x < 75 ? circle : oval) += (Raw(x, y) & 0xFF) / 255.0;
    const double pi = 3.14159265;
    EXPECT_NEAR(circle, pi * 30 * 30, 0.02 * pi * 900);
    EXPECT_NEAR(oval, pi * 15 * 40, 0.02 * pi * 600);
}

TEST_F(Primitives, RoundedRectanglesCutTheirCorners)
{
    Target(64, 64);
    // The corner arc is centred on (18, 18) with radius 8. Pixel (11, 11) is about 9.9 away and
    // stays empty, while (12, 25) lies on the straight left side.
    fG.FillRoundedRect(PF_Rect(10, 10, 50, 40), 8);
    EXPECT_EQ(Raw(11, 11), 0u);  // inside the box, outside the rounded corner
    EXPECT_NE(Raw(30, 25), 0u);
    EXPECT_NE(Raw(12, 25), 0u);

    Target(64, 64);
    fG.SetSmoothing(true);
    fG.FrameRoundedRect(PF_Rect(10, 10, 50, 40), 0);
    // Square frames are drawn without anti-aliasing even when smoothing is on.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Blended edges would leave alpha values between 0 and 255, so just these two raw
            // values may occur.
            const uint32_t p = Raw(x, y);
            ASSERT_TRUE(p == 0 || p == 0xFFu) << x << "," << y;
        }
    // The limits are inclusive: 41 columns twice and 31 rows twice, less the 4 corners counted
    // double, make 140. The smoothing flag must be on again afterwards.
    EXPECT_EQ(CountPainted(), 2 * 41 + 2 * 31 - 4);
    EXPECT_TRUE(fG.fSmoothing);
}

TEST_F(Primitives, GradientFillShadesTheVisibleRowsAndKeepsState)
{
    Target(40, 40);
    // An unusual colour, so that a fill which leaves its own shade in the context is noticed.
    const rgb_color colour{1, 2, 3, 4};
    fG.SetColor(colour);
    // Rows -10..49 of which 0..39 are on the target.
    fG.RoundedGradientFill(PF_Rect(5, -10, 30, 49), 0, true, rgb_color{0, 0, 0, 255}, rgb_color{200, 100, 0, 255});
    EXPECT_EQ(fG.fColor, colour);
    EXPECT_EQ(At(10, 0), (rgb_color{0, 0, 0, 255}));       // first visible row
    EXPECT_EQ(At(10, 39), (rgb_color{200, 100, 0, 255}));  // last visible row
    // The shades are spread over the visible rows: 200 * 13 / 39 = 66.7, rounded to 67. Spread
    // over all rows from -10 to 49, row 0 would already have a red of about 34.
    EXPECT_EQ(At(10, 13).r, 67);                           // a third of the way
    EXPECT_EQ(Raw(3, 5), 0u);
}

TEST_F(Primitives, GradientFillRecoloursStrayBlackPixelsInItsBox)
{
    Target(40, 40);
    ASSERT_TRUE(fImage.WriteColor(10, 10, kBlack));  // in the box, outside the rounded shape
    // Both ends have the same colour, so the expected value does not depend on the row. The corner
    // pixel takes the gradient colour only because it was black and within the box.
    fG.RoundedGradientFill(PF_Rect(10, 10, 30, 30), 6, false, rgb_color{0, 0, 200, 255}, rgb_color{0, 0, 200, 255});
    EXPECT_EQ(At(10, 10), (rgb_color{0, 0, 200, 255}));
    EXPECT_EQ(At(20, 20), (rgb_color{0, 0, 200, 255}));
}

TEST_F(Primitives, BlitsRoundTheWorldPositionIntoTheClip)
{
    Target(64, 64);
    PF_BaseImage small;
    ASSERT_EQ(small.Initialize(4, 4, 32), 0);
    PF_ImageOps::Clear(&small, rgb_color{255, 0, 0, 255});
    // 10.5 rounds up to 11 and 20.4 down to 20, so column 10 stays empty and all 16 pixels land on
    // the target.
    fG.Blit(&small, 10.5f, 20.4f);
    EXPECT_EQ(At(11, 20), (rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(Raw(10, 20), 0u);
    EXPECT_EQ(CountPainted(), 16);

    Target(64, 64);
    fG.SetClipRect(PF_Rect(12, 0, 63, 63));
    fG.Blit(&small, 10, 0);  // cut by the clip rectangle
    // The image covers columns 10 to 13 and the clip starts at 12, which leaves 2 columns of 4
    // rows.
    EXPECT_EQ(CountPainted(), 8);
    EXPECT_EQ(Raw(11, 0), 0u);
}

TEST_F(Primitives, PixelScaledBlitsStretchTheImage)
{
    Target(64, 64);
    PF_BaseImage small;
    ASSERT_EQ(small.Initialize(4, 3, 32), 0);
    PF_ImageOps::Clear(&small, rgb_color{0, 255, 0, 255});
    fG.SetViewPixelScaling(2);
    fG.BeginDraw();
    fG.Blit(&small, 5, 5);  // world (5, 5) is target (10, 10)
    // Each source pixel becomes 2 by 2, so 4 by 3 grows to 8 by 6, covering columns 10 to 17 and
    // rows 10 to 15.
    EXPECT_EQ(CountPainted(), 8 * 6);
    EXPECT_NE(Raw(10, 10), 0u);
    EXPECT_NE(Raw(17, 15), 0u);
}

TEST_F(Primitives, RotatedStretchBlitKeepsItsSize)
{
    Target(64, 64);
    PF_BaseImage small;
    ASSERT_EQ(small.Initialize(2, 2, 32), 0);
    PF_ImageOps::Clear(&small, rgb_color{0, 0, 255, 255});
    fG.Translate(20, 20);
    fG.Rotate(0.5f);
    // The origin is the centre of the rotation, so it still maps to (20, 20). The image stays
    // upright at 6 by 4 pixels, ending at (25, 23).
    fG.StretchBlit(&small, 0, 0, 6, 4, false);
    EXPECT_EQ(CountPainted(), 24);
    EXPECT_NE(Raw(20, 20), 0u);
    EXPECT_NE(Raw(25, 23), 0u);
}

TEST_F(Primitives, FloodFillReportsRegionsTouchingTheSideColumns)
{
    Target(20, 20);
    PF_ImageOps::Clear(&fImage, kBlack);
    Walls(5, 5, 12, 12);
    fG.SetColor(rgb_color{255, 0, 0, 255});
    // True means the filled region is enclosed. Pixel (6, 11), in a corner of the inside, shows
    // that the fill spreads to the walls.
    EXPECT_TRUE(fG.FloodFillScanline(8, 8, kBlack));
    EXPECT_EQ(At(8, 8), (rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(At(6, 11), (rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(At(3, 3), kBlack);  // outside the walls

    // The outside touches every border: not enclosed.
    EXPECT_FALSE(fG.FloodFillScanline(0, 0, kBlack));
    // The far corner is reached from (0, 0) only by going round the walls, so the fill was carried
    // through although the result is false.
    EXPECT_EQ(At(19, 19), (rgb_color{255, 0, 0, 255}));

    // A pocket open only to the top border counts as enclosed.
    Target(20, 20);
    PF_ImageOps::Clear(&fImage, kBlack);
    Walls(5, 0, 12, 12);
    // Reopens the top wall between its two corners, so the region touches row 0 but neither column
    // 0 nor column 19.
    for (int x = 6; x <= 11; ++x)
        ASSERT_TRUE(fImage.WriteColor(x, 0, kBlack));
    EXPECT_TRUE(fG.FloodFillScanline(8, 0, kBlack));
}

TEST_F(Primitives, FloodFillCoversRegionsOfAnySize)
{
    // A serpentine corridor far deeper than any recursion limit.
    const int w = 64, h = 2100;
    Target(w, h);
    PF_ImageOps::Clear(&fImage, kWhite);
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            // Odd rows are open along their whole length. Even rows are open at one pixel, at the
            // right end for rows 2, 6, 10 and at the left for 4, 8, 12, so the path must run each
            // row to its end: about 66,000 pixels in one chain.
            if (y % 2 == 1 || (y % 4 == 2 ? x == w - 2 : x == 1)) {
                ASSERT_TRUE(fImage.WriteColor(x, y, kBlack));
            }
        }
    }
    fG.SetColor(rgb_color{0, 0, 255, 255});
    EXPECT_TRUE(fG.FloodFillScanline(1, 1, kBlack));
    int left = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            left += At(x, y) == kBlack;
    EXPECT_EQ(left, 0);
}

TEST_F(Primitives, FloodFillWithTheColourAlreadyThereEnds)
{
    Target(20, 20);
    PF_ImageOps::Clear(&fImage, kBlack);
    Walls(5, 5, 12, 12);
    // Filled pixels still match the colour searched for, so the fill cannot tell visited pixels by
    // their colour; it must end all the same and give the usual verdicts.
    fG.SetColor(kBlack);
    EXPECT_TRUE(fG.FloodFillScanline(8, 8, kBlack));
    EXPECT_FALSE(fG.FloodFillScanline(0, 0, kBlack));
    EXPECT_EQ(At(8, 8), kBlack);
    // A start point off the image gives false.
    EXPECT_FALSE(fG.FloodFillScanline(-1, 3, kBlack));
}

TEST_F(Primitives, FloodFillOnEveryDepth)
{
    for (int depth : {8, 15, 16}) {
        SCOPED_TRACE(depth);
        Target(10, 10, depth);
        fG.SetColor(rgb_color{255, 0, 0, 255});
        rgb_color seed{};
        // The start colour is read back rather than assumed, since what a zero pixel stands for
        // depends on the depth, and at 8 bits on the palette.
        ASSERT_TRUE(fImage.ReadColor(3, 3, &seed, PF_Palette::gSysPalette.fColors));
        fG.FloodFillScanline(3, 3, seed);
        // The context keeps its colour packed for each depth; the raw pixel must equal the one for
        // this image.
        const uint32_t expected = depth == 8 ? fG.fColor8 : (depth == 15 ? fG.fColor15 : fG.fColor16);
        EXPECT_EQ(Raw(9, 9), expected);
        EXPECT_EQ(Raw(0, 0), expected);
    }
}

TEST_F(Primitives, FloodClearGoesOnThroughNearMatchingBorders)
{
    Target(30, 10);
    PF_ImageOps::Clear(&fImage, kWhite);
    // Columns 10..19 light grey: within twice the tolerance of white, not within once.
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            ASSERT_TRUE(fImage.WriteColor(x, y, rgb_color{235, 235, 235, 255}));
    for (int y = 0; y < 10; ++y)
        ASSERT_TRUE(fImage.WriteColor(25, y, rgb_color{0, 0, 0, 255}));
    // The grey differs from white by 20, beyond 12 but within 24, so its nearest column is
    // recorded as a border. From there the second pass compares with the grey at tolerance 6,
    // which takes the whole band and stops at the white behind it.
    fG.FloodClearAlpha(2, 2, 12, false);
    EXPECT_EQ(At(2, 2).a, 0);
    EXPECT_EQ(At(15, 5).a, 0);   // the grey band, cleared from its recorded border
    EXPECT_EQ(At(22, 5).a, 255); // white beyond the band is not near the grey
    EXPECT_EQ(At(25, 5).a, 255);

    // The reference is white again, and the grey's difference of 20 exceeds 12, so only the first
    // ten columns get their alpha back.
    fG.FloodClearAlpha(2, 2, 12, true);
    EXPECT_EQ(At(2, 2).a, 255);
    EXPECT_EQ(At(15, 5).a, 0);  // restoring does not go through borders
}

TEST_F(Primitives, FloodClearNeedsThirtyTwoBits)
{
    Target(10, 10, 16);
    fG.FloodClearAlpha(2, 2, 10, false);
    EXPECT_EQ(CountPainted(), 0);
    // A null pointer shows that the call ended before its working image was set up.
    EXPECT_EQ(fG.fFloodImage.fPixels, nullptr);
}

namespace {

// The flood clear written out from its definition, one pixel at a time: the
// 4-connected region of open pixels within the tolerance of the reference gets
// the goal alpha; clearing records the region's open left and right neighbours
// within twice the tolerance and then, row by row from the top, clears from
// each of them with half the tolerance and its own colour.
class PlainFloodClear {
public:
    // Takes its own copy of the pixels, so it must be built after the picture is painted; from
    // then on the model and the tested image change separately.
    explicit PlainFloodClear(const PF_BaseImage& image) : fWidth(image.fWidth), fHeight(image.fHeight)
    {
        for (int y = 0; y < fHeight; ++y)
            for (int x = 0; x < fWidth; ++x) {
                rgb_color c{};
                EXPECT_TRUE(image.ReadColor(x, y, &c));
                fPixels.push_back(c);
            }
    }

    void Flood(int x, int y, int tolerance, bool restore)
    {
        if (x < 0 || y < 0 || x >= fWidth || y >= fHeight)
            return;
        // The set also merges duplicates: a pixel lying between two parts of the region is
        // recorded once.
        std::set<std::pair<int, int>> borders;  // (row, column): the order the second pass takes
        Region(x, y, tolerance, At(x, y), restore ? 255 : 0, restore ? nullptr : &borders);
        // Colour and alpha are read afresh for each border, so one that an earlier border's region
        // has already cleared is no longer open and Region returns at once.
        for (const auto& [row, column] : borders)
            Region(column, row, tolerance / 2, At(column, row), 0, nullptr);
    }

    rgb_color At(int x, int y) const { return fPixels[static_cast<size_t>(y * fWidth + x)]; }

private:
    void Region(int x, int y, int tolerance, rgb_color reference, uint8_t goal,
                std::set<std::pair<int, int>>* borders)
    {
        // Clamping keeps the doubling below from overflowing, at 510 at most. A tolerance of 255
        // accepts every colour, and -1 accepts none, not even the start pixel's own.
        tolerance = std::clamp(tolerance, -1, 255);
        const auto within = [&](int px, int py, int limit) {
            const rgb_color c = At(px, py);
            return std::abs(c.r - reference.r) <= limit && std::abs(c.g - reference.g) <= limit &&
                   std::abs(c.b - reference.b) <= limit;
        };
        // A pixel already at the goal alpha blocks the flood, even where its colour matches.
        const auto open = [&](int px, int py) { return At(px, py).a != goal; };
        const auto inside = [&](int px, int py) { return px >= 0 && py >= 0 && px < fWidth && py < fHeight; };
        if (!open(x, y) || !within(x, y, tolerance))
            return;
        // Kept apart from the alpha values, which change only once the region and its borders are
        // complete, so the tests above see the state before this flood throughout.
        std::vector<char> reached(fPixels.size(), 0);
        std::vector<std::pair<int, int>> region{{x, y}}, pending{{x, y}};
        reached[static_cast<size_t>(y * fWidth + x)] = 1;
        while (!pending.empty()) {
            const auto [px, py] = pending.back();
            pending.pop_back();
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = px + dx, ny = py + dy;
                // The bounds check has to come first, since the later conditions index the pixel
                // arrays.
                if (!inside(nx, ny) || reached[static_cast<size_t>(ny * fWidth + nx)] || !open(nx, ny) ||
                    !within(nx, ny, tolerance))
                    continue;
                reached[static_cast<size_t>(ny * fWidth + nx)] = 1;
                region.push_back({nx, ny});
                pending.push_back({nx, ny});
            }
        }
        if (borders)
            for (const auto& [px, py] : region)
                for (int nx : {px - 1, px + 1})
                    if (inside(nx, py) && !reached[static_cast<size_t>(py * fWidth + nx)] && open(nx, py) &&
                        within(nx, py, 2 * tolerance))
                        borders->insert({py, nx});
        for (const auto& [px, py] : region)
            fPixels[static_cast<size_t>(py * fWidth + px)].a = goal;
    }

    int fWidth, fHeight;
    std::vector<rgb_color> fPixels;
};

}  // namespace

// Many points in a row on one drawing context, as a picture's masking applies
// them: each leaves the pixels the definition gives, whatever the floods before it marked.
TEST_F(Primitives, FloodClearsInARowGiveThePixelsOfTheirDefinition)
{
    const struct {
        const char* name;
        rgb_color (*colour)(int x, int y, std::mt19937& random);
    } kPictures[] = {
        {"greys-near-each-other-at-random",
         [](int, int, std::mt19937& random) {
             // Steps of 10 place neighbouring greys outside tolerance 6 and inside 12, and 20
             // spans two steps. About a quarter of the pixels start at alpha 0 and so act as
             // barriers to clearing.
             static constexpr uint8_t kGreys[] = {0, 10, 20, 30, 200};
             const uint8_t g = kGreys[random() % 5];
             return rgb_color{g, g, g, static_cast<uint8_t>(random() % 4 == 0 ? 0 : 255)};
         }},
        {"stripes-within-twice-the-tolerance",
         [](int x, int, std::mt19937&) {
             // The stripes differ by 18: tolerance 12 stops at them but records them as borders
             // within 24, tolerance 6 does neither, and 20 runs straight through.
             const uint8_t g = static_cast<uint8_t>(x % 6 < 3 ? 100 : 118);
             return rgb_color{g, g, g, 255};
         }},
        {"gradient",
         [](int x, int y, std::mt19937&) {
             // On 27 by 19 pixels both products peak at 234 and fit a byte. Differences count from
             // the start pixel, so tolerance 20 reaches two columns, 18, but only one row, 13.
             return rgb_color{static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 13), 80, 255};
         }},
        {"rings-with-gaps",
         [](int x, int y, std::mt19937& random) {
             // Square rings around the picture's centre, every fourth one a wall with about one
             // pixel in eight missing. The alpha of 128 elsewhere is open to both clearing and
             // restoring.
             const bool wall = (std::max(std::abs(x - 13), std::abs(y - 9)) % 4 == 0) && random() % 8 != 0;
             return wall ? rgb_color{250, 250, 250, 255} : rgb_color{5, 5, 5, 128};
         }},
    };
    // The smallest int is written as a subtraction because its positive counterpart does not fit
    // an int. Both extremes check that doubling does not overflow.
    constexpr int kTolerances[] = {-2147483647 - 1, -1, 0, 6, 12, 20, 255, 2147483647};
    for (const auto& picture : kPictures) {
        SCOPED_TRACE(picture.name);
        // The fixed seed repeats the same pictures and floods on each run.
        std::mt19937 random(7);
        Target(27, 19);
        for (int y = 0; y < fImage.fHeight; ++y)
            for (int x = 0; x < fImage.fWidth; ++x)
                ASSERT_TRUE(fImage.WriteColor(x, y, picture.colour(x, y, random)));
        PlainFloodClear plain(fImage);
        for (int i = 0; i < 60; ++i) {
            // The ranges are -1 to 27 and -1 to 19, one step outside the image on each side, so
            // start points off the image occur too.
            const int x = static_cast<int>(random() % 29) - 1, y = static_cast<int>(random() % 21) - 1;
            const int tolerance = kTolerances[random() % std::size(kTolerances)];
            const bool restore = random() % 3 == 0;
            SCOPED_TRACE(testing::Message() << "flood " << i << " at " << x << "," << y << " tolerance "
                                            << tolerance << (restore ? " restoring" : ""));
            fG.FloodClearAlpha(x, y, tolerance, restore);
            plain.Flood(x, y, tolerance, restore);
            int differing = 0;
            for (int py = 0; py < fImage.fHeight; ++py)
                for (int px = 0; px < fImage.fWidth; ++px)
                    differing += At(px, py).a != plain.At(px, py).a;
            // Stops at the first difference, because each flood builds on the alpha left by those
            // before it and later mismatches would only be consequences.
            ASSERT_EQ(differing, 0);
        }
    }
}
