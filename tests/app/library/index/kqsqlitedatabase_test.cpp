/*
 * Exercises the SQLite layer of the library index: table layout, batched writes, bound values,
 * folder rows, threads sharing the queue, a full disk and stopping a long query. Statements go in
 * through the fixture's database or the agent on top of it. BatchExec holds a statement back until
 * the batch is run, while Exec runs it at once. The outcome is mostly read back with Rows, which
 * is given the path of the file and not the fixture's connection, so it shows what has been
 * committed. A test that queues rows therefore has to run the batch before it can expect to see
 * them there.
 */
#include "indexfixture.h"
#include "kqsqlitedatabase.h"
#include "kqsqlitedatabaseagent.h"
#include "librarytestsupport.h"
#include "zavosqlitedatabaseagent.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Agent = KQSQLiteDatabaseAgent;

namespace {

struct DatabaseFixture : IndexFixture {
    void SetUp() override
    {
        IndexFixture::SetUp();
        // Tracing starts after the tables are made, so the trace holds the statements of the test
        // and none of the setup.
        Trace();
    }

    KQSQLiteStatement InsertStatement(const char* label, const char* uri)
    {
        // Text adds a value and Sql adds SQL as it stands, so a label with quotes in it needs no
        // escaping here.
        KQSQLiteStatement statement("INSERT INTO resource (label, uri) VALUES (");
        statement.Text(label).Sql(", ").Text(uri).Sql(");");
        return statement;
    }
};

Agent::FieldValuePairs Pairs(std::initializer_list<std::pair<const char*, Agent::Value>> list)
{
    // The pairs keep the order of the list, which is the column order of the INSERT the agent
    // builds from them: label first, then uri, in the traced statement further down.
    Agent::FieldValuePairs pairs;
    for (const auto& [field, value] : list)
        pairs.Append({BString(field), value});
    return pairs;
}

}  // namespace

TEST_F(DatabaseFixture, MakesTheSixTablesAndLeavesOtherVersionsAlone)
{
    EXPECT_EQ(Rows("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name;"),
              "assets\ndirectory\nrelations\nresource\nsearchHistory\ntag\n");
    EXPECT_EQ(Rows("SELECT group_concat(name, ',') FROM pragma_table_info('resource');"),
              "id,uti,label,uri,thumbnail,description,library_item_url,user_comments,framerate,dateAdded,"
              "dateValidated,dateLastUsed,useCount,creator,isDir,type,title,contributor,rights,rightsholder,"
              "created,hasVersion,audience,instructionalMethod,subject,requires\n");
    EXPECT_EQ(Rows("SELECT sql FROM sqlite_master WHERE name='directory';"),
              "CREATE TABLE directory(id INTEGER PRIMARY KEY, path TEXT UNIQUE, dateModified_Phase1 INT, "
              "dateModified_Phase2 INT, dateValidated INT)\n");

    ScratchFolder prefs;
    const std::string old = prefs / "LibraryIndex_0.db";
    // The old file holds plain text and no database, so reading the same text back at the end
    // shows that it was neither opened for writing nor replaced.
    WriteFile(old, "an index of the earlier version");
    // The folder is set before the process's agent is asked for, so that the agent makes its index
    // beside the old file and not in the folder used until then.
    ZavoSQLiteDatabaseAgent::SetIndexFolder(prefs.Path());
    ZavoSQLiteDatabaseAgent process = ZavoDatabaseAgent();
    EXPECT_EQ(ZavoSQLiteDatabaseAgent::IndexPath(), prefs / "LibraryIndex_1.db");
    bool found = false;
    EXPECT_EQ(process.HasTable("assets", found), SQLITE_OK);
    EXPECT_TRUE(found);
    std::ifstream kept(old);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an index of the earlier version");
    // The index folder is a static setting that outlives this test, so it is put back for the
    // tests that run after it in the same process.
    ZavoSQLiteDatabaseAgent::SetIndexFolder(".");
}

TEST_F(DatabaseFixture, KeepsATableOfAnotherLayout)
{
    ScratchFolder other;
    KQSQLiteDatabase custom(other / "x.db");
    // This table has two columns where the usual one has 26. Counting two afterwards shows that
    // the table was neither made anew nor given the missing columns.
    ASSERT_EQ(custom.Exec(KQSQLiteStatement("CREATE TABLE resource(id INTEGER PRIMARY KEY, uri TEXT);")), SQLITE_OK);
    ZavoSQLiteDatabaseAgent(&custom).CreateAllTablesIfNeeded();
    EXPECT_EQ(SqliteShell(other / "x.db", "SELECT count(*) FROM pragma_table_info('resource');"), "2\n");
}

