/*
 * Exercises the PF_ImageOps filters on small images whose results can be worked out by hand or by
 * a slow, plain model written in the test. A typical test builds images with Make, Fill and Put,
 * runs one or more filters, and reads pixels back with At or straight from memory, where a 32-bit
 * pixel is the bytes a, r, g, b. The larger tests draw pictures from generators with fixed seeds
 * and compare the filter with a direct weighted sum, a sorted window or a full scan. Gaussian
 * tests also switch the global PF_ImageOps::gSSEAvailable to reach both code paths and put the old
 * value back, since later tests share it.
 */
#include "pf_imageops.h"

#include "pf_baseimage.h"
#include "pf_imagedump.h"
#include "pf_randomnumbergenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class Filters : public ::testing::Test {
protected:
    // Runs once, ahead of the first Filters test, so a single test picked by name still finds the
    // tables built.
    static void SetUpTestSuite() { PF_ImageOps::InitAlphaTables(); }
};

// Initialize reports success as 0. A failed ASSERT leaves only this helper, not the calling test.
// Several tests count on a new 32-bit image reading as zero everywhere: they put one pixel and
// expect 0 around it.
void Make(PF_BaseImage& image, int w, int h, int depth = 32)
{
    ASSERT_EQ(image.Initialize(w, h, depth), 0);
}

void Fill(PF_BaseImage& image, rgb_color c)
{
    for (int y = 0; y < image.fHeight; ++y)
        for (int x = 0; x < image.fWidth; ++x)
            ASSERT_TRUE(image.WriteColor(x, y, c));
}

// EXPECT is used because ASSERT can only stand in a function returning void. The colour starts at
// zero, so a refused read does not hand back uninitialised bytes.
rgb_color At(const PF_image& image, int x, int y)
{
    rgb_color c{};
    EXPECT_TRUE(image.ReadColor(x, y, &c));
    return c;
}

void Put(PF_image& image, int x, int y, rgb_color c)
{
    ASSERT_TRUE(image.WriteColor(x, y, c));
}

// Builds a square kernel of side 2 x radius + 1 from weights listed row by row. With radius 1 the
// sixth weight (i = 5) lands in fWeights[5 / 3][5 % 3] = [1][2], right of the centre. The list
// must not hold more than side x side weights. The total is passed in separately and need not
// equal their sum.
std::unique_ptr<PF_filterKernel> Kernel(int radius, int total, std::initializer_list<int> weights)
{
    auto k = std::make_unique<PF_filterKernel>();
    // Weights missing from the list, and every other field of the struct, must be 0 rather than
    // leftover memory.
    std::memset(k.get(), 0, sizeof *k);
    k->fRadius = radius;
    k->fTotal = total;
    const int side = 2 * radius + 1;
    int i = 0;
    for (int w : weights) {
        k->fWeights[i / side][i % side] = w;
        ++i;
    }
    return k;
}

// The standard normal distribution function.
double Phi(double z)
{
    // Uses erfc instead of 1 + erf so that small tail values keep their precision. Phi(0) is 0.5,
    // and Phi(-z) is 1 - Phi(z).
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// The values are widened to int so that a row can be compared with a plain list of ints.
std::vector<int> AlphaRow(const PF_image& image, int y)
{
    std::vector<int> row;
    for (int x = 0; x < image.fWidth; ++x)
        row.push_back(At(image, x, y).a);
    return row;
}

}  // namespace

