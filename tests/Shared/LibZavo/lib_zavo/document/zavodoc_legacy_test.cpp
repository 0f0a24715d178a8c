/*
 * Writes documents in the legacy text format, reads them back and compares values or whole bytes.
 * Documents come from Fill or from text spelled out in a test; InMemory and Loaded go through a
 * memory stream, Save and Load through a file, and the two ways differ in places, such as the
 * thumbnail. Save takes a format number, here 21 for the legacy text and 3 for JSON, and a
 * version, where 0 stands for the current one, 56. The last test also needs python3 and a shell.
 */
#include "zavodoc.h"

#include "layercomp.h"
#include "pf_error.h"
#include "pf_memstream.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"
#include "zavorenderoptions.h"
#include "bonelayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A temporary folder that is removed with all it holds when the object goes out of scope. File
// only joins the path; it creates nothing.
class Folder {
public:
    Folder()
    {
        char pattern[] = "/tmp/zavo-legacy-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(fPath); }
    std::string File(const std::string& name) const { return fPath + "/" + name; }

private:
    std::string fPath;
};

// Binary mode keeps the bytes as they are, which the byte comparisons rely on. A file that cannot
// be opened gives an empty string.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Expects a document without layers, because the comp takes its member from Layer(0), which has to
// be the layer named "a". The palette name holds quotes so that their escaping is tested as well.
void Fill(ZavoDoc& doc)
{
    doc.fWidth = 640;
    doc.fHeight = 360;
    doc.fFps = 25.0f;
    doc.fStartFrame = 2;
    doc.fEndFrame = 90;
    doc.fBackCol = {1, 2, 3, 4};
    doc.fDepthOfField = true;
    doc.fFocusBlur = 0.5f;
    doc.fColorPalette = "Warm \"tones\"";
    doc.fStereoSeparation = 0.3f;
    doc.fStereoMode = 2;
    for (const char* name : {"a", "b"}) {
        ZavoLayer* layer = ZavoLayerFactory::createObject("MeshLayer");
        layer->fName = name;
        layer->fTranslation.SetValue(6, PF_Vector3(1.0f, 0.5f, 0.0f));
        doc.AddLayer(layer);
    }
    auto comp = std::make_unique<LayerComp>();
    comp->fName = "Front";
    // A comp refers to its layers by UUID, so the layers have to be in the document before this.
    comp->fLayerUUIDs.push_back(doc.Layer(0)->fUUID);
    doc.AddLayerComp(comp.release());
    doc.fMetadata.Set("note", "kept");
    doc.fCameraRoll.SetValue(10, 0.25f);
    doc.fTimelineMarkers.SetValue(12, "beat");
}

// Takes the length from the stream instead of looking for a terminating null. Version 0 asks for
// the current version.
std::string InMemory(ZavoDoc& doc, int version)
{
    PF_MemStream stream;
    stream.OpenWrite(1 << 16);
    doc.SaveToStream(&stream, nullptr, false, nullptr, version);
    return std::string(stream.Data(), static_cast<size_t>(stream.FileSize()));
}

// Matches whole keywords at the start of a line: "version 4" is not found in "version 47", and a
// line indented by a tab does not count.
bool HasKeyword(const std::string& text, const std::string& keyword)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line == keyword || line.rfind(keyword + " ", 0) == 0)
            return true;
    return false;
}

// Reads a document through the stream constructor. The stream ends with this constructor, so its
// error text is copied out first. After a fault the document still exists, and its fLoadError
// tells that the reading failed.
struct Loaded {
    explicit Loaded(const std::string& text)
    {
        PF_MemStream stream;
        stream.OpenRead(text.data(), static_cast<int>(text.size()));
        doc = std::make_unique<ZavoDoc>(&stream, true);
        error = stream.fError.Buffer();
    }
    std::unique_ptr<ZavoDoc> doc;
    std::string error;
};

}  // namespace

