// Fills one frame of 200 closed curved shapes (8 cubic segments each, colour
// alpha 0.8) at 1920 x 1080 through the drawing interface and through Cairo,
// and prints the ratio of the two times per frame.
#include "pf_baseimage.h"
#include "pf_graphics.h"
#include "benchratio.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kShapes = 200;
constexpr int kSegments = 8;

struct Shape {
    PF_Vector2 pts[kSegments][4];  // closed: each segment starts where the last ended
    uint8_t r, g, b;
};

const std::vector<Shape>& Scene()
{
    static const std::vector<Shape> scene = [] {
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<Shape> shapes(kShapes);
        for (Shape& s : shapes) {
            const float cx = unit(random) * kWidth, cy = unit(random) * kHeight;
            const float size = 40.0f + unit(random) * 200.0f;
            PF_Vector2 corners[kSegments], tangents[kSegments];
            for (int k = 0; k < kSegments; ++k) {
                const float angle = static_cast<float>(k) * 6.2831853f / kSegments;
                const float radius = size * (0.5f + unit(random));
                corners[k] = PF_Vector2(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
                const float handle = radius * 0.4f;
                tangents[k] = PF_Vector2(-std::sin(angle) * handle, std::cos(angle) * handle);
            }
            for (int k = 0; k < kSegments; ++k) {
                const int next = (k + 1) % kSegments;
                s.pts[k][0] = corners[k];
                s.pts[k][1] = corners[k] + tangents[k];
                s.pts[k][2] = corners[next] - tangents[next];
                s.pts[k][3] = corners[next];
            }
            s.r = static_cast<uint8_t>(unit(random) * 255);
            s.g = static_cast<uint8_t>(unit(random) * 255);
            s.b = static_cast<uint8_t>(unit(random) * 255);
        }
        return shapes;
    }();
    return scene;
}

void BM_FillShapes_PFGraphics(benchmark::State& state)
{
    PF_BaseImage image;
    if (image.Initialize(kWidth, kHeight, 32) != 0) {
        state.SkipWithError("no image");
        return;
    }
    PF_Graphics g(&image);
    g.BeginDraw();
    g.EnableExternalRaster(true);
    for (auto _ : state) {
        g.Clear(rgb_color{255, 255, 255, 255});
        for (const Shape& s : Scene()) {
            g.SetColor(rgb_color{s.r, s.g, s.b, 204});
            g.BeginShape();
            for (int k = 0; k < kSegments; ++k) {
                PF_Vector2 pts[4] = {s.pts[k][0], s.pts[k][1], s.pts[k][2], s.pts[k][3]};
                g.AddBezier(pts);
            }
            g.EndShape();
        }
        benchmark::DoNotOptimize(image.fPixels);
        benchmark::ClobberMemory();
    }
}

void BM_FillShapes_Cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (auto _ : state) {
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_paint(cr);
        for (const Shape& s : Scene()) {
            cairo_set_source_rgba(cr, s.r / 255.0, s.g / 255.0, s.b / 255.0, 0.8);
            cairo_move_to(cr, s.pts[0][0].x, s.pts[0][0].y);
            for (int k = 0; k < kSegments; ++k)
                cairo_curve_to(cr, s.pts[k][1].x, s.pts[k][1].y, s.pts[k][2].x, s.pts[k][2].y, s.pts[k][3].x,
                               s.pts[k][3].y);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(BM_FillShapes_PFGraphics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillShapes_Cairo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("PF_Graphics / Cairo time per frame", "BM_FillShapes_PFGraphics", "BM_FillShapes_Cairo", 1.0);
    benchmark::Shutdown();
    return 0;
}
