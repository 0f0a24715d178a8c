/*
 * Builds the SQL statements that create, test, fill and search the library index, and hands them
 * to the agent's database. Reads, table creation and some folder writes go through Exec and yield
 * a result code, while resource rows and folder times go through BatchExec and wait in the queue.
 * Values are appended as bound parameters, but table and column names become part of the SQL text,
 * so Search and TableHas first pass them through IsColumnName. Rows come back through callbacks
 * that count them, pick one number or append a search result. The upserts depend on the UNIQUE
 * columns declared by the table creation methods, so those tables must exist before rows are
 * queued.
 */
#include "kqsqlitedatabaseagent.h"

#include "kqsqlitedatabase.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Agent = KQSQLiteDatabaseAgent;

namespace {

// Row callback that counts through the int passed as its context. Callers start the int at 0, so
// it stays 0 when no row comes.
int CountRow(void* count, int, char**, char**)
{
    if (!count)
        return -1;
    ++*static_cast<int*>(count);
    return 0;
}

// Reads the named column (in any letter case, as SQLite names it) of each row
// as a whole decimal number; a text that is not one leaves the value as it was.
struct IntegerReader {
    const char* fColumn;
    long fValue = 0;

    static int Read(void* reader, int count, char** texts, char** names)
    {
        if (!reader)
            return -1;
        auto* self = static_cast<IntegerReader*>(reader);
        for (int i = 0; i < count; ++i) {
            // SQLite hands over names as the table declares them, which may differ in letter case
            // from the constant asked for.
            if (sqlite3_stricmp(names[i], self->fColumn) != 0)
                continue;
            const char* text = texts[i] ? texts[i] : "";
            char* end = nullptr;
            // strtol sets errno on overflow but does not clear it on success, so a value left by
            // an earlier call would reject a good number.
            errno = 0;
            const long value = std::strtol(text, &end, 10);
            // The three tests reject a text without digits, one with trailing characters and one
            // out of range. "120" gives 120, while "12x" and a NULL column, read as "", keep the
            // earlier value, which is 0 in a new reader.
            if (end != text && *end == 0 && errno == 0)
                self->fValue = value;
            return 0;
        }
        return 0;
    }
};

// Letters, digits and "_", not starting with a digit.
bool IsPlainName(const char* name)
{
    // The cast matters: isdigit and isalnum are undefined for negative values, which a plain char
    // can hold for bytes above 127.
    if (!*name || std::isdigit(static_cast<unsigned char>(*name)))
        return false;
    for (const char* c = name; *c; ++c) {
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_')
            return false;
    }
    return true;
}

// The path is bound, not quoted into the text, so an apostrophe in a folder name needs no
// escaping. All columns are selected, which lets the same statement serve both the existence test
// and the time readers.
KQSQLiteStatement SelectDirectory(const char* path)
{
    KQSQLiteStatement statement;
    statement.Sql("SELECT * FROM ").Sql(Agent::DBDEF_directory).Sql(" WHERE (").Sql(Agent::DBDEF_directory_path);
    statement.Sql("=").Text(path).Sql(")");
    return statement;
}

// Shared by the queued and the immediate delete, so both remove exactly the same row.
KQSQLiteStatement DeleteDirectoryStatement(const char* path)
{
    KQSQLiteStatement statement;
    statement.Sql("DELETE FROM ").Sql(Agent::DBDEF_directory).Sql(" WHERE ").Sql(Agent::DBDEF_directory_path);
    statement.Sql(" = ").Text(path).Sql(";");
    return statement;
}

// Phase 0 selects the first column and any other number the second. Reader and writer both come
// through here, so a time is read back from the column it was written to.
const char* PhaseColumn(int phase)
{
    return phase == 0 ? Agent::DBDEF_directory_dateModified_Phase1 : Agent::DBDEF_directory_dateModified_Phase2;
}

// Writes one test such as "label LIKE ?" and binds its value. The field name goes in as it stands,
// so it must have been checked beforehand.
void AppendTest(KQSQLiteStatement& clause, const Agent::KQSQLiteDatabaseCriterionGroup& group, const Agent::Value& value)
{
    clause.Sql(group.fField.String());
    if (group.fOperator == Agent::KQSQLiteDatabaseCriterionGroup::kLike) {
        clause.Sql(group.fNegated ? " NOT LIKE" : " LIKE ");
        if (value.fKind == Agent::Value::kText)
            value.AppendTo(clause);
    } else if (group.fOperator == Agent::KQSQLiteDatabaseCriterionGroup::kEquals) {
        // IS NOT also holds for rows whose column is NULL, which a plain "!=" would drop. Negated
        // LIKE differs: it yields NULL for a NULL column, so such a row does not match.
        clause.Sql(group.fNegated ? " IS NOT " : " = ");
        value.AppendTo(clause);
    }
}

// Borrows a group and one of its values. Both must stay alive and unmoved until the clause is
// written.
struct CriterionTest {
    const Agent::KQSQLiteDatabaseCriterionGroup* fGroup;
    const Agent::Value* fValue;
};

// SQLite parses a run of ORs into a chain as deep as the run is long and refuses
// one deeper than 1000, so long runs are split into bracketed halves.
void AppendAnyOf(KQSQLiteStatement& clause, const std::vector<CriterionTest>& tests, size_t begin, size_t end)
{
    static constexpr size_t kLongestPlainRun = 8;
    if (end - begin > kLongestPlainRun) {
        // With 20 tests the halves are 0-10 and 10-20; each is still longer than 8 and splits
        // again into two runs of 5. Nesting therefore grows with the logarithm of the count, not
        // with the count itself.
        const size_t middle = begin + (end - begin) / 2;
        clause.Sql("(");
        AppendAnyOf(clause, tests, begin, middle);
        clause.Sql(") OR (");
        AppendAnyOf(clause, tests, middle, end);
        clause.Sql(")");
        return;
    }
    for (size_t t = begin; t < end; ++t) {
        clause.Sql(t > begin ? " OR " : "");
        AppendTest(clause, *tests[t].fGroup, *tests[t].fValue);
    }
}

}  // namespace

