/*
 * Compares the blend functions of PF_ImageOps with floating-point formulas, pinned values and the
 * alpha table. The fixture prepares the tables once, before the first blend. A test then fills a
 * source and a destination, runs a BlendOp that writes its result into the destination, and reads
 * the pixels back. Separable modes are checked channel by channel with varying alpha, while the
 * component modes are checked on opaque pixels through Lum, Sat, SetLum and SetSat. The remaining
 * tests cover transparency, the alpha flag, 16-bit images and pictures for the eye.
 */
#include "pf_imageops.h"

#include "pf_baseimage.h"
#include "pf_imagedump.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

#include <gtest/gtest.h>

namespace {

using BlendOp = void (*)(const PF_image*, const PF_image*, int, int, bool);

// The tables are shared by the whole suite and must exist before a blend runs; the Add test also
// reads gAlphaMask itself.
class BlendModes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PF_ImageOps::InitAlphaTables(); }
};

void Make(PF_BaseImage& image, int w, int h, int depth = 32)
{
    // ASSERT_EQ needs a void function, and a failure here leaves Make, not the test that called
    // it.
    ASSERT_EQ(image.Initialize(w, h, depth), 0);
}

rgb_color At(const PF_image& image, int x, int y)
{
    // No palette is passed, so this helper cannot read 8-bit images.
    rgb_color c{};
    EXPECT_TRUE(image.ReadColor(x, y, &c));
    return c;
}

// One pixel of src blended over one pixel of dst.
rgb_color BlendOne(BlendOp op, rgb_color s, rgb_color d, bool updateAlpha = true)
{
    PF_BaseImage src, dst;
    // The function returns a value, which rules out the ASSERT macros; a failure is recorded and
    // the blend still runs.
    EXPECT_EQ(src.Initialize(1, 1, 32), 0);
    EXPECT_EQ(dst.Initialize(1, 1, 32), 0);
    EXPECT_TRUE(src.WriteColor(0, 0, s));
    EXPECT_TRUE(dst.WriteColor(0, 0, d));
    op(&src, &dst, 0, 0, updateAlpha);
    return At(dst, 0, 0);
}

// The usual blend formulas on channel values 0..1.
using Formula = std::function<double(double s, double d)>;

double Lum(const double c[3])
{
    // The weights add up to 1, so adding the same amount to all three channels changes the
    // luminosity by exactly that amount. SetLum depends on this.
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}
double Sat(const double c[3])
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}
void SetLum(const double c[3], double l, double out[3])
{
    // Shifting all channels alike keeps their differences, and with them hue and saturation. The
    // result may fall outside 0..1, which ComponentReference checks.
    const double shift = l - Lum(c);
    for (int i = 0; i < 3; ++i)
        out[i] = c[i] + shift;
}
void SetSat(const double c[3], double s, double out[3])
{
    // Stretches the channels so that the lowest becomes 0 and the highest s, with the middle one
    // in proportion: (0.2, 0.4, 0.6) with s = 0.5 gives (0, 0.25, 0.5). A grey has no spread to
    // divide by and becomes 0 in all channels.
    const double lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i)
        out[i] = hi > lo ? (c[i] - lo) * s / (hi - lo) : 0.0;
}

enum class Component { kHue, kSaturation, kColor, kLuminosity };

// The non-separable modes without gamut clipping; false when the result leaves the gamut.
bool ComponentReference(Component mode, const double s[3], const double d[3], double out[3])
{
    double t[3];
    switch (mode) {
    // Hue of the source, saturation and luminosity of the destination. The saturation is set first
    // because SetSat changes the luminosity, whereas SetLum leaves the saturation alone.
    case Component::kHue:
        SetSat(s, Sat(d), t);
        SetLum(t, Lum(d), out);
        break;
    // Hue and luminosity of the destination, saturation of the source.
    case Component::kSaturation:
        SetSat(d, Sat(s), t);
        SetLum(t, Lum(d), out);
        break;
    // Hue and saturation of the source, luminosity of the destination.
    case Component::kColor:
        SetLum(s, Lum(d), out);
        break;
    // The reverse of kColor: only the luminosity comes from the source.
    case Component::kLuminosity:
        SetLum(d, Lum(s), out);
        break;
    }
    // White over pure red in kLuminosity shifts the channels by 1 - 0.3 = 0.7 and would need a red
    // of 1.7, so that pair has no unclipped answer to compare.
    for (int i = 0; i < 3; ++i)
        if (out[i] < 0.0 || out[i] > 1.0)
            return false;
    return true;
}

}  // namespace

