/*
 * Writes render settings to JSON files, reads them back from a folder, sets them by key from text
 * and copies them to and from ZavoRenderOptions. The text from WriteValues often serves as the
 * measure: comparing it, or looking for a line in it, checks a setting under its written name.
 * Files use carriage returns as line ends, so the tests read and write in binary and split the
 * lines themselves. The layer comp gets the most cases, as its index, ID, name and the "all comps"
 * flag overlap and must agree.
 */
#include "renderoptionsconfig.h"

#include "../../../PF/pf_media/media_test_support.h"
#include "../render/rendertestsupport.h"
#include "pf_arraylist.h"
#include "pf_stringlist.h"
#include "zavorendermgr.h"
#include "zavorenderoptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

// Binary mode matters here because the tests tell a carriage return from a line feed. The file is
// closed when the statement ends, ready to be read.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A carriage return ends a line and does not separate two: "{\r}\r" gives "{" and "}" with no
// empty third line. A rest without an end still counts as a line, so missing ends do not hide
// text.
std::vector<std::string> SplitAtCarriageReturns(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\r', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The configurations read from a folder, deleted with the reader.
struct ReadConfigs {
    // The reader appends to the list and gives no result, so a folder that cannot be read shows as
    // a count of 0.
    explicit ReadConfigs(const std::string& folder)
    {
        RenderOptionsConfig::ReadConfigsInDirectory(PF_Path(folder.c_str()), fList);
    }
    // The list holds untyped pointers to configurations that the caller owns. The cast is needed
    // for delete to run their destructor.
    ~ReadConfigs()
    {
        for (int i = 0; i < fList.Count(); ++i)
            delete static_cast<RenderOptionsConfig*>(fList.ItemAt(i));
    }
    int Count() const { return fList.Count(); }
    // The reference is good as long as this object lives, and i must be below Count().
    const RenderOptionsConfig& operator[](int i) const { return *static_cast<RenderOptionsConfig*>(fList.ItemAt(i)); }

    PF_ArrayList fList;
};

// Keeps the order of the texts, which lets two such lists serve as comp names and comp IDs matched
// by index.
PF_StringList List(std::initializer_list<const char*> texts)
{
    PF_StringList list;
    for (const char* text : texts)
        list.Add(text);
    return list;
}

}  // namespace

TEST(RenderOptionsConfig, TheFactoryDefaultsWriteTwentyFiveLinesEndedByCarriageReturnsOnly)
{
    ScratchFolder folder;
    RenderOptionsConfig config;
    config.path = PF_Path((folder / "Defaults.json").c_str());
    ASSERT_EQ(config.Write(), RenderOptionsConfig::kWriteOK);
    const std::string text = ReadText(folder / "Defaults.json");
    EXPECT_EQ(text.find('\n'), std::string::npos);
    ASSERT_EQ(text.back(), '\r');
    const std::vector<std::string> lines = SplitAtCarriageReturns(text);
    // Two braces and 23 members. With the opening brace at index 0, the nth member stands at
    // lines[n].
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines.front(), "{");
    EXPECT_EQ(lines.back(), "}");
    // The eighteenth key line follows the opening brace.
    EXPECT_EQ(lines[1 + 17], "\t\"outputFormatName\": \"Preset|MP4 (MPEG4-AAC)\",");
    EXPECT_EQ(lines[1], "\t\"antialiasing\": true,");
    EXPECT_EQ(lines[12], "\t\"animGIF_numColors\": 256,");
    EXPECT_EQ(lines[1 + 16], "\t\"enableMultiThreading\": true,");
    // The last member, and so the one without a comma.
    EXPECT_EQ(lines[23], "\t\"exportAllLayerComps\": false");
    // The name is not stored: it is the file name of the path without folder and extension.
    EXPECT_EQ(config.Name(), "Defaults");

    // Python's json reads the same values, keys in the documented order.
    bool ok = false;
    // The empty newline argument stops Python from turning the carriage returns into line feeds,
    // so json sees the bytes as written; it accepts them as white space. Joining the dict prints
    // its keys in the order of the file.
    const std::string python = media_test::RunProgram(
        {"/usr/bin/python3", "-c",
         "import json, sys\nd = json.load(open(sys.argv[1], newline=''))\nprint(','.join(d))\n"
         "print(d['halfSize'], d['animGIF_numColors'], d['mediaPluginOptions'] == '', d['endFrame'])",
         folder / "Defaults.json"},
        &ok);
    ASSERT_TRUE(ok) << python;
    EXPECT_EQ(python,
              "antialiasing,shapeEffects,layerEffects,halfSize,halfFps,reducedParticles,renderMutedChannels,"
              "extraImageQuality,useNTSCColors,dontPremultiply,variableWidths,animGIF_numColors,animGIF_dithering,"
              "animGIF_transparency,animGIF_frameDifferencing,overwriteExistingFiles,enableMultiThreading,"
              "outputFormatName,mediaPluginOptions,exportEntireAnimation,startFrame,endFrame,exportAllLayerComps\n"
              "False 256 True 0\n");
}

