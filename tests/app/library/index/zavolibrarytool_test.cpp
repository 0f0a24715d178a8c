#include "librarytestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>

// The tool's interface stays as it is: scripts and benchmarks call it.
TEST(ZavoLibraryTool, IndexesSearchesScansAndMakesThumbnails)
{
    ScratchFolder scratch;
    const std::string library = scratch / "lib";
    WriteFile(library + "/Walk Cycle.zavo");
    WriteFile(library + "/props/O'Brien tree.zavostyle");
    WriteFile(library + "/notes.txt");
    RunAndRead({"convert", "-size", "400x100", "xc:red", library + "/red.png"});
    const std::string db = scratch / "index";
    MakeFolder(db);

    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "--db", db, "index", library}), "");
    EXPECT_EQ(SqliteShell(db + "/LibraryIndex_1.db", "SELECT label FROM resource ORDER BY label COLLATE NOCASE;"),
              "O'Brien tree.zavostyle\nprops\nred.png\nWalk Cycle.zavo\n");
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "--db", db, "search", "tree", "cycle"}),
              "O'Brien tree.zavostyle\tfile://" + library + "/props/O'Brien tree.zavostyle\n" +
                  "Walk Cycle.zavo\tfile://" + library + "/Walk Cycle.zavo\n");
    const std::string traced = RunAndRead({ZAVO_LIBRARY_TOOL, "--db", db, "--sql", "search", "o'brien"});
    EXPECT_NE(traced.find("WHERE (label LIKE '%o''brien%')  ORDER BY label  COLLATE NOCASE LIMIT 500 OFFSET 0;\n"),
              std::string::npos)
        << traced;
    // A thousand words and more search as one query; one SQLite refuses fails the command.
    std::vector<std::string> many {ZAVO_LIBRARY_TOOL, "--db", db, "search"};
    for (int i = 0; i < 3000; ++i)
        many.push_back("nothing" + std::to_string(i));
    many.push_back("cycle");
    EXPECT_EQ(RunAndRead(many), "Walk Cycle.zavo\tfile://" + library + "/Walk Cycle.zavo\n");
    EXPECT_EQ(RunAndRead({"sh", "-c", "\"$@\" 2>&1; echo status $?", "sh", ZAVO_LIBRARY_TOOL, "--db", db, "search",
                          std::string(60000, 'w')}),
              "The index could not be searched.\nstatus 1\n");
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "scan", library}),
              "8\t" + library + "/Walk Cycle.zavo\n2\t" + library + "/props\n11\t" + library + "/red.png\n");
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "thumb", library + "/red.png", scratch / "t.png"}), "128x32\t16448\n");
    EXPECT_EQ(RunAndRead({"identify", "-format", "%wx%h", scratch / "t.png"}), "128x32");
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "thumb", library + "/notes.txt", scratch / "u.png"}), "");
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "unknown"}), "");
}

// An index the disk cannot hold, and a root that is no folder, end the command
// with status 1 and say so, instead of reporting success over a missing index.
TEST(ZavoLibraryTool, IndexingThatCannotBeWrittenAndFoldersThatAreNoneFail)
{
    ScratchFolder scratch;
    const std::string library = scratch / "lib";
    for (int i = 0; i < 400; ++i)
        WriteFile(library + "/" + std::string(100, 'n') + std::to_string(i) + ".zavo");
    const std::string db = scratch / "index";
    MakeFolder(db);
    ASSERT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "--db", db, "search", "x"}), "");  // makes the empty index
    struct stat status;
    ASSERT_EQ(stat((db + "/LibraryIndex_1.db").c_str(), &status), 0);
    // The file-size limit lets the index grow by a few pages only.
    const std::string blocks = std::to_string((status.st_size + 8192) / 512);
    // Only the tool's own messages: the progress lines come as the timing falls.
    const std::string errors = scratch / "errors";
    const auto run = [&](const std::vector<std::string>& command) {
        std::vector<std::string> shell {"sh", "-c",
                                        "ulimit -f " + command[0] + "; \"$@\" 2>'" + errors +
                                            "'; s=$?; grep '^zavo-librarytool:' '" + errors + "'; echo status $s",
                                        "sh"};
        shell.insert(shell.end(), command.begin() + 1, command.end());
        return RunAndRead(shell);
    };
    EXPECT_EQ(run({blocks, ZAVO_LIBRARY_TOOL, "--db", db, "index", library}),
              "zavo-librarytool: cannot write " + db + "/LibraryIndex_1.db in full\nstatus 1\n");
    EXPECT_EQ(run({"unlimited", ZAVO_LIBRARY_TOOL, "--db", db, "index", library}), "status 0\n");
    EXPECT_EQ(SqliteShell(db + "/LibraryIndex_1.db", "SELECT count(*) FROM resource;"), "400\n");
    EXPECT_EQ(run({"unlimited", ZAVO_LIBRARY_TOOL, "--db", db, "index", scratch / "missing"}),
              "zavo-librarytool: cannot index " + (scratch / "missing") + ": no folder\nstatus 1\n");
    ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(run({"unlimited", ZAVO_LIBRARY_TOOL, "scan", scratch / "pipe"}),
              "zavo-librarytool: cannot list " + (scratch / "pipe") + ": no folder\nstatus 1\n");
}