// Placeholders and values are added together, so the order of calls decides which value belongs to
// which "?". A kind outside the three cases adds nothing.
void Agent::Value::AppendTo(KQSQLiteStatement& statement) const
{
    switch (fKind) {
    case kInteger:
        statement.Integer(fInteger);
        break;
    case kText:
        statement.Text(fText.String());
        break;
    case kNow:
        // Written as SQL, not as a value, so SQLite works out the time when the statement runs;
        // for a queued row that is later than the moment of queuing.
        statement.Sql("DATETIME()");
        break;
    default:
        break;
    }
}

Agent::~KQSQLiteDatabaseAgent() = default;

// A failed lookup ends here just like a table that exists: creation is tried only after the schema
// was read and the name was absent.
void Agent::CreateTableIfNeeded(const char* name, const BString& createStatement)
{
    if (!fDatabase)
        return;
    bool found = false;
    if (HasTable(name, found) != SQLITE_OK || found)
        return;
    fDatabase->Exec(KQSQLiteStatement(createStatement.String()));
}

// The UNIQUE on the address column is what InsertResource relies on: it makes a second row for the
// same address a conflict, and SQLite refuses an ON CONFLICT clause naming a column without such a
// constraint.
void Agent::CreateResourceTableIfNeeded()
{
    // The engine's own layout; the application's agent has its own.
    std::string text = "CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT, %s TEXT, %s TEXT, %s TEXT UNIQUE, "
                       "%s TEXT, %s TEXT, %s TEXT, %s DATETIME, %s DATETIME, %s DATETIME, %s INT, %s TEXT, "
                       "%s INT, %s INT, %s TEXT, %s TEXT, %s TEXT);";
    // The arguments fill the placeholders by position: table name first, then each column in the
    // order of the types above. A new column needs its placeholder and its argument at the same
    // place.
    CreateTableIfNeeded(DBDEF_resource,
                        BString::Format(text.c_str(), DBDEF_resource, DBDEF_resource_id, DBDEF_resource_uti,
                                        DBDEF_resource_fileSignature, DBDEF_resource_label, DBDEF_resource_uri,
                                        DBDEF_resource_thumbnail, DBDEF_resource_description,
                                        DBDEF_resource_library_item_url, DBDEF_resource_dateAdded,
                                        DBDEF_resource_dateValidated, DBDEF_resource_dateLastUsed,
                                        DBDEF_resource_useCount, DBDEF_resource_creator, DBDEF_resource_isRemote,
                                        DBDEF_resource_isDir, DBDEF_resource_contentProvider, DBDEF_resource_price,
                                        DBDEF_resource_carturl));
}

