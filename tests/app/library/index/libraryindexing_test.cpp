/*
 * Runs the library indexer on scratch folders and checks the SQLite index it leaves behind. A test
 * lays out files, starts an update thread, waits until updating is idle, and then queries the
 * index file with plain SQL. A trace callback on the database records the statements, which lets
 * tests count how often a folder was examined or act in the middle of a walk. The index folder,
 * the database and the update threads are shared by the whole process, so the fixture sets them up
 * for one test and puts them back afterwards. Modification times are set by hand, because they
 * decide whether a folder is walked again.
 */
#include "bpath.h"
#include "barraystring.h"
#include "kqsqlitedatabase.h"
#include "kqsqlitedatabaseupdatethread.h"
#include "libraryindexprogress.h"
#include "librarytestsupport.h"
#include "zavolibraryindexerthreadfactory.h"
#include "zavosqlitedatabaseagent.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr long kOld = 1600000000;  // modification times fixed, so that re-indexing sees them unchanged

// The index lives in prefs and the indexed files in library, so the index's own files never turn
// up in the walk.
struct IndexingFixture : ::testing::Test {
    ScratchFolder prefs;
    ScratchFolder library;
    // Guards trace, which the callback fills while an update thread runs its statements and the
    // test thread reads or clears.
    std::mutex traceLock;
    std::vector<std::string> trace;

    // Attach comes first because no thread can be made after a ShutDown until it is called. The
    // index folder is set before the trace, so that the trace goes to the database of this test's
    // index.
    void SetUp() override
    {
        KQSQLiteDatabaseUpdateThread::Attach();
        ZavoSQLiteDatabaseAgent::SetIndexFolder(prefs.Path());
        ZavoDatabaseAgent().Database()->SetTrace([this](const std::string& sql) {
            std::lock_guard<std::mutex> hold(traceLock);
            trace.push_back(sql);
        });
    }
    // The wait comes first: the callback holds a pointer to this fixture, so no thread may still
    // be running statements when the trace is removed and the fixture goes away.
    void TearDown() override
    {
        KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
        ZavoDatabaseAgent().Database()->SetTrace(nullptr);
        ZavoSQLiteDatabaseAgent::SetIndexFolder(".");
    }

    // Returns once the walk has finished, so the caller can query the index at once. The ASSERT
    // macros leave only this function when they fail; the calling test goes on. The thread takes
    // over the factory.
    void Index(std::vector<std::string> folders)
    {
        BArrayString list;
        for (const std::string& folder : folders)
            list.Add(BString(folder.c_str()));
        auto* thread = KQSQLiteDatabaseUpdateThread::CreateNewThread(new ZavoLibraryIndexerThreadFactory, &list,
                                                                     ePhase1);
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(KQSQLiteDatabaseUpdateThread::Start(thread));
        KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    }
    // Columns come back joined by "|" with a newline after each row, and NULL prints as nothing: a
    // file's row in label, uri, isDir ends in "|" because its isDir is NULL.
    std::string Rows(const std::string& sql) { return SqliteShell(ZavoSQLiteDatabaseAgent::IndexPath(), sql); }
    // The rows of documents (".zavo") directly in `folder` written since the trace was cleared.
    int ExaminedIn(const std::string& folder)
    {
        std::lock_guard<std::mutex> hold(traceLock);
        // The opening quote and the closing slash tie the match to a URI literal that starts in
        // this folder, so "/A" doesn't match "/AB".
        const std::string prefix = "'file://" + folder + "/";
        return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string& sql) {
            const size_t at = sql.find(prefix);
            if (sql.rfind("INSERT", 0) != 0 || at == std::string::npos)
                return false;
            const std::string name = sql.substr(at + prefix.size(), sql.find('\'', at + 1) - at - prefix.size());
            return name.find('/') == std::string::npos && name.size() > 5 &&
                   name.compare(name.size() - 5, 5, ".zavo") == 0;
        }));
    }
    void ClearTrace()
    {
        std::lock_guard<std::mutex> hold(traceLock);
        trace.clear();
    }
};

}  // namespace