// Equal bytes also cover the values that are not checked one by one: anything lost or changed by
// the reading would show up in the second file.
TEST(ZavoDocLegacy, OpenSaveOpenSaveGivesTheSameBytes)
{
    Folder folder;
    const std::string first = folder.File("doc.orva");
    const std::string second = folder.File("again.ORVA");
    ZavoDoc doc;
    Fill(doc);
    ASSERT_EQ(doc.Save(first.c_str(), 21, nullptr, false, nullptr, 0, false, false), 0);

    ZavoDoc opened;
    PF_Error* raw = nullptr;
    ASSERT_TRUE(opened.Load(first.c_str(), true, false, &raw));
    EXPECT_EQ(opened.fWidth, 640);
    EXPECT_EQ(opened.fStartFrame, 2);
    EXPECT_FLOAT_EQ(opened.fFps, 25.0f);
    EXPECT_EQ(opened.fBackCol.a, 4);
    EXPECT_FLOAT_EQ(opened.fFocusBlur, 0.5f);
    EXPECT_EQ(opened.fColorPalette, "Warm \"tones\"");
    EXPECT_EQ(opened.CountLayers(), 2);
    ASSERT_EQ(opened.CountLayerComps(), 1);
    // The comp still has to name the first layer, so both the layer's UUID and the reference to it
    // must survive.
    EXPECT_EQ(opened.Comp(0)->fLayerUUIDs.at(0), opened.Layer(0)->fUUID);
    EXPECT_FLOAT_EQ(opened.fCameraRoll.GetValue(10), 0.25f);
    EXPECT_EQ(opened.fLegacyVersion, 56);
    ASSERT_EQ(opened.Save(second.c_str(), 21, nullptr, false, nullptr, 0, false, false), 0);
    EXPECT_EQ(Read(first), Read(second));
}

TEST(ZavoDocLegacy, VersionGates)
{
    ZavoDoc doc;
    Fill(doc);
    // Each keyword with the first version that writes it. A 1 means that it must be there in every
    // version tried below.
    const struct {
        const char* keyword;
        int firstVersion;
    } kGated[] = {
        {"pixelation", 47}, {"antialiasing", 47}, {"### document metadata", 38}, {"metadata", 38},
        {"dimensions", 1}, {"global_render_style", 1},
    };
    // The versions lie on both sides of each change: 47 and 46, 38 and 37, 29 and 28.
    for (int version : {56, 47, 46, 38, 37, 29, 28}) {
        const std::string text = InMemory(doc, version);
        EXPECT_TRUE(HasKeyword(text, "version " + std::to_string(version)));
        for (const auto& gated : kGated) {
            SCOPED_TRACE(std::string(gated.keyword) + " in version " + std::to_string(version));
            // Comparing the two truth values checks presence and absence at once: "pixelation"
            // must be there in 47, and must not be there in 46, where 46 >= 47 is false.
            EXPECT_EQ(HasKeyword(text, gated.keyword), version >= gated.firstVersion);
        }
        // From version 29 on the line has a fourth value; the shorter line of version 28 does not
        // contain this text.
        EXPECT_EQ(text.find("global_render_style 0 0 0 true") != std::string::npos, version >= 29);
        // From version 47 on a UUID has a line of its own that starts with the bare keyword, and
        // the quoted name occurs nowhere. In older versions at least one of the two must not hold.
        EXPECT_EQ(text.find("\"uuid\"") == std::string::npos && text.find("\nuuid ") != std::string::npos,
                  version >= 47);
        // Every version reads back what it wrote.
        const Loaded loaded(text);
        ASSERT_FALSE(loaded.doc->fLoadError) << loaded.error;
        EXPECT_EQ(loaded.doc->fWidth, 640);
        // The blur comes back unchanged only from version 37 on. Below that the number is written
        // as it stands but scaled down when read, so the round trip does not keep it.
        if (version >= 37) {
            EXPECT_NEAR(loaded.doc->fFocusBlur, 0.5f, 1e-4f);
        } else {
            EXPECT_LT(loaded.doc->fFocusBlur, 0.5f) << "older files are read on the old scale";
        }
        EXPECT_EQ(loaded.doc->CountLayers(), 2);
    }
    // Only version 37 writes the focus blur on the old scale.
    EXPECT_EQ(InMemory(doc, 37).find("depth_of_field true 2 1 0.5\n"), std::string::npos);
    // Version 36 writes the plain 0.5, while version 37 must write another number for the same
    // blur, one that the reader turns back into 0.5.
    EXPECT_NE(InMemory(doc, 36).find("depth_of_field true 2 1 0.5\n"), std::string::npos);
    EXPECT_NE(InMemory(doc, 0).find("version 56\n"), std::string::npos);
}

