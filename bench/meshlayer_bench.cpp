// The vector layer: its JSON form beside rapidjson parsing and writing the same
// text, frame evaluation of points bound to bones beside a plain four-weight
// blend of the same points, and the smart warp rebuild.
//
// The drawing: 100,000 points on 20,000 closed five-point curves, each curve the
// outline of one filled shape.
#include "benchratio.h"

#include "bonelayer.h"
#include "m_curve.h"
#include "m_point.h"
#include "m_shape.h"
#include "meshlayer.h"
#include "pf_randomnumbergenerator.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kShapes = 20000;
constexpr int kPointsPerShape = 5;
// Handed to both the writer and the reader, so that saving and loading work from one document
// path. The text itself passes between them in memory.
constexpr const char* kDocPath = "/tmp/zavo-bench/layer.zavo";

// Lays the shapes out 200 to a row, one unit apart: shape 450 is centred on (50, 2). With a radius
// of 0.4 neighbouring outlines never touch.
void BuildDrawing(M_Mesh& mesh)
{
    // Cleanup stays off while the mesh passes through half-built states, such as a curve that has
    // no points yet, and comes back on once the last shape is in.
    mesh.fCleanupEnabled = false;
    for (int s = 0; s < kShapes; ++s) {
        auto* curve = new M_Curve();
        // The mesh takes the curve while it is still empty; the pointer stays in use below to fill
        // it.
        mesh.TakeCurve(curve);
        curve->fClosed = true;
        const float cx = float(s % 200), cy = float(s / 200);
        for (int k = 0; k < kPointsPerShape; ++k) {
            auto* point = new M_Point(0);
            // Point k = 1 sits at 1.257 radians, an offset of about (0.124, 0.380) from the
            // centre.
            const float a = 6.2831853f * float(k) / kPointsPerShape;
            point->SetPos(PF_Vector2(cx + 0.4f * std::cos(a), cy + 0.4f * std::sin(a)), 0);
            mesh.TakePoint(point);
            curve->AddPoint(point, k, 0);
        }
        auto* shape = new M_Shape(0);
        shape->fHasOutline = true;
        // s doubles as the curve's index, because each turn adds exactly one curve. That holds
        // only if the mesh came in empty. There are as many edges as points, since a closed curve
        // also joins point 4 back to point 0.
        for (int k = 0; k < kPointsPerShape; ++k)
            shape->AddEdge(s, k);
        mesh.TakeShape(shape);
    }
    mesh.fCleanupEnabled = true;
}

// SaveSelf runs inside an object opened here, so the result is one complete JSON object that
// either parser can take. The returned string is a copy, made before the writer and its buffer go
// away; that copy counts in the timed save.
std::string SaveText(MeshLayer& layer)
{
    ZavoDocWriter writer(kDocPath, nullptr, false);
    writer.startObject();
    layer.SaveSelf(writer);
    writer.endObject();
    return std::string(writer.text(), writer.length());
}

// Built on the first call and kept for the whole process. Callers ask for it outside their timed
// loops, so whichever benchmark comes first doesn't pay for the build in its figures.
const std::string& LayerText()
{
    static const std::string text = [] {
        MeshLayer layer;
        BuildDrawing(layer.fMesh);
        return SaveText(layer);
    }();
    return text;
}

void BM_LayerSave(benchmark::State& state)
{
    MeshLayer layer;
    BuildDrawing(layer.fMesh);
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveText(layer).size());
    // Read after the loop, as this call may still have to build the drawing a second time.
    state.counters["bytes"] = double(LayerText().size());
}

void BM_LayerLoad(benchmark::State& state)
{
    const std::string& text = LayerText();
    // Each round makes and destroys a whole document, so the time covers allocation and release as
    // well as reading.
    for (auto _ : state) {
        ZavoDoc doc;
        auto* layer = new MeshLayer;
        doc.AddLayer(layer);
        ZavoDocReader reader;
        reader.fDocPath = kDocPath;
        bool loaded = false;
        // The text has to parse before the layer reads from it; the && skips Load otherwise.
        // Load's own answer travels in `loaded`, apart from whether the reading failed.
        const bool read = reader.load(text.data(), text.size(), nullptr) &&
                          ZavoDocReader::catchReadFailures([&] { loaded = layer->Load(reader); }, nullptr);
        // A load that stopped early would look fast, so a wrong shape count ends the process
        // instead of yielding a figure.
        if (!read || !loaded || layer->fMesh.CountShapes() != kShapes) {
            std::fprintf(stderr, "layer not read\n");
            std::abort();
        }
    }
}