TEST_F(DatabaseFixture, TheHundredthStatementCommitsTheBatch)
{
    // With 99 statements queued nothing has reached the file, so the other reader counts 0 rows.
    // The hundredth brings the count to 100, which runs and commits the whole batch and empties
    // the queue. Statement 101 then starts a new batch, which stays pending until it is run
    // explicitly.
    for (int i = 0; i < 99; ++i)
        database.BatchExec(InsertStatement("n", ("file:///" + std::to_string(i)).c_str()));
    EXPECT_EQ(database.PendingCount(), 99u);
    EXPECT_EQ(Rows("SELECT count(*) FROM resource;"), "0\n");
    database.BatchExec(InsertStatement("n", "file:///99"));
    EXPECT_EQ(database.PendingCount(), 0u);
    EXPECT_EQ(Rows("SELECT count(*) FROM resource;"), "100\n");
    database.BatchExec(InsertStatement("n", "file:///100"));
    EXPECT_EQ(database.PendingCount(), 1u);
    EXPECT_EQ(database.ExecPendingBatch(), 0);
    EXPECT_EQ(Rows("SELECT count(*) FROM resource;"), "101\n");
}

TEST_F(DatabaseFixture, AnEmptyRunReturnsZeroAndReleasesTheQueue)
{
    EXPECT_EQ(database.ExecPendingBatch(), 0);
    database.BatchExec(InsertStatement("mine", "file:///mine"));
    EXPECT_EQ(database.ExecPendingBatch(), 0);
    // The queue belongs to the thread that filled it until that thread runs the batch. Were it
    // still held after the runs above, this thread would wait in BatchExec and join would not
    // return, so a mistake here shows as a hang and not as a failed check.
    std::thread other([this] {
        database.BatchExec(InsertStatement("theirs", "file:///theirs"));
        database.ExecPendingBatch();
    });
    other.join();
    EXPECT_EQ(Rows("SELECT label FROM resource ORDER BY label;"), "mine\ntheirs\n");
}

TEST_F(DatabaseFixture, AFailingStatementLeavesTheOthersCommittedAndLaterBatchesWorking)
{
    database.BatchExec(InsertStatement("first", "file:///a"));
    // This row repeats the uri of the first one and breaks the unique constraint. The batch goes
    // on to the third statement and still returns the constraint error, so a result other than 0
    // does not mean that nothing was written.
    database.BatchExec(InsertStatement("twice", "file:///a"));
    database.BatchExec(InsertStatement("third", "file:///c"));
    EXPECT_EQ(database.ExecPendingBatch(), SQLITE_CONSTRAINT);
    EXPECT_EQ(Rows("SELECT label FROM resource ORDER BY label;"), "first\nthird\n");
    database.BatchExec(InsertStatement("later", "file:///d"));
    EXPECT_EQ(database.ExecPendingBatch(), 0);
    EXPECT_EQ(Rows("SELECT count(*) FROM resource;"), "3\n");
    EXPECT_NE(sqlite3_libversion_number(), 0);
}

TEST_F(DatabaseFixture, ValuesAreBoundNeverSpliced)
{
    agent.InsertResource(Pairs({{"label", Agent::Value::Text("O'Brien")}, {"uri", Agent::Value::Text("file:///o")}}));
    agent.InsertResource(Pairs({{"label", Agent::Value::Text("x'); DROP TABLE resource; --")},
                                {"uri", Agent::Value::Text("file:///p")}}));
    ASSERT_EQ(database.ExecPendingBatch(), 0);
    // The trace shows the statement with its values written in as SQL literals, which is why the
    // apostrophe is doubled here while the stored label has a single one. The two DATETIME()
    // columns come from the agent and not from the pairs.
    EXPECT_NE(std::find(trace.begin(), trace.end(),
                        "INSERT INTO resource (label, uri, dateAdded, dateValidated) VALUES ('O''Brien', "
                        "'file:///o', DATETIME(), DATETIME());"),
              trace.end());
    EXPECT_EQ(Rows("SELECT label FROM resource ORDER BY uri;"), "O'Brien\nx'); DROP TABLE resource; --\n");

    bool found = false;
    EXPECT_EQ(agent.TableHas({BString("uri"), Agent::Value::Text("file:///o")}, found), SQLITE_OK);
    EXPECT_TRUE(found);
    EXPECT_EQ(agent.TableHas({BString("uri"), Agent::Value::Text("FILE:///O")}, found), SQLITE_OK);
    EXPECT_FALSE(found) << "addresses compare exactly";
    // A value that was never set gives an error and not merely no match. Since found is false in
    // both cases, a caller has to look at the result code to tell them apart.
    EXPECT_NE(agent.TableHas({BString("uri"), Agent::Value()}, found), SQLITE_OK);
    EXPECT_FALSE(found);
    // A column name cannot be bound as a value, so text that is no column name is refused. Were it
    // put into the SQL as it stands, the condition would hold for the stored rows and found would
    // turn true.
    EXPECT_NE(agent.TableHas({BString("uri=uri OR 1"), Agent::Value::Text("x")}, found), SQLITE_OK);
    EXPECT_FALSE(found);
}

