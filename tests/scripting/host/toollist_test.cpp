// The tool palette layout file: reading what the format allows and writing
// what reads back.
#include "toollist.h"

#include "pf_alert.h"
#include "scripttestsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class ToolListTest : public ScriptTest {
protected:
    // Reads `text` as a layout file: the entries as "type name" words.
    std::vector<std::string> ReadText(const char* text, int* version = nullptr, bool* ok = nullptr)
    {
        ToolList list;
        list.fPath = Write("_tool_list.txt", text).c_str();
        const bool read = list.Read();
        if (ok)
            *ok = read;
        if (version)
            *version = list.fVersion;
        return Describe(list);
    }
    static std::vector<std::string> Describe(const ToolList& list)
    {
        std::vector<std::string> entries;
        for (const ToolListEntry& entry : list.fEntries)
            entries.push_back(std::to_string(entry.type) + " " + entry.name.Buffer());
        return entries;
    }
};

}  // namespace

TEST_F(ToolListTest, ReadsVersionsWordsCommentsAndColours)
{
    // A word is at most 65534 bytes; what follows starts the next word.
    const std::string longWord = std::string(65534, 'x') + "tool A\n";
    const struct {
        const char* text;
        int version;
        std::vector<std::string> entries;
    } cases[] = {
        {"/* orvia_version 7 */\ngroup Draw\ntool\tPF_Select\t...\nbutton B ...\nspacer\n", 7,
         {"1 Draw", "3 PF_Select", "4 B", "2 spacer"}},
        {"group First\ntool T\n", 0, {"1 First", "3 T"}},
        {"/* orvia_version x */\ntool T\n", 0, {"3 T"}},
        {" /* orvia_version 7 */\ntool T\n", 0, {"3 T"}},
        {"/* orvia_version 2147483647 */\ntool T\n", 2147483647, {"3 T"}},
        {"/* orvia_version 2147483648 */\ntool T\n", 0, {"3 T"}},
        {"/* orvia_version -99999999999999999999 */\ntool T\n", 0, {"3 T"}},
        {"/*tool A\n/* tool B /* tool C */ tool D */ tool E\n", 0, {"3 D", "3 E"}},
        {"TOOL Mixed Group \"/Tools/Group/Draw=Draw\"\n", 0, {"3 Mixed", "1 \"/Tools/Group/Draw=Draw\""}},
        {"tool tool\ngroup spacer\n", 0, {"3 tool", "1 spacer"}},
        {"color 1 -2 3 4 tool A\n", 0, {"3 A"}},
        {"tool A color 1 2 x 4 tool B\n", 0, {"3 A"}},
        {"tool A\ntool", 0, {"3 A"}},
        {longWord.c_str(), 0, {"3 A"}},
    };
    for (const auto& c : cases) {
        int version = -1;
        bool ok = false;
        const std::string shown = std::string(c.text).substr(0, 80);
        EXPECT_EQ(ReadText(c.text, &version, &ok), c.entries) << shown;
        EXPECT_TRUE(ok) << shown;
        EXPECT_EQ(version, c.version) << shown;
    }
}

// A layout of a million lines would cost the script host a tool each: the
// read ends after 10,000 entries, as at damage; comments and colours still pass.
TEST_F(ToolListTest, AHugeLayoutEndsAfterTenThousandEntries)
{
    std::string text = "/* orvia_version 2 */\n";
    for (int i = 0; i < 9999; ++i)
        text += "spacer\n";
    ToolList list;
    list.fPath = Write("_tool_list.txt", (text + "tool Last\ncolor 1 2 3 4 /* tool Hidden */\n").c_str()).c_str();
    EXPECT_TRUE(list.Read());
    EXPECT_FALSE(list.fDamaged);
    ASSERT_EQ(list.fEntries.size(), 10000u);
    EXPECT_EQ(list.fEntries.back(), (ToolListEntry{TOOLLIST_TOOL, "Last"}));
    for (int i = 0; i < 1000000; ++i)
        text += "spacer\n";
    list.fPath = Write("_tool_list.txt", text.c_str()).c_str();
    EXPECT_TRUE(list.Read());
    EXPECT_TRUE(list.fDamaged);
    EXPECT_EQ(list.fEntries.size(), 10000u);
    EXPECT_EQ(list.fVersion, 2);
}

// A FIFO in place of the file would wait for a writer for ever.
TEST_F(ToolListTest, AMissingFileAFolderOrAFIFOReadsNothing)
{
    const std::string fifo = fFolder + "/fifo_tool_list.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fFolder + "/missing.txt", fFolder, fifo}) {
        SCOPED_TRACE(path);
        ToolList list;
        list.fVersion = 4;
        list.fEntries.push_back({TOOLLIST_TOOL, "T"});
        list.fPath = path.c_str();
        EXPECT_FALSE(list.Read());
        EXPECT_TRUE(list.fEntries.empty());
        EXPECT_EQ(list.fVersion, 0);
    }
}

