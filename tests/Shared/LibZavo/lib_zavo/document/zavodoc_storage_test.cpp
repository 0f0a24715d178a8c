/*
 * Saves ZavoDoc documents and loads them back, mostly through real files in a throwaway folder.
 * The usual path is to fill a document in code, save it, load the file into a fresh ZavoDoc, then
 * check fields or save again and compare the two texts. Broken, partial and newer input is written
 * by hand as JSON instead, and unzip, jq and python3 serve as independent readers of the saved
 * files. Later tests tie saving to loading: a save must refuse what a load would refuse, and must
 * then leave the old file as it was. Tests that touch process-wide state, such as TMPDIR, the
 * working folder or the error sink, put it back.
 */
#include "zavodoc.h"

#include "filesizelimit.h"
#include "grouplayer.h"
#include "layercomp.h"
#include "meshlayer.h"
#include "pf_baseimage.h"
#include "pf_error.h"
#include "savedtextdates.h"
#include "zavoconsole.h"
#include "zavodoclimits.h"
#include "zavodocreader.h"
#include "zavodocwriter.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavolayerfactory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A temporary directory that lives as long as the object and is deleted with everything in it.
// Loops create one per case, so files of one case cannot satisfy the checks of the next and
// Count() sees that case's files alone.
class Folder {
public:
    Folder()
    {
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/zavo-storage-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(fPath); }
    std::string File(const std::string& name) const { return fPath + "/" + name; }
    // Counts direct entries without descending into subfolders; the empty braces are the end
    // iterator. With one saved document the result is 1, and a leftover temporary file beside it
    // would make it 2.
    size_t Count() const { return static_cast<size_t>(std::distance(fs::directory_iterator(fPath), {})); }

private:
    std::string fPath;
};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an error of its own.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held. The stream is a temporary, so it is flushed and closed before the
// function returns and the file can be loaded at once. The string's full length is written, NUL
// bytes included, which the truncated zip case in LoadErrors needs.
void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The document gets the raw pointer and the tests do not delete it; callers go on using the
// returned pointer to change the layer while the document lives.
ZavoLayer* AddLayer(ZavoDoc& doc, const char* type, const char* name)
{
    ZavoLayer* layer = ZavoLayerFactory::createObject(type);
    layer->fName = name;
    doc.AddLayer(layer);
    return layer;
}

// A small document with something in every section.
void Fill(ZavoDoc& doc)
{
    doc.fWidth = 1920;
    doc.fHeight = 1080;
    doc.fFps = 30.0f;
    doc.fBackCol = {10, 20, 30, 255};
    doc.fDepthOfField = true;
    doc.fColorPalette = "Palette";
    // Arm becomes top-level layer 0 and Body layer 1, with one unnamed mesh inside Body. Tests
    // rely on this order: CountLayers() is 2 because the nested mesh is not counted, Layer(1) is
    // cast to GroupLayer, and a layer added after Fill is found at index 2.
    ZavoLayer* arm = AddLayer(doc, "MeshLayer", "Arm");
    arm->fTranslation.SetValue(12, PF_Vector3(1.0f, 2.0f, 0.0f));
    ZavoLayer* group = AddLayer(doc, "GroupLayer", "Body");
    static_cast<GroupLayer*>(group)->AddLayer(ZavoLayerFactory::createObject("MeshLayer"));
    // The key sits at frame 24, the frame at which the round-trip test reads the zoom back.
    doc.fCameraZoom.SetValue(24, 2.0f);
    doc.fMetadata.Set("note", "kept");
    auto comp = std::make_unique<LayerComp>();
    comp->fName = "Front";
    // The comp refers to its layer by UUID and not by index, so Arm has to exist before the comp
    // is built.
    comp->fLayerUUIDs.push_back(arm->fUUID);
    doc.AddLayerComp(comp.release());
}

// Returns null when the load succeeded and otherwise the error, now owned by the caller. Along the
// way it checks that Load's result and its error agree: true goes with no error, false with one.
// With `tolerate` set, a file of a newer version is accepted.
std::unique_ptr<PF_Error> LoadInto(ZavoDoc& doc, const std::string& path, bool tolerate = false)
{
    PF_Error* raw = nullptr;
    const bool loaded = doc.Load(path.c_str(), true, tolerate, &raw);
    std::unique_ptr<PF_Error> error(raw);
    EXPECT_EQ(loaded, error == nullptr);
    return error;
}

// The entry names as unzip lists them, joined by blanks.
std::string Entries(const std::string& zip)
{
    std::string names;
    // The path stands between single quotes for the shell, so it must not contain one itself.
    // pclose is the deleter, which ends the pipe on each way out; if popen fails, the loop is
    // skipped and the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("unzip -Z1 '" + zip + "'").c_str(), "r"), pclose);
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) {
        std::string line(buffer);
        // unzip prints one name per line, so "Project.zavoproj\npreview.jpg\n" becomes
        // "Project.zavoproj preview.jpg". The archive's order is kept, which makes the order of
        // the entries part of what the callers check.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        names += (names.empty() ? "" : " ") + line;
    }
    return names;
}

// One entry's bytes as unzip extracts them.
std::string Unzipped(const std::string& zip, const std::string& entry)
{
    std::string bytes;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("unzip -p '" + zip + "' '" + entry + "'").c_str(), "r"), pclose);
    char buffer[4096];
    size_t got = 0;
    // fread with an explicit length keeps NUL bytes and line ends as they are, where fgets and a C
    // string would cut the data at the first NUL.
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        bytes.append(buffer, got);
    return bytes;
}

// Format numbers handed to Save. The tests pair 3 with a ".zavoproj" file of plain JSON, and 1 and
// 10 with zip archives whose project entries are named differently.
constexpr int kProject = 3;
constexpr int kCompressed = 1;
constexpr int kOrviaCompressed = 10;

}  // namespace

