/*
 * Checks PF_Path in two groups: the TEST cases work on path text or the process environment, while
 * the PF_PathOnDisk cases build real files, folders and links in a scratch folder made for each
 * test. Many text cases are tables of inputs and expected results, looped over with SCOPED_TRACE
 * so that a failure names its row. The tests that change HOME or the current folder alter state
 * shared by the whole process and put it back themselves.
 */
#include "pf_path.h"

#include "pf_scratchfolder.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(PF_Path, IsAStringThatKeepsItsTextAsGiven)
{
    // The doubled slash, the dot parts and the trailing slash must all survive construction, since
    // nothing is normalised at that point.
    PF_Path path("/a//./b/../c/");
    EXPECT_EQ(path, "/a//./b/../c/");
    EXPECT_STREQ(path.ClassName(), "PF_Path");
    EXPECT_TRUE(path.IsSubClassOf("PF_Path"));
    EXPECT_TRUE(path.IsSubClassOf("PF_String"));
    EXPECT_TRUE(path.IsSubClassOf("PF_Object"));
    EXPECT_FALSE(path.IsSubClassOf(nullptr));
    // The cast fixes the argument type as const char*. Assigning a null pointer must leave an
    // empty path, not the old text.
    path = static_cast<const char*>(nullptr);
    EXPECT_TRUE(path.IsEmpty());
    path = PF_String("x/y");
    EXPECT_EQ(path.Name(), "y");
}

TEST(PF_Path, ParentNameAndBaseName)
{
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
        const char* baseName;
    };
    // Parent and Name split at the last slash. Without a slash both are empty, yet BaseName still
    // works on the whole text, so "foo.txt" gives "", "" and "foo". A trailing slash means an
    // empty name, so "/a/b/" has the parent "/a/b". BaseName cuts at the last dot only:
    // "archive.tar.gz" becomes "archive.tar", and ".hidden" becomes empty.
    const Case cases[] = {
        {"foo", "", "", "foo"},
        {"foo.txt", "", "", "foo"},
        {"/", "", "", ""},
        {"/x.txt", "", "x.txt", "x"},
        {"/a/b/", "/a/b", "", ""},
        {"/a/b", "/a", "b", "b"},
        {"/a/.hidden", "/a", ".hidden", ""},
        {"/a/archive.tar.gz", "/a", "archive.tar.gz", "archive.tar"},
        {"/a.b/file", "/a.b", "file", "file"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const PF_Path path(c.path);
        EXPECT_EQ(path.Parent(), c.parent);
        EXPECT_EQ(path.Name(), c.name);
        EXPECT_EQ(path.BaseName(), c.baseName);
    }
}

TEST(PF_Path, ExtensionIsTheLowerCasedSuffixOfTheLastComponent)
{
    // The dot counts only after the last slash, so "/x.y/z" has no extension. A leading dot does
    // count, which makes "profile" the extension of ".profile", and a final dot gives an empty
    // one.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/B.TXT", "txt"}, {"/a/Photo.JPG", "jpg"}, {"/x.y/z", ""}, {"/a.b/file", ""},
        {"/a/.profile", "profile"}, {"/a/name.", ""}, {"plain", ""}, {"x.Tar.GZ", "gz"},
    };
    for (const auto& [path, extension] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(PF_Path(path).Extension(), extension);
    }
}

