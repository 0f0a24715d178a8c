/*
 * Checks the colour conversions, the blending and the interface theme. Colour components are
 * bytes, and a hue of 255 is a full turn, so a hue byte is degrees * 255 / 360. Conversions are
 * compared with tables of worked values, with a double precision model written here, and with
 * themselves in a round trip. The interface colours are globals that SetUILightness rewrites, so
 * tests that change them run in a fixture that saves them first and puts them back. Blended
 * colours are expected to be rounded to the nearest byte, which the worked numbers beside the
 * expectations show.
 */
#include "pf_colorops.h"

#include "keptinterfacecolours.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include <gtest/gtest.h>

namespace {

// Holds the components as ints, so differences can go negative and a failure prints numbers. A
// uint8_t would be streamed as a character.
struct Triple {
    int a, b, c;
    friend bool operator==(const Triple&, const Triple&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Triple& t)
    {
        return out << "(" << t.a << ", " << t.b << ", " << t.c << ")";
    }
};

Triple ToHsv(int r, int g, int b)
{
    uint8_t h, s, v;
    PF_ColorOps::Rgb2Hsv(uint8_t(r), uint8_t(g), uint8_t(b), &h, &s, &v);
    return {h, s, v};
}

Triple FromHsv(int h, int s, int v)
{
    uint8_t r, g, b;
    PF_ColorOps::Hsv2Rgb(uint8_t(h), uint8_t(s), uint8_t(v), &r, &g, &b);
    return {r, g, b};
}

Triple ToHcl(int r, int g, int b)
{
    uint8_t h, c, l;
    PF_ColorOps::Rgb2Hcl(uint8_t(r), uint8_t(g), uint8_t(b), &h, &c, &l);
    return {h, c, l};
}

Triple FromHcl(int h, int c, int l)
{
    uint8_t r, g, b;
    PF_ColorOps::Hcl2Rgb(uint8_t(h), uint8_t(c), uint8_t(l), &r, &g, &b);
    return {r, g, b};
}

// The textbook hexcone model in double precision: hue in degrees, s and v in 0..1.
void TextbookRgbToHsv(double r, double g, double b, double* hue, double* s, double* v)
{
    // Value is the largest channel, and saturation is the spread between largest and smallest as a
    // share of it. Black has no largest channel to divide by and gets 0.
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    *v = high;
    *s = high > 0 ? (high - low) / high : 0;
    // A grey has no hue, and the divisions below would be by zero.
    if (high == low) {
        *hue = 0;
        return;
    }
    double h;
    // The red sector lies on both sides of 0 degrees, so its angle can come out negative: magenta
    // gives 60 * (0 - 1) = -60, which the last line turns into 300. Where two channels tie for
    // largest, both branches give the same angle; yellow is 60 either way.
    if (high == r)
        h = 60 * std::fmod((g - b) / (high - low), 6.0);
    else if (high == g)
        h = 60 * ((b - r) / (high - low) + 2);
    else
        h = 60 * ((r - g) / (high - low) + 4);
    *hue = h < 0 ? h + 360 : h;
}

void TextbookHsvToRgb(double hue, double s, double v, double* r, double* g, double* b)
{
    const double chroma = v * s;
    // The remainder brings a full turn of 360 degrees back to sector 0, so it gives red and does
    // not fall into the default case.
    const double sector = std::fmod(hue, 360.0) / 60;
    // The middle channel climbs from 0 to the chroma in even sectors and falls back in odd ones.
    // At 30 degrees the sector is 0.5 and x is half the chroma, and at 90 degrees it is half again
    // on the way down.
    const double x = chroma * (1 - std::fabs(std::fmod(sector, 2.0) - 1));
    double rgb[3];
    switch (static_cast<int>(sector)) {
    case 0: rgb[0] = chroma, rgb[1] = x, rgb[2] = 0; break;
    case 1: rgb[0] = x, rgb[1] = chroma, rgb[2] = 0; break;
    case 2: rgb[0] = 0, rgb[1] = chroma, rgb[2] = x; break;
    case 3: rgb[0] = 0, rgb[1] = x, rgb[2] = chroma; break;
    case 4: rgb[0] = x, rgb[1] = 0, rgb[2] = chroma; break;
    default: rgb[0] = chroma, rgb[1] = 0, rgb[2] = x; break;
    }
    // Raises all three channels by the same amount, so that the largest equals v.
    const double m = v - chroma;
    *r = rgb[0] + m;
    *g = rgb[1] + m;
    *b = rgb[2] + m;
}

// Distance on the hue circle of 0..255, where 255 is a full turn.
int HueDistance(int h1, int h2)
{
    // Hues 0 and 255 are the same red and count as 0 apart. Hues 254 and 1 differ by 253 one way
    // round and by 2 the other, so the answer is 2.
    const int d = std::abs(h1 - h2) % 255;
    return std::min(d, 255 - d);
}

// Stops the build when the list changes length, so a new colour needs this count raised too.
static_assert(std::size(kInterfaceColours) == 35);

rgb_color Grey(uint8_t n)
{
    return {n, n, n, 255};
}

// A new fixture is built for each test, so the colours are saved before the body runs and put back
// after it, even when an ASSERT leaves the body early.
class PFInterfaceColours : public testing::Test {
protected:
    const KeptInterfaceColours fKept;
};

}  // namespace