TEST_F(IndexingFixture, WritesRowsForContentOnly)
{
    const std::string root = library.Path();
    for (const char* name : {"Walk Cycle.zavo", "SCENE.ZAVO", "Sky.png", "Walk.png", "Walk.zavo", "notes.txt",
                             "Props/tree.zavostyle", "_LibraryData/Walk.png", "_LibraryData/Custom_Thumbnails/x.png",
                             "O'Brien's/clip.mp4", ".hidden/ignored.txt"})
        WriteFile(root + "/" + name);
    Index({root});
    // Walk.png is absent because it is the thumbnail of Walk.zavo, while Sky.png has no such file
    // beside it and keeps its row. notes.txt and the whole of _LibraryData are left out, and the
    // listed root gets no row of its own. O'Brien's checks that an apostrophe in a path survives
    // the SQL.
    EXPECT_EQ(Rows("SELECT label, uri, isDir FROM resource ORDER BY label COLLATE NOCASE;"),
              ".hidden|file://" + root + "/.hidden|1\n" +
              "clip.mp4|file://" + root + "/O'Brien's/clip.mp4|\n" +
              "O'Brien's|file://" + root + "/O'Brien's|1\n" +
              "Props|file://" + root + "/Props|1\n" +
              "SCENE.ZAVO|file://" + root + "/SCENE.ZAVO|\n" +
              "Sky.png|file://" + root + "/Sky.png|\n" +
              "tree.zavostyle|file://" + root + "/Props/tree.zavostyle|\n" +
              "Walk Cycle.zavo|file://" + root + "/Walk Cycle.zavo|\n" +
              "Walk.zavo|file://" + root + "/Walk.zavo|\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM directory WHERE path LIKE '%_LibraryData%';"), "0\n");
    bool found = false;
    // The return value reports errors and found carries the answer, so both are checked: 0 alone
    // doesn't mean that the folder is known.
    EXPECT_EQ(ZavoDatabaseAgent().HasDirectory((root + "/O'Brien's").c_str(), found), 0);
    EXPECT_TRUE(found);
    EXPECT_GT(ZavoDatabaseAgent().DirectoryLastValidated(root.c_str()), 0);
    EXPECT_EQ(LibraryIndexProgress::Current().fRunningRequests, 0);
}

TEST_F(IndexingFixture, UnchangedFoldersAreSkippedAndOneNewFileExaminesOneFolder)
{
    const std::string root = library.Path();
    WriteFile(root + "/A/B/one.zavo", "x", kOld);
    WriteFile(root + "/A/two.zavo", "x", kOld);
    WriteFile(root + "/top.zavo", "x", kOld);
    // Creating an entry updates its parent folder's time, so the folders are stamped after the
    // last file is written.
    SetModified(root + "/A/B", kOld);
    SetModified(root + "/A", kOld);
    Index({root});
    // Three files and the folders A and A/B make five; the root isn't counted.
    EXPECT_EQ(Rows("SELECT count(*) FROM resource;"), "5\n");
    EXPECT_EQ(Rows("SELECT dateModified_Phase1, dateModified_Phase2 FROM directory WHERE path='" + root + "/A/B';"),
              std::to_string(kOld) + "|" + std::to_string(kOld) + "\n");

    ClearTrace();
    Index({root});
    EXPECT_EQ(ExaminedIn(root), 2) << "the listed folder's own file, in both phases";
    EXPECT_EQ(ExaminedIn(root + "/A"), 0);
    EXPECT_EQ(ExaminedIn(root + "/A/B"), 0);

    WriteFile(root + "/A/B/new.zavo", "x", kOld);
    // The new file changes the time of A/B but not that of A. The walk therefore has to go down
    // through an unchanged folder to find a changed one.
    SetModified(root + "/A/B", kOld + 10);
    ClearTrace();
    Index({root});
    EXPECT_EQ(ExaminedIn(root + "/A"), 0);
    EXPECT_EQ(ExaminedIn(root + "/A/B"), 4) << "two files, in both phases";
    EXPECT_EQ(Rows("SELECT label FROM resource WHERE uri LIKE '%/A/B/%' ORDER BY label;"), "new.zavo\none.zavo\n");
}