TEST(RenderOptionsConfig, WriteWithoutAPathCreatesNothing)
{
    RenderOptionsConfig config;
    // A new configuration has no path, and therefore an empty name as well.
    EXPECT_EQ(config.Write(), RenderOptionsConfig::kErrNoPath);
    EXPECT_EQ(config.Name(), "");
}

TEST(RenderOptionsConfig, AFullDiskKeepsTheOldFileAndReportsTheFailure)
{
    ScratchFolder folder;
    const std::string file = folder / "Kept.json";
    // Differs from the defaults that Write would store, so a replaced file could not pass for a
    // kept one.
    WriteText(file, "{\"halfSize\": true}");
    RenderOptionsConfig config;
    config.path = PF_Path(file.c_str());
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit tiny = old;
    // 64 bytes are far fewer than the 25 lines of the defaults need, so the write must fail part
    // way. Lowering the soft limit alone allows it to be raised again afterwards.
    tiny.rlim_cur = 64;
    // Without this the signal for passing the limit would end the test program; ignored, it leaves
    // Write an ordinary failure to report.
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const int result = config.Write();
    // The limit goes back before the result is checked, because a failed check returns from the
    // test or prints and later writes must not be cut.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(result, RenderOptionsConfig::kErrWriteFailed);
    EXPECT_EQ(ReadText(file), "{\"halfSize\": true}");
}

TEST(RenderOptionsConfig, OnlyVisibleLowerCaseJsonFilesAreRead)
{
    ScratchFolder folder;
    WriteText(folder / "Good.json", "{\"halfSize\": true}");
    // The first three refused files hold valid JSON, so it is their name that rules them out: an
    // extension in capitals, a leading dot, another extension. The ones after them have a good
    // name but are cut short, an array, empty, or no regular file.
    WriteText(folder / "Upper.JSON", "{}");
    WriteText(folder / ".Hidden.json", "{}");
    WriteText(folder / "Notes.txt", "{}");
    WriteText(folder / "Broken.json", "{\"halfSize\": tr");
    WriteText(folder / "List.json", "[1, 2]");
    WriteText(folder / "Empty.json", "");
    ASSERT_EQ(mkdir((folder / "Folder.json").c_str(), 0700), 0);
    // A FIFO would wait for a writer for ever.
    ASSERT_EQ(mkfifo((folder / "Pipe.json").c_str(), 0600), 0);
    // Valid JSON, but nested 100000 levels deep: a parser that calls itself for each level could
    // run out of stack. It must be skipped without harm to the rest of the folder.
    WriteText(folder / "Deep.json", std::string(100000, '[') + std::string(100000, ']'));
    ReadConfigs configs(folder.Path());
    ASSERT_EQ(configs.Count(), 1);
    EXPECT_EQ(configs[0].Name(), "Good");
    // The reader stores the full path of the file, from which Name() is taken and to which Write
    // would go.
    EXPECT_EQ(std::string(configs[0].path.Buffer()), folder / "Good.json");

    // A folder that does not exist gives an empty list.
    ReadConfigs missing(folder / "nothing-here");
    EXPECT_EQ(missing.Count(), 0);
}

