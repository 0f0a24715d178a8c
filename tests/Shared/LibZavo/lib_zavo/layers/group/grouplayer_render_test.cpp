/*
 * Renders small groups of synthetic leaves into an 8 x 4 pixel target and compares single pixels
 * with expected colours. GroupRig holds the document, the group, the target and the graphics
 * context; a test adds PixelLayer children bottom first, fills the backdrop if it needs one,
 * renders, then probes pixels. Expected blend results come from formula functions written out here
 * and from a fixture of precomputed values. The mask tests leave the target transparent, so a
 * masked-out pixel shows as zero alpha. The last test covers pass counts, empty bounds and the
 * effect of the mask setter on the bottom child.
 */
#include "grouplayer.h"

#include "layertestsupport.h"
#include "pf_imageops.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// The probe coordinates in the tests depend on this size: the half pictures split between columns
// 3 and 4, and the probes on the right use columns 4 to 6.
constexpr int kW = 8;
constexpr int kH = 4;

using Straight = std::array<double, 4>;  // r, g, b, a in 0..1

// A leaf whose one pass lays a fixed picture (straight colours) over its
// target with premultiplied source-over, pixel for pixel.
class PixelLayer : public ZavoLayer {
public:
    explicit PixelLayer(std::function<Straight(int, int)> picture) : fPicture(std::move(picture)) {}
    int LayerType() const override { return LT_IMAGE; }
    // With one pass per leaf, the pass count of a group of two leaves is 2, which
    // PassesAndMaskSetter relies on.
    int CountRenderPasses() override { return 1; }
    // Only the target is used; document, graphics context, pass number and options are ignored, so
    // no transform or opacity affects what the leaf paints.
    void RenderMe(ZavoDoc*, XGraphics*, const PF_image* target, const PF_image*, int, ZavoRenderOptions*) override
    {
        // Clamped to both the test size and the target size, so a smaller target is not written
        // past its edge.
        for (int y = 0; y < std::min(kH, target->fHeight); ++y)
            for (int x = 0; x < std::min(kW, target->fWidth); ++x) {
                const Straight s = fPicture(x, y);
                // Each pixel is four bytes with alpha first, then red, green and blue. Rows are
                // stepped by fRowBytes, which need not equal the width times 4.
                uint8_t* d = target->fPixels + y * target->fRowBytes + x * 4;
                const double a = s[3];
                // Source-over for alpha: with a = 0.5 on an opaque pixel this is 127.5 + 127.5 =
                // 255, so an opaque target stays opaque.
                d[0] = static_cast<uint8_t>(std::lround(a * 255 + d[0] * (1 - a)));
                // The source colour is multiplied by its alpha here, while the stored colour is
                // already premultiplied and is only scaled by 1 - a.
                for (int c = 0; c < 3; ++c)
                    d[c + 1] = static_cast<uint8_t>(std::lround(s[c] * a * 255 + d[c + 1] * (1 - a)));
            }
    }

private:
    std::function<Straight(int, int)> fPicture;
};