TEST_F(IndexingFixture, AFolderWhoseRowsWereNotWrittenIsExaminedAgain)
{
    const std::string root = library.Path();
    WriteFile(root + "/A/kept.zavo", "x", kOld);
    WriteFile(root + "/B/refused.zavo", "x", kOld);
    SetModified(root + "/A", kOld);
    SetModified(root + "/B", kOld);
    // Stands in for a disk that fills up: the index refuses one file's row.
    Rows("CREATE TRIGGER refuse BEFORE INSERT ON resource WHEN NEW.label = 'refused.zavo' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The trigger is already in place for this first walk, which works because the index has its
    // tables before anything is indexed. It aborts only the insert of refused.zavo, so A's rows
    // are written as usual.
    Index({root});
    // IS NOT 1 also keeps rows whose isDir is NULL, as it is for files; with <> 1 they would drop
    // out.
    EXPECT_EQ(Rows("SELECT label FROM resource WHERE isDir IS NOT 1 ORDER BY label;"), "kept.zavo\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM directory WHERE path='" + root + "/B' AND dateModified_Phase1=" +
                   std::to_string(kOld) + ";"),
              "0\n")
        << "a folder whose rows were not all written does not count as seen";

    Rows("DROP TRIGGER refuse;");
    // B still has the time kOld, so only the missing stored time can send the walk into it again.
    Index({root});
    EXPECT_EQ(Rows("SELECT label FROM resource WHERE isDir IS NOT 1 ORDER BY label;"), "kept.zavo\nrefused.zavo\n");
}

TEST_F(IndexingFixture, AFolderGoneWhileTheWalkEntersItIsExaminedWhenItComesBack)
{
    const std::string root = library.Path();
    const std::string moved = root + "/Moved";
    // Within the same root a rename is a single step, and it leaves the folder's contents
    // untouched.
    const std::string away = root + "/.away";
    WriteFile(moved + "/kept.zavo", "x", kOld);
    MakeFolder(root + "/Next");
    SetModified(moved, kOld);
    // The folder goes when the walk asks for its stored time, just before listing
    // it, and comes back when the walk reaches the next folder: in both phases.
    ZavoDatabaseAgent().Database()->SetTrace([&](const std::string& sql) {
        // This callback replaces the fixture's recording one and holds references to the local
        // paths, so it is removed before they go out of scope.
        if (sql.find("SELECT") != 0)
            return;
        // The quotes on both sides match the folder's path as a whole literal, so a statement
        // about a file inside it moves nothing. The result of rename is ignored because a repeated
        // statement finds the folder already moved.
        if (sql.find("'" + moved + "'") != std::string::npos)
            (void)rename(moved.c_str(), away.c_str());
        else if (sql.find("'" + root + "/Next'") != std::string::npos)
            (void)rename(away.c_str(), moved.c_str());
    });
    Index({root});
    ZavoDatabaseAgent().Database()->SetTrace(nullptr);
    // Without the folder back in place, the second walk would prove nothing.
    ASSERT_EQ(access((moved + "/kept.zavo").c_str(), F_OK), 0);
    // Sets the time to kOld again, so that a changed time can't be the reason why the next walk
    // looks inside.
    SetModified(moved, kOld);
    EXPECT_EQ(Rows("SELECT count(*) FROM resource WHERE label = 'kept.zavo';"), "0\n");

    Index({root});
    EXPECT_EQ(Rows("SELECT count(*) FROM resource WHERE label = 'kept.zavo';"), "1\n")
        << "a folder that could not be listed does not count as seen";
}

TEST_F(IndexingFixture, AFolderStampedWithTimeZeroIsIndexed)
{
    const std::string root = library.Path();
    const std::string epoch = root + "/Epoch";
    WriteFile(epoch + "/first.zavo");
    // Zero is a real time here, the start of 1970, and must not be taken for a folder that has no
    // stored time or one that hasn't changed.
    const timespec zero[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, epoch.c_str(), zero, 0), 0);
    Index({root});
    EXPECT_EQ(Rows("SELECT label FROM resource WHERE uri LIKE '%/Epoch/%';"), "first.zavo\n");

    WriteFile(epoch + "/second.zavo");
    // Writing the second file updated the folder's time, so it is set back to zero. The time is
    // then the same in both walks, and the new file must be found all the same.
    ASSERT_EQ(utimensat(AT_FDCWD, epoch.c_str(), zero, 0), 0);
    Index({root});
    EXPECT_EQ(Rows("SELECT label FROM resource WHERE uri LIKE '%/Epoch/%' ORDER BY label;"),
              "first.zavo\nsecond.zavo\n");
}