// A pair stored twice is dropped silently by the table itself. The order counts: (5, 9) and (9, 5)
// are two different pairs.
void Agent::CreateRelationsTableIfNeeded()
{
    CreateTableIfNeeded(DBDEF_relations,
                        BString::Format("CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s INT, %s INT, UNIQUE (%s, %s) ON "
                                        "CONFLICT IGNORE);",
                                        DBDEF_relations, DBDEF_resource_id, DBDEF_relations_fileSignature1,
                                        DBDEF_relations_fileSignature2, DBDEF_relations_fileSignature1,
                                        DBDEF_relations_fileSignature2));
}

void Agent::CreateSearchHistoryTableIfNeeded()
{
    CreateTableIfNeeded(DBDEF_searchHistory,
                        BString::Format("CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT, %s INT, %s DATETIME);",
                                        DBDEF_searchHistory, DBDEF_resource_id, DBDEF_searchHistory_search,
                                        DBDEF_searchHistory_tally, DBDEF_searchHistory_dateLastSearched));
}

// The UNIQUE path is the conflict target of QueueDirectoryModified. Each phase has its own time
// column, so one pass can have seen a folder that the other has not.
void Agent::CreateDirectoryTableIfNeeded()
{
    // Paths compare exactly: two names may differ only in letter case.
    CreateTableIfNeeded(DBDEF_directory,
                        BString::Format("CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT UNIQUE, %s INT, %s INT, "
                                        "%s INT);",
                                        DBDEF_directory, DBDEF_resource_id, DBDEF_directory_path,
                                        DBDEF_directory_dateModified_Phase1, DBDEF_directory_dateModified_Phase2,
                                        DBDEF_directory_dateValidated));
}

// The address is not unique here, so one resource can carry several tags, one row each.
void Agent::CreateTagTableIfNeeded()
{
    CreateTableIfNeeded(DBDEF_tag, BString::Format("CREATE TABLE %s(%s INTEGER PRIMARY KEY, %s TEXT, %s TEXT);",
                                                   DBDEF_tag, DBDEF_resource_id, DBDEF_tag_tagString, DBDEF_tag_uri));
}

// When the query fails, `found` is still set from the rows counted so far, so the result code has
// to be checked first. Without a database `found` is left as it was.
int Agent::HasTable(const char* name, bool& found) const
{
    if (!fDatabase)
        return -1;
    KQSQLiteStatement statement("SELECT * FROM sqlite_master WHERE name =");
    statement.Text(name).Sql(" and type='table';");
    int count = 0;
    const int result = fDatabase->Exec(statement, CountRow, &count);
    found = count > 0;
    return result;
}

bool Agent::IsColumnName(const char* name) const
{
    if (!fDatabase || !name || !*name)
        return false;
    if (fDatabase->IsKnownColumn(name))
        return true;
    // "tag.uri" is split into table "tag" and column "uri", while "label" alone is looked up in
    // the resource table. Of "a.b.c" the column part would be "b.c", which the plain name test
    // refuses because of its dot.
    const char* dot = std::strchr(name, '.');
    const std::string table = dot ? std::string(name, static_cast<size_t>(dot - name)) : DBDEF_resource;
    const char* column = dot ? dot + 1 : name;
    // The name is written into statements: even a column that some index file
    // declares with a stranger name is refused.
    if (!IsPlainName(table.c_str()) || !IsPlainName(column))
        return false;
    // SQLite's names ignore letter case, so an index named in other letters
    // (by hand, say) is still searched by its columns.
    KQSQLiteStatement statement("SELECT sqlite_master.name FROM sqlite_master, pragma_table_info(sqlite_master.name) "
                                "AS info WHERE sqlite_master.type='table' AND sqlite_master.name=");
    statement.Text(table.c_str()).Sql(" COLLATE NOCASE AND info.name=").Text(column).Sql(" COLLATE NOCASE;");
    int count = 0;
    if (fDatabase->Exec(statement, CountRow, &count) != SQLITE_OK || count == 0)
        return false;
    // Only names that were found are remembered, so a column added to the index later is not
    // hidden by an earlier miss.
    fDatabase->RememberColumn(name);
    return true;
}

