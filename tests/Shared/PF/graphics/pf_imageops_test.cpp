/*
 * Checks the drawing half of PF_ImageOps: alpha tables, clearing, tinting, blits, scaling, tiling,
 * sampling and image views, plus the PAM dump helper. Most tests put a few known pixels into small
 * images, run an operation, and compare single pixels with values worked out from the rule alpha x
 * value / 255. Others run many pixels against a formula or a simple loop. The threaded tests check
 * that drawing on separate images, with the tables as shared state, gives the same result as on
 * one thread. Tests that change global flags or link images to each other undo that before they
 * end.
 */
#include "pf_imageops.h"

#include "pf_baseimage.h"
#include "pf_colorops.h"
#include "pf_imagedump.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

class ImageOps : public ::testing::Test {
protected:
    // The tables must be ready before the first test, since some tests read gAlphaMask and
    // gAlphaBlack directly to compute their expectations.
    static void SetUpTestSuite() { PF_ImageOps::InitAlphaTables(); }
};

// Depths 8, 15, 16 and 24 are used here as well as 32; the default suits the tests that need an
// alpha channel.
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

// Takes the PF_image base, so it can also read a view that FillImage cuts out of another image.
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

rgb_color Unpack(uint32_t v)
{
    // Alpha sits in the low byte, then r, g and b going up. For example 0x320064FF unpacks to r
    // 100, g 0, b 50, a 255.
    return {uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), uint8_t(v)};
}

}  // namespace

TEST_F(ImageOps, AlphaTablesHoldRoundedProductsAndQuotients)
{
    // The first index is the alpha. gAlphaMask multiplies by it and gAlphaBlack divides by it: 1 x
    // 255 / 2 = 127.5 is rounded to 128. For alpha 0 there is nothing to divide by, and the value
    // 7 comes back unchanged.
    EXPECT_EQ(PF_ImageOps::gAlphaMask[128][255], 128);
    EXPECT_EQ(PF_ImageOps::gAlphaBlack[1][1], 255);
    EXPECT_EQ(PF_ImageOps::gAlphaBlack[2][1], 128);
    EXPECT_EQ(PF_ImageOps::gAlphaBlack[0][7], 7);
    EXPECT_EQ(PF_ImageOps::gAlphaBlack[255][200], 200);
    EXPECT_TRUE(PF_ImageOps::gAlphaInit);
    // Doubling both sides puts the added half into whole numbers. For a = 127 and v = 1 the result
    // is (254 + 255) / 510 = 0, and for a = 128 it is (256 + 255) / 510 = 1. An exact half cannot
    // occur because 255 is odd.
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v) {
            // v x a / 255 to the nearest integer, in exact integer arithmetic.
            const int exact = (2 * v * a + 255) / 510;
            ASSERT_EQ(PF_ImageOps::gAlphaMask[a][v], exact) << a << " " << v;
            ASSERT_EQ(PF_ImageOps::gPremultiplyTable[a][v], PF_ImageOps::gAlphaBlack[a][v]);
        }
    // Dividing a coverage-multiplied value by its alpha gives back the straight value.
    for (int a = 16; a < 256; ++a)
        for (int v = 0; v < 256; ++v)
            ASSERT_NEAR(PF_ImageOps::gAlphaBlack[a][PF_ImageOps::gAlphaMask[a][v]], v, 255.0 / a);
}

// Image loads ask for the tables again while other threads composite with
// them: the asking must never write them (a thread-sanitizer build sees any
// such write), and every composite reads finished tables.
TEST_F(ImageOps, AlphaTablesAreNeverRewrittenWhileOthersDraw)
{
    std::vector<std::thread> threads;
    // Two threads keep asking for tables that SetUpTestSuite has already built, while two more
    // draw with them.
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 200; ++k)
                PF_ImageOps::InitAlphaTables();
        });
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([] {
            PF_BaseImage src, dst;
            // A failed ASSERT inside the lambda ends only that thread's work; the other threads
            // run on and are still joined.
            ASSERT_EQ(src.Initialize(16, 16, 32), 0);
            ASSERT_EQ(dst.Initialize(16, 16, 32), 0);
            for (int k = 0; k < 50; ++k) {
                PF_ImageOps::Clear(&src, rgb_color{200, 100, 50, 128});
                PF_ImageOps::Clear(&dst, rgb_color{0, 0, 0, 255});
                PF_ImageOps::BlitAlpha(&src, &dst, 0, 0, true);
                rgb_color c{};
                ASSERT_TRUE(dst.ReadColor(7, 7, &c));
                // 200 x 128 / 255 and 100 x 128 / 255, rounded.
                ASSERT_EQ(c.r, 100);
                ASSERT_EQ(c.g, 50);
            }
        });
    // A std::thread destroyed while still joinable ends the program, so all four are joined before
    // the vector goes out of scope.
    for (auto& t : threads)
        t.join();
}

