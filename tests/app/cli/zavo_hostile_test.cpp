// The zavo program against hostile documents of a few kilobytes, each written by
// the test: every one ends within its time-out and its address space, with
// status 0 or a numbered error, never a signal.
#include "clitestsupport.h"
#include "zavoprogramrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr rlim_t kAddressSpace = RLIM_INFINITY;  // the sanitizers reserve terabytes for their shadow
#else
constexpr rlim_t kAddressSpace = rlim_t(3) << 30;
#endif
constexpr unsigned kTimeout = 30;

const std::string kHeader = "{\"mime_type\":\"application/x-vnd.pf_zavodoc\",\"version\":1040,\"major_version\":1,"
                            "\"project_data\":{\"width\":64,\"height\":36,\"start_frame\":1,\"end_frame\":1,"
                            "\"fps\":24.0},";

std::string HostileDocument(const std::string& layers)
{
    return kHeader + "\"layers\":[" + layers + "]}";
}

std::string RepeatedText(const std::string& text, int count)
{
    std::string all;
    all.reserve(text.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

std::string NestedGroups(int depth)
{
    return HostileDocument(RepeatedText("{\"type\":\"GroupLayer\",\"layers\":[", depth) + "{\"type\":\"MeshLayer\"}" +
                    RepeatedText("]}", depth));
}

std::string LegacyNestedGroups(int depth)
{
    return "application/x-vnd.pf_zavodoc\nversion 56\n" + RepeatedText("layer_type 3\n{\n", depth) +
           "layer_type 1\n{\n}\n" + RepeatedText("}\n", depth);
}

std::string EmptyLayers(int count)
{
    std::string layers = "{\"type\":\"MeshLayer\"}";
    for (int i = 1; i < count; ++i)
        layers += ",{\"type\":\"MeshLayer\"}";
    return HostileDocument(layers);
}

std::string KeysOnFrameZero(int count)
{
    std::string frames = "0";
    std::string values = "1.0";
    for (int i = 1; i < count; ++i) {
        frames += ",0";
        values += ",1.0";
    }
    return HostileDocument("{\"type\":\"MeshLayer\",\"transforms\":{\"rotation_z\":{\"type\":\"Val\",\"when\":[" + frames +
                    "],\"val\":[" + values + "]}}}");
}

std::string ImageLayerOf(const std::string& file)
{
    return "{\"type\":\"ImageLayer\",\"image_path\":\"" + file + "\"}";
}

struct BoundedRun {
    int status = -1;
    int signal = 0;
    std::string errors;
};

BoundedRun RenderBounded(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    BoundedRun outcome;
    Start start;
    start.addressSpaceLimit = kAddressSpace;
    start.timeoutSeconds = kTimeout;
    start.endingSignal = &outcome.signal;
    start.fileSizeLimit = fileSizeLimit;
    start.defaultFileSizeSignal = true;
    outcome.status = RunZavo(arguments, &outcome.errors, start);
    return outcome;
}

}  // namespace

TEST(ZavoHostileDocuments, AreRefusedOrRenderedWithinTheirBounds)
{
    ScratchFolder folder;
    const struct {
        const char* name;
        std::string text;
        int status;
    } kCases[] = {
        {"deep-but-allowed", NestedGroups(999), 0},
        {"one-level-too-deep", NestedGroups(1000), 108},
        {"twenty-thousand-levels", NestedGroups(20000), 108},
        {"many-empty-layers", EmptyLayers(2000), 0},
        {"one-layer-too-many", EmptyLayers(20001), 108},
        {"keys-on-one-frame", KeysOnFrameZero(200000), 0},
        {"legacy-deep-but-allowed.orva", LegacyNestedGroups(999), 0},
        {"legacy-twenty-thousand-levels.orva", LegacyNestedGroups(20000), 108},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool legacy = std::string(c.name).find(".orva") != std::string::npos;
        const std::string document = folder / (std::string(c.name) + (legacy ? "" : ".zavoproj"));
        Touch(document, c.text);
        const BoundedRun outcome =
            RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "1", "-o", folder / "out.png"});
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, c.status) << outcome.errors;
    }
}