TEST(ZavoDocLegacy, ReadingFaults)
{
    const std::string head = "application/x-vnd.pf_zavodoc\nversion 56\n";
    // Each text holds one fault, paired with a piece of the message it must give. Numbers outside
    // their range and words that are no number, such as nan, give different messages. Some texts
    // go on with a proper layer after the bad value, and the fault must still stand at the end.
    const struct {
        std::string text;
        const char* error;
    } kCases[] = {
        {"application/x-vnd.other\n", "Bad file header: application/x-vnd.other"},
        {"application/x-vnd.pf_zavodoc\nversion 57\n", "newer version of Zavo"},
        {head + "version 56\n", "Unknown keyword: version at line 3"},
        {head + "dimensions 0 100\nlayer_type 1\n{\n}\n", "out of range"},
        {head + "fps -5\n", "out of range"},
        {head + "dimensions 100 40000\n", "out of range"},
        {head + "dimensions -1 100\nlayer_type 1\n{\n}\n", "out of range"},
        {head + "dimensions 100 -2147483648\nlayer_type 1\n{\n}\n", "out of range"},
        {head + "dimensions 99999999999 100\n", "out of range"},
        {head + "dimensions nan 100\n", "Read error at line"},
        {head + "fps nan\nlayer_type 1\n{\n}\n", "Read error at line"},
        {head + "fps\n", "Read error at line"},
        {head + "layercomp\nname \"c\"\n{\nbogus\n}\n", "Unknown keyword: bogus"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        const Loaded loaded(c.text);
        EXPECT_TRUE(loaded.doc->fLoadError);
        EXPECT_NE(loaded.error.find(c.error), std::string::npos) << loaded.error;
    }
    // Very old files only from memory.
    EXPECT_FALSE(Loaded("application/x-vnd.pf_zavodoc\nversion 10\n").doc->fLoadError);
}

// A file's integer outside the int range fails its read rather than loading
// as its low 32 bits (4294967396 would be a width of 100).
TEST(ZavoDocLegacy, FileIntegersPastTheIntRangeFailTheirRead)
{
    Folder folder;
    const std::string path = folder.File("ints.orva");
    // Cut to 32 bits, the rejected values would mostly look harmless: 4294967396 - 4294967296 =
    // 100, -4294967232 + 4294967296 = 64 and 4294967297 - 4294967296 = 1. The last two cases are
    // the ends of the int range and have to load.
    const struct {
        const char* values;
        bool loads;
    } kCases[] = {
        {"dimensions 4294967396 36\n", false},
        {"dimensions 64 -4294967232\n", false},
        {"frame_range 1 4294967297\n", false},
        {"stereo_mode 4294967296\n", false},
        {"selected_layer 99999999999999999999999\n", false},
        {"selected_layer 2147483647\n", true},
        {"selected_layer -2147483648\n", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.values);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << "application/x-vnd.pf_zavodoc\nversion 56\ndimensions 64 36\nlayer_type 1\n{\n}\n" << c.values;
        ZavoDoc doc;
        PF_String error;
        EXPECT_EQ(doc.Load(path.c_str(), &error), c.loads) << error.Buffer();
        if (!c.loads) {
            EXPECT_NE(std::string(error.Buffer()).find("Read error at line 7"), std::string::npos) << error.Buffer();
        }
    }
}

TEST(ZavoDocLegacy, DocumentValuesAfterReading)
{
    // Gathers values that the reader changes or drops: 3D switched off, stereo mode 0 beside a
    // separation of 0.2, a comp without a UUID whose one member matches no layer, a stored
    // thumbnail, and a selected layer beyond the last.
    const std::string text =
        "application/x-vnd.pf_zavodoc\nversion 56\n#escaped_quotes\n"
        "allow_3d false\nstereo_mode 0\nstereo_separation 0.2\n"
        "layercomp\n### layer comp\nname \"c\"\n{\n\tlayer_id \"zz\"\n}\n"
        "metadata\n\t\"DocumentThumbnail\"\t\"abc\"\n\t\"x\"\t\"1\"\n\t\"PF_Message_end\"\t\"TRUE\"\n"
        "layer_type 1\n{\nvisible false\n}\nlayer_type 1\n{\nvisible false\n}\nlayer_type 1\n{\n}\n"
        "selected_layer 99\n";
    const Loaded loaded(text);
    ASSERT_FALSE(loaded.doc->fLoadError) << loaded.error;
    ZavoDoc& doc = *loaded.doc;
    EXPECT_TRUE(doc.fAllow3D);
    EXPECT_EQ(doc.fStereoMode, 1);
    // Index 99 is far past the three layers. The selection ends on the last one, which is also the
    // only one not marked invisible.
    EXPECT_EQ(doc.SelLayer(), doc.Layer(2));
    ASSERT_EQ(doc.CountLayerComps(), 1);
    EXPECT_FALSE(doc.Comp(0)->fUUID.IsEmpty()) << "a comp without uuid keeps its fresh one";
    EXPECT_TRUE(doc.Comp(0)->fLayerUUIDs.empty()) << "vanished layers leave the comps";
    PF_String value;
    // The entry next to the thumbnail has to stay, so dropping the thumbnail must not empty the
    // metadata.
    EXPECT_TRUE(doc.fMetadata.Get("x", &value));
    EXPECT_FALSE(doc.fMetadata.Get("DocumentThumbnail", &value)) << "the constructor drops a stored thumbnail";
}

// A damaged file may name an action twice: each layer
// keeps the first of each name with its own pose key.
TEST(ZavoDocLegacy, RepeatedActionNamesAreDropped)
{
    // The second "walk" carries another pose, 49, so the test can tell which of the two was kept.
    // Dropping it must leave no gap: "jump" moves up to index 2 together with its pose 74.
    const std::string actions = "action \"walk\" 87\naction \"run\" 82\naction \"walk\" 49\naction \"jump\" 74\n";
    const std::string text = "application/x-vnd.pf_zavodoc\nversion 56\n"
                             "layer_type 1\n{\n" + actions + "}\n";
    const Loaded loaded(text);
    ASSERT_FALSE(loaded.doc->fLoadError) << loaded.error;
    ZavoLayer* layer = loaded.doc->Layer(0);
    ASSERT_EQ(layer->CountActions(), 3);
    const char* names[] = {"walk", "run", "jump"};
    const int poses[] = {87, 82, 74};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(layer->ActionName(i), names[i]);
        EXPECT_EQ(layer->ActionPose(i), poses[i]);
    }
    // An index past the end answers 0, so no fourth pose is left over from the dropped action.
    EXPECT_EQ(layer->ActionPose(3), 0);
}