TEST_F(ImageOps, ClearWritesTheColourInEveryDepth)
{
    PF_BaseImage image;
    Make(image, 3, 2);
    PF_ImageOps::Clear(&image, {10, 20, 30, 40});
    for (int i = 0; i < 3; ++i) {
        // Reads the second row through fRowBytes to check the raw byte order: alpha first, then r,
        // g, b.
        const uint8_t* p = image.fPixels + image.fRowBytes + i * 4;
        EXPECT_EQ(p[0], 40);
        EXPECT_EQ(p[1], 10);
        EXPECT_EQ(p[2], 20);
        EXPECT_EQ(p[3], 30);
    }
    PF_ImageOps::Clear(&image, {0, 0, 0, 0});
    EXPECT_EQ(At(image, 2, 1), (rgb_color{0, 0, 0, 0}));

    // Depths 15 and 16 keep five bits of red, so 255 reads back as 248, the low bits being 0 and
    // not filled up. Depths without an alpha channel read back as alpha 255.
    const struct {
        int depth;
        rgb_color colour;
        rgb_color readBack;
    } cases[] = {
        {24, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {16, {255, 128, 8, 255}, {248, 128, 8, 255}},
        {15, {255, 128, 8, 255}, {248, 128, 8, 255}},
        {24, {0, 0, 0, 255}, {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        PF_BaseImage other;
        Make(other, 5, 3, c.depth);
        // The image first gets another colour, so a pixel that Clear skips would show up, black
        // clears included.
        Fill(other, {1, 2, 3, 255});
        PF_ImageOps::Clear(&other, c.colour);
        EXPECT_EQ(At(other, 4, 2), c.readBack);
        EXPECT_EQ(At(other, 0, 0), c.readBack);
    }
    PF_BaseImage indexed;
    Make(indexed, 2, 2, 8);
    PF_ImageOps::Clear(&indexed, {255, 0, 0, 255});
    // An 8-bit image stores one palette index per pixel. The pixel read is (1, 1), again reached
    // through fRowBytes.
    EXPECT_EQ(indexed.fPixels[indexed.fRowBytes + 1], 35);
}

TEST_F(ImageOps, TintMixesByTheTintAlpha)
{
    PF_BaseImage image;
    Make(image, 2, 1);
    Fill(image, {0, 100, 255, 77});
    // The tint's alpha is the mixing weight only; the image's own alpha 77 comes through all three
    // tints.
    PF_ImageOps::TintImage(&image, {255, 0, 0, 128});
    // 255 x 128/255 + 0 x 127/255 = 128; 100 x 127/255 = 49.8; 255 x 127/255 = 127
    EXPECT_EQ(At(image, 1, 0), (rgb_color{128, 50, 127, 77}));
    PF_ImageOps::TintImage(&image, {1, 2, 3, 255});
    EXPECT_EQ(At(image, 0, 0), (rgb_color{1, 2, 3, 77}));
    // A tint of alpha 0 has no weight, so the colour left by the full tint before it stays
    // exactly.
    PF_ImageOps::TintImage(&image, {200, 200, 200, 0});
    EXPECT_EQ(At(image, 0, 0), (rgb_color{1, 2, 3, 77}));

    PF_BaseImage wide;
    Make(wide, 1, 1, 16);
    Put(wide, 0, 0, {0, 0, 0, 255});
    // A full white tint on a 16-bit pixel reads back as 248, 252, 248, since green has six bits
    // and red and blue have five.
    PF_ImageOps::TintImage(&wide, {255, 255, 255, 255});
    EXPECT_EQ(At(wide, 0, 0), (rgb_color{248, 252, 248, 255}));
}

TEST_F(ImageOps, ColorMultiplyAndRescaleAlpha)
{
    PF_BaseImage image;
    Make(image, 1, 1);
    Put(image, 0, 0, {255, 128, 200, 90});
    // Each colour is multiplied and divided by 255: 255 x 128 gives 128, 128 x 255 gives 128, and
    // 200 x 0 gives 0. The image keeps alpha 90.
    PF_ImageOps::ColorMultiply(&image, {128, 255, 0, 255});
    EXPECT_EQ(At(image, 0, 0), (rgb_color{128, 128, 0, 90}));

    // Alpha is mapped from lo..hi to 0..255 and then limited to top: 90 in 80..100 gives 10 / 20 x
    // 255 = 127.5, rounded to 128. Below lo it becomes 0 and above hi it becomes top. With lo
    // equal to hi the range would divide by zero, so it acts as a threshold: 90 gives 255 and 40
    // gives 0.
    const struct {
        int alpha, lo, hi, top, result;
    } cases[] = {
        {90, 0, 255, 255, 90}, {90, 80, 100, 255, 128}, {70, 80, 100, 255, 0},
        {120, 80, 100, 200, 200}, {90, 50, 50, 255, 255}, {40, 50, 50, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha * 1000 + c.lo);
        Put(image, 0, 0, {1, 2, 3, uint8_t(c.alpha)});
        PF_ImageOps::RescaleAlpha(&image, c.lo, c.hi, c.top);
        EXPECT_EQ(At(image, 0, 0), (rgb_color{1, 2, 3, uint8_t(c.result)}));
    }
}

TEST_F(ImageOps, DefringeColoursTransparentPixelsFromVisibleNeighbours)
{
    PF_BaseImage image;
    Make(image, 3, 2);
    // Two visible pixels sit at opposite ends of the top row. The one with alpha 1 counts as much
    // as the one with alpha 255, so the pixel between them gets the plain mean (100 + 201) / 2 for
    // red. Only colour is filled in; alpha stays 0.
    Put(image, 0, 0, {100, 0, 0, 255});
    Put(image, 2, 0, {201, 10, 0, 1});
    PF_ImageOps::Defringe(&image);
    EXPECT_EQ(At(image, 1, 0), (rgb_color{151, 5, 0, 0}));   // 150.5 rounds up
    EXPECT_EQ(At(image, 0, 1), (rgb_color{100, 0, 0, 0}));   // one visible neighbour
    EXPECT_EQ(At(image, 1, 1), (rgb_color{151, 5, 0, 0}));   // changed pixels do not count
    EXPECT_EQ(At(image, 2, 0), (rgb_color{201, 10, 0, 1}));
}

// Scattered visible pixels over a clear picture, at its edges too: each clear
// pixel takes the rounded mean of its visible neighbours' colours, or keeps
// its own when it has none.
TEST_F(ImageOps, DefringeOverScatteredPixelsMatchesTheNeighbourMean)
{
    constexpr int kW = 37, kH = 23;
    std::mt19937 random(11);
    PF_BaseImage image, before;
    Make(image, kW, kH);
    Make(before, kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // About one pixel in sixteen is visible, so clear pixels with no, one or several
            // visible neighbours all turn up. Clear pixels get random colours as well, which shows
            // whether a lonely one keeps its own.
            const bool visible = random() % 16 == 0;
            const auto byte = [&] { return static_cast<uint8_t>(random() >> 24); };
            Put(image, x, y, {byte(), byte(), byte(), static_cast<uint8_t>(visible ? 1 + random() % 255 : 0)});
            Put(before, x, y, At(image, x, y));
        }
    PF_ImageOps::Defringe(&image);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const rgb_color was = At(before, x, y);
            rgb_color expected = was;
            int sums[3] = {}, count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= kW || ny >= kH)
                        continue;
                    // Neighbours are read from the untouched copy, because a colour just filled in
                    // must not feed into the next pixel.
                    const rgb_color n = At(before, nx, ny);
                    if (n.a == 0)
                        continue;
                    sums[0] += n.r, sums[1] += n.g, sums[2] += n.b, ++count;
                }
            // (2 x sum + count) / (2 x count) rounds halves up in whole numbers: a sum of 301 over
            // 2 neighbours gives 604 / 4 = 151.
            if (was.a == 0 && count > 0)
                expected = {static_cast<uint8_t>((2 * sums[0] + count) / (2 * count)),
                            static_cast<uint8_t>((2 * sums[1] + count) / (2 * count)),
                            static_cast<uint8_t>((2 * sums[2] + count) / (2 * count)), 0};
            ASSERT_EQ(At(image, x, y), expected) << x << "," << y;
        }
}

