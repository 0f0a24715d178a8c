/*
 * Checks that a batch export profile survives the way through its JSON file and back. Tests fill a
 * profile's folder and items, write it and compare the text, what Python's json module makes of
 * it, and a second profile read from the same file. Others feed hand-written JSON to the reader to
 * pin how values are converted and where reading stops. Read and Write work on the file named by
 * fPath, so that has to be set first.
 */
#include "batchexportprofile.h"

#include "../../../PF/pf_media/media_test_support.h"
#include "../render/rendertestsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    // Binary mode keeps the bytes as given, and the temporary stream closes with the statement, so
    // a read that follows sees the whole text.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path)
{
    // A file that cannot be opened gives an empty text, which the comparisons then show as a
    // difference.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What Python's json makes of a file: the root's members, then each item's
// docPath, its last three members and the comp name.
std::string PythonView(const std::string& path)
{
    // Python keeps members in file order, so the printed lists show the order they were written
    // in. The script needs exportDir, Items and each item's docPath and comp name; a missing one
    // makes it fail.
    bool ok = false;
    const std::string out = media_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import json, sys\nd = json.load(open(sys.argv[1], encoding='utf-8'))\nprint(list(d), d['exportDir'])\n"
         "for i in d['Items']: print(i['docPath'], list(i)[-3:], i['exportLayerCompName'])",
         path},
        &ok);
    // The failure is returned as text, so the caller's comparison fails and prints the reason.
    return ok ? out : "python failed: " + out;
}

// Reads `text` as a profile file.
BatchExportProfile ReadProfile(const ScratchFolder& folder, const std::string& text, bool* read)
{
    const std::string path = folder / "profile.zavoexport";
    WriteText(path, text);
    BatchExportProfile profile;
    profile.fPath = PF_Path(path.c_str());
    *read = profile.Read();
    // The profile is returned even when the read failed, so that a test can look at the items
    // taken before the error.
    return profile;
}

}  // namespace

TEST(BatchExportProfile, ZeroItemsGiveAnEmptyArrayWithCarriageReturnsAndNoFinalLineEnd)
{
    // The two carriage returns in a row are the line end after the opening bracket and the one
    // before the closing bracket, with no item between them.
    BatchExportProfile profile;
    EXPECT_EQ(std::string(profile.Text().Buffer()), "{\r\t\"exportDir\": \"\",\r\t\"Items\": [\r\r\t]\r}");
}

TEST(BatchExportProfile, ItemsAreWrittenWithTabsAndCompKeysInOrderAndPythonReadsThem)
{
    ScratchFolder folder;
    BatchExportProfile profile;
    profile.fPath = PF_Path((folder / "out.zavoexport").c_str());
    // The quotes here and the backslash in the second document's name have to be escaped in the
    // file, and must come back as single characters.
    profile.fExportDir = PF_Path("/out/\"q\"");
    for (const char* name : {"/docs/a.zavo", "/docs/b\\c.zavo"}) {
        auto item = std::make_unique<ItemRenderOptions>();
        item->fDocPath = PF_Path(name);
        item->fConfig.exportLayerCompIndex = 1;
        item->fConfig.exportLayerCompID = "id";
        item->fConfig.exportLayerCompName = "say \"hi\"";
        profile.fItems.push_back(std::move(item));
    }
    ASSERT_TRUE(profile.Write());
    const std::string text = ReadText(folder / "out.zavoexport");
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Every text goes through the JSON escape, which also escapes the slash.
    const std::string head = "{\r\t\"exportDir\": \"\\/out\\/\\\"q\\\"\",\r\t\"Items\": [\r\t\t{\r\t\t\t"
                             "\"docPath\": \"\\/docs\\/a.zavo\",\r\t\t\t\"antialiasing\": true,\r";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("\"exportLayerCompName\": \"say \\\"hi\\\"\"\r\t\t},\r\t\t{\r"), std::string::npos);
    // The last 12 characters start with the escaped quote of the comp name and its closing quote,
    // then close the item, the array and the root. No comma follows the last item and no line end
    // follows the root.
    EXPECT_EQ(text.substr(text.size() - 12), "\\\"\"\r\t\t}\r\t]\r}");
    EXPECT_EQ(PythonView(folder / "out.zavoexport"),
              "['exportDir', 'Items'] /out/\"q\"\n"
              "/docs/a.zavo ['exportLayerCompID', 'exportLayerCompIndex', 'exportLayerCompName'] say \"hi\"\n"
              "/docs/b\\c.zavo ['exportLayerCompID', 'exportLayerCompIndex', 'exportLayerCompName'] say \"hi\"\n");

    BatchExportProfile again;
    again.fPath = profile.fPath;
    ASSERT_TRUE(again.Read());
    EXPECT_STREQ(again.fExportDir.Buffer(), "/out/\"q\"");
    ASSERT_EQ(again.fItems.size(), 2u);
    EXPECT_STREQ(again.fItems[1]->fDocPath.Buffer(), "/docs/b\\c.zavo");
    EXPECT_EQ(again.fItems[1]->fConfig.exportLayerCompIndex, 1);
    EXPECT_STREQ(again.fItems[1]->fConfig.exportLayerCompName.Buffer(), "say \"hi\"");
    // Comparing the whole text covers every member that is written, including those not checked
    // one by one above.
    EXPECT_EQ(again.Text(), profile.Text());
}