TEST_F(BlendModes, SeparableModesAgreeWithTheUsualCompositingFormulas)
{
    // Tolerances are in channel steps of 0..255. The formulas see colour alone, as alpha is
    // applied in the loop below. Overlay chooses its branch by the destination, and colour dodge
    // tests for a black destination first, so black stays black even under a white source.
    const struct {
        const char* name;
        BlendOp op;
        Formula formula;
        double tolerance;
    } modes[] = {
        {"multiply", PF_ImageOps::BlitMultiply, [](double s, double d) { return s * d; }, 2.0},
        {"screen", PF_ImageOps::BlitScreen, [](double s, double d) { return s + d - s * d; }, 2.0},
        {"overlay", PF_ImageOps::BlitOverlay,
         [](double s, double d) { return d < 0.5 ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d); }, 3.0},
        {"add", PF_ImageOps::BlitAdd, [](double s, double d) { return std::min(1.0, s + d); }, 2.0},
        {"difference", PF_ImageOps::BlitDifference, [](double s, double d) { return std::fabs(s - d); }, 2.0},
        {"soft light", PF_ImageOps::BlitSoftLight,
         [](double s, double d) {
             // The destination weighs multiply against screen. With s = d = 0.5 they are 0.25 and
             // 0.75, and the mix is 0.25 + 0.5 * 0.5 = 0.5.
             const double multiply = s * d, screen = 1 - (1 - s) * (1 - d);
             return multiply + (screen - multiply) * d;
         },
         4.0},
        {"colour dodge", PF_ImageOps::BlitColorDodge,
         [](double s, double d) { return d == 0 ? 0.0 : (s >= 1 ? 1.0 : std::min(1.0, d / (1 - s))); }, 3.0},
    };
    // Each result passes through up to four roundings to whole channel values.
    const unsigned seed = 4242;
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        // Seeding anew for each mode gives all modes the same pictures, and a reported seed and
        // position reproduce a failure.
        std::mt19937 random(seed);
        PF_BaseImage src, dst, before;
        Make(src, 32, 32);
        Make(dst, 32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The three low bytes of each word become the channels and the top byte the alpha,
                // unless the column or row forces one.
                const uint32_t a = random(), b = random();
                // Alphas of 0 and 255 are common in practice; give them their share.
                const uint8_t sa = x % 4 == 0 ? 255 : uint8_t(a >> 24);
                // Rows cycle through opaque, transparent and two of random alpha, while every
                // fourth column has an opaque source, so the forced values also meet each other.
                const uint8_t da = y % 4 == 0 ? 255 : (y % 4 == 1 ? 0 : uint8_t(b >> 24));
                ASSERT_TRUE(src.WriteColor(x, y, {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), sa}));
                ASSERT_TRUE(dst.WriteColor(x, y, {uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), da}));
            }
        // The formula needs the destination as it was, and the blend overwrites dst.
        before = dst;
        mode.op(&src, &dst, 0, 0, true);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const rgb_color s = At(src, x, y), d = At(before, x, y), out = At(dst, x, y);
                const double sa = s.a / 255.0, da = d.a / 255.0;
                const double sc[3] = {s.r / 255.0, s.g / 255.0, s.b / 255.0};
                const double dc[3] = {d.r / 255.0, d.g / 255.0, d.b / 255.0};
                const uint8_t got[3] = {out.r, out.g, out.b};
                for (int c = 0; c < 3; ++c) {
                    // Where the destination is transparent there is nothing to blend with, so the
                    // result fades back to the source. Multiplying 200 over 100 gives 78.4; at
                    // half destination alpha that becomes 139.2, and at half source alpha over the
                    // old 100 it ends near 119.6.
                    const double blended = da * mode.formula(sc[c], dc[c]) + (1 - da) * sc[c];
                    const double expected = 255 * (sa * blended + (1 - sa) * dc[c]);
                    ASSERT_NEAR(got[c], expected, mode.tolerance) << "seed " << seed << " at " << x << "," << y;
                }
                // The source covers what the destination leaves open: 128 over 128 gives 128 + 128
                // * 127 / 255, about 192.
                ASSERT_NEAR(out.a, 255 * (da + sa * (1 - da)), 1.0);
            }
    }
}