TEST(PFColorOps, KnownHsvValues)
{
    // Black and the greys have no hue of their own and must come out with both hue and saturation
    // 0, not with leftovers of a division by zero.
    const struct {
        Triple rgb, hsv;
    } cases[] = {
        {{255, 0, 0}, {0, 255, 255}},
        {{0, 255, 0}, {85, 255, 255}},     // 120 degrees
        {{0, 0, 255}, {170, 255, 255}},    // 240 degrees
        {{128, 128, 128}, {0, 0, 128}},
        {{0, 0, 0}, {0, 0, 0}},
        {{255, 255, 255}, {0, 0, 255}},
        {{128, 0, 0}, {0, 255, 128}},
        {{64, 128, 192}, {149, 170, 192}},  // 210 degrees = 148.75; s = 128 / 192
        {{255, 128, 0}, {21, 255, 255}},    // 30.1 degrees
        {{200, 100, 100}, {0, 128, 200}},   // s = 127.5 rounds up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb);
        EXPECT_EQ(ToHsv(c.rgb.a, c.rgb.b, c.rgb.c), c.hsv);
    }
}

TEST(PFColorOps, KnownRgbValuesFromHsv)
{
    // Hue 254 is 6 * 254 / 255 = 5.9765 sectors, which leaves blue at (6 - 5.9765) * 255, or 6.
    // Hue 128 is just past 180 degrees, where green has begun to fall, hence 252.
    const struct {
        Triple hsv, rgb;
    } cases[] = {
        {{0, 255, 255}, {255, 0, 0}},
        {{0, 0, 77}, {77, 77, 77}},
        {{200, 0, 77}, {77, 77, 77}},        // no saturation: hue plays no part
        {{255, 0, 77}, {77, 77, 77}},
        {{170, 255, 255}, {0, 0, 255}},
        {{128, 255, 255}, {0, 252, 255}},    // 180.7 degrees
        {{0, 128, 200}, {200, 100, 100}},
        {{255, 255, 255}, {255, 0, 0}},      // a full turn is red again
        {{254, 255, 255}, {255, 0, 6}},      // just short of a full turn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hsv);
        EXPECT_EQ(FromHsv(c.hsv.a, c.hsv.b, c.hsv.c), c.rgb);
    }
}

// Against the textbook model in double precision: every result is within one step
// of the exactly rounded value.
TEST(PFColorOps, HsvAgreesWithTheTextbookModel)
{
    // Steps of 3 and 5 divide 255, so red and green reach both ends of their range, while blue
    // stops at 252. The uneven steps mix many combinations without running through all 16.7
    // million colours.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                double hue, s, v;
                TextbookRgbToHsv(r / 255.0, g / 255.0, b / 255.0, &hue, &s, &v);
                const Triple got = ToHsv(r, g, b);
                const Triple rgb{r, g, b};
                // Compared around the circle, since a hue just short of a full turn may round to
                // 255 on one side and be 0 on the other.
                ASSERT_LE(HueDistance(got.a, int(std::lround(hue * 255 / 360))), 1) << rgb << " gave " << got;
                ASSERT_LE(std::abs(got.b - int(std::lround(s * 255))), 1) << rgb << " gave " << got;
                // Value is one of the input bytes itself, so no rounding error is allowed here.
                ASSERT_EQ(got.c, std::max({r, g, b})) << rgb << " gave " << got;
            }
    // Saturation runs 1, 18, 35 and so on up to 239. Zero and full saturation are covered by the
    // table of known values.
    for (int h = 0; h < 256; ++h)
        for (int s = 1; s < 256; s += 17)
            for (int v = 0; v < 256; v += 15) {
                double r, g, b;
                TextbookHsvToRgb(h * 360.0 / 255, s / 255.0, v / 255.0, &r, &g, &b);
                const Triple got = FromHsv(h, s, v);
                const Triple hsv{h, s, v};
                ASSERT_LE(std::abs(got.a - int(std::lround(r * 255))), 1) << hsv << " gave " << got;
                ASSERT_LE(std::abs(got.b - int(std::lround(g * 255))), 1) << hsv << " gave " << got;
                ASSERT_LE(std::abs(got.c - int(std::lround(b * 255))), 1) << hsv << " gave " << got;
            }
}