// Three generations are written: the first from the filled document, the second from a load of the
// first, the third from a load of the second. The second and third are compared, because the first
// carries a thumbnail that the later saves leave out.
TEST(ZavoDocStorage, OpenSaveOpenSaveGivesTheSameBytes)
{
    const struct {
        const char* name;
        int format;
        // The expected zip listing, or null for the format that is plain text and has no entries.
        const char* entries;
    } kCases[] = {
        {"doc.zavoproj", kProject, nullptr},
        {"doc.zavo", kCompressed, "Project.zavoproj preview.jpg"},
        {"doc.orvia", kOrviaCompressed, "Project.orviaproj preview.jpg"},
    };
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(64, 36, 32), 0);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        // The generation number goes in front of the name so that the extension stays the same.
        const std::string first = folder.File(std::string("1-") + c.name);
        const std::string second = folder.File(std::string("2-") + c.name);
        ZavoDoc original;
        Fill(original);
        // After the format come the comment, the thumbnail flag, its image, the version (0 for the
        // current one) and the pretty flag, in the same order as the fields of SaveOptions used
        // further down.
        ASSERT_EQ(original.Save(first.c_str(), c.format, nullptr, true, &image, 0, true, false), 0);
        // A successful save to a given path also marks the document as unchanged; the failing
        // saves below must leave the flag set.
        EXPECT_FALSE(original.fDirty);
        if (c.entries) {
            EXPECT_EQ(Entries(first), c.entries);
        }

        ZavoDoc opened;
        ASSERT_EQ(LoadInto(opened, first), nullptr);
        EXPECT_EQ(opened.fWidth, 1920);
        EXPECT_EQ(opened.CountLayers(), 2);
        ASSERT_EQ(opened.CountLayerComps(), 1);
        EXPECT_EQ(opened.Comp(0)->fName, "Front");
        EXPECT_FLOAT_EQ(opened.fCameraZoom.GetValue(24), 2.0f);
        ASSERT_EQ(opened.Save(second.c_str(), c.format, nullptr, false, nullptr, 0, true, false), 0);

        ZavoDoc again;
        ASSERT_EQ(LoadInto(again, second), nullptr);
        const std::string third = folder.File(std::string("3-") + c.name);
        ASSERT_EQ(again.Save(third.c_str(), c.format, nullptr, false, nullptr, 0, true, false), 0);
        if (!c.entries) {
            // Both texts go through WithDatesPinned first, since the two saves can happen at
            // different times and would otherwise differ in their dates alone.
            EXPECT_EQ(WithDatesPinned(Read(second)), WithDatesPinned(Read(third)));
            EXPECT_NE(Read(first).find("\"thumbnail\""), std::string::npos);
        } else {
            // The project entry is the part before the blank: in "Project.zavoproj preview.jpg"
            // the blank is at index 16, which gives "Project.zavoproj". That entry is compared and
            // not the whole archive, because zip headers carry times of their own.
            const std::string project = std::string(c.entries).substr(0, std::string(c.entries).find(' '));
            EXPECT_EQ(WithDatesPinned(Unzipped(second, project)), WithDatesPinned(Unzipped(third, project)));
            EXPECT_NE(Unzipped(first, project).find("\"thumbnail\""), std::string::npos);
            // Saved without a thumbnail: the project entry alone.
            EXPECT_EQ(Entries(third), std::string(c.entries).substr(0, std::string(c.entries).find(' ')));
        }
    }
}

// A temporary folder whose path leaves no room for a file name gives no
// temporary file: the document is saved without its preview and thumbnail,
// and a ".jpg" of the working folder is neither written over nor deleted.
TEST(ZavoDocStorage, ASaveWithoutATemporaryFileLeavesTheWorkingFolderAlone)
{
    Folder folder;
    std::string deep = folder.File("t");
    // Each step adds 201 characters. The path starts at 26, so eleven steps bring it to 2237,
    // while each component stays at 200 characters, short enough to be a valid folder name that
    // create_directories can really make.
    while (deep.size() < 2100)
        deep += "/" + std::string(200, 'd');
    fs::create_directories(deep);
    const std::string working = folder.File("working");
    fs::create_directory(working);
    // This is the name that ".jpg" appended to an empty temporary name would give, resolved
    // against the working folder set below.
    Write(working + "/.jpg", "the user's");
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(64, 36, 32), 0);
    ZavoDoc doc;
    Fill(doc);
    const std::string path = folder.File("doc.zavo");
    const char* tmpdir = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer getenv returned. The pointer
    // itself is used later just for its null test, to tell an unset variable from an empty one.
    const std::string savedTmpdir = tmpdir ? tmpdir : "";
    const fs::path savedWorking = fs::current_path();
    setenv("TMPDIR", deep.c_str(), 1);
    fs::current_path(working);
    // The result is stored and checked later, so that no failing assertion can leave the function
    // while the working folder and TMPDIR are still changed for the tests that follow.
    const int saved = doc.Save(path.c_str(), kCompressed, nullptr, true, &image, 0, true, false);
    fs::current_path(savedWorking);
    if (tmpdir)
        setenv("TMPDIR", savedTmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(saved, 0);
    // The arguments are those that gave a preview.jpg in the round-trip test, so its absence here
    // comes from the missing temporary file. The save itself still has to succeed.
    EXPECT_EQ(Entries(path), "Project.zavoproj");
    EXPECT_EQ(Read(working + "/.jpg"), "the user's");
}