int Agent::TableHas(const FieldValuePair& pair, bool& found) const
{
    if (!fDatabase)
        return -1;
    // A dotted name may be a valid column of another table, but this statement reads the resource
    // table alone, so it is refused as well.
    if (!IsColumnName(pair.fField.String()) || std::strchr(pair.fField.String(), '.')) {
        found = false;
        return SQLITE_ERROR;
    }
    KQSQLiteStatement statement;
    statement.Sql("SELECT * FROM ").Sql(DBDEF_resource).Sql(" WHERE (").Sql(pair.fField.String()).Sql("=");
    pair.fValue.AppendTo(statement);
    statement.Sql(")");
    int count = 0;
    const int result = fDatabase->Exec(statement, CountRow, &count);
    found = count > 0;
    return result;
}

// For the fields uri and label a rewrite reads: INSERT INTO resource (uri, label, dateAdded,
// dateValidated) VALUES (?, ?, DATETIME(), DATETIME()) ON CONFLICT(uri) DO UPDATE SET
// uri=excluded.uri, label=excluded.label, dateValidated=DATETIME();
void Agent::InsertResource(const FieldValuePairs& pairs, OnExisting existing)
{
    if (!fDatabase || pairs.Count() == 0)
        return;
    KQSQLiteStatement statement;
    statement.Reserve(64 * pairs.Count(), pairs.Count());
    statement.Sql(existing == OnExisting::kKeep ? "INSERT OR IGNORE INTO " : "INSERT INTO ").Sql(DBDEF_resource);
    statement.Sql(" (");
    for (size_t i = 0; i < pairs.Count(); ++i)
        statement.Sql(pairs[i].fField.String()).Sql(", ");
    // The two dates close both lists, which is why each pair before them can end in a comma. Names
    // and values must keep the same order.
    statement.Sql(DBDEF_resource_dateAdded).Sql(", ").Sql(DBDEF_resource_dateValidated).Sql(") VALUES (");
    for (size_t i = 0; i < pairs.Count(); ++i) {
        pairs[i].fValue.AppendTo(statement);
        statement.Sql(", ");
    }
    statement.Sql("DATETIME(), DATETIME())");
    if (existing == OnExisting::kRewrite) {
        statement.Sql(" ON CONFLICT(").Sql(DBDEF_resource_uri).Sql(") DO UPDATE SET ");
        // Only the given fields are overwritten, with "excluded" standing for the row that could
        // not be inserted. Columns not listed, dateAdded among them, keep their stored values.
        for (size_t i = 0; i < pairs.Count(); ++i) {
            const char* field = pairs[i].fField.String();
            statement.Sql(i > 0 ? ", " : "").Sql(field).Sql("=excluded.").Sql(field);
        }
        statement.Sql(", ").Sql(DBDEF_resource_dateValidated).Sql("=DATETIME()");
    }
    statement.Sql(";");
    fDatabase->BatchExec(std::move(statement));
}

int Agent::HasDirectory(const char* path, bool& found) const
{
    if (!fDatabase)
        return -1;
    int count = 0;
    const int result = fDatabase->Exec(SelectDirectory(path), CountRow, &count);
    // Unlike HasTable, a failed query leaves the caller's `found` untouched.
    if (result == SQLITE_OK)
        found = count > 0;
    return result;
}

long Agent::DirectoryLastValidated(const char* path) const
{
    if (!fDatabase)
        return 0;
    IntegerReader reader {DBDEF_directory_dateValidated};
    return fDatabase->Exec(SelectDirectory(path), IntegerReader::Read, &reader) == SQLITE_OK ? reader.fValue : 0;
}

// A missing row, a NULL time and a failed query all give 0. The folder walk takes 0 as never seen
// and examines the folder, so a read error costs time but skips no files.
long Agent::DirectoryLastModified(const char* path, int phase) const
{
    if (!fDatabase)
        return 0;
    IntegerReader reader {PhaseColumn(phase)};
    return fDatabase->Exec(SelectDirectory(path), IntegerReader::Read, &reader) == SQLITE_OK ? reader.fValue : 0;
}