TEST(RenderOptionsConfig, AFileWithOneMemberChangesOnlyThatValue)
{
    ScratchFolder folder;
    WriteText(folder / "Half.json", "{\"halfSize\": true, \"unknownKey\": 7}");
    ReadConfigs configs(folder.Path());
    ASSERT_EQ(configs.Count(), 1);
    // Starts from the defaults and changes the one value by hand. Comparing the whole written text
    // then covers all other settings at once, and shows that unknownKey is not carried along.
    RenderOptionsConfig expected;
    expected.path = configs[0].path;
    expected.halfSize = true;
    PF_String want, got;
    expected.WriteValues(want, 1, true);
    configs[0].WriteValues(got, 1, true);
    EXPECT_EQ(std::string(got.Buffer()), std::string(want.Buffer()));
}

TEST(RenderOptionsConfig, ValuesReadFromFilesAreTurnedIntoTextLikeTheOriginal)
{
    const struct {
        // One raw JSON member, the only content of its file. Each case checks both fields, so the
        // one not named must keep its default, false or 0. A number or boolean counts by its text:
        // 1.5 is not "0" and thus true, 12.75 read as an integer stops at the point and gives 12,
        // and true gives 1. Arrays and objects leave the default.
        const char* member;
        bool halfSize;
        int startFrame;
    } kCases[] = {
        {"\"halfSize\": \"false\"", true, 0},  // any text but "0" is true
        {"\"halfSize\": 0", false, 0},
        {"\"halfSize\": \"0\"", false, 0},
        {"\"halfSize\": false", false, 0},
        {"\"halfSize\": 1.5", true, 0},
        {"\"halfSize\": null", false, 0},  // null counts as absent
        {"\"halfSize\": [true]", false, 0},
        {"\"halfSize\": {}", false, 0},
        {"\"startFrame\": 12.75", false, 12},
        {"\"startFrame\": \"-4 frames\"", false, -4},
        {"\"startFrame\": \"abc\"", false, 0},
        {"\"startFrame\": true", false, 1},
        {"\"startFrame\": 99999999999", false, INT_MAX},  // beyond int: saturates
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.member);
        ScratchFolder folder;
        WriteText(folder / "One.json", std::string("{") + c.member + "}");
        ReadConfigs configs(folder.Path());
        ASSERT_EQ(configs.Count(), 1);
        EXPECT_EQ(configs[0].halfSize, c.halfSize);
        EXPECT_EQ(configs[0].startFrame, c.startFrame);
    }
}

TEST(RenderOptionsConfig, LayerCompKeysOfAFileAndOfAProfileBlock)
{
    const struct {
        const char* members;
        // The more specific member wins. exportAllLayerComps alone gives index and ID 20000, but
        // an index and ID beside it replace them, so true with index 2 and ID "X" ends as comp 2.
        // The ID "20000" in turn overrides index 2 and means all comps again.
        int index;
        const char* id;
        const char* writtenAll;
    } kCases[] = {
        {"\"exportAllLayerComps\": false", -1, "", "false"},
        {"\"exportAllLayerComps\": true", 20000, "20000", "true"},
        {"\"exportAllLayerComps\": true, \"exportLayerCompIndex\": 2, \"exportLayerCompID\": \"X\"", 2, "X", "false"},
        {"\"exportLayerCompIndex\": 2, \"exportLayerCompID\": \"20000\"", 20000, "20000", "true"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.members);
        ScratchFolder folder;
        WriteText(folder / "Comp.json", std::string("{") + c.members + "}");
        ReadConfigs configs(folder.Path());
        ASSERT_EQ(configs.Count(), 1);
        EXPECT_EQ(configs[0].exportLayerCompIndex, c.index);
        EXPECT_EQ(configs[0].exportLayerCompID, c.id);
        PF_String text;
        // With false the separate comp members are left out and exportAllLayerComps is the last
        // line. The carriage return searched for right after its value proves that no comma
        // follows.
        configs[0].WriteValues(text, 0, false);
        EXPECT_NE(std::string(text.Buffer()).find(std::string("\"exportAllLayerComps\": ") + c.writtenAll + "\r"),
                  std::string::npos);
    }
}