TEST(BatchExportProfile, PathsWithControlCharactersReadBack)
{
    ScratchFolder folder;
    BatchExportProfile profile;
    profile.fPath = PF_Path((folder / "out.zavoexport").c_str());
    // The literal is split because a hex escape takes all hex digits that follow it: without the
    // split, the d of "dir" would become part of the character code.
    profile.fExportDir = PF_Path("/out/\x1f" "dir");
    auto item = std::make_unique<ItemRenderOptions>();
    item->fDocPath = PF_Path("/docs/\x01walk\x1b.zavo");
    profile.fItems.push_back(std::move(item));
    ASSERT_TRUE(profile.Write());
    // Python's json rejects raw control characters inside a text, so this also shows that they are
    // written as escapes.
    EXPECT_EQ(PythonView(folder / "out.zavoexport"),
              "['exportDir', 'Items'] /out/\x1f" "dir\n"
              "/docs/\x01walk\x1b.zavo ['exportLayerCompID', 'exportLayerCompIndex', 'exportLayerCompName'] \n");
    BatchExportProfile again;
    again.fPath = profile.fPath;
    ASSERT_TRUE(again.Read());
    EXPECT_STREQ(again.fExportDir.Buffer(), "/out/\x1f" "dir");
    ASSERT_EQ(again.fItems.size(), 1u);
    EXPECT_STREQ(again.fItems[0]->fDocPath.Buffer(), "/docs/\x01walk\x1b.zavo");
}