TEST(PFColorOps, RecordConversionsCarryAlpha)
{
    // Alpha takes no part in the conversion and has to come through unchanged in both directions.
    EXPECT_EQ(PF_ColorOps::Rgb2Hsv(rgb_color{0, 0, 255, 17}), (hsv_color{170, 255, 255, 17}));
    EXPECT_EQ(PF_ColorOps::Hsv2Rgb(hsv_color{0, 255, 255, 3}), (rgb_color{255, 0, 0, 3}));
}

TEST(PFColorOps, KnownHclValues)
{
    // Chroma is the largest channel less the smallest, and luma is 0.3 * r + 0.59 * g + 0.11 * b.
    // For (190, 62, 62) that is 128 and 57 + 36.58 + 6.82 = 100.4, so 100. Unlike value in hsv,
    // luma differs between pure red, green and blue.
    const struct {
        Triple rgb, hcl;
    } cases[] = {
        {{255, 0, 0}, {0, 255, 77}},        // luma 76.5 rounds up
        {{0, 0, 255}, {170, 255, 28}},
        {{0, 255, 0}, {85, 255, 150}},
        {{200, 200, 200}, {0, 0, 200}},
        {{255, 255, 255}, {0, 0, 255}},
        {{190, 62, 62}, {0, 128, 100}},
        {{62, 62, 190}, {170, 128, 76}},    // luma 18.6 + 36.58 + 20.9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rgb);
        EXPECT_EQ(ToHcl(c.rgb.a, c.rgb.b, c.rgb.c), c.hcl);
    }
    // Going back, the smallest channel is the luma less the weighted chroma: 100 - 0.3 * 128 =
    // 61.6, so 62, and red is 61.6 + 128 = 189.6, so 190.
    EXPECT_EQ(FromHcl(0, 128, 100), (Triple{190, 62, 62}));
    EXPECT_EQ(FromHcl(0, 0, 40), (Triple{40, 40, 40}));
    EXPECT_EQ(FromHcl(170, 255, 28), (Triple{0, 0, 255}));
    // Out of gamut: pure red at full luma is (1.7, 0.7, 0.7), limited channel by
    // channel; 0.7 * 255 = 178.5 rounds up.
    EXPECT_EQ(FromHcl(0, 255, 255), (Triple{255, 179, 179}));
}

// Hue, chroma and luma keep enough of a colour to bring it back within the
// quantisation of a byte-sized hue (1.4 degrees).
TEST(PFColorOps, HclRoundTripComesBackClose)
{
    // Keeps the largest channel error alone, so a failure prints one number and not one line for
    // each of up to 165464 colours.
    int worst = 0;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                const Triple hcl = ToHcl(r, g, b);
                const Triple back = FromHcl(hcl.a, hcl.b, hcl.c);
                worst = std::max({worst, std::abs(back.a - r), std::abs(back.b - g), std::abs(back.c - b)});
            }
    // Rounding the hue can be off by half a step, 0.7 degrees. A channel crosses its range of 255
    // in 60 degrees, so that costs up to about 3 steps, and rounding chroma and luma accounts for
    // the rest.
    EXPECT_LE(worst, 4);
}

