// Side files, copy names, renames and new folders of library entries on disk.
#include "libraryfileactions.h"
#include "librarytestsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, so a missing file shows up as a mismatch
// with the expected text.
std::string Read(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Text(const PF_String& text)
{
    return text.Buffer();
}

}  // namespace

// Nothing is created on disk here, so the expected names have to come from the text of the path.
TEST(LibraryFileActions, SideFilesComeFromThePathAlone)
{
    const PF_Path walk("/lib/Walk.zavo");
    EXPECT_EQ(Text(LibraryFileActions::DataFolder(walk)), "/lib/_LibraryData");
    EXPECT_EQ(Text(LibraryFileActions::CustomThumbnail(walk)), "/lib/_LibraryData/Custom_Thumbnails/Walk.png");
    EXPECT_EQ(Text(LibraryFileActions::GeneratedThumbnail(walk)), "/lib/_LibraryData/Walk.png");
    EXPECT_EQ(Text(LibraryFileActions::BesideThumbnail(walk)), "/lib/Walk.png");
    EXPECT_EQ(Text(LibraryFileActions::Metadata(walk)), "/lib/Walk.xmp");
    EXPECT_EQ(Text(LibraryFileActions::BesideThumbnail(PF_Path("/lib/a.png"))), "/lib/a.png") << "a PNG is its own";
    // An empty path gives an empty folder, not a bare _LibraryData relative to the current
    // directory.
    EXPECT_TRUE(LibraryFileActions::DataFolder(PF_Path()).IsEmpty());
}