TEST_F(Filters, ConvolutionIdentityAndBorderDivisor)
{
    PF_BaseImage src, dst;
    Make(src, 4, 3);
    Make(dst, 4, 3);
    // Each channel rises evenly with x and y, so the mean over a whole 3 x 3 window equals its
    // centre pixel and a corner mean is easy to work out.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            Put(src, x, y, {uint8_t(10 * x), uint8_t(20 * y), uint8_t(x + y), uint8_t(200 + x)});
    auto identity = Kernel(0, 1, {1});
    PF_ImageOps::FilterImage(&src, &dst, identity.get(), true, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(At(dst, x, y), At(src, x, y));

    // A box of ones at the corner averages the four pixels inside (9 - 5 outside).
    auto box = Kernel(1, 9, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    PF_ImageOps::FilterImage(&src, &dst, box.get(), true, false);
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{5, 10, 1, 200}));  // r (0+10+0+10)/4, g (0+0+20+20)/4, b 4/4
    // Inside, the whole window counts.
    EXPECT_EQ(At(dst, 1, 1), (rgb_color{10, 20, 2, 201}));

    // With colour filtering off, the 5, 10, 1 left by the previous call does not stay: the corner
    // becomes 0, 0, 0, the same as src at that pixel. Alpha is now averaged, and 802 / 4 = 200.5
    // is cut to 200.
    PF_ImageOps::FilterImage(&src, &dst, box.get(), false, true);
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{0, 0, 0, 200}));  // (200+201+200+201)/4

    // An edge kernel whose sum is negative adds nothing.
    Fill(dst, {50, 50, 50, 9});
    // At (1, 1) this is the left neighbour minus the right one: r 0 - 20 = -20, g 0, b 1 - 3 = -2.
    // The negative results count as 0, so 50, 50, 50 stays.
    auto falling = Kernel(1, 1, {0, 0, 0, 1, 0, -1, 0, 0, 0});
    PF_ImageOps::FilterAddImage(&src, &dst, falling.get());
    EXPECT_EQ(At(dst, 1, 1), (rgb_color{50, 50, 50, 9}));
    // The mirrored kernel gives r +20, g 0 and b +2 on top of 50. The alpha difference would be
    // 202 - 200 = 2, yet alpha stays 9, because adding a filter's result leaves dst alpha alone.
    auto rising = Kernel(1, 1, {0, 0, 0, -1, 0, 1, 0, 0, 0});
    PF_ImageOps::FilterAddImage(&src, &dst, rising.get());
    EXPECT_EQ(At(dst, 1, 1), (rgb_color{70, 50, 52, 9}));

    // Kernels that cannot be applied leave dst alone.
    Fill(dst, {1, 2, 3, 4});
    // A total of 0 cannot serve as a divisor. The second kernel is built with radius 0 and only
    // then given radius 40.
    auto noTotal = Kernel(0, 0, {1});
    auto tooWide = Kernel(0, 1, {1});
    tooWide->fRadius = 40;
    PF_ImageOps::FilterImage(&src, &dst, noTotal.get(), true, true);
    PF_ImageOps::FilterImage(&src, &dst, tooWide.get(), true, true);
    PF_ImageOps::FilterImage(&src, &src, identity.get(), true, true);
    EXPECT_EQ(At(dst, 2, 2), (rgb_color{1, 2, 3, 4}));
}