TEST(PFColorOps, InlineHelpers)
{
    EXPECT_EQ(PF_ColorOps::RgbColor(1, 2, 3), (rgb_color{1, 2, 3, 255}));
    // Arguments outside a byte keep their low eight bits and are not limited: 257 becomes 1, -1
    // becomes 255, 512 becomes 0 and 0x1FF becomes 255.
    EXPECT_EQ(PF_ColorOps::RgbColor(256 + 1, -1, 512, 0x1FF), (rgb_color{1, 255, 0, 255}));
    EXPECT_EQ(PF_ColorOps::HsvColor(300, 2, 3, 4), (hsv_color{44, 2, 3, 4}));
    // Only the three colour channels are inverted. Alpha is passed through, and is 255 when left
    // out.
    EXPECT_EQ(PF_ColorOps::InvertColor(0, 100, 255, 7), (rgb_color{255, 155, 0, 7}));
    EXPECT_EQ(PF_ColorOps::InvertColor(10, 20, 30), (rgb_color{245, 235, 225, 255}));
    EXPECT_TRUE(PF_ColorOps::SameColor({1, 2, 3, 4}, {1, 2, 3, 4}));
    EXPECT_FALSE(PF_ColorOps::SameColor({1, 2, 3, 4}, {1, 2, 3, 5}));
    EXPECT_EQ(PF_ColorOps::Clear, (rgb_color{0, 0, 0, 0}));
    EXPECT_EQ(PF_ColorOps::Magenta, (rgb_color{255, 0, 255, 255}));
}

TEST(PFColorOps, BlendColorsMixesColourAndKeepsTheFirstAlpha)
{
    EXPECT_EQ(PF_ColorOps::BlendColors(0.5f, PF_ColorOps::Black, PF_ColorOps::White), Grey(128));
    // The weight belongs to the second colour: 0.25 * 200 = 50, 0.25 * 100 = 25 and 0.25 * 40 =
    // 10, with alpha 10 from the first.
    EXPECT_EQ(PF_ColorOps::BlendColors(0.25f, {0, 0, 0, 10}, {200, 100, 40, 255}), (rgb_color{50, 25, 10, 10}));
    EXPECT_EQ(PF_ColorOps::BlendColors(0.0f, {9, 8, 7, 6}, {1, 2, 3, 4}), (rgb_color{9, 8, 7, 6}));
    EXPECT_EQ(PF_ColorOps::BlendColors(1.0f, {9, 8, 7, 6}, {1, 2, 3, 4}), (rgb_color{1, 2, 3, 6}));
    // The weight itself is not limited, only the result: 2 * 200 = 400 stops at 255, while 200 and
    // 80 fit and stay as they are.
    EXPECT_EQ(PF_ColorOps::BlendColors(2.0f, {0, 0, 0, 6}, {200, 100, 40, 4}), (rgb_color{255, 200, 80, 6}));
}

TEST_F(PFInterfaceColours, StartWithTheFactoryTheme)
{
    // These are the starting values of the globals, so they hold only if no earlier test has left
    // a changed theme behind.
    EXPECT_EQ(PF_ColorOps::WindowBackground, Grey(207));
    EXPECT_EQ(PF_ColorOps::WidgetMark, (rgb_color{179, 5, 5, 255}));
    EXPECT_EQ(PF_ColorOps::DarkHighlight, (rgb_color{105, 169, 161, 255}));
    EXPECT_EQ(PF_ColorOps::LightHighlight, (rgb_color{34, 124, 175, 255}));
    EXPECT_TRUE(PF_ColorOps::ColorizeIcons);
    // Shadow1 is worked out from the window colour, so it is checked after the call that brings
    // derived colours up to date.
    PF_ColorOps::FinalizeColors();
    EXPECT_EQ(PF_ColorOps::Shadow1, Grey(155));  // 0.75 * 207 = 155.25
}

TEST_F(PFInterfaceColours, LightnessEndsOfEachHalf)
{
    // Each half of the range blends between two themes of its own. The weight is 2 * lightness
    // below 0.5 and 2 * lightness - 1 from there on, so 0 and 1 give pure end colours without any
    // mixing.
    PF_ColorOps::SetUILightness(0.0f);
    EXPECT_EQ(PF_ColorOps::WindowBackground, Grey(33));
    EXPECT_EQ(PF_ColorOps::Text, Grey(185));
    EXPECT_EQ(PF_ColorOps::ProgressGradient1, Grey(33));
    EXPECT_EQ(PF_ColorOps::Shadow1, Grey(25));  // 24.75

    PF_ColorOps::SetUILightness(1.0f);
    EXPECT_EQ(PF_ColorOps::WindowBackground, Grey(255));
    EXPECT_EQ(PF_ColorOps::Text, Grey(14));
    EXPECT_EQ(PF_ColorOps::TextBackground, Grey(255));
    EXPECT_EQ(PF_ColorOps::ListSelectionText, Grey(255));
    EXPECT_EQ(PF_ColorOps::Shadow1, Grey(191));  // 191.25

    // The halves do not meet: just below 0.5 is the dark end, 0.5 the light start.
    PF_ColorOps::SetUILightness(0.4999f);
    // The weight is 0.9998, so the window is 33 + 96 * 0.9998 = 128.98, which rounds to the dark
    // half's upper end of 129.
    EXPECT_EQ(PF_ColorOps::WindowBackground, Grey(129));
    EXPECT_EQ(PF_ColorOps::Text, Grey(218));
    PF_ColorOps::SetUILightness(0.5f);
    EXPECT_EQ(PF_ColorOps::WindowBackground, Grey(139));
    EXPECT_EQ(PF_ColorOps::Text, Grey(0));
    EXPECT_EQ(PF_ColorOps::TextBackground, (rgb_color{241, 245, 247, 255}));
}