TEST(RenderOptionsConfig, AwkwardCompNamesRoundTripThroughTheProfileBlock)
{
    // "bell\x07" is split from "and" because a hex escape takes every hex digit after it: joined,
    // the a of "and" would become part of the escape.
    const char* kNames[] = {"say \"hi\" \\ there", "a/b", "tab\tand\nnewline", "bell\x07" "and\x1f" "unit",
                            "caf\xc3\xa9"};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        ScratchFolder folder;
        RenderOptionsConfig config;
        config.exportLayerCompName = name;
        config.exportLayerCompID = "id-1";
        config.exportLayerCompIndex = 1;
        // WriteValues appends members to the text it is given and writes no braces, so the caller
        // supplies them. That lets a profile put the same members inside an item of its own.
        PF_String block("{\r");
        config.WriteValues(block, 3, true);
        block += "}\r";
        // The second argument is the number of tabs before a member, 3 here; the carriage return
        // in front shows that they start the line.
        EXPECT_NE(std::string(block.Buffer()).find("\r\t\t\t\"exportLayerCompName\": \""), std::string::npos);
        WriteText(folder / "Block.json", block.Buffer());

        bool ok = false;
        // The name is written to Python's raw output as UTF-8 bytes, without a final line end and
        // without the locale's encoding, so it can be compared byte for byte.
        const std::string python = media_test::RunProgram(
            {"/usr/bin/python3", "-c",
             "import json, sys\nd = json.load(open(sys.argv[1], 'rb'))\n"
             "sys.stdout.buffer.write(d['exportLayerCompName'].encode())",
             folder / "Block.json"},
            &ok);
        ASSERT_TRUE(ok) << python;
        EXPECT_EQ(python, name);

        // With its braces the block is also a complete configuration file, so the folder reader
        // can take it back.
        ReadConfigs configs(folder.Path());
        ASSERT_EQ(configs.Count(), 1);
        EXPECT_EQ(std::string(configs[0].exportLayerCompName.Buffer()), name);
        EXPECT_EQ(configs[0].exportLayerCompIndex, 1);
    }
}

TEST(RenderOptionsConfig, TakingValuesOverFromRenderOptions)
{
    ZavoRenderOptions options;
    // Gives every option a value before the test changes some; the options are then reused for all
    // cases with just the comp index altered.
    ZavoRenderMgr::InitRenderOptions(&options);
    options.halfSize = true;
    options.enableMultithreading = false;
    options.startFrame = 3;
    options.endFrame = 9;
    options.mediaPluginOptions = "opts";
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    const PF_StringList names = List({"Walk", "Run"});
    const PF_StringList ids = List({"id-walk", "id-run"});
    const struct {
        int index;
        bool withLists;
        // A chosen comp is kept when both lists are there and reach its index: 1 gives "Run" and
        // "id-run". Index 5 with two comps, or any such index without lists, becomes -1. The value
        // 20000 for all comps needs no lists and leaves name and ID empty.
        int storedIndex;
        const char* name;
        const char* id;
    } kCases[] = {
        {1, true, 1, "Run", "id-run"},
        {5, true, -1, "", ""},
        {5, false, -1, "", ""},
        {1, false, -1, "", ""},
        {20000, false, 20000, "", ""},
        {20000, true, 20000, "", ""},
        {-1, true, -1, "", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.index);
        options.exportLayerCompIndex = c.index;
        RenderOptionsConfig config;
        // A leftover name that the call has to replace or clear; without clearing, the cases with
        // an empty name would fail.
        config.exportLayerCompName = "stale";
        const PF_Path path("/somewhere/Mine.json");
        config.InitWithRenderOptions(&options, &path, c.withLists ? &names : nullptr, c.withLists ? &ids : nullptr);
        EXPECT_EQ(config.exportLayerCompIndex, c.storedIndex);
        EXPECT_EQ(config.exportLayerCompName, c.name);
        EXPECT_EQ(config.exportLayerCompID, c.id);
        EXPECT_TRUE(config.halfSize);
        // The two types spell this member differently, with a small t in the options and a capital
        // T in the configuration and its JSON key.
        EXPECT_FALSE(config.enableMultiThreading);
        EXPECT_EQ(config.startFrame, 3);
        EXPECT_EQ(config.endFrame, 9);
        EXPECT_EQ(config.mediaPluginOptions, "opts");
        EXPECT_EQ(config.outputFormatName, "Image|PNG");
        // The path is taken over as text, and no such file has to exist.
        EXPECT_EQ(config.Name(), "Mine");
    }
}

