// The pixels of the pen, gradient, vertex-gradient, sketchy, soft-edge and
// splotchy effects, called as the vector layer's final render calls them:
// Process2 with the shape's part of the context's target.
#include "bonelayer.h"
#include "m_shape.h"
#include "meshrendersupport.h"
#include "pf_colorops.h"
#include "pf_imageops.h"
#include "ss_angledpen.h"
#include "ss_gradient.h"
#include "ss_gradient2.h"
#include "ss_sketchy.h"
#include "ss_soft.h"
#include "ss_splotchy.h"
#include "ss_vertexgradient.h"
#include "zavoglobals.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kWidth = 160;
// Effect sizes are fractions of the document's frame height, so the tests write n / kHeight for a
// size of n pixels.
constexpr int kHeight = 120;

// A drawing context over a target image, a scratch image of the same size and a
// document whose frame is as high as the target (scale 1).
struct Canvas {
    // The target is initialised before the context is attached to it. The checks are EXPECTs
    // because gtest's ASSERT macros return from the function, which a constructor does not allow.
    Canvas()
    {
        EXPECT_EQ(target.Initialize(kWidth, kHeight, 32), 0);
        EXPECT_EQ(scratch.Initialize(kWidth, kHeight, 32), 0);
        PF_ImageOps::Clear(&target, rgb_color{0, 0, 0, 0});
        PF_ImageOps::Clear(&scratch, rgb_color{9, 9, 9, 9});  // effects may not rely on a clean scratch
        g.SetViewMode(2);
        EXPECT_EQ(g.AttachToImage(&target), 0);
        g.ResetTransformMatrix();
        doc.fWidth = kWidth;
        doc.fHeight = kHeight;
    }

    // Rectangle edges are inclusive, hence 159 and 119 for a canvas of 160 by 120.
    PF_Rect All() const { return PF_Rect(0, 0, kWidth - 1, kHeight - 1); }

    // As the final render calls an effect: the shape image is the target's part under the area.
    void Run(M_ShapeStyle& effect, PF_Rect area, PF_BBox bounds = PF_BBox(), M_Shape* shape = nullptr)
    {
        // The region refers to the target's own pixels, so what the effect writes into it can be
        // read from the target afterwards. A failed ASSERT leaves Run only; the calling test goes
        // on.
        PF_image region;
        ASSERT_EQ(PF_ImageOps::FillImage(&target, area, &region, true), 0);
        // No layer is passed, and the flag after the shape asks for the final render. Tests that
        // need a layer or the editing view call Process2 themselves.
        effect.Process2(&g, &region, area, bounds, &scratch, &doc, nullptr, 1.0f, shape, true, nullptr);
    }

    // Layer space to target pixels through the context's transform.
    PF_Vector2 Pixel(PF_Vector2 p) const
    {
        // The matrix is stored by columns: m[12] and m[13] hold the shift, and m[3], m[7] and
        // m[15] give the divisor. The point's z counts as 0.
        const PF_Matrix transform = g.CurrentTransform();
        const float* m = transform.m;
        const float w = m[3] * p.x + m[7] * p.y + m[15];
        return PF_Vector2((m[0] * p.x + m[4] * p.y + m[12]) / w, (m[1] * p.x + m[5] * p.y + m[13]) / w);
    }
    // The layer-space point of a pixel's centre (the transform is a plain scale and shift).
    PF_Vector2 World(float x, float y) const
    {
        // The images of (0, 0) and (1, 1) give the shift and the scale on each axis. With the
        // origin at column 80 and 60 pixels to a unit, column 109 gives (109.5 - 80) / 60, about
        // 0.49. A rotation or shear would make this wrong.
        const PF_Vector2 o = Pixel(PF_Vector2(0.0f, 0.0f));
        const PF_Vector2 u = Pixel(PF_Vector2(1.0f, 1.0f));
        return PF_Vector2((x + 0.5f - o.x) / (u.x - o.x), (y + 0.5f - o.y) / (u.y - o.y));
    }

    // The images are declared before the context, so they are destroyed after it and the context
    // never outlives the image it is attached to.
    PF_BaseImage target;
    PF_BaseImage scratch;
    XGraphics g;
    ZavoDoc doc;
};

// Overwrites the four bytes without blending, both edges of the rectangle included. Parts beyond
// the image are cut off, and a colour with alpha 0 keeps its red, green and blue, which the
// coverage tests rely on.
void Paint(const PF_image& image, PF_Rect r, rgb_color c)
{
    for (int y = std::max(0, r.top); y <= std::min(r.bottom, image.fHeight - 1); ++y)
        for (int x = std::max(0, r.left); x <= std::min(r.right, image.fWidth - 1); ++x) {
            // Pixels are stored as alpha, red, green, blue; At reads them back in the same order.
            uint8_t* p = image.PixelAddress(x, y);
            p[0] = c.a;
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
        }
}

// Has no bounds check, unlike Paint: x and y must lie inside the image.
rgb_color At(const PF_image& image, int x, int y)
{
    const uint8_t* p = image.PixelAddress(x, y);
    return rgb_color{p[1], p[2], p[3], p[0]};
}

// The largest difference of the three colour channels. Alpha is left out, so tests that care about
// coverage check it separately.
int ColourDistance(rgb_color a, rgb_color b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A flat box at z = 0 in layer space, where y points up: y0 is the bottom edge and y1 the top.
PF_BBox Box(float x0, float y0, float x1, float y1)
{
    PF_BBox box;
    box.fMin = PF_Vector3(x0, y0, 0.0f);
    box.fMax = PF_Vector3(x1, y1, 0.0f);
    return box;
}

// Cairo paints the outside reference of a gradient, pixel centres sampled.
class CairoGradient {
public:
    // Takes over the caller's reference to the pattern and releases it, so stops and matrix must
    // be set before this call and the pattern not touched afterwards.
    explicit CairoGradient(cairo_pattern_t* pattern)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
        cairo_t* cr = cairo_create(surface);
        // Padding carries the end colours on beyond the two ends of the gradient, as the effects
        // are expected to do.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_pattern_destroy(pattern);
        // Cairo requires a flush before the surface's pixels are read directly.
        cairo_surface_flush(surface);
    }
    ~CairoGradient() { cairo_surface_destroy(surface); }
    // A copy would hold the same surface pointer and the destructor would release it twice.
    CairoGradient(const CairoGradient&) = delete;
    CairoGradient& operator=(const CairoGradient&) = delete;

    rgb_color At(int x, int y) const
    {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // ARGB32 is a 32-bit word in the machine's byte order with alpha in the top byte, so
        // shifts read it correctly on either kind of machine. Cairo's colours are premultiplied by
        // alpha; the references here use opaque stops, where that makes no difference.
        const uint32_t word =
            *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface) + x * 4);
        return rgb_color{static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                         static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 24)};
    }

