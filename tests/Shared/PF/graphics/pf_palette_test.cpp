/*
 * Checks how PF_Palette fills its 256 packed colours and the inverse table that maps an RGB cell
 * to a palette index. The colours come from the shared system palette, an explicit list or a
 * median cut over an image. gSysPalette is static state, so the tests that use it call
 * SystemPalette first. Results are read back through Entry, which unpacks a word, and
 * NearestIndex, which looks a colour up by its cell.
 */
#include "pf_palette.h"

#include "pf_baseimage.h"

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The word holds alpha, red, green and blue from the lowest byte up, so (0, 0, 200, 128) is stored
// as 0xC8000080.
rgb_color Entry(const PF_palette& palette, int i)
{
    const uint32_t v = palette.fColors[i];
    return {uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24), uint8_t(v)};
}

// The answer is nearest to the centre of the colour's cell, not to the colour itself: (8, 8, 8)
// falls in the cell centred on 12, where entry 254 at 17 beats black.
int NearestIndex(const PF_palette& palette, rgb_color c)
{
    return palette.fInverse[PF_palette::CellOf(c.r, c.g, c.b)];
}

// A 32-bit image holding the given colours in one row.
void MakeRow(PF_BaseImage& image, const std::vector<rgb_color>& colours)
{
    ASSERT_EQ(image.Initialize(int(colours.size()), 1, 32), 0);
    for (size_t i = 0; i < colours.size(); ++i)
        ASSERT_TRUE(image.WriteColor(int(i), 0, colours[i]));
}

}  // namespace

TEST(PF_Palette, SystemPaletteHoldsTheStandardEightBitColours)
{
    PF_Palette::SystemPalette();
    const PF_Palette& sys = PF_Palette::gSysPalette;
    ASSERT_TRUE(PF_Palette::gSysPaletteReady);
    ASSERT_EQ(sys.fCount, 256);
    ASSERT_NE(sys.fInverse, nullptr);
    // The cube entries have red changing slowest and levels falling from 255 in steps of 51: index
    // 38 is 36 + 2, hence red 204, green 255, blue 153. The ramps start at 215, where the cube
    // would have reached black, which sits at 255 instead.
    const struct {
        int index;
        rgb_color colour;
    } cases[] = {
        {0, {255, 255, 255, 255}}, {35, {255, 0, 0, 255}},  {210, {0, 0, 255, 255}},
        {214, {0, 0, 51, 255}},    {215, {238, 0, 0, 255}}, {224, {17, 0, 0, 255}},
        {225, {0, 238, 0, 255}},   {244, {0, 0, 17, 255}},  {245, {238, 238, 238, 255}},
        {254, {17, 17, 17, 255}},  {255, {0, 0, 0, 255}},   {38, {204, 255, 153, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Entry(sys, c.index), c.colour);
    }
    // Its first byte in memory is alpha.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&sys.fColors[35])[0], 255);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&sys.fColors[35])[1], 255);
}

TEST(PF_Palette, SystemInverseTablePicksTheNearestColour)
{
    PF_Palette::SystemPalette();
    const PF_Palette& sys = PF_Palette::gSysPalette;
    const struct {
        rgb_color colour;
        int index;
    } cases[] = {
        {{255, 255, 255, 255}, 0}, {{255, 0, 0, 255}, 35},   {{0, 0, 255, 255}, 210},
        {{0, 0, 0, 255}, 255},     {{8, 8, 8, 255}, 254},    {{128, 128, 128, 255}, 249},
        {{0, 0, 50, 255}, 214},    {{240, 1, 2, 255}, 215},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.index));
        EXPECT_EQ(NearestIndex(sys, c.colour), c.index);
    }
}

TEST(PF_Palette, InverseTableAgreesWithABruteForceSearch)
{
    PF_Palette::SystemPalette();
    const PF_Palette& sys = PF_Palette::gSysPalette;
    // A stride of 37 samples the table and, sharing no factor with 32, still varies all three
    // channels.
    for (int cell = 0; cell < PF_palette::kInverseCells; cell += 37) {
        const int cr = ((cell >> 10) & 31) * 8 + 4, cg = ((cell >> 5) & 31) * 8 + 4, cb = (cell & 31) * 8 + 4;
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < 256; ++i) {
            const rgb_color e = Entry(sys, i);
            const long d = long(e.r - cr) * (e.r - cr) + long(e.g - cg) * (e.g - cg) + long(e.b - cb) * (e.b - cb);
            // Strictly less keeps the lowest index on a tie, the rule the table must follow too.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        SCOPED_TRACE(cell);
        ASSERT_EQ(sys.fInverse[cell], best);
    }
}

TEST(PF_Palette, SystemPaletteIsBuiltOnceAcrossThreads)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            // The table is read as soon as the call returns, so no caller may return while another
            // is still building it.
            PF_Palette::SystemPalette();
            EXPECT_EQ(PF_Palette::gSysPalette.fInverse[PF_palette::CellOf(255, 0, 0)], 35);
        });
    for (auto& t : threads)
        t.join();
}