// Times are whole seconds: a folder changed again within the second it was
// listed in keeps its time. A time not yet past stands for that second here.
TEST_F(IndexingFixture, AFolderChangedWithinTheSecondItWasListedInIsExaminedAgain)
{
    const std::string root = library.Path();
    const std::string busy = root + "/Busy";
    WriteFile(busy + "/first.zavo");
    // About 28 hours ahead, so the second can't pass while the test runs.
    const time_t second = time(nullptr) + 100000;
    const timespec early[2] = {{second, 100}, {second, 100}};
    ASSERT_EQ(utimensat(AT_FDCWD, busy.c_str(), early, 0), 0);
    Index({root});
    EXPECT_EQ(Rows("SELECT label FROM resource WHERE uri LIKE '%/Busy/%';"), "first.zavo\n");

    WriteFile(busy + "/second.zavo");
    // Only the nanoseconds differ, 900 against 100. In whole seconds both stamps are equal, so
    // comparing times alone would miss second.zavo.
    const timespec late[2] = {{second, 900}, {second, 900}};
    ASSERT_EQ(utimensat(AT_FDCWD, busy.c_str(), late, 0), 0);
    Index({root});
    EXPECT_EQ(Rows("SELECT label FROM resource WHERE uri LIKE '%/Busy/%' ORDER BY label;"),
              "first.zavo\nsecond.zavo\n");
}