// Short of memory for the scanner's thread, a scan fails instead of waiting for
// a listing nothing makes. The ceilings step down through the range where the
// libraries still load but the thread's stack no longer fits, wherever it lies.
TEST(ZavoLibraryTool, AScanWithoutRoomForItsThreadFailsInsteadOfWaiting)
{
    ScratchFolder scratch;
    WriteFile(scratch / "lib/a.zavo");
    std::string hung;
    for (int kilobytes = 200000; kilobytes >= 30000; kilobytes -= 1000) {
        const std::string status = RunAndRead({"sh", "-c", "(ulimit -v $0; exec \"$@\") >/dev/null 2>&1; echo $?",
                                               std::to_string(kilobytes), "timeout", "20", ZAVO_LIBRARY_TOOL, "scan",
                                               scratch / "lib"});
        if (status == "124\n")
            hung += " " + std::to_string(kilobytes);
    }
    EXPECT_EQ(hung, "") << "the scan waited for good under these ceilings (KiB)";
}

// A FIFO opened for reading waits for a writer for ever: it has no thumbnail.
TEST(ZavoLibraryTool, AFifoGetsNoThumbnail)
{
    ScratchFolder scratch;
    for (const char* name : {"pipe.zavo", "pipe.png"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(mkfifo((scratch / name).c_str(), 0600), 0);
        EXPECT_EQ(RunAndRead({"timeout", "30", ZAVO_LIBRARY_TOOL, "thumb", scratch / name, scratch / "t.png"}), "");
        EXPECT_FALSE(std::ifstream(scratch / "t.png").good());
    }
}

// A bare project keeps the picture saved with it as its top-level "thumbnail";
// the shipped sample has one, which the library shows at most 128 pixels on its
// longer side with the shape ImageMagick gives the decoded picture (within the
// rounding of the shorter side). A
// "thumbnail" deeper in a project is no picture of the project.
TEST(ZavoLibraryTool, ABareProjectShowsThePictureSavedWithIt)
{
    ScratchFolder scratch;
    const std::string sample = std::string(ZAVO_SOURCE_DIR) + "/resources/samples/sample.zavoproj";
    const std::string decode = "import base64, json, sys\n"
                               "d = json.load(open(sys.argv[1]))\n"
                               "open(sys.argv[2], 'wb').write(base64.b64decode(d['thumbnail']))\n"
                               "d['project_data']['thumbnail'] = d.pop('thumbnail')\n"
                               "json.dump(d, open(sys.argv[3], 'w'))\n";
    RunAndRead({"python3", "-c", decode, sample, scratch / "saved.jpg", scratch / "nested.zavoproj"});
    int expectedWidth = 0, expectedHeight = 0;
    ASSERT_EQ(std::sscanf(RunAndRead({"convert", scratch / "saved.jpg", "-resize", "128x128", "-format", "%wx%h",
                                      "info:"}).c_str(),
                          "%dx%d", &expectedWidth, &expectedHeight),
              2);
    ASSERT_NE(RunAndRead({ZAVO_LIBRARY_TOOL, "thumb", sample, scratch / "t.png"}), "");
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(RunAndRead({"identify", "-format", "%wx%h", scratch / "t.png"}).c_str(), "%dx%d", &width,
                          &height),
              2);
    EXPECT_EQ(std::max(width, height), 128);
    EXPECT_LE(std::abs(width - expectedWidth) + std::abs(height - expectedHeight), 1)
        << width << "x" << height << " against " << expectedWidth << "x" << expectedHeight;
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "thumb", scratch / "nested.zavoproj", scratch / "u.png"}), "");
}
