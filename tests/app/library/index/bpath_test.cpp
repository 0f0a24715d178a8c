/*
 * These tests drive paths, folder listings and folder walks against real files in scratch folders.
 * A path test builds a BPath, applies one operation and compares the text or the disk. A listing
 * opens a BDir, sets pattern and flags on its data and reads names until none is left. A walk
 * hands each entry to a traverser's OnRef, whose answer for a folder decides what is reported from
 * inside it. The traversers keep their reports, so a test compares the whole walk in order.
 */
#include "bdir.h"
#include "bdirdata.h"
#include "bdirreftraverser.h"
#include "bfsref.h"
#include "bpath.h"
#include "librarytestsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

TEST(BPath, FormsOfRelativeAndAbsolutePaths)
{
    // Without a base a relative path stays as given. With the base "/lib", "Walks" becomes
    // "/lib/Walks", though the base ends in no slash. An absolute path that names nothing on disk
    // resolves to itself instead of to an empty path.
    const BPath relative("Library/Walks");
    EXPECT_TRUE(relative.IsRelative());
    EXPECT_EQ(relative.FullPath(), "Library/Walks");
    BPath based("Walks");
    based.SetBase("/lib");
    EXPECT_EQ(based.FullPath(), "/lib/Walks");
    const BPath absolute("/no/such/thing");
    EXPECT_FALSE(absolute.IsRelative());
    EXPECT_EQ(absolute.FullPath(), absolute.ResolvedPath());
    EXPECT_EQ(absolute.ResolvedPath(), "/no/such/thing");
}

TEST(BPath, AppendPutsOneSlashAtTheSeam)
{
    struct Case {
        const char* path;
        const char* component;
        const char* result;
    };
    // The seam gets one slash whether neither, one or both sides bring their own. An empty side
    // adds none: "" and "b" must give the relative "b", since "/b" would name something at the
    // root.
    for (const Case& c : {Case {"/a", "b", "/a/b"}, Case {"/a/", "b", "/a/b"}, Case {"/a/", "/b", "/a/b"},
                          Case {"", "b", "b"}, Case {"/a", "", "/a"}}) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.component);
        BPath path(c.path);
        path.AppendPath(c.component);
        EXPECT_EQ(path.GivenPath(), c.result);
        EXPECT_EQ(path.FullPath(), c.result);
    }
}

TEST(BPath, MoveUpOneFolder)
{
    struct Case {
        const char* path;
        const char* result;
    };
    // A trailing slash does not count as a level, so "/a/b/c/" loses "c" and not just the slash.
    // The root is its own parent, while a lone relative name leaves an empty path.
    for (const Case& c : {Case {"/a/b/c/", "/a/b"}, Case {"/a", "/"}, Case {"/", "/"}, Case {"name", ""},
                          Case {"a/b", "a"}, Case {"", ""}}) {
        SCOPED_TRACE(c.path);
        BPath path(c.path);
        path.MoveUpOneFolder();
        EXPECT_EQ(path.GivenPath(), c.result);
    }
}

