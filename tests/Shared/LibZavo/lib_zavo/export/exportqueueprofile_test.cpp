/*
 * Saves export queues to JSON files, loads them back and checks which hand-written files the
 * loader takes or refuses. Most tests put a file in a scratch folder, load it into a fresh profile
 * and compare the items, while PythonView reads a saved file with a second parser, so a mistake
 * shared by writer and reader still shows. The later tests hold the exporter's profile against the
 * batch window's, since both open the same files. Two tests change state of the whole process, the
 * current folder and the file size limit, and must put it back before they end.
 */
#include "exportqueueprofile.h"

#include "../../../PF/pf_media/media_test_support.h"
#include "../render/rendertestsupport.h"
#include "batchexportprofile.h"
#include "pf_error.h"
#include "pf_jsonreader.h"
#include "zavoexportformat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Binary mode lets the bytes through unchanged. The unnamed stream is closed at the end of the
// statement, so the file is complete before the caller reads it, and earlier content is replaced.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers
// compare with text they know is there.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What Python's json makes of a file: its items' members in order, or the error.
std::string PythonView(const std::string& path)
{
    bool ok = false;
    // The script prints the root's member names first, then for each item its last three member
    // names and its comp name. Python's dict keeps the order of the file, which is what makes the
    // printed lists a check of member order; get() prints None where an item has no
    // exportLayerCompName.
    const std::string out = media_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import json, sys\nd = json.load(open(sys.argv[1], encoding='utf-8'))\nprint(list(d))\n"
         "for i in d['Items']: print(list(i)[-3:], i.get('exportLayerCompName'))",
         path},
        &ok);
    // The prefix keeps the output of a failed run from matching an expected text, and shows
    // Python's message in the test report.
    return ok ? out : "python failed: " + out;
}

// Writes the text as a profile and loads it. The result goes into `loaded` so the caller can
// assert on it, and the profile is returned even after a failed load. Each call overwrites the
// same profile.zavoexport, so a test may call it repeatedly with one folder.
ExportQueueProfile LoadText(const ScratchFolder& folder, const std::string& text, bool* loaded)
{
    const std::string path = folder / "profile.zavoexport";
    WriteText(path, text);
    ExportQueueProfile profile;
    profile.fPath = PF_Path(path.c_str());
    *loaded = profile.Load();
    return profile;
}

}  // namespace

TEST(ExportQueueProfile, AnEmptyQueueIsAnEmptyItemsArrayWithoutAFinalLineEnd)
{
    ExportQueueProfile profile;
    // An empty list keeps its brackets together on one line, and nothing follows the closing
    // brace.
    EXPECT_STREQ(profile.Text().Buffer(), "{\n  \"Items\": []\n}");
}

