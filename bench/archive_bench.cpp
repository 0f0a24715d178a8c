// Deflate at level 5 against zlib on a generated 30 MB number-heavy project
// document, and CRC-32 throughput. Prints the speed ratios and compressed sizes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "crc/crc32.h"
#include "deflate/input.h"
#include "deflate/output.h"
#include "zlib_codec.h"

namespace {

// A document like the ones the application saves: layers of animated points with keyframes.
const std::string& Document()
{
    static const std::string text = [] {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<double> coordinate(-500.0, 500.0);
        std::string s = "{\"document\": {\"version\": 14, \"layers\": [\n";
        char number[64];
        for (int layer = 0; s.size() < 30u * 1024 * 1024; ++layer) {
            s += "{\"name\": \"Layer " + std::to_string(layer) + "\", \"type\": \"vector\", \"mesh\": {\"points\": [\n";
            for (int point = 0; point < 200; ++point) {
                s += "{\"id\": " + std::to_string(point) + ", \"pos\": {\"keys\": [";
                for (int key = 0; key < 4; ++key) {
                    std::snprintf(number, sizeof number, "{\"frame\": %d, \"val\": [%.6f, %.6f], \"interp\": 1}", key * 12,
                                  coordinate(rng), coordinate(rng));
                    s += number;
                    if (key < 3) s += ", ";
                }
                s += "]}},\n";
            }
            s += "]}},\n";
        }
        s += "]}}\n";
        return s;
    }();
    return text;
}

class string_input : public nio::input {
public:
    explicit string_input(const std::string& bytes) : _bytes(bytes) {}
    std::size_t _read(char* buffer, std::size_t n) override
    {
        std::size_t got = std::min<std::size_t>(n, _bytes.size() - _position);
        std::memcpy(buffer, _bytes.data() + _position, got);
        _position += got;
        return got;
    }

private:
    const std::string& _bytes;
};

class string_output : public nio::output {
public:
    void write(const char* bytes, std::size_t n) override
    {
        text.append(bytes, n);
        _position += n;
    }
    std::string text;
};

std::string OurCompress(const std::string& data)
{
    string_output sink;
    deflate::output out(sink, 15, 5, true);
    out.begin();
    for (std::size_t i = 0; i < data.size(); i += 65536) out.write(data.data() + i, std::min<std::size_t>(65536, data.size() - i));
    out.end();
    return std::move(sink.text);
}

std::size_t OurDecompress(const std::string& stream, std::string& out)
{
    string_input source(stream);
    deflate::input in(source, 15);
    in.begin();
    std::size_t got = in.read(out.data(), out.size());
    in.end();
    return got;
}

std::map<std::string, double> gSeconds;
std::map<std::string, double> gSizes;

void BM_OurDeflateLevel5(benchmark::State& state)
{
    const std::string& doc = Document();
    std::string stream;
    for (auto _ : state) stream = OurCompress(doc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    state.counters["compressed"] = static_cast<double>(stream.size());
    gSizes["ours"] = static_cast<double>(stream.size());
}

void BM_ZlibDeflateLevel5(benchmark::State& state)
{
    const std::string& doc = Document();
    std::string stream;
    for (auto _ : state) stream = zlib_codec::compress_raw(doc, 5);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
    state.counters["compressed"] = static_cast<double>(stream.size());
    gSizes["zlib"] = static_cast<double>(stream.size());
}

// Both decoders write into memory allocated once, outside the timing: a fresh
// 30 MB buffer per run would time the kernel's page faults as much as the codec.
void BM_OurInflate(benchmark::State& state)
{
    const std::string& doc = Document();
    const std::string stream = zlib_codec::compress_raw(doc, 5);
    std::string out(doc.size(), '\0');
    for (auto _ : state) benchmark::DoNotOptimize(OurDecompress(stream, out));
    if (out != doc) state.SkipWithError("decompressed bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_ZlibInflate(benchmark::State& state)
{
    const std::string& doc = Document();
    const std::string stream = zlib_codec::compress_raw(doc, 5);
    std::string out(doc.size(), '\0');
    for (auto _ : state) benchmark::DoNotOptimize(zlib_codec::decompress_raw(stream, out.data(), out.size()));
    if (out != doc) state.SkipWithError("decompressed bytes differ");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_Crc32(benchmark::State& state)
{
    const std::string& doc = Document();
    std::uint32_t crc = 0;
    for (auto _ : state) crc = crc::crc32(0, doc.data(), doc.size());
    benchmark::DoNotOptimize(crc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

BENCHMARK(BM_OurDeflateLevel5)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ZlibDeflateLevel5)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
// Decoding takes tens of milliseconds, so a busy machine sways single runs:
// the ratio is taken from the medians of repeated runs.
BENCHMARK(BM_OurInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// Keeps each benchmark's time per iteration (the median of repeated ones) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) gSeconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [](const char* ours, const char* theirs) {
        return gSeconds.count(ours) && gSeconds.count(theirs) ? gSeconds[theirs] / gSeconds[ours] : 0.0;
    };
    std::printf("\ndocument: %zu bytes\n", Document().size());
    std::printf("compression speed, ours / zlib: %.2f (goal >= 1)\n", ratio("BM_OurDeflateLevel5", "BM_ZlibDeflateLevel5"));
    std::printf("compressed size, ours: %.0f bytes, zlib: %.0f bytes (ours %.2f%% of zlib; goal within 1%%)\n", gSizes["ours"], gSizes["zlib"],
                gSizes["zlib"] > 0 ? 100.0 * gSizes["ours"] / gSizes["zlib"] : 0.0);
    std::printf("decompression speed, ours / zlib: %.2f (goal >= 1)\n", ratio("BM_OurInflate", "BM_ZlibInflate"));
    if (gSeconds.count("BM_Crc32"))
        std::printf("CRC-32: %.2f GB/s (goal >= 1)\n", Document().size() / gSeconds["BM_Crc32"] / 1e9);
    return 0;
}