TEST_F(Filters, ConvolutionIsTheTruncatedWeightedSumInsideAndAtTheEdges)
{
    // Noise under kernels with zero, negative and large weights: every pixel is
    // the weighted sum of the window's pixels inside the image divided (toward
    // zero) by the total, at the edges by the total less the weights that fell
    // outside (at least 1), limited to 0..255.
    const struct {
        // The weights of a kernel need not sum to its total. In "wide" the total is -40, so inside
        // the image a negative sum gives a positive pixel. At the corner (0, 0) its outside
        // weights sum to 9, and -40 - 9 = -49 is raised to a divisor of 1.
        const char* name;
        std::unique_ptr<PF_filterKernel> kernel;
    } cases[] = {
        {"sharpen", Kernel(1, 12, {0, -2, 0, -2, 20, -2, 0, -2, 0})},
        {"lopsided", Kernel(1, 7, {3, 0, 0, 0, 5, 0, -1, 0, 0})},
        {"wide", Kernel(2, -40, {1, -2, 3, -4, 5, 0, 0, 0, 0, 0, -9, 8, -7, 6, -5, 0, 0, 0, 0, 0, 4, 3, -2, 1, -30})},
        {"large", Kernel(1, 3000000, {0, 0, 0, 0, 9000000, 0, 0, 0, 0})},
        {"large total", Kernel(1, 4000000, {0, 0, 0, -3, 8000000, 0, 0, 0, 7})},
        {"larger total", Kernel(1, 5000000, {0, 0, 0, -3, 8000000, 0, 0, 0, 7})},
        {"thirds", Kernel(1, 3, {1, 1, 1, 0, 0, 0, 0, 0, 0})},
        {"edges", Kernel(1, 1, {-1, -2, -1, 0, 0, 0, 1, 2, 1})},
        {"largest small total", Kernel(1, 127, {0, 40, 0, 0, 80, 0, 0, 7, 0})},
    };
    // The output of mt19937 for a given seed is laid down by the C++ standard, so each platform
    // filters the same noise.
    std::mt19937 random(3);
    PF_BaseImage src, dst;
    Make(src, 23, 17);
    Make(dst, 23, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            for (int c = 0; c < 4; ++c)
                src.PixelAddress(x, y)[c] = static_cast<uint8_t>(random() >> 24);
    // Adding a filter's result keeps alpha and limits each colour's sum.
    PF_BaseImage base, added;
    Make(base, 23, 17);
    Make(added, 23, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            for (int c = 0; c < 4; ++c)
                base.PixelAddress(x, y)[c] = static_cast<uint8_t>(random() >> 24);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PF_filterKernel& k = *c.kernel;
        PF_ImageOps::FilterImage(&src, &dst, c.kernel.get(), true, true);
        // FilterAddImage adds onto what its target holds, so the target is reset to base before
        // every kernel. Without this the sums of earlier kernels would pile up.
        PF_ImageOps::Blit(&base, &added, 0, 0);
        PF_ImageOps::FilterAddImage(&src, &added, c.kernel.get());
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 23; ++x) {
                // The sums need 64 bits: the "large" kernel reaches 9000000 x 255 = 2295000000,
                // beyond the 2147483647 a signed 32-bit integer can hold.
                int64_t sums[4] = {}, outside = 0;
                for (int ky = 0; ky <= 2 * k.fRadius; ++ky)
                    for (int kx = 0; kx <= 2 * k.fRadius; ++kx) {
                        const int sx = x - k.fRadius + kx, sy = y - k.fRadius + ky;
                        if (sx < 0 || sy < 0 || sx >= 23 || sy >= 17) {
                            outside += k.fWeights[ky][kx];
                            continue;
                        }
                        for (int ch = 0; ch < 4; ++ch)
                            sums[ch] += int64_t(k.fWeights[ky][kx]) * src.PixelAddress(sx, sy)[ch];
                    }
                const int r = k.fRadius;
                const bool whole = x >= r && y >= r && x + r < 23 && y + r < 17;
                // Only a window that sticks out of the image has its divisor adjusted. For
                // "lopsided" at (0, 0), the weights 3 and -1 fall outside, so the divisor is 7 - 2
                // = 5. Inside, the total is used as it is, even when negative.
                const int64_t divisor = whole ? k.fTotal : std::max<int64_t>(1, k.fTotal - outside);
                for (int ch = 0; ch < 4; ++ch) {
                    // The division comes before the limiting and drops the fraction toward zero,
                    // so a quotient such as -0.7 becomes 0 and 254.9 becomes 254.
                    const int64_t filtered = std::clamp<int64_t>(sums[ch] / divisor, 0, 255);
                    ASSERT_EQ(dst.PixelAddress(x, y)[ch], filtered) << x << "," << y << " byte " << ch;
                    // Byte 0 is alpha and must come through from base unchanged. The filtered
                    // colour is already limited to 0..255 before it is added, so a negative filter
                    // value can never darken base.
                    const int64_t sum = ch == 0 ? base.PixelAddress(x, y)[0]
                                                : std::min<int64_t>(255, filtered + base.PixelAddress(x, y)[ch]);
                    ASSERT_EQ(added.PixelAddress(x, y)[ch], sum) << "added " << x << "," << y << " byte " << ch;
                }
            }
    }
}

TEST_F(Filters, AlphaMinAndMaxUseADisc)
{
    PF_BaseImage src, dst;
    Make(src, 5, 5);
    Make(dst, 5, 5);
    Put(src, 2, 2, {0, 0, 0, 255});
    Fill(dst, {7, 7, 7, 1});
    // Radius 1 reaches the four direct neighbours but not the diagonals, which lie sqrt(2) away.
    // Alpha in dst is replaced, so the old 1 becomes 0 outside the plus, while the colour 7, 7, 7
    // stays.
    PF_ImageOps::AlphaMaxFilter(&src, &dst, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool plus = std::abs(x - 2) + std::abs(y - 2) <= 1;
            ASSERT_EQ(At(dst, x, y), (rgb_color{7, 7, 7, uint8_t(plus ? 255 : 0)})) << x << "," << y;
        }
    Fill(src, {0, 0, 0, 255});
    Put(src, 0, 0, {0, 0, 0, 100});
    // A distance equal to the radius still counts: (2, 0) is exactly 2 from the corner pixel with
    // alpha 100 and takes its value, as does (1, 1) at sqrt(2).
    PF_ImageOps::AlphaMinFilter(&src, &dst, 2);
    EXPECT_EQ(At(dst, 2, 0).a, 100);
    EXPECT_EQ(At(dst, 2, 1).a, 255);  // (2, 1) is sqrt(5) away
    EXPECT_EQ(At(dst, 1, 1).a, 100);
}

