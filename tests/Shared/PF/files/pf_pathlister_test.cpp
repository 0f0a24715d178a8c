/*
 * Checks PF_PathLister against the system's find command, run over the same tree. The fixture
 * builds a small tree with hidden entries, nested folders and a folder link, then List and Find
 * each return sorted paths that can be compared directly. Rules are added to a lister's public
 * lists before List runs, and its results are read from fResults afterwards.
 */
#include "pf_pathlister.h"

#include "pf_fewdescriptors.h"
#include "pf_listingreference.h"
#include "pf_scratchfolder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class PF_PathListerTest : public PF_ScratchFolderTest {
protected:
    void SetUp() override
    {
        PF_ScratchFolderTest::SetUp();
        // Parents come before their children, because create_directory makes one level only.
        for (const char* folder : {"sub", "sub/deeper", "sub/empty", ".hidden", "other"})
            fs::create_directory(At(folder));
        for (const char* file : {"one.x", "two.bad.x", "three.y", ".dot.x", "sub/four.x", "sub/deeper/five.x",
                                 ".hidden/six.x", "other/seven.y"})
            WriteFile(file, "");
        fs::create_directory_symlink(At("sub"), At("link"));  // never followed
    }
    std::vector<std::string> List(PF_PathLister& lister)
    {
        lister.List();
        std::vector<std::string> paths;
        for (int i = 0; i < lister.fResults.Count(); ++i)
            paths.push_back(lister.fResults[i]);
        // Neither the lister nor find promises an order, so both sides are sorted before they are
        // compared.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // What find lists under the folder, hidden entries and everything below
    // them left out.
    std::vector<std::string> Find(const std::string& depth, const std::string& tests)
    {
        // The minimum depth keeps the scratch folder itself out of the tests. Pruning a dot name
        // stops find from going below it, so ".hidden/six.x" is left out along with ".hidden".
        std::vector<std::string> lines = CommandLines("find '" + fFolder + "' -mindepth 1 " + depth +
                                                      " -name '.*' -prune -o " + tests + " -print");
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

}  // namespace

// The same entries as `find`, which follows no link either.
TEST_F(PF_PathListerTest, ListsWhatFindFinds)
{
    const struct {
        bool recursive;
        const char* suffix;
        const char* find;
    } cases[] = {
        {true, "", "! -type d"},
        {true, ".x", "! -type d -name '*.x'"},
        {false, ".x", "! -type d -name '*.x'"},
        {false, "", "! -type d"},
    };
    for (const auto& c : cases) {
        PF_PathLister lister(fFolder.c_str(), c.recursive);
        // A lister without an include rule lists nothing. The empty suffix matches every name, so
        // it stands for no filter.
        lister.fSuffixIncludes.Add(c.suffix);
        EXPECT_EQ(List(lister), Find(c.recursive ? "" : "-maxdepth 1", c.find))
            << c.suffix << (c.recursive ? " recursive" : "");
    }
}

TEST_F(PF_PathListerTest, RulesExcludeBeforeTheyInclude)
{
    PF_PathLister lister(fFolder.c_str(), false);
    lister.fSuffixIncludes.Add(".x");
    lister.fSuffixExcludes.Add(".bad.x");
    // Both "one.x" and "two.bad.x" end in ".x", but the exclude rule removes the second, and
    // ".dot.x" is skipped as hidden.
    EXPECT_EQ(List(lister), std::vector<std::string>{At("one.x")});
    lister.fNameIncludes.Add("three");
    lister.fNameExcludes.Add("one");
    // The earlier rules still apply. One matching include is enough, so "three.y" enters by its
    // name without the suffix, while "one.x" matches the suffix include but is now excluded by
    // name.
    EXPECT_EQ(List(lister), std::vector<std::string>{At("three.y")});
    PF_PathLister nothing(fFolder.c_str(), true);
    EXPECT_TRUE(List(nothing).empty());  // no include rule
    PF_PathLister folders(fFolder.c_str(), true);
    folders.fSkipFolders = false;
    folders.fSkipHidden = false;
    // A name rule matches anywhere in the name, like the pattern '*e*' below. With both skips off,
    // folders and hidden entries are results as well.
    folders.fNameIncludes.Add("e");
    std::vector<std::string> expected = CommandLines("find '" + fFolder + "' -mindepth 1 -name '*e*'");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(List(folders), expected);
}

// A tree deeper than the process may hold folders open at once is still
// listed to its bottom.
TEST_F(PF_PathListerTest, ListsATreeDeeperThanTheOpenFolderLimit)
{
    std::string deep = "sub";
    for (int level = 0; level < 40; ++level)
        deep += "/d";
    fs::create_directories(At(deep));
    WriteFile(deep + "/bottom.x", "");
    PF_PathLister lister(fFolder.c_str(), true);
    lister.fSuffixIncludes.Add(".x");
    std::vector<std::string> listed;
    {
        // The inner block ends this object's life before Find runs, since starting a command and
        // reading its output needs descriptors too.
        const PF_FewDescriptors few(4);
        listed = List(lister);
    }
    EXPECT_EQ(listed, Find("", "! -type d -name '*.x'"));
    // Checked by itself as well, so that the test cannot pass with the deepest file absent from
    // both lists.
    EXPECT_TRUE(std::find(listed.begin(), listed.end(), At(deep + "/bottom.x")) != listed.end());
}
