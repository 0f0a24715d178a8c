// The drawing interface and the blend modes against outside references: the same
// shapes, strokes and scaled pictures drawn by Cairo, and the W3C compositing
// and blending formulas written out here.
#include "pf_graphics.h"

#include "pf_baseimage.h"
#include "pf_imageops.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Coverage 0..255 of black painted on white, per pixel, row by row.
struct Coverage {
    int width = 0, height = 0;
    std::vector<int> value;

    int At(int x, int y) const { return value[static_cast<size_t>(y * width + x)]; }
    double Area() const
    {
        double sum = 0;
        for (int v : value)
            sum += v / 255.0;
        return sum;
    }
};

// Draws with Cairo on an opaque white surface and reads back 255 - red.
Coverage CairoCoverage(int w, int h, const std::function<void(cairo_t*)>& draw)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    draw(cr);
    cairo_surface_flush(surface);
    Coverage c{w, h, {}};
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, data + y * stride + x * 4, 4);
            c.value.push_back(255 - static_cast<int>((pixel >> 16) & 0xFF));
        }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return c;
}

class Reference : public ::testing::Test {
protected:
    // An opaque white target of w x h with the anti-aliasing rasteriser on (or off).
    void Target(int w, int h, bool antialiased = true)
    {
        ASSERT_EQ(fImage.Initialize(w, h, 32), 0);
        ASSERT_EQ(fG.AttachToImage(&fImage), 0);
        fG.BeginDraw();
        fG.Clear(rgb_color{255, 255, 255, 255});
        fG.EnableExternalRaster(antialiased);
        fG.SetColor(rgb_color{0, 0, 0, 255});
    }

    rgb_color At(int x, int y) const
    {
        rgb_color c{};
        EXPECT_TRUE(fImage.ReadColor(x, y, &c));
        return c;
    }

    Coverage Ours() const
    {
        Coverage c{fImage.fWidth, fImage.fHeight, {}};
        for (int y = 0; y < fImage.fHeight; ++y)
            for (int x = 0; x < fImage.fWidth; ++x)
                c.value.push_back(255 - At(x, y).r);
        return c;
    }

    PF_BaseImage fImage;
    PF_Graphics fG;
};

// Pixel by pixel: where Cairo covers fully or not at all we must agree within
// `steps`; edge pixels only lean below Cairo's coverage (our coverage curve is
// slightly below linear), never above it by more than `steps`.
void ExpectCoverageLike(const Coverage& ours, const Coverage& cairo, int steps)
{
    int interiorMisses = 0, edgeExcess = 0;
    for (int y = 0; y < cairo.height; ++y)
        for (int x = 0; x < cairo.width; ++x) {
            const int o = ours.At(x, y), c = cairo.At(x, y);
            if (c == 0 || c == 255)
                interiorMisses += std::abs(o - c) > steps;
            else
                edgeExcess += o > c + steps;
        }
    EXPECT_EQ(interiorMisses, 0);
    EXPECT_EQ(edgeExcess, 0);
}

// A stroke: a hole shows as a pixel Cairo covers fully (and all pixels within
// `margin` of it) that we leave light, a second blend as a pixel darker than
// the colour at full coverage (`full`). Elsewhere the offset outline may
// differ from Cairo's by a fraction of a pixel at sharp bends, so the pictures
// must agree within `steps` on average.
void ExpectStrokeLike(const Coverage& ours, const Coverage& cairo, int full, double steps, int margin = 0)
{
    auto inside = [&](int x, int y) {
        for (int dy = -margin; dy <= margin; ++dy)
            for (int dx = -margin; dx <= margin; ++dx) {
                const int u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= cairo.width || v >= cairo.height || cairo.At(u, v) < full - 1)
                    return false;
            }
        return true;
    };
    int holes = 0, doubled = 0, touched = 0;
    double difference = 0;
    for (int y = 0; y < cairo.height; ++y)
        for (int x = 0; x < cairo.width; ++x) {
            const int o = ours.At(x, y), c = cairo.At(x, y);
            holes += inside(x, y) && o < full * 3 / 4;
            doubled += o > full + 2;
            if (o != 0 || c != 0) {
                ++touched;
                difference += std::abs(o - c);
            }
        }
    EXPECT_EQ(holes, 0);
    EXPECT_EQ(doubled, 0);
    ASSERT_GT(touched, 0);
    EXPECT_LE(difference / touched, steps);
}

