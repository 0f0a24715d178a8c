// The common part of the layer JSON object, written and read for 10,000 layers
// with keyed channels, beside rapidjson writing and parsing a DOM with the same
// keys and values in the same run; and the document's frame evaluation over 240
// frames at 50, 500 and 5,000 top-level layers. Goals: writing within 1.5 times
// and reading within 2 times rapidjson; under 1 ms a frame at 500 layers.
#include "benchratio.h"
#include "pf_rapidjson_p.h"  // the same rapidjson, with the same checks, as the library
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLayers = 10000;
constexpr int kFrames = 240;
const char* const kClasses[] = {"MeshLayer", "ImageLayer", "NoteLayer", "PatchLayer", "TextLayer"};

// A leaf layer with a handful of keyed channels, as a drawn character has.
ZavoLayer* KeyedLayer(int i)
{
    ZavoLayer* layer = ZavoLayerFactory::createObject(kClasses[i % 5]);
    layer->fName = ("Layer " + std::to_string(i)).c_str();
    const float t = static_cast<float>(i % 97) / 97.0f;
    layer->fTranslation.SetValue(0, PF_Vector3(t, -t, 0.0f));
    layer->fTranslation.SetValue(48, PF_Vector3(-t, t, 0.5f));
    layer->fTranslation.SetValue(kFrames, PF_Vector3(t, t, 0.0f));
    layer->fRotationZ.SetValue(24, t * 3.0f);
    layer->fRotationZ.SetValue(120, -t);
    layer->fScale.SetValue(96, PF_Vector3(1.5f, 1.5f, 1.0f));
    layer->fAlpha.SetValue(200, 0.5f);
    return layer;
}

struct Layers {
    std::vector<std::unique_ptr<ZavoLayer>> layers;
    Layers()
    {
        for (int i = 0; i < kLayers; ++i)
            layers.emplace_back(KeyedLayer(i));
    }
};

Layers& SharedLayers()
{
    static Layers shared;
    return shared;
}

// {"layers": [...]}, as a document holds its layers.
void WriteLayers(ZavoDocWriter& writer)
{
    writer.startObject();
    writer.writeKey("layers");
    writer.startArray();
    for (auto& layer : SharedLayers().layers)
        layer->Save(writer, nullptr);
    writer.endArray();
    writer.endObject();
}

const std::string& LayersText()
{
    static const std::string text = [] {
        ZavoDocWriter writer(false);
        WriteLayers(writer);
        return std::string(writer.text(), writer.length());
    }();
    return text;
}

const rapidjson::Document& LayersDOM()
{
    static const rapidjson::Document document = [] {
        rapidjson::Document dom;
        dom.Parse<rapidjson::kParseIterativeFlag>(LayersText().c_str(), LayersText().size());
        return dom;
    }();
    return document;
}

void SaveOurs(benchmark::State& state)
{
    SharedLayers();
    for (auto _ : state) {
        ZavoDocWriter writer(false);
        WriteLayers(writer);
        benchmark::DoNotOptimize(writer.length());
    }
}

void SaveRapidjson(benchmark::State& state)
{
    const rapidjson::Document& dom = LayersDOM();
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        dom.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
}

// Reads onto the existing layers, as undo does, so that making layers is not timed.
void LoadOurs(benchmark::State& state)
{
    const std::string& text = LayersText();
    Layers& target = SharedLayers();
    for (auto _ : state) {
        ZavoDocReader reader;
        bool ok = reader.load(text.data(), text.size(), nullptr);
        size_t index = 0;
        ok = ok && ZavoDocReader::catchReadFailures(
                       [&] {
                           reader.readArray("layers", true, [&](unsigned int) {
                               reader.readObject(false, [&] { ok = target.layers[index++]->Load(reader) && ok; });
                           });
                       },
                       nullptr);
        if (!ok || index != target.layers.size())
            state.SkipWithError("the layers did not read back");
    }
}

// Counts every value, so that the whole DOM is visited once.
size_t Visit(const rapidjson::Value& value)
{
    size_t count = 1;
    if (value.IsObject())
        for (const auto& member : value.GetObject())
            count += Visit(member.value);
    else if (value.IsArray())
        for (const auto& element : value.GetArray())
            count += Visit(element);
    return count;
}

void LoadRapidjson(benchmark::State& state)
{
    const std::string& text = LayersText();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
        benchmark::DoNotOptimize(Visit(document));
    }
}

// Depth sorting of the top-level layers on (argument 1) or off.
void SetCurFrame(benchmark::State& state)
{
    ZavoDoc doc;
    for (int i = 0; i < state.range(0); ++i)
        doc.AddLayer(KeyedLayer(i));
    doc.fDepthSort = state.range(1) != 0;
    for (auto _ : state)
        for (int frame = 1; frame <= kFrames; ++frame)
            doc.SetCurFrame(frame, false, kMuteHonoured);
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}

// A frame's evaluation against its goals: under 1 ms at 500 layers, and as much a
// layer at 5,000 layers as at 500.
void PrintFrameEvaluation(const RatioReporter& reporter)
{
    const double at500 = reporter.Seconds("SetCurFrame/layers:500/depth_sort:1") / kFrames;
    const double at5000 = reporter.Seconds("SetCurFrame/layers:5000/depth_sort:1") / kFrames;
    const double unsorted500 = reporter.Seconds("SetCurFrame/layers:500/depth_sort:0") / kFrames;
    if (unsorted500 > 0.0)
        std::printf("frame evaluation, 500 layers without depth sorting: %.3f ms\n", unsorted500 * 1e3);
    if (at500 > 0.0)
        ReportGoal("frame evaluation, 500 layers", at500 * 1e3, GoalSense::AtMost, 1.0, " ms");
    else
        ReportGoalNotMeasured("frame evaluation, 500 layers", "SetCurFrame at 500 layers did not run");
    if (at500 > 0.0 && at5000 > 0.0)
        ReportGoal("frame evaluation per layer, 5000 layers / 500 layers", at5000 / (10.0 * at500), GoalSense::AtMost,
                   1.5, "x");
    else
        ReportGoalNotMeasured("frame evaluation per layer, 5000 layers / 500 layers", "a size did not run");
}

}  // namespace

BENCHMARK(SaveOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveRapidjson)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadRapidjson)->Unit(benchmark::kMillisecond);
BENCHMARK(SetCurFrame)
    ->ArgsProduct({{50, 500, 1000, 5000}, {1, 0}})
    ->ArgNames({"layers", "depth_sort"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("%d layers: %.1f MB of JSON\n", kLayers, static_cast<double>(LayersText().size()) / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("layer save", "SaveOurs", "SaveRapidjson", 1.5);
    reporter.PrintRatio("layer load", "LoadOurs", "LoadRapidjson", 2.0);
    PrintFrameEvaluation(reporter);
    benchmark::Shutdown();
    return 0;
}