TEST_F(ImageOps, RecolorWalksTheHighResolutionChainAndStopsAtLoops)
{
    PF_BaseImage low;
    PF_BaseImage high;
    Make(low, 1, 2);
    Make(high, 2, 1);
    // White takes the first colour and black the second, while the coloured pixel 10, 20, 30 is
    // left as it is. Alpha is kept, as the black pixel with alpha 200 in the linked image shows.
    Put(low, 0, 0, {255, 255, 255, 255});
    Put(low, 0, 1, {10, 20, 30, 255});
    Put(high, 1, 0, {0, 0, 0, 200});
    low.fHiRes = &high;
    high.fHiRes = &low;  // a loop must not hang the walk
    // ColorizeIcons is global, so its old value is saved and put back before the checks.
    const bool colorize = PF_ColorOps::ColorizeIcons;
    PF_ColorOps::ColorizeIcons = true;
    PF_ImageOps::RecolorResourceImage(&low, {200, 100, 0, 255}, {0, 50, 100, 255});
    PF_ColorOps::ColorizeIcons = colorize;
    EXPECT_EQ(At(low, 0, 0), (rgb_color{200, 100, 0, 255}));
    EXPECT_EQ(At(low, 0, 1), (rgb_color{10, 20, 30, 255}));
    EXPECT_EQ(At(high, 1, 0), (rgb_color{0, 50, 100, 200}));
    EXPECT_EQ(At(high, 0, 0), (rgb_color{0, 0, 0, 0}));  // transparent stays
}

TEST_F(ImageOps, BlitCopiesTheVisiblePartOnly)
{
    PF_BaseImage src;
    PF_BaseImage dst;
    Make(src, 3, 3);
    Make(dst, 4, 4);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            Put(src, x, y, {uint8_t(x), uint8_t(y), 9, 255});
    // Column 0 and the last source row fall outside. Destination (0, 2) therefore shows source (1,
    // 0), and (1, 3) shows source (2, 1).
    PF_ImageOps::Blit(&src, &dst, -1, 2);
    EXPECT_EQ(At(dst, 0, 2), (rgb_color{1, 0, 9, 255}));
    EXPECT_EQ(At(dst, 1, 3), (rgb_color{2, 1, 9, 255}));
    EXPECT_EQ(At(dst, 2, 3), (rgb_color{0, 0, 0, 0}));
    EXPECT_EQ(At(dst, 0, 1), (rgb_color{0, 0, 0, 0}));
    // Far-away and extreme offsets touch nothing.
    for (int offset : {INT_MIN, -3, 4, INT_MAX}) {
        PF_ImageOps::Blit(&src, &dst, offset, 0);
        PF_ImageOps::BlitAlpha(&src, &dst, 0, offset, true);
    }
    EXPECT_EQ(At(dst, 3, 0), (rgb_color{0, 0, 0, 0}));
}