private:
    cairo_surface_t* surface;
};

// Cairo takes channels from 0 to 1, so the bytes are divided by 255. The first colour sits at the
// gradient's start and the second at its end.
void AddStops(cairo_pattern_t* pattern, rgb_color c1, rgb_color c2)
{
    cairo_pattern_add_color_stop_rgba(pattern, 0.0, c1.r / 255.0, c1.g / 255.0, c1.b / 255.0, c1.a / 255.0);
    cairo_pattern_add_color_stop_rgba(pattern, 1.0, c2.r / 255.0, c2.g / 255.0, c2.b / 255.0, c2.a / 255.0);
}

// The largest colour difference from the reference over the pixels `inside` accepts.
int WorstAgainst(const PF_image& image, const CairoGradient& reference,
                 const std::function<bool(int, int)>& inside = [](int, int) { return true; })
{
    // The result stays 0 when the filter accepts no pixel, so a filter that is too strict would
    // let a comparison pass.
    int worst = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (inside(x, y)) {
                worst = std::max(worst, ColourDistance(At(image, x, y), reference.At(x, y)));
            }
    return worst;
}

}  // namespace

// Missing pieces and an area beyond the images draw nothing and fail nothing.
TEST(ShapeEffectPixels, MissingArgumentsDrawNothing)
{
    const int ids[] = {kShapeStyleAngledPen, kShapeStyleGradient,  kShapeStyleGradient2, kShapeStyleVertexGradient,
                       kShapeStyleSketchy,   kShapeStyleSoft,      kShapeStyleSplotchy};
    MeshScene scene;
    // A real shape is passed in every call below, so that what is being tried is the argument left
    // out and not a missing shape.
    const int square = scene.AddCurve({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, true, 0.0f);
    M_Shape* shape = scene.AddShape({square}, true, false);
    for (const int id : ids) {
        SCOPED_TRACE(id);
        std::unique_ptr<M_ShapeStyle> effect(M_ShapeStyle::Create(id));
        Canvas c;
        // The block's coverage is neither 0 nor 255 and lies on a transparent ground, so a change
        // to either colour or coverage would show up.
        Paint(c.target, PF_Rect(40, 30, 119, 89), rgb_color{10, 20, 30, 200});
        // A copy of the pixels taken before the calls; the region below shares the target's memory
        // and could not serve as one.
        PF_BaseImage before;
        ASSERT_EQ(before.Initialize(kWidth, kHeight, 32), 0);
        PF_ImageOps::Blit(&c.target, &before, 0, 0);
        PF_image region;
        ASSERT_EQ(PF_ImageOps::FillImage(&c.target, c.All(), &region, true), 0);
        const PF_BBox bounds = Box(-0.5f, -0.5f, 0.5f, 0.5f);
        // An image without pixels, which stands in for the scratch and the shape image in turn,
        // next to the calls with plain null pointers.
        const PF_image none;
        // From here one argument is taken away per call: first the document, then the shape image,
        // then the scratch image as null and as an empty image, and last the shape image again, as
        // an empty one.
        effect->Process2(&c.g, &region, c.All(), bounds, &c.scratch, nullptr, nullptr, 1.0f, shape, true, nullptr);
        effect->Process2(&c.g, nullptr, c.All(), bounds, &c.scratch, &c.doc, nullptr, 1.0f, shape, true, nullptr);
        if (id != kShapeStyleSplotchy) {  // which needs no scratch image
            effect->Process2(&c.g, &region, c.All(), bounds, nullptr, &c.doc, nullptr, 1.0f, shape, true, nullptr);
            effect->Process2(&c.g, &region, c.All(), bounds, &none, &c.doc, nullptr, 1.0f, shape, true, nullptr);
        }
        effect->Process2(&c.g, &none, c.All(), bounds, &c.scratch, &c.doc, nullptr, 1.0f, shape, true, nullptr);
        // The calls without a context and with an area past the edge are made for these three
        // effects alone.
        const bool ownProcess2 =
            id == kShapeStyleGradient2 || id == kShapeStyleVertexGradient || id == kShapeStyleSoft;
        if (ownProcess2) {
            effect->Process2(nullptr, &region, c.All(), bounds, &c.scratch, &c.doc, nullptr, 1.0f, shape, true,
                             nullptr);
            // Starts 10 pixels past the right and bottom edges, so no pixel of it lies on the
            // canvas.
            const PF_Rect beyond(kWidth + 10, kHeight + 10, kWidth + 50, kHeight + 40);
            effect->Process2(&c.g, &region, beyond, bounds, &c.scratch, &c.doc, nullptr, 1.0f, shape, true, nullptr);
        }
        // One comparison does for all the calls above, since none of them may change a byte.
        EXPECT_TRUE(SameBytes(before, c.target));
    }
}

// ---- Angled pen ---------------------------------------------------------------------------

TEST(AngledPenPixels, ThePensKernelReachesAlongThePenAndOnePixelAcross)
{
    auto kernel = std::make_unique<PF_filterKernel>();
    // A radius of 8 makes a kernel of 17 by 17 weights with its centre at [8][8]. At angle 0 the
    // pen lies along the row.
    SS_AngledPen::MakeKernel(8, 0.0f, kernel.get());
    EXPECT_EQ(kernel->fRadius, 8);
    // Row 8 runs through the centre. Its weights are symmetric, fall off from 9 to 1 and add up to
    // 81.
    const std::vector<int> row(kernel->fWeights[8], kernel->fWeights[8] + 17);
    EXPECT_EQ(row, (std::vector<int>{1, 1, 2, 4, 5, 6, 8, 9, 9, 9, 8, 6, 5, 4, 2, 1, 1}));
    std::vector<int> column;
    int total = 0;
    for (int i = 0; i <= 16; ++i) {
        column.push_back(kernel->fWeights[i][8]);
        for (int j = 0; j <= 16; ++j)
            total += kernel->fWeights[i][j];
    }
    // Across the pen the weights reach one row to either side of the centre, 1 against 9, and the
    // rest of the column is zero.
    EXPECT_EQ(column, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 9, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(kernel->fTotal, total);
}

namespace {

// A disc and a thin diagonal stroke of coverage, run through the pen.
std::unique_ptr<PF_BaseImage> PenStroke(float radius, float angle, int frameHeight = kHeight)
{
    // A fresh canvas for every stroke, so two results differ only through the radius, angle and
    // frame height passed in.
    Canvas c;
    // Changes the document's height but not the target's, so the same radius gives a different pen
    // in pixels.
    c.doc.fHeight = frameHeight;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The disc has a radius of 20 pixels about (50, 60). The stroke runs down to the right
            // from column 81, three pixels wide in each row.
            const bool disc = (x - 50) * (x - 50) + (y - 60) * (y - 60) < 400;
            const bool stroke = std::abs((x - 80) - (y - 20)) <= 1 && x > 80;
            // The colour is the same inside and out and only alpha varies, so the pen acts on the
            // coverage alone.
            Paint(c.target, PF_Rect(x, y, x, y), disc || stroke ? rgb_color{20, 40, 60, 255} : rgb_color{20, 40, 60, 0});
        }
    SS_AngledPen pen;
    pen.fRadius = radius;
    pen.fAngle = angle;
    c.Run(pen, c.All());
    // The canvas goes away on return, so the result is copied into an image the caller owns.
    auto out = std::make_unique<PF_BaseImage>();
    EXPECT_EQ(out->Initialize(kWidth, kHeight, 32), 0);
    PF_ImageOps::Blit(&c.target, out.get(), 0, 0);
    return out;
}

}  // namespace

TEST(AngledPenPixels, AnglesFoldIntoHalfATurnAndThePenSizeIsLimited)
{
    // A pen of 6 pixels. The first two comparisons shift the angle by half a turn: 270 degrees
    // equals 90, and -45 equals 135. The third makes sure that the angle matters at all, for
    // otherwise the first two would prove nothing.
    const float r = 6.0f / kHeight;
    EXPECT_TRUE(SameBytes(*PenStroke(r, 3.0f * kPi / 2.0f), *PenStroke(r, kPi / 2.0f)));
    EXPECT_TRUE(SameBytes(*PenStroke(r, -kPi / 4.0f), *PenStroke(r, 3.0f * kPi / 4.0f)));
    EXPECT_FALSE(SameBytes(*PenStroke(r, 0.0f), *PenStroke(r, kPi / 2.0f)));
    // 240 pixels high at the default 1/60: a pen of 4 pixels.
    EXPECT_TRUE(SameBytes(*PenStroke(1.0f / 60.0f, 1.0f, 240), *PenStroke(4.0f / kHeight, 1.0f)));
    // The size in pixels is held between 1 and 30: a pen of 0.001 pixels draws like one of 1, and
    // a pen of 500 like one of 30.
    EXPECT_TRUE(SameBytes(*PenStroke(0.001f / kHeight, 1.0f), *PenStroke(1.0f / kHeight, 1.0f)));
    EXPECT_TRUE(SameBytes(*PenStroke(500.0f / kHeight, 1.0f), *PenStroke(30.0f / kHeight, 1.0f)));
}

// Averaging a flat coverage must give the same value back, up to the canvas's border. Colour is
// compared at alpha 0 as well, where it cannot be seen but must still be kept.
TEST(AngledPenPixels, FlatCoverageStaysAndColoursAreKept)
{
    for (const uint8_t alpha : {uint8_t{0}, uint8_t{255}}) {
        Canvas c;
        Paint(c.target, c.All(), rgb_color{200, 100, 50, alpha});
        SS_AngledPen pen;
        c.Run(pen, c.All());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(At(c.target, x, y), (rgb_color{200, 100, 50, alpha})) << x << "," << y;
    }
}

// ---- Soft edge ----------------------------------------------------------------------------

TEST(SoftPixels, TheThresholdKeeps128AndTurns121Into16)
{
    // The expected values follow a ramp from 0 at 120 to 255 at 136, which is (alpha - 120) x 255
    // / 16. For 121 that is 15.9, rounded to 16, and for 129 it is 143.4, rounded to 143. Values
    // outside the ramp are clamped.
    const struct {
        uint8_t alpha, expected;
    } kCases[] = {{128, 128}, {121, 16}, {120, 0}, {119, 0}, {136, 255}, {137, 255}, {129, 143}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(int(k.alpha));
        Canvas c;
        Paint(c.target, c.All(), rgb_color{10, 20, 30, k.alpha});
        SS_Soft soft;
        // The radius must not be 0 here: the effect leaves the image alone for a vanishing radius,
        // threshold included, as the next test checks.
        soft.fBlurRadius.value = 3.0f / kHeight;
        soft.fThreshold = true;
        c.Run(soft, c.All());  // a flat coverage blurs into itself
        // One pixel near the corner and one in the middle, so a blur that lost coverage at the
        // border would be noticed.
        EXPECT_EQ(At(c.target, 7, 5), (rgb_color{10, 20, 30, k.expected}));
        EXPECT_EQ(At(c.target, 80, 60), (rgb_color{10, 20, 30, k.expected}));
    }
}

TEST(SoftPixels, ARadiusBelowAMillionthOfAPixelChangesNothing)
{
    Canvas c;
    Paint(c.target, PF_Rect(40, 30, 100, 80), rgb_color{10, 20, 30, 121});
    PF_BaseImage before;
    ASSERT_EQ(before.Initialize(kWidth, kHeight, 32), 0);
    PF_ImageOps::Blit(&c.target, &before, 0, 0);
    SS_Soft soft;
    // This comes to 0.0000004 pixels. The threshold is on and would turn the block's 121 into 16,
    // so equal bytes show that the threshold is skipped along with the blur.
    soft.fBlurRadius.value = 0.0000004f / kHeight;
    soft.fThreshold = true;
    c.Run(soft, c.All());
    EXPECT_TRUE(SameBytes(before, c.target));
}

TEST(SoftPixels, PaddingIsTwiceTheRadiusAtTheCurrentFrame)
{
    SS_Soft soft;
    soft.fBlurRadius.SetValue(0, 0.05f);
    soft.fBlurRadius.SetValue(10, 0.01f);
    soft.SetCurFrame(0, kMuteHonoured);
    EXPECT_FLOAT_EQ(soft.Padding(), 0.1f);
    soft.SetCurFrame(10, kMuteHonoured);
    EXPECT_FLOAT_EQ(soft.Padding(), 0.02f);
}

namespace {

// A plain Gaussian blur in double precision with the blur's own reach (taps out
// to twice the standard deviation plus one), edge pixels repeated.
std::vector<double> ReferenceBlur(const std::vector<double>& in, int w, int h, double sigma)
{
    // A deviation of 2 reaches 5 pixels to either side and one of 6.5 reaches 14; very small ones
    // still reach 2.
    const int reach = std::max(2, static_cast<int>(2.0 * sigma) + 1);
    std::vector<double> taps(static_cast<size_t>(2 * reach + 1));
    double sum = 0.0;
    // Stores each tap and adds it to the sum in one step. The exponent reads as (-j) x j, so it is
    // never positive.
    for (int j = -reach; j <= reach; ++j)
        sum += taps[static_cast<size_t>(j + reach)] = std::exp(-j * j / (2.0 * sigma * sigma));
    // Dividing by the sum makes the taps add up to 1, so a flat input comes out unchanged although
    // the tails are cut off.
    for (double& t : taps)
        t /= sum;
    // One pass along the rows or down the columns. Clamping the index repeats the border pixels,
    // so nothing from outside the given values gets in.
    auto pass = [&](const std::vector<double>& src, bool across) {
        std::vector<double> out(src.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double v = 0.0;
                for (int j = -reach; j <= reach; ++j) {
                    const int sx = across ? std::clamp(x + j, 0, w - 1) : x;
                    const int sy = across ? y : std::clamp(y + j, 0, h - 1);
                    v += taps[static_cast<size_t>(j + reach)] * src[static_cast<size_t>(sy * w + sx)];
                }
                out[static_cast<size_t>(y * w + x)] = v;
            }
        return out;
    };
    // A Gaussian blur in two dimensions is the same as one along the rows followed by one down the
    // columns, which needs far fewer products per pixel.
    return pass(pass(in, true), false);
}

}  // namespace

TEST(SoftPixels, TheEdgeIsAGaussianBlurOfTheAreaAlone)
{
    for (const float radius : {2.0f, 6.5f}) {
        SCOPED_TRACE(radius);
        Canvas c;
        // The alpha of 77 has a second use: if the blur read beyond its area, the empty margin
        // inside would pick up coverage from here.
        Paint(c.target, c.All(), rgb_color{1, 2, 3, 77});  // outside the area: must stay
        const PF_Rect area(30, 20, 129, 99);
        // The whole area gets the same red, so the blurred result can differ in alpha only.
        Paint(c.target, area, rgb_color{200, 0, 0, 0});
        // The block stays at least 20 pixels from the area's edge, more than the 14 pixels the
        // larger blur reaches, so the area's border is expected to stay empty.
        Paint(c.target, PF_Rect(55, 40, 104, 79), rgb_color{200, 0, 0, 255});
        Paint(c.target, PF_Rect(60, 45, 62, 74), rgb_color{200, 0, 0, 0});  // a thin gap
        const int w = area.right - area.left + 1, h = area.bottom - area.top + 1;
        // Read before the effect runs, because Run overwrites these pixels. The values are stored
        // row by row, in the order the index below uses.
        std::vector<double> alpha;
        for (int y = area.top; y <= area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x)
                alpha.push_back(At(c.target, x, y).a);
        // The effect's radius in pixels is taken as the standard deviation of the reference.
        const std::vector<double> expected = ReferenceBlur(alpha, w, h, radius);
        SS_Soft soft;
        soft.fBlurRadius.value = radius / kHeight;
        c.Run(soft, area);
        int worst = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const rgb_color p = At(c.target, x, y);
                const bool inside = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
                if (!inside) {
                    ASSERT_EQ(p, (rgb_color{1, 2, 3, 77})) << x << "," << y;
                    continue;
                }
                ASSERT_EQ(p.r, 200);
                // Turns canvas coordinates into the area's own: canvas pixel (30, 20) is entry 0,
                // and a row holds 100 entries.
                const double e = expected[static_cast<size_t>((y - area.top) * w + (x - area.left))];
                worst = std::max(worst, static_cast<int>(std::lround(std::abs(p.a - e))));
            }
        // The blur's integer weights are coarser than the reference's doubles.
        EXPECT_LE(worst, 4);
    }
}