TEST(ZavoDocLegacy, ThumbnailOnlyInFiles)
{
    ZavoDoc doc;
    Fill(doc);
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(32, 32, 32), 0);
    PF_MemStream memory;
    memory.OpenWrite(1 << 16);
    // The thumbnail is asked for and an image is given, yet a memory stream gets none. The same
    // request through Save below does write it.
    doc.SaveToStream(&memory, nullptr, true, &image, 56);
    const std::string text(memory.Data(), static_cast<size_t>(memory.FileSize()));
    EXPECT_EQ(text.find("DocumentThumbnail"), std::string::npos);

    Folder folder;
    const std::string path = folder.File("thumb.orva");
    ASSERT_EQ(doc.Save(path.c_str(), 21, "A comment", true, &image, 0, false, false), 0);
    // The thumbnail is stored as an entry of the metadata, so it could easily stay in the
    // document. The checks that follow look for it after saving and again after loading.
    const std::string file = Read(path);
    EXPECT_NE(file.find("\"DocumentThumbnail\"\t\"/9j/"), std::string::npos);
    EXPECT_NE(file.find("### A comment\n### Created: "), std::string::npos);
    PF_String kept;
    EXPECT_FALSE(doc.fMetadata.Get("DocumentThumbnail", &kept)) << "the thumbnail never stays in the document";

    ZavoDoc opened;
    ASSERT_TRUE(opened.Load(path.c_str(), true, false, nullptr));
    EXPECT_FALSE(opened.fMetadata.Get("DocumentThumbnail", &kept));
}

namespace {

// Lists the frame and text of each key in the order of the key ids. The texts are copied, so a
// list taken before a save can still be compared after the channel has changed.
std::vector<std::pair<int, std::string>> Keys(AnimString& channel)
{
    std::vector<std::pair<int, std::string>> keys;
    for (int id = 0; id < channel.CountKeys(); ++id) {
        const int when = channel.GetKeyWhen(id);
        keys.emplace_back(when, channel.GetValue(when));
    }
    return keys;
}

}  // namespace