TEST(ExportQueueProfile, WritesTheExporterMembersInOrderAndPythonReadsThemBack)
{
    ScratchFolder folder;
    ExportQueueProfile profile;
    profile.fPath = PF_Path((folder / "out.zavoexport").c_str());
    const struct {
        int comp;
        // What PythonView prints for the item. Without a single chosen comp the item ends with
        // exportAllLayerComps and has no comp name, hence None. Index 5 lies beyond the two comps
        // added below: its comp members are still written but the name is empty, so the line ends
        // with the space that print puts between its arguments.
        const char* lastThree;
    } kCases[] = {
        {-1, "['startFrame', 'endFrame', 'exportAllLayerComps'] None"},
        {ExportQueueProfile::kAllLayerComps, "['startFrame', 'endFrame', 'exportAllLayerComps'] None"},
        {1, "['exportLayerCompIndex', 'exportLayerCompID', 'exportLayerCompName'] say \"hi\" \\ there"},
        {5, "['exportLayerCompIndex', 'exportLayerCompID', 'exportLayerCompName'] "},
    };
    // The root has the one member Items: a saved queue writes no exportDir, which the batch window
    // relies on when it opens the file.
    std::string expected = "['Items']\n";
    for (const auto& c : kCases) {
        auto item = std::make_unique<ExportQueueProfileItem>();
        item->fDocPath = PF_Path("/docs/walk.zavo");
        item->fOptions.exportLayerCompIndex = c.comp;
        item->fLayerCompNames.Add("A");
        // Index 1 picks this name, so the case with a comp also tests the escaping of quotes and a
        // backslash.
        item->fLayerCompNames.Add("say \"hi\" \\ there");
        item->fLayerCompIDs.Add("id-a");
        item->fLayerCompIDs.Add("id-b");
        profile.fItems.push_back(std::move(item));
        expected += std::string(c.lastThree) + "\n";
    }
    ASSERT_TRUE(profile.Save());
    const std::string text = ReadText(folder / "out.zavoexport");
    // These 40 characters fix the indentation of two spaces a level and docPath as the first
    // member of an item.
    EXPECT_EQ(text.substr(0, 40), "{\n  \"Items\": [\n    {\n      \"docPath\": \"/");
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(PythonView(folder / "out.zavoexport"), expected);

    ExportQueueProfile loaded;
    loaded.fPath = profile.fPath;
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.fItems.size(), 4u);
    // The indices come back as they were set, even 5, which matched no comp name when the file was
    // saved.
    const int kComps[] = {-1, ExportQueueProfile::kAllLayerComps, 1, 5};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(loaded.fItems[i]->fOptions.exportLayerCompIndex, kComps[i]) << i;
    // The items never set a format, so this is the default one, carried through the file as its
    // text.
    EXPECT_STREQ(ZavoExportFormat::ToString(loaded.fItems[0]->fOptions.outputFormat).Buffer(),
                 "Preset|MP4 (MPEG4-AAC)");
}