// ---- Sketchy ------------------------------------------------------------------------------

TEST(SketchyPixels, TheLevelTableSharpensTheCoverage)
{
    // The expected values follow a ramp from 0 at 56 to 255 at 120, which is (alpha - 56) x 255 /
    // 64. For 57 that gives 4, for 88 it gives 127.5, rounded to 128, and for 119 it gives 251.
    const struct {
        uint8_t alpha, expected;
    } kCases[] = {{0, 0}, {56, 0}, {57, 4}, {88, 128}, {119, 251}, {120, 255}, {255, 255}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(int(k.alpha));
        Canvas c;
        Paint(c.target, c.All(), rgb_color{90, 80, 70, k.alpha});
        SS_Sketchy sketchy;
        sketchy.fBlurRadius = 0.0f;  // the table on the coverage as it stands
        c.Run(sketchy, c.All());
        EXPECT_EQ(At(c.target, 33, 44), (rgb_color{90, 80, 70, k.expected}));
    }
}

// Blurring spreads the thin line until its coverage falls to 56 or less, which the level table
// turns into 0. Deep inside the broad block the blur finds full coverage on all sides and the
// table leaves it at 255.
TEST(SketchyPixels, ThinLinesVanishWhileBroadShapesKeepTheirCore)
{
    Canvas c;
    Paint(c.target, PF_Rect(20, 10, 20, 110), rgb_color{0, 0, 0, 255});  // one pixel wide
    Paint(c.target, PF_Rect(60, 20, 140, 100), rgb_color{0, 0, 0, 255});
    SS_Sketchy sketchy;
    sketchy.fBlurRadius = 3.0f / kHeight;
    c.Run(sketchy, c.All());
    for (int y = 10; y <= 110; ++y)
        ASSERT_EQ(At(c.target, 20, y).a, 0) << y;
    // This point is 40 pixels from the block's nearest edge, far beyond the blur. The next one
    // lies 10 pixels above the block, where no coverage may turn up.
    EXPECT_EQ(At(c.target, 100, 60).a, 255);
    EXPECT_EQ(At(c.target, 100, 10).a, 0);
}