TEST_F(PFInterfaceColours, DefaultLightnessBlendsBetweenTheDarkEnds)
{
    // In the dark half the weight is 2 * 0.088 = 0.176, leaving 0.824 for the darkest colours.
    PF_ColorOps::SetUILightness(0.088f);
    EXPECT_EQ(PF_ColorOps::WindowBackground, Grey(50));  // 33 * 0.824 + 129 * 0.176 = 49.9
    EXPECT_EQ(PF_ColorOps::WidgetFill, Grey(30));        // 11 * 0.824 + 117 * 0.176 = 29.7
    EXPECT_EQ(PF_ColorOps::EditableText, Grey(0));
}

TEST_F(PFInterfaceColours, MidwayThroughEachHalf)
{
    // A weight of 0.5 gives the plain average of the two dark ends: (33 + 129) / 2 = 81 for the
    // window and (11 + 117) / 2 = 64 for the widget fill.
    PF_ColorOps::SetUILightness(0.25f);
    EXPECT_EQ(PF_ColorOps::WindowBackground, Grey(81));
    EXPECT_EQ(PF_ColorOps::WidgetFill, Grey(64));
    EXPECT_EQ(PF_ColorOps::WidgetMark, Grey(132));
    EXPECT_EQ(PF_ColorOps::ToolTipBackground, (rgb_color{238, 238, 186, 255}));

    // In the light half 2 * 0.75 - 1 is 0.5 again. Text is (0 + 14) / 2 = 7, and the text
    // background lies midway between (241, 245, 247) and white.
    PF_ColorOps::SetUILightness(0.75f);
    EXPECT_EQ(PF_ColorOps::Text, Grey(7));
    EXPECT_EQ(PF_ColorOps::TextBackground, (rgb_color{248, 250, 251, 255}));
    EXPECT_EQ(PF_ColorOps::ThumbGradient1, Grey(187));
    EXPECT_EQ(PF_ColorOps::ProgressBackground2, Grey(34));
}

TEST_F(PFInterfaceColours, NamedEntriesFollowTheirColour)
{
    // Two values from each half, so both branches at the end of the loop are run twice.
    for (const float lightness : {0.0f, 0.3f, 0.6f, 1.0f}) {
        SCOPED_TRACE(lightness);
        // Has to split the range at the same place as SetUILightness, where 0.5 itself already
        // belongs to the light half.
        const bool dark = lightness < 0.5f;
        PF_ColorOps::SetUILightness(lightness);
        const rgb_color highlight = dark ? PF_ColorOps::DarkHighlight : PF_ColorOps::LightHighlight;
        EXPECT_EQ(PF_ColorOps::TextHighlight, highlight);
        EXPECT_EQ(PF_ColorOps::Selection, highlight);
        EXPECT_EQ(PF_ColorOps::HighlightColor, highlight);
        // These entries have no blend of their own. They must take the fill after it has been
        // blended, or they would lag one change of lightness behind.
        for (const rgb_color* c : {&PF_ColorOps::WidgetHighlight, &PF_ColorOps::WidgetShadow,
                                   &PF_ColorOps::ButtonGradient1, &PF_ColorOps::ButtonGradient2})
            EXPECT_EQ(*c, PF_ColorOps::WidgetFill);
        for (const rgb_color* c : {&PF_ColorOps::BoxGradient1, &PF_ColorOps::BoxGradient2,
                                   &PF_ColorOps::TabBackground, &PF_ColorOps::TabGradient1,
                                   &PF_ColorOps::TabGradient2})
            EXPECT_EQ(*c, PF_ColorOps::WindowBackground);
        EXPECT_EQ(PF_ColorOps::BoxOutline, PF_ColorOps::WidgetOutline);
        EXPECT_EQ(PF_ColorOps::ProgressGradient2, PF_ColorOps::ProgressGradient1);
        // The halves differ in which colour an entry follows. In the dark one the text background
        // is the text colour, whereas in the light one editable and selected text take the text
        // colour and the progress background takes the text background.
        if (dark) {
            EXPECT_EQ(PF_ColorOps::TextBackground, PF_ColorOps::Text);
            EXPECT_EQ(PF_ColorOps::ProgressBackground1, PF_ColorOps::Text);
            EXPECT_EQ(PF_ColorOps::ProgressBackground2, PF_ColorOps::WidgetOutline);
            EXPECT_EQ(PF_ColorOps::ThumbGradient1, PF_ColorOps::WindowBackground);
            EXPECT_EQ(PF_ColorOps::SelectedText, Grey(0));
        } else {
            EXPECT_EQ(PF_ColorOps::EditableText, PF_ColorOps::Text);
            EXPECT_EQ(PF_ColorOps::SelectedText, PF_ColorOps::Text);
            EXPECT_EQ(PF_ColorOps::ProgressBackground1, PF_ColorOps::TextBackground);
        }
    }
}