TEST(ExportQueueProfile, ReaderRules)
{
    ScratchFolder folder;
    const struct {
        const char* name;
        // Together the cases draw the line between refused and ignored. An item must have
        // renderMutedChannels as a real boolean, and the other item members tested must have their
        // own type if present; one bad item refuses the whole file. Members the reader does not
        // know, and an exportDir of the wrong type, are passed over. The text is a std::string
        // because the deeply nested case is built at run time: a parser that calls itself for
        // every bracket could run out of stack on its 200000 levels.
        std::string text;
        bool loads;
        // Compared for files that load. The frame cases show the range: 4294967296 is 2 to the
        // 32nd and would wrap to 0 in a 32-bit int, so it is refused, while -2147483648 and
        // 2147483647 are accepted.
        size_t items;
    } kCases[] = {
        {"empty items", R"({"Items": []})", true, 0},
        {"no items", R"({"exportDir": ""})", false, 0},
        {"no renderMutedChannels", R"({"Items": [{"docPath": "/a.zavo"}]})", false, 0},
        {"fractional start", R"({"Items": [{"renderMutedChannels": true, "startFrame": 1.5}]})", false, 0},
        {"bool as text", R"({"Items": [{"renderMutedChannels": "true"}]})", false, 0},
        {"element not an object", R"({"Items": [1]})", false, 0},
        {"frame beyond int", R"({"Items": [{"renderMutedChannels": true, "endFrame": 4294967296}]})", false, 0},
        {"syntax", R"({"Items": [)", false, 0},
        {"minimal item", R"({"Items": [{"renderMutedChannels": false, "other": 3}]})", true, 1},
        {"empty file", "", false, 0},
        {"cut short in a string", R"({"Items": [{"renderMutedChannels": true, "docPath": "/a)", false, 0},
        {"root an array", R"([{"Items": []}])", false, 0},
        {"items an object", R"({"Items": {"renderMutedChannels": true}})", false, 0},
        {"NaN frame", R"({"Items": [{"renderMutedChannels": true, "startFrame": NaN}]})", false, 0},
        {"path a number", R"({"Items": [{"renderMutedChannels": true, "docPath": 7}]})", false, 0},
        {"format a number", R"({"Items": [{"renderMutedChannels": true, "outputFormatName": 7}]})", false, 0},
        {"media options an object", R"({"Items": [{"renderMutedChannels": true, "mediaPluginOptions": {}}]})", false,
         0},
        {"nested far too deep", "{\"Items\": [" + std::string(200000, '[') + std::string(200000, ']') + "]}", false, 0},
        {"export folder of another type", R"({"exportDir": [], "Items": [{"renderMutedChannels": true}]})", true, 1},
        {"a newer file's members",
         R"({"version": 9, "Items": [{"renderMutedChannels": true, "future": {"deep": [1, {"a": null}]}}]})", true, 1},
        {"frames at the ends of int",
         R"({"Items": [{"renderMutedChannels": true, "startFrame": -2147483648, "endFrame": 2147483647}]})", true, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        bool loaded = false;
        const ExportQueueProfile profile = LoadText(folder, c.text, &loaded);
        EXPECT_EQ(loaded, c.loads);
        if (c.loads) {
            EXPECT_EQ(profile.fItems.size(), c.items);
        }
    }
}

TEST(ExportQueueProfile, AbsentMembersKeepDefaultsButTheFormatAndTheOutputFollowTheDocument)
{
    ScratchFolder folder;
    bool loaded = false;
    // The item names a document and a format but no savePath, so the output is derived:
    // /d/walk.zavo with the animated GIF format becomes /d/walk.gif.
    const ExportQueueProfile profile =
        LoadText(folder, R"({"Items": [{"docPath": "/d/walk.zavo", "renderMutedChannels": false,
                              "outputFormatName": "Movie|Animated GIF", "exportAllLayerComps": true,
                              "exportLayerCompIndex": 3}]})",
                 &loaded);
    ASSERT_TRUE(loaded);
    const ZavoRenderOptions& o = profile.fItems.at(0)->fOptions;
    EXPECT_FALSE(o.renderMutedChannels);
    // Neither this member nor animGIF_numColors is in the file, so both show the value a new item
    // starts with.
    EXPECT_TRUE(o.antialiasing);
    EXPECT_EQ(o.animGIF_numColors, 256);
    // exportAllLayerComps wins over the exportLayerCompIndex of 3 in the same item.
    EXPECT_EQ(o.exportLayerCompIndex, ExportQueueProfile::kAllLayerComps);
    EXPECT_STREQ(o.savePath.Buffer(), "/d/walk.gif");

    const ExportQueueProfile noFormat =
        LoadText(folder, R"({"Items": [{"docPath": "/d/walk.zavo", "renderMutedChannels": true}]})", &loaded);
    ASSERT_TRUE(loaded);
    // An absent outputFormatName is the exception to keeping defaults: the format becomes none
    // with an empty name, not the MP4 preset that a new item would write.
    EXPECT_EQ(noFormat.fItems.at(0)->fOptions.outputFormat.fType, EXPORT_FORMAT_NONE);
    EXPECT_TRUE(noFormat.fItems.at(0)->fOptions.outputFormat.fName.IsEmpty());
}