TEST_F(ImageOps, BlitsBetweenUnsupportedDepthsLeaveTheDestinationAlone)
{
    PF_BaseImage src24, dst24, src16, dst32, dst16;
    Make(src24, 2, 2, 24);
    Make(dst24, 2, 2, 24);
    Make(src16, 2, 2, 16);
    Make(dst16, 2, 2, 16);
    Make(dst32, 2, 2, 32);
    Fill(src24, {9, 9, 9, 255});
    Fill(src16, {248, 0, 0, 255});
    // No copy is made between two 24-bit images: the target stays black, and its alpha reads as
    // 255 only because this depth stores none.
    PF_ImageOps::Blit(&src24, &dst24, 0, 0);
    EXPECT_EQ(At(dst24, 1, 1), (rgb_color{0, 0, 0, 255}));
    // A 16-bit source is half the size of a 32-bit one: it is not read as 32-bit.
    PF_ImageOps::BlitAlpha(&src16, &dst32, 0, 0, true);
    PF_ImageOps::Blit(&src16, &dst32, 0, 0);
    // dst32 is still empty here and dst16 must not take anything from it; the last copy then shows
    // that 16 to 16 bits does work.
    PF_ImageOps::BlitAlpha(&dst32, &dst16, 0, 0, true);
    EXPECT_EQ(At(dst32, 1, 1), (rgb_color{0, 0, 0, 0}));
    // Two 16-bit images are copied unchanged.
    PF_ImageOps::BlitAlpha(&src16, &dst16, 0, 0, true);
    EXPECT_EQ(At(dst16, 1, 1), (rgb_color{248, 0, 0, 255}));
}

TEST_F(ImageOps, ByteReversedSourcesArePreparedOnce)
{
    uint8_t pixels[8] = {30, 20, 10, 255, 3, 2, 1, 128};  // b, g, r, a per pixel
    PF_image src;
    src.fPixels = pixels;
    src.fWidth = 2;
    src.fHeight = 1;
    src.fDepth = 32;
    src.fBytesPerPixel = 4;
    // A row size of 0 makes Blit prepare the source in place: it fills in 2 x 4 = 8 bytes per row
    // and brings the colours into the right order. The caller's struct is therefore changed by
    // being used as a source.
    src.fRowBytes = 0;
    PF_BaseImage dst;
    Make(dst, 2, 1);
    PF_ImageOps::Blit(&src, &dst, 0, 0);
    EXPECT_EQ(src.fRowBytes, 8);
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{10, 20, 30, 255}));
    EXPECT_EQ(At(dst, 1, 0), (rgb_color{1, 2, 3, 128}));
}

TEST_F(ImageOps, BlitAlphaFollowsTheStraightAlphaRule)
{
    PF_BaseImage src, dst;
    Make(src, 1, 1);
    Make(dst, 1, 1);
    Put(src, 0, 0, {255, 0, 0, 128});
    Put(dst, 0, 0, {0, 0, 0, 255});
    // Red is 255 x 128 / 255 = 128 plus nothing from the black target, and the target stays
    // opaque.
    PF_ImageOps::BlitAlpha(&src, &dst, 0, 0, true);
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{128, 0, 0, 255}));
    Put(dst, 0, 0, {0, 0, 0, 0});
    // Over a fully transparent target the colour is still mixed with the hidden black, giving 128
    // and not 255. Alpha grows to 0 + 128 x 255 / 255 = 128.
    PF_ImageOps::BlitAlpha(&src, &dst, 0, 0, true);
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{128, 0, 0, 128}));
    Put(dst, 0, 0, {0, 0, 0, 0});
    // With the last argument false the colours are mixed in the same way, but the target's alpha
    // stays 0.
    PF_ImageOps::BlitAlpha(&src, &dst, 0, 0, false);
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{128, 0, 0, 0}));

    // Against the compositing formula in real numbers, on random pixels.
    const unsigned seed = 20261216;
    std::mt19937 random(seed);
    PF_BaseImage s, d, before;
    Make(s, 64, 64);
    Make(d, 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // One random word supplies the four channels of a pixel, so every alpha goes with
            // unrelated colours.
            const uint32_t a = random(), b = random();
            Put(s, x, y, {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24)});
            Put(d, x, y, {uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), uint8_t(b >> 24)});
        }
    // The assignment has to give a separate copy of the pixels, since d is overwritten by the blit
    // and the formula needs its old values.
    before = d;
    PF_ImageOps::BlitAlpha(&s, &d, 0, 0, true);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const rgb_color sc = At(s, x, y), dc = At(before, x, y), out = At(d, x, y);
            const double sa = sc.a / 255.0, da = dc.a / 255.0;
            // Two products are rounded for each colour, each off by at most a half, which explains
            // the tolerance of 1.
            const double expected[4] = {sc.r * sa + dc.r * (1 - sa), sc.g * sa + dc.g * (1 - sa),
                                        sc.b * sa + dc.b * (1 - sa), 255 * (da + sa * (1 - da))};
            const uint8_t got[4] = {out.r, out.g, out.b, out.a};
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(got[c], expected[c], 1.0) << "seed " << seed << " at " << x << "," << y;
        }
}