TEST_F(Filters, SmoothAlphaBlurKernel)
{
    PF_BaseImage image;
    Make(image, 5, 1);
    Put(image, 2, 0, {9, 9, 9, 255});
    // The weights sum to 4, and fractions are dropped: 255 / 4 = 63.75 gives 63 and 255 x 2 / 4 =
    // 127.5 gives 127. The colour 9, 9, 9 is not touched.
    PF_ImageOps::AlphaBlur(&image, 3);  // kernel 1, 2, 1
    EXPECT_EQ(AlphaRow(image, 0), (std::vector<int>{0, 63, 127, 63, 0}));
    EXPECT_EQ(At(image, 2, 0), (rgb_color{9, 9, 9, 127}));

    Fill(image, {0, 0, 0, 0});
    Put(image, 2, 0, {0, 0, 0, 180});
    // The weights sum to 9, so 180 gives 20, 40 and 60. The divisor stays 9 at x 0 although two
    // taps lie outside the row; dividing by the 6 that are left inside would give 30 there.
    PF_ImageOps::AlphaBlur(&image, 4);  // kernel 1, 2, 3, 2, 1
    EXPECT_EQ(AlphaRow(image, 0), (std::vector<int>{20, 40, 60, 40, 20}));

    PF_BaseImage constant;
    Make(constant, 7, 6);
    Fill(constant, {1, 2, 3, 77});
    // A flat image must stay flat up to its corners, even for a size of 200 on 7 x 6 pixels.
    // Treating the outside as transparent would fade the borders.
    PF_ImageOps::AlphaBlur(&constant, 9);
    PF_ImageOps::AlphaBlur(&constant, 200);
    EXPECT_EQ(At(constant, 0, 0), (rgb_color{1, 2, 3, 77}));
    EXPECT_EQ(At(constant, 6, 5), (rgb_color{1, 2, 3, 77}));
}

TEST_F(Filters, QuickBlurMakesATentFromTwoBoxes)
{
    for (int radius : {1, 6}) {
        SCOPED_TRACE(radius);
        PF_BaseImage image;
        Make(image, 9, 1);
        Put(image, 4, 0, {90, 0, 45, 90});
        // Two passes of a box three pixels wide turn 90 into 30, 30, 30 and then 10, 20, 30, 20,
        // 10. Blue 45 follows the same tent and gives 45 x 2 / 9 = 10 one pixel from the peak.
        // Radius 6 must give the same row as radius 1 on this 9 x 1 image.
        PF_ImageOps::BlurQuick(&image, radius);
        EXPECT_EQ(AlphaRow(image, 0), (std::vector<int>{0, 0, 10, 20, 30, 20, 10, 0, 0}));
        EXPECT_EQ(At(image, 3, 0), (rgb_color{20, 0, 10, 20}));
    }
    PF_BaseImage image;
    Make(image, 9, 1);
    Put(image, 4, 0, {90, 0, 45, 90});
    // Only alpha is blurred here: the peak keeps its colour 90, 0, 45 while its alpha falls to 90
    // x 3 / 9 = 30, and the neighbour gains alpha but no colour.
    PF_ImageOps::AlphaBlurQuick(&image, 1);
    EXPECT_EQ(At(image, 3, 0), (rgb_color{0, 0, 0, 20}));
    EXPECT_EQ(At(image, 4, 0), (rgb_color{90, 0, 45, 30}));

    PF_BaseImage constant;
    Make(constant, 40, 30);
    Fill(constant, {200, 100, 50, 255});
    // The second radius is far larger than the 40 x 30 image. Sums over a flat picture must still
    // divide back to exactly the same values.
    PF_ImageOps::BlurQuick(&constant, 20);
    PF_ImageOps::BlurQuick(&constant, 1000);
    EXPECT_EQ(At(constant, 0, 0), (rgb_color{200, 100, 50, 255}));
    EXPECT_EQ(At(constant, 39, 29), (rgb_color{200, 100, 50, 255}));
}