// Files of version 46 and before keep the document's markers in the first layer.
TEST(ZavoDocLegacy, OlderFilesKeepTheMarkersInTheFirstLayer)
{
    Folder folder;
    ZavoDoc doc;
    Fill(doc);
    doc.fTimelineMarkers.SetValue(30, "land");
    // A step key, so that the test also sees whether the interpolation travels with the marker and
    // not just its frame and text.
    doc.fTimelineMarkers.SetKeyInterp(30, INTERP_STEP, 0.1f, 0.5f);
    AnimString& ownMarkers = doc.Layer(0)->fTimelineMarkers;
    // The first layer has a marker of its own in the channel that older files borrow for the
    // document's markers; the two sets must not mix.
    ownMarkers.SetValue(5, "own");
    // Both lists are taken before the first save, so that a save which alters the document shows
    // up against them.
    const auto documentMarkers = Keys(doc.fTimelineMarkers);
    const auto layerMarkers = Keys(ownMarkers);
    // The two older versions go first, so anything they left behind in the layer would also reach
    // the files of 47 and 56.
    for (int version : {46, 38, 47, 56}) {
        SCOPED_TRACE(version);
        const std::string path = folder.File("v" + std::to_string(version) + ".orva");
        ASSERT_EQ(doc.Save(path.c_str(), 21, nullptr, false, nullptr, version, false, false), 0);
        const std::string text = Read(path);
        // Layers can hold marker channels under the same keyword, so only the text ahead of the
        // layers tells whether the document wrote its own.
        const std::string beforeLayers = text.substr(0, text.find("### layers"));
        EXPECT_EQ(HasKeyword(beforeLayers, "timeline_markers"), version >= 47);
        // Below version 47 the document's markers travel as an action of this name in the first
        // layer's marker channel. Saving adds it for the file alone, and loading has to move it
        // back out.
        EXPECT_EQ(text.find("__ZavoDoc_Timeline_Markers__") != std::string::npos, version < 47);
        // Saving leaves the document as it was.
        EXPECT_EQ(ownMarkers.CountActions(), 0);
        EXPECT_EQ(Keys(ownMarkers), layerMarkers);

        ZavoDoc opened;
        ASSERT_TRUE(opened.Load(path.c_str(), true, false, nullptr));
        EXPECT_EQ(Keys(opened.fTimelineMarkers), documentMarkers);
        // Keys are found by frame first, since an id is just a position in the channel and depends
        // on the keys before it.
        const int land = opened.fTimelineMarkers.FindKey(30);
        EXPECT_EQ(opened.fTimelineMarkers.GetKeyInterpModeByID(land), INTERP_STEP);
        AnimString& openedOwn = opened.Layer(0)->fTimelineMarkers;
        EXPECT_EQ(openedOwn.CountActions(), 0);
        EXPECT_EQ(openedOwn.GetValue(5), std::string("own"));
        EXPECT_EQ(openedOwn.FindAction("__ZavoDoc_Timeline_Markers__"), -1);
        // A document read from such a file writes the same file again.
        const auto openedOwnKeys = Keys(openedOwn);
        const std::string again = folder.File("again" + std::to_string(version) + ".orva");
        ASSERT_EQ(opened.Save(again.c_str(), 21, nullptr, false, nullptr, version, false, false), 0);
        EXPECT_EQ(Read(again), text);
        // This second save starts from a loaded document, and it too must leave the first layer's
        // markers as they were.
        EXPECT_EQ(Keys(openedOwn), openedOwnKeys);
    }
}

// Older files keep the document's markers one frame later, after a key of their
// own at frame 0: a marker before frame 0 or on the last frame has no place
// there and is left out, and the ones beside it keep their frames and texts.
TEST(ZavoDocLegacy, MarkersAnOlderFileCannotHoldAreLeftOut)
{
    Folder folder;
    ZavoDoc doc;
    Fill(doc);
    // In the file a marker moves one frame up: 0 goes to 1 and last - 1 to last. The marker at
    // last would overflow an int, and the one at -1 would land on frame 0, which the file's own
    // key takes.
    const int last = std::numeric_limits<int>::max();
    for (const auto& [frame, text] : std::vector<std::pair<int, const char*>>{
             {-5, "before"}, {-1, "just before"}, {0, "start"}, {7, "two\nlines \"quoted\""},
             {last - 1, "near the end"}, {last, "the end"}})
        doc.fTimelineMarkers.SetValue(frame, text);
    doc.Layer(0)->fTimelineMarkers.SetValue(5, "own");
    const std::string path = folder.File("v46.orva");
    ASSERT_EQ(doc.Save(path.c_str(), 21, nullptr, false, nullptr, 46, false, false), 0);
    ZavoDoc opened;
    ASSERT_TRUE(opened.Load(path.c_str(), true, false, nullptr));
    // Besides the markers that fit, the list holds the key with empty text at the hidden frame and
    // "beat" at 12, which comes from Fill. The frames before 0 and the last frame are gone.
    const std::vector<std::pair<int, std::string>> kept = {{ZavoDoc::kMarkerHiddenFrame, ""},
                                                           {0, "start"},
                                                           {7, "two\nlines \"quoted\""},
                                                           {12, "beat"},
                                                           {last - 1, "near the end"}};
    EXPECT_EQ(Keys(opened.fTimelineMarkers), kept);
    EXPECT_STREQ(opened.Layer(0)->fTimelineMarkers.GetValue(5), "own");
}