TEST_F(ImageOps, BlitAlphaMatchesThePlainTableRuleForEveryAlpha)
{
    // The compositing loop works on several pixels at once; it must give exactly
    // what the alpha table gives pixel by pixel, for every source alpha and every
    // pair of channel values, with and without the alpha update.
    auto mul = [](int a, int v) { return int(PF_ImageOps::gAlphaMask[a][v]); };
    PF_BaseImage src, dst;
    Make(src, 256, 256);
    Make(dst, 256, 256);
    // Pixel bytes are a, r, g, b.
    auto source = [](int x, int sa) { return std::array<int, 4>{sa, x, 255 - x, x ^ 0x55}; };
    auto dest = [](int x, int y) { return std::array<int, 4>{(x * 7 + y) & 255, y, y ^ 0xA3, 255 - y}; };
    for (bool update : {true, false})
        for (int sa = 0; sa < 256; ++sa) {
            // The blit overwrites dst, so both images are filled again for every alpha.
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x)
                    for (int c = 0; c < 4; ++c) {
                        src.PixelAddress(x, y)[c] = uint8_t(source(x, sa)[c]);
                        dst.PixelAddress(x, y)[c] = uint8_t(dest(x, y)[c]);
                    }
            PF_ImageOps::BlitAlpha(&src, &dst, 0, 0, update);
            // Plain comparisons: 2 x 256 x 65536 pixels are too many for one assertion each.
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x) {
                    const auto s = source(x, sa);
                    const auto d = dest(x, y);
                    const uint8_t* out = dst.PixelAddress(x, y);
                    // Alpha grows by the source's share of what is missing to 255. The colours
                    // below need no limit: for the largest values both products are exact and add
                    // up to sa + (255 - sa) = 255.
                    bool same = out[0] == (update ? std::min(255, d[0] + mul(sa, 255 - d[0])) : d[0]);
                    for (int c = 1; c < 4; ++c)
                        same = same && out[c] == mul(sa, s[c]) + mul(255 - sa, d[c]);
                    if (!same)
                        FAIL() << "alpha " << sa << " at " << x << "," << y << (update ? " with" : " without")
                               << " alpha update";
                }
        }
}

TEST_F(ImageOps, StretchBlitScalesNearestAndSmooth)
{
    PF_BaseImage src, dst;
    Make(src, 2, 1);
    Put(src, 0, 0, {255, 0, 0, 255});
    Make(dst, 4, 1);
    // Smooth samples sit at destination pixel centres (source x = 0.25 (x +
    // 0.5) - 0.5, limited to the outer centres): the last pixel samples only the
    // transparent source pixel, as Cairo's bilinear filter does; the others
    // keep the opaque neighbour's colour, since a transparent texel lends none.
    PF_ImageOps::StretchBlit(&src, &dst, 0, 0, 4, 1, true);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(At(dst, x, 0), (rgb_color{255, 0, 0, 255})) << x;
    EXPECT_EQ(At(dst, 3, 0).a, 0);

    Put(src, 1, 0, {0, 0, 255, 255});
    // Without smoothing each source pixel simply covers two target pixels, so the change comes
    // sharply between x 1 and x 2.
    PF_ImageOps::StretchBlit(&src, &dst, 0, 0, 4, 1, false);
    EXPECT_EQ(At(dst, 1, 0), (rgb_color{255, 0, 0, 255}));
    EXPECT_EQ(At(dst, 2, 0), (rgb_color{0, 0, 255, 255}));
    PF_ImageOps::StretchBlit(&src, &dst, 0, 0, 4, 1, true);
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{255, 0, 0, 255}));
    // Source x 0.75: a quarter red, as Cairo gives (64, 0, 191).
    EXPECT_NEAR(At(dst, 2, 0).r, 64, 1);
    EXPECT_NEAR(At(dst, 2, 0).b, 191, 1);

    // Two rows, upscaled vertically: rows 1 and 2 sample source y 0.25 and 0.75
    // (Cairo: 50 and 150).
    PF_BaseImage tall, out;
    Make(tall, 1, 2);
    Put(tall, 0, 0, {0, 0, 0, 255});
    Put(tall, 0, 1, {200, 200, 200, 255});
    Make(out, 1, 4);
    PF_ImageOps::StretchBlit(&tall, &out, 0, 0, 1, 4, true);
    EXPECT_EQ(At(out, 0, 0), (rgb_color{0, 0, 0, 255}));
    EXPECT_NEAR(At(out, 0, 1).r, 50, 1);
    EXPECT_NEAR(At(out, 0, 2).r, 150, 1);
    EXPECT_EQ(At(out, 0, 3), (rgb_color{200, 200, 200, 255}));

    // Extreme factors stay inside both buffers.
    PF_BaseImage wide;
    // 70000 pixels are more than a 16-bit number can count, which puts the position arithmetic to
    // the test.
    Make(wide, 70000, 1);
    PF_ImageOps::StretchBlit(&wide, &dst, -2, 0, 1, 1, true);
    PF_ImageOps::StretchBlit(&src, &wide, -100, 0, 70000, 1, true);
    // The right edge is INT_MIN + INT_MAX = -1, so the whole strip lies left of the target and
    // nothing may be drawn.
    PF_ImageOps::StretchBlit(&wide, &dst, INT_MIN, 0, INT_MAX, 1, true);
    // Checks the stretch from 2 to 70000 pixels that began at x -100: pixel 0 is the strip's
    // 101st, still deep inside the red half.
    EXPECT_EQ(At(wide, 0, 0), (rgb_color{255, 0, 0, 255}));
}

