#include "kqsqlitedatabase.h"

#include <sqlite3.h>

#include <vector>

namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using PreparedStatement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

struct ExpandedText {
    void operator()(char* text) const { sqlite3_free(text); }
};

}  // namespace

struct KQSQLiteDatabase::CachedStatement {
    PreparedStatement fPrepared;
    bool fInUse = false;  // a row callback may run the same text again
};

struct KQSQLiteDatabase::Connection {
    struct Closer {
        void operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
    };
    std::unique_ptr<sqlite3, Closer> fHandle;
};

KQSQLiteDatabase::KQSQLiteDatabase(const std::string& path) : fConnectionOwner(std::make_unique<Connection>())
{
    sqlite3* connection = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const int result = sqlite3_open_v2(path.c_str(), &connection, flags, nullptr);
    fConnectionOwner->fHandle.reset(connection);
    if (result != SQLITE_OK)
        return;
    fConnection = connection;
    // Other programs (a shell, a backup) may read the file meanwhile: wait for them
    // instead of failing a write. The index can always be rebuilt, so commits are
    // not synced one by one.
    sqlite3_busy_timeout(connection, 5000);
    sqlite3_exec(connection, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
}

bool KQSQLiteDatabase::IsDamaged()
{
    if (!fConnection)
        return false;
    const int primary = Exec(KQSQLiteStatement("SELECT count(*) FROM sqlite_master;")) & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

KQSQLiteDatabase::~KQSQLiteDatabase()
{
    fPrepared.clear();  // every statement is finalized before the connection closes
}

int KQSQLiteDatabase::Exec(const KQSQLiteStatement& statement, RowCallback callback, void* userData,
                           const std::atomic<bool>* keepRunning)
{
    std::lock_guard<std::recursive_mutex> hold(fConnectionLock);
    if (!keepRunning || !fConnection)
        return Run(statement, callback, userData);
    // The handler belongs to the connection, which runs nothing else while the lock is held.
    sqlite3_progress_handler(fConnection, kStepsBetweenStopChecks, StopRequested,
                             const_cast<std::atomic<bool>*>(keepRunning));
    const int result = Run(statement, callback, userData);
    sqlite3_progress_handler(fConnection, 0, nullptr, nullptr);
    return result;
}

int KQSQLiteDatabase::StopRequested(void* keepRunning)
{
    return static_cast<const std::atomic<bool>*>(keepRunning)->load() ? 0 : 1;
}

int KQSQLiteDatabase::Run(const KQSQLiteStatement& statement, RowCallback callback, void* userData)
{
    const int result = RunStatement(statement, callback, userData);
    if ((result & 0xff) == SQLITE_CORRUPT || (result & 0xff) == SQLITE_NOTADB)
        fDamageSeen.store(true);
    return result;
}

int KQSQLiteDatabase::RunStatement(const KQSQLiteStatement& statement, RowCallback callback, void* userData)
{
    if (!fConnection)
        return SQLITE_CANTOPEN;
    const std::string& text = statement.SqlText();
    auto cached = fPrepared.find(text);
    if (cached != fPrepared.end() && !cached->second->fInUse) {
        CachedStatement& entry = *cached->second;
        entry.fInUse = true;
        const int result = Step(entry.fPrepared.get(), statement, callback, userData);
        sqlite3_reset(entry.fPrepared.get());
        sqlite3_clear_bindings(entry.fPrepared.get());
        entry.fInUse = false;
        return result;
    }
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v3(fConnection, text.c_str(), static_cast<int>(text.size()),
                                            SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    PreparedStatement owner(raw);
    if (prepared != SQLITE_OK)
        return prepared;
    if (!raw)
        return SQLITE_OK;  // only white space or a comment
    if (cached != fPrepared.end())  // the cached form is busy further up this thread
        return Step(raw, statement, callback, userData);
    if (fPrepared.size() >= kMaxCachedStatements)
        std::erase_if(fPrepared, [](const auto& entry) { return !entry.second->fInUse; });
    auto entry = std::make_unique<CachedStatement>();
    entry->fPrepared = std::move(owner);
    CachedStatement& kept = *fPrepared.emplace(text, std::move(entry)).first->second;
    kept.fInUse = true;
    const int result = Step(raw, statement, callback, userData);
    sqlite3_reset(raw);
    sqlite3_clear_bindings(raw);
    kept.fInUse = false;
    return result;
}

int KQSQLiteDatabase::Step(sqlite3_stmt* raw, const KQSQLiteStatement& statement, RowCallback callback,
                           void* userData)
{
    if (const int bound = statement.Bind(raw); bound != SQLITE_OK)
        return bound;
    if (fTrace) {
        std::unique_ptr<char, ExpandedText> expanded(sqlite3_expanded_sql(raw));
        fTrace(expanded ? expanded.get() : statement.SqlText());
    }
    std::vector<char*> texts;
    std::vector<char*> names;
    for (;;) {
        const int step = sqlite3_step(raw);
        if (step == SQLITE_DONE)
            return SQLITE_OK;
        if (step != SQLITE_ROW)
            return step;
        if (!callback)
            continue;
        const int count = sqlite3_column_count(raw);
        texts.resize(static_cast<size_t>(count));
        names.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            texts[i] = reinterpret_cast<char*>(const_cast<unsigned char*>(sqlite3_column_text(raw, i)));
            names[i] = const_cast<char*>(sqlite3_column_name(raw, i));
        }
        if (callback(userData, count, texts.data(), names.data()) != 0)
            return SQLITE_ABORT;
    }
}

void KQSQLiteDatabase::BatchExec(KQSQLiteStatement statement)
{
    if (fOwner.load() != std::this_thread::get_id()) {
        fQueueLock.lock();
        fOwner.store(std::this_thread::get_id());
    }
    fPending.push_back(std::move(statement));
    if (fPending.size() >= kBatchSize)
        ExecPendingBatch();
}

bool KQSQLiteDatabase::IsKnownColumn(const std::string& name) const
{
    std::lock_guard<std::mutex> hold(fColumnsLock);
    return fKnownColumns.count(name) > 0;
}

void KQSQLiteDatabase::RememberColumn(const std::string& name)
{
    std::lock_guard<std::mutex> hold(fColumnsLock);
    fKnownColumns.insert(name);
}

size_t KQSQLiteDatabase::PendingCount() const
{
    return fOwner.load() == std::this_thread::get_id() ? fPending.size() : 0;
}

int KQSQLiteDatabase::ExecPendingBatch()
{
    const bool owner = fOwner.load() == std::this_thread::get_id();
    if (!owner)
        fQueueLock.lock();  // another thread's queue is its own; wait until it ran
    const int result = fPending.empty() ? 0 : RunBatch();
    if (result != 0)
        fFailedBatches.fetch_add(1);
    fPending.clear();
    if (owner)
        fOwner.store(std::thread::id());
    fQueueLock.unlock();
    return result;
}

int KQSQLiteDatabase::RunBatch()
{
    std::lock_guard<std::recursive_mutex> hold(fConnectionLock);
    bool failed = Run(KQSQLiteStatement("BEGIN;"), nullptr, nullptr) != SQLITE_OK;
    for (size_t i = 0; i < fPending.size() && !failed; ++i)
        failed = Run(fPending[i], nullptr, nullptr) != SQLITE_OK;
    if (!failed && Run(KQSQLiteStatement("COMMIT;"), nullptr, nullptr) == SQLITE_OK)
        return 0;
    // A failed statement leaves the transaction open: end it, or every later
    // batch would fail on its BEGIN and nothing would be committed again.
    if (fConnection && !sqlite3_get_autocommit(fConnection))
        Run(KQSQLiteStatement("ROLLBACK;"), nullptr, nullptr);
    int result = 0;
    for (const KQSQLiteStatement& statement : fPending) {
        if (const int code = Run(statement, nullptr, nullptr); code != SQLITE_OK)
            result = code;
    }
    return result;
}
