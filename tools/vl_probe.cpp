// Dumps a vector layer in both document forms, evaluates it at a frame and
// prints its points.
//
//   vl_probe [-v VERSION] [-f FRAME] [LAYER]
//
// LAYER is a JSON layer object (a file ending in ".json") or a legacy text
// block; without it a new layer is dumped. VERSION is the legacy version
// written (56 by default), FRAME the document frame evaluated (0 by default).
#include "m_point.h"
#include "meshlayer.h"
#include "pf_error.h"
#include "pf_filestream.h"
#include "pf_memstream.h"
#include "zavodoc.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

struct Options {
    int version = PF_IoStream::kCurrentLegacyVersion;
    int frame = 0;
    // Borrowed from argv, not copied. Null also means that no layer has been named yet, which is
    // how ParseArguments turns down a second name.
    const char* path = nullptr;
};

bool ParseArguments(int argc, char** argv, Options* options)
{
    for (int i = 1; i < argc; ++i) {
        // An option that comes last has no value, so it fails this test and ends in the final
        // branch, as an unknown option does.
        if ((std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "-f") == 0) && i + 1 < argc) {
            // The value is taken without looking at its first character, so "-f -3" gives frame
            // -3. The test above lets only 'v' and 'f' through, so the second character is enough
            // to pick the field.
            const int value = std::atoi(argv[i + 1]);
            (argv[i][1] == 'v' ? options->version : options->frame) = value;
            // Steps over the value; in "-f 12 a.json" the 12 would otherwise be taken as the
            // layer's path.
            ++i;
        } else if (argv[i][0] != '-' && !options->path) {
            options->path = argv[i];
        } else {
            return false;
        }
    }
    return true;
}

bool EndsWith(const char* text, const char* suffix)
{
    const size_t n = std::strlen(text), m = std::strlen(suffix);
    // The length test must come first: with a shorter text, text + n - m would point before its
    // start. For "walk.json" n is 9 and m is 5, so the comparison starts at offset 4. Case counts.
    return n >= m && std::strcmp(text + n - m, suffix) == 0;
}

bool LoadJSON(MeshLayer& layer, const std::string& text)
{
    ZavoDocReader reader;
    PF_Error* error = nullptr;
    bool loaded = false;
    // The layer is touched only once the text has parsed. Load's own answer is kept in `loaded`,
    // apart from the result of catchReadFailures, and both have to be true.
    const bool read = reader.load(text.data(), text.size(), &error) &&
                      ZavoDocReader::catchReadFailures([&] { loaded = layer.Load(reader); }, &error);
    // Takes over the error of whichever step set it, so it is freed on both returns.
    std::unique_ptr<PF_Error> owned(error);
    if (!read || !loaded) {
        // The layer can refuse the data without an error being set, hence the fixed text.
        std::fprintf(stderr, "vl_probe: %s\n", owned ? owned->Reason().Buffer() : "the layer did not load");
        return false;
    }
    return true;
}

bool LoadLegacy(MeshLayer& layer, const std::string& text, int version)
{
    PF_MemStream stream;
    stream.OpenRead(text.data(), static_cast<int>(text.size()));
    // Has to be set before Load runs. main passes the same version here and to PrintLegacy, so a
    // legacy block is read and written back as one version.
    stream.fVersion = version;
    if (layer.Load(&stream))
        return true;
    std::fprintf(stderr, "vl_probe: %s\n", stream.fError.Buffer());
    return false;
}

void PrintJSON(MeshLayer& layer)
{
    ZavoDocWriter writer(nullptr, nullptr, true);
    layer.Save(writer, nullptr);
    std::printf("JSON:\n%s\n", writer.text());
}

void PrintLegacy(MeshLayer& layer, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(4096);
    stream.fVersion = version;
    layer.Save(&stream);
    // The precision limits the output to FileSize() bytes, so the data needs no terminating zero.
    std::printf("Legacy (version %d):\n%.*s", version, stream.FileSize(), stream.Data());
}

void PrintPoints(MeshLayer& layer, int frame)
{
    std::printf("Frame %d:\n", frame);
    for (int i = 0; i < layer.fMesh.CountPoints(); ++i) {
        // Reads the position left by the last evaluation, so main calls SetCurFrame before this.
        const PF_Vector2 p = layer.fMesh.fPoints[i]->fPos;
        std::printf("point %d: %.6f %.6f\n", i, static_cast<double>(p.x), static_cast<double>(p.y));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, &options)) {
        std::fprintf(stderr, "usage: vl_probe [-v VERSION] [-f FRAME] [LAYER]\n");
        return 2;
    }
    ZavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    if (options.path) {
        // Binary mode keeps the bytes as they are on disk, without newline translation.
        std::ifstream file(options.path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "vl_probe: cannot read %s\n", options.path);
            return 1;
        }
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const bool loaded = EndsWith(options.path, ".json") ? LoadJSON(*layer, text)
                                                             : LoadLegacy(*layer, text, options.version);
        if (!loaded)
            return 1;
    }
    // Both dumps run before SetCurFrame, so they show the layer as loaded and not as evaluated at
    // the frame.
    PrintJSON(*layer);
    PrintLegacy(*layer, options.version);
    doc.SetCurFrame(options.frame, false, kMuteHonoured);
    PrintPoints(*layer, options.frame);
    return 0;
}