TEST_F(Filters, GaussianBlurOfAStepEdgeFollowsTheNormalDistribution)
{
    for (bool floatPath : {true, false})
        for (float sigma : {1.5f, 3.0f, 8.0f}) {
            SCOPED_TRACE(testing::Message() << "sigma " << sigma << (floatPath ? " float" : " integer"));
            PF_BaseImage image;
            // The step lies between x 63 and 64. Even sigma 8, which reaches 17 pixels, stays well
            // away from the left and right borders, so border handling cannot disturb the profile.
            Make(image, 128, 6);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 128; ++x)
                    Put(image, x, y, x < 64 ? rgb_color{0, 0, 0, 0} : rgb_color{255, 255, 255, 255});
            // The flag is global. It is restored right after the blur and before the first
            // assertion, so a failure cannot leave the wrong path chosen for later tests.
            const bool saved = PF_ImageOps::gSSEAvailable;
            PF_ImageOps::gSSEAvailable = floatPath;
            PF_ImageOps::BlurFloat(&image, sigma);
            PF_ImageOps::gSSEAvailable = saved;
            DumpForInspection(image, "gaussian_edge_" + std::to_string(int(sigma * 10)) + (floatPath ? "_float" : "_integer"));
            // The kernel ends after b = 2 sigma + 1 taps on each side: the profile
            // is that of a normal distribution cut off at b + 1/2. Each of the two
            // passes truncates its sums to whole values.
            const double cut = (std::max(2, int(2 * sigma) + 1) + 0.5) / sigma;
            for (int x = 0; x < 128; ++x) {
                // 63.5 is the middle of the step, so pixels 63 and 64 lie half a pixel on either
                // side of it. Beyond the cut the profile is flat, which the clamp reproduces.
                const double z = std::clamp((x - 63.5) / sigma, -cut, cut);
                // Dividing by the mass between the cuts rescales the curve so that it runs from
                // exactly 0 to exactly 255.
                const double expected = 255 * (Phi(z) - Phi(-cut)) / (Phi(cut) - Phi(-cut));
                const rgb_color c = At(image, x, 3);
                ASSERT_NEAR(c.r, expected, 3.0) << "x " << x;
                ASSERT_NEAR(c.a, expected, 3.0) << "x " << x;
                ASSERT_EQ(At(image, x, 0), c) << "x " << x;  // rows stay alike
            }
        }
}

TEST_F(Filters, GaussianBlurKeepsTheMassOfASpotAndItsTapCount)
{
    PF_BaseImage image;
    Make(image, 41, 41);
    for (int y = 18; y <= 22; ++y)
        for (int x = 18; x <= 22; ++x)
            Put(image, x, y, {0, 0, 0, 200});
    // The reach is int(5) + 1 = 6 pixels, so the spot at 18..22 spreads to 12..28 at most. Nothing
    // meets the border, and truncation is the only way to lose mass.
    PF_ImageOps::AlphaBlurFloat(&image, 2.5f);
    double mass = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            mass += At(image, x, y).a;
    // Each of the 2 x 41 x 41 filtered values loses less than one to truncation.
    EXPECT_LE(mass, 25 * 200.0);
    // The allowed loss is 242 out of 5000, much tighter than the 2 x 41 x 41 = 3362 that
    // truncation could cost in the worst case.
    EXPECT_GE(mass, 25 * 200.0 - 2 * 11 * 11);
    EXPECT_EQ(At(image, 20, 20).r, 0);

    // Sigma 0.75 reaches two pixels, not three; sigma 0 changes nothing.
    PF_BaseImage dot;
    Make(dot, 9, 1);
    Put(dot, 4, 0, {255, 255, 255, 255});
    PF_ImageOps::BlurFloat(&dot, 0.0f);
    EXPECT_EQ(AlphaRow(dot, 0), (std::vector<int>{0, 0, 0, 0, 255, 0, 0, 0, 0}));
    // The tap count is int(1.5) + 1 = 2, so a dot at x 4 spreads over x 2..6 and x 1 stays 0.
    PF_ImageOps::BlurFloat(&dot, 0.75f);
    const std::vector<int> row = AlphaRow(dot, 0);
    EXPECT_EQ(row[1], 0);
    EXPECT_GT(row[2], 0);
    EXPECT_EQ(row[2], row[6]);
    // These sigmas have no usable kernel size. The calls only have to return; the picture is not
    // looked at afterwards.
    for (float bad : {NAN, -1.0f, INFINITY, 1e12f})
        PF_ImageOps::BlurFloat(&dot, bad);
}

