// Vector mesh in JSON: writing and reading a drawing of n points (one open curve
// through them and a shape on every hundredth segment), as a snapshot and as a
// document file. The reference is rapidjson parsing the same text alone, with the
// flags of our reader. Loads report their peak memory.
#include "m_mesh_bench_support.h"

#include "m_curve.h"
#include "m_mesh.h"
#include "m_point.h"
#include "m_shape.h"
#include "pf_jsonreader.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace mesh_bench;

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

bool LoadText(const std::string& text, bool fromFile, int points)
{
    ZavoDocReader reader;
    if (fromFile)
        reader.fDocPath = kDocPath;
    M_Mesh mesh;
    return reader.load(text.data(), text.size(), nullptr) &&
           ZavoDocReader::catchReadFailures([&] { mesh.Load(reader, false, nullptr, nullptr); }, nullptr) &&
           mesh.CountPoints() == points;
}

void BM_JSONLoad(benchmark::State& state)
{
    const int points = int(state.range(0));
    const bool fromFile = state.range(1) != 0;
    std::string text;
    {
        M_Mesh source;
        BuildDrawing(source, points);
        text = SaveText(source, fromFile);
    }
    const std::string key = "load/" + std::to_string(points) + (fromFile ? "/file" : "");
    const Footprint footprint = MeasureInChildOnce(key, points, [&](long* kept) {
        const long before = BytesInUse();
        M_Mesh mesh;
        bool read = false;
        {
            ZavoDocReader reader;  // the parsed document goes with it; the mesh stays
            if (fromFile)
                reader.fDocPath = kDocPath;
            read = reader.load(text.data(), text.size(), nullptr) &&
                   ZavoDocReader::catchReadFailures([&] { mesh.Load(reader, false, nullptr, nullptr); }, nullptr);
        }
        *kept = BytesInUse() - before;
        return read && mesh.CountPoints() == points;
    });
    for (auto _ : state) {
        if (!LoadText(text, fromFile, points)) {
            std::fprintf(stderr, "mesh not read\n");
            std::abort();
        }
    }
    state.counters["bytes"] = double(text.size());
    PerOperation(state, points);
    Record(state, footprint);
}

void BM_JSONParseReference(benchmark::State& state)
{
    const int points = int(state.range(0));
    std::string text;
    {
        M_Mesh source;
        BuildDrawing(source, points);
        text = SaveText(source, false);
    }
    const auto parse = [&text] {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
        return document.IsObject();
    };
    const Footprint footprint =
        MeasureInChildOnce("parse/" + std::to_string(points), points, [&](long*) { return parse(); });
    for (auto _ : state)
        benchmark::DoNotOptimize(parse());
    PerOperation(state, points);
    state.counters["first_s"] = footprint.firstSeconds;
}

// Our reader's parse alone, without the mesh: splits the load's time into
// parsing and building.
void BM_JSONReaderParse(benchmark::State& state)
{
    const int points = int(state.range(0));
    std::string text;
    {
        M_Mesh source;
        BuildDrawing(source, points);
        text = SaveText(source, false);
    }
    for (auto _ : state) {
        ZavoDocReader reader;
        benchmark::DoNotOptimize(reader.load(text.data(), text.size(), nullptr));
    }
    PerOperation(state, points);
}

}  // namespace

void mesh_bench::RegisterJSONBenchmarks()
{
    // The largest drawing's text (about 1.5 GB) is above the readers' default
    // limit, which guards the program against texts larger than it ever writes.
    PF_JSONReader::SetMaximumTextSize(size_t(4) << 30);
    benchmark::RegisterBenchmark("BM_JSONSave", BM_JSONSave)
        ->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);
    for (int size : Sizes()) {
        // Both warmed up alike: the loop times loads into memory the process has
        // touched before; the first run in a fresh process is timed apart.
        benchmark::RegisterBenchmark("BM_JSONLoad", BM_JSONLoad)
            ->Args({size, 0})->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_JSONParseReference", BM_JSONParseReference)
            ->Arg(size)->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_JSONReaderParse", BM_JSONReaderParse)->Arg(size)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_JSONLoad", BM_JSONLoad)
        ->Args({100000, 1})->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond);
}
