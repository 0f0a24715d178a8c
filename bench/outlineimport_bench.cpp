// The SVG import of a 10 MB document of paths beside librsvg parsing the same
// document (librsvg2-dev, benchmark only): ours builds the vector mesh, librsvg
// its render tree. Teardown is left out of both. Both are timed on a heap that
// has grown to their size once already (freed memory stays with the process):
// otherwise the first touch of the mesh's fresh pages, about 1 GB for this
// document, is what gets timed, and on a virtual machine that alone costs
// several times the import's own work. A document of one path of many
// subpaths is timed beside one of as many bytes of separate paths.
#include "benchratio.h"
#include "m_mesh.h"
#include "pf_memstream.h"
#include "textobj.h"

#include <librsvg/rsvg.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr size_t kDocumentBytes = 10u << 20;
constexpr size_t kSmallDocumentBytes = 2u << 20;

// Deterministic numbers for the document.
class Numbers {
public:
    double Next(double low, double high)
    {
        fState = fState * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * static_cast<double>(fState >> 11) / 9007199254740992.0;
    }

private:
    uint64_t fState = 20261216;
};

void Append(std::string& out, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    out += text;
}

// Paths as drawing programs write them: cubic runs, relative lines, a
// quadratic and an arc, closed, each with its own fill; every tenth in a
// transformed group.
std::string MakeDocument(size_t bytes)
{
    Numbers n;
    std::string doc = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" "
                      "height=\"1000\">\n";
    for (int i = 0; doc.size() < bytes; ++i) {
        const bool grouped = i % 10 == 0;
        if (grouped) {
            doc += "<g transform=\"translate(";
            Append(doc, n.Next(-50, 50));
            doc += " ";
            Append(doc, n.Next(-50, 50));
            doc += ") rotate(";
            Append(doc, n.Next(0, 90));
            doc += ")\">";
        }
        const auto pair = [&](const char* separator) {
            Append(doc, n.Next(0, 1000));
            doc += ",";
            Append(doc, n.Next(0, 1000));
            doc += separator;
        };
        doc += "<path d=\"M";
        pair(" ");
        for (int c = 0; c < 4; ++c) {
            doc += "C";
            pair(" ");
            pair(" ");
            pair(" ");
        }
        for (int l = 0; l < 2; ++l) {
            doc += "l";
            Append(doc, n.Next(-40, 40));
            doc += ",";
            Append(doc, n.Next(-40, 40));
            doc += " ";
        }
        doc += "q";
        Append(doc, n.Next(-40, 40));
        doc += ",";
        Append(doc, n.Next(-40, 40));
        doc += " ";
        Append(doc, n.Next(-40, 40));
        doc += ",";
        Append(doc, n.Next(-40, 40));
        doc += " A";
        Append(doc, n.Next(20, 80));
        doc += " ";
        Append(doc, n.Next(20, 80));
        doc += " ";
        Append(doc, n.Next(0, 90));
        doc += " 0 1 ";
        pair("");
        char fill[16];
        std::snprintf(fill, sizeof fill, "#%06x", static_cast<unsigned>(n.Next(0, 16777215)));
        doc += "z\" fill=\"";
        doc += fill;
        doc += "\"/>\n";
        if (grouped)
            doc += "</g>\n";
    }
    doc += "</svg>\n";
    return doc;
}

// One filled path of short open subpaths, each where the last left off, as
// tracing programs write an outline of strokes.
std::string MakeOnePathDocument(size_t bytes)
{
    Numbers n;
    std::string doc = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" "
                      "height=\"1000\">\n<path fill=\"#204080\" d=\"";
    while (doc.size() < bytes) {
        doc += "m";
        for (int k = 0; k < 3; ++k) {
            Append(doc, n.Next(-40, 40));
            doc += ",";
            Append(doc, n.Next(-40, 40));
            doc += k < 2 ? " l" : " ";
        }
    }
    doc += "\"/>\n</svg>\n";
    return doc;
}

const std::string& Document()
{
    static const std::string document = MakeDocument(kDocumentBytes);
    return document;
}

const std::string& OnePathDocument()
{
    static const std::string document = MakeOnePathDocument(kSmallDocumentBytes);
    return document;
}

const std::string& SmallDocument()
{
    static const std::string document = MakeDocument(kSmallDocumentBytes);
    return document;
}

std::unique_ptr<M_Mesh> Import(const std::string& doc)
{
    auto mesh = std::make_unique<M_Mesh>();
    PF_MemStream stream;
    stream.OpenRead(doc.data(), static_cast<int>(doc.size()));
    TextObj builder(mesh.get(), 0, 1.0f);
    benchmark::DoNotOptimize(builder.ImportSVG(stream, 1000, {}));
    return mesh;
}

RsvgHandle* Parse(const std::string& doc)
{
    GError* failure = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(doc.data()), doc.size(), &failure);
    g_clear_error(&failure);
    return handle;
}

void BM_ImportSVG(benchmark::State& state, const std::string& (*document)())
{
    const std::string& doc = document();
    int points = 0;
    for (auto _ : state) {
        std::unique_ptr<M_Mesh> mesh = Import(doc);
        points = mesh->CountPoints();
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = points;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void BM_Librsvg(benchmark::State& state, const std::string& (*document)())
{
    const std::string& doc = document();
    for (auto _ : state) {
        RsvgHandle* handle = Parse(doc);
        if (!handle) {
            state.SkipWithError("librsvg could not read the document");
            break;
        }
        benchmark::DoNotOptimize(handle);
        state.PauseTiming();
        g_object_unref(handle);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

BENCHMARK_CAPTURE(BM_ImportSVG, Paths, Document)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Librsvg, Paths, Document)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportSVG, OnePath, OnePathDocument)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportSVG, SmallPaths, SmallDocument)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    Import(Document()).reset();
    if (RsvgHandle* handle = Parse(Document()))
        g_object_unref(handle);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("SVG import / librsvg, 10 MB of paths", "BM_ImportSVG/Paths", "BM_Librsvg/Paths", 2.0);
    // One path of many subpaths imports in a time that grows with its length,
    // as a document of as many bytes of separate paths does.
    reporter.PrintRatio("SVG import, one path of 2 MB / 2 MB of paths", "BM_ImportSVG/OnePath",
                        "BM_ImportSVG/SmallPaths", 3.0);
    benchmark::Shutdown();
    return 0;
}