// The members are declared so that the graphics context, attached to the target, is destroyed
// before it.
struct GroupRig {
    GroupRig()
    {
        doc.fWidth = kW;
        doc.fHeight = kH;
        doc.AddLayer(group);
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(target.Initialize(kW, kH, 32), 0);
        // Starts fully transparent; tests without a Backdrop call depend on this for their clear
        // pixels.
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 0});
        (void)g.AttachToImage(&target);
        g.ResetTransformMatrix();
    }

    // Children stack in call order, the first at the bottom. The mode fields are set before the
    // layer joins the group, and the returned pointer lets a test adjust the layer further before
    // rendering.
    PixelLayer* Add(std::function<Straight(int, int)> picture, int masking, int blend = BM_NORMAL)
    {
        auto* layer = new PixelLayer(std::move(picture));
        layer->fMasking = masking;
        layer->fBlendMode = blend;
        group->AddLayer(layer);
        return layer;
    }

    // Overwrites every pixel with the premultiplied colour, so it must run before Render or it
    // would erase the result.
    void Backdrop(const Straight& colour)
    {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = Pixel(x, y);
                p[0] = static_cast<uint8_t>(std::lround(colour[3] * 255));
                for (int c = 0; c < 3; ++c)
                    p[c + 1] = static_cast<uint8_t>(std::lround(colour[c] * colour[3] * 255));
            }
    }

    void Render()
    {
        // Passes run in ascending order on the same target, each building on what the earlier ones
        // left there.
        for (int pass = 0; pass < group->CountRenderPasses(); ++pass)
            group->RenderMe(&doc, &g, &target, nullptr, pass, &options);
    }

    uint8_t* Pixel(int x, int y) { return target.fPixels + y * target.fRowBytes + x * 4; }

    // Expects the pixel to hold the premultiplied form of a straight colour.
    void Expect(int x, int y, const Straight& want, int tolerance, const char* what)
    {
        // The comparison is made on premultiplied bytes, so an expected alpha of 0 also requires
        // the colour bytes to be near 0.
        const uint8_t* p = Pixel(x, y);
        const double a = want[3];
        EXPECT_NEAR(p[0], a * 255, tolerance) << what << " alpha at " << x << "," << y;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c + 1], want[c] * a * 255, tolerance) << what << " channel " << c << " at " << x << "," << y;
    }

    ZavoDoc doc;
    GroupLayer* group = new GroupLayer();
    PF_BaseImage target;
    XGraphics g;
    ZavoRenderOptions options;
};

// The separable blend functions of the W3C compositing specification.
double Multiply(double b, double s) { return b * s; }
double Screen(double b, double s) { return b + s - b * s; }
// The source picks the branch: 0.3 multiplies by 0.6, while 0.9 screens with 0.8.
double HardLight(double b, double s) { return s <= 0.5 ? Multiply(b, 2 * s) : Screen(b, 2 * s - 1); }
// Hard light with the arguments swapped, so the backdrop picks the branch. Backdrop 0.8 and source
// 0.3 give Screen(0.3, 0.6) = 0.72.
double Overlay(double b, double s) { return HardLight(s, b); }
double Add(double b, double s) { return std::min(1.0, b + s); }
double Difference(double b, double s) { return std::fabs(b - s); }
// The order of the tests matters: a black backdrop stays 0 even under a full source, and s >= 1 is
// caught before the division by 1 - s.
double ColorDodge(double b, double s) { return b == 0 ? 0 : s >= 1 ? 1 : std::min(1.0, b / (1 - s)); }
// Soft light is the imaging library's curve (multiply and screen mixed by the
// backdrop), not the W3C one: documents are made with it.
double SoftLight(double b, double s) { return (1 - b) * Multiply(b, s) + b * Screen(b, s); }