TEST(ExportQueueProfile, AnExistingExportFolderTakesEveryOutput)
{
    ScratchFolder folder;
    // The folder has to exist before the load, because the reader uses exportDir only when it
    // finds it; the last part of this test shows a missing one being ignored.
    mkdir((folder / "out").c_str(), 0700);
    bool loaded = false;
    // The / binds tighter than the +, so the folder's path is joined first and then set into the
    // text. It goes in without escaping, which needs a scratch path free of quotes and
    // backslashes.
    const std::string text = "{\"exportDir\": \"" + folder / "out" +
                             "\", \"Items\": [{\"docPath\": \"/d/walk.zavo\", \"renderMutedChannels\": true, "
                             "\"outputFormatName\": \"Image|PNG\", \"savePath\": \"/elsewhere/x.png\"}, "
                             "{\"renderMutedChannels\": true, \"outputFormatName\": \"Image|PNG\", "
                             "\"savePath\": \"/elsewhere/y.png\"}]}";
    const ExportQueueProfile profile = LoadText(folder, text, &loaded);
    ASSERT_TRUE(loaded);
    // The folder replaces the item's own savePath. The file name comes from the document and the
    // extension from the format: walk.zavo as PNG gives out/walk.png, and x.png is dropped.
    EXPECT_EQ(std::string(profile.fItems.at(0)->fOptions.savePath.Buffer()), folder / "out/walk.png");
    // An item without a document keeps its output rather than one beside the folder.
    EXPECT_STREQ(profile.fItems.at(1)->fOptions.savePath.Buffer(), "/elsewhere/y.png");

    const ExportQueueProfile missing =
        LoadText(folder, "{\"exportDir\": \"/no/such/folder\", \"Items\": [{\"renderMutedChannels\": true, "
                         "\"savePath\": \"/elsewhere/x.png\"}]}",
                 &loaded);
    ASSERT_TRUE(loaded);
    // With the folder not found, the item keeps the savePath from the file.
    EXPECT_STREQ(missing.fItems.at(0)->fOptions.savePath.Buffer(), "/elsewhere/x.png");
}

// A hand-written folder may be relative to where the exporter runs: the
// outputs land in the very folder found, not in one the name means elsewhere.
// Like every path member the folder must be text: a number names no folder.
TEST(ExportQueueProfile, ARelativeExportFolderNamesTheFolderFound)
{
    ScratchFolder folder;
    mkdir((folder / "out").c_str(), 0700);
    // A folder named 5 really exists here, so a reader that turned the number 5 into text would
    // find it and send the output there, and the second case would fail.
    mkdir((folder / "5").c_str(), 0700);
    // The current folder belongs to the whole process, so it is remembered here and set back at
    // the end for the tests that follow.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const struct {
        // Raw JSON, with its quotes where it is text, so that the second case can be a number.
        const char* exportDir;
        std::string savePath;
    } kCases[] = {
        {"\"out\"", folder / "out/walk.png"},
        {"5", "/elsewhere/x.png"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.exportDir);
        bool loaded = false;
        const ExportQueueProfile profile =
            LoadText(folder, std::string("{\"exportDir\": ") + c.exportDir +
                                 ", \"Items\": [{\"docPath\": \"/d/walk.zavo\", \"renderMutedChannels\": true, "
                                 "\"outputFormatName\": \"Image|PNG\", \"savePath\": \"/elsewhere/x.png\"}]}",
                     &loaded);
        // EXPECT with the test below it, not ASSERT: an early return would skip setting the
        // current folder back.
        EXPECT_TRUE(loaded);
        if (loaded) {
            EXPECT_EQ(std::string(profile.fItems.at(0)->fOptions.savePath.Buffer()), c.savePath);
        }
    }
    std::filesystem::current_path(previous);
}

// Names with quotes, backslashes, control characters and bytes that are no
// UTF-8 come back from the file as they went in.
TEST(ExportQueueProfile, OddNamesReadBackUnchanged)
{
    ScratchFolder folder;
    // One name each for quotes and a backslash, for control characters, for valid UTF-8 of two and
    // three bytes, and for single bytes that are not valid UTF-8.
    const std::string kNames[] = {"/d/say \"hi\" \\ there.zavo", "/d/line\nfeed\ttab\x01.zavo",
                                  "/d/caf\xc3\xa9 \xe2\x82\xac.zavo", "/d/latin1 \xe9\xff.zavo"};
    ExportQueueProfile profile;
    profile.fPath = PF_Path((folder / "odd.zavoexport").c_str());
    for (const std::string& name : kNames) {
        auto item = std::make_unique<ExportQueueProfileItem>();
        item->fDocPath = PF_Path(name.c_str());
        // The same odd name goes through savePath too, so both path members are tested. As
        // savePath is given and there is no exportDir, it is read back and not derived from the
        // document.
        item->fOptions.savePath = PF_Path((name + ".png").c_str());
        profile.fItems.push_back(std::move(item));
    }
    ASSERT_TRUE(profile.Save());
    ExportQueueProfile loaded;
    loaded.fPath = profile.fPath;
    ASSERT_TRUE(loaded.Load());
    ASSERT_EQ(loaded.fItems.size(), std::size(kNames));
    for (size_t i = 0; i < std::size(kNames); ++i) {
        EXPECT_EQ(std::string(loaded.fItems[i]->fDocPath.Buffer()), kNames[i]) << i;
        EXPECT_EQ(std::string(loaded.fItems[i]->fOptions.savePath.Buffer()), kNames[i] + ".png") << i;
    }
}