TEST_F(ImageOps, StretchBlitAlphaCompositesTheScaledImage)
{
    PF_BaseImage src, dst;
    Make(src, 1, 1);
    Put(src, 0, 0, {255, 255, 255, 128});
    Make(dst, 3, 3);
    Fill(dst, {0, 0, 0, 255});
    // The scaled image covers (1, 1) to (2, 2). White at alpha 128 over black gives 128, and the
    // pixel at (0, 0) must stay untouched.
    PF_ImageOps::StretchBlitAlpha(&src, &dst, 1, 1, 2, 2, true, true);
    EXPECT_EQ(At(dst, 2, 2), (rgb_color{128, 128, 128, 255}));
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{0, 0, 0, 255}));
    // This variant copies the colour unmixed and keeps the smaller alpha: min(128, 255) = 128.
    PF_ImageOps::StretchBlitAlphaMin(&src, &dst, 0, 0, 1, 3);
    EXPECT_EQ(At(dst, 0, 2), (rgb_color{255, 255, 255, 128}));
    // 127 is added to the source alpha, 128 + 127 = 255, so the white covers the target
    // completely.
    PF_ImageOps::StretchBlitAlphaMod(&src, &dst, 2, 0, 1, 2, 127);
    EXPECT_EQ(At(dst, 2, 0), (rgb_color{255, 255, 255, 255}));
}

TEST_F(ImageOps, TilesStartAtOrBeforeTheOrigin)
{
    PF_BaseImage tile, dst;
    Make(tile, 4, 3);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 3; ++y)
            Put(tile, x, y, {uint8_t(x), uint8_t(y), 0, 255});
    Make(dst, 10, 8);
    // The tile is opaque and its colours are written, but the target's alpha stays 0. With columns
    // starting at -3, pixel (9, 7) shows tile column 12 mod 4 = 0 and row 7 mod 3 = 1.
    PF_ImageOps::TileImageAlpha(&tile, &dst, 5, 7);
    // Columns start at 1 - 4 = -3, rows at 0.
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{3, 0, 0, 0}));
    EXPECT_EQ(At(dst, 1, 4), (rgb_color{0, 1, 0, 0}));
    EXPECT_EQ(At(dst, 9, 7), (rgb_color{0, 1, 0, 0}));

    PF_BaseImage mask;
    Make(mask, 2, 2, 8);
    mask.fPixels[0] = 0;
    mask.fPixels[1] = 128;
    mask.fPixels[mask.fRowBytes] = 255;
    mask.fPixels[mask.fRowBytes + 1] = 255;
    // Starting from alpha 255, the scaled alpha equals the mask value itself, which makes the
    // repeating pattern easy to read.
    Fill(dst, {1, 1, 1, 255});
    PF_ImageOps::TileImageAlphaScale(&mask, &dst, 3, 1);
    // Starts at (-1, -1): column 0 is mask column 1, row 0 mask row 1.
    EXPECT_EQ(At(dst, 0, 0).a, 255);
    EXPECT_EQ(At(dst, 0, 1).a, 128);
    EXPECT_EQ(At(dst, 1, 1).a, 0);
    // The mask began at -1, so (8, 7) falls on mask column 9 mod 2 = 1 and row 8 mod 2 = 0, which
    // holds 128.
    EXPECT_EQ(At(dst, 8, 7).a, 128);
    EXPECT_EQ(At(dst, 9, 7).a, 0);
}

TEST_F(ImageOps, AlphaVariantsOfTheBlit)
{
    PF_BaseImage src, dst;
    Make(src, 2, 1);
    Make(dst, 2, 1);
    Put(src, 0, 0, {200, 100, 0, 0});
    Put(src, 1, 0, {200, 100, 0, 100});
    Put(dst, 0, 0, {0, 0, 0, 0});
    Put(dst, 1, 0, {0, 0, 0, 50});

    PF_BaseImage d;
    // Each variant starts from a new copy of dst, because the blits change their target.
    d = dst;
    // The last argument is added to the source alpha and the sum limited to 0..255, so even the
    // pixel with alpha 0 is drawn fully opaque. The target's alpha is left at 0 and 50.
    PF_ImageOps::BlitAlphaMod(&src, &d, 0, 0, 255);
    EXPECT_EQ(At(d, 0, 0), (rgb_color{200, 100, 0, 0}));  // written although transparent
    EXPECT_EQ(At(d, 1, 0), (rgb_color{200, 100, 0, 50}));
    d = dst;
    // 100 - 100 = 0, so nothing of the colour is drawn.
    PF_ImageOps::BlitAlphaMod(&src, &d, 0, 0, -100);
    EXPECT_EQ(At(d, 1, 0), (rgb_color{0, 0, 0, 50}));
    // Adding these extremes to an alpha must not wrap around: the first has to act as 0 and the
    // second as 255, after which the full colour is there.
    PF_ImageOps::BlitAlphaMod(&src, &d, 0, 0, INT_MIN);
    PF_ImageOps::BlitAlphaMod(&src, &d, 0, 0, INT_MAX);
    EXPECT_EQ(At(d, 1, 0), (rgb_color{200, 100, 0, 50}));

    d = dst;
    // The colour is copied unmixed, and alpha becomes min(100, 50) = 50.
    PF_ImageOps::BlitAlphaMin(&src, &d, 0, 0);
    EXPECT_EQ(At(d, 1, 0), (rgb_color{200, 100, 0, 50}));

    d = dst;
    // The colours are weighted by alpha 100: 200 x 100 / 255 = 78.4 gives 78 and 100 x 100 / 255 =
    // 39.2 gives 39. Alpha in the target does not change.
    PF_ImageOps::BlitAlphaMask(&src, &d, 0, 0);
    EXPECT_EQ(At(d, 0, 0), (rgb_color{0, 0, 0, 0}));
    EXPECT_EQ(At(d, 1, 0), (rgb_color{78, 39, 0, 50}));

    d = dst;
    // Only alpha is taken over. The offsets 5, 5 have no effect on the outcome: pixel (1, 0) gets
    // the alpha of source pixel (1, 0).
    PF_ImageOps::CopyAlpha(&src, &d, 5, 5);
    EXPECT_EQ(At(d, 1, 0), (rgb_color{0, 0, 0, 100}));
}