// The non-separable ones.
double Lum(const Straight& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
// Pulls channels outside 0..1 towards the luminosity, which keeps the luminosity unchanged. For
// {1.2, 0.5, 0.3} the luminosity is 0.688, the factor 0.312 / 0.512, and red lands on 1.
Straight ClipColor(Straight c)
{
    const double l = Lum(c);
    // Both extremes are taken before the loop changes the channels, so all three are scaled by the
    // same factors.
    const double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    for (int i = 0; i < 3; ++i) {
        if (n < 0)
            c[i] = l + (c[i] - l) * l / (l - n);
        if (x > 1)
            c[i] = l + (c[i] - l) * (1 - l) / (x - l);
    }
    return c;
}
Straight SetLum(Straight c, double l)
{
    const double d = l - Lum(c);
    for (int i = 0; i < 3; ++i)
        c[i] += d;
    return ClipColor(c);
}
double Sat(const Straight& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
Straight SetSat(Straight c, double s)
{
    // Sorts channel indices rather than values, so the results can be written back to the channels
    // they came from.
    std::array<int, 3> order{0, 1, 2};
    std::sort(order.begin(), order.end(), [&](int a, int b) { return c[a] < c[b]; });
    const double lo = c[order[0]], mid = c[order[1]], hi = c[order[2]];
    Straight out = c;
    // A grey has no spread to stretch; it goes to zero in all three channels instead of dividing 0
    // by 0. Otherwise {0.3, 0.6, 0.9} with s = 0.6 becomes {0, 0.3, 0.6}.
    if (hi > lo) {
        out[order[1]] = (mid - lo) * s / (hi - lo);
        out[order[2]] = s;
    } else {
        out[order[1]] = out[order[2]] = 0;
    }
    out[order[0]] = 0;
    return out;
}

TEST(GroupLayerRender, BlendModesFollowTheCompositingFormulas)
{
    const Straight backdrop{0.8, 0.4, 0.2, 1.0};
    const Straight source{0.3, 0.6, 0.9, 1.0};
    const auto separable = [&](double (*f)(double, double)) {
        return Straight{f(backdrop[0], source[0]), f(backdrop[1], source[1]), f(backdrop[2], source[2]), 1.0};
    };
    // Both colours have a saturation of 0.6, so hue and color expect the same {0.255, 0.555,
    // 0.855}, and saturation expects the backdrop itself.
    const struct {
        int mode;
        const char* name;
        Straight want;
    } cases[] = {
        {BM_NORMAL, "normal", source},
        {BM_MULTIPLY, "multiply", separable(Multiply)},
        {BM_SCREEN, "screen", separable(Screen)},
        {BM_OVERLAY, "overlay", separable(Overlay)},
        {BM_ADD, "add", separable(Add)},
        {BM_DIFFERENCE, "difference", separable(Difference)},
        {BM_HUE, "hue", SetLum(SetSat(source, Sat(backdrop)), Lum(backdrop))},
        {BM_SATURATION, "saturation", SetLum(SetSat(backdrop, Sat(source)), Lum(backdrop))},
        {BM_COLOR, "color", SetLum(source, Lum(backdrop))},
        {BM_LUMINOSITY, "luminosity", SetLum(backdrop, Lum(source))},
        {BM_SOFT_LIGHT, "soft light", separable(SoftLight)},
        {BM_COLOR_DODGE, "color dodge", separable(ColorDodge)},
        {99, "unknown as normal", source},
    };
    for (const auto& c : cases) {
        GroupRig rig;
        rig.Add([&](int, int) { return source; }, MM_MASKED, c.mode);
        rig.Backdrop(backdrop);
        rig.Render();
        Straight want = c.want;
        want[3] = 1.0;
        rig.Expect(3, 2, want, 3, c.name);
    }
}

// The goldens of the fixture were computed apart from this code (by the W3C
// formulas); each mode's render must match its line.
TEST(GroupLayerRender, BlendModesMatchTheGoldens)
{
    std::ifstream file(std::string(ZAVO_SOURCE_DIR) + "/tests/fixtures/grouplayer/blend-modes.txt");
    ASSERT_TRUE(file.is_open());
    std::string line;
    int rows = 0;
    while (std::getline(file, line)) {
        // Blank lines and lines starting with # are skipped; any other line must hold mode, name
        // and three 0..255 values, the name without spaces.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int mode = 0, r = 0, g = 0, b = 0;
        std::string name;
        ASSERT_TRUE(fields >> mode >> name >> r >> g >> b) << line;
        GroupRig rig;
        rig.Add([](int, int) { return Straight{0.3, 0.6, 0.9, 1.0}; }, MM_MASKED, mode);
        // The fixture values belong to this backdrop and the source above; changing either means
        // computing the file again.
        rig.Backdrop({0.8, 0.4, 0.2, 1.0});
        rig.Render();
        rig.Expect(5, 3, {r / 255.0, g / 255.0, b / 255.0, 1.0}, 3, name.c_str());
        ++rows;
    }
    // Fails if the fixture held no data lines, since the loop would then have checked nothing.
    EXPECT_GT(rows, 0);
}

TEST(GroupLayerRender, HalfTransparentNormalChildMixesByItsAlpha)
{
    GroupRig rig;
    const Straight source{1.0, 0.0, 0.0, 0.5};
    rig.Add([&](int, int) { return source; }, MM_MASKED);
    rig.Backdrop({0.0, 0.0, 1.0, 1.0});
    rig.Render();
    rig.Expect(0, 0, {0.5, 0.0, 0.5, 1.0}, 2, "source over");
}

// Pictures of the mask tests: the left half covered, the top row covered.
Straight LeftHalf(int x, int) { return x < kW / 2 ? Straight{0, 0, 1, 1} : Straight{0, 0, 0, 0}; }
Straight TopRow(int, int y) { return y == 0 ? Straight{0, 1, 0, 1} : Straight{0, 0, 0, 0}; }
// Opaque on the left and half transparent on the right, where the alpha rounds to 128.
Straight HalfAlphaLeft(int x, int) { return x < kW / 2 ? Straight{0, 0, 1, 1} : Straight{0, 0, 1, 0.5}; }
Straight Red(int, int) { return {1, 0, 0, 1}; }

TEST(GroupLayerRender, MaskModesUnderHideAllAndRevealAll)
{
    const Straight red{1, 0, 0, 1}, blue{0, 0, 1, 1}, clear{0, 0, 0, 0};
    const struct {
        const char* name;
        int groupMask;
        std::vector<std::pair<Straight (*)(int, int), int>> children;  // bottom first
        Straight topLeft, left, right;
    } cases[] = {
        // "Hide all": the mask is what the add layers cover.
        {"hide all, add", GroupLayer::GROUP_MASK_HIDE_ALL, {{LeftHalf, MM_ADD_MASK}, {Red, MM_MASKED}}, red, red, clear},
        {"hide all, invisible add", GroupLayer::GROUP_MASK_HIDE_ALL, {{LeftHalf, MM_ADD_MASK_INVIS}, {Red, MM_MASKED}},
         red, red, clear},
        {"hide all, add then subtract", GroupLayer::GROUP_MASK_HIDE_ALL,
         {{LeftHalf, MM_ADD_MASK}, {TopRow, MM_SUB_MASK_INVIS}, {Red, MM_MASKED}}, blue, red, clear},
        {"hide all, unmasked child", GroupLayer::GROUP_MASK_HIDE_ALL,
         {{LeftHalf, MM_ADD_MASK_INVIS}, {Red, MM_NOTMASKED}}, red, red, red},
        // "Reveal all": the subtract layers cut the mask away.
        {"reveal all, invisible subtract", GroupLayer::GROUP_MASK_SHOW_ALL,
         {{LeftHalf, MM_SUB_MASK_INVIS}, {Red, MM_MASKED}}, clear, clear, red},
        // Reduced fringes: the target's coverage follows the mask, so a visible
        // subtract layer is cut away with what it subtracts.
        {"reveal all, visible subtract", GroupLayer::GROUP_MASK_SHOW_ALL,
         {{TopRow, MM_SUB_MASK}, {Red, MM_MASKED}}, clear, red, red},
        {"reveal all, clear and add", GroupLayer::GROUP_MASK_SHOW_ALL,
         {{TopRow, MM_SUB_MASK_INVIS}, {LeftHalf, MM_CLEAR_ADD_MASK_INVIS}, {Red, MM_MASKED}}, red, red, clear},
    };
    for (const auto& c : cases) {
        GroupRig rig;
        // Set directly, since SetGroupMask also changes the mode of a bottom child.
        rig.group->fGroupMask = c.groupMask;
        for (const auto& [picture, mode] : c.children)
            rig.Add(picture, mode);
        rig.Render();
        // The top row is probed apart from the rest of the left half. In "add then subtract" the
        // cut stops red at (0,0), so the visible add layer's blue remains, while (1,2) is red.
        rig.Expect(0, 0, c.topLeft, 1, c.name);
        rig.Expect(1, 2, c.left, 1, c.name);
        rig.Expect(6, 2, c.right, 1, c.name);
    }
}

TEST(GroupLayerRender, PartialMaskCoverageScalesTheMaskedChild)
{
    // The mask is 255 on the left and 128 on the right; the masked child shows
    // with that coverage, in both the reduced-fringe and the plain method.
    for (bool reduced : {true, false}) {
        GroupRig rig;
        rig.group->fGroupMask = GroupLayer::GROUP_MASK_HIDE_ALL;
        // The visible add layer selects the reduced-fringe method, the invisible one the plain
        // method.
        rig.Add(HalfAlphaLeft, reduced ? MM_ADD_MASK : MM_ADD_MASK_INVIS);
        rig.Add(Red, MM_MASKED);
        EXPECT_EQ(rig.group->AreReducedMaskFringesPossible(), reduced);
        rig.Render();
        const double m = 128.0 / 255.0;
        // In the reduced case, ordinary source-over of half red on half blue would give an alpha
        // near 0.75 with blue left in; the expected pixel is pure red at 128.
        rig.Expect(6, 1, {1, 0, 0, m}, 1, reduced ? "reduced" : "plain");
        rig.Expect(1, 1, {1, 0, 0, 1}, 1, reduced ? "reduced" : "plain");
    }
}

TEST(GroupLayerRender, DilatedAddGrowsTheMaskByAPixel)
{
    GroupRig rig;
    rig.group->fGroupMask = GroupLayer::GROUP_MASK_HIDE_ALL;
    // LeftHalf ends at column 3, so growth by one pixel must reach column 4 and stop before column
    // 5.
    rig.Add(LeftHalf, MM_ADD_MASK)->fMaskExpansion = true;
    rig.Add(Red, MM_MASKED);
    rig.Render();
    rig.Expect(4, 1, {1, 0, 0, 1}, 1, "the column beside the mask");
    rig.Expect(5, 1, {0, 0, 0, 0}, 1, "two columns away");
}

TEST(GroupLayerRender, MaskedBlendKeepsTheMaskCoverage)
{
    GroupRig rig;
    rig.group->fGroupMask = GroupLayer::GROUP_MASK_HIDE_ALL;
    rig.Add(LeftHalf, MM_ADD_MASK);
    rig.Add([](int, int) { return Straight{1, 1, 0, 1}; }, MM_MASKED, BM_MULTIPLY);
    rig.Render();
    // Multiply of yellow over blue is black where the mask lets it through;
    // outside the mask nothing shows.
    rig.Expect(1, 1, {0, 0, 0, 1}, 1, "inside");
    // Premultiplied black and clear have the same colour bytes, so alpha alone tells the inside
    // from the outside.
    rig.Expect(6, 1, {0, 0, 0, 0}, 1, "outside");
}

TEST(GroupLayerRender, PassesAndMaskSetter)
{
    GroupLayer empty;
    EXPECT_EQ(empty.CountRenderPasses(), 0);
    EXPECT_TRUE(empty.Bounds(0, false).IsEmpty());
    // The minimum of the empty bounds stays at 1000000, not at the origin.
    EXPECT_FLOAT_EQ(empty.Bounds(0, false).fMin.x, 1000000.0f);

    GroupRig rig;
    PixelLayer* bottom = rig.Add(LeftHalf, MM_ADD_MASK);
    rig.Add(Red, MM_MASKED);
    EXPECT_EQ(rig.group->CountRenderPasses(), 2);
    // The three calls build on each other: each starts from the mode the previous one gave the
    // bottom child. Returning to hide all gives the visible add mode, not the invisible one.
    rig.group->SetGroupMask(GroupLayer::GROUP_MASK_SHOW_ALL);
    EXPECT_EQ(bottom->fMasking, MM_SUB_MASK_INVIS);
    rig.group->SetGroupMask(GroupLayer::GROUP_MASK_HIDE_ALL);
    EXPECT_EQ(bottom->fMasking, MM_ADD_MASK);
    rig.group->SetGroupMask(GroupLayer::GROUP_MASK_NONE);
    EXPECT_EQ(bottom->fMasking, MM_MASKED);
}

}  // namespace