TEST_F(BlendModes, ComponentModesAgreeWithTheNonSeparableFormulas)
{
    const struct {
        const char* name;
        BlendOp op;
        Component component;
    } modes[] = {
        {"hue", PF_ImageOps::BlitHue, Component::kHue},
        {"saturation", PF_ImageOps::BlitSaturation, Component::kSaturation},
        {"colour", PF_ImageOps::BlitColor, Component::kColor},
        {"luminosity", PF_ImageOps::BlitLuminosity, Component::kLuminosity},
    };
    const unsigned seed = 777;
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        std::mt19937 random(seed);
        int compared = 0;
        for (int i = 0; i < 400; ++i) {
            const uint32_t a = random(), b = random();
            // Both colours are opaque, so the blended colour is the whole result and the reference
            // needs no alpha.
            const rgb_color s{uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), 255};
            const rgb_color d{uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16), 255};
            const double sc[3] = {s.r / 255.0, s.g / 255.0, s.b / 255.0};
            const double dc[3] = {d.r / 255.0, d.g / 255.0, d.b / 255.0};
            double expected[3];
            // Pairs that would need clipping are skipped, since the reference does not define
            // them.
            if (!ComponentReference(mode.component, sc, dc, expected))
                continue;
            ++compared;
            const rgb_color out = BlendOne(mode.op, s, d);
            // Hue is held in 256 steps, which moves a channel by up to chroma x 6 / 256.
            EXPECT_NEAR(out.r, 255 * expected[0], 6.0) << "seed " << seed << " case " << i;
            // Chroma is at most 255, so the bound is 255 * 6 / 256 = 5.98, which the tolerance of
            // 6 covers.
            EXPECT_NEAR(out.g, 255 * expected[1], 6.0) << "seed " << seed << " case " << i;
            EXPECT_NEAR(out.b, 255 * expected[2], 6.0) << "seed " << seed << " case " << i;
        }
        // Guards against passing because nearly all of the 400 pairs were skipped.
        EXPECT_GT(compared, 50);
    }
}