TEST(PF_Path, AppendJoinsWithOneSeparatorWithoutCollapsing)
{
    struct Case {
        const char* path;
        const char* part;
        const char* result;
    };
    // A separator goes in only when the path is not empty and neither side brings one. When both
    // do, both stay: "/a/" and "/b" give "/a//b". An empty part still adds the separator, whereas
    // a null part changes nothing.
    const Case cases[] = {
        {"", "b", "b"}, {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a/", "/b", "/a//b"},
        {"/a", "/b", "/a/b"}, {"/a", "", "/a/"}, {"/a", nullptr, "/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PF_Path path(c.path);
        // Append changes the path in place and also returns it, so the result and the object are
        // both compared.
        EXPECT_EQ(path.Append(c.part), c.result);
        EXPECT_EQ(path, c.result);
    }
    PF_Path self("/s");
    // The argument points into the path's own buffer, so Append must not lose that text while it
    // grows the string.
    self.Append(self.Buffer());
    EXPECT_EQ(self, "/s/s");
    self.Append("t").Append("u");
    EXPECT_EQ(self, "/s/s/t/u");
}

TEST(PF_Path, AddExtensionIgnoresTheCurrentExtension)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* result;
    };
    // One trailing slash or dot on the path, or a leading dot on the extension, is absorbed so
    // that a single dot joins them. An extension already there is kept, hence "a.png.png". Empty
    // and null extensions both leave a bare dot at the end.
    const Case cases[] = {
        {"/a/", "png", "/a.png"}, {"/a.", "png", "/a.png"}, {"/a", ".png", "/a.png"},
        {"a.png", "png", "a.png.png"}, {"/a", "", "/a."}, {"/a", nullptr, "/a."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PF_Path path(c.path);
        path.AddExtension(c.extension);
        EXPECT_EQ(path, c.result);
    }
}

TEST(PF_Path, AddFileNameSuffixNumbersTheBaseName)
{
    struct Case {
        const char* path;
        int n;
        const char* separator;
        const char* result;
    };
    // The number goes between base name and extension, and the extension comes back in lower case:
    // "Shot.PNG" with 3 and "_" gives "Shot_3.png". A null separator adds nothing, a negative
    // number keeps its sign, and a name without an extension gains no dot.
    const Case cases[] = {
        {"/d/Shot.PNG", 3, "_", "/d/Shot_3.png"},
        {"/d/a.b.JPG", 2, "_", "/d/a.b_2.jpg"},
        {"/d/a.jpg", 2, nullptr, "/d/a2.jpg"},
        {"/d/a.jpg", -4, " ", "/d/a -4.jpg"},
        {"/d/folder", 10, "_", "/d/folder_10"},
        {"x.txt", 2, "_", "x_2.txt"},
        // A file in the root folder keeps its folder.
        {"/x.txt", 2, "_", "/x_2.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PF_Path(c.path).AddFileNameSuffix(c.n, c.separator), c.result);
    }
}

TEST(PF_Path, UniqueFileNamesAreUpperCaseUuids)
{
    const PF_Path first = PF_Path::UniqueFileName();
    const PF_Path second = PF_Path::UniqueFileName();
    EXPECT_NE(first, second);
    for (const PF_Path* name : {&first, &second}) {
        // A fatal check, because the loop below reads 36 characters by index.
        ASSERT_EQ(name->Length(), 36);
        for (int i = 0; i < 36; ++i) {
            SCOPED_TRACE(i);
            const char c = name->GetAt(i);
            // Dashes at these four positions split the text into groups of 8, 4, 4, 4 and 12
            // hexadecimal digits.
            if (i == 8 || i == 13 || i == 18 || i == 23)
                EXPECT_EQ(c, '-');
            else
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'));
        }
    }
}

TEST(PF_Path, TypeByExtension)
{
    // The lookup ignores case, as "Clip.MOV" shows, and several extensions may share one type. An
    // extension without an entry, or none at all, falls back to application/octet-stream.
    const std::pair<const char*, const char*> cases[] = {
        {"/m/Clip.MOV", "video/quicktime"},
        {"/m/notes.txt", "text/plain"},
        {"/m/Scene.zavo", "application/x-vnd.pf_zavodoc"},
        {"/m/Old.orva", "application/x-vnd.pf_zavodoc"},
        {"/m/Looks.orviastyle", "application/x-vnd.pf_zavostyledoc"},
        {"/m/a.glintreelproj", "application/x-vnd.pf_dorvdoc"},
        {"/m/file.zavoexport", "application/x-vnd.pf_zavoexportdoc"},
        {"/m/file.orviaexport", "application/x-vnd.pf_zavoexportdoc"},
        {"/m/x.mp4", "video/mpeg"},
        {"/m/x.m4a", "audio/mpeg"},
        {"/m/x.aac", "audio/mpeg"},
        {"/m/x.jpeg", "image/jpeg"},
        {"/m/x.svg", "image/svg+xml"},
        {"/m/x.zavoaction", "application/octet-stream"},
        {"/x.y/z", "application/octet-stream"},
        {"/m/noextension", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(PF_Path(path).Type(), type);
    }
    // The supertype is the part of the type before the slash, so the fallback type yields
    // "application".
    EXPECT_EQ(PF_Path("/m/a.png").Supertype(), "image");
    EXPECT_EQ(PF_Path("/m/a.unknown").Supertype(), "application");
}

TEST(PF_Path, AbsolutePathOfAbsoluteAndTildePaths)
{
    const char* home = std::getenv("HOME");
    // HOME must be set here, since building a std::string from a null pointer is undefined.
    ASSERT_TRUE(home && *home);
    const std::string standardHome(home);

    // After the tilde is expanded the rest is normalised: "x/.." cancels out, the empty and "."
    // parts vanish and the trailing slash goes, which leaves "/y/z" below the home folder.
    PF_Path tilde("~/x/../y//./z/");
    tilde.AbsolutePath();
    EXPECT_EQ(std::string(tilde.Buffer()), standardHome + "/y/z");

    PF_Path bare("~");
    bare.AbsolutePath();
    EXPECT_EQ(std::string(bare.Buffer()), standardHome);

    // A path that already starts with a slash is left alone, so even its "/./" stays.
    PF_Path unchanged("/a/./b");
    unchanged.AbsolutePath();
    EXPECT_EQ(unchanged, "/a/./b");
}

// Without HOME the home folder is the user's entry in the password database,
// as Python's pwd module reads it.
TEST(PF_Path, TheHomeFolderIsHomeElseThePasswordDatabasesEntry)
{
    const char* home = std::getenv("HOME");
    // The value is copied because later setenv calls may invalidate the pointer from getenv. An
    // empty string here leads to unsetenv at the end.
    const std::string saved = home ? home : "";
    // A separate process reads the entry, so the expected value does not come from the code being
    // tested. The empty end argument keeps a newline out of it.
    FILE* python = popen("/usr/bin/python3 -c 'import os, pwd; print(pwd.getpwuid(os.getuid()).pw_dir, end=\"\")'", "r");
    ASSERT_NE(python, nullptr);
    char entry[4096] = {};
    // Reading one byte less than the zero-filled buffer holds keeps the text terminated.
    const size_t length = fread(entry, 1, sizeof entry - 1, python);
    ASSERT_EQ(pclose(python), 0);
    ASSERT_GT(length, 0u);

    setenv("HOME", "/srv/animator", 1);
    EXPECT_STREQ(PF_Path::HomeFolder(), "/srv/animator");
    for (bool set : {false, true}) {
        SCOPED_TRACE(set ? "HOME empty" : "HOME unset");
        set ? setenv("HOME", "", 1) : unsetenv("HOME");
        // HomeFolder has already answered "/srv/animator" above, so this also shows that it
        // follows a changed environment instead of keeping its first answer.
        EXPECT_STREQ(PF_Path::HomeFolder(), entry);
        PF_Path tilde("~/walk.zavo");
        tilde.AbsolutePath();
        EXPECT_EQ(std::string(tilde.Buffer()), std::string(entry) + "/walk.zavo");
    }
    saved.empty() ? unsetenv("HOME") : setenv("HOME", saved.c_str(), 1);
}

class PF_PathOnDisk : public PF_ScratchFolderTest {};

TEST_F(PF_PathOnDisk, AbsolutePathJoinsRelativePathsOntoTheCurrentFolder)
{
    // With a null buffer getcwd allocates the result itself, which is why it is freed below.
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(fFolder.c_str()), 0);
    PF_Path relative("rel/p");
    relative.AbsolutePath();
    // The relative path was joined when AbsolutePath ran, so the old folder can be restored before
    // the result is compared.
    ASSERT_EQ(chdir(previous), 0);
    std::free(previous);
    // The current folder is reported with its links resolved, so the scratch folder must be
    // resolved too, in case the temporary folder is reached through a link.
    EXPECT_EQ(std::string(relative.Buffer()), PF_Path(fFolder.c_str()).OriginalFile().Buffer() + std::string("/rel/p"));
}

TEST_F(PF_PathOnDisk, RenameOnConflictFindsTheFirstFreeName)
{
    const PF_Path free(At("free.png").c_str());
    EXPECT_EQ(free.RenameOnConflict("_"), free);

    WriteFile("a.png", "1");
    WriteFile("a_1.png", "2");
    ASSERT_EQ(mkdir(At("a_3.png").c_str(), 0700), 0);
    // The plain name and number 1 are taken, so number 2 is the first gap. The folder at number 3
    // is never reached.
    EXPECT_EQ(std::string(PF_Path(At("a.png").c_str()).RenameOnConflict("_").Buffer()), At("a_2.png"));

    // A folder or a link to an existing item also counts as taken; a dangling link does not.
    ASSERT_EQ(mkdir(At("dir").c_str(), 0700), 0);
    ASSERT_EQ(symlink(At("a.png").c_str(), At("dir 1").c_str()), 0);
    ASSERT_EQ(symlink(At("missing").c_str(), At("dir 2").c_str()), 0);
    EXPECT_EQ(std::string(PF_Path(At("dir").c_str()).RenameOnConflict(" ").Buffer()), At("dir 2"));
}

TEST_F(PF_PathOnDisk, RenameOnConflictGivesNothingWhenEveryNameIsTaken)
{
    WriteFile("full.txt", "");
    // 10000 is the last number tried. With the plain name and all of these taken the result is an
    // empty path, which callers must check for. Freeing number 10000 below shows that the limit is
    // inclusive.
    for (int i = 1; i <= 10000; ++i)
        WriteFile("full_" + std::to_string(i) + ".txt", "");
    EXPECT_TRUE(PF_Path(At("full.txt").c_str()).RenameOnConflict("_").IsEmpty());

    ASSERT_EQ(unlink(At("full_10000.txt").c_str()), 0);
    EXPECT_EQ(std::string(PF_Path(At("full.txt").c_str()).RenameOnConflict("_").Buffer()), At("full_10000.txt"));
}

TEST_F(PF_PathOnDisk, SymbolicLinksResolveToTheirTarget)
{
    WriteFile("t.png", "png");
    ASSERT_EQ(symlink(At("t.png").c_str(), At("link.dat").c_str()), 0);
    ASSERT_EQ(mkdir(At("real").c_str(), 0700), 0);
    // The target is relative, so the system resolves it from the folder that holds the link.
    ASSERT_EQ(symlink("real", At("alias").c_str()), 0);

    const PF_Path link(At("link.dat").c_str());
    const std::string target = PF_Path(At("t.png").c_str()).OriginalFile().Buffer();
    EXPECT_EQ(std::string(link.OriginalFile().Buffer()), target);
    // The type follows the link's target: "link.dat" leads to "t.png" and so counts as a PNG
    // image.
    EXPECT_EQ(link.Type(), "image/png");
    EXPECT_EQ(link.Supertype(), "image");
    // "real" holds no "x", so the whole path stays as given, and even its "alias" part is not
    // resolved.
    EXPECT_EQ(std::string(PF_Path(At("alias/x").c_str()).OriginalFile().Buffer()), At("alias/x"))
        << "a missing item is returned unchanged";
    EXPECT_EQ(PF_Path(At("alias").c_str()).OriginalFile().Name(), "real");
    EXPECT_TRUE(PF_Path().OriginalFile().IsEmpty());
}

TEST(PF_Path, DisplayNameIsTheLastComponent)
{
    EXPECT_EQ(PF_Path("/a/Scene.zavo").DisplayName(), "Scene.zavo");
    // Unlike Name, which is empty for a path ending in a slash, DisplayName skips that slash and
    // always finds something to show in these cases.
    EXPECT_EQ(PF_Path("/a/b/").DisplayName(), "b");
    EXPECT_EQ(PF_Path("plain").DisplayName(), "plain");
    EXPECT_EQ(PF_Path("/").DisplayName(), "/");
}