TEST_F(IndexingFixture, AnIndexThatCannotBeReadIsSetAsideAndBuiltAnew)
{
    ZavoDatabaseAgent().Database()->SetTrace(nullptr);  // the fixture's index is left behind
    WriteFile(library / "a.zavo");
    ScratchFolder made;
    const std::string whole = made / "whole.db";
    // The 5000-character value makes the file longer than the 3000 bytes kept in the second case.
    // Those bytes include SQLite's header, so the cut file still starts like a database, while the
    // first case doesn't even do that.
    SqliteShell(whole, "CREATE TABLE t(x TEXT); INSERT INTO t VALUES ('" + std::string(5000, 'x') + "');");
    std::ifstream wholeFile(whole, std::ios::binary);
    const std::string wholeBytes((std::istreambuf_iterator<char>(wholeFile)), std::istreambuf_iterator<char>());
    ASSERT_GT(wholeBytes.size(), 3000u);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {{"not a database", std::string(3000, 'z')}, {"cut short", wholeBytes.substr(0, 3000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that a .damaged file from the case before can't satisfy
        // the check.
        ScratchFolder cache;
        // IndexPath follows the index folder, so the folder is switched before the bad file is
        // written there.
        ZavoSQLiteDatabaseAgent::SetIndexFolder(cache.Path());
        WriteFile(ZavoSQLiteDatabaseAgent::IndexPath(), c.bytes);
        Index({library.Path()});
        EXPECT_EQ(Rows("SELECT label FROM resource WHERE isDir IS NOT 1;"), "a.zavo\n");
        std::ifstream kept(ZavoSQLiteDatabaseAgent::IndexPath() + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), c.bytes)
            << "the damaged index is kept as it was";
        // Points the index back at prefs while cache still exists; cache ends with this pass of
        // the loop.
        ZavoSQLiteDatabaseAgent::SetIndexFolder(prefs.Path());
    }
    // A view or an index under a table's name keeps the table from being made,
    // and a table of another layout lacks the columns written: every write
    // would fail, and every search find nothing new.
    const std::pair<const char*, const char*> foreign[] = {
        {"view", "CREATE TABLE files(label TEXT, uri TEXT); CREATE VIEW resource AS SELECT * FROM files;"},
        {"index", "CREATE TABLE files(path TEXT); CREATE INDEX Directory ON files(path);"},
        {"table", "CREATE TABLE files(path TEXT); CREATE TABLE resource(id INTEGER PRIMARY KEY, uri TEXT);"}};
    // SQLite keeps tables, views and indexes in one set of names and ignores case in them, so an
    // index called Directory stands in the way of the table directory.
    for (const auto& [kind, sql] : foreign) {
        SCOPED_TRACE(kind);
        ScratchFolder cache;
        ZavoSQLiteDatabaseAgent::SetIndexFolder(cache.Path());
        SqliteShell(ZavoSQLiteDatabaseAgent::IndexPath(), sql);
        Index({library.Path()});
        EXPECT_EQ(Rows("SELECT label FROM resource WHERE isDir IS NOT 1;"), "a.zavo\n");
        // Each schema holds one object besides files, so the answer is a single line with its
        // type, and it shows that the file set aside is the foreign one.
        EXPECT_EQ(SqliteShell(ZavoSQLiteDatabaseAgent::IndexPath() + ".damaged",
                              "SELECT type FROM sqlite_master WHERE name <> 'files';"),
                  std::string(kind) + "\n")
            << "the foreign index is kept as it was";
        ZavoSQLiteDatabaseAgent::SetIndexFolder(prefs.Path());
    }
    // Something other than a file in the index's place: a pipe would fail every
    // read, a folder every open, and the library would never find anything.
    struct Taken {
        const char* name;
        const char* place;  // after the index's name
        // Puts the obstacle at the given path and returns 0 on success, as mkdir, mkfifo and
        // symlink do. The lambdas capture nothing, so they convert to a plain function pointer.
        int (*make)(const char* path);
        mode_t kind;
    };
    const Taken taken[] = {{"a folder", "", [](const char* path) { return mkdir(path, 0700); }, S_IFDIR},
                           {"a pipe", "", [](const char* path) { return mkfifo(path, 0600); }, S_IFIFO},
                           {"a link into a missing folder", "",
                            [](const char* path) { return symlink("/nonexistent-zavo-folder/index.db", path); },
                            S_IFLNK},
                           {"a link to itself", "", [](const char* path) { return symlink(path, path); }, S_IFLNK},
                           {"a folder in the journal's place of an index kept with one", "-wal",
                            [](const char* path) {
                                // The path handed in ends in "-wal"; dropping those 4 characters
                                // gives the path of the index itself.
                                const std::string index = std::string(path).substr(0, std::strlen(path) - 4);
                                // WAL mode is stored in the database file, so a later connection
                                // will want its journal at this name. SQLite removes the journal
                                // when the last connection closes, which frees the name for mkdir.
                                SqliteShell(index, "PRAGMA journal_mode=WAL; CREATE TABLE earlier(x);");
                                return mkdir(path, 0700);
                            },
                            S_IFDIR}};
    for (const Taken& t : taken) {
        SCOPED_TRACE(t.name);
        ScratchFolder cache;
        ZavoSQLiteDatabaseAgent::SetIndexFolder(cache.Path());
        ASSERT_EQ(t.make((ZavoSQLiteDatabaseAgent::IndexPath() + t.place).c_str()), 0);
        Index({library.Path()});
        EXPECT_EQ(Rows("SELECT label FROM resource WHERE isDir IS NOT 1;"), "a.zavo\n");
        struct stat kept;
        // lstat looks at the link itself; stat would follow it and fail, as neither link leads
        // anywhere. The suffix goes after ".damaged", so a journal set aside still matches the
        // name of its index.
        ASSERT_EQ(lstat((ZavoSQLiteDatabaseAgent::IndexPath() + ".damaged" + t.place).c_str(), &kept), 0);
        EXPECT_EQ(kept.st_mode & S_IFMT, t.kind) << "what stood in the index's place is kept";
        ZavoSQLiteDatabaseAgent::SetIndexFolder(prefs.Path());
    }
    // A table's pages damaged behind a readable schema show only when read.
    const std::string schema = Rows("SELECT sql FROM sqlite_master WHERE name='resource';");
    // Builds an index with the real table layout, so that nothing looks wrong until rows are read.
    // The page size is fixed before the first table is made, which puts the second page at byte
    // 4096. Filling that page with 0xff leaves no valid page type there, and the schema on the
    // first page stays readable.
    const auto makeDamaged = [&schema](const std::string& folder) {
        ZavoSQLiteDatabaseAgent::SetIndexFolder(folder);
        SqliteShell(ZavoSQLiteDatabaseAgent::IndexPath(),
                    "PRAGMA page_size=4096; " + schema + "; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                    "FROM n WHERE i < 300) INSERT INTO resource(label, uri) SELECT 'row' || i, 'file:///' || i FROM n;");
        std::fstream file(ZavoSQLiteDatabaseAgent::IndexPath(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);  // the second page: the resource table's root, the first table made
        file << std::string(4096, '\xff');
    };
    KQSQLiteDatabaseAgent::SearchTerms terms;
    terms.Append(BString("row"));
    KQSQLiteDatabaseAgent::SearchResults found;
    ScratchFolder cache;
    makeDamaged(cache.Path());
    // The search is what meets the damage, and it reports an error instead of an empty result. The
    // walk that follows then works on a new index.
    EXPECT_NE(ZavoDatabaseAgent().Search(terms, nullptr, nullptr, found, 10, 0), 0);
    Index({library.Path()});
    EXPECT_EQ(Rows("SELECT label FROM resource WHERE isDir IS NOT 1;"), "a.zavo\n");
    struct stat kept;
    EXPECT_EQ(lstat((ZavoSQLiteDatabaseAgent::IndexPath() + ".damaged").c_str(), &kept), 0);
    // Where the file cannot be moved aside, the one connection stays in use.
    ScratchFolder blocked;
    makeDamaged(blocked.Path());
    ASSERT_EQ(mkdir((ZavoSQLiteDatabaseAgent::IndexPath() + ".damaged").c_str(), 0700), 0);
    // A file can't be renamed over a folder, and a folder with something in it can't be removed by
    // rmdir, so the name stays taken.
    WriteFile(ZavoSQLiteDatabaseAgent::IndexPath() + ".damaged/earlier");
    // Fetched before the failing search, so that the comparison below shows whether the database
    // was swapped for another one.
    KQSQLiteDatabase* damaged = ZavoDatabaseAgent().Database();
    EXPECT_NE(ZavoDatabaseAgent().Search(terms, nullptr, nullptr, found, 10, 0), 0);
    EXPECT_EQ(ZavoDatabaseAgent().Database(), damaged);
    ZavoSQLiteDatabaseAgent::SetIndexFolder(prefs.Path());
}

TEST_F(IndexingFixture, UpdatingStopsAtShutdownAndResumesAfterAttach)
{
    const std::string root = library.Path();
    WriteFile(root + "/a.zavo");
    auto* stale = KQSQLiteDatabaseUpdateThread::CreateNewThread(new ZavoLibraryIndexerThreadFactory,
                                                                BPath(root.c_str()));
    ASSERT_NE(stale, nullptr);
    KQSQLiteDatabaseUpdateThread::ShutDown();
    ZavoLibraryIndexerThreadFactory refused;  // stays the caller's when no thread is made
    EXPECT_EQ(KQSQLiteDatabaseUpdateThread::CreateNewThread(&refused, BPath(root.c_str())), nullptr);
    KQSQLiteDatabaseUpdateThread::Attach();
    // Start still accepts the thread, and it ends without writing anything: attaching again
    // doesn't revive what was stopped by the ShutDown before it.
    ASSERT_TRUE(KQSQLiteDatabaseUpdateThread::Start(stale));
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    EXPECT_EQ(Rows("SELECT count(*) FROM resource;"), "0\n") << "a thread of the earlier attachment stays stopped";

    Index({root});
    EXPECT_EQ(Rows("SELECT count(*) FROM resource;"), "1\n") << "updating runs again after the view came back";
}

TEST_F(IndexingFixture, AnEmptyPathMakesAThreadThatDoesNothing)
{
    auto* thread = KQSQLiteDatabaseUpdateThread::CreateNewThread(new ZavoLibraryIndexerThreadFactory, BPath(""));
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->Folders().Count(), 0u);
    ASSERT_TRUE(KQSQLiteDatabaseUpdateThread::Start(thread));
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    // A thread with nothing to do must still finish and be counted off, or waiting for idle would
    // never end.
    EXPECT_EQ(KQSQLiteDatabaseUpdateThread::LiveThreadCount(), 0u);
}

TEST_F(IndexingFixture, SearchesRunBesideIndexing)
{
    const std::string root = library.Path();
    for (int folder = 0; folder < 20; ++folder) {
        for (int file = 0; file < 30; ++file)
            WriteFile(root + "/f" + std::to_string(folder) + "/tree" + std::to_string(file) + ".zavo");
    }
    std::vector<std::string> roots;
    // One thread gets the even folders and the other the odd ones, 10 each, so no folder is
    // indexed by both.
    for (int half = 0; half < 2; ++half) {
        BArrayString list;
        for (int folder = half; folder < 20; folder += 2)
            list.Add(BString((root + "/f" + std::to_string(folder)).c_str()));
        auto* thread = KQSQLiteDatabaseUpdateThread::CreateNewThread(new ZavoLibraryIndexerThreadFactory, &list,
                                                                     ePhase1);
        ASSERT_TRUE(KQSQLiteDatabaseUpdateThread::Start(thread));
    }
    std::atomic<bool> indexing {true};
    size_t lastCount = 0;
    std::thread searcher([&] {
        while (indexing.load()) {
            KQSQLiteDatabaseAgent::SearchTerms terms;
            terms.Append(BString("tree"));
            KQSQLiteDatabaseAgent::SearchResults results;
            // The return value isn't checked, since the index is still being filled; the point is
            // that searches and writes can go on together.
            ZavoDatabaseAgent().Search(terms, nullptr, nullptr, results, 500, 0);
            lastCount = results.Count();
        }
    });
    KQSQLiteDatabaseUpdateThread::WaitUntilIdle();
    // The flag is cleared before the join, or the searcher would loop forever. lastCount is a
    // plain variable and may be read only after the join.
    indexing.store(false);
    searcher.join();
    EXPECT_LE(lastCount, 500u);
    // 20 folders with 30 files each make 600. The folders have no rows because they are the listed
    // ones, and the search stops at its limit of 500 although all 600 names match.
    EXPECT_EQ(Rows("SELECT count(*) FROM resource;"), "600\n");
}

TEST_F(IndexingFixture, ATreeAsDeepAsPathsAllowIsWalkedToItsBottom)
{
    // Nearly the longest path the system opens, one short folder name per level:
    // the walk recurses once per level on the update thread's own stack.
    std::string deepest = library.Path();
    // Each level adds 2 characters. With a PATH_MAX of 4096 the loop ends at 4080 or 4081, so
    // "/a.zavo" with its 7 characters and the closing null still fit.
    while (deepest.size() + 16 < PATH_MAX) {
        deepest += "/d";
        ASSERT_EQ(mkdir(deepest.c_str(), 0700), 0) << deepest.size();
    }
    WriteFile(deepest + "/a.zavo");
    Index({library.Path()});
    EXPECT_EQ(Rows("SELECT count(*) FROM resource WHERE uri = 'file://" + deepest + "/a.zavo';"), "1\n");
}

TEST_F(IndexingFixture, LinksAreIndexedOnlyWhenTheyLeadToAFile)
{
    const std::string root = library.Path();
    WriteFile(root + "/Real/Walk.zavo");
    ASSERT_EQ(mkfifo((root + "/pipe.mp3").c_str(), 0600), 0);
    // The targets are relative and resolve from the root, where the links stand. Gone.png and
    // Folder Link.png carry an extension that is indexed elsewhere, so it is the target that keeps
    // them out.
    for (const auto& [name, target] : std::vector<std::pair<std::string, std::string>> {
             {"Walk Link.zavo", "Real/Walk.zavo"},
             {"Gone.png", "nowhere.png"},
             {"Pipe Link.mp3", "pipe.mp3"},
             {"Folder Link.png", "Real"}})
        ASSERT_EQ(symlink(target.c_str(), (root + "/" + name).c_str()), 0) << name;
    Index({root});
    // Walk.zavo appears once, so the walk didn't enter Real a second time through Folder Link.png.
    // The pipe itself gets no row either.
    EXPECT_EQ(Rows("SELECT label FROM resource WHERE isDir IS NULL ORDER BY label;"), "Walk Link.zavo\nWalk.zavo\n");
}