int Agent::WriteDirectoryValidated(const char* path, int64_t now)
{
    bool found = false;
    // This call also covers the agent without a database: it returns -1 then, so the pointer is
    // valid further down.
    if (const int result = HasDirectory(path, found); result != SQLITE_OK)
        return result;
    KQSQLiteStatement statement;
    if (found) {
        statement.Sql("UPDATE ").Sql(DBDEF_directory).Sql(" SET ").Sql(DBDEF_directory_dateValidated).Sql("=");
        statement.Integer(now).Sql(" WHERE ").Sql(DBDEF_directory_path).Sql("=").Text(path).Sql(";");
    } else {
        // Both phase times stay NULL in a new row and read back as 0, so recording a validation
        // does not mark the folder as indexed.
        statement.Sql("INSERT INTO ").Sql(DBDEF_directory).Sql(" (").Sql(DBDEF_directory_path).Sql(", ");
        statement.Sql(DBDEF_directory_dateValidated).Sql(") VALUES (").Text(path).Sql(", ").Integer(now).Sql(");");
    }
    return fDatabase->Exec(statement);
}

// One upsert replaces a lookup followed by a write, because the statement runs later and the row
// may have come or gone by then. With phase 0 and time 100 an existing row gets
// dateModified_Phase1 = 100 and a new validation time; its Phase2 time stays.
void Agent::QueueDirectoryModified(const char* path, int phase, int64_t modified, int64_t now)
{
    if (!fDatabase)
        return;
    KQSQLiteStatement statement;
    statement.Sql("INSERT INTO ").Sql(DBDEF_directory).Sql(" (").Sql(DBDEF_directory_path).Sql(", ");
    statement.Sql(PhaseColumn(phase)).Sql(", ").Sql(DBDEF_directory_dateValidated).Sql(") VALUES(");
    statement.Text(path).Sql(", ").Integer(modified).Sql(", ").Integer(now).Sql(") ON CONFLICT(");
    statement.Sql(DBDEF_directory_path).Sql(") DO UPDATE SET ").Sql(PhaseColumn(phase)).Sql("=excluded.");
    statement.Sql(PhaseColumn(phase)).Sql(", ").Sql(DBDEF_directory_dateValidated).Sql("=excluded.");
    statement.Sql(DBDEF_directory_dateValidated).Sql(";");
    fDatabase->BatchExec(std::move(statement));
}

// Takes its turn in the queue, so the row can still be read until the batch runs.
void Agent::DeleteDirectory(const char* path)
{
    if (fDatabase)
        fDatabase->BatchExec(DeleteDirectoryStatement(path));
}

int Agent::DeleteDirectoryAtOnce(const char* path)
{
    return fDatabase ? fDatabase->Exec(DeleteDirectoryStatement(path)) : -1;
}

KQSQLiteStatement Agent::BuildCriteriaClause(const Criteria& criteria)
{
    KQSQLiteStatement clause;
    for (size_t c = 0; c < criteria.Count(); ++c) {
        std::vector<CriterionTest> tests;
        for (const KQSQLiteDatabaseCriterionGroup& group : criteria[c].fGroups) {
            for (const Value& value : group.fValues)
                tests.push_back({&group, &value});
        }
        // The brackets keep each criterion whole. AND binds tighter than OR, so without them "a OR
        // b AND c" would be read as "a OR (b AND c)".
        clause.Sql(c > 0 ? " AND " : "").Sql(" ( ");
        AppendAnyOf(clause, tests, 0, tests.size());
        clause.Sql(" ) ");
    }
    return clause;
}

// Whether the resource table exists does not matter here, only whether the schema could be read.
int Agent::SchemaAnswers() const
{
    if (!fDatabase)
        return SQLITE_CANTOPEN;
    bool found = false;
    return HasTable(DBDEF_resource, found);
}

bool Agent::CriteriaNamesAreColumns(const Criteria& criteria) const
{
    for (const KQSQLiteDatabaseCriterion& criterion : criteria) {
        for (const KQSQLiteDatabaseCriterionGroup& group : criterion.fGroups) {
            // A group without values writes no test, so its name never reaches the statement and
            // needs no check.
            if (group.fValues.Count() > 0 && !IsColumnName(group.fField.String()))
                return false;
        }
    }
    return true;
}