TEST_F(DatabaseFixture, FolderRowsAreFoundByExactPath)
{
    const char* path = "/lib/O'Brien's";
    // This write takes effect at once: the next lookup finds the row although no batch has been
    // run.
    ASSERT_EQ(agent.WriteDirectoryValidated(path, 1234), SQLITE_OK);
    bool found = false;
    EXPECT_EQ(agent.HasDirectory(path, found), SQLITE_OK);
    EXPECT_TRUE(found);
    EXPECT_EQ(agent.HasDirectory("/LIB/o'brien's", found), SQLITE_OK);
    EXPECT_FALSE(found);
    EXPECT_EQ(agent.DirectoryLastValidated(path), 1234);
    // A folder without a row reads as 0, so 0 stands for "not known" and the caller gets no
    // separate error.
    EXPECT_EQ(agent.DirectoryLastValidated("/none"), 0);
    // 4000000000 is above 2147483647, the largest signed 32-bit number, so it would be damaged if
    // any step kept the time in 32 bits. The second argument picks one of two modification times:
    // writing under 1 leaves the one under 0 reading as 0.
    agent.QueueDirectoryModified(path, 1, 4000000000, 1300);
    ASSERT_EQ(database.ExecPendingBatch(), SQLITE_OK);
    EXPECT_EQ(agent.DirectoryLastModified(path, 1), 4000000000) << "times past 2038 keep";
    EXPECT_EQ(agent.DirectoryLastModified(path, 0), 0);
    EXPECT_EQ(agent.DirectoryLastValidated(path), 1300);

    // SQLite keeps '12x' as text even in an INT column, because it is no whole number. It is read
    // as 0 and not as its leading 12.
    database.Exec(KQSQLiteStatement("INSERT INTO directory (path, dateValidated) VALUES ('/odd', '12x');"));
    EXPECT_EQ(agent.DirectoryLastValidated("/odd"), 0);

    // Unlike DeleteDirectoryAtOnce, this deletion is queued, so the row goes when the batch runs.
    agent.DeleteDirectory(path);
    EXPECT_EQ(database.ExecPendingBatch(), 0);
    EXPECT_EQ(agent.HasDirectory(path, found), SQLITE_OK);
    EXPECT_FALSE(found);
}

// An update thread holds the queue while it walks its folders; removing an entry
// from the window meanwhile must not wait for the walk to end.
TEST_F(DatabaseFixture, RemovalsAtOnceNeverWaitForAThreadHoldingTheQueue)
{
    ASSERT_EQ(agent.WriteDirectoryValidated("/lib/gone", 1), SQLITE_OK);
    database.Exec(InsertStatement("gone", ZavoSQLiteDatabaseAgent::AddressOfPath("/lib/gone.zavo").c_str()));
    // The two promises fix the order: the main thread goes on once the walker holds the queue, and
    // the walker runs its batch once the removals are checked. If a removal waited for the queue,
    // both threads would wait for each other.
    std::promise<void> queued;
    std::promise<void> walkEnds;
    std::thread walker([&] {
        database.BatchExec(InsertStatement("walked", "file:///lib/walked.zavo"));
        queued.set_value();
        walkEnds.get_future().wait();
        database.ExecPendingBatch();
    });
    queued.get_future().wait();
    ZavoSQLiteDatabaseAgent application(&database);
    EXPECT_EQ(application.DeleteDirectoryAtOnce("/lib/gone"), SQLITE_OK);
    EXPECT_EQ(application.DeleteResource("/lib/gone.zavo"), SQLITE_OK);
    bool found = true;
    EXPECT_EQ(agent.HasDirectory("/lib/gone", found), SQLITE_OK);
    EXPECT_FALSE(found);
    // The removed row is gone while the walker's row is still pending, so the table reads as empty
    // here.
    EXPECT_EQ(Rows("SELECT label FROM resource;"), "");
    walkEnds.set_value();
    walker.join();
    EXPECT_EQ(Rows("SELECT label FROM resource;"), "walked\n");
    // An agent made without a database answers -1 instead of using a connection it does not have.
    EXPECT_EQ(KQSQLiteDatabaseAgent().DeleteDirectoryAtOnce("/lib"), -1);
}

