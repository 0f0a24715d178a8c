/*
 * Checks the folder lister and the walker over several folders against what the ls command prints
 * for the same folders. The fixture's Names drains one lister into a vector, so whole listings can
 * be compared, order included. Each test builds its entries in the scratch folder first, since
 * both sides must read the same state.
 */
#include "pf_filelister.h"

#include "pf_dirlister.h"
#include "pf_listingreference.h"
#include "pf_scratchfolder.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class PF_FileListerTest : public PF_ScratchFolderTest {
protected:
    static std::vector<std::string> Names(const std::string& folder, bool includeHidden)
    {
        PF_FileLister lister(folder.c_str(), includeHidden);
        std::vector<std::string> names;
        while (const char* name = lister.GetNextFile())
            names.push_back(name);
        EXPECT_EQ(lister.GetNextFile(), nullptr);  // and stays at the end
        return names;
    }
};

}  // namespace

// The names and their order are those `ls -U` gives: the file system's own.
TEST_F(PF_FileListerTest, ListsNamesInTheFileSystemsOrder)
{
    WriteFile("a", "");
    WriteFile(".hidden", "");
    std::filesystem::create_directory(At("b"));
    const std::string quoted = "'" + fFolder + "'";
    EXPECT_EQ(Names(fFolder, true), CommandLines("ls -U -A " + quoted));
    EXPECT_EQ(Names(fFolder, false), CommandLines("ls -U " + quoted));
    // "a" and "b" remain once ".hidden" is left out. The fixed count also keeps two empty listings
    // from passing as equal.
    EXPECT_EQ(Names(fFolder, false).size(), 2u);
    // A missing folder, a plain file and an empty path all end at once, with no names.
    for (const std::string& nothing : {At("missing"), At("a"), std::string()})
        EXPECT_TRUE(Names(nothing, true).empty()) << nothing;
}

TEST_F(PF_FileListerTest, HasNoLimitToTheNumberOfEntries)
{
    MakeFiles(fFolder, 40000);
    EXPECT_EQ(Names(fFolder, false), CommandLines("ls -U '" + fFolder + "'"));
}

TEST_F(PF_FileListerTest, TheWalkerGoesOnPastEmptyAndMissingFolders)
{
    for (const char* folder : {"A", "empty", "B"})
        std::filesystem::create_directory(At(folder));
    WriteFile("A/one", "");
    WriteFile("A/.two", "");
    WriteFile("B/three", "");
    PF_DirLister walker;
    // A null folder is accepted and adds no paths.
    walker.Add(nullptr);
    for (const char* folder : {"A", "empty", "missing", "B"})
        walker.Add(At(folder).c_str());
    std::vector<std::string> paths;
    while (const char* path = walker.GetNextFilePath())
        paths.push_back(path);
    std::vector<std::string> expected;
    // Only A and B can contribute, in the order added. The -A is needed because the walker also
    // returns hidden files such as A/.two.
    for (const char* folder : {"A", "B"})
        for (const std::string& name : CommandLines("ls -U -A '" + At(folder) + "'"))
            expected.push_back(At(folder) + "/" + name);
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(walker.GetNextFilePath(), nullptr);
}
