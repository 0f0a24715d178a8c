// Custom library locations: their links, names, containment and preference keys.
#include "librarylocations.h"
#include "librarytestsupport.h"
#include "pf_message.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// Whitespace goes from both ends, while the two spaces inside the second name stay. A slash
// becomes an underscore because the name ends up in a link's file name, where a slash would
// separate folders.
TEST(LibraryLocations, NamesAreCleanedAndTrimmed)
{
    struct Case {
        const char* typed;
        const char* name;
    };
    const Case cases[] = {
        {" Props ", "Props"}, {"\tBig  Set\r\n", "Big  Set"}, {"a/b", "a_b"}, {"   ", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryLocations::CleanName(c.typed), c.name) << c.typed;
}

TEST(LibraryLocations, AFolderIsWithinItselfAndItsSubfoldersOnly)
{
    struct Case {
        const char* path;
        const char* folder;
        bool within;
    };
    // A matching prefix has to end at a separator: x/Art2 begins with x/Art but is a different
    // folder. The root already ends in its separator, and an empty folder contains nothing.
    const Case cases[] = {
        {"x/Art", "x/Art", true},  {"x/Art/a", "x/Art", true}, {"x/Art2", "x/Art", false},
        {"x/Ar", "x/Art", false},  {"x/Art", "", false},       {"/a", "/", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryLocations::IsWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
}

TEST(LibraryLocations, LinksAreReadBackWithTheirNamesAndBrokenOnesSkipped)
{
    ScratchFolder scratch;
    const std::string user = scratch / "Library";
    MakeFolder(user);
    MakeFolder(scratch / "Props");
    MakeFolder(scratch / "Sets");
    using Result = LibraryLocations::AddResult;
    EXPECT_EQ(LibraryLocations::Add(user, {user}, scratch / "Props", "Props"), Result::kAdded);
    EXPECT_EQ(LibraryLocations::Add(user, {user}, scratch / "Sets", "Props"), Result::kNameInUse);
    // Props/inner lies under Props, which the second argument lists, so it is refused even though
    // it was never created.
    EXPECT_EQ(LibraryLocations::Add(user, {user, scratch / "Props"}, scratch / "Props/inner", "In"),
              Result::kAlreadyInLibrary);
    EXPECT_EQ(LibraryLocations::Add(user, {user}, scratch / "missing", "Gone"), Result::kFailed);
    // File names are usually limited to 255 bytes, so 300 letters behind the prefix make the link
    // impossible.
    EXPECT_EQ(LibraryLocations::Add(user, {user}, scratch / "Sets", std::string(300, 'n')), Result::kFailed)
        << "a link that cannot be made leaves nothing behind";
    MakeFolder(scratch / "Dots");
    // Behind the prefix, two dots are an ordinary file name and not the parent folder.
    EXPECT_EQ(LibraryLocations::Add(user, {user}, scratch / "Dots", ".."), Result::kAdded);
    EXPECT_EQ(fs::read_symlink(LibraryLocations::LocationsFolder(user) + "/_LibraryLocation_.."), scratch / "Dots");
    EXPECT_EQ(LibraryLocations::Remove(user, scratch / "Dots"), "_LibraryLocation_..");
    const std::string links = LibraryLocations::LocationsFolder(user);
    fs::create_symlink(scratch / "nowhere", links + "/_LibraryLocation_Broken");
    fs::create_symlink(scratch / "Sets", links + "/Plain");
    WriteFile(links + "/_LibraryLocation_File");
    const auto read = LibraryLocations::Read(user);
    // Of the three entries made by hand only Plain is read: Broken leads nowhere and File is no
    // link. Plain comes before _LibraryLocation_Props, as P sorts before the underscore in byte
    // order, and the indexes below rely on that.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].fLinkName, "Plain");
    EXPECT_EQ(read[0].fDisplayName, "") << "a link without the prefix has no name";
    EXPECT_EQ(read[1].fDisplayName, "Props");
    EXPECT_EQ(read[1].fFolder, fs::canonical(scratch / "Props").string());
    EXPECT_EQ(LibraryLocations::Remove(user, scratch / "Props"), "_LibraryLocation_Props");
    EXPECT_EQ(LibraryLocations::Read(user).size(), 1u);
    EXPECT_EQ(LibraryLocations::Remove(user, scratch / "Props"), "") << "removed once";
}

// A location whose folder was renamed away is removed all the same: its link
// goes, so the location does not come back when the folder does.
TEST(LibraryLocations, ALocationWhoseFolderWentIsRemovedWithItsLink)
{
    ScratchFolder scratch;
    const std::string user = scratch / "Library";
    MakeFolder(user);
    MakeFolder(scratch / "Props");
    ASSERT_EQ(LibraryLocations::Add(user, {user}, scratch / "Props", "Props"), LibraryLocations::AddResult::kAdded);
    fs::rename(scratch / "Props", scratch / "Props moved");
    // The link dangles now, so it has to be matched by the target it stores, not by resolving it.
    EXPECT_EQ(LibraryLocations::Remove(user, scratch / "Props"), "_LibraryLocation_Props");
    fs::rename(scratch / "Props moved", scratch / "Props");
    // With the folder back, a leftover link would resolve again and be listed, so an empty result
    // shows that it was deleted and not just skipped.
    EXPECT_TRUE(LibraryLocations::Read(user).empty());
}

TEST(LibraryLocations, ThePreferenceKeysAreNumberedFromZeroWithoutGaps)
{
    PF_Message prefs;
    LibraryLocations::WritePrefs(prefs, {"/a", "/b", "/c"});
    EXPECT_EQ(LibraryLocations::ReadPrefs(prefs), (std::vector<std::string> {"/a", "/b", "/c"}));
    LibraryLocations::WritePrefs(prefs, {"/a", "/c"});
    EXPECT_EQ(LibraryLocations::ReadPrefs(prefs), (std::vector<std::string> {"/a", "/c"}));
    // Three folders used the keys ending in 0, 1 and 2; writing two must erase the last one.
    EXPECT_FALSE(prefs.HasKey("LibraryPref_RootLocation2"));
}