// A comp's members come in any order, repeated perhaps: each is kept once,
// in byte order.
TEST(ZavoDocLegacy, ACompsMembersAreKeptOnceInByteOrder)
{
    // The comp comes before its layers, so its members can be matched only once the layers have
    // been read. All three named layers exist, so none is dropped as vanished and just the
    // repeated "c" goes.
    const std::string text =
        "application/x-vnd.pf_zavodoc\nversion 56\n#escaped_quotes\n"
        "layercomp\n### layer comp\nname \"c\"\n{\n\tlayer_id \"c\"\n\tlayer_id \"b\"\n\tlayer_id \"c\"\n"
        "\tlayer_id \"a\"\n}\n"
        "layer_type 1\n{\nuuid \"a\"\n}\nlayer_type 1\n{\nuuid \"b\"\n}\nlayer_type 1\n{\nuuid \"c\"\n}\n";
    const Loaded loaded(text);
    ASSERT_FALSE(loaded.doc->fLoadError) << loaded.error;
    ASSERT_EQ(loaded.doc->CountLayerComps(), 1);
    // Joining the members checks number and order in one comparison: a repeat would give a longer
    // text, and file order would start with "c".
    std::string members;
    for (const PF_String& uuid : loaded.doc->Comp(0)->LayerUUIDs())
        members += uuid.Buffer();
    EXPECT_EQ(members, "abc");
}

namespace {

// Changes every value of the layers (and their bones) in a JSON document away from
// its default: switches flip, numbers move, texts grow. Keys that name or link
// things keep their values.
constexpr const char* kChangeValues = R"(
import json, sys
KEEP = {"uuid", "type", "version", "frame", "when", "interp", "id", "parent", "layer_type", "name",
        "layer_uuid", "follow_layer_uuid", "distortion_layer_uuid", "guid", "mode", "tags", "target_layer_id"}
def change(value, key):
    if key in KEEP:
        return value
    if isinstance(value, bool):
        return not value
    if isinstance(value, int):
        return value + 1
    if isinstance(value, float):
        return value * 0.5 + 0.25
    if isinstance(value, str):
        return value + "x" if value else value
    if isinstance(value, list):
        return [change(v, key) for v in value]
    if isinstance(value, dict):
        return {k: change(v, k) for k, v in value.items()}
    return value
doc = json.load(open(sys.argv[1]))
doc["layers"] = [change(layer, "") for layer in doc["layers"]]
json.dump(doc, open(sys.argv[2], "w"))
)";

// The paths at which the layers of two JSON documents differ, one a line. The
// values that have no legacy form are left out:
// - "mute": the channel text of the legacy format has no mute switch;
// - "shown_in_timeline", "consolidated_channels", "ignored_by_layer_picker":
//   layer settings without a legacy keyword;
// - "layer_ref_mod_date": a reference within the same document stores no date;
// - "triangulated" (vector layers), "modification_date" (PSD-backed groups and
//   image layers), "psd_layer_translation", "psd_trim_alpha" (image layers),
//   "previewAlignment" (switch layers) and "ignored_by_ik" (bones): newer than
//   the legacy format.
constexpr const char* kCompare = R"(
import json, sys
NO_LEGACY_FORM = {"mute", "shown_in_timeline", "consolidated_channels", "ignored_by_layer_picker",
                  "layer_ref_mod_date", "triangulated", "modification_date", "psd_layer_translation",
                  "psd_trim_alpha", "previewAlignment", "ignored_by_ik", "wind_dynamics"}