TEST_F(PFInterfaceColours, HighlightsAreTheUsersAndSurviveAnyLightness)
{
    // The two highlights are inputs to SetUILightness, which copies the one for its half into
    // other entries and must not write to either.
    PF_ColorOps::DarkHighlight = {10, 200, 30, 255};
    PF_ColorOps::LightHighlight = {200, 10, 90, 255};
    PF_ColorOps::SetUILightness(0.0f);
    EXPECT_EQ(PF_ColorOps::DarkHighlight, (rgb_color{10, 200, 30, 255}));
    EXPECT_EQ(PF_ColorOps::HighlightColor, (rgb_color{10, 200, 30, 255}));
    PF_ColorOps::SetUILightness(1.0f);
    EXPECT_EQ(PF_ColorOps::LightHighlight, (rgb_color{200, 10, 90, 255}));
    EXPECT_EQ(PF_ColorOps::Selection, (rgb_color{200, 10, 90, 255}));
}

TEST_F(PFInterfaceColours, ButtonDownMixesWindowAndHighlight)
{
    // The highlight mixed in is that of the current half, so the two calls in this test use
    // different ones.
    PF_ColorOps::SetUILightness(1.0f);
    // 0.8 * 255 + 0.2 * (34, 124, 175) = (210.8, 228.8, 239)
    EXPECT_EQ(PF_ColorOps::ButtonDownBackground, (rgb_color{211, 229, 239, 255}));
    PF_ColorOps::SetUILightness(0.0f);
    // 0.8 * 33 + 0.2 * (105, 169, 161) = (47.4, 60.2, 58.6)
    EXPECT_EQ(PF_ColorOps::ButtonDownBackground, (rgb_color{47, 60, 59, 255}));
}

TEST_F(PFInterfaceColours, LightnessOutsideTheRangeIsLimited)
{
    PF_ColorOps::SetUILightness(1.0f);
    // A snapshot by value, since the next call rewrites the globals that the list points to.
    rgb_color lightest[std::size(kInterfaceColours)];
    for (size_t i = 0; i < std::size(kInterfaceColours); ++i)
        lightest[i] = *kInterfaceColours[i];
    // Unlimited, the weight would be 2 * 7.5 - 1 = 14 and push the blends far past their light
    // end. The comparison covers the whole list, and the index names the entry that differs.
    PF_ColorOps::SetUILightness(7.5f);
    for (size_t i = 0; i < std::size(kInterfaceColours); ++i)
        EXPECT_EQ(*kInterfaceColours[i], lightest[i]) << i;

    PF_ColorOps::SetUILightness(-3.0f);
    EXPECT_EQ(PF_ColorOps::WindowBackground, Grey(33));
    // Comparisons with NaN are false, so a plain pair of range checks would let it through. It has
    // to end up at the dark end, the same as 0.
    PF_ColorOps::SetUILightness(std::nanf(""));
    EXPECT_EQ(PF_ColorOps::WindowBackground, Grey(33));
}
