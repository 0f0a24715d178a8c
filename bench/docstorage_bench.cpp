// Document storage over a generated project of 10,000 animated layers:
// - the JSON project saved and loaded in memory beside rapidjson writing and
//   parsing the same text (goal: at most 3 times rapidjson);
// - the compressed document saved to and opened from a file beside rapidjson
//   with zlib's deflate and inflate of the same text and a plain file write;
// - a root undo snapshot of all 10,000 layers (goal: under 50 ms), first into
//   history slots that hold no memory yet, then with the history full, when each
//   new step reuses the memory of the step it drops, and after changing one
//   layer, when the unchanged layers hand over the records of their last
//   snapshots (the first of the fresh-slot runs writes every layer);
// - the legacy text reader beside a plain scan of the same bytes into white-space
//   separated tokens (goal: 20 MB/s or more).
// Loads and parses run once untimed first, so that neither side pays for the
// process's first touch of its memory.
#include "benchratio.h"
#include "meshlayer.h"
#include "pf_memstream.h"
#include "pf_rapidjson_p.h"  // the same rapidjson, with the same checks, as the library
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavolayerfactory.h"
#include "zlib_codec.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kLayers = 10000;

void Animate(ZavoLayer& layer, int i)
{
    layer.fName = ("Layer " + std::to_string(i)).c_str();
    layer.fUUID = ("00000000-0000-0000-0000-" + std::to_string(100000000000 + i)).c_str();
    for (int frame = 1; frame <= 48; frame += 6) {
        layer.fTranslation.SetValue(frame, PF_Vector3(0.01f * frame + i, -0.5f * frame, 0.0f));
        layer.fRotationZ.SetValue(frame, 0.1f * frame);
        layer.fAlpha.SetValue(frame, 1.0f - 0.01f * frame);
    }
}

ZavoDoc& Project()
{
    static ZavoDoc* const doc = [] {
        auto* made = new ZavoDoc;  // lives for the whole run
        for (int i = 0; i < kLayers; ++i) {
            ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
            Animate(*layer, i);
            made->AddLayer(layer);
        }
        return made;
    }();
    return *doc;
}

const std::string& ProjectText()
{
    static const std::string text = [] {
        ZavoDocWriter writer(false);
        Project().SaveToWriter(writer, nullptr, false, nullptr, 0);
        return std::string(writer.text(), writer.length());
    }();
    return text;
}

std::string ScratchPath(const char* name)
{
    return "/tmp/docstorage-bench-" + std::to_string(getpid()) + "-" + name;
}

void BM_SaveProject(benchmark::State& state)
{
    for (auto _ : state) {
        ZavoDocWriter writer(false);
        Project().SaveToWriter(writer, nullptr, false, nullptr, 0);
        benchmark::DoNotOptimize(writer.length());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ProjectText().size()));
}

void BM_RapidjsonWrite(benchmark::State& state)
{
    rapidjson::Document dom;
    dom.Parse<rapidjson::kParseIterativeFlag>(ProjectText().c_str(), ProjectText().size());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        dom.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * ProjectText().size()));
}

bool LoadProject(const std::string& text)
{
    ZavoDocReader reader;
    if (!reader.load(text.c_str(), text.size(), nullptr))
        return false;
    ZavoDoc doc;
    doc.Load(reader, false);
    return doc.CountLayers() == kLayers;
}

