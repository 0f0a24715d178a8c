// Vector mesh in JSON: writing and reading a drawing of 100,000 points (one open
// curve through them and a shape on every hundredth segment), as a snapshot and as
// a document file. The reference is rapidjson parsing the same text alone.
#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kDocPath = "/tmp/zavo-bench/drawing.zavo";

void BuildDrawing(M_Mesh& mesh, int points)
{
    M_Curve* curve = new M_Curve();
    mesh.TakeCurve(curve);
    for (int i = 0; i < points; ++i) {
        M_Point* point = new M_Point(0);
        point->SetPos(PF_Vector2(float(i % 1000), float(i / 1000)), 0);
        mesh.TakePoint(point);
        curve->AddPoint(point, i, 0);
    }
    mesh.fCleanupEnabled = false;  // the shapes' edges need no ordering here
    for (int s = 0; s + 1 < points; s += 100) {
        M_Shape* shape = new M_Shape(0);
        mesh.TakeShape(shape);
        shape->fHasOutline = true;
        shape->AddEdge(0, s);
    }
    mesh.fCleanupEnabled = true;
}

std::string SaveText(M_Mesh& mesh, bool toFile)
{
    ZavoDocWriter writer(toFile ? kDocPath : nullptr, nullptr, false);
    mesh.Save(writer, toFile ? kDocPath : nullptr);
    return std::string(writer.text(), writer.length());
}

void BM_JSONSave(benchmark::State& state)
{
    M_Mesh mesh;
    BuildDrawing(mesh, int(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state)
        bytes = SaveText(mesh, state.range(1) != 0).size();
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_JSONSave)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

void BM_JSONLoad(benchmark::State& state)
{
    M_Mesh source;
    BuildDrawing(source, int(state.range(0)));
    const bool fromFile = state.range(1) != 0;
    const std::string text = SaveText(source, fromFile);
    for (auto _ : state) {
        ZavoDocReader reader;
        if (fromFile)
            reader.fDocPath = kDocPath;
        M_Mesh mesh;
        const bool read = reader.load(text.data(), text.size(), nullptr) &&
                          ZavoDocReader::catchReadFailures([&] { mesh.Load(reader, false, nullptr, nullptr); }, nullptr);
        if (!read || mesh.CountPoints() != state.range(0)) {
            std::fprintf(stderr, "mesh not read\n");
            std::abort();
        }
    }
}
BENCHMARK(BM_JSONLoad)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

void BM_JSONParseReference(benchmark::State& state)
{
    M_Mesh source;
    BuildDrawing(source, int(state.range(0)));
    const std::string text = SaveText(source, false);
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
}
BENCHMARK(BM_JSONParseReference)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
