// Parses and writes one large document (about 30 MB, mostly floats) through our
// JSON reader and writer and through rapidjson directly, in the same run, and
// prints how much slower ours are: the reader should stay within 1.5 times raw
// rapidjson's parse, the writer as fast as rapidjson with its own number writer.
#include "pf_jsonreader.h"
#include "pf_jsonwriter.h"
#include "pf_rapidjson_p.h"  // the same rapidjson, with the same checks, as the library

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kLayers = 150000;
constexpr int kKeysPerLayer = 12;

struct Layer {
    int fId;
    std::string fName;
    float fX;
    float fY;
    std::vector<float> fKeys;
};

const std::vector<Layer>& Layers()
{
    static const std::vector<Layer> layers = [] {
        std::mt19937 random(5489);
        std::uniform_real_distribution<float> value(-5000.0f, 5000.0f);
        std::vector<Layer> made;
        made.reserve(kLayers);
        for (int i = 0; i < kLayers; ++i) {
            Layer layer {i, "layer " + std::to_string(i), value(random), value(random), {}};
            for (int k = 0; k < kKeysPerLayer; ++k)
                layer.fKeys.push_back(k % 4 == 0 ? static_cast<float>(k) : value(random));
            made.push_back(std::move(layer));
        }
        return made;
    }();
    return layers;
}

void WriteOurs(PF_JSONWriter& writer)
{
    writer.startObject();
    writer.writeKey("layers");
    writer.startArray();
    for (const Layer& layer : Layers()) {
        writer.startObject();
        writer.writeValue("id", layer.fId);
        writer.writeValue("name", layer.fName.c_str());
        writer.writeValue("x", layer.fX);
        writer.writeValue("y", layer.fY);
        writer.writeKey("keys");
        writer.startArray();
        for (float key : layer.fKeys)
            writer.write(static_cast<double>(key));
        writer.endArray();
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

template <typename Writer>
void WriteRaw(Writer& writer)
{
    writer.StartObject();
    writer.Key("layers");
    writer.StartArray();
    for (const Layer& layer : Layers()) {
        writer.StartObject();
        writer.Key("id");
        writer.Int(layer.fId);
        writer.Key("name");
        writer.String(layer.fName.c_str(), static_cast<rapidjson::SizeType>(layer.fName.size()));
        writer.Key("x");
        writer.Double(layer.fX);
        writer.Key("y");
        writer.Double(layer.fY);
        writer.Key("keys");
        writer.StartArray();
        for (float key : layer.fKeys)
            writer.Double(key);
        writer.EndArray();
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
}

const std::string& DocumentText()
{
    static const std::string text = [] {
        PF_JSONWriter writer(false);
        WriteOurs(writer);
        return std::string(writer.text(), writer.length());
    }();
    return text;
}

void ReadOurs(benchmark::State& state)
{
    const std::string& text = DocumentText();
    for (auto _ : state) {
        PF_JSONReader reader;
        double sum = 0;
        const bool loaded = reader.load(text.c_str(), text.size(), nullptr);
        const bool walked = reader.readRoot([&] {
            return reader.readArray("layers", true, [&](unsigned int) {
                reader.readObject(true, [&] {
                    int id = 0;
                    double x = 0;
                    double y = 0;
                    reader.readValue("id", id, true);
                    reader.readValue("x", x, true);
                    reader.readValue("y", y, true);
                    sum += id + x + y;
                    return reader.readArray("keys", true, [&](unsigned int) {
                        double key = 0;
                        reader.readValue(key, true);
                        sum += key;
                    });
                });
            });
        }, nullptr);
        benchmark::DoNotOptimize(sum);
        if (!loaded || !walked)
            state.SkipWithError("the document did not read back");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void ReadRaw(benchmark::State& state)
{
    const std::string& text = DocumentText();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.c_str(), text.size());
        double sum = 0;
        for (const rapidjson::Value& layer : document["layers"].GetArray()) {
            sum += layer["id"].GetInt() + layer["x"].GetDouble() + layer["y"].GetDouble();
            for (const rapidjson::Value& key : layer["keys"].GetArray())
                sum += key.GetDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void WriteOursBenchmark(benchmark::State& state)
{
    for (auto _ : state) {
        PF_JSONWriter writer(false);
        WriteOurs(writer);
        benchmark::DoNotOptimize(writer.length());
    }
}

void WriteRawBenchmark(benchmark::State& state)
{
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        WriteRaw(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
}

// Keeps the time per iteration of each benchmark to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.iterations > 0)
                fSeconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const char* what, const char* ours, const char* raw, double goal) const
    {
        const auto o = fSeconds.find(ours);
        const auto r = fSeconds.find(raw);
        if (o == fSeconds.end() || r == fSeconds.end() || r->second <= 0)
            return;
        const double ratio = o->second / r->second;
        std::printf("%s: ours / raw rapidjson = %.2f (goal at most %.2f)%s\n", what, ratio, goal,
                    ratio <= goal ? "" : "  <- slower than the goal");
    }

private:
    std::map<std::string, double> fSeconds;
};

} // namespace

BENCHMARK(ReadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOursBenchmark)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRawBenchmark)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("document: %.1f MB\n", static_cast<double>(DocumentText().size()) / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("parse and read", "ReadOurs", "ReadRaw", 1.5);
    reporter.PrintRatio("write", "WriteOursBenchmark", "WriteRawBenchmark", 1.0);
    benchmark::Shutdown();
    return 0;
}