// The named options write what the same values in the positional form write.
TEST(ZavoDocStorage, SaveOptionsByNameWriteWhatThePositionalFormWrites)
{
    // The thumbnail case keeps a pointer to this image in its options, so the image has to be
    // declared before the table and outlive it.
    PF_BaseImage image;
    ASSERT_EQ(image.Initialize(64, 36, 32), 0);
    const struct {
        const char* name;
        // Designated initialisers leave the other members at their defaults, and they must be
        // written in the order in which SaveOptions declares its members.
        ZavoDoc::SaveOptions options;
    } kCases[] = {
        {"nothing asked", {}},
        {"comment", {.comment = "Rendersave"}},
        {"thumbnail", {.withThumbnail = true, .image = &image}},
        {"older version", {.version = 1010}},
        {"pretty", {.comment = "", .pretty = true}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string named = folder.File("named.zavoproj"), positional = folder.File("positional.zavoproj");
        ZavoDoc doc;
        Fill(doc);
        const ZavoDoc::SaveOptions& o = c.options;
        ASSERT_EQ(doc.Save(named.c_str(), kProject, o), 0);
        // The same document is saved twice with nothing changed in between, so a difference
        // between the files can come just from how the two forms pass their values on.
        ASSERT_EQ(doc.Save(positional.c_str(), kProject, o.comment, o.withThumbnail, o.image, o.version, o.pretty, false),
                  0);
        EXPECT_EQ(WithDatesPinned(Read(named)), WithDatesPinned(Read(positional)));
        // Equality alone would also hold if both forms dropped an option, so the thumbnail and
        // pretty flags are checked for a visible effect. A newline followed by a blank is
        // indentation, which appears in pretty text and not in compact text.
        EXPECT_EQ(Read(named).find("\"thumbnail\"") != std::string::npos, o.withThumbnail);
        EXPECT_EQ(Read(named).find("\n ") != std::string::npos, o.pretty);
    }
}

// jq writes every whole number without its ".0" (2.0 becomes 2): a document it
// rewrote reads as the one it came from, and saves the same text.
TEST(ZavoDocStorage, ADocumentRewrittenByJqReadsAsBefore)
{
    Folder folder;
    const std::string saved = folder.File("doc.zavoproj");
    const std::string edited = folder.File("edited.zavoproj");
    ZavoDoc original;
    Fill(original);
    ASSERT_EQ(original.Save(saved.c_str(), kProject, nullptr, false, nullptr, 0, true, false), 0);
    // `walk` visits the values at each depth, and adding 0 makes jq compute each number and print
    // it in its own form; a number passed through untouched may keep its original spelling in some
    // jq versions.
    const std::string jq = "jq 'walk(if type == \"number\" then . + 0 else . end)' '" + saved + "' > '" + edited + "'";
    ASSERT_EQ(std::system(jq.c_str()), 0) << "jq is a test dependency";
    // Proves that the rewrite took place: Fill's rate of 30.0 must now read 30. Without this check
    // the test could pass on an unchanged file.
    ASSERT_NE(Read(edited).find("\"fps\": 30,"), std::string::npos) << Read(edited);

    ZavoDoc opened;
    const std::unique_ptr<PF_Error> error = LoadInto(opened, edited);
    // The streamed message is evaluated just when the assertion fails, that is, when there is an
    // error, so the null pointer of the good case is not dereferenced.
    ASSERT_EQ(error, nullptr) << error->Reason().Buffer();
    const std::string again = folder.File("again.zavoproj");
    const std::string resaved = folder.File("resaved.zavoproj");
    ASSERT_EQ(opened.Save(again.c_str(), kProject, nullptr, false, nullptr, 0, true, false), 0);
    // The reference goes through one load and one save, like the edited file. Comparing with the
    // first saved text instead would mix in whatever a load and save may change by themselves.
    ZavoDoc reference;
    ASSERT_EQ(LoadInto(reference, saved), nullptr);
    ASSERT_EQ(reference.Save(resaved.c_str(), kProject, nullptr, false, nullptr, 0, true, false), 0);
    EXPECT_EQ(WithDatesPinned(Read(again)), WithDatesPinned(Read(resaved)));
}

TEST(ZavoDocStorage, InMemoryCopiesReadBackWhole)
{
    ZavoDoc doc;
    Fill(doc);
    // False gives compact text, without a blank after the colon; the version searches in a later
    // test, such as "\"version\":56", depend on that.
    ZavoDocWriter first(false);
    // A thumbnail is asked for but no image is given, so none may appear in the text. The second
    // save below asks for none, and the two texts must still match.
    doc.SaveToWriter(first, nullptr, true, nullptr, 0);
    EXPECT_EQ(std::string(first.text()).find("thumbnail"), std::string::npos);

    ZavoDocReader reader;
    // The reader takes the writer's content directly, so this copy involves no file and none of
    // the zip handling.
    ASSERT_TRUE(reader.loadFromWriter(first, nullptr));
    ZavoDoc copy;
    copy.Load(reader, false);
    ZavoDocWriter second(false);
    copy.SaveToWriter(second, nullptr, false, nullptr, 0);
    EXPECT_EQ(WithDatesPinned(first.text()), WithDatesPinned(second.text()));
}

// A script's data and the document's metadata hold whatever text they were
// given; the saved file gives it back whole, to Zavo and to Python's json.
TEST(ZavoDocStorage, MessageTextsReadBackWhole)
{
    // The items cover escaping in values and in keys, control characters, a text of 65537 bytes
    // that takes several 4096-byte reads to fetch, and "1e400", which is beyond the range of a
    // double and has to stay a string.
    const std::vector<std::pair<std::string, std::string>> kItems = {
        {"quoted", "say \"hi\""},
        {"mixed", "a\"b\\c/d"},
        {"controls", "line\nbreak\ttab\r\x01\x1f\x7f"},
        {"key \"with\" quotes", "v"},
        {"long", std::string(65536, 'x') + "\""},
        {"numberlike", "1e400"},
    };
    Folder folder;
    const std::string saved = folder.File("doc.zavoproj");
    ZavoDoc original;
    Fill(original);
    ZavoLayer* layer = AddLayer(original, "MeshLayer", "Scripted");
    for (const auto& [key, text] : kItems) {
        // Each pair goes both into the layer's script data and into the document's metadata, so
        // the two stores are tested with the same texts.
        layer->ScriptData()->Set(key.c_str(), text.c_str());
        original.fMetadata.Set(key.c_str(), text.c_str());
    }
    ASSERT_EQ(original.Save(saved.c_str(), kProject, nullptr, false, nullptr, 0, true, false), 0);

    ZavoDoc opened;
    ASSERT_EQ(LoadInto(opened, saved), nullptr);
    // Fill put Arm at 0 and Body at 1, so the layer added after it is at 2; the name check guards
    // that assumption before its data is read.
    ZavoLayer* back = opened.Layer(2);
    ASSERT_STREQ(back->Name(), "Scripted");
    const std::string script = folder.File("read.py");
    // The script writes the value with sys.stdout.write and not print, so no newline is added and
    // the output can be compared with the text exactly.
    Write(script, "import json, sys\n"
                  "doc = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                  "data = [l for l in doc['layers'] if l['name'] == 'Scripted'][0]['script_data']\n"
                  "sys.stdout.write(data[sys.argv[2]])\n");
    for (const auto& [key, text] : kItems) {
        SCOPED_TRACE(key);
        // Building the string from Buffer() stops at the first NUL. None of the texts contains
        // one, so a new item with a NUL would need a comparison by length.
        EXPECT_EQ(std::string(back->ScriptData()->GetString(key.c_str()).Buffer()), text);
        EXPECT_EQ(std::string(opened.fMetadata.GetString(key.c_str()).Buffer()), text);
        std::string python;
        // The key is passed in single quotes, which lets the double quotes of one of the keys
        // reach Python unchanged. A key with a single quote would break the command.
        const std::string command = "python3 '" + script + "' '" + saved + "' '" + key + "'";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        char buffer[4096];
        for (size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
            python.append(buffer, got);
        EXPECT_EQ(python, text);
    }
}

namespace {

// Two lower-case digits per byte, so the byte E9 becomes "e9", the same form as Python's
// bytes.hex(). Command lines, traces and failure messages thus stay plain ASCII even when the text
// is ill-formed.
std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // The bytes are read as unsigned: a plain char above 7F can be negative, and shifting it would
    // give a negative index into the digits.
    for (const unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

}  // namespace

// Layer names, tags and comments that are not UTF-8 (set by a script or read
// from an old file) are saved so that Python's json takes the file, each
// ill-formed sequence becoming U+FFFD as Python's own decoding makes it, and
// Zavo reads the same text back.
TEST(ZavoDocStorage, TextsThatAreNotUTF8AreSavedAsReadersDecodeThem)
{
    // Valid text is mixed with a Latin-1 byte, cut-off sequences, overlong forms, a surrogate and
    // a value past U+10FFFF. The number of replacements matters: "a\xC0\xAFz" gives two U+FFFD
    // between a and z, "\xF0\x9F\x98" gives a single one for its three bytes, and
    // "\xE1\x80\xE2\x82" gives two, one for each cut-off sequence.
    const std::vector<std::string> kTexts = {
        "plain é",          "caf\xE9",           "\xC3",         "a\xC0\xAFz",       "\xE0\x80\x80",
        "\xED\xA0\x80 half", "\xF4\x90\x80\x80", "\xF0\x9F\x98", "\xF0\x9F\x98\x80 \xFF", "\xE1\x80\xE2\x82",
    };
    Folder folder;
    const std::string saved = folder.File("doc.zavoproj");
    ZavoDoc original;
    // Fill is not used here, so the layers are exactly the texts and the count after loading can
    // be compared with the size of the list.
    for (size_t i = 0; i < kTexts.size(); ++i) {
        ZavoLayer* layer = AddLayer(original, "MeshLayer", kTexts[i].c_str());
        layer->SetUserTags(kTexts[i].c_str());
        layer->SetUserComments(kTexts[i].c_str());
    }
    ASSERT_EQ(original.Save(saved.c_str(), kProject, nullptr, false, nullptr, 0, true, false), 0);

    ZavoDoc opened;
    ASSERT_EQ(LoadInto(opened, saved), nullptr);
    ASSERT_EQ(opened.CountLayers(), static_cast<int>(kTexts.size()));
    const std::string script = folder.File("read.py");
    // Prints, for each raw text given in hex, Python's decoding of it in hex
    // when the saved name, tags and comments of one layer are all that text.
    Write(script, "import json, sys\n"
                  "layers = json.load(open(sys.argv[1], encoding='utf-8'))['layers']\n"
                  "saved = [(l['name'], l['layer_user_tags'], l['layer_user_comments']) for l in layers]\n"
                  "for raw in sys.argv[2:]:\n"
                  "    text = bytes.fromhex(raw).decode('utf-8', 'replace')\n"
                  "    print(text.encode('utf-8').hex() if (text, text, text) in saved else 'missing')\n");
    // The raw texts travel as hex arguments, so their ill-formed bytes pass neither through the
    // shell nor through Python's decoding of its arguments.
    std::string command = "python3 '" + script + "' '" + saved + "'";
    for (const std::string& text : kTexts)
        command += " " + Hex(text);
    std::string python;
    {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        char buffer[4096];
        for (size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
            python.append(buffer, got);
    }
    // The script prints one line per argument in the order given, so line i belongs to text i.
    std::istringstream lines(python);
    for (size_t i = 0; i < kTexts.size(); ++i) {
        SCOPED_TRACE(Hex(kTexts[i]));
        std::string decoded;
        ASSERT_TRUE(std::getline(lines, decoded)) << python;
        // "missing" means that Python found no layer whose name, tags and comments all equal its
        // own decoding of the raw bytes.
        ASSERT_NE(decoded, "missing");
        // The layer is looked up by content and not by index. All three fields have to match in
        // the same layer, in the form Python printed, so Zavo and Python are held to the same
        // decoding.
        bool found = false;
        for (int k = 0; k < opened.CountLayers(); ++k) {
            const ZavoLayer* layer = opened.Layer(k);
            found = found || (Hex(layer->Name()) == decoded && Hex(layer->UserTags()) == decoded &&
                              Hex(layer->UserComments()) == decoded);
        }
        EXPECT_TRUE(found);
    }
}

// A file in a folder whose name is not UTF-8 keeps its name's bytes in the
// saved document, so that the layer still finds its file when read back.
TEST(ZavoDocStorage, FileNamesThatAreNotUTF8KeepTheirBytes)
{
    Folder folder;
    // One stray byte is in the folder's name and another in the file's. Unlike the texts of the
    // previous test these must not become U+FFFD, since a changed byte would name a different
    // file.
    const std::string media = folder.File("bad\xff folder");
    ASSERT_TRUE(fs::create_directory(media));
    const std::string texture = media + "/texture\xfe.png";
    Write(texture, "x");
    const std::string saved = folder.File("doc.zavoproj");
    ZavoDoc original;
    auto* layer = static_cast<MeshLayer*>(AddLayer(original, "MeshLayer", "textured"));
    layer->fFillTexturePath = PF_Path(texture.c_str());
    ASSERT_EQ(original.Save(saved.c_str(), kProject, nullptr, false, nullptr, 0, true, false), 0);

    ZavoDoc opened;
    ASSERT_EQ(LoadInto(opened, saved), nullptr);
    ASSERT_EQ(opened.CountLayers(), 1);
    // The whole path is compared as hex, which covers both stray bytes and keeps a failure message
    // readable.
    EXPECT_EQ(Hex(static_cast<MeshLayer*>(opened.Layer(0))->fFillTexturePath.Buffer()), Hex(texture));
}

namespace {

// A count of zero gives an empty string. LoadErrors uses it for the opening and closing halves of
// its nested layers as well as for whole layers.
std::string RepeatedLayerText(const std::string& text, int count)
{
    std::string all;
    for (int i = 0; i < count; ++i)
        all += text;
    return all;
}

}  // namespace

TEST(ZavoDocStorage, LoadErrors)
{
    const std::string layers = R"("layers":[{"type":"MeshLayer","name":"a"}])";
    // The head leaves its object open. Each case adds its version and further members after it and
    // closes the brace itself.
    const std::string head = R"({"mime_type":"application/x-vnd.pf_zavodoc",)";
    // A thousand groups are opened, one mesh is put inside the innermost, and the thousand groups
    // are closed again. The mesh is therefore at level 1001, one past the limit that the expected
    // message names.
    const std::string tooDeep = R"("layers":[)" + RepeatedLayerText(R"({"type":"GroupLayer","layers":[)", 1000) +
                                R"({"type":"MeshLayer"})" + RepeatedLayerText("]}", 1000) + "]";
    // One layer without a leading comma plus 20000 with one makes 20001 layers, again a single one
    // past the limit.
    const std::string tooMany = R"("layers":[{"type":"MeshLayer"})" + RepeatedLayerText(R"(,{"type":"MeshLayer"})", 20000) + "]";
    const struct {
        const char* name;
        // A std::string and not a C string, because the truncated zip holds NUL bytes; its entry
        // passes the length 8 explicitly.
        std::string text;
        // An empty domain and a code of 0 mean "not checked". They serve cases where just the
        // failure and some reason text are expected, and a real code of 0 could not be tested this
        // way.
        const char* domain;
        int code;
        const char* reason;  // a regular expression
    } kCases[] = {
        {"no mime type", R"({"version":1040,)" + layers + "}", "ZavoDocError", -1, "Bad Header: mime_type"},
        {"wrong mime type", R"({"mime_type":"text/plain","version":1040,)" + layers + "}", "ZavoDocError", -1,
         "Bad Header: mime_type"},
        {"no version", head + layers + "}", "ZavoDocError", -1, "Bad Header: version"},
        {"newer version", head + R"("version":1041,)" + layers + "}", "ZavoDocError", -19,
         "newer and may load or render properly"},
        {"newer major version", head + R"("version":1040,"major_version":2,)" + layers + "}", "ZavoDocError", -1,
         "newer than the application can read"},
        {"wrong kind", head + R"("version":"1040",)" + layers + "}", "ZavoDocError", -1,
         "Type mismatch: got STRING expected INT"},
        {"layer not an object", head + R"("version":1040,"layers":[3]})", "ZavoDocError", -1,
         "Type mismatch: got INT expected OBJECT"},
        {"no layers", head + R"("version":1040,"layers":[]})", "ZavoDocError", -1,
         "not a valid Zavo document\\. No layers were found\\."},
        {"only unknown layers", head + R"("version":1040,"layers":[{"type":"meshlayer"},{"name":"x"}]})",
         "ZavoDocError", -1, "No layers were found"},
        {"no frame rate", head + R"("version":1040,"project_data":{"fps":0.0},)" + layers + "}", "ZavoDocError", -1,
         "not a valid Zavo document"},
        {"negative rate", head + R"("version":1040,"project_data":{"fps":-24.0},)" + layers + "}", "ZavoDocError",
         -1, "not a valid Zavo document"},
        {"zero width", head + R"("version":1040,"project_data":{"width":0},)" + layers + "}", "ZavoDocError", -1,
         "not a valid Zavo document"},
        {"huge height", head + R"("version":1040,"project_data":{"height":40000},)" + layers + "}", "ZavoDocError",
         -1, "not a valid Zavo document"},
        {"negative height", head + R"("version":1040,"project_data":{"height":-1},)" + layers + "}", "ZavoDocError",
         -1, "not a valid Zavo document"},
        {"lowest int width", head + R"("version":1040,"project_data":{"width":-2147483648},)" + layers + "}",
         "ZavoDocError", -1, "not a valid Zavo document"},
        {"width past the int range", head + R"("version":1040,"project_data":{"width":2147483648},)" + layers + "}",
         "ZavoDocError", -1, "Type mismatch"},
        {"height of 1e30", head + R"("version":1040,"project_data":{"height":1e30},)" + layers + "}", "ZavoDocError",
         -1, "Type mismatch"},
        {"fractional width", head + R"("version":1040,"project_data":{"width":1.5},)" + layers + "}", "ZavoDocError",
         -1, "Type mismatch"},
        {"frame rate NaN", head + R"("version":1040,"project_data":{"fps":NaN},)" + layers + "}", "", 0, ".+"},
        {"layers too deep", head + R"("version":1040,)" + tooDeep + "}", "ZavoDocError", -1,
         "nests its layers 1001 levels deep, more than the 1000"},
        {"too many layers", head + R"("version":1040,)" + tooMany + "}", "ZavoDocError", -1,
         "has 20001 layers, more than the 20000"},
        {"not json", "{\"mime_type\":", "ZavoDocReaderError", 0, "Failed to parse JSON document"},
        {"truncated zip", std::string("PK\x03\x04\x14\x00\x00\x00", 8), "", 0, ".+"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        const std::string path = folder.File("bad.zavoproj");
        Write(path, c.text);
        ZavoDoc doc;
        const auto error = LoadInto(doc, path);
        ASSERT_NE(error, nullptr);
        // A failed load must leave the document marked as failed and no longer as loading.
        EXPECT_TRUE(doc.fLoadError);
        EXPECT_FALSE(doc.fLoading);
        if (*c.domain) {
            EXPECT_STREQ(error->Domain(), c.domain);
        }
        if (c.code != 0) {
            EXPECT_EQ(error->Code(), c.code);
        }
        // regex_search accepts a match anywhere, so a fragment of the message is enough; ".+" asks
        // merely that the reason is not empty. Dots that have to be real dots are escaped in the
        // table.
        EXPECT_TRUE(std::regex_search(error->Reason().Buffer(), std::regex(c.reason))) << error->Reason().Buffer();
    }
}

TEST(ZavoDocStorage, NewerVersionLoadsWhenTolerated)
{
    Folder folder;
    const std::string path = folder.File("newer.zavoproj");
    Write(path, R"({"mime_type":"application/x-vnd.pf_zavodoc","version":1041,"layers":[)"
                R"({"type":"MeshLayer","name":"a"},{"type":"Unknown"},{"type":"MeshLayer","name":"b"}]})");
    ZavoDoc doc;
    // The same version without tolerance is the "newer version" case of LoadErrors, which fails
    // with code -19.
    ASSERT_EQ(LoadInto(doc, path, true), nullptr);
    EXPECT_EQ(doc.fVersion, 1041);
    // The layer of unknown type is skipped without failing the load, so "b", third in the file,
    // ends up at index 1. The version stays as the file gave it and is not lowered to 1040.
    ASSERT_EQ(doc.CountLayers(), 2);
    EXPECT_STREQ(doc.Layer(1)->Name(), "b");
}

TEST(ZavoDocStorage, CurrentLayerAfterLoad)
{
    const struct {
        const char* visible;  // one flag per layer
        int selected;         // -1: no "selected_layer"
        // Without an index, or with one out of range, the last visible layer is taken: "01010"
        // gives 3, and "111" with index 7 gives 2. When none is visible it is layer 0. A valid
        // index wins even for a hidden layer, as "100" with 1 shows.
        int expected;
    } kCases[] = {
        {"00000", -1, 0}, {"01010", -1, 3}, {"111", 7, 2}, {"100", 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.visible) + " " + std::to_string(c.selected));
        std::string text = R"({"mime_type":"application/x-vnd.pf_zavodoc","version":1040,)";
        if (c.selected >= 0)
            text += "\"selected_layer\":" + std::to_string(c.selected) + ",";
        text += "\"layers\":[";
        for (const char* v = c.visible; *v; ++v)
            text += std::string(v == c.visible ? "" : ",") + R"({"type":"MeshLayer","visible":)" +
                    (*v == '1' ? "true" : "false") + "}";
        text += "]}";
        Folder folder;
        const std::string path = folder.File("layers.zavoproj");
        Write(path, text);
        ZavoDoc doc;
        ASSERT_EQ(LoadInto(doc, path), nullptr);
        EXPECT_EQ(doc.SelLayer(), doc.Layer(c.expected));
        // The chosen layer has to be visible after loading even where the file hid it, as in the
        // cases "00000" and "100" with 1.
        EXPECT_TRUE(doc.Layer(c.expected)->fVisible);
    }
}

// The view state keeps the current layer at any depth, as it was (hidden
// too); one that has gone, or a file without the entry, falls back to the
// choice above. Python's json reads the entry.
TEST(ZavoDocStorage, TheViewStateKeepsTheCurrentLayer)
{
    enum Kept { kNested, kHiddenTop, kGone, kNone };
    for (const Kept kept : {kNested, kHiddenTop, kGone, kNone}) {
        SCOPED_TRACE(kept);
        Folder folder;
        const std::string path = folder.File("current.zavoproj");
        ZavoDoc doc;
        Fill(doc);
        ZavoLayer* hidden = AddLayer(doc, "MeshLayer", "Hidden");
        hidden->fVisible = false;
        // The mesh inside Body, reached through the group because the document's own index covers
        // top-level layers only.
        ZavoLayer* nested = static_cast<GroupLayer*>(doc.Layer(1))->Layer(0);
        doc.fHasViewState = true;
        doc.fViewState.fCurrentLayer = kept == kNested      ? nested->UUID()
                                       : kept == kHiddenTop ? hidden->UUID()
                                       : kept == kGone      ? "no-such-layer"
                                                            : "";
        ASSERT_EQ(doc.Save(path.c_str(), kProject, nullptr, false, nullptr, 0, true, false), 0);
        // The section is indexed directly, so it has to be present in all four cases, while a
        // missing entry inside it falls back to an empty string. A file without the entry and one
        // with an empty entry therefore look alike here.
        const std::string stored = "python3 -c \"import json,sys;print(json.load(open(sys.argv[1]))['documentviewstate']"
                                   ".get('DocState_currentLayer', ''))\" '" + path + "'";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(stored.c_str(), "r"), pclose);
        char line[256] = {};
        ASSERT_TRUE(pipe && std::fgets(line, sizeof line, pipe.get()));
        // Python's print adds the newline, which is why one is appended to the expected UUID. For
        // kNone the line is a newline alone.
        EXPECT_EQ(std::string(line), doc.fViewState.fCurrentLayer.Buffer() + std::string("\n"));

        ZavoDoc opened;
        ASSERT_EQ(LoadInto(opened, path), nullptr);
        ZavoLayer* current = opened.SelLayer();
        ASSERT_NE(current, nullptr);
        const char* expected = kept == kNested ? nested->UUID() : kept == kHiddenTop ? hidden->UUID() : nullptr;
        if (expected) {
            EXPECT_STREQ(current->UUID(), expected);
            // A hidden layer restored from the view state stays hidden, whereas one chosen through
            // "selected_layer" in the previous test is made visible.
            EXPECT_EQ(current->fVisible, kept != kHiddenTop);
        } else {
            EXPECT_EQ(current, opened.Layer(1));  // the last visible top-level layer
        }
    }
}

TEST(ZavoDocStorage, FailedSavesKeepTheOldFile)
{
    for (const char* name : {"doc.zavoproj", "doc.zavo", "doc.orva"}) {
        SCOPED_TRACE(name);
        Folder folder;
        const std::string path = folder.File(name);
        const std::string old(100, 'o');
        Write(path, old);
        ZavoDoc doc;
        Fill(doc);
        // The fillers push the saved document past the 2048-byte limit in each format, so the save
        // fails part way and not on its content.
        for (int i = 0; i < 50; ++i)
            AddLayer(doc, "MeshLayer", "filler");
        // The saves further down that name no path write to the document's own path, so it has to
        // be set first.
        doc.SetPath(path.c_str());
        doc.fDirty = true;
        int result = 0;
        {
            // The limit lasts for the inner block alone. The reads that follow, and above all the
            // last save, run without it.
            FileSizeLimit limit(2048);
            result = doc.Save(path.c_str(), PF_DocumentFormat::TypeForPath(path.c_str()), nullptr, false, nullptr, 0,
                              true, false);
        }
        EXPECT_NE(result, 0);
        // The changes are not on disk after a failed save, so the document still has to count as
        // changed.
        EXPECT_TRUE(doc.fDirty);
        EXPECT_EQ(Read(path), old);
        EXPECT_EQ(folder.Count(), 1u) << "no temporary file is left behind";
        {
            // The own-path variant replaces the document's file the same way.
            FileSizeLimit limit(2048);
            result = doc.Save(nullptr, false, nullptr, PF_DocumentFormat::TypeForPath(path.c_str()), 0, false);
        }
        EXPECT_NE(result, 0);
        EXPECT_EQ(Read(path), old);
        EXPECT_EQ(folder.Count(), 1u);
        // The same call without the limit succeeds, which shows that the failures above came from
        // the size limit and not from the document or the arguments.
        EXPECT_EQ(doc.Save(nullptr, false, nullptr, PF_DocumentFormat::TypeForPath(path.c_str()), 0, false), 0);
        EXPECT_NE(Read(path), old);
        EXPECT_FALSE(doc.fDirty);
    }
}

TEST(ZavoDocStorage, OlderVersionsLeaveNoPreviewOpen)
{
    ZavoDoc doc;
    Fill(doc);
    // An older version is saved forty times over, so that previews left open would pile up;
    // afterwards fPreviewTop must be back at -1.
    for (int i = 0; i < 40; ++i) {
        ZavoDocWriter writer(false);
        doc.SaveToWriter(writer, nullptr, false, nullptr, 56);
        ASSERT_NE(std::string(writer.text()).find("\"version\":56"), std::string::npos);
    }
    EXPECT_EQ(doc.fPreviewTop, -1);
    // Version 0 stands for the current one, and a number above the current is brought down to it:
    // 0, 1040 and 2000 all write 1040.
    for (int version : {0, 1040, 2000}) {
        ZavoDocWriter writer(false);
        doc.SaveToWriter(writer, nullptr, false, nullptr, version);
        EXPECT_NE(std::string(writer.text()).find("\"version\":1040"), std::string::npos);
    }
}

TEST(ZavoDocStorage, ProjectDataDefaultsAndPartialColours)
{
    Folder folder;
    const std::string path = folder.File("partial.zavoproj");
    // The file leaves out most members on purpose. Missing project data takes defaults, and a
    // colour that gives just r keeps 255 for g and a. A stereo separation without a mode yields
    // mode 1.
    Write(path, R"({"mime_type":"application/x-vnd.pf_zavodoc","version":1040,)"
                R"("project_data":{"fps":12.0,"back_color":{"r":0},"stereo_separation":0.2},)"
                R"("metadata":{"DocumentThumbnail":"abc","save_time":"12"},)"
                R"("layers":[{"type":"MeshLayer"}]})");
    ZavoDoc doc;
    ASSERT_EQ(LoadInto(doc, path), nullptr);
    EXPECT_EQ(doc.fWidth, 872);
    EXPECT_EQ(doc.fHeight, 486);
    EXPECT_EQ(doc.fStartFrame, 1);
    EXPECT_EQ(doc.fEndFrame, 240);
    EXPECT_FLOAT_EQ(doc.fFps, 12.0f);
    EXPECT_EQ(doc.fBackCol.r, 0);
    EXPECT_EQ(doc.fBackCol.g, 255);
    EXPECT_EQ(doc.fBackCol.a, 255);
    EXPECT_EQ(doc.fStereoMode, 1);
    PF_String thumbnail;
    // The thumbnail is dropped from the metadata on load instead of being carried along as an
    // ordinary entry.
    EXPECT_FALSE(doc.fMetadata.Get("DocumentThumbnail", &thumbnail));
    // The save time is stored as a string in the metadata and becomes a number when read.
    EXPECT_EQ(doc.fSaveTime, 12);
}

// A damaged file may hold onion frames below the unset mark: they name no
// frame, and their slots read as free for the next mark.
TEST(ZavoDocStorage, OnionFramesBelowTheUnsetMarkReadAsFreeSlots)
{
    // The setting is global to the program, so its value is kept and restored once the load is
    // done.
    const bool saved = ZavoGlobals::SaveOnionSkins;
    ZavoGlobals::SaveOnionSkins = true;
    Folder folder;
    const std::string path = folder.File("onions.zavoproj");
    Write(path, R"({"mime_type":"application/x-vnd.pf_zavodoc","version":1040,"onions_enabled":true,)"
                R"("onions_frame0":-500000,"onions_frame1":-2147483648,"onions_frame2":-100000,)"
                R"("onions_frame3":-99999,"onions_frame4":7,"layers":[{"type":"MeshLayer"}]})");
    ZavoDoc doc;
    ASSERT_EQ(LoadInto(doc, path), nullptr);
    ZavoGlobals::SaveOnionSkins = saved;
    const int unset = ZavoDoc::kOnionUnset;
    // The first three values, up to and including -100000, read as unset, while -99999 is the
    // lowest one kept. Slots 5 to 7 are absent from the file and read as unset too.
    const std::array<int, ZavoDoc::kOnionFrames> expected = {unset, unset, unset, -99999, 7, unset, unset, unset};
    EXPECT_EQ(doc.fOnionFrames, expected);
}

namespace {

// `count` plain layers at the top of the document.
void AddTopLayers(ZavoDoc& doc, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        doc.AddLayer(ZavoLayerFactory::createObject("MeshLayer"));
}

// A chain of groups, each inside the one before, `levels` deep with the
// innermost layer.
GroupLayer* AddNestedGroups(ZavoDoc& doc, size_t levels)
{
    auto* top = static_cast<GroupLayer*>(ZavoLayerFactory::createObject("GroupLayer"));
    doc.AddLayer(top);
    GroupLayer* inner = top;
    // Counting starts at 2 because the top group is already level 1. With `levels` at 3 two more
    // groups are added and the third is returned; with 1 the loop does nothing and the top group
    // itself is returned.
    for (size_t level = 2; level <= levels; ++level) {
        auto* group = static_cast<GroupLayer*>(ZavoLayerFactory::createObject("GroupLayer"));
        inner->AddLayer(group, false);
        inner = group;
    }
    return inner;
}

// Loads into a document of its own without tolerance for newer versions. Just the yes or no
// matters here, so the error is thrown away; deleting it is harmless when it is null.
bool Reopens(const std::string& path)
{
    ZavoDoc doc;
    PF_Error* raw = nullptr;
    const bool loaded = doc.Load(path.c_str(), true, false, &raw);
    delete raw;
    return loaded;
}

// The sink installed below is a lambda without captures, so the text it receives has to go to a
// global.
std::string gConsole;

// Collects console errors for as long as it lives and then reinstates the previous sink. Its
// constructor empties the text, so messages of earlier tests are not found by mistake. Two of
// these at once would share the one string.
struct ConsoleCapture {
    ConsoleCapture() : fPrevious(ZavoConsole::SetErrorSink([](const char* text) { gConsole += text; }))
    {
        gConsole.clear();
    }
    ~ConsoleCapture() { ZavoConsole::SetErrorSink(fPrevious); }
    ZavoConsole::ErrorSink fPrevious;
};

// Metadata messages, each inside the one before, `levels` deep with the
// metadata itself.
void NestMetadata(PF_Message& metadata, size_t levels)
{
    PF_Message* inner = &metadata;
    // The metadata itself is level 1, so `levels` of 3 adds two messages. Each new message is
    // filled further after it was handed to its parent, so the chain relies on the parent keeping
    // that very object.
    for (size_t level = 2; level <= levels; ++level) {
        auto* nested = new PF_Message;
        inner->Set("inner", nested);
        inner = nested;
    }
}

struct PastALimit {
    const char* name;
    // Takes a document that saves well and pushes it past one limit. The metadata case uses
    // Layer(0), so the document must already have a layer.
    std::function<void(ZavoDoc&)> make;
    const char* reason;  // a word the refusal's reason holds
};

const PastALimit kPastALimit[] = {
    {"one layer too many", [](ZavoDoc& doc) { AddTopLayers(doc, ZavoDocLimits::kMaxLayers + 1); }, "layers"},
    {"one level too deep", [](ZavoDoc& doc) { AddNestedGroups(doc, ZavoDocLimits::kMaxLayerDepth + 1); }, "deep"},
    {"metadata one level too deep",
     [](ZavoDoc& doc) { NestMetadata(doc.Layer(0)->fMetadata, ZavoDocLimits::kMaxMetadataDepth + 1); }, "metadata"},
    {"a frame too wide", [](ZavoDoc& doc) { doc.fWidth = ZavoDocLimits::kLargestFrameSide + 1; }, "frame"},
    {"a rate too high", [](ZavoDoc& doc) { doc.fFps = 2.0f * ZavoDocLimits::kHighestFps; }, "rate"},
};

}  // namespace

// A save that succeeded must give a file that opens again: a document past
// what the readers take is refused, and the previous file stays.
TEST(ZavoDocStorage, SavesRefuseWhatTheReadersWouldRefuse)
{
    for (const char* name : {"doc.zavo", "doc.zavoproj", "doc.orva"}) {
        for (const PastALimit& c : kPastALimit) {
            SCOPED_TRACE(std::string(name) + ": " + c.name);
            Folder folder;
            const std::string path = folder.File(name);
            const PF_DocumentFormatType format = PF_DocumentFormat::TypeForPath(path.c_str());
            ZavoDoc doc;
            AddTopLayers(doc, 1);
            // A good save comes first. It supplies the file that the refused saves must leave
            // alone, and shows that the document was acceptable before the change.
            ASSERT_EQ(doc.Save(path.c_str(), format, {}), 0);
            const std::string good = Read(path);
            ASSERT_TRUE(Reopens(path));

            c.make(doc);
            doc.SetPath(path.c_str());
            // The good save cleared the flag; setting it again is what lets the check below show
            // that refused saves do not clear it.
            doc.fDirty = true;
            PF_Error* raw = nullptr;
            EXPECT_NE(doc.Save(path.c_str(), format, {}, &raw), 0);
            const std::unique_ptr<PF_Error> error(raw);
            ASSERT_NE(error, nullptr);
            // Checks that the refusal names the limit meant by this case, since a refusal for
            // another reason would also return a non-zero result.
            EXPECT_NE(std::string(error->Reason().Buffer()).find(c.reason), std::string::npos)
                << error->Reason().Buffer();
            EXPECT_NE(doc.Save(nullptr, false, nullptr, format, 0, false), 0) << "the own-path save refuses too";
            EXPECT_TRUE(doc.fDirty);
            EXPECT_EQ(Read(path), good);
            EXPECT_EQ(folder.Count(), 1u);
        }
    }
}

// The live depth is counted as the readers count it: a document right at the
// nesting limit, with the largest frame and rate, saves and opens again.
TEST(ZavoDocStorage, ADocumentAtTheLimitsSavesAndReopens)
{
    for (const char* name : {"doc.zavo", "doc.orva"}) {
        SCOPED_TRACE(name);
        Folder folder;
        const std::string path = folder.File(name);
        ZavoDoc doc;
        AddNestedGroups(doc, ZavoDocLimits::kMaxLayerDepth);
        doc.fWidth = ZavoDocLimits::kLargestFrameSide;
        doc.fFps = ZavoDocLimits::kHighestFps;
        // An empty reason means that the file would reopen. The right side is a std::string, so
        // the texts are compared and not their addresses.
        EXPECT_EQ(doc.ReasonAFileWouldNotReopen().Buffer(), std::string());
        ASSERT_EQ(doc.Save(path.c_str(), PF_DocumentFormat::TypeForPath(path.c_str()), {}), 0);
        EXPECT_TRUE(Reopens(path));
    }
}

// Edits that grow the tree ask first; one more layer or one more level past
// the limit is refused with a console line naming the call.
TEST(ZavoDocStorage, GrowingTheTreePastALimitIsRefused)
{
    ZavoDoc doc;
    // One level short of the limit, so the innermost group is at level 999 and a layer placed in
    // it would be at 1000.
    GroupLayer* inner = AddNestedGroups(doc, ZavoDocLimits::kMaxLayerDepth - 1);
    ConsoleCapture console;
    EXPECT_TRUE(doc.MayTakeLayers(1, 1, ZavoDoc::LevelOf(*inner) + 1, "Add"));
    // The arguments are the number of new layers, the levels they span and the level they start
    // at. A move adds no layers, hence the 0, but two levels starting at 1000 would reach 1001.
    EXPECT_FALSE(doc.MayTakeLayers(0, 2, ZavoDoc::LevelOf(*inner) + 1, "Move"));
    EXPECT_NE(gConsole.find("Move - a document nests its layers at most 1000 levels deep"), std::string::npos)
        << gConsole;

    // The chain holds 999 layers and this adds 19000, which makes 19999. One more is therefore
    // still allowed, and after it is added the document is exactly full at 20000.
    AddTopLayers(doc, ZavoDocLimits::kMaxLayers - ZavoDocLimits::kMaxLayerDepth);
    // A plain mesh, so duplicating it would add exactly one layer.
    ZavoLayer* last = doc.Layer(doc.CountLayers() - 1);
    EXPECT_TRUE(doc.MayTakeLayers(1, 1, 1, "Add"));
    AddTopLayers(doc, 1);
    // Drops what the refused move printed, so that the search below can find just the message of
    // the duplication.
    gConsole.clear();
    EXPECT_EQ(doc.DuplicateLayer(last), nullptr);
    EXPECT_NE(gConsole.find("DuplicateLayer - a document holds at most 20000 layers"), std::string::npos) << gConsole;
    // A refused duplicate must leave the document at the limit and not past it, so it can still be
    // saved.
    EXPECT_EQ(doc.ReasonAFileWouldNotReopen().Buffer(), std::string());
}

// The legacy text reads metadata less deep than the JSON form: each format's
// save takes what its reader opens, and refuses one level more.
TEST(ZavoDocStorage, MetadataNestsAsDeepAsEachFormatReads)
{
    const struct {
        const char* name;
        size_t deepest;
    } formats[] = {{"doc.zavo", ZavoDocLimits::kMaxMetadataDepth},
                   {"doc.orva", ZavoDocLimits::kMaxLegacyMetadataDepth}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        Folder folder;
        const std::string path = folder.File(format.name);
        const PF_DocumentFormatType type = PF_DocumentFormat::TypeForPath(path.c_str());
        // The order matters: the deepest allowed level is saved first, and the refused save one
        // level deeper then has to leave that file in place. That is why the file must reopen in
        // both rounds.
        for (const size_t levels : {format.deepest, format.deepest + 1}) {
            ZavoDoc doc;
            AddTopLayers(doc, 1);
            NestMetadata(doc.Layer(0)->fMetadata, levels);
            const int saved = doc.Save(path.c_str(), type, {});
            EXPECT_EQ(saved == 0, levels == format.deepest) << levels;
            EXPECT_TRUE(Reopens(path)) << levels;
        }
    }
}