TEST_F(ImageOps, SampleImageInterpolatesWithoutBleedingTransparentColour)
{
    PF_BaseImage image;
    Make(image, 4, 1);
    Put(image, 0, 0, {200, 0, 0, 255});
    Put(image, 3, 0, {0, 0, 100, 255});
    // Position -0.5 lies halfway between pixel 0 and the one before it. With wrapping that is
    // pixel 3, which gives the even mix 100, 0, 50; without wrapping it is pixel 0 again and the
    // red stays pure.
    EXPECT_EQ(Unpack(PF_ImageOps::SampleImage(&image, -0.5f, 0, true)), (rgb_color{100, 0, 50, 255}));
    EXPECT_EQ(Unpack(PF_ImageOps::SampleImage(&image, -0.5f, 0, false)), (rgb_color{200, 0, 0, 255}));
    // Between red and a transparent pixel the colour stays red, the alpha fades.
    EXPECT_EQ(Unpack(PF_ImageOps::SampleImage(&image, 0.5f, 0, false)), (rgb_color{200, 0, 0, 128}));
    EXPECT_EQ(Unpack(PF_ImageOps::SampleImage(&image, 1.5f, 0, false)), (rgb_color{0, 0, 0, 0}));

    PF_BaseImage square;
    Make(square, 2, 2);
    Put(square, 1, 1, {0, 90, 0, 255});
    // One of the four pixels around the point is visible, with weight 1/4: alpha is 255 / 4 =
    // 63.75, rounded to 64. Green stays 90 because the colours are weighted by alpha.
    EXPECT_EQ(Unpack(PF_ImageOps::SampleImage(&square, 0.5f, 0.5f, false)), (rgb_color{0, 90, 0, 64}));
    // Converting such floats to an integer is undefined in C++, so the sampler has to limit them
    // first. The results are not checked; the calls just have to return.
    for (float v : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f})
        for (bool wrap : {false, true}) {
            PF_ImageOps::SampleImage(&square, v, 0.5f, wrap);
            PF_ImageOps::SampleImage(&square, 0.5f, v, wrap);
        }
    PF_BaseImage empty;
    // An image that was never initialised has no pixels to read, and the answer is a fully
    // transparent 0.
    EXPECT_EQ(PF_ImageOps::SampleImage(&empty, 0, 0, false), 0u);
}