void BM_RapidjsonParse(benchmark::State& state)
{
    const std::string& text = LayerText();
    for (auto _ : state) {
        rapidjson::Document document;
        // The iterative flag makes rapidjson parse without recursion, so stack use doesn't grow
        // with nesting.
        document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
}

void BM_RapidjsonWrite(benchmark::State& state)
{
    rapidjson::Document document;
    document.Parse(LayerText().data(), LayerText().size());
    for (auto _ : state) {
        // A fresh buffer each round makes its growth part of the time, as SaveText starts with a
        // new writer each time.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
}

// 5,000 points bound flexibly to a skeleton of 50 bones, evaluated frame after
// frame; state.range(0) plays the document (the playback shortcut).
void BM_SetCurFrameBones(benchmark::State& state)
{
    constexpr int kPoints = 5000;
    constexpr int kBones = 50;
    ZavoDoc doc;
    auto* bones = new BoneLayer;
    for (int b = 0; b < kBones; ++b) {
        M_Bone* bone = bones->fSkeleton.AddBone(0);
        // Bone 0 gets -1 and each later bone hangs on the one before, which makes a single chain
        // of 50.
        bone->fParent = b - 1;
        bone->fPtMatrix.Translate(0.01f * float(b), 0.0f, 0.0f);
    }
    auto* layer = new MeshLayer;
    auto* curve = new M_Curve();
    layer->fMesh.TakeCurve(curve);
    for (int i = 0; i < kPoints; ++i) {
        auto* point = new M_Point(0);
        point->SetPos(PF_Vector2(float(i % 100) * 0.01f, float(i / 100) * 0.01f), 0);
        // Every third point names a bone, 1,667 in all: point 51 gets bone 1. The rest carry -2.
        point->fParent = i % 3 == 0 ? i % kBones : -2;
        layer->fMesh.TakePoint(point);
        curve->AddPoint(point, i, 0);
    }
    doc.AddLayer(bones);
    // The layer becomes a child of the bone layer, which ties its points to that skeleton.
    bones->AddLayer(layer);
    doc.fPlaying = state.range(0) != 0;
    int frame = 1;
    for (auto _ : state) {
        layer->SetCurFrame(frame, false, kMuteHonoured);
        // Runs 1 to 100 and then back to 1, so no two calls in a row ask for the same frame.
        frame = frame % 100 + 1;
    }
    state.SetLabel(doc.fPlaying ? "playing" : "editing");
    state.counters["builds"] = layer->fBoneWeights.Builds();
}

// The reference for one frame of the bound layer: the same 5,000 points each
// moved by four of 50 affine matrices with fixed weights, plain linear blend
// skinning.
void BM_LinearBlend4Points5000(benchmark::State& state)
{
    constexpr int kPoints = 5000;
    constexpr int kBones = 50;
    std::vector<PF_Matrix> bones(kBones);
    for (int b = 0; b < kBones; ++b)
        bones[b].Translate(0.01f * float(b), 0.0f, 0.0f);
    std::vector<PF_Vector2> points(kPoints), moved(kPoints);
    std::vector<int> ids(kPoints * 4);
    std::vector<float> weights(kPoints * 4);
    for (int i = 0; i < kPoints; ++i) {
        points[i] = PF_Vector2(float(i % 100) * 0.01f, float(i / 100) * 0.01f);
        for (int k = 0; k < 4; ++k) {
            // Four different bones for each point, 13 apart: point 45 uses 45, 8, 21 and 34. The
            // equal weights add up to 1.
            ids[i * 4 + k] = (i + 13 * k) % kBones;
            weights[i * 4 + k] = 0.25f;
        }
    }
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            float x = 0.0f, y = 0.0f;
            for (int k = 0; k < 4; ++k) {
                const float* m = bones[ids[i * 4 + k]].m;
                const float w = weights[i * 4 + k];
                // Elements 12 and 13 hold the translation, so a point is moved by the affine part
                // alone, with no divide.
                x += w * (m[0] * points[i].x + m[4] * points[i].y + m[12]);
                y += w * (m[1] * points[i].x + m[5] * points[i].y + m[13]);
            }
            moved[i] = PF_Vector2(x, y);
        }
        benchmark::DoNotOptimize(moved.data());
    }
}

// A rebuild of the warp triangulation of 2,000 scattered points.
void BM_WarpRebuild(benchmark::State& state)
{
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    PF_RandomNumberGenerator random;
    // A fixed seed scatters the same points in every run, which keeps the timings comparable.
    random.Seed(7);
    for (int i = 0; i < 2000; ++i) {
        auto* point = new M_Point(0);
        // Gives 0 to 99.999 in steps of 0.001: a draw of 1234567 becomes 34.567.
        const float x = float(random.genrand_int32() % 100000) / 1000.0f;
        const float y = float(random.genrand_int32() % 100000) / 1000.0f;
        point->SetPos(PF_Vector2(x, y), 0);
        layer->fMesh.TakePoint(point);
    }
    layer->SetContinuousTriangulation(true);
    for (auto _ : state) {
        // Requested anew each round, so that later rounds repeat the work of the first.
        layer->SetNeedsWarpMeshUpdate();
        layer->UpdateWarpMesh(false);
    }
    // No shapes were added above, so the count comes from the triangulation.
    state.counters["triangles"] = double(layer->fMesh.CountShapes());
}

// The names must match the registered ones exactly, with an argument appended as "/0" or "/1". A
// negative time means the benchmark has no result, for instance when filtered out, and its line is
// left out.
void PrintResults(const RatioReporter& reporter)
{
    reporter.PrintRatio("layer JSON load / rapidjson parse", "BM_LayerLoad", "BM_RapidjsonParse", 3.0);
    reporter.PrintRatio("layer JSON save / rapidjson write", "BM_LayerSave", "BM_RapidjsonWrite", 3.0);
    const double editing = reporter.Seconds("BM_SetCurFrameBones/0");
    const double playing = reporter.Seconds("BM_SetCurFrameBones/1");
    if (editing >= 0.0 && playing >= 0.0)
        std::printf("SetCurFrame of 5,000 points on 50 bones: %.1f us editing, %.1f us playing\n", editing * 1e6,
                    playing * 1e6);
    reporter.PrintRatio("SetCurFrame of 5,000 points on 50 bones (playing) / four-weight blend of the points",
                        "BM_SetCurFrameBones/1", "BM_LinearBlend4Points5000", 3.0);
    const double rebuild = reporter.Seconds("BM_WarpRebuild");
    if (rebuild >= 0.0)
        std::printf("smart warp rebuild of 2,000 points: %.2f ms\n", rebuild * 1e3);
}

}  // namespace

BENCHMARK(BM_LayerSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidjsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidjsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetCurFrameBones)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearBlend4Points5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WarpRebuild)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Takes the library's own flags out of argv before anything runs. The reporter has to go
    // through the run before PrintResults can read times from it.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintResults(reporter);
    benchmark::Shutdown();
    return 0;
}