TEST_F(BlendModes, PinnedValuesOfEachMode)
{
    // Exact results, with no tolerance. The overlay cases sit on both sides of its branch: 255
    // over 127 gives 2 * 127 = 254, and 0 over 128 gives 255 - 2 * 127 = 1. In the add case 200 +
    // 100 = 300 is held at 255.
    const struct {
        const char* name;
        BlendOp op;
        uint8_t s, d, result;
    } cases[] = {
        {"multiply white", PF_ImageOps::BlitMultiply, 200, 255, 200},
        {"multiply black", PF_ImageOps::BlitMultiply, 200, 0, 0},
        {"overlay dark", PF_ImageOps::BlitOverlay, 255, 127, 254},
        {"overlay light", PF_ImageOps::BlitOverlay, 0, 128, 1},
        {"dodge over black", PF_ImageOps::BlitColorDodge, 255, 0, 0},
        {"dodge full", PF_ImageOps::BlitColorDodge, 255, 1, 255},
        {"dodge none", PF_ImageOps::BlitColorDodge, 0, 255, 255},
        {"dodge half", PF_ImageOps::BlitColorDodge, 0, 128, 128},
        {"add", PF_ImageOps::BlitAdd, 200, 100, 255},
        {"difference", PF_ImageOps::BlitDifference, 30, 200, 170},
        {"screen black", PF_ImageOps::BlitScreen, 0, 77, 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const rgb_color out = BlendOne(c.op, {c.s, c.s, c.s, 255}, {c.d, c.d, c.d, 255});
        EXPECT_EQ(out, (rgb_color{c.result, c.result, c.result, 255}));
    }
}

TEST_F(BlendModes, AddMatchesThePlainTableRuleForEveryAlphaAndChannelPair)
{
    // Add works on several pixels at once; it must give exactly what the alpha
    // table gives pixel by pixel: the sum min(255, s + d) faded back to the
    // source by the destination alpha, then composited by the source alpha.
    // Every source alpha meets every pair of channel values, under destination
    // alphas that sweep 0..255 along each row, with and without the alpha
    // update; rows of 258 pixels end in pixels outside the groups of four.
    auto mul = [](int a, int v) { return int(PF_ImageOps::gAlphaMask[a][v]); };
    // 258 = 64 * 4 + 2, so two pixels are left over in each row. They repeat the values of pixels
    // 0 and 1, which tests the same input outside a group of four.
    constexpr int kWidth = 258;
    PF_BaseImage src, dst;
    Make(src, kWidth, 256);
    Make(dst, kWidth, 256);
    // Pixel bytes are a, r, g, b.
    auto source = [](int x, int sa) { return std::array<int, 4>{sa, x & 255, 255 - (x & 255), (x & 255) ^ 0x55}; };
    // Source channels depend on x and destination channels on y, each taking all 256 values once,
    // so the grid meets every pair. Since 7 is odd, x * 7 runs through all 256 alphas within 256
    // neighbouring pixels.
    auto dest = [](int x, int y, int sa) {
        return std::array<int, 4>{(x * 7 + y + sa * 13) & 255, y, y ^ 0xA3, 255 - y};
    };
    for (bool update : {true, false})
        for (int sa = 0; sa < 256; ++sa) {
            // Both images are refilled for each pass because the blend leaves its result in dst.
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < kWidth; ++x)
                    for (int c = 0; c < 4; ++c) {
                        src.PixelAddress(x, y)[c] = uint8_t(source(x, sa)[c]);
                        dst.PixelAddress(x, y)[c] = uint8_t(dest(x, y, sa)[c]);
                    }
            PF_ImageOps::BlitAdd(&src, &dst, 0, 0, update);
            // Plain comparisons: 2 x 256 x 66048 pixels are too many for one assertion each.
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // The inputs are computed again rather than read back, as dst now holds the
                    // output.
                    const auto s = source(x, sa);
                    const auto d = dest(x, y, sa);
                    const int da = d[0];
                    const uint8_t* out = dst.PixelAddress(x, y);
                    // Without the update the alpha must come out untouched, although it still
                    // takes part in the colour.
                    bool same = out[0] == (update ? std::min(255, da + mul(sa, 255 - da)) : da);
                    for (int c = 1; c < 4; ++c) {
                        const int sum = std::min(255, s[c] + d[c]);
                        // Each table lookup yields a whole number, so the products must be formed
                        // in this same order; one combined product could round differently.
                        const int faded = mul(da, sum) + mul(255 - da, s[c]);
                        same = same && out[c] == mul(sa, faded) + mul(255 - sa, d[c]);
                    }
                    if (!same)
                        FAIL() << "alpha " << sa << " over " << da << " at " << x << "," << y
                               << (update ? " with" : " without") << " alpha update";
                }
        }
}

