#include "librarytestsupport.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "scan", library}),
              "8\t" + library + "/Walk Cycle.zavo\n2\t" + library + "/props\n11\t" + library + "/red.png\n");
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "thumb", library + "/red.png", scratch / "t.png"}), "128x32\t16448\n");
    EXPECT_EQ(RunAndRead({"identify", "-format", "%wx%h", scratch / "t.png"}), "128x32");
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "thumb", library + "/notes.txt", scratch / "u.png"}), "");
    EXPECT_EQ(RunAndRead({ZAVO_LIBRARY_TOOL, "unknown"}), "");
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