// The writer's form reads back as it was; the catch-all group "Other" is
// written only where it would not be the group entries before any group fall
// into, so its tools never join the group above. No path writes nothing.
TEST_F(ToolListTest, WritesWhatReadsBack)
{
    ToolList list;
    list.fVersion = 3;
    list.fEntries = {{TOOLLIST_GROUP, "Other"}, {TOOLLIST_TOOL, "Loose"},          {TOOLLIST_GROUP, "Draw"},
                     {TOOLLIST_TOOL, "PF_SelectPoints"}, {TOOLLIST_BUTTON, "Go"}, {TOOLLIST_SPACER, "spacer"},
                     {TOOLLIST_GROUP, "Other"}, {TOOLLIST_TOOL, "Mine"}};
    const std::string path = fFolder + "/written.txt";
    ASSERT_TRUE(list.Write(path.c_str()));
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "/* orvia_version 3 */\n"
                    "/* keyboard shortcuts are now set in the application */\n"
                    "/* for format compatibility placeholders are retained below */\n"
                    "tool\tLoose\t...\n"
                    "\ngroup Draw\n"
                    "tool\tPF_SelectPoints\t...\n"
                    "button\tGo\t...\n"
                    "spacer\n"
                    "\ngroup Other\n"
                    "tool\tMine\t...\n"
                    "\n");
    ToolList back;
    back.fPath = path.c_str();
    ASSERT_TRUE(back.Read());
    EXPECT_EQ(back.fVersion, 3);
    EXPECT_EQ(Describe(back), (std::vector<std::string>{"3 Loose", "1 Draw", "3 PF_SelectPoints", "4 Go", "2 spacer",
                                                        "1 Other", "3 Mine"}));
    ToolList pathless;
    pathless.fEntries.push_back({TOOLLIST_TOOL, "T"});
    EXPECT_FALSE(pathless.Write());  // nothing to write to: no file appears
}

// Names a user types or gives a tool's file hold blanks and backslashes; each
// reads back whole, one entry.
TEST_F(ToolListTest, NamesWithWhiteSpaceAndBackslashesReadBackWhole)
{
    const char* kNames[] = {"My Tools", "two  blanks", "tab\there", " leading", "trailing ", "back\\slash",
                            "ends in \\", "line\nbreak", "\"/Tools/Group/Draw=Draw\""};
    ToolList list;
    list.fVersion = 3;
    for (const char* name : kNames) {
        list.fEntries.push_back({TOOLLIST_GROUP, name});
        list.fEntries.push_back({TOOLLIST_TOOL, name});
        list.fEntries.push_back({TOOLLIST_BUTTON, name});
    }
    const std::string path = fFolder + "/names.txt";
    ASSERT_TRUE(list.Write(path.c_str()));
    ToolList back;
    back.fPath = path.c_str();
    ASSERT_TRUE(back.Read());
    EXPECT_EQ(Describe(back), Describe(list));
}

// The layout the format's own description gives as its example, to the byte.
TEST_F(ToolListTest, TheDescribedExampleIsWrittenByteForByte)
{
    ToolList list;
    list.fVersion = 3;
    list.fEntries = {{TOOLLIST_GROUP, "Draw"}, {TOOLLIST_TOOL, "PF_SelectPoints"},
                     {TOOLLIST_TOOL, "PF_TransformPoints"}, {TOOLLIST_SPACER, "spacer"}};
    const std::string path = fFolder + "/example.txt";
    ASSERT_TRUE(list.Write(path.c_str()));
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()),
              "/* orvia_version 3 */\n"
              "/* keyboard shortcuts are now set in the application */\n"
              "/* for format compatibility placeholders are retained below */\n"
              "\n"
              "group Draw\n"
              "tool\tPF_SelectPoints\t...\n"
              "tool\tPF_TransformPoints\t...\n"
              "spacer\n"
              "\n");
}

// A write that runs out of room fails, says so once and leaves the layout
// written before.
TEST_F(ToolListTest, AFailedWriteKeepsThePreviousLayout)
{
    static std::vector<std::string> alerts;
    alerts.clear();
    const PF_AlertHook previousHook =
        PF_SetAlertHook([](PF_AlertInfo& info) { return alerts.emplace_back(info.fMessage.Buffer()), 0; });
    ToolList list;
    list.fPath = (fFolder + "/_tool_list.txt").c_str();
    list.fEntries = {{TOOLLIST_GROUP, "Draw"}, {TOOLLIST_TOOL, "a"}};
    ASSERT_TRUE(list.Write());
    std::ifstream before(fFolder + "/_tool_list.txt", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
    for (int i = 0; i < 500; ++i)
        list.fEntries.push_back({TOOLLIST_TOOL, ("a_rather_long_tool_name_" + std::to_string(i)).c_str()});
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = list.Write();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    PF_SetAlertHook(previousHook);
    EXPECT_FALSE(written);
    EXPECT_EQ(alerts, std::vector<std::string>{"Error saving file!"});
    std::ifstream after(fFolder + "/_tool_list.txt", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), kept);
}
