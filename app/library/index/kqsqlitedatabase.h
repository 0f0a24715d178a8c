#pragma once
#include "kqsqlitestatement.h"  // queued by value

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The index's one SQLite connection, shared by every thread (serialized mode),
// with a queue of write statements that run together in one transaction. A
// thread that queues a statement holds the queue until it runs the queue, which
// happens by itself at the 100th statement.
class KQSQLiteDatabase {
public:
    // SQLite's exec-callback form: user data, column count, texts (null for NULL),
    // names; a non-zero result stops the statement.
    using RowCallback = int (*)(void* userData, int count, char** texts, char** names);
    using Trace = std::function<void(const std::string& expandedSql)>;

    static constexpr int kBatchSize = 100;

    // Opens (creating) the file for reading and writing. A failed open leaves a
    // database on which every statement fails.
    explicit KQSQLiteDatabase(const std::string& path);
    ~KQSQLiteDatabase();
    KQSQLiteDatabase(const KQSQLiteDatabase&) = delete;
    KQSQLiteDatabase& operator=(const KQSQLiteDatabase&) = delete;

    bool IsOpen() const { return fConnection != nullptr; }
    // The file opened, but it is no database or its schema cannot be read.
    bool IsDamaged();
    // A statement found the file damaged past its schema (a table's pages);
    // only reading everything would have shown it at the open.
    bool DamageSeen() const { return fDamageSeen.load(); }

    // Runs one statement at once; an SQLite result code (SQLITE_ABORT when the
    // callback stopped it). A statement given a flag stops soon after the flag
    // turns false, with SQLITE_INTERRUPT, so that nobody waits on a long read.
    int Exec(const KQSQLiteStatement& statement, RowCallback callback = nullptr, void* userData = nullptr,
             const std::atomic<bool>* keepRunning = nullptr);
    // Queues a statement; the 100th runs the queue.
    void BatchExec(KQSQLiteStatement statement);
    // Runs the queue in one transaction and releases it: 0, or the code of the
    // last statement that failed on its own. When the transaction fails it is
    // rolled back and every statement runs alone, so the good ones still land.
    int ExecPendingBatch();
    size_t PendingCount() const;
    // Queue runs, by any thread, in which a statement failed. A writer that must
    // know its rows landed compares it before and after its own runs.
    uint64_t FailedBatchCount() const { return fFailedBatches.load(); }

    // Receives the expanded text of every statement run; for tools and tests.
    // Set it while no other thread uses the database.
    void SetTrace(Trace trace) { fTrace = std::move(trace); }

    // Column names found in the schema. Tables are made but never altered, so a
    // name once found stays valid.
    bool IsKnownColumn(const std::string& name) const;
    void RememberColumn(const std::string& name);

    static int emptySqliteShellCallback(void*, int, char**, char**) { return 0; }

private:
    struct Connection;
    struct CachedStatement;
    static constexpr int kStepsBetweenStopChecks = 1000;
    static int StopRequested(void* keepRunning);
    int Run(const KQSQLiteStatement& statement, RowCallback callback, void* userData);
    int RunStatement(const KQSQLiteStatement& statement, RowCallback callback, void* userData);
    int Step(sqlite3_stmt* prepared, const KQSQLiteStatement& statement, RowCallback callback, void* userData);
    int RunBatch();

    // Prepared forms of the statement texts run so far, reused with new values;
    // the cache is emptied when it grows past kMaxCachedStatements.
    static constexpr size_t kMaxCachedStatements = 256;
    std::unordered_map<std::string, std::unique_ptr<CachedStatement>> fPrepared;  // under the connection lock
    std::unique_ptr<Connection> fConnectionOwner;
    sqlite3* fConnection = nullptr;
    // Held while a statement runs, and for a batch's whole transaction, so that
    // a rollback never takes another thread's statement with it.
    std::recursive_mutex fConnectionLock;
    std::recursive_mutex fQueueLock;
    std::atomic<std::thread::id> fOwner {};
    std::vector<KQSQLiteStatement> fPending;  // read and changed by the owner only
    std::atomic<uint64_t> fFailedBatches {0};
    std::atomic<bool> fDamageSeen {false};
    Trace fTrace;
    mutable std::mutex fColumnsLock;
    std::set<std::string> fKnownColumns;
};
