// Fills one frame of 200 closed curved shapes (8 cubic segments each, colour
// alpha 0.8) at 1920 x 1080 through the drawing interface and through Cairo,
// and prints the ratio of the two times per frame. Then chains 20,000 shuffled
// segments of one outline, half of them drawn the other way round, against a
// join of exactly equal ends through hash maps.
#include "pf_baseimage.h"
#include "pf_graphics.h"
#include "pf_segmentchain.h"
#include "benchratio.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// Runs two comparisons on fixed input. Scene and ShuffledOutline each build their data once from a
// constant seed and hand out a const reference, so both sides of a comparison work on the same
// data. The fill benchmarks draw every shape of the scene once per iteration over a freshly
// whitened image. The chaining benchmarks go through ChainShuffled, which gives the function under
// test a new copy each time, because chaining rearranges its vector in place. main prints the
// ratios from the collected times.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kShapes = 200;
constexpr int kSegments = 8;

struct Shape {
    PF_Vector2 pts[kSegments][4];  // closed: each segment starts where the last ended
    uint8_t r, g, b;
};

// Places eight corners 45 degrees apart around a random centre, at radii of 0.5 to 1.5 times the
// shape's size, so roughly 20 to 360 pixels. Centres can fall anywhere in the image, so many
// shapes reach past its edges and need clipping.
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
                // The handle is at right angles to the radius. With angle 0 and radius 100, the
                // corner is (cx + 100, cy) and the tangent (0, 40).
                tangents[k] = PF_Vector2(-std::sin(angle) * handle, std::cos(angle) * handle);
            }
            for (int k = 0; k < kSegments; ++k) {
                const int next = (k + 1) % kSegments;
                s.pts[k][0] = corners[k];
                s.pts[k][1] = corners[k] + tangents[k];
                // Subtracting the tangent here and adding it at the start of the next segment puts
                // both handles on one line through the corner, so the outline has no kink there.
                // The modulo joins segment 7 back to corner 0.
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
        // The shapes are translucent, so without clearing, each frame would blend over the one
        // before.
        g.Clear(rgb_color{255, 255, 255, 255});
        for (const Shape& s : Scene()) {
            // An alpha of 204 is 0.8 x 255, the 0.8 given to Cairo.
            g.SetColor(rgb_color{s.r, s.g, s.b, 204});
            g.BeginShape();
            for (int k = 0; k < kSegments; ++k) {
                // A local copy is passed, so the shared scene stays as it is for the other
                // benchmark.
                PF_Vector2 pts[4] = {s.pts[k][0], s.pts[k][1], s.pts[k][2], s.pts[k][3]};
                g.AddBezier(pts);
            }
            g.EndShape();
        }
        benchmark::DoNotOptimize(image.fPixels);
        // Together with the line above, makes the compiler treat the pixels as read, so it cannot
        // drop the drawing.
        benchmark::ClobberMemory();
    }
}