// A plain TEST without the fixture, as writing a dump needs no alpha tables.
TEST(ImageDump, WritesPortableArbitraryMaps)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(2, 1, 32), 0);
    ASSERT_TRUE(image.WriteColor(1, 0, {1, 2, 3, 4}));
    const std::string path = ::testing::TempDir() + "pf_imagedump_test.pam";
    ASSERT_TRUE(WritePAM(image, path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The header takes 65 bytes and the two pixels 8, so the whole file fits, and any surplus
    // bytes would show in the count.
    char buffer[128] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    // The file is removed before its content is checked, so a failed comparison does not leave it
    // behind.
    std::remove(path.c_str());
    const std::string header = "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    ASSERT_EQ(n, header.size() + 8);
    EXPECT_EQ(std::string(buffer, header.size()), header);
    // The file stores r, g, b, a, whereas memory has alpha first. The first pixel is all zero
    // bytes, so a string comparison would stop early and memcmp is needed.
    EXPECT_EQ(std::memcmp(buffer + header.size(), "\0\0\0\0\1\2\3\4", 8), 0);
}

TEST_F(ImageOps, FillImageCutsViewsOutOfAnImage)
{
    PF_BaseImage image;
    Make(image, 10, 10);
    Put(image, 3, 3, {1, 2, 3, 4});
    // The image is linked to itself so that the check for a null fHiRes shows that a view does not
    // take the link along.
    image.fHiRes = &image;
    // Rectangles include their right and bottom edges, so 0..3 is 4 pixels wide, and swapped
    // corners are put in order. A rectangle completely outside gives -3 and a view of the whole
    // image. With clip set its corners are limited to the image instead: 12..20 becomes 9..9, one
    // pixel wide.
    const struct {
        PF_Rect rect;
        bool clip;
        int result, left, top, width, height;
    } cases[] = {
        {PF_Rect(-5, -5, 3, 3), true, 0, 0, 0, 4, 4},
        {PF_Rect(-5, -5, 3, 3), false, 0, 0, 0, 4, 4},
        {PF_Rect(3, 3, -5, -5), false, 0, 0, 0, 4, 4},
        {PF_Rect(2, 4, 20, 30), false, 0, 2, 4, 8, 6},
        {PF_Rect(12, 0, 20, 5), false, -3, 0, 0, 10, 10},
        {PF_Rect(12, 0, 20, 5), true, 0, 9, 0, 1, 6},
        {PF_Rect(0, -9, 5, -1), false, -3, 0, 0, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << " clip " << c.clip);
        PF_image view;
        EXPECT_EQ(PF_ImageOps::FillImage(&image, c.rect, &view, c.clip), c.result);
        // The view points into the image's own memory and shares its row size; no pixels are
        // copied, so it is valid only as long as the image.
        EXPECT_EQ(view.fPixels, image.fPixels + c.top * image.fRowBytes + c.left * 4);
        EXPECT_EQ(view.fWidth, c.width);
        EXPECT_EQ(view.fHeight, c.height);
        EXPECT_EQ(view.fRowBytes, image.fRowBytes);
        EXPECT_EQ(view.fHiRes, nullptr);
    }
    PF_image view;
    ASSERT_EQ(PF_ImageOps::FillImage(&image, PF_Rect(3, 3, 5, 5), &view, false), 0);
    EXPECT_EQ(At(view, 0, 0), (rgb_color{1, 2, 3, 4}));
    // Takes the link to itself off again before the image is destroyed.
    image.fHiRes = nullptr;
}

TEST_F(ImageOps, TriangleTransparencyTestsTheBoundingBox)
{
    PF_BaseImage image;
    Make(image, 10, 10);
    Put(image, 9, 0, {0, 0, 0, 1});
    // The first array holds the x positions of the three corners and the second the y positions,
    // as fractions of the image size. These corners span x 0..0.5 and y 0.3..0.9, far from the one
    // visible pixel at (9, 0).
    const float inside[3] = {0.0f, 0.5f, 0.2f}, below[3] = {0.3f, 0.5f, 0.9f};
    const float right[3] = {0.5f, 0.9f, 0.95f}, top[3] = {0.0f, 0.01f, 0.02f};
    EXPECT_TRUE(PF_ImageOps::IsTriangleTransparent(&image, inside, below));
    // The box of these corners reaches x 0.95 in the top row and so takes in the visible pixel,
    // although its alpha is only 1.
    EXPECT_FALSE(PF_ImageOps::IsTriangleTransparent(&image, right, top));
    const float beyond[3] = {2.0f, 3.0f, 4.0f};
    EXPECT_FALSE(PF_ImageOps::IsTriangleTransparent(&image, beyond, beyond) &&
                 PF_ImageOps::IsTriangleTransparent(&image, right, top));
    PF_BaseImage grey;
    Make(grey, 4, 4, 24);
    // Without an alpha channel nothing counts as transparent.
    EXPECT_FALSE(PF_ImageOps::IsTriangleTransparent(&grey, inside, below));
}

TEST_F(ImageOps, TemporaryImagesBeyondTheBufferLimitAreRefused)
{
    PF_BaseImage src, dst;
    Make(src, 2, 2);
    Fill(src, {255, 0, 0, 255});
    Make(dst, 4, 4);
    // 50000 x 50000 x 4 bytes is far beyond 2^31 - 1: nothing is drawn, nothing allocated.
    PF_ImageOps::StretchBlitAlpha(&src, &dst, 0, 0, 50000, 50000, true, true);
    PF_ImageOps::StretchBlitAlphaMod(&src, &dst, 0, 0, 50000, 50000, 10);
    PF_ImageOps::StretchBlitAlphaMin(&src, &dst, 0, 0, 50000, 50000);
    EXPECT_EQ(At(dst, 0, 0), (rgb_color{0, 0, 0, 0}));
    // The same scale drawn straight into the target needs no temporary image.
    PF_ImageOps::StretchBlit(&src, &dst, 0, 0, 50000, 50000, true);
    EXPECT_EQ(At(dst, 3, 3), (rgb_color{255, 0, 0, 255}));
}

TEST_F(ImageOps, RenderThreadsWorkOnTheirOwnImagesAtOnce)
{
    // Each thread composites, blends, blurs and dithers its own images; the
    // results must equal those of the same work done on one thread.
    auto work = [](PF_BaseImage& out, unsigned seed) {
        std::mt19937 random(seed);
        PF_BaseImage layer, indexed;
        ASSERT_EQ(out.Initialize(96, 64, 32), 0);
        ASSERT_EQ(layer.Initialize(96, 64, 32), 0);
        ASSERT_EQ(indexed.Initialize(96, 64, 8), 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const uint32_t v = random();
                ASSERT_TRUE(layer.WriteColor(x, y, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}));
            }
        // The opaque background gives the layers something defined to mix with. The steps then
        // build on each other, so a fault in one of them carries through to the final bytes.
        PF_ImageOps::Clear(&out, {20, 40, 60, 255});
        PF_ImageOps::BlitAlpha(&layer, &out, 3, -2, true);
        PF_ImageOps::BlitOverlay(&layer, &out, -5, 4, true);
        PF_ImageOps::BlurFloat(&out, 2.5f);
        PF_ImageOps::BlurQuick(&out, 9);
        // The dithered 8-bit copy is then used as an alpha mask on the same picture, which brings
        // its bytes into the comparison too.
        PF_ImageOps::Dither32To8(&out, &indexed, true, nullptr, -1);
        PF_ImageOps::BlitAlphaScale(&indexed, &out, 0, 0);
    };
    constexpr int kThreads = 4;
    PF_BaseImage expected[kThreads], got[kThreads];
    // The expected images are finished on this thread before any other starts, so they cannot be
    // disturbed.
    for (int i = 0; i < kThreads; ++i)
        work(expected[i], 100 + i);
    std::vector<std::thread> threads;
    // i is captured by value because the loop changes it while threads run. The arrays are
    // captured by reference and outlive the threads, which are joined below.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { work(got[i], 100 + i); });
    for (auto& t : threads)
        t.join();
    // Both runs used seed 100 + i, so every byte of all 64 rows must agree, with no tolerance.
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(std::memcmp(expected[i].fPixels, got[i].fPixels, size_t(expected[i].fRowBytes) * 64), 0) << i;
}