// Only a PNG that the library hides as a file's thumbnail goes with the file;
// one beside a file of another kind is a picture of the user's own.
TEST(LibraryFileActions, OnlyAHiddenThumbnailBesideAFileIsItsOwn)
{
    struct Case {
        const char* file;
        const char* own;
    };
    // An empty own means that the file owns no picture beside it. Sky.PNG joins a.png so that the
    // extension is tried in upper case too.
    const Case cases[] = {
        {"/lib/Walk.zavo", "/lib/Walk.png"}, {"/lib/Clip.mov", "/lib/Clip.png"}, {"/lib/Sky.jpg", "/lib/Sky.png"},
        {"/lib/Sky.gif", ""},                {"/lib/Sky.PNG", ""},               {"/lib/a.png", ""},
        {"/lib/Notes.txt", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(LibraryFileActions::OwnBesideThumbnail(PF_Path(c.file))), c.own) << c.file;
}

// DuplicatePath only works out a name. The test blocks the name it returned and asks again, so the
// steps build on one another and must keep this order.
TEST(LibraryFileActions, CopiesTakeTheFirstFreeName)
{
    ScratchFolder folder;
    WriteFile(folder / "Walk.zavo");
    const PF_Path walk((folder / "Walk.zavo").c_str());
    EXPECT_EQ(Text(LibraryFileActions::DuplicatePath(walk, "Copy")), folder / "Walk Copy.zavo");
    WriteFile(folder / "Walk Copy.zavo");
    // The first copy carries no number and the next one is 2; there is no "Walk Copy 1".
    EXPECT_EQ(Text(LibraryFileActions::DuplicatePath(walk, "Copy")), folder / "Walk Copy 2.zavo");
    fs::create_directories(folder / "Walk Copy 2.zavo");
    EXPECT_EQ(Text(LibraryFileActions::DuplicatePath(walk, "Copy")), folder / "Walk Copy 3.zavo")
        << "a folder of that name counts too";
    // From here Walk.zavo has a thumbnail to bring along. Walk Copy 3.zavo is still free, but its
    // thumbnail would land on Walk Copy 3.png, so the number moves on to 4.
    WriteFile(folder / "Walk.png", "thumbnail");
    WriteFile(folder / "Walk Copy 3.png", "mine");
    EXPECT_EQ(Text(LibraryFileActions::DuplicatePath(walk, "Copy")), folder / "Walk Copy 4.zavo")
        << "the copy's thumbnail never takes the place of a picture";
    const PF_Path copy = LibraryFileActions::Duplicate(walk, "Copy");
    EXPECT_EQ(Text(copy), folder / "Walk Copy 4.zavo");
    EXPECT_EQ(Read(folder / "Walk Copy 3.png"), "mine");
    EXPECT_EQ(Read(folder / "Walk Copy 4.png"), "thumbnail");
    WriteFile(folder / "README");
    EXPECT_EQ(Text(LibraryFileActions::DuplicatePath(PF_Path((folder / "README").c_str()), "Copy")),
              folder / "README Copy")
        << "no extension, no period";
}

TEST(LibraryFileActions, ATypedNameKeepsTheExtension)
{
    ScratchFolder folder;
    WriteFile(folder / "walk.zavo");
    fs::create_directories(folder / "Props");
    const PF_Path file((folder / "walk.zavo").c_str());
    struct Case {
        const PF_Path& path;
        const char* typed;
        const char* name;
    };
    const PF_Path props((folder / "Props").c_str());
    // Surrounding blanks are dropped, and a slash or a leading dot becomes an underscore:
    // "..run.png" gives "__run.png". The file's extension is added only when the typed text has
    // none; the dot in ".run" doesn't start one, hence "_run.zavo". An empty result, as for "..",
    // means that no usable name was typed.
    const Case cases[] = {
        {file, "run", "run.zavo"},   {file, "run.png", "run.png"}, {file, "a/b", "a_b.zavo"},
        {file, "..", ""},            {file, "", ""},              {props, "Sets", "Sets"},
        {file, " \t ", ""},          {file, " run\t", "run.zavo"}, {props, " Sets ", "Sets"},
        // The library lists no hidden file: a leading dot would take the entry out of it.
        {file, ".run", "_run.zavo"}, {file, "..run.png", "__run.png"}, {props, ".Sets", "_Sets"},
        {file, ".", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryFileActions::NameKeepingExtension(c.path, c.typed), c.name) << c.typed;
}

TEST(LibraryFileActions, ARenameThatFailsChangesNothing)
{
    ScratchFolder folder;
    // The contents differ, so a replaced Run.zavo would show even though its name still exists.
    WriteFile(folder / "Walk.zavo", "walk");
    WriteFile(folder / "Run.zavo", "run");
    const auto renamed = LibraryFileActions::Rename(PF_Path((folder / "Walk.zavo").c_str()), "Run.zavo", false, false);
    EXPECT_FALSE(renamed.fDone) << "an existing item is never replaced";
    EXPECT_EQ(Read(folder / "Run.zavo"), "run");
    EXPECT_EQ(Read(folder / "Walk.zavo"), "walk");
}

TEST(LibraryFileActions, NewFoldersAreNeverOpenToOthers)
{
    ScratchFolder folder;
    // With a mask of zero the system strips no permission bits, so the mode seen below is the one
    // NewFolder asked for. The mask belongs to the whole process and is put back before the
    // checks.
    const mode_t saved = umask(0);
    const PF_Path first = LibraryFileActions::NewFolder(PF_Path(folder.Path().c_str()), "untitled folder");
    const PF_Path second = LibraryFileActions::NewFolder(PF_Path(folder.Path().c_str()), "untitled folder");
    umask(saved);
    EXPECT_EQ(Text(first), folder / "untitled folder");
    EXPECT_EQ(Text(second), folder / "untitled folder 2");
    struct stat status;
    ASSERT_EQ(stat(first.Buffer(), &status), 0);
    // 0022 covers writing by group and others: mode 0755 leaves 0, while 0775 would leave 0020 and
    // fail.
    EXPECT_EQ(status.st_mode & 0022, 0u);
}

TEST(LibraryFileActions, StyleDocumentsAreNamedAfterTheTypedTextOrZavoStyle)
{
    ScratchFolder folder;
    const PF_Path target(folder.Path().c_str());
    auto path = [&](const char* typed) {
        return Text(LibraryFileActions::StyleDocumentPath(target, typed, "Zavo Style", ".zavostyle"));
    };
    EXPECT_EQ(path(""), folder / "Zavo Style.zavostyle");
    WriteFile(folder / "Zavo Style.zavostyle");
    // Blanks alone count as no text. Numbering starts at 1 here, not at 2 as for copies and new
    // folders.
    EXPECT_EQ(path("  "), folder / "Zavo Style 1.zavostyle");
    WriteFile(folder / "Zavo Style 1.zavostyle");
    EXPECT_EQ(path(""), folder / "Zavo Style 2.zavostyle");
    EXPECT_EQ(path(" Hero: red "), folder / "Hero_ red.zavostyle");
    EXPECT_EQ(path(".hidden"), folder / "_hidden.zavostyle") << "never a hidden file";
}