// ---- Splotchy -----------------------------------------------------------------------------

TEST(SplotchyPixels, ThePatternIsFixedToTheAreaAndKeepsTheCoverage)
{
    for (const bool mono : {false, true}) {
        SCOPED_TRACE(mono);
        SS_Splotchy splotchy;
        splotchy.fMono = mono;
        splotchy.fAmp = 40;
        splotchy.fScale = 10.0f / kHeight;
        Canvas c;
        // Each channel is more than 40 steps from 0 and from 255, so an amplitude of 40 is not cut
        // off and the limit below can be checked as it stands.
        Paint(c.target, c.All(), rgb_color{128, 100, 160, 200});
        // Both areas are 50 by 40 pixels and lie (90, 70) apart, so equal positions within them
        // are found by adding that offset.
        const PF_Rect first(0, 0, 49, 39), second(90, 70, 139, 109);
        // The same effect object draws both areas, so a pattern that carried on from one call to
        // the next would fail as well.
        c.Run(splotchy, first);
        c.Run(splotchy, second);
        int changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) {
                const rgb_color a = At(c.target, x, y);
                ASSERT_EQ(a, At(c.target, x + 90, y + 70));
                ASSERT_EQ(a.a, 200);
                ASSERT_LE(ColourDistance(a, rgb_color{128, 100, 160, 200}), 40);
                // Counts pixels that moved by more than 2 steps. Of the 2000 in the area over 500
                // must, or an effect that did nothing would pass the checks above.
                changed += ColourDistance(a, rgb_color{128, 100, 160, 200}) > 2;
            }
        EXPECT_GT(changed, 500);
        EXPECT_EQ(At(c.target, 70, 55), (rgb_color{128, 100, 160, 200}));  // outside both areas
    }
}