TEST_F(Filters, HugeGaussiansFlattenSmallImagesWithoutGrowingTheKernel)
{
    // A kernel far wider than the image reads mostly the edge pixels: left half
    // black, right half white comes out as two flat halves near the middle grey.
    for (bool floatPath : {true, false}) {
        SCOPED_TRACE(floatPath ? "float" : "integer");
        PF_BaseImage image;
        Make(image, 40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                Put(image, x, y, x < 20 ? rgb_color{0, 0, 0, 255} : rgb_color{255, 255, 255, 255});
        const bool saved = PF_ImageOps::gSSEAvailable;
        PF_ImageOps::gSSEAvailable = floatPath;
        // By the usual count this sigma would need 10001 taps on each side. Nearly half the weight
        // falls on the black left edge and nearly half on the white right edge, hence about 255 /
        // 2 in both corners. Alpha is 255 everywhere and must stay there to within 1.
        PF_ImageOps::BlurFloat(&image, 5000.0f);
        PF_ImageOps::gSSEAvailable = saved;
        EXPECT_NEAR(At(image, 0, 0).r, 127, 3);
        EXPECT_NEAR(At(image, 39, 29).r, 127, 3);
        EXPECT_NEAR(At(image, 39, 29).a, 255, 1);
    }
}

TEST_F(Filters, MedianTakesTheLowerMiddleValue)
{
    PF_BaseImage src, dst;
    Make(src, 3, 3);
    Make(dst, 3, 3);
    const uint8_t values[9] = {10, 0, 10, 0, 10, 0, 10, 0, 10};
    // Red has four 0s and five 10s, so the fourth smallest is 0. Blue has five 245s and four 255s,
    // which gives 245. Alpha counts 0..8, whose fourth smallest is 3, so the expected 4 shows that
    // alpha is copied from the centre pixel and not filtered.
    for (int i = 0; i < 9; ++i)
        Put(src, i % 3, i / 3, {values[i], 5, uint8_t(255 - values[i]), uint8_t(i)});
    PF_ImageOps::MedianFilter(&src, &dst, 1);
    EXPECT_EQ(At(dst, 1, 1), (rgb_color{0, 5, 245, 4}));  // rank 4 of 0,0,0,0,10,10,10,10,10

    // Isolated specks vanish from a flat field, borders included.
    PF_BaseImage field, out;
    Make(field, 20, 12);
    Make(out, 20, 12);
    Fill(field, {100, 100, 100, 255});
    // At the corner the radius 2 window is clipped to 3 x 3 pixels. Eight of its nine values are
    // the field's, so the fourth smallest is 100 whether the speck sorts first (green 0) or last
    // (red 255).
    Put(field, 0, 0, {255, 0, 0, 255});
    Put(field, 10, 5, {0, 0, 0, 255});
    PF_ImageOps::MedianFilter(&field, &out, 2);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(At(out, x, y), (rgb_color{100, 100, 100, 255})) << x << "," << y;
}

// The median of each channel over the clipped square window, from a sort.
uint8_t SortedMedian(const PF_BaseImage& image, int x, int y, int r, int channel)
{
    // Takes the lower middle value: 9 values give index 9 / 2 - 1 = 3, and the 4 values of a
    // corner at radius 1 give index 1. The max keeps a window of a single pixel at index 0. The
    // channel is a byte offset into the pixel, with 0 for alpha.
    std::vector<uint8_t> values;
    for (int row = std::max(0, y - r); row <= std::min(image.fHeight - 1, y + r); ++row)
        for (int col = std::max(0, x - r); col <= std::min(image.fWidth - 1, x + r); ++col)
            values.push_back(image.fPixels[static_cast<size_t>(row) * image.fRowBytes + 4 * col + channel]);
    std::sort(values.begin(), values.end());
    return values[std::max<size_t>(1, values.size() / 2) - 1];
}

TEST_F(Filters, MedianMatchesASortedWindow)
{
    struct Case {
        int w, h, radius, noise;
    };
    // Smooth ramps let the median creep; noise makes it jump; a window wider
    // than the picture clips on both sides.
    const Case cases[] = {{37, 23, 5, 0}, {37, 23, 5, 40}, {41, 17, 2, 255}, {9, 30, 7, 90}, {64, 3, 1, 255}};
    std::mt19937 random(12345);
    for (const Case& c : cases) {
        PF_BaseImage src, dst;
        Make(src, c.w, c.h);
        Make(dst, c.w, c.h);
        // A noise of 0 gives the range 0..0, which is valid and leaves the ramps smooth. The
        // numbers drawn may differ between standard libraries, but the expected values are
        // computed from the same src, so the test does not depend on them.
        std::uniform_int_distribution<int> jitter(-c.noise, c.noise);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const auto channel = [&](int base) { return static_cast<uint8_t>(std::clamp(base + jitter(random), 0, 255)); };
                Put(src, x, y, {channel(x * 255 / c.w), channel(y * 255 / c.h), channel(255 - x * 3), uint8_t(x + y)});
            }
        PF_ImageOps::MedianFilter(&src, &dst, c.radius);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uint8_t* out = dst.fPixels + static_cast<size_t>(y) * dst.fRowBytes + 4 * x;
                for (int channel = 1; channel < 4; ++channel)
                    ASSERT_EQ(out[channel], SortedMedian(src, x, y, c.radius, channel))
                        << c.w << "x" << c.h << " r" << c.radius << " at " << x << "," << y << " channel " << channel;
                // The filter must pass alpha through, which is why the loop over the sorted
                // channels starts at 1.
                ASSERT_EQ(out[0], src.fPixels[static_cast<size_t>(y) * src.fRowBytes + 4 * x]);
            }
    }
}