TEST(ZavoHostileDocuments, OnlyRegularFilesAreOpenedAsDocumentsOrMedia)
{
    ScratchFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe.zavoproj").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.lua").c_str(), 0600), 0);
    const BoundedRun document = RenderBounded({"-r", folder / "pipe.zavoproj", "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(document.signal, 0);
    EXPECT_EQ(document.status, 107) << document.errors;

    const std::string picture = folder / "picture.zavoproj";
    Touch(picture, HostileDocument(ImageLayerOf("pipe.png") + ",{\"type\":\"MeshLayer\",\"layer_script_path\":\"pipe.lua\"}"));
    const BoundedRun media = RenderBounded({"-r", picture, "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(media.signal, 0);
    EXPECT_EQ(media.status, 0) << media.errors;
    for (const char* name : {"pipe.png", "pipe.lua"})
        EXPECT_NE(media.errors.find("Warning: missing media file: " + folder / name + "\n"), std::string::npos)
            << media.errors;
}

TEST(ZavoHostileDocuments, EachMissingMediaFileIsNamedOnceUnlessQuiet)
{
    ScratchFolder folder;
    const std::string document = folder / "missing.zavoproj";
    std::string text = HostileDocument(ImageLayerOf("gone.png") + "," + ImageLayerOf("gone.png") + "," + ImageLayerOf("lost.png"));
    text.replace(text.find("\"fps\":24.0"), 10, "\"fps\":24.0,\"soundtrack\":\"" + folder / "silent.wav" + "\"");
    Touch(document, text);
    const BoundedRun loud = RenderBounded({"-r", document, "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(loud.status, 0) << loud.errors;
    EXPECT_EQ(loud.errors, "Warning: missing media file: " + folder / "silent.wav" + "\n" +
                               "Warning: missing media file: " + folder / "gone.png" + "\n" +
                               "Warning: missing media file: " + folder / "lost.png" + "\n");
    const BoundedRun quiet = RenderBounded({"-r", document, "-q", "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.errors, "");
}

TEST(ZavoHostileDocuments, AFileSizeLimitEndsInTheWriteErrorAndLeavesNoTemporaries)
{
    ScratchFolder folder;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    mkdir((folder / "out").c_str(), 0700);
    const BoundedRun outcome =
        RenderBounded({"-r", sample, "-f", "png", "-start", "1", "-end", "1", "-o", folder / "out/frame.png"}, 20000);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 109) << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    // The reason names the frame, the file that could not be written and why.
    EXPECT_EQ(outcome.errors, "Error (109): Unable to write the rendered output. Check path: " + folder / "out/frame.png" +
                                  " (Frame 1: the frame file could not be written: " + folder / "out/frame_00001.png" +
                                  ": File too large)\n");
    std::vector<std::string> left;
    if (DIR* dir = opendir((folder / "out").c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                left.push_back(entry->d_name);
        closedir(dir);
    }
    EXPECT_TRUE(left.empty()) << left.front();
}

// Variants of the shipped sample, made with a fixed seed: bytes flipped, spans
// removed, copied or moved, and numbers made huge. Each is rendered for one frame.
TEST(ZavoHostileDocuments, MutatedSamplesEndWithAStatusNeverASignal)
{
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    std::ifstream in(sample, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(original.empty());
    ScratchFolder folder;
    std::mt19937 random(20261230u);
    const auto anywhere = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size - 1)(random); };
    constexpr int kVariants = 200;
    for (int variant = 0; variant < kVariants; ++variant) {
        std::string text = original;
        const int edits = 1 + variant % 8;
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = anywhere(text.size());
            const size_t length = std::min(text.size() - at, size_t(1) + anywhere(4096));
            switch ((variant + e) % 5) {
            case 0: text[at] = char(text[at] ^ (1 << (anywhere(8)))); break;
            case 1: text.erase(at, length); break;
            case 2: text.insert(anywhere(text.size()), text.substr(at, length)); break;
            case 3: text.replace(at, 1, "999999999"); break;
            default: text.insert(at, "-1e38,"); break;
            }
        }
        const std::string document = folder / ("variant" + std::to_string(variant) + ".zavoproj");
        Touch(document, text);
        const BoundedRun outcome =
            RenderBounded({"-r", document, "-q", "-f", "png", "-start", "1", "-end", "1", "-o", folder / "out.png"});
        SCOPED_TRACE("variant " + std::to_string(variant));
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_GE(outcome.status, 0);
        unlink(document.c_str());
    }
}

// A document's own layer script is untrusted: one that never ends and one that
// takes memory without end are each stopped at their bound with one line on the
// standard error, and the render goes on without them.
TEST(ZavoHostileDocuments, UntrustedLayerScriptsAreStoppedAtTheirBounds)
{
    ScratchFolder folder;
    const struct {
        const char* name;
        const char* script;
        const char* line;
    } kCases[] = {
        {"forever", "function LayerScript(moho)\n  while true do end\nend\n",
         "the script ran too long and was stopped\n"},
        {"greedy",
         "local kept = {}\nfunction LayerScript(moho)\n  for i = 1, 1e9 do kept[i] = string.rep(\"x\", 1000) .. i end\n"
         "end\n",
         "The script used more memory than untrusted scripts may have and was stopped.\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Touch(folder / (std::string(c.name) + ".lua"), c.script);
        const std::string document = folder / (std::string(c.name) + ".zavoproj");
        Touch(document, HostileDocument("{\"type\":\"MeshLayer\",\"layer_script_path\":\"" + std::string(c.name) + ".lua\"}"));
        const BoundedRun outcome =
            RenderBounded({"-r", document, "-f", "png", "-start", "1", "-end", "2", "-o", folder / "out.png"});
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.errors, c.line);
    }
}

// A save killed beside a document left its temporary file, which holds no lock
// any more: opening the document removes it.
TEST(ZavoHostileDocuments, OpeningADocumentRemovesTemporariesOfKilledSaves)
{
    ScratchFolder folder;
    const std::string document = folder / "scene.zavoproj";
    Touch(document, HostileDocument("{\"type\":\"MeshLayer\"}"));
    Touch(folder / ".pf-save-0badf00d", "half a document");
    const BoundedRun outcome = RenderBounded({"-r", document, "-f", "png", "-o", folder / "out.png"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_FALSE(std::ifstream(folder / ".pf-save-0badf00d").good());
}