TEST(SplotchyPixels, NoAmplitudeOrNoScaleLeavesColoursAlone)
{
    // An amplitude of zero, a negative amplitude and a scale of zero, each paired with a usable
    // other setting. The last case must not divide by its scale.
    for (const auto& [amp, scale] : {std::pair{0, 0.1f}, std::pair{-5, 0.1f}, std::pair{24, 0.0f}}) {
        Canvas c;
        Paint(c.target, c.All(), rgb_color{250, 3, 128, 255});
        SS_Splotchy splotchy;
        splotchy.fMono = false;
        splotchy.fAmp = amp;
        splotchy.fScale = scale;
        c.Run(splotchy, c.All());
        for (int y = 0; y < kHeight; y += 7)
            for (int x = 0; x < kWidth; x += 7)
                ASSERT_EQ(At(c.target, x, y), (rgb_color{250, 3, 128, 255})) << amp << " " << scale;
    }
}

// ---- Two-colour gradient ------------------------------------------------------------------

namespace {

// The gradient over an opaque white shape filling the canvas.
void PaintGradient(Canvas& c, SS_Gradient& gradient)
{
    // The shape is opaque, so the gradient's colours arrive without being weakened, and its
    // coverage of 255 can be checked afterwards.
    Paint(c.target, c.All(), rgb_color{255, 255, 255, 255});
    c.Run(gradient, c.All());
}

}  // namespace

TEST(GradientPixels, LinearGradientsAgreeWithCairo)
{
    const struct {
        float angle;
        rgb_color c1, c2;
    } kCases[] = {
        {4.712389f, {255, 255, 255, 255}, {0, 0, 0, 255}},  // the defaults: white on top
        {0.0f, {255, 0, 0, 255}, {0, 0, 255, 255}},
        {kPi / 2.0f, {10, 200, 30, 255}, {250, 250, 0, 255}},
        {0.6f, {0, 0, 0, 255}, {255, 128, 64, 255}},
        {2.5f, {40, 80, 160, 255}, {200, 20, 90, 255}},
    };
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.angle);
        SS_Gradient gradient;
        gradient.fAngle.SetValue(0, k.angle);
        gradient.fColor1.SetValue(0, k.c1);
        gradient.fColor2.SetValue(0, k.c2);
        Canvas c;
        PaintGradient(c, gradient);
        // c1 on the side of the box facing away from (cos a, sin a), y up.
        const double dx = std::cos(k.angle), dy = -std::sin(k.angle);
        const double cx = (kWidth - 1) / 2.0 + 0.5, cy = kHeight / 2.0;
        // Half the box's extent along the gradient's direction. At 0 degrees it is 159 / 2 = 79.5,
        // so the gradient runs from x = 0.5 to 159.5; at 90 degrees it is 60, from the bottom edge
        // to the top.
        const double reach = (std::abs(dx) * (kWidth - 1) + std::abs(dy) * kHeight) / 2.0;
        cairo_pattern_t* p = cairo_pattern_create_linear(cx - reach * dx, cy - reach * dy, cx + reach * dx,
                                                         cy + reach * dy);
        AddStops(p, k.c1, k.c2);
        const CairoGradient reference(p);
        // The raster paints right of a polygon's edge: at 0 degrees the box's
        // left edge runs through the first column, which keeps the shape's colour.
        EXPECT_LE(WorstAgainst(c.target, reference, [](int x, int) { return x > 0; }), 3);
        // The colour comparison ignores alpha, so the coverage is checked here on its own.
        EXPECT_EQ(At(c.target, 5, 5).a, 255);
    }
}

TEST(GradientPixels, RadialGradientsAgreeWithCairoAndAreCentredOnTheArea)
{
    SS_Gradient gradient;
    gradient.fRadial = true;
    gradient.fAngle.SetValue(0, 1.0f);  // not used by the radial form
    Canvas c;
    PaintGradient(c, gradient);
    const double cx = (kWidth - 1) / 2.0 + 0.5, cy = kHeight / 2.0;
    // Half the box's diagonal, sqrt(159 x 159 + 120 x 120) / 2, about 99.6 pixels, so the second
    // colour is reached at the corners.
    const double rho = std::sqrt((kWidth - 1.0) * (kWidth - 1.0) + kHeight * kHeight) / 2.0;
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0.0, cx, cy, rho);
    // The effect's colours were not set, so the reference uses its defaults, white to black.
    AddStops(p, rgb_color{255, 255, 255, 255}, rgb_color{0, 0, 0, 255});
    const CairoGradient reference(p);
    EXPECT_LE(WorstAgainst(c.target, reference), 3);
}