TEST_F(Filters, BrightenCurve)
{
    PF_BaseImage image;
    Make(image, 4, 1);
    const uint8_t levels[4] = {0, 127, 128, 255};
    for (int x = 0; x < 4; ++x)
        Put(image, x, 0, {levels[x], levels[x], levels[x], 33});
    // Amount 1 is not quite the identity: 128 drops to 127, so both middle levels meet, while 0
    // and 255 stay put. The calls below work on the result of the one before.
    PF_ImageOps::Brighten(&image, 1.0f);
    EXPECT_EQ(At(image, 0, 0), (rgb_color{0, 0, 0, 33}));
    EXPECT_EQ(At(image, 1, 0), (rgb_color{127, 127, 127, 33}));
    EXPECT_EQ(At(image, 2, 0), (rgb_color{127, 127, 127, 33}));
    EXPECT_EQ(At(image, 3, 0), (rgb_color{255, 255, 255, 33}));
    PF_ImageOps::Brighten(&image, 2.0f);
    EXPECT_EQ(At(image, 1, 0).r, 254);
    // NaN acts as amount 0: dark tones go to 0, light ones spread over 0..255.
    PF_ImageOps::Brighten(&image, NAN);
    EXPECT_EQ(At(image, 0, 0).r, 0);
    EXPECT_EQ(At(image, 1, 0).r, 253);
}

TEST_F(Filters, NoiseIsCentredAndBounded)
{
    PF_BaseImage image;
    Make(image, 64, 64);
    Fill(image, {128, 128, 128, 7});
    // Amounts 0 and 1 leave no room for an offset, so the image must not change and no generator
    // is needed.
    PF_ImageOps::AddNoise(&image, 1, false, nullptr);
    PF_ImageOps::AddNoise(&image, 0, false, nullptr);
    EXPECT_EQ(At(image, 5, 5), (rgb_color{128, 128, 128, 7}));

    PF_RandomNumberGenerator rng;
    rng.Seed(99);
    // Amount 40 gives offsets from -20 to 19. With the third argument false, one offset serves all
    // three colours, so a grey pixel stays grey.
    PF_ImageOps::AddNoise(&image, 40, false, &rng);
    double sum = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const rgb_color c = At(image, x, y);
            ASSERT_EQ(c.r, c.g);
            ASSERT_EQ(c.g, c.b);
            ASSERT_GE(c.r, 128 - 20);
            ASSERT_LE(c.r, 128 + 19);
            ASSERT_EQ(c.a, 7);
            sum += c.r;
        }
    // The mean offset is -0.5, hence 127.5. The spread of 40 equally likely values is about 11.5,
    // and over 4096 pixels the mean strays by about 0.18, so a tolerance of 1 leaves ample room.
    EXPECT_NEAR(sum / (64 * 64), 127.5, 1.0);
}

TEST_F(Filters, TurbulenceOnlyMovesExistingPixels)
{
    PF_BaseImage image;
    Make(image, 32, 24);
    std::set<uint32_t> colours;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            // Each pixel's colour holds its own coordinates, x in red and y in green. The 32 x 24
            // = 768 keys are all different, and a result pixel tells where it came from.
            Put(image, x, y, {uint8_t(x), uint8_t(y), 0, 255});
            colours.insert(uint32_t(x) << 8 | uint32_t(y));
        }
    PF_BaseImage before;
    before = image;
    // A first argument of 0 must leave every byte of every row as it was, which the whole-buffer
    // comparison checks.
    PF_ImageOps::Turbulate(&image, 0.0f, 1.0f);
    EXPECT_EQ(std::memcmp(image.fPixels, before.fPixels, size_t(image.fRowBytes) * 24), 0);
    PF_ImageOps::Turbulate(&image, 5.0f, 4.0f);
    int moved = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const rgb_color c = At(image, x, y);
            ASSERT_EQ(colours.count(uint32_t(c.r) << 8 | c.g), 1u);
            moved += c.r != x || c.g != y;
        }
    EXPECT_GT(moved, 0);
}