TEST(RenderOptionsConfig, ApplyingResolvesTheLayerCompAndKeepsTheRest)
{
    const PF_StringList names = List({"Walk", "Run", "Jump"});
    const PF_StringList ids = List({"id-walk", "id-run", "id-jump"});
    const struct {
        const char* label;
        int stored;
        const char* id;
        const char* name;
        // A single comp is looked up when this is true and the lists are given. The ID comes
        // first: "id-jump" gives 2 although the name "Walk" fits the stored index 0. Failing that,
        // the name counts if it still stands at the stored index; if neither fits, the result is
        // -1. Without the lookup, all comps are still set, while a single index or none leaves the
        // target as it was.
        bool resolve;
        bool withLists;
        // Chosen to differ from the result wherever a change is expected, and from the stored
        // index wherever the target must stay, so neither a skipped nor an unwanted copy can pass.
        int before;
        int after;
    } kCases[] = {
        {"the ID found at another index", 0, "id-jump", "Walk", true, true, -1, 2},
        {"an unknown ID, the name still at the stored index", 1, "gone", "Run", true, true, -1, 1},
        {"neither ID nor name", 1, "gone", "Other", true, true, 0, -1},
        {"a stored index beyond the lists", 7, "gone", "Run", true, true, 0, -1},
        {"no comp is copied", -1, "", "", true, true, 2, -1},
        {"all comps are copied", 20000, "20000", "", true, true, 2, 20000},
        {"without lists an index leaves the target alone", 3, "id-run", "Run", true, false, 2, 2},
        {"without resolving an index leaves the target alone", 3, "id-run", "Run", false, true, 1, 1},
        {"without lists all comps are set", 20000, "20000", "", false, false, 1, 20000},
        {"without lists no comp leaves the target alone", -1, "", "", false, false, 1, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        RenderOptionsConfig config;
        config.exportLayerCompIndex = c.stored;
        config.exportLayerCompID = c.id;
        config.exportLayerCompName = c.name;
        ZavoRenderOptions options;
        ZavoRenderMgr::InitRenderOptions(&options);
        options.exportLayerCompIndex = c.before;
        config.ApplyToZavoRenderOptions(&options, c.resolve, c.withLists ? &names : nullptr,
                                        c.withLists ? &ids : nullptr);
        EXPECT_EQ(options.exportLayerCompIndex, c.after);
    }
}

TEST(RenderOptionsConfig, ApplyingKeepsTheFrameRangeAndAnEmptyFormatKeepsTheTargetsFormat)
{
    RenderOptionsConfig config;
    config.halfFps = true;
    config.enableMultiThreading = false;
    // The frames differ from the target's 1 to 24, which must survive: applying a configuration
    // changes how to render, not which part.
    config.startFrame = 40;
    config.endFrame = 50;
    config.animGIF_numColors = 16;
    // Empty plug-in options do replace the target's "old", unlike the empty format name below,
    // which means keep the format.
    config.mediaPluginOptions = "";
    ZavoRenderOptions options;
    ZavoRenderMgr::InitRenderOptions(&options);
    options.startFrame = 1;
    options.endFrame = 24;
    options.mediaPluginOptions = "old";
    options.outputFormat = ZavoExportFormat::FromString("Image|PNG");
    config.outputFormatName = "";
    config.ApplyToZavoRenderOptions(&options, false, nullptr, nullptr);
    EXPECT_EQ(ZavoExportFormat::ToString(options.outputFormat), "Image|PNG");
    EXPECT_EQ(options.startFrame, 1);
    EXPECT_EQ(options.endFrame, 24);
    EXPECT_TRUE(options.halfFps);
    EXPECT_FALSE(options.enableMultithreading);
    EXPECT_EQ(options.animGIF_numColors, 16);
    EXPECT_EQ(options.mediaPluginOptions, "");

    // The same configuration with a format name now does replace the target's format.
    config.outputFormatName = "Movie|AVI Movie";
    config.ApplyToZavoRenderOptions(&options, false, nullptr, nullptr);
    EXPECT_EQ(ZavoExportFormat::ToString(options.outputFormat), "Movie|AVI Movie");
    config.ApplyToZavoRenderOptions(nullptr, true, nullptr, nullptr);  // nothing to write into
}

TEST(RenderOptionsConfig, SettingValuesFromText)
{
    const struct {
        const char* key;
        const char* value;
        // A line expected in the written text, which also reveals settings that follow from
        // others: the ID "20000" sets the index to 20000, and exportAllLayerComps sets the ID or
        // takes the index back to -1. For a key in the wrong case the line shows the untouched
        // default. The text "false" counts as true, since "0" is what turns a flag off.
        const char* expectedLine;
    } kCases[] = {
        {"halfSize", "false", "\"halfSize\": true,"},
        {"halfSize", "0", "\"halfSize\": false,"},
        {"HalfSize", "1", "\"halfSize\": false,"},  // keys are compared with their case
        {"endFrame", "  42abc", "\"endFrame\": 42,"},
        {"endFrame", "x42", "\"endFrame\": 0,"},
        {"animGIF_numColors", "-7", "\"animGIF_numColors\": -7,"},
        {"outputFormatName", "Image|PNG", "\"outputFormatName\": \"Image|PNG\","},
        {"exportLayerCompID", "20000", "\"exportLayerCompIndex\": 20000,"},
        {"exportAllLayerComps", "0", "\"exportLayerCompIndex\": -1,"},
        {"exportAllLayerComps", "1", "\"exportLayerCompID\": \"20000\","},
        {"enableMultiThreading", "0", "\"enableMultiThreading\": false,"},
        {"enableMultithreading", "0", "\"enableMultiThreading\": true,"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        RenderOptionsConfig config;
        config.Set(PF_String(c.key), PF_String(c.value));
        PF_String text;
        config.WriteValues(text, 0, true);
        // The carriage return added to the line ties the match to the line's end, so nothing can
        // follow the comma unnoticed.
        EXPECT_NE(std::string(text.Buffer()).find(std::string(c.expectedLine) + "\r"), std::string::npos) << text.Buffer();
    }
    // Integers are read as the C library's "%d" reads them.
    for (const char* value : {"+-5", "-+5", "--5", "- 5", " \t+7x", "+5", "-0", "12abc", "", "+"}) {
        SCOPED_TRACE(std::string("startFrame=") + value);
        // Stays 0 when sscanf finds no number, as for "-+5", "- 5" or an empty text, and Set must
        // give the same 0. Leading white space, one sign and trailing letters are fine: " \t+7x"
        // gives 7.
        int expected = 0;
        (void)sscanf(value, "%d", &expected);
        RenderOptionsConfig config;
        config.Set(PF_String("startFrame"), PF_String(value));
        EXPECT_EQ(config.startFrame, expected);
    }
}