TEST(GradientPixels, ATranslucentEndLetsTheShapeShowAndKeepsItsCoverage)
{
    SS_Gradient gradient;
    gradient.fAngle.SetValue(0, 0.0f);
    gradient.fColor1.SetValue(0, rgb_color{0, 0, 255, 255});
    // Black at alpha 128 covers about half, so the red at the right end falls to 255 x (1 - 128 /
    // 255) = 127.
    gradient.fColor2.SetValue(0, rgb_color{0, 0, 0, 128});
    Canvas c;
    Paint(c.target, c.All(), rgb_color{255, 0, 0, 255});
    // The top ten rows have the shape's colour but no coverage. The gradient must not make them
    // visible.
    Paint(c.target, PF_Rect(0, 0, kWidth - 1, 9), rgb_color{255, 0, 0, 0});
    c.Run(gradient, c.All());
    const rgb_color right = At(c.target, kWidth - 1, 60);
    EXPECT_NEAR(right.r, 127, 3);  // half the shape's red shows through
    EXPECT_EQ(right.a, 255);
    EXPECT_EQ(At(c.target, 80, 5).a, 0);  // the outline is unchanged
    // Column 1 and not 0, because at 0 degrees the first column keeps the shape's colour.
    EXPECT_NEAR(At(c.target, 1, 60).b, 255, 3);
}

// ---- Multi-stop gradient ------------------------------------------------------------------

namespace {

// Relies on a new gradient already having two stops and recolours them, leaving their positions as
// they are.
std::unique_ptr<SS_Gradient2> TwoStops(int type, rgb_color first, rgb_color last)
{
    auto gradient = std::make_unique<SS_Gradient2>();
    gradient->fGradientType = type;
    gradient->fStops[0]->fColor.SetValue(0, first);
    gradient->fStops[1]->fColor.SetValue(0, last);
    // Called last, so that the colours keyed above become the current ones before anything is
    // drawn.
    gradient->SetCurFrame(0, kMuteHonoured);
    return gradient;
}

}  // namespace

TEST(Gradient2Pixels, ColoursBetweenStops)
{
    // A new gradient runs from white at 0 to black at 1, and two stops are added between. At 0.25
    // the colour is halfway from white to red, at 0.75 halfway from blue to black, and outside 0
    // to 1 the nearer end's colour holds.
    SS_Gradient2 gradient;
    gradient.AddStop(0.5f, rgb_color{255, 0, 0, 255});
    // Of two stops at one position the one added later decides the colour exactly there, so 0.5
    // gives blue.
    gradient.AddStop(0.5f, rgb_color{0, 0, 255, 255});  // a hard edge at 0.5
    gradient.SetCurFrame(0, kMuteHonoured);
    const struct {
        float t;
        rgb_color expected;
    } kCases[] = {
        {-0.5f, {255, 255, 255, 255}}, {0.0f, {255, 255, 255, 255}}, {0.25f, {255, 128, 128, 255}},
        {0.5f, {0, 0, 255, 255}},      {0.75f, {0, 0, 128, 255}},    {1.0f, {0, 0, 0, 255}},
        {7.0f, {0, 0, 0, 255}},
    };
    for (const auto& k : kCases) {
        PF_ColorVector colour{0.5f, 0.5f, 0.5f, 0.5f};
        gradient.ValueToColor(k.t, colour);
        EXPECT_EQ(colour.AsColorStruct(), k.expected) << k.t;
    }
    // Without stops ValueToColor leaves the caller's colour as it was (0.1 x 255 = 25.5 reads back
    // as 26), while the texture callback answers opaque white.
    SS_Gradient2 empty;
    empty.fStops.clear();
    PF_ColorVector colour{0.1f, 0.2f, 0.3f, 0.4f};
    empty.ValueToColor(0.5f, colour);
    EXPECT_EQ(colour.AsColorStruct(), (rgb_color{26, 51, 77, 102}));
    EXPECT_EQ(SS_Gradient2::TextureCallback(0.5f, 0.0f, &empty), (rgb_color{255, 255, 255, 255}));
}

TEST(Gradient2Pixels, TheAngleFormTurnsCounterClockwiseFromTheHandle)
{
    // From black to white, so the red channel shows how far round a pixel lies: a quarter turn
    // gives 64, half a turn 128 and three quarters 191.
    auto gradient = TwoStops(SS_Gradient2::kAngle, rgb_color{0, 0, 0, 255}, rgb_color{255, 255, 255, 255});
    Canvas c;
    Paint(c.target, c.All(), rgb_color{0, 255, 0, 255});
    const PF_BBox bounds = Box(-0.8f, -0.8f, 0.8f, 0.8f);  // the handle points up from the centre
    c.Run(*gradient, c.All(), bounds);
    const PF_Vector2 centre = c.Pixel(PF_Vector2(0.0f, 0.0f));
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
    EXPECT_NEAR(At(c.target, x - 40, y).r, 64, 3);   // a quarter turn counter-clockwise
    EXPECT_NEAR(At(c.target, x, y + 40).r, 128, 3);  // opposite the handle
    EXPECT_NEAR(At(c.target, x + 40, y).r, 191, 3);  // a quarter turn clockwise
    // No triangle runs backwards through the gradient at the seam above the centre.
    EXPECT_TRUE(At(c.target, x - 1, y - 40).r > 230 || At(c.target, x - 1, y - 40).r < 25);
}

TEST(Gradient2Pixels, LinearAndRadialFormsAgreeWithCairo)
{
    // The box is off the canvas's centre, at (-0.1, -0.05), so a gradient centred on the canvas
    // and not on the bounds would fail.
    const PF_BBox bounds = Box(-0.9f, -0.6f, 0.7f, 0.5f);
    for (const int type : {SS_Gradient2::kLinear, SS_Gradient2::kRadial}) {
        SCOPED_TRACE(type);
        auto gradient = TwoStops(type, rgb_color{250, 40, 0, 255}, rgb_color{0, 90, 240, 255});
        Canvas c;
        Paint(c.target, c.All(), rgb_color{0, 0, 0, 255});
        c.Run(*gradient, c.All(), bounds);
        // Without a shape the handles run from the left edge to the right one
        // (linear), or from the centre up to the top (radial).
        const PF_Vector2 centre = c.Pixel(PF_Vector2(-0.1f, -0.05f));
        const PF_Vector2 left = c.Pixel(PF_Vector2(-0.9f, -0.05f)), right = c.Pixel(PF_Vector2(0.7f, -0.05f));
        // The radial gradient's radius is the distance from the centre up to here, 0.55 units.
        const PF_Vector2 top = c.Pixel(PF_Vector2(-0.1f, 0.5f));
        cairo_pattern_t* p = type == SS_Gradient2::kLinear
                                 ? cairo_pattern_create_linear(left.x, left.y, right.x, right.y)
                                 : cairo_pattern_create_radial(centre.x, centre.y, 0.0, centre.x, centre.y,
                                                               std::abs(top.y - centre.y));
        AddStops(p, rgb_color{250, 40, 0, 255}, rgb_color{0, 90, 240, 255});
        // The raster takes a pixel's colour at its left edge, Cairo at its centre.
        cairo_matrix_t shift;
        // A pattern's matrix leads from image to pattern coordinates. Shifting by -0.5 makes the
        // sample at a pixel's centre, x + 0.5, read the gradient at x.
        cairo_matrix_init_translate(&shift, -0.5, 0.0);
        cairo_pattern_set_matrix(p, &shift);
        const CairoGradient reference(p);
        // Layer space has y up and the image has it down, so the top left corner of the bounds
        // gives the smallest column and row, and the bottom right one the largest.
        const PF_Vector2 low = c.Pixel(PF_Vector2(-0.9f, 0.5f)), high = c.Pixel(PF_Vector2(0.7f, -0.6f));
        // The grid interpolates the radial distance linearly across its cells of
        // 6 pixels: a few steps off between corners, more near the centre, where
        // the distance bends most.
        const int worst = WorstAgainst(c.target, reference, [&](int x, int y) {
            const bool nearCentre = std::hypot(x - centre.x, y - centre.y) < 12.0f;
            // Keeps a pixel's distance from the edges of the bounds, and for the radial form also
            // leaves out the 12 pixels round the centre.
            return x > low.x + 1 && x < high.x - 1 && y > low.y + 1 && y < high.y - 1 &&
                   !(type == SS_Gradient2::kRadial && nearCentre);
        });
        EXPECT_LE(worst, type == SS_Gradient2::kRadial ? 6 : 3);
    }
}