int Agent::Search(const SearchTerms& terms, const Criteria* criteria, const Criteria* tagCriteria,
                   SearchResults& results, int limit, int offset, const std::atomic<bool>* keepRunning) const
{
    if (!fDatabase)
        return SQLITE_CANTOPEN;
    // The names must be checked before any clause is built from them. For an unknown column in a
    // readable index the answer is SQLITE_OK with no results added; a damaged index gives its
    // error code instead.
    if ((criteria && !CriteriaNamesAreColumns(*criteria)) || (tagCriteria && !CriteriaNamesAreColumns(*tagCriteria)))
        return SchemaAnswers();
    KQSQLiteStatement criteriaPart;
    if (criteria) {
        if (KQSQLiteStatement clause = BuildCriteriaClause(*criteria); !clause.IsEmpty())
            criteriaPart.Sql("AND (").Append(clause).Sql(") ");
    }
    KQSQLiteStatement tagPart;
    if (tagCriteria) {
        // The address comparison ties each tag row to its own resource; without it every matching
        // tag would pair with every resource.
        if (KQSQLiteStatement clause = BuildCriteriaClause(*tagCriteria); !clause.IsEmpty())
            tagPart.Sql("AND (tag.uri=resource.uri AND (").Append(clause).Sql(") )");
    }
    KQSQLiteDatabaseCriterionGroup labelHolds;
    labelHolds.fField = DBDEF_resource_label;
    labelHolds.fOperator = KQSQLiteDatabaseCriterionGroup::kLike;
    // The term "oak" becomes the pattern "%oak%", which matches anywhere in the label. SQLite's
    // LIKE ignores the case of ASCII letters by default.
    for (const BString& term : terms)
        labelHolds.fValues.Append(Value::Text((std::string("%") + term.String() + "%").c_str()));
    // Pointers are taken only once all values have been appended, since a growing array may move
    // its elements.
    std::vector<CriterionTest> termTests;
    for (const Value& value : labelHolds.fValues)
        termTests.push_back({&labelHolds, &value});
    KQSQLiteStatement termsPart("(");
    AppendAnyOf(termsPart, termTests, 0, termTests.size());
    // Without terms the part becomes "(1)", which is true for all rows and still lets the AND
    // parts follow.
    termsPart.Sql(terms.Count() == 0 ? "1)" : ")");
    KQSQLiteStatement statement;
    // A resource with two matching tags comes out of the join twice, and DISTINCT folds those
    // copies into one. Different resources are never merged, because their ids are among the
    // compared columns.
    statement.Sql("SELECT DISTINCT ").Sql(DBDEF_resource).Sql(".* FROM ").Sql(DBDEF_resource);
    if (!tagPart.IsEmpty())
        statement.Sql(", ").Sql(DBDEF_tag);
    // The tag table joins the FROM list only when the tag part refers to it; otherwise each
    // resource would be paired with all tag rows for nothing.
    statement.Sql(" WHERE ").Append(termsPart).Sql(" ").Append(criteriaPart).Append(tagPart);
    statement.Sql(" ORDER BY ").Sql(DBDEF_resource_label).Sql(" ");
    // Limit 50 with offset 100 gives the rows 101 to 150 in label order.
    statement.Sql(" COLLATE NOCASE LIMIT ").Integer(limit).Sql(" OFFSET ").Integer(offset).Sql(";");
    return fDatabase->Exec(statement, sqliteCB_Search, &results, keepRunning);
}

// Turns one row into one SearchResult. The pointer must be the SearchResults that Search passed
// along; rows are added behind whatever it already holds.
int Agent::sqliteCB_Search(void* results, int count, char** texts, char** names)
{
    if (!results)
        return -1;
    SearchResult result;
    // The two arrays belong together by position: the name at index 3 fills the field at index 3.
    // A new column has to be added at the same place in both.
    BString* fields[] = {&result.uri,         &result.label,           &result.thumbnail, &result.description,
                         &result.library_item_url, &result.contentProvider, &result.price,     &result.carturl};
    static constexpr const char* kNames[] = {"uri",         "label",           "thumbnail", "description",
                                             "library_item_url", "contentProvider", "price",     "carturl"};
    // Column names in any letter case, as SQLite takes them.
    for (int i = 0; i < count; ++i) {
        // Assigning a NULL text is avoided, and the field keeps its empty string.
        if (!texts[i])
            continue;
        for (size_t f = 0; f < std::size(kNames); ++f) {
            if (sqlite3_stricmp(names[i], kNames[f]) == 0) {
                *fields[f] = texts[i];
                break;
            }
        }
    }
    static_cast<SearchResults*>(results)->Append(result);
    return 0;
}