TEST(BPath, CreateDirKeepsTheFileCreationMask)
{
    ScratchFolder scratch;
    // The mask is fixed here so that the expected mode does not depend on the caller: 0777 without
    // 022 is 0755. It belongs to the whole process, hence it is put back before the first
    // assertion that could leave the test.
    const mode_t previous = umask(022);
    BPath deep((scratch / "x/y/z/").c_str());
    deep.CreateDir();
    umask(previous);
    struct stat status;
    ASSERT_EQ(stat((scratch / "x/y/z").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    // The parents made on the way must obey the mask too, not only the last folder.
    ASSERT_EQ(stat((scratch / "x").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0022, 0u) << "no world-writable parents";

    BPath file((scratch / "x/y/z").c_str());
    WriteFile(scratch / "target", "t");
    ASSERT_EQ(symlink((scratch / "target").c_str(), (scratch / "link").c_str()), 0);
    BPath(( scratch / "link").c_str()).DeleteThisFile();
    // The access call follows links, so this failure shows the link gone only because the target
    // is found to exist below.
    EXPECT_NE(access((scratch / "link").c_str(), F_OK), 0);
    EXPECT_EQ(access((scratch / "target").c_str(), F_OK), 0) << "a link goes, never its target";
    // The path is a folder here, empty by now, and it is removed as a file would be.
    file.DeleteThisFile();
    EXPECT_NE(access((scratch / "x/y/z").c_str(), F_OK), 0);
}

TEST(BDirData, ReadsNamesByFlagsAndPattern)
{
    ScratchFolder scratch;
    for (const char* name : {"x.png", "X.PNG", "a*b", "acb", ".hidden.png"})
        WriteFile(scratch / name);
    // A folder whose name fits "*.png", so that only the flags can keep it out of a listing of
    // files.
    MakeFolder(scratch / "sub.png");
    struct Case {
        const char* pattern;
        int flags;
        std::vector<std::string> names;
    };
    // Matching is by case, so "X.PNG" never fits "*.png". An escaped star stands for itself and
    // finds "a*b" alone, while "?" takes any one character, a star included. Names are expected in
    // byte order, with the dot first.
    const Case cases[] = {
        {"*.png", BDirData::kFiles, {"x.png"}},
        {"*.png", BDirData::kFiles | BDirData::kFolders | BDirData::kHidden, {".hidden.png", "sub.png", "x.png"}},
        {"a\\*b", BDirData::kFiles, {"a*b"}},
        {"a?b", BDirData::kFiles, {"a*b", "acb"}},
        {"*", BDirData::kFolders | BDirData::kDots, {".", "..", "sub.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        BDir dir;
        // Surplus slashes after the folder must not disturb the reading.
        dir.Open((scratch.Path() + "///").c_str());
        dir.Data()->SetPattern(c.pattern);
        dir.Data()->SetFlags(c.flags);
        std::vector<std::string> names;
        BString name;
        while (dir.Data()->Read(name))
            names.emplace_back(name.String());
        EXPECT_EQ(names, c.names);
    }
    // The root is the one folder whose final slash has to stay.
    BDir root;
    root.Open("/");
    EXPECT_EQ(root.Data()->FolderPath(), "/");
}

namespace {

// Records every report as "depth name" and answers folders from a table.
struct RecordingTraverser : BDirRefTraverser {
    std::vector<std::string> reports;
    std::string foldersOnly;  // the folder answered with 2

    // The depth is the traverser's own, 0 for entries of the folder the walk began in. A folder
    // named in foldersOnly has its subfolders walked but its files left out; other folders are
    // entered in full.
    int OnRef(const BFSRef& ref, const BString& name, int flags) override
    {
        reports.push_back(std::to_string(Depth()) + " " + name.String() + ((flags & kFolder) ? "/" : ""));
        EXPECT_EQ(ref.Path().substr(ref.Path().rfind('/') + 1), name.String());
        if (flags & kFolder)
            return name == foldersOnly.c_str() ? kEnterFoldersOnly : kEnter;
        return 1;
    }
};

}  // namespace

TEST(BDir, WalksFoldersBeforeFilesInNameOrder)
{
    ScratchFolder scratch;
    WriteFile(scratch / "b.txt");
    WriteFile(scratch / "A.txt");
    WriteFile(scratch / "z/inner.txt");
    WriteFile(scratch / "m/skipped.txt");
    WriteFile(scratch / "m/deeper/kept.txt");
    // The byte 0xff cannot occur in UTF-8.
    WriteFile(scratch / "bad\xff name");
    // The link leads back to the folder being walked, so following it would never end.
    ASSERT_EQ(symlink(scratch.Path().c_str(), (scratch / "loop").c_str()), 0);
    ASSERT_EQ(mkfifo((scratch / "pipe.zavo").c_str(), 0600), 0);
    RecordingTraverser traverser;
    traverser.foldersOnly = "m";
    BDir dir;
    dir.Open(scratch.Path().c_str());
    const long files = dir.RefTraverse(traverser, nullptr, false);
    // "m" suppresses its own "skipped.txt" but not "deeper/kept.txt", because the folders-only
    // answer does not pass down to subfolders.
    EXPECT_EQ(traverser.reports,
              (std::vector<std::string> {"0 m/", "1 deeper/", "2 kept.txt", "0 z/", "1 inner.txt", "0 A.txt",
                                         "0 b.txt", "0 loop"}))
        << "a link is a file and never followed; a name that is not UTF-8 and a pipe are left out alone";
    // The files are kept.txt, inner.txt, A.txt, b.txt and loop; the three folders add nothing.
    EXPECT_EQ(files, 5);
    EXPECT_EQ(traverser.Depth(), 0);
}

TEST(BDir, AnUnreadableFolderReportsNothing)
{
    RecordingTraverser traverser;
    BDir dir;
    dir.Open("/no/such/folder");
    EXPECT_EQ(dir.RefTraverse(traverser, nullptr, false), 0);
    EXPECT_TRUE(traverser.reports.empty());
    // A BDir that was never opened walks like a missing folder and gives 0.
    BDir unopened;
    EXPECT_EQ(unopened.RefTraverse(traverser, nullptr, false), 0);
}

namespace {

// Puts a link to another folder in the place of a folder as it is reported.
struct SwappingTraverser : RecordingTraverser {
    std::string elsewhere;

    int OnRef(const BFSRef& ref, const BString& name, int flags) override
    {
        // The report comes first, while the path still names the folder. The answer still asks to
        // enter, so the walk meets the link after it was told of a folder.
        const int answer = RecordingTraverser::OnRef(ref, name, flags);
        if (name == "sub") {
            EXPECT_EQ(rename(ref.Path().c_str(), (ref.Path() + ".moved").c_str()), 0);
            EXPECT_EQ(symlink(elsewhere.c_str(), ref.Path().c_str()), 0);
        }
        return answer;
    }
};

}  // namespace

TEST(BDir, AFolderThatBecameALinkIsNotWalkedThrough)
{
    ScratchFolder scratch;
    ScratchFolder outside;
    WriteFile(scratch / "top/sub/inside.txt");
    WriteFile(outside / "outside.txt");
    SwappingTraverser traverser;
    traverser.elsewhere = outside.Path();
    BDir dir;
    dir.Open((scratch / "top").c_str());
    // Neither "inside.txt" nor "outside.txt" may turn up: the walk must notice the swap when it
    // enters, not rely on what it saw when listing.
    EXPECT_EQ(dir.RefTraverse(traverser, nullptr, false), 0);
    EXPECT_EQ(traverser.reports, (std::vector<std::string> {"0 sub/"}));
    // The folder given to the walk may itself be a link.
    ASSERT_EQ(symlink((scratch / "top").c_str(), (scratch / "link").c_str()), 0);
    RecordingTraverser throughLink;
    dir.Open((scratch / "link").c_str());
    dir.RefTraverse(throughLink, nullptr, false);
    // The first walk left the real folder as "sub.moved" and a link as "sub", which is now
    // reported as a file.
    EXPECT_EQ(throughLink.reports, (std::vector<std::string> {"0 sub.moved/", "1 inside.txt", "0 sub"}));
}