TEST_F(DatabaseFixture, RepeatedRelationsAndEmptyInsertsChangeNothing)
{
    KQSQLiteStatement relation("INSERT INTO relations (fileSignature1, fileSignature2) VALUES (");
    relation.Integer(1).Sql(", ").Integer(2).Sql(");");
    EXPECT_EQ(database.Exec(relation), SQLITE_OK);
    // The second insert of the same pair reports success and leaves one row, so callers need not
    // check whether a relation is already stored.
    EXPECT_EQ(database.Exec(relation), SQLITE_OK);
    EXPECT_EQ(Rows("SELECT count(*) FROM relations;"), "1\n");
    agent.InsertResource(Agent::FieldValuePairs());
    EXPECT_EQ(database.PendingCount(), 0u);
}

// A disk that fills up while the index writes: the batch reports the failure, and
// the file stays a whole database holding what was committed before.
TEST_F(DatabaseFixture, AFullDiskFailsTheBatchAndKeepsTheIndexWhole)
{
    for (int i = 0; i < 10; ++i)
        database.BatchExec(InsertStatement("before", ("file:///before/" + std::to_string(i)).c_str()));
    ASSERT_EQ(database.ExecPendingBatch(), 0);
    // The limit on file size is set in a child process because it cannot be raised again without
    // privileges and would also hit the later tests.
    const pid_t child = fork();
    if (child == 0) {
        // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails with an error that SQLite can report.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child opens a connection of its own, since an SQLite connection must not be used
        // across a fork.
        KQSQLiteDatabase full(path);
        const std::string padding(4000, 'x');
        int result = 0;
        for (int i = 0; i < 400 && result == 0; ++i) {
            KQSQLiteStatement insert("INSERT INTO resource (label, uri) VALUES (");
            insert.Text(padding.c_str()).Sql(", ").Text(("file:///full/" + std::to_string(i)).c_str()).Sql(");");
            full.BatchExec(insert);
            // Batches of 50 stay below the 100 at which BatchExec runs a batch by itself, so the
            // failure arrives as the result of this call. The 400 rows of 4000 bytes would need
            // about 1.6 MB, well above the limit of 256 KiB.
            if (i % 50 == 49)
                result = full.ExecPendingBatch();
        }
        // Extended SQLite codes keep the primary code in the low byte: SQLITE_IOERR_WRITE is 778,
        // and 778 & 0xff gives 10, which is SQLITE_IOERR.
        const int primary = result & 0xff;
        // _exit leaves without running destructors or exit handlers, so the child does not touch
        // the connection it inherited or go on with the parent's test run.
        _exit(primary == SQLITE_FULL || primary == SQLITE_IOERR ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failing batch reports a full disk";
    EXPECT_EQ(Rows("PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(Rows("SELECT count(*) FROM resource WHERE label='before';"), "10\n");
}

TEST_F(DatabaseFixture, AStatementStopsSoonAfterItsFlagTurnsFalseAndLeavesTheConnectionAsItWas)
{
    // Counting to a trillion would take hours; the row callback clears the flag at the first row.
    const KQSQLiteStatement endless("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                    "WHERE x < 1000000000000) SELECT x FROM n;");
    struct Stopper {
        std::atomic<bool> keepRunning {true};
        int rows = 0;
    } stopper;
    // The callback returns 0, which tells SQLite to go on. A stop can therefore come from the
    // cleared flag alone, and the result is SQLITE_INTERRUPT and not the SQLITE_ABORT of a
    // refusing callback.
    const auto stopAtFirstRow = [](void* data, int, char**, char**) {
        auto* self = static_cast<Stopper*>(data);
        ++self->rows;
        self->keepRunning.store(false);
        return 0;
    };
    EXPECT_EQ(database.Exec(endless, stopAtFirstRow, &stopper, &stopper.keepRunning), SQLITE_INTERRUPT);
    // Some rows may still arrive between clearing the flag and the stop, so the test sets a loose
    // bound and does not ask for exactly one row.
    EXPECT_LT(stopper.rows, 1000);

    int count = -1;
    const auto readCount = [](void* data, int, char** texts, char**) {
        *static_cast<int*>(data) = std::atoi(texts[0]);
        return 0;
    };
    const KQSQLiteStatement counted("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                    "WHERE x < 100000) SELECT count(*) FROM n;");
    // This call passes no flag. If the check of the earlier flag, which is still false, stayed on
    // the connection, this count would be interrupted too.
    EXPECT_EQ(database.Exec(counted, readCount, &count), SQLITE_OK) << "later statements run to their end";
    EXPECT_EQ(count, 100000);
}