// A pipe or a device named like a profile would block a read for ever.
TEST(ExportQueueProfile, FoldersAndMissingFilesDoNotLoad)
{
    ScratchFolder folder;
    const std::string pipe = folder / "pipe.zavoexport";
    // Opening a pipe for reading waits until someone opens it for writing, which nobody does here.
    // A reader that opened it plainly would hang this test and not fail it.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // An empty path, a folder, a missing file, a pipe, and a device that delivers bytes without
    // end. Both readers must refuse each of them.
    for (const std::string& path :
         {std::string(), folder.Path(), folder / "missing.zavoexport", pipe, std::string("/dev/zero")}) {
        ExportQueueProfile profile;
        profile.fPath = PF_Path(path.c_str());
        EXPECT_FALSE(profile.Load()) << path;
        BatchExportProfile batch;
        batch.fPath = profile.fPath;
        EXPECT_FALSE(batch.Read()) << path;
    }
}

// Each item holds a whole set of options: a short file of millions of empty
// items must not take the memory, so both readers refuse more than a queue holds.
TEST(ExportQueueProfile, BothReadersRefuseMoreItemsThanAQueueHolds)
{
    ScratchFolder folder;
    const std::string path = folder / "many.zavoexport";
    // A file of n copies of the item, as the batch window or the exporter reads it.
    const auto write = [&path](size_t n, const char* item) {
        std::string text = R"({"Items": [)";
        for (size_t i = 0; i < n; ++i)
            text += std::string(i == 0 ? "" : ",") + item;
        WriteText(path, text + "]}");
    };
    // Tests both sides of the limit: exactly kMostItems must load, one more must be refused with
    // kErrTooLarge.
    for (const size_t count : {ExportQueueProfile::kMostItems, ExportQueueProfile::kMostItems + 1}) {
        SCOPED_TRACE(count);
        const bool fits = count <= ExportQueueProfile::kMostItems;
        // A reader that refuses the file hands over an error object, which the caller deletes. The
        // pointer is set back to null before the second reader, or the check of its code would
        // look at the deleted first error.
        PF_Error* error = nullptr;
        write(count, "{}");
        BatchExportProfile batch;
        batch.fPath = PF_Path(path.c_str());
        EXPECT_EQ(batch.Read(&error), fits);
        EXPECT_EQ(error ? error->Code() : 0, fits ? 0 : PF_JSONReader::kErrTooLarge);
        delete error;
        error = nullptr;
        // The file is written again for the exporter, which refuses an item without
        // renderMutedChannels. With "{}" it would fail for that reason even below the limit.
        write(count, R"({"renderMutedChannels": true})");
        ExportQueueProfile profile;
        profile.fPath = batch.fPath;
        EXPECT_EQ(profile.Load(&error), fits);
        EXPECT_EQ(error ? error->Code() : 0, fits ? 0 : PF_JSONReader::kErrTooLarge);
        delete error;
    }
}