void BM_LoadProject(benchmark::State& state)
{
    const std::string& text = ProjectText();
    (void)LoadProject(text);
    for (auto _ : state)
        if (!LoadProject(text))
            state.SkipWithError("the project did not load");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

bool RapidjsonParse(const char* text, size_t size)
{
    rapidjson::Document dom;
    dom.Parse<rapidjson::kParseIterativeFlag>(text, size);
    return dom.IsObject();
}

void BM_RapidjsonParse(benchmark::State& state)
{
    const std::string& text = ProjectText();
    (void)RapidjsonParse(text.c_str(), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(RapidjsonParse(text.c_str(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_SaveCompressed(benchmark::State& state)
{
    const std::string path = ScratchPath("save.zavo");
    for (auto _ : state)
        if (Project().Save(path.c_str(), 1, nullptr, false, nullptr, 0, false, false) != 0)
            state.SkipWithError("the compressed save failed");
    unlink(path.c_str());
}

void BM_RapidjsonDeflateWrite(benchmark::State& state)
{
    rapidjson::Document dom;
    dom.Parse<rapidjson::kParseIterativeFlag>(ProjectText().c_str(), ProjectText().size());
    const std::string path = ScratchPath("raw.deflate");
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        dom.Accept(writer);
        const std::string packed = zlib_codec::compress_raw(std::string(buffer.GetString(), buffer.GetSize()), 6);
        std::ofstream(path, std::ios::binary).write(packed.data(), static_cast<std::streamsize>(packed.size()));
    }
    unlink(path.c_str());
}

bool OpenCompressed(const std::string& path)
{
    ZavoDoc doc;
    return doc.Load(path.c_str(), true, false, nullptr) && doc.CountLayers() == kLayers;
}

void BM_OpenCompressed(benchmark::State& state)
{
    const std::string path = ScratchPath("open.zavo");
    if (Project().Save(path.c_str(), 1, nullptr, false, nullptr, 0, false, false) != 0)
        state.SkipWithError("the compressed save failed");
    (void)OpenCompressed(path);
    for (auto _ : state)
        if (!OpenCompressed(path))
            state.SkipWithError("the compressed document did not open");
    unlink(path.c_str());
}

bool InflateAndParse(const std::string& path, char* text)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const size_t size = zlib_codec::decompress_raw(bytes.str(), text, ProjectText().size());
    return RapidjsonParse(text, size);
}

void BM_InflateRapidjsonParse(benchmark::State& state)
{
    const std::string path = ScratchPath("raw-open.deflate");
    const std::string packed = zlib_codec::compress_raw(ProjectText(), 6);
    std::ofstream(path, std::ios::binary).write(packed.data(), static_cast<std::streamsize>(packed.size()));
    std::unique_ptr<char[]> text(new char[ProjectText().size() + 1]);
    (void)InflateAndParse(path, text.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(InflateAndParse(path, text.get()));
    unlink(path.c_str());
}

// Runs first, a fixed few times: each step goes into a slot of the history that
// has held nothing yet.
void BM_RootUndoSnapshotFreshSlot(benchmark::State& state)
{
    ZavoDoc& doc = Project();
    for (auto _ : state)
        doc.PrepUndo(nullptr, nullptr, false);
}

// With the history full each new step takes over the memory of the step it drops.
void BM_RootUndoSnapshot(benchmark::State& state)
{
    ZavoDoc& doc = Project();
    for (int i = 0; i < ZavoDoc::kUndoLevels; ++i)
        doc.PrepUndo(nullptr, nullptr, false);
    for (auto _ : state)
        doc.PrepUndo(nullptr, nullptr, false);
}

// The worst case: every layer changed since the last snapshot.
void BM_RootUndoSnapshotAllChanged(benchmark::State& state)
{
    ZavoDoc& doc = Project();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kLayers; ++i)
            doc.Layer(i)->MarkModified();
        state.ResumeTiming();
        doc.PrepUndo(nullptr, nullptr, false);
    }
}

// The editing pattern the history is built for: one layer changes (its edit
// renews its stamp), then a step snapshots the whole document.
void BM_RootUndoSnapshotAfterOneEdit(benchmark::State& state)
{
    ZavoDoc& doc = Project();
    doc.PrepUndo(nullptr, nullptr, false);
    int edit = 0;
    for (auto _ : state) {
        ZavoLayer* layer = doc.Layer(edit % kLayers);
        layer->fRotationZ.SetValue(60, 0.001f * ++edit);
        layer->MarkModified();
        doc.PrepUndo(nullptr, nullptr, false);
    }
}

const std::string& LegacyText()
{
    static const std::string text = [] {
        PF_MemStream stream;
        stream.OpenWrite(1 << 20);
        const auto write = [&stream](const char* text) { stream.WriteBytes(text, static_cast<int>(std::strlen(text))); };
        write("application/x-vnd.pf_zavodoc\nversion 56\n#escaped_quotes\n\n### layers\n");
        for (int i = 0; i < kLayers; ++i) {
            MeshLayer layer;
            Animate(layer, i);
            write("layer_type 1\n{\n");
            ++stream.fIndent;
            layer.SaveGenerics(&stream);
            --stream.fIndent;
            write("}\n");
        }
        return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
    }();
    return text;
}

void BM_LegacyRead(benchmark::State& state)
{
    const std::string& text = LegacyText();
    for (auto _ : state) {
        PF_MemStream stream;
        stream.OpenRead(text.data(), static_cast<int>(text.size()));
        ZavoDoc doc(&stream, true);
        if (doc.fLoadError || doc.CountLayers() != kLayers)
            state.SkipWithError("the generated document did not read back");
        benchmark::DoNotOptimize(doc.CountLayers());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LegacyTokenScan(benchmark::State& state)
{
    const std::string& text = LegacyText();
    for (auto _ : state) {
        size_t tokens = 0;
        bool inToken = false;
        for (const char c : text) {
            const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
            tokens += !space && !inToken;
            inToken = !space;
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidjsonWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidjsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidjsonDeflateWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateRapidjsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootUndoSnapshotFreshSlot)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootUndoSnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootUndoSnapshotAllChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootUndoSnapshotAfterOneEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyTokenScan)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("project text: %.1f MB, %d layers\n", ProjectText().size() / 1e6, kLayers);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("project save beside rapidjson", "BM_SaveProject", "BM_RapidjsonWrite", 3.0);
    reporter.PrintRatio("project load beside rapidjson", "BM_LoadProject", "BM_RapidjsonParse", 3.0);
    reporter.PrintRatio("compressed save beside rapidjson and zlib", "BM_SaveCompressed", "BM_RapidjsonDeflateWrite",
                        3.0);
    reporter.PrintRatio("compressed open beside zlib and rapidjson", "BM_OpenCompressed", "BM_InflateRapidjsonParse",
                        3.0);
    const std::string snapshotOf = "root undo snapshot of " + std::to_string(kLayers) + " layers";
    reporter.PrintSeconds(snapshotOf + " into a fresh slot", "BM_RootUndoSnapshotFreshSlot", 0.050);
    reporter.PrintSeconds(snapshotOf + ", history full", "BM_RootUndoSnapshot", 0.050);
    const double allChanged = reporter.Seconds("BM_RootUndoSnapshotAllChanged");
    if (allChanged > 0.0)
        std::printf("root undo snapshot of %d layers, all changed: %.1f ms\n", kLayers, allChanged * 1e3);
    reporter.PrintSeconds(snapshotOf + " after changing one", "BM_RootUndoSnapshotAfterOneEdit", 0.050);
    const double seconds = reporter.Seconds("BM_LegacyRead");
    if (seconds > 0.0)
        ReportGoal("legacy text read", LegacyText().size() / seconds / 1e6, GoalSense::AtLeast, 20.0, " MB/s");
    else
        ReportGoalNotMeasured("legacy text read", "BM_LegacyRead did not run");
    reporter.PrintRatio("legacy read beside a token scan", "BM_LegacyRead", "BM_LegacyTokenScan");
    benchmark::Shutdown();
    return 0;
}