void BM_FillShapes_Cairo(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    // Cairo's default is the winding rule; the two differ where an outline crosses itself.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (auto _ : state) {
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_paint(cr);
        for (const Shape& s : Scene()) {
            cairo_set_source_rgba(cr, s.r / 255.0, s.g / 255.0, s.b / 255.0, 0.8);
            // Only the first start point is given: each curve starts at the current point, which
            // is where the previous one ended.
            cairo_move_to(cr, s.pts[0][0].x, s.pts[0][0].y);
            for (int k = 0; k < kSegments; ++k)
                cairo_curve_to(cr, s.pts[k][1].x, s.pts[k][1].y, s.pts[k][2].x, s.pts[k][2].y, s.pts[k][3].x,
                               s.pts[k][3].y);
            cairo_close_path(cr);
            // Filling also clears the path, so the next shape starts with an empty one.
            cairo_fill(cr);
        }
        // Cairo requires a flush before the pixel data is accessed directly, and it finishes any
        // pending drawing within the timed frame.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

constexpr int kChainSegments = 20000;

// Cuts a circle of radius 500 into 20,000 straight segments, each control point lying on an end.
// Neighbours copy their shared corner from one array, so joined ends are equal to the last bit, as
// ChainExactEnds needs.
const std::vector<PF_bezierSegment>& ShuffledOutline()
{
    static const std::vector<PF_bezierSegment> outline = [] {
        std::vector<PF_Vector2> corners;
        for (int k = 0; k < kChainSegments; ++k) {
            const double angle = 6.283185307179586 * k / kChainSegments;
            corners.emplace_back(static_cast<float>(500.0 * std::cos(angle)),
                                 static_cast<float>(500.0 * std::sin(angle)));
        }
        std::vector<PF_bezierSegment> segments(kChainSegments);
        for (int k = 0; k < kChainSegments; ++k) {
            PF_bezierSegment& s = segments[static_cast<size_t>(k)];
            const bool backwards = k % 2 == 1;
            // Odd segments run backwards: segment 0 goes from corner 0 to 1, but segment 1 from
            // corner 2 to 1.
            s.pts[0] = s.pts[1] = corners[static_cast<size_t>(backwards ? (k + 1) % kChainSegments : k)];
            s.pts[2] = s.pts[3] = corners[static_cast<size_t>(backwards ? k : (k + 1) % kChainSegments)];
        }
        std::mt19937 random(2027);
        // Segment 0 stays in front, giving the chain a known start and direction.
        std::shuffle(segments.begin() + 1, segments.end(), random);
        return segments;
    }();
    return outline;
}

// Hashes the raw bits of both coordinates, so points that count as equal must also have the same
// bits. The point has to be exactly 8 bytes. Multiplying by an odd number wraps without merging
// two different values, and spreads the bits where std::hash returns its input unchanged.
struct PointHash {
    size_t operator()(const PF_Vector2& p) const
    {
        uint64_t bits;
        std::memcpy(&bits, &p, sizeof bits);
        return std::hash<uint64_t>{}(bits * 0x9E3779B97F4A7C15ull);
    }
};
struct PointEqual {
    bool operator()(const PF_Vector2& a, const PF_Vector2& b) const { return a.x == b.x && a.y == b.y; }
};
using PointIndex = std::unordered_multimap<PF_Vector2, size_t, PointHash, PointEqual>;

// The same chaining for an outline whose ends are exactly equal: each next
// segment is looked up by its end point.
void ChainExactEnds(std::vector<PF_bezierSegment>& segments)
{
    // Each segment but the first is indexed under both its ends, since it may be met from either
    // side. The input must not be empty, because segment 0 starts the chain.
    PointIndex starts, ends;
    for (size_t k = 1; k < segments.size(); ++k) {
        starts.emplace(segments[k].pts[0], k);
        ends.emplace(segments[k].pts[3], k);
    }
    std::vector<char> used(segments.size(), 0);
    std::vector<PF_bezierSegment> chained{segments[0]};
    // Claims the first unused segment at a point. The used check matters because each segment sits
    // in both maps: after segment 1 is reversed to run from corner 1 to 2, a lookup of starts at
    // corner 2 finds it again beside segment 2.
    auto take = [&](PointIndex& index, PF_Vector2 at) {
        auto [from, to] = index.equal_range(at);
        for (; from != to; ++from)
            if (!used[from->second]) {
                used[from->second] = 1;
                return from->second;
            }
        // Zero can mean "none" because segment 0 is never indexed.
        return size_t{0};
    };
    while (chained.size() < segments.size()) {
        const PF_Vector2 end = chained.back().pts[3];
        if (const size_t k = take(starts, end)) {
            chained.push_back(segments[k]);
        } else if (const size_t r = take(ends, end)) {
            chained.push_back(segments[r]);
            // Found by its far end, so its four points are turned round, which keeps the curve and
            // swaps its direction.
            std::reverse(chained.back().pts, chained.back().pts + 4);
        } else {
            // Nothing unused touches the end, so the chain stops and the vector is left holding
            // only the segments joined so far.
            break;
        }
    }
    segments.swap(chained);
}

template <typename Chain>
void ChainShuffled(benchmark::State& state, Chain chain)
{
    for (auto _ : state) {
        // The copy is inside the timed loop, so its cost is part of both chaining times.
        std::vector<PF_bezierSegment> segments = ShuffledOutline();
        chain(segments);
        benchmark::DoNotOptimize(segments.data());
    }
}

void BM_ChainShuffled_PFGraphics(benchmark::State& state)
{
    ChainShuffled(state, [](std::vector<PF_bezierSegment>& segments) { PF_ChainSegments(segments); });
}

void BM_ChainShuffled_ExactEnds(benchmark::State& state)
{
    ChainShuffled(state, ChainExactEnds);
}

// Each benchmark is registered under its function's name, which main repeats as a string; renaming
// one means changing both.
BENCHMARK(BM_FillShapes_PFGraphics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillShapes_Cairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainShuffled_PFGraphics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChainShuffled_ExactEnds)->Unit(benchmark::kMillisecond);

}  // namespace

// Needs no application object, as all drawing goes to images in memory. The exit code is 0
// whatever the ratios turn out to be.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("PF_Graphics / Cairo time per frame", "BM_FillShapes_PFGraphics", "BM_FillShapes_Cairo", 1.0);
    reporter.PrintRatio("Chaining 20,000 shuffled segments / an exact-end join", "BM_ChainShuffled_PFGraphics",
                        "BM_ChainShuffled_ExactEnds", 8.0);
    benchmark::Shutdown();
    return 0;
}