def walk(a, b, path, out):
    if path.rsplit("/", 1)[-1] in NO_LEGACY_FORM:
        return
    if isinstance(a, dict) and isinstance(b, dict):
        for k in sorted(set(a) | set(b)):
            walk(a.get(k), b.get(k), path + "/" + k, out)
    elif isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            walk(x, y, path + "/" + str(i), out)
    elif a != b:
        out.append(path)
first, second = (json.load(open(p)) for p in sys.argv[1:3])
out = []
walk(first["layers"], second["layers"], "", out)
sys.stdout.write("".join(path + "\n" for path in out))
)";

// The script and the arguments are put between single quotes for the shell, so none of them may
// contain one; this is why the scripts above use double quotes throughout. Only what the script
// prints to its standard output is returned.
std::string RunPython(const std::string& script, const std::vector<std::string>& arguments)
{
    std::string command = "python3 -c '" + script + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    // fgets takes at most 511 characters at a time, so a longer line arrives in pieces that are
    // joined again here. If the pipe could not be opened, the result is empty.
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (pipe)
        pclose(pipe);
    return out;
}

}  // namespace

// Every value of every layer kind survives JSON, then the legacy text at the
// current version, then JSON again. The values are first moved away from their
// defaults by Python; its json module compares the two JSON texts.
TEST(ZavoDocLegacy, EveryLayerValueSurvivesTheLegacyText)
{
    Folder folder;
    ZavoDoc doc;
    for (const char* kind : {"MeshLayer", "ImageLayer", "GroupLayer", "SwitchLayer", "BoneLayer", "AudioLayer",
                             "TextLayer", "Mesh3DLayer", "ParticleLayer", "PatchLayer", "NoteLayer"}) {
        ZavoLayer* layer = ZavoLayerFactory::createObject(kind);
        ASSERT_TRUE(layer) << kind;
        layer->fName = kind;
        // The wind switch checked below belongs to a bone, so the bone layer needs at least one.
        if (auto* bones = dynamic_cast<BoneLayer*>(layer))
            bones->fSkeleton.AddBone(0);
        doc.AddLayer(layer);
    }
    const std::string plain = folder.File("plain.zavoproj");
    const std::string changed = folder.File("changed.zavoproj");
    ASSERT_EQ(doc.Save(plain.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
    // Python reads the JSON file of the defaults and writes the changed one. Both then take the
    // same way through the loop.
    RunPython(kChangeValues, {plain, changed});
    // Defaults and changed values: a bone's wind switch is off by default, a
    // layer's sub-frame motion blur on.
    for (const std::string& source : {plain, changed}) {
        SCOPED_TRACE(source);
        const std::string before = source + ".before.zavoproj";
        const std::string legacy = source + ".orva";
        const std::string after = source + ".after.zavoproj";
        ZavoDoc original;
        ASSERT_TRUE(original.Load(source.c_str(), true, false, nullptr));
        // The source is saved again before the comparison, so both compared files come from the
        // same writer. Python's own spacing and number format in the changed file therefore cannot
        // count as a difference.
        ASSERT_EQ(original.Save(before.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
        ASSERT_EQ(original.Save(legacy.c_str(), 21, nullptr, false, nullptr, 56, false, false), 0);
        ZavoDoc back;
        ASSERT_TRUE(back.Load(legacy.c_str(), true, false, nullptr));
        ASSERT_EQ(back.Save(after.c_str(), 3, nullptr, false, nullptr, 0, false, false), 0);
        const std::string values = Read(before);
        const bool changedValues = source == changed;
        // Proves that the changed values really were loaded; otherwise the comparison could pass
        // on the defaults alone. The search text has no space after the colon, as in the program's
        // own JSON, while Python's json.dump would put one there.
        EXPECT_NE(values.find(changedValues ? "\"wind_dynamics\":true" : "\"wind_dynamics\":false"),
                  std::string::npos);
        EXPECT_NE(values.find(changedValues ? "\"val\":[false]" : "\"val\":[true]"), std::string::npos);
        // The current legacy version has no wind token: the bone reads back with the wind on.
        EXPECT_NE(Read(after).find("\"wind_dynamics\":true"), std::string::npos);
        // The script prints one path for each difference, so an empty result means that the layers
        // agree, and a failure shows which values were lost.
        EXPECT_EQ(RunPython(kCompare, {before, after}), "");
    }
}