TEST(PF_Palette, EqualDistancesGoToTheLowerIndex)
{
    // Cell (16, 16, 16) has its centre at 132: 128 and 136 are equally far.
    const rgb_color colours[] = {{136, 136, 136, 255}, {128, 128, 128, 255}};
    PF_Palette palette;
    palette.InitializeFromColors(2, colours);
    EXPECT_EQ(NearestIndex(palette, {132, 132, 132, 255}), 0);
    // Swapping the two shows that position decides the tie, not which grey is darker.
    const rgb_color swapped[] = {{128, 128, 128, 255}, {136, 136, 136, 255}};
    palette.InitializeFromColors(2, swapped);
    EXPECT_EQ(NearestIndex(palette, {132, 132, 132, 255}), 0);
}

TEST(PF_Palette, FromColorsFillsTheRestWithTheFirstColour)
{
    const rgb_color colours[] = {{10, 20, 30, 255}, {200, 0, 0, 255}, {0, 0, 200, 128}};
    PF_Palette palette;
    palette.InitializeFromColors(3, colours);
    EXPECT_EQ(palette.fCount, 3);
    EXPECT_EQ(Entry(palette, 2), (rgb_color{0, 0, 200, 128}));
    for (int i = 3; i < 256; ++i)
        ASSERT_EQ(Entry(palette, i), colours[0]);
    // The lookup uses the cell centred on (252, 12, 12), and entry 1 is far closer to it than the
    // copies of (10, 20, 30) in the unused slots.
    EXPECT_EQ(NearestIndex(palette, {250, 10, 10, 255}), 1);

    // Counts outside 1 to 256 must leave the earlier palette as it was.
    for (int bad : {0, -1, 257}) {
        SCOPED_TRACE(bad);
        palette.InitializeFromColors(bad, colours);
        EXPECT_EQ(palette.fCount, 3);
        EXPECT_EQ(Entry(palette, 1), colours[1]);
    }
}

TEST(PF_Palette, AdaptiveMedianCutSplitsTiesOnBlue)
{
    PF_BaseImage image;
    MakeRow(image, {{255, 0, 0, 255}, {0, 0, 255, 255}});
    PF_Palette palette;
    // The count is the four asked for plus black and white at 0 and 1. Red and blue both span 0 to
    // 255; cutting on blue puts red, whose blue is 0, in the earlier box. The two boxes left
    // without pixels come out black.
    palette.InitializeAdaptive(&image, 4);
    ASSERT_EQ(palette.fCount, 6);
    const rgb_color expected[] = {{0, 0, 0, 255},   {255, 255, 255, 255}, {0, 0, 0, 255},
                                  {0, 0, 0, 255},   {255, 0, 0, 255},     {0, 0, 255, 255}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Entry(palette, i), expected[i]);
    }
    for (int i = 6; i < 256; ++i)
        ASSERT_EQ(Entry(palette, i), expected[0]);
    EXPECT_EQ(NearestIndex(palette, {250, 5, 5, 255}), 4);
}

TEST(PF_Palette, AdaptiveAveragesEachBoxAndIgnoresNearlyTransparentPixels)
{
    PF_BaseImage image;
    // Two clusters; the almost transparent green pixel must not vote.
    MakeRow(image, {{10, 10, 10, 255}, {240, 240, 240, 255}, {13, 10, 10, 255}, {0, 255, 0, 12},
                    {240, 240, 240, 255}});
    PF_Palette palette;
    palette.InitializeAdaptive(&image, 2);
    ASSERT_EQ(palette.fCount, 4);
    EXPECT_EQ(Entry(palette, 2), (rgb_color{12, 10, 10, 255}));  // 11.5 rounds up
    EXPECT_EQ(Entry(palette, 3), (rgb_color{240, 240, 240, 255}));
}

TEST(PF_Palette, AdaptiveCountIsLimitedAndEmptyImagesGiveBlack)
{
    PF_BaseImage image;
    MakeRow(image, {{0, 255, 0, 0}});
    // Requests are held to 2 to 254 before the two fixed entries are added: 0 gives 2 + 2 and 300
    // gives 254 + 2.
    const struct {
        int asked;
        int count;
    } cases[] = {{0, 4}, {1, 4}, {300, 256}, {254, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        PF_Palette palette;
        palette.InitializeAdaptive(&image, c.asked);
        EXPECT_EQ(palette.fCount, c.count);
        EXPECT_EQ(Entry(palette, 1), (rgb_color{255, 255, 255, 255}));
        for (int i = 2; i < 256; ++i)
            ASSERT_EQ(Entry(palette, i), (rgb_color{0, 0, 0, 255}));
    }
}

TEST(PF_Palette, AdaptiveReadsImagesOfEveryDepthInTheirOwnLayout)
{
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(3, 2, 24), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            ASSERT_TRUE(image.WriteColor(x, y, {0, 0, 200, 255}));
    PF_Palette palette;
    palette.InitializeAdaptive(&image, 2);
    // One colour: the single split moves every record into the second box.
    EXPECT_EQ(Entry(palette, 2), (rgb_color{0, 0, 0, 255}));
    // Six equal pixels average to exactly 200, and a mix-up of channel order would show that value
    // under red.
    EXPECT_EQ(Entry(palette, 3), (rgb_color{0, 0, 200, 255}));
}