TEST(BatchExportProfile, MembersAreTakenAsTextInFileOrder)
{
    ScratchFolder folder;
    // Expected values that a case does not touch are taken from a fresh configuration, so the
    // table still holds when a default changes.
    const RenderOptionsConfig defaults;
    // Of the antialiasing values just the JSON word false switches it off; null, the text "false"
    // and an object all give true. Members apply in file order: all comps set the index to 20000,
    // and an index that follows replaces it with 2. A false for all comps leaves the index alone.
    const struct {
        const char* name;
        std::string item;
        bool antialiasing;
        int startFrame;
        int comp;
    } kCases[] = {
        {"only docPath", R"({"docPath": "/a.zavo"})", defaults.antialiasing, defaults.startFrame, -1},
        {"false", R"({"antialiasing": false})", false, defaults.startFrame, -1},
        {"null", R"({"antialiasing": null})", true, defaults.startFrame, -1},
        {"text false", R"({"antialiasing": "false"})", true, defaults.startFrame, -1},
        {"object", R"({"antialiasing": {"x": 0}})", true, defaults.startFrame, -1},
        {"fractional frame", R"({"startFrame": 12.0})", defaults.antialiasing, 12, -1},
        {"index then all", R"({"exportLayerCompIndex": 2, "exportAllLayerComps": true})", defaults.antialiasing,
         defaults.startFrame, 20000},
        {"all then index", R"({"exportAllLayerComps": true, "exportLayerCompIndex": 2})", defaults.antialiasing,
         defaults.startFrame, 2},
        {"all false", R"({"exportLayerCompIndex": 2, "exportAllLayerComps": false})", defaults.antialiasing,
         defaults.startFrame, 2},
        {"ID all", R"({"exportLayerCompID": "20000"})", defaults.antialiasing, defaults.startFrame, 20000},
        {"savePath ignored", R"({"savePath": "/x.mp4", "startFrame": "7"})", defaults.antialiasing, 7, -1},
        {"given twice", R"({"startFrame": 5, "antialiasing": false, "startFrame": 12})", false, 12, -1},
        // Names no member of the configuration, as Python's json reads it.
        {"name holding a null", R"({"startFrame\u0000x": 7, "antialiasing\u0000": false})", defaults.antialiasing,
         defaults.startFrame, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        bool read = false;
        // The root has no exportDir here, and the read must still succeed: that member is
        // optional.
        const BatchExportProfile profile = ReadProfile(folder, "{\"Items\": [" + c.item + "]}", &read);
        ASSERT_TRUE(read);
        ASSERT_EQ(profile.fItems.size(), 1u);
        const RenderOptionsConfig& config = profile.fItems[0]->fConfig;
        EXPECT_EQ(config.antialiasing, c.antialiasing);
        EXPECT_EQ(config.startFrame, c.startFrame);
        EXPECT_EQ(config.exportLayerCompIndex, c.comp);
    }
}

TEST(BatchExportProfile, WhatEndsARead)
{
    ScratchFolder folder;
    // Items are kept up to the point of failure: with a number as the second element, the first
    // item stays and the third is not read. A missing Items member is accepted, one of the wrong
    // type is not.
    const struct {
        const char* name;
        std::string text;
        bool read;
        size_t items;
        const char* exportDir;
    } kCases[] = {
        {"empty items", R"({"exportDir": "/o", "Items": []})", true, 0, "/o"},
        {"no items", R"({"exportDir": ""})", true, 0, ""},
        {"items not an array", R"({"Items": {}})", false, 0, ""},
        {"element not an object", R"({"Items": [{"docPath": "/a"}, 1, {}]})", false, 1, ""},
        {"exportDir not text", R"({"exportDir": 3, "Items": []})", false, 0, ""},
        {"syntax", R"({"Items": [)", false, 0, ""},
        {"not JSON", "<xml/>", false, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        bool read = false;
        const BatchExportProfile profile = ReadProfile(folder, c.text, &read);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(profile.fItems.size(), c.items);
        if (c.read) {
            EXPECT_STREQ(profile.fExportDir.Buffer(), c.exportDir);
        }
    }
    BatchExportProfile none;
    none.fPath = PF_Path((folder / "missing.zavoexport").c_str());
    EXPECT_FALSE(none.Read());
    // A directory exists but holds no text to read, so it must fail like the missing file.
    none.fPath = PF_Path(folder.Path().c_str());
    EXPECT_FALSE(none.Read());
}

TEST(BatchExportProfile, AFailedWriteKeepsThePreviousFile)
{
    ScratchFolder folder;
    const std::string path = folder / "kept.zavoexport";
    WriteText(path, "old");
    BatchExportProfile profile;
    profile.fPath = PF_Path(path.c_str());
    // The 200 items make the text far longer than the 1024 bytes allowed below, so the write is
    // bound to fail part of the way.
    for (int i = 0; i < 200; ++i)
        profile.fItems.push_back(std::make_unique<ItemRenderOptions>());
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    // By default this signal ends the process when a file grows past the limit. Ignored, it lets
    // the write return an error that the profile can report.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = profile.Write();
    // The limit holds for the whole process, so it is lifted before anything else, such as the
    // test's own output, writes to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    // The old content can only remain if the target is not emptied or overwritten before the new
    // text is complete.
    EXPECT_EQ(ReadText(path), "old");
    BatchExportProfile nowhere;
    EXPECT_FALSE(nowhere.Write());
}