TEST(Gradient2Pixels, TheReflectedFormIsSymmetricAboutTheStart)
{
    auto gradient = TwoStops(SS_Gradient2::kReflected, rgb_color{255, 0, 0, 255}, rgb_color{0, 0, 255, 255});
    Canvas c;
    Paint(c.target, c.All(), rgb_color{0, 0, 0, 255});
    // The bounds are centred on the origin, which is where the reflected gradient starts.
    c.Run(*gradient, c.All(), Box(-1.0f, -0.8f, 1.0f, 0.8f));
    const PF_Vector2 centre = c.Pixel(PF_Vector2(0.0f, 0.0f));
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
    // The raster takes a pixel's colour at its left edge: x - d and x + d lie alike about the start.
    for (int d = 5; d < 50; d += 9)
        EXPECT_LE(ColourDistance(At(c.target, x - d, y), At(c.target, x + d, y)), 3) << d;
    // Being symmetric is not enough, since a flat colour is too: blue must also grow with the
    // distance from the start.
    EXPECT_GT(At(c.target, x - 45, y).b, At(c.target, x - 10, y).b);
}

// Coinciding handles gave a handle length of 0 and gradient parameters that are
// not numbers; the shape now takes the first stop's colour.
TEST(Gradient2Pixels, CoincidingHandlesFillWithTheFirstStopsColour)
{
    MeshScene scene;
    const int square = scene.AddCurve({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, true, 0.0f);
    M_Shape* shape = scene.AddShape({square}, true, false);
    // A scale of zero puts both handles on one point. The two ASSERTs that follow make sure of
    // that, or the test would cover an ordinary gradient.
    shape->fEffectScale.value = 0.0f;
    ASSERT_EQ(shape->EffectHandle1().x, shape->EffectHandle2().x);
    ASSERT_EQ(shape->EffectHandle1().y, shape->EffectHandle2().y);
    for (const int type : {0, 1, 2, 3}) {
        for (const bool throughAlpha : {false, true}) {
            auto gradient = TwoStops(type, rgb_color{0, 200, 0, 255}, rgb_color{0, 0, 255, 255});
            gradient->fThroughAlpha = throughAlpha;
            Canvas c;
            Paint(c.target, c.All(), rgb_color{255, 0, 0, 255});
            // The shape is passed along here, so that the handles come from it and not from the
            // bounds.
            c.Run(*gradient, c.All(), Box(-0.5f, -0.5f, 0.5f, 0.5f), shape);
            // The samples cover columns 60 to 99 and rows 40 to 79, well inside the square, where
            // its edges play no part.
            for (int y = 40; y < 80; y += 3)
                for (int x = 60; x < 100; x += 3)
                    ASSERT_EQ(At(c.target, x, y), (rgb_color{0, 200, 0, 255}))
                        << type << " " << throughAlpha << " " << x << "," << y;
        }
    }
}

TEST(Gradient2Pixels, TransparencyCutsTheCoverageOnlyWhenAllowed)
{
    for (const bool throughAlpha : {false, true}) {
        // Both stops are blue at alpha 0, so any blue in the result would come from ignoring the
        // stops' alpha.
        auto gradient = TwoStops(SS_Gradient2::kLinear, rgb_color{0, 0, 255, 0}, rgb_color{0, 0, 255, 0});
        gradient->fThroughAlpha = throughAlpha;
        Canvas c;
        Paint(c.target, c.All(), rgb_color{255, 0, 0, 255});
        c.Run(*gradient, c.All(), Box(-0.5f, -0.5f, 0.5f, 0.5f));
        const rgb_color centre = At(c.target, 80, 60);
        if (throughAlpha) {
            EXPECT_EQ(centre.a, 0);
        } else {
            EXPECT_EQ(centre, (rgb_color{255, 0, 0, 255}));  // translucent stops show the shape
        }
    }
}

// In the editing view the gradient lies over what the shape drew, leaves
// transparent pixels alone, and turns grey for layers other than the current one
// while the view fades unselected layers.
TEST(Gradient2Pixels, TheEditingViewKeepsTheOutlineAndFadesOtherLayers)
{
    MeshScene scene;
    MeshLayer* other = new MeshLayer();
    scene.doc.AddLayer(other);
    scene.doc.fWidth = kWidth;
    scene.doc.fHeight = kHeight;
    // Quality flags and background colour are global, so they are put back at the end for the
    // tests that run afterwards.
    const int savedFlags = ZavoGlobals::QualityFlags;
    const rgb_color savedBack = ZavoGlobals::BackCol;
    ZavoGlobals::QualityFlags |= 0x1000;
    ZavoGlobals::BackCol = rgb_color{200, 100, 0, 255};
    // In the faded case red becomes the grey of its mean, 255 / 3 = 85. Mixed with the background
    // that gives 0.25 x 200 + 0.75 x 85 = 114 for red, 89 for green and 64 for blue.
    const struct {
        int current;
        rgb_color expected;
    } kCases[] = {
        {0, {255, 0, 0, 255}},     // the drawn layer is the current one: the stop's own red
        {1, {114, 89, 64, 255}},   // 0.25 x background + 0.75 x grey 85
    };
    for (const auto& k : kCases) {
        // The layer handed to Process2 stays the same in both cases; only the document's selection
        // changes, and that decides whether the colour fades.
        scene.doc.SetSelLayer(k.current == 0 ? static_cast<ZavoLayer*>(scene.layer) : other, false, false);
        auto gradient = TwoStops(SS_Gradient2::kLinear, rgb_color{255, 0, 0, 255}, rgb_color{255, 0, 0, 255});
        Canvas c;
        Paint(c.target, c.All(), rgb_color{0, 0, 255, 0});
        Paint(c.target, PF_Rect(40, 30, 119, 89), rgb_color{0, 0, 255, 255});
        PF_image region;
        ASSERT_EQ(PF_ImageOps::FillImage(&c.target, c.All(), &region, true), 0);
        // Called directly and not through Canvas::Run, because this case needs the scene's
        // document and layer, and false for the final render.
        gradient->Process2(&c.g, &region, c.All(), Box(-0.9f, -0.9f, 0.9f, 0.9f), &c.scratch, &scene.doc,
                           scene.layer, 1.0f, nullptr, false, nullptr);
        EXPECT_LE(ColourDistance(At(c.target, 80, 60), k.expected), 1) << k.current;
        EXPECT_EQ(At(c.target, 80, 60).a, 255);
        // Outside the block even the unseen blue must be kept, so the whole pixel is compared and
        // not just its alpha.
        EXPECT_EQ(At(c.target, 10, 10), (rgb_color{0, 0, 255, 0}));
    }
    ZavoGlobals::QualityFlags = savedFlags;
    ZavoGlobals::BackCol = savedBack;
}

// A bone that moves the layer's points moves the gradient with them.
TEST(Gradient2Pixels, TheGradientFollowsTheBonesThatMoveTheLayer)
{
    ZavoDoc doc;
    doc.fWidth = kWidth;
    doc.fHeight = kHeight;
    BoneLayer* bones = new BoneLayer;
    // From frame 1 on the bone moves 18 pixels to the right (at frame 0 only
    // the bone tools show the bones' pose).
    bones->fSkeleton.AddBone(0)->fAnimPos.SetValue(1, PF_Vector2(0.3f, 0.0f));
    MeshLayer* layer = new MeshLayer;
    doc.AddLayer(bones);
    bones->AddLayer(layer);
    // The frame is set after both layers and the bone's key are in the document, so the change of
    // frame finds them.
    doc.SetCurFrame(1, false, kMuteHonoured);
    const PF_BBox bounds = Box(-1.0f, -0.8f, 1.0f, 0.8f);
    PF_BaseImage plain;
    ASSERT_EQ(plain.Initialize(kWidth, kHeight, 32), 0);
    // The first round passes no layer and keeps its picture as the unmoved reference; the second
    // passes the layer under the bone. The order matters, as the second round reads what the first
    // one stored.
    for (MeshLayer* drawn : {static_cast<MeshLayer*>(nullptr), layer}) {
        auto gradient = TwoStops(SS_Gradient2::kLinear, rgb_color{255, 0, 0, 255}, rgb_color{0, 0, 255, 255});
        Canvas c;
        Paint(c.target, c.All(), rgb_color{0, 0, 0, 255});
        PF_image region;
        ASSERT_EQ(PF_ImageOps::FillImage(&c.target, c.All(), &region, true), 0);
        gradient->Process2(&c.g, &region, c.All(), bounds, &c.scratch, &doc, drawn, 1.0f, nullptr, true, nullptr);
        if (!drawn) {
            PF_ImageOps::Blit(&c.target, &plain, 0, 0);
            continue;
        }
        // The last pair compares column 133 with 115. The unmoved bounds span columns 20 to 140,
        // so both samples stay on the gradient's slope and off its flat ends.
        for (int x = 40; x < 120; x += 5)
            EXPECT_LE(ColourDistance(At(c.target, x + 18, 60), At(plain, x, 60)), 2) << x;
    }
}

// ---- Vertex gradient ----------------------------------------------------------------------

TEST(VertexGradientPixels, EachPixelTakesTheShapesColourAtItsPoint)
{
    MeshScene scene;
    const int square = scene.AddCurve({{-0.6f, -0.5f}, {0.6f, -0.5f}, {0.6f, 0.5f}, {-0.6f, 0.5f}}, true, 0.0f);
    M_Shape* shape = scene.AddShape({square}, true, false);
    // The shape's fill is a plain grey that none of the corner colours uses, so corner colours
    // that were not applied would stand out.
    SetFill(shape, rgb_color{128, 128, 128, 255});
    const rgb_color colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    for (int i = 0; i < 4; ++i) {
        // Goes through the curve to find the point's index in the mesh, so the colours follow the
        // square's corners in order.
        M_Point* point = scene.Mesh().Point(scene.Mesh().Curve(square)->PointIndexAt(i));
        point->fColored = true;
        point->fColor.SetValue(0, colours[i]);
        // Set besides the key because no frame change follows that would make the keyed colour the
        // current one.
        point->fColor.value = colours[i];
    }
    Canvas c;
    Paint(c.target, c.All(), rgb_color{0, 0, 0, 0});
    // Top left and bottom right corners of the square in pixels. The rectangle below takes one off
    // the far edges because its right and bottom are inclusive.
    const PF_Vector2 low = c.Pixel(PF_Vector2(-0.6f, 0.5f)), high = c.Pixel(PF_Vector2(0.6f, -0.5f));
    const PF_Rect square_px(static_cast<int>(low.x), static_cast<int>(low.y), static_cast<int>(high.x) - 1,
                            static_cast<int>(high.y) - 1);
    Paint(c.target, square_px, rgb_color{128, 128, 128, 255});
    SS_VertexGradient gradient;
    c.Run(gradient, c.All(), Box(-0.6f, -0.5f, 0.6f, 0.5f), shape);
    int worst = 0;
    for (int y = square_px.top; y <= square_px.bottom; ++y)
        for (int x = square_px.left; x <= square_px.right; ++x)
            worst = std::max(worst, ColourDistance(At(c.target, x, y), shape->ColorAtPoint(c.World(x, y))));
    // A few steps are allowed for, since the drawing need not reproduce the function exactly at
    // every pixel.
    EXPECT_LE(worst, 6);
    EXPECT_EQ(At(c.target, 5, 5).a, 0);  // coverage stays: nothing outside the shape
    EXPECT_EQ(At(c.target, 80, 60).a, 255);
}