TEST_F(Filters, NonTransparentBoundsAreWidenedAndLimited)
{
    PF_BaseImage image;
    Make(image, 100, 100);
    auto same = [](const PF_Rect& r, int l, int t, int rt, int b) {
        return r.left == l && r.top == t && r.right == rt && r.bottom == b;
    };
    // With nothing visible the answer is the whole image, not an empty box. The right and bottom
    // edges are inclusive, hence 99 for 100 pixels.
    EXPECT_TRUE(same(PF_ImageOps::FindNonTransparentBounds(&image), 0, 0, 99, 99));
    // The box is widened by 8 on each side: 50 - 8 = 42 and 50 + 8 = 58.
    Put(image, 50, 50, {0, 0, 0, 1});
    EXPECT_TRUE(same(PF_ImageOps::FindNonTransparentBounds(&image), 42, 42, 58, 58));
    // The second dot stretches the box to 95 + 8 = 103, limited to 99, and 3 - 8 = -5, limited to
    // 0. Left and bottom still come from the first dot.
    Put(image, 95, 3, {0, 0, 0, 1});
    EXPECT_TRUE(same(PF_ImageOps::FindNonTransparentBounds(&image), 42, 0, 99, 58));
    PF_BaseImage rgb;
    Make(rgb, 5, 7, 24);
    EXPECT_TRUE(same(PF_ImageOps::FindNonTransparentBounds(&rgb), 0, 0, 4, 6));
}

// Colour without alpha never counts; the box is compared with a scan of every pixel.
TEST_F(Filters, VisibleBoundsMatchAFullScan)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const int w = 1 + int(random() % 40), h = 1 + int(random() % 30);
        PF_BaseImage image;
        Make(image, w, h);
        // The background has colour but alpha 0, while the dots are black with alpha 1..255. A
        // scan that tested whole pixels for non-zero would find the wrong ones.
        Fill(image, {200, 100, 50, 0});
        const int dots = int(random() % 4);
        // Starting from an inside-out box lets the first dot set all four sides. Dots that land on
        // the same pixel do no harm.
        int left = w, top = h, right = -1, bottom = -1;
        for (int i = 0; i < dots; ++i) {
            const int x = int(random() % unsigned(w)), y = int(random() % unsigned(h));
            Put(image, x, y, {0, 0, 0, uint8_t(1 + random() % 255)});
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
        PF_Rect box(-5, -5, -5, -5);
        ASSERT_EQ(PF_ImageOps::VisibleBounds(&image, &box), dots > 0);
        if (dots > 0) {
            EXPECT_EQ(box.left, left);
            EXPECT_EQ(box.top, top);
            EXPECT_EQ(box.right, right);
            EXPECT_EQ(box.bottom, bottom);
        }
    }
    PF_BaseImage rgb;
    Make(rgb, 5, 7, 24);
    PF_Rect box;
    // An image without an alpha channel reports no visible box at all, whereas
    // FindNonTransparentBounds above returns its full area.
    EXPECT_FALSE(PF_ImageOps::VisibleBounds(&rgb, &box));
}

TEST_F(Filters, OpaqueOnlyWhenEveryPixelIsFullyOpaque)
{
    PF_BaseImage image;
    Make(image, 9, 5);
    Fill(image, {0, 0, 0, 255});
    EXPECT_TRUE(PF_ImageOps::IsOpaque(&image));
    // The pixel is the very last of an odd-sized image and misses full opacity by one step, so a
    // scan that skips the end of a row would overlook it.
    Put(image, 8, 4, {0, 0, 0, 254});
    EXPECT_FALSE(PF_ImageOps::IsOpaque(&image));
    PF_BaseImage rgb;
    Make(rgb, 5, 7, 24);
    // A 24-bit image counts as not opaque, although its pixels read back with alpha 255.
    EXPECT_FALSE(PF_ImageOps::IsOpaque(&rgb));
}