TEST_F(BlendModes, TransparentDestinationsTakeTheSourceAndAlphaFollowsTheFlag)
{
    const BlendOp all[] = {PF_ImageOps::BlitMultiply, PF_ImageOps::BlitScreen,    PF_ImageOps::BlitOverlay,
                           PF_ImageOps::BlitAdd,      PF_ImageOps::BlitDifference, PF_ImageOps::BlitHue,
                           PF_ImageOps::BlitSaturation, PF_ImageOps::BlitColor,   PF_ImageOps::BlitLuminosity,
                           PF_ImageOps::BlitSoftLight, PF_ImageOps::BlitColorDodge};
    for (size_t i = 0; i < std::size(all); ++i) {
        SCOPED_TRACE(i);
        // With a destination alpha of 0 the blended colour is the source itself, whichever mode
        // runs.
        EXPECT_EQ(BlendOne(all[i], {90, 60, 30, 255}, {7, 7, 7, 0}), (rgb_color{90, 60, 30, 255}));
        EXPECT_EQ(BlendOne(all[i], {90, 60, 30, 100}, {7, 7, 7, 0}).a, 100);
        // With the flag off the destination keeps its 40, even under an opaque source.
        EXPECT_EQ(BlendOne(all[i], {90, 60, 30, 255}, {7, 7, 7, 40}, false).a, 40);
        // A source alpha of 0 must leave both colour and alpha of the destination alone.
        EXPECT_EQ(BlendOne(all[i], {90, 60, 30, 0}, {7, 8, 9, 40}), (rgb_color{7, 8, 9, 40}));

        PF_BaseImage src16, dst16, dst32;
        Make(src16, 2, 2, 16);
        Make(dst16, 2, 2, 16);
        Make(dst32, 2, 2, 32);
        // 248 and 252 are the highest values that 5-bit and 6-bit fields read back as, so the
        // colour survives 16 bits exactly. The source is expected unchanged in all modes, also in
        // those such as multiply that would darken it over black.
        ASSERT_TRUE(src16.WriteColor(1, 1, {248, 252, 0, 255}));
        all[i](&src16, &dst16, 0, 0, true);
        EXPECT_EQ(At(dst16, 1, 1), (rgb_color{248, 252, 0, 255}));
        all[i](&src16, &dst32, 0, 0, true);  // mixed depths: nothing
        // Expecting zeros also relies on Initialize handing out cleared pixels.
        EXPECT_EQ(At(dst32, 1, 1), (rgb_color{0, 0, 0, 0}));
    }
}

TEST_F(BlendModes, PictureOfEveryModeForInspection)
{
    // A horizontal colour ramp blended over a vertical grey ramp; written out only
    // when ZAVO_TEST_IMAGE_DIR is set.
    PF_BaseImage src;
    Make(src, 256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_TRUE(src.WriteColor(x, y, {uint8_t(x), uint8_t(255 - x), 128, 255}));
    const struct {
        const char* name;
        BlendOp op;
    } modes[] = {{"multiply", PF_ImageOps::BlitMultiply},     {"screen", PF_ImageOps::BlitScreen},
                 {"overlay", PF_ImageOps::BlitOverlay},       {"add", PF_ImageOps::BlitAdd},
                 {"difference", PF_ImageOps::BlitDifference}, {"hue", PF_ImageOps::BlitHue},
                 {"saturation", PF_ImageOps::BlitSaturation}, {"color", PF_ImageOps::BlitColor},
                 {"luminosity", PF_ImageOps::BlitLuminosity}, {"softlight", PF_ImageOps::BlitSoftLight},
                 {"colordodge", PF_ImageOps::BlitColorDodge}};
    for (const auto& mode : modes) {
        // Each mode starts from a fresh grey ramp, because the blend writes into dst.
        PF_BaseImage dst;
        Make(dst, 256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_TRUE(dst.WriteColor(x, y, {uint8_t(y), uint8_t(y), uint8_t(y), 255}));
        mode.op(&src, &dst, 0, 0, true);
        DumpForInspection(dst, std::string("blend_") + mode.name);
        // The one automatic check here: opaque over opaque stays opaque.
        EXPECT_EQ(At(dst, 0, 0).a, 255);
    }
}