TEST(ExportQueueProfile, AFullDiskKeepsTheOldFile)
{
    ScratchFolder folder;
    const std::string path = folder / "keep.zavoexport";
    WriteText(path, "old");
    ExportQueueProfile profile;
    profile.fPath = PF_Path(path.c_str());
    // Enough items to pass the limit of 1024 bytes: even six characters an item would make 1200.
    for (int i = 0; i < 200; ++i)
        profile.fItems.push_back(std::make_unique<ExportQueueProfileItem>());
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that Save can report.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved_ok = profile.Save();
    // Set back before anything is checked, since the limit holds for every file the process
    // writes, a redirected test report among them.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(saved_ok);
    // The old content must still be whole, so the new text may not be written over it before all
    // of it is on disk.
    EXPECT_EQ(ReadText(path), "old");
}

// The batch window and the exporter each open the profiles the other saves:
// the exporter takes the batch window's comp index and output folder, the
// batch window the exporter's "all comps" and none of its output paths.
TEST(ExportQueueProfile, EachWindowOpensTheProfilesTheOtherSaves)
{
    ScratchFolder folder;
    mkdir((folder / "out").c_str(), 0700);
    BatchExportProfile batch;
    batch.fPath = PF_Path((folder / "batch.zavoexport").c_str());
    batch.fExportDir = PF_Path((folder / "out").c_str());
    // One chosen comp, all comps and none. No comp names are given, so index 2 has to travel as a
    // bare number.
    const int kComps[] = {2, ExportQueueProfile::kAllLayerComps, -1};
    for (const int comp : kComps) {
        auto item = std::make_unique<ItemRenderOptions>();
        item->fDocPath = PF_Path("/docs/walk.zavo");
        item->fConfig.outputFormatName = "Image|PNG";
        item->fConfig.exportLayerCompIndex = comp;
        item->fConfig.startFrame = 3;
        batch.fItems.push_back(std::move(item));
    }
    ASSERT_TRUE(batch.Write());
    ExportQueueProfile exporter;
    exporter.fPath = batch.fPath;
    ASSERT_TRUE(exporter.Load());
    ASSERT_EQ(exporter.fItems.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ZavoRenderOptions& o = exporter.fItems[i]->fOptions;
        EXPECT_EQ(o.exportLayerCompIndex, kComps[i]) << i;
        EXPECT_EQ(o.startFrame, 3);
        // All three items get the same output, because the path is made of the folder, the
        // document's name and the format; the comp has no part in it.
        EXPECT_EQ(std::string(o.savePath.Buffer()), folder / "out/walk.png") << i;
    }

    ExportQueueProfile saved;
    saved.fPath = PF_Path((folder / "queue.zavoexport").c_str());
    auto item = std::make_unique<ExportQueueProfileItem>();
    item->fDocPath = PF_Path("/docs/run.zavo");
    // This output path must not turn into the batch window's folder: fExportDir stays empty after
    // the read.
    item->fOptions.savePath = PF_Path("/elsewhere/run.mp4");
    item->fOptions.exportLayerCompIndex = ExportQueueProfile::kAllLayerComps;
    item->fOptions.renderMutedChannels = false;
    saved.fItems.push_back(std::move(item));
    ASSERT_TRUE(saved.Save());
    BatchExportProfile reopened;
    reopened.fPath = saved.fPath;
    ASSERT_TRUE(reopened.Read());
    EXPECT_TRUE(reopened.fExportDir.IsEmpty());
    ASSERT_EQ(reopened.fItems.size(), 1u);
    const RenderOptionsConfig& config = reopened.fItems[0]->fConfig;
    EXPECT_STREQ(reopened.fItems[0]->fDocPath.Buffer(), "/docs/run.zavo");
    EXPECT_EQ(config.exportLayerCompIndex, ExportQueueProfile::kAllLayerComps);
    EXPECT_FALSE(config.renderMutedChannels);
    EXPECT_STREQ(config.outputFormatName.Buffer(), "Preset|MP4 (MPEG4-AAC)");
}