void CubicPath(cairo_t* cr, const PF_Vector2* p)
{
    cairo_curve_to(cr, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
}

TEST_F(Reference, ShapesFarOutsideTheTargetKeepTheirAreaInside)
{
    struct Case {
        const char* name;
        PF_Vector2 corners[3];
    } cases[] = {
        {"corners 20000 px away", {{-20000, -20000}, {20000, 60}, {-20000, 20000}}},
        {"a vertex 60000 px away", {{10, 10}, {60000, 40}, {10, 110}}},
        {"beyond the old coordinate limit", {{-5e6f, 50}, {100, -5e6f}, {100, 5e6f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target(160, 120);
        fG.BeginShape();
        for (int i = 0; i < 3; ++i) {
            PF_Vector2 edge[2] = {c.corners[i], c.corners[(i + 1) % 3]};
            fG.AddLine(edge, -1, -1);
        }
        fG.EndShape();
        const Coverage cairo = CairoCoverage(160, 120, [&](cairo_t* cr) {
            cairo_move_to(cr, c.corners[0].x, c.corners[0].y);
            cairo_line_to(cr, c.corners[1].x, c.corners[1].y);
            cairo_line_to(cr, c.corners[2].x, c.corners[2].y);
            cairo_fill(cr);
        });
        ASSERT_GT(cairo.Area(), 100.0);
        EXPECT_NEAR(Ours().Area() / cairo.Area(), 1.0, 0.005);
    }
}

TEST_F(Reference, AntialiasedRoundedRectanglesAndTranslucentRectanglesMatchCairo)
{
    struct Case {
        const char* name;
        PF_Rect r;
        int radius;
        bool viaRect;
    } cases[] = {
        {"rounded", PF_Rect(10, 12, 140, 100), 20, false},
        {"small radius", PF_Rect(30, 20, 90, 60), 3, false},
        {"rectangle", PF_Rect(5, 3, 9, 7), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target(160, 120);
        if (c.viaRect) {
            fG.SetColor(rgb_color{0, 0, 0, 128});
            fG.FillRect(c.r);
        } else {
            fG.FillRoundedRect(c.r, c.radius);
        }
        // The rectangle's right and bottom edges are inclusive pixels.
        const double l = c.r.left, t = c.r.top, rt = c.r.right, b = c.r.bottom, R = c.radius;
        const Coverage cairo = CairoCoverage(160, 120, [&](cairo_t* cr) {
            if (c.viaRect) {
                cairo_set_source_rgba(cr, 0, 0, 0, 128 / 255.0);
                cairo_rectangle(cr, l, t, rt - l + 1, b - t + 1);
            } else {
                // The corners are cubic quarter arcs whose handles reach 0.5625 of
                // the radius along the edges.
                const double k = 0.5625 * R;
                cairo_move_to(cr, l + R, t);
                cairo_line_to(cr, rt - R, t);
                cairo_curve_to(cr, rt - R + k, t, rt, t + R - k, rt, t + R);
                cairo_line_to(cr, rt, b - R);
                cairo_curve_to(cr, rt, b - R + k, rt - R + k, b, rt - R, b);
                cairo_line_to(cr, l + R, b);
                cairo_curve_to(cr, l + R - k, b, l, b - R + k, l, b - R);
                cairo_line_to(cr, l, t + R);
                cairo_curve_to(cr, l, t + R - k, l + R - k, t, l + R, t);
                cairo_close_path(cr);
            }
            cairo_fill(cr);
        });
        ExpectCoverageLike(Ours(), cairo, 3);
        EXPECT_NEAR(Ours().Area() / cairo.Area(), 1.0, 0.03);
    }
}

TEST_F(Reference, ThickStrokesCoverEachPixelOnceLikeCairo)
{
    // A loop that crosses itself, and an open curve with round ends.
    const PF_Vector2 loop[4] = {{20, 90}, {200, 10}, {-60, 10}, {120, 90}};
    const PF_Vector2 arc[4] = {{30, 60}, {60, 10}, {100, 110}, {130, 60}};
    struct Case {
        const char* name;
        const PF_Vector2* curve;
        float width;
        int alpha;
        bool roundEnds;
    } cases[] = {
        {"opaque self-crossing loop", loop, 14, 255, true},
        {"translucent self-crossing loop", loop, 14, 128, false},
        {"translucent round ends", arc, 16, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target(160, 120);
        fG.SetColor(rgb_color{0, 0, 0, static_cast<uint8_t>(c.alpha)});
        fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = c.roundEnds ? 1 : 0;
        PF_Vector2 p[4] = {c.curve[0], c.curve[1], c.curve[2], c.curve[3]};
        fG.DrawBezierThick(p, c.width, c.width, -1, 2);
        fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = 0;
        const Coverage cairo = CairoCoverage(160, 120, [&](cairo_t* cr) {
            cairo_set_source_rgba(cr, 0, 0, 0, c.alpha / 255.0);
            cairo_set_line_width(cr, c.width);
            cairo_set_line_cap(cr, c.roundEnds ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_move_to(cr, p[0].x, p[0].y);
            CubicPath(cr, p);
            cairo_stroke(cr);
        });
        ExpectStrokeLike(Ours(), cairo, c.alpha, 5.0);
        EXPECT_NEAR(Ours().Area() / cairo.Area(), 1.0, 0.04);

        // The crossing-list rasteriser (no anti-aliasing) fills bands by the
        // same rule and as wide. Its pixels are all or nothing, so it is held
        // to Cairo's stroke only for holes (a pixel in from the edge), second
        // blends and the area.
        Target(160, 120, false);
        fG.SetColor(rgb_color{0, 0, 0, static_cast<uint8_t>(c.alpha)});
        fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = c.roundEnds ? 1 : 0;
        fG.DrawBezierThick(p, c.width, c.width, -1, 2);
        fG.fThickJoinFlags[2] = fG.fThickJoinFlags[3] = 0;
        ExpectStrokeLike(Ours(), cairo, c.alpha, 255.0, 1);
        EXPECT_NEAR(Ours().Area() / cairo.Area(), 1.0, 0.05);
    }
}

TEST_F(Reference, SmallCirclesAreRoundLikeCairos)
{
    for (float radius : {1.5f, 3.0f, 6.0f, 12.0f}) {
        SCOPED_TRACE(radius);
        Target(40, 40);
        fG.FillCircle(PF_Vector2(20.3f, 19.6f), radius);
        const Coverage cairo = CairoCoverage(40, 40, [&](cairo_t* cr) {
            cairo_arc(cr, 20.3, 19.6, radius, 0, 2 * M_PI);
            cairo_fill(cr);
        });
        const double exact = M_PI * radius * radius;
        EXPECT_NEAR(cairo.Area() / exact, 1.0, 0.02);  // Cairo itself is round
        // Our coverage curve lowers edge pixels a little: at most the area of
        // a third of the edge pixels' half coverage.
        EXPECT_LT(Ours().Area(), cairo.Area() * 1.001);
        EXPECT_GT(Ours().Area(), cairo.Area() - 2 * M_PI * radius * 0.17);
    }
    // Without anti-aliasing, pixels whose centre lies inside are painted.
    Target(40, 40, false);
    fG.FillCircle(PF_Vector2(20, 20), 12);
    int inside = 0, painted = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            inside += std::hypot(x + 0.5 - 20, y + 0.5 - 20) < 12;
            painted += At(x, y).r == 0;
        }
    EXPECT_NEAR(static_cast<double>(painted) / inside, 1.0, 0.03);
}

TEST_F(Reference, BilinearEnlargementAndReductionMatchCairo)
{
    constexpr int kSource = 8;
    PF_BaseImage src;
    ASSERT_EQ(src.Initialize(kSource, kSource, 32), 0);
    std::mt19937 random(7);
    std::vector<uint32_t> cairoPixels(kSource * kSource);
    for (int y = 0; y < kSource; ++y)
        for (int x = 0; x < kSource; ++x) {
            const rgb_color c{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                              static_cast<uint8_t>(random()), 255};
            ASSERT_TRUE(src.WriteColor(x, y, c));
            cairoPixels[static_cast<size_t>(y * kSource + x)] =
                0xFF000000u | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
        }
    for (int size : {32, 20, 4}) {
        SCOPED_TRACE(size);
        Target(size, size);
        fG.StretchBlit(&src, 0, 0, static_cast<float>(size), static_cast<float>(size), true);
        cairo_surface_t* source = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(cairoPixels.data()), CAIRO_FORMAT_ARGB32, kSource, kSource, kSource * 4);
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(target);
        cairo_scale(cr, static_cast<double>(size) / kSource, static_cast<double>(size) / kSource);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_surface_flush(target);
        const uint8_t* data = cairo_image_surface_get_data(target);
        const int stride = cairo_image_surface_get_stride(target);
        int worst = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, data + y * stride + x * 4, 4);
                const rgb_color ours = At(x, y);
                worst = std::max({worst, std::abs(ours.r - static_cast<int>((pixel >> 16) & 0xFF)),
                                  std::abs(ours.g - static_cast<int>((pixel >> 8) & 0xFF)),
                                  std::abs(ours.b - static_cast<int>(pixel & 0xFF))});
            }
        EXPECT_LE(worst, 3);
        cairo_destroy(cr);
        cairo_surface_destroy(target);
        cairo_surface_destroy(source);
    }
}

// --- The W3C compositing and blending formulas, on the 0..1 scale ---

struct W3C {
    using RGB = std::array<double, 3>;

    static double Lum(const RGB& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
    static RGB ClipColor(RGB c)
    {
        const double l = Lum(c);
        const double n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
        for (double& v : c) {
            if (n < 0)
                v = l + (v - l) * l / (l - n);
            if (x > 1)
                v = l + (v - l) * (1 - l) / (x - l);
        }
        return c;
    }
    static RGB SetLum(RGB c, double l)
    {
        const double d = l - Lum(c);
        for (double& v : c)
            v += d;
        return ClipColor(c);
    }
    static double Sat(const RGB& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
    static RGB SetSat(RGB c, double s)
    {
        int i[3] = {0, 1, 2};
        std::sort(i, i + 3, [&](int a, int b) { return c[a] < c[b]; });
        if (c[i[2]] > c[i[0]]) {
            c[i[1]] = (c[i[1]] - c[i[0]]) * s / (c[i[2]] - c[i[0]]);
            c[i[2]] = s;
        } else {
            c[i[1]] = c[i[2]] = 0;
        }
        c[i[0]] = 0;
        return c;
    }
    static double HardLight(double b, double s)
    {
        return s <= 0.5 ? b * 2 * s : 1 - (1 - b) * (1 - (2 * s - 1));
    }
};

using BlendOp = void (*)(const PF_image*, const PF_image*, int, int, bool);
using W3CBlend = std::function<W3C::RGB(const W3C::RGB& b, const W3C::RGB& s)>;

W3CBlend Separable(double (*f)(double b, double s))
{
    return [f](const W3C::RGB& b, const W3C::RGB& s) { return W3C::RGB{f(b[0], s[0]), f(b[1], s[1]), f(b[2], s[2])}; };
}

TEST(BlendFormulas, EveryModeFollowsTheW3CFormulas)
{
    PF_ImageOps::InitAlphaTables();
    struct Mode {
        const char* name;
        BlendOp op;
        W3CBlend blend;
    } modes[] = {
        {"multiply", PF_ImageOps::BlitMultiply, Separable([](double b, double s) { return b * s; })},
        {"screen", PF_ImageOps::BlitScreen, Separable([](double b, double s) { return b + s - b * s; })},
        {"overlay", PF_ImageOps::BlitOverlay, Separable([](double b, double s) { return W3C::HardLight(s, b); })},
        {"difference", PF_ImageOps::BlitDifference, Separable([](double b, double s) { return std::fabs(b - s); })},
        {"add (plus-lighter)", PF_ImageOps::BlitAdd, Separable([](double b, double s) { return std::min(1.0, b + s); })},
        // Not the W3C curve: the mix of multiply and screen by the backdrop that
        // documents are made with.
        {"soft light", PF_ImageOps::BlitSoftLight, Separable([](double b, double s) {
             const double multiply = s * b, screen = 1 - (1 - s) * (1 - b);
             return multiply + (screen - multiply) * b;
         })},
        {"colour dodge", PF_ImageOps::BlitColorDodge, Separable([](double b, double s) {
             return b == 0 ? 0.0 : (s == 1 ? 1.0 : std::min(1.0, b / (1 - s)));
         })},
        {"hue", PF_ImageOps::BlitHue,
         [](const W3C::RGB& b, const W3C::RGB& s) { return W3C::SetLum(W3C::SetSat(s, W3C::Sat(b)), W3C::Lum(b)); }},
        {"saturation", PF_ImageOps::BlitSaturation,
         [](const W3C::RGB& b, const W3C::RGB& s) { return W3C::SetLum(W3C::SetSat(b, W3C::Sat(s)), W3C::Lum(b)); }},
        {"colour", PF_ImageOps::BlitColor,
         [](const W3C::RGB& b, const W3C::RGB& s) { return W3C::SetLum(s, W3C::Lum(b)); }},
        {"luminosity", PF_ImageOps::BlitLuminosity,
         [](const W3C::RGB& b, const W3C::RGB& s) { return W3C::SetLum(b, W3C::Lum(s)); }},
    };
    // Random colours plus the corners the faults showed: greys, black, white.
    std::mt19937 random(2024);
    std::vector<std::array<uint8_t, 8>> pairs;  // source a, r, g, b; backdrop a, r, g, b
    for (int i = 0; i < 400; ++i) {
        std::array<uint8_t, 8> p;
        for (uint8_t& v : p)
            v = static_cast<uint8_t>(random());
        // Either the backdrop or the source opaque: then the straight colour
        // written equals the W3C result colour.
        (i & 1 ? p[0] : p[4]) = 255;
        pairs.push_back(p);
    }
    pairs.push_back({255, 128, 128, 128, 255, 200, 30, 30});  // grey source
    pairs.push_back({255, 0, 0, 0, 255, 20, 90, 200});        // black source
    pairs.push_back({255, 255, 255, 255, 255, 0, 0, 0});      // white over black
    pairs.push_back({255, 40, 200, 90, 255, 0, 0, 0});        // over a black backdrop

    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        double worst = 0;
        for (const auto& p : pairs) {
            PF_BaseImage src, dst;
            ASSERT_EQ(src.Initialize(1, 1, 32), 0);
            ASSERT_EQ(dst.Initialize(1, 1, 32), 0);
            std::memcpy(src.PixelAddress(0, 0), p.data(), 4);
            std::memcpy(dst.PixelAddress(0, 0), p.data() + 4, 4);
            mode.op(&src, &dst, 0, 0, true);
            const double as = p[0] / 255.0, ab = p[4] / 255.0;
            const W3C::RGB cs{p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
            const W3C::RGB cb{p[5] / 255.0, p[6] / 255.0, p[7] / 255.0};
            const W3C::RGB mixed = mode.blend(cb, cs);
            const uint8_t* out = dst.PixelAddress(0, 0);
            const double ao = as + ab * (1 - as);
            for (int k = 0; k < 3; ++k) {
                // Source-over with the blended colour: co = as(1-ab)Cs + as ab B + (1-as) ab Cb.
                const double cs2 = (1 - ab) * cs[k] + ab * std::clamp(mixed[k], 0.0, 1.0);
                const double co = as * cs2 + (1 - as) * ab * cb[k];
                worst = std::max(worst, std::fabs(out[k + 1] - 255.0 * co / ao));
            }
            worst = std::max(worst, std::fabs(out[0] - 255.0 * ao));
        }
        EXPECT_LE(worst, 2.0);
    }
}

TEST(TileImage, TilesFromFarLeftOriginsLikeTheirNearEquivalent)
{
    PF_ImageOps::InitAlphaTables();
    PF_BaseImage tile;
    ASSERT_EQ(tile.Initialize(7, 5, 32), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_TRUE(tile.WriteColor(x, y, rgb_color{static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 50), 9,
                                                        255}));
    // INT_MIN = -306783378 x 7 - 2: the grid through it starts at -2, as through -2.
    for (int origin : {INT_MIN, INT_MIN + 5, -2, 5}) {
        SCOPED_TRACE(origin);
        PF_BaseImage far, near;
        ASSERT_EQ(far.Initialize(30, 12, 32), 0);
        ASSERT_EQ(near.Initialize(30, 12, 32), 0);
        PF_ImageOps::TileImageAlpha(&tile, &far, origin, 0);
        const int equivalent = static_cast<int>(((static_cast<int64_t>(origin) % 7) + 7) % 7) - 7;
        PF_ImageOps::TileImageAlpha(&tile, &near, equivalent, 0);
        for (int y = 0; y < 12; ++y)
            ASSERT_EQ(std::memcmp(far.PixelAddress(0, y), near.PixelAddress(0, y), 30 * 4), 0) << y;
    }
}

}  // namespace
