// Parses and writes one large document (about 30 MB, mostly floats) through our
// JSON reader and writer and through rapidjson directly, in the same run, and
// prints the ratios ours / rapidjson. Both sides do the same work: the raw parse
// takes the reader's flags (iterative), and the raw writer writes the same text,
// numbers with at most six decimals. Goals: the reader within 1.5 times the raw
// parse and walk, the writer as fast as the raw writer.
#include "pf_jsonreader.h"
#include "pf_jsonwriter.h"
#include "pf_rapidjson_p.h"  // the same rapidjson, with the same checks, as the library
#include "benchratio.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// The number text of our writer, made here with the standard library: whole
// numbers as "3.0", others rounded to six decimals less trailing zeros. The
// benchmark's floats are whole or at least 0.0001 from a whole number.
template <typename Writer>
void WriteNumber(Writer& writer, float value)
{
    char text[64];
    char* end = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6).ptr;
    while (end[-1] == '0')
        --end;
    if (end[-1] == '.')
        *end++ = '0';
    writer.RawValue(text, static_cast<rapidjson::SizeType>(end - text), rapidjson::kNumberType);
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
        WriteNumber(writer, layer.fX);
        writer.Key("y");
        WriteNumber(writer, layer.fY);
        writer.Key("keys");
        writer.StartArray();
        for (float key : layer.fKeys)
            WriteNumber(writer, key);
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
        document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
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

// The raw writer's text, to show that both writers write the same document.
std::string RawText()
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    WriteRaw(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

BENCHMARK(ReadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOursBenchmark)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRawBenchmark)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("document: %.1f MB; the raw writer writes %s\n", static_cast<double>(DocumentText().size()) / 1e6,
                RawText() == DocumentText() ? "the same text" : "A DIFFERENT TEXT");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("parse and read", "ReadOurs", "ReadRaw", 1.5);
    reporter.PrintRatio("write", "WriteOursBenchmark", "WriteRawBenchmark", 1.0);
    benchmark::Shutdown();
    return 0;
}
