#include "zavosqlitedatabaseagent.h"

#include "bstring.h"
#include "kqsqlitedatabase.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The databases opened so far: a thread may still work on an earlier one when the
// folder changes, so none is closed before the process ends.
struct IndexDatabases {
    std::mutex fLock;
    std::string fFolder = ".";
    KQSQLiteDatabase* fCurrent = nullptr;
    std::vector<std::unique_ptr<KQSQLiteDatabase>> fOpened;
};

IndexDatabases& Databases()
{
    static IndexDatabases databases;
    return databases;
}

std::string IndexPathIn(const std::string& folder)
{
    const BString name = BString::Format("%s_%d.db", "LibraryIndex", ZavoSQLiteDatabaseAgent::kIndexVersion);
    return folder + "/" + name.String();
}

constexpr const char* kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// A folder, pipe or device in the index's place, or in a journal's, can hold no
// index: SQLite fails every read of an index whose journal it cannot open.
bool IsTakenByNoFile(const std::string& path)
{
    const auto taken = [](const std::string& place) {
        struct stat status;
        return stat(place.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
    };
    return taken(path) || std::any_of(std::begin(kJournalSuffixes), std::end(kJournalSuffixes),
                                      [&](const char* journal) { return taken(path + journal); });
}

// An index that cannot be read is set aside, with its journals, under the name
// followed by ".damaged", and a new one is made: the index is rebuilt from the
// library's folders, where a damaged one would find nothing for good. The
// journals follow only a file that could be moved, or that is not there at all:
// whether it was.
bool SetAside(const std::string& path)
{
    if (std::rename(path.c_str(), (path + ".damaged").c_str()) != 0 && errno != ENOENT)
        return false;
    for (const char* journal : kJournalSuffixes)
        std::rename((path + journal).c_str(), (path + ".damaged" + journal).c_str());
    return true;
}

bool SomethingLiesAt(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

int CountRow(void* rows, int, char**, char**)
{
    ++*static_cast<int*>(rows);
    return 0;
}

// A view or an index under a table's name keeps the table from being made:
// every write of the index would fail, and every search find nothing new.
bool HoldsATableNameByNoTable(KQSQLiteDatabase& database)
{
    // Names of the schema ignore letter case.
    KQSQLiteStatement statement("SELECT name FROM sqlite_master WHERE type IN ('view', 'index') AND name COLLATE "
                                "NOCASE IN (");
    const char* names[] = {ZavoSQLiteDatabaseAgent::DBDEF_resource,      ZavoSQLiteDatabaseAgent::DBDEF_relations,
                           ZavoSQLiteDatabaseAgent::DBDEF_searchHistory, ZavoSQLiteDatabaseAgent::DBDEF_tag,
                           ZavoSQLiteDatabaseAgent::DBDEF_directory,     ZavoSQLiteDatabaseAgent::DBDEF_assets};
    for (size_t i = 0; i < std::size(names); ++i)
        statement.Sql(i > 0 ? ", " : "").Text(names[i]);
    statement.Sql(");");
    int found = 0;
    return database.Exec(statement, CountRow, &found) == SQLITE_OK && found > 0;
}

bool HoldsTable(KQSQLiteDatabase& database, const char* name)
{
    KQSQLiteStatement statement("SELECT name FROM sqlite_master WHERE type='table' AND name COLLATE NOCASE =");
    statement.Text(name).Sql(";");
    int found = 0;
    return database.Exec(statement, CountRow, &found) == SQLITE_OK && found > 0;
}

std::string ListOf(std::initializer_list<const char*> columns)
{
    std::string list;
    for (const char* column : columns)
        list.append(list.empty() ? "" : ", ").append(column);
    return list;
}

// Prepared only (EXPLAIN), never run: nothing is written.
KQSQLiteStatement ExplainedInsert(const char* table, std::initializer_list<const char*> columns, const char* unique)
{
    KQSQLiteStatement statement("EXPLAIN INSERT INTO ");
    statement.Sql(table).Sql(" (").Sql(ListOf(columns)).Sql(") VALUES (NULL");
    for (size_t i = 1; i < columns.size(); ++i)
        statement.Sql(", NULL");
    statement.Sql(") ON CONFLICT(").Sql(unique).Sql(") DO NOTHING;");
    return statement;
}

KQSQLiteStatement ExplainedSelect(const char* table, std::initializer_list<const char*> columns)
{
    KQSQLiteStatement statement("EXPLAIN SELECT ");
    statement.Sql(ListOf(columns)).Sql(" FROM ").Sql(table).Sql(";");
    return statement;
}

// A table made by someone else under one of the index's names, without the
// columns or the unique address that the index's own statements name, would
// fail every write of the index, and every search find nothing new.
bool HoldsATableOfAnotherLayout(KQSQLiteDatabase& database)
{
    using Agent = ZavoSQLiteDatabaseAgent;
    const std::pair<const char*, KQSQLiteStatement> uses[] = {
        {Agent::DBDEF_resource,
         ExplainedInsert(Agent::DBDEF_resource,
                         {Agent::DBDEF_resource_uti, Agent::DBDEF_resource_label, Agent::DBDEF_resource_uri,
                          Agent::DBDEF_resource_thumbnail, Agent::DBDEF_resource_description,
                          Agent::DBDEF_resource_library_item_url, Agent::DBDEF_resource_user_comments,
                          Agent::DBDEF_resource_framerate, Agent::DBDEF_resource_dateAdded,
                          Agent::DBDEF_resource_dateValidated, Agent::DBDEF_resource_dateLastUsed,
                          Agent::DBDEF_resource_useCount, Agent::DBDEF_resource_creator, Agent::DBDEF_resource_isDir,
                          Agent::DBDEF_resource_dc_type, Agent::DBDEF_resource_dc_title,
                          Agent::DBDEF_resource_dc_contributor, Agent::DBDEF_resource_dc_rights,
                          Agent::DBDEF_resource_dc_rightsholder, Agent::DBDEF_resource_dc_created,
                          Agent::DBDEF_resource_dc_hasVersion, Agent::DBDEF_resource_dc_audience,
                          Agent::DBDEF_resource_dc_instructionalMethod, Agent::DBDEF_resource_dc_subject,
                          Agent::DBDEF_resource_dc_requires},
                         Agent::DBDEF_resource_uri)},
        {Agent::DBDEF_directory,
         ExplainedInsert(Agent::DBDEF_directory,
                         {Agent::DBDEF_directory_path, Agent::DBDEF_directory_dateModified_Phase1,
                          Agent::DBDEF_directory_dateModified_Phase2, Agent::DBDEF_directory_dateValidated},
                         Agent::DBDEF_directory_path)},
        {Agent::DBDEF_tag, ExplainedSelect(Agent::DBDEF_tag, {Agent::DBDEF_tag_tagString, Agent::DBDEF_tag_uri})},
        {Agent::DBDEF_assets, ExplainedSelect(Agent::DBDEF_assets, {Agent::DBDEF_asset_name, Agent::DBDEF_asset_uri,
                                                                    Agent::DBDEF_asset_doc_uri})}};
    // Only a statement refused as such counts: a busy or failing file is no other layout.
    return std::any_of(std::begin(uses), std::end(uses), [&database](const auto& use) {
        return HoldsTable(database, use.first) && database.Exec(use.second) == SQLITE_ERROR;
    });
}

bool IsUsable(KQSQLiteDatabase& database)
{
    return !database.IsDamaged() && !HoldsATableNameByNoTable(database) && !HoldsATableOfAnotherLayout(database);
}

std::unique_ptr<KQSQLiteDatabase> OpenIndex(const std::string& path)
{
    if (!IsTakenByNoFile(path)) {
        auto database = std::make_unique<KQSQLiteDatabase>(path);
        // What cannot be opened where a file lies (a link leading nowhere or to
        // itself) would fail every use just as a damaged file would.
        if (database->IsOpen() ? IsUsable(*database) : !SomethingLiesAt(path))
            return database;
    }
    (void)SetAside(path);
    return std::make_unique<KQSQLiteDatabase>(path);
}

}  // namespace

void ZavoSQLiteDatabaseAgent::CreateResourceTableIfNeeded()
{
    // Addresses compare exactly: two file names may differ only in letter case.
    const char* format =
        "CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT, %s TEXT, %s TEXT UNIQUE, %s TEXT, %s TEXT, %s TEXT, "
        "%s TEXT, %s TEXT, %s DATETIME, %s DATETIME, %s DATETIME, %s INT, %s TEXT, %s INT, %s TEXT, %s TEXT, "
        "%s TEXT, %s TEXT, %s TEXT, %s TEXT, %s TEXT, %s TEXT, %s TEXT, %s TEXT, %s TEXT);";
    CreateTableIfNeeded(
        DBDEF_resource,
        BString::Format(format, DBDEF_resource, DBDEF_resource_id, DBDEF_resource_uti, DBDEF_resource_label,
                        DBDEF_resource_uri, DBDEF_resource_thumbnail, DBDEF_resource_description,
                        DBDEF_resource_library_item_url, DBDEF_resource_user_comments, DBDEF_resource_framerate,
                        DBDEF_resource_dateAdded, DBDEF_resource_dateValidated, DBDEF_resource_dateLastUsed,
                        DBDEF_resource_useCount, DBDEF_resource_creator, DBDEF_resource_isDir, DBDEF_resource_dc_type,
                        DBDEF_resource_dc_title, DBDEF_resource_dc_contributor, DBDEF_resource_dc_rights,
                        DBDEF_resource_dc_rightsholder, DBDEF_resource_dc_created, DBDEF_resource_dc_hasVersion,
                        DBDEF_resource_dc_audience, DBDEF_resource_dc_instructionalMethod, DBDEF_resource_dc_subject,
                        DBDEF_resource_dc_requires));
}

void ZavoSQLiteDatabaseAgent::CreateAssetsTableIfNeeded()
{
    CreateTableIfNeeded(DBDEF_assets, BString::Format("CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT, %s TEXT, "
                                                      "%s TEXT);",
                                                      DBDEF_assets, DBDEF_resource_id, DBDEF_asset_name,
                                                      DBDEF_asset_uri, DBDEF_asset_doc_uri));
}

void ZavoSQLiteDatabaseAgent::CreateAllTablesIfNeeded()
{
    CreateResourceTableIfNeeded();
    CreateRelationsTableIfNeeded();
    CreateSearchHistoryTableIfNeeded();
    CreateTagTableIfNeeded();
    CreateDirectoryTableIfNeeded();
    CreateAssetsTableIfNeeded();
}

int ZavoSQLiteDatabaseAgent::SearchAssets(const Criteria& criteria, SearchResults& results, int limit, int offset,
                                          const std::atomic<bool>* keepRunning) const
{
    if (!Database())
        return SQLITE_CANTOPEN;
    if (!CriteriaNamesAreColumns(criteria))
        return SchemaAnswers();
    // Joined on the document even without a clause: unjoined, the two tables
    // multiply into a product that a large index takes minutes to walk.
    KQSQLiteStatement criteriaPart;
    if (KQSQLiteStatement clause = BuildCriteriaClause(criteria); !clause.IsEmpty())
        criteriaPart.Sql("AND (").Append(clause).Sql(") ");
    KQSQLiteStatement statement;
    statement.Sql("SELECT DISTINCT ").Sql(DBDEF_resource).Sql(".* FROM ").Sql(DBDEF_resource).Sql(", ");
    statement.Sql(DBDEF_assets).Sql(" WHERE (assets.uri=resource.uri) ").Append(criteriaPart);
    statement.Sql(" COLLATE NOCASE LIMIT ").Integer(limit).Sql(" OFFSET ").Integer(offset).Sql(";");
    return Database()->Exec(statement, sqliteCB_Search, &results, keepRunning);
}

bool ZavoSQLiteDatabaseAgent::MoveIndex(const std::string& from, const std::string& folder)
{
    const std::string source = IndexPathIn(from);
    const std::string target = IndexPathIn(folder);
    struct stat info;
    if (from == folder || stat(source.c_str(), &info) != 0 || lstat(target.c_str(), &info) == 0)
        return false;
    // The journals first: an index whose journal stayed behind could read as damaged.
    for (const char* journal : {"-journal", "-wal", "-shm"}) {
        const std::string moved = source + journal;
        if (stat(moved.c_str(), &info) == 0 && rename(moved.c_str(), (target + journal).c_str()) != 0)
            return false;
    }
    return rename(source.c_str(), target.c_str()) == 0;
}

void ZavoSQLiteDatabaseAgent::SetIndexFolder(const std::string& folder)
{
    IndexDatabases& databases = Databases();
    std::lock_guard<std::mutex> hold(databases.fLock);
    if (databases.fFolder == folder)
        return;
    databases.fFolder = folder;
    databases.fCurrent = nullptr;
}

std::string ZavoSQLiteDatabaseAgent::IndexPath()
{
    IndexDatabases& databases = Databases();
    std::lock_guard<std::mutex> hold(databases.fLock);
    return IndexPathIn(databases.fFolder);
}

ZavoSQLiteDatabaseAgent ZavoDatabaseAgent()
{
    IndexDatabases& databases = Databases();
    KQSQLiteDatabase* database;
    {
        std::lock_guard<std::mutex> hold(databases.fLock);
        // Damage found in use is set aside as at the open. The damaged connection
        // stays open for the threads still working on it: on Linux it follows
        // its renamed file, and its writes fail there. A file that cannot be
        // moved is kept in use rather than opened again at every call.
        if (databases.fCurrent && databases.fCurrent->DamageSeen() && SetAside(IndexPathIn(databases.fFolder)))
            databases.fCurrent = nullptr;
        if (!databases.fCurrent) {
            databases.fOpened.push_back(OpenIndex(IndexPathIn(databases.fFolder)));
            databases.fCurrent = databases.fOpened.back().get();
        }
        database = databases.fCurrent;
    }
    ZavoSQLiteDatabaseAgent agent(database);
    agent.CreateAllTablesIfNeeded();
    return agent;
}

std::string ZavoSQLiteDatabaseAgent::AddressOfPath(const std::string& path)
{
    return "file://" + path;
}

int ZavoSQLiteDatabaseAgent::DeleteResource(const std::string& path)
{
    if (!Database())
        return -1;
    KQSQLiteStatement statement;
    statement.Sql("DELETE FROM ").Sql(DBDEF_resource).Sql(" WHERE ").Sql(DBDEF_resource_uri).Sql(" = ");
    statement.Text(AddressOfPath(path).c_str()).Sql(";");
    return Database()->Exec(statement);
}
