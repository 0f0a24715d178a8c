#pragma once
#include "barray.h"
#include "bstring.h"
#include "kqsqlitestatement.h"

#include <atomic>
#include <cstdint>

class KQSQLiteDatabase;

// The handle through which code reads and writes the library index: creates the
// tables, tests what exists, queues resource rows and keeps folder rows. Agents
// are values; a copy works on the same database, which it does not own. An agent
// without a database does nothing and its tests answer -1.
class KQSQLiteDatabaseAgent {
public:
    // The schema's names: the only names that ever reach a statement's text.
    static constexpr const char* DBDEF_resource = "resource";
    static constexpr const char* DBDEF_resource_id = "id";
    static constexpr const char* DBDEF_resource_uti = "uti";
    static constexpr const char* DBDEF_resource_fileSignature = "fileSignature";
    static constexpr const char* DBDEF_resource_label = "label";
    static constexpr const char* DBDEF_resource_uri = "uri";
    static constexpr const char* DBDEF_resource_thumbnail = "thumbnail";
    static constexpr const char* DBDEF_resource_description = "description";
    static constexpr const char* DBDEF_resource_library_item_url = "library_item_url";
    static constexpr const char* DBDEF_resource_dateAdded = "dateAdded";
    static constexpr const char* DBDEF_resource_dateValidated = "dateValidated";
    static constexpr const char* DBDEF_resource_dateLastUsed = "dateLastUsed";
    static constexpr const char* DBDEF_resource_useCount = "useCount";
    static constexpr const char* DBDEF_resource_creator = "creator";
    static constexpr const char* DBDEF_resource_isRemote = "isRemote";
    static constexpr const char* DBDEF_resource_isDir = "isDir";
    static constexpr const char* DBDEF_resource_contentProvider = "contentProvider";
    static constexpr const char* DBDEF_resource_price = "price";
    static constexpr const char* DBDEF_resource_carturl = "carturl";
    static constexpr const char* DBDEF_resource_framerate = "framerate";
    static constexpr const char* DBDEF_resource_dc_type = "type";
    static constexpr const char* DBDEF_resource_dc_title = "title";
    static constexpr const char* DBDEF_resource_dc_contributor = "contributor";
    static constexpr const char* DBDEF_resource_dc_rights = "rights";
    static constexpr const char* DBDEF_resource_dc_rightsholder = "rightsholder";
    static constexpr const char* DBDEF_resource_dc_created = "created";
    static constexpr const char* DBDEF_resource_dc_hasVersion = "hasVersion";
    static constexpr const char* DBDEF_resource_dc_audience = "audience";
    static constexpr const char* DBDEF_resource_dc_instructionalMethod = "instructionalMethod";
    static constexpr const char* DBDEF_resource_dc_subject = "subject";
    static constexpr const char* DBDEF_resource_dc_requires = "requires";
    static constexpr const char* DBDEF_relations = "relations";
    static constexpr const char* DBDEF_relations_fileSignature1 = "fileSignature1";
    static constexpr const char* DBDEF_relations_fileSignature2 = "fileSignature2";
    static constexpr const char* DBDEF_searchHistory = "searchHistory";
    static constexpr const char* DBDEF_searchHistory_search = "search";
    static constexpr const char* DBDEF_searchHistory_tally = "tally";
    static constexpr const char* DBDEF_searchHistory_dateLastSearched = "dateLastSearched";
    static constexpr const char* DBDEF_tag = "tag";
    static constexpr const char* DBDEF_tag_tagString = "tagString";
    static constexpr const char* DBDEF_tag_uri = "uri";
    static constexpr const char* DBDEF_directory = "directory";
    static constexpr const char* DBDEF_directory_path = "path";
    static constexpr const char* DBDEF_directory_dateModified_Phase1 = "dateModified_Phase1";
    static constexpr const char* DBDEF_directory_dateModified_Phase2 = "dateModified_Phase2";
    static constexpr const char* DBDEF_directory_dateValidated = "dateValidated";

    // One SQL value. Kinds: 0 none (writes nothing, so a test with it is an
    // invalid statement), 1 integer, 2 text, 3 the current date and time.
    struct Value {
        enum Kind { kNone = 0, kInteger = 1, kText = 2, kNow = 3 };
        int fKind = kNone;
        int64_t fInteger = 0;
        BString fText;

        static Value Integer(int64_t value) { return {kInteger, value, BString()}; }
        static Value Text(const char* value) { return {kText, 0, BString(value)}; }
        static Value Now() { return {kNow, 0, BString()}; }
        // Appends the value to a statement: a bound "?", or DATETIME().
        void AppendTo(KQSQLiteStatement& statement) const;
    };

    struct FieldValuePair {
        BString fField;
        Value fValue;
    };
    using FieldValuePairs = BArray<FieldValuePair>;

    // The tests of one column: operator 0 equality ("IS NOT" when negated), 1 LIKE.
    struct KQSQLiteDatabaseCriterionGroup {
        enum Operator { kEquals = 0, kLike = 1 };
        BString fField;
        BArray<Value> fValues {4, 8};
        int fOperator = kEquals;
        bool fNegated = false;
    };
    // One AND term: it holds when any test of any of its groups holds.
    struct KQSQLiteDatabaseCriterion {
        BArray<KQSQLiteDatabaseCriterionGroup> fGroups {4, 8};
    };
    using Criteria = BArray<KQSQLiteDatabaseCriterion>;

    // One found resource; a text is empty when its column is missing or NULL.
    struct SearchResult {
        BString uri, label, thumbnail, description, library_item_url, contentProvider, price, carturl;
    };
    using SearchResults = BArray<SearchResult>;
    using SearchTerms = BArray<BString>;

    explicit KQSQLiteDatabaseAgent(KQSQLiteDatabase* database = nullptr) : fDatabase(database) {}
    virtual ~KQSQLiteDatabaseAgent();

    KQSQLiteDatabase* Database() const { return fDatabase; }

    virtual void CreateResourceTableIfNeeded();
    virtual void CreateRelationsTableIfNeeded();
    virtual void CreateSearchHistoryTableIfNeeded();
    virtual void CreateDirectoryTableIfNeeded();
    virtual void CreateTagTableIfNeeded();

    // 0, -1 without a database, else SQLite's code; `found` tells whether a row came.
    int HasTable(const char* name, bool& found) const;
    // Whether a resource row has the pair's value in the pair's column; a column
    // the resource table lacks is an error.
    int TableHas(const FieldValuePair& pair, bool& found) const;
    // Whether `name` names a column of the index: "column" of the resource table
    // or "table.column".
    bool IsColumnName(const char* name) const;
    // What an insert does with a row whose address exists already.
    enum class OnExisting { kFail, kKeep, kRewrite };
    // Queues one resource row; dateAdded and dateValidated are the time of the
    // insert. A rewritten row keeps its dateAdded and gets a new dateValidated.
    void InsertResource(const FieldValuePairs& pairs, OnExisting existing = OnExisting::kFail);

    int HasDirectory(const char* path, bool& found) const;
    long DirectoryLastValidated(const char* path) const;
    // The folder's stored modification time for an indexing phase (0 or 1); 0 when none.
    long DirectoryLastModified(const char* path, int phase) const;
    // Runs at once: the folder's validation time.
    int WriteDirectoryValidated(const char* path, int64_t now);
    // Queues the folder's time for a phase (0 or 1) with its validation time. Queued
    // behind the folder's own rows, it is never committed before them.
    void QueueDirectoryModified(const char* path, int phase, int64_t modified, int64_t now);
    void DeleteDirectory(const char* path);
    // Runs at once, never waiting for an update thread that holds the queue while
    // it walks its folders: for the window's thread. 0, -1 without a database,
    // else SQLite's code.
    int DeleteDirectoryAtOnce(const char* path);

    // " ( a = ? OR a = ? )  AND  ( b LIKE ? ) "; empty without criteria.
    static KQSQLiteStatement BuildCriteriaClause(const Criteria& criteria);
    // Appends one page of distinct resources, ordered by label ignoring case, whose
    // label holds any term (all rows without terms) and that meet the criteria and
    // the tag criteria. Criteria naming a column the index lacks find nothing.
    // The SQLite result code: SQLITE_OK when the page is whole.
    int Search(const SearchTerms& terms, const Criteria* criteria, const Criteria* tagCriteria,
                SearchResults& results, int limit, int offset,
                const std::atomic<bool>* keepRunning = nullptr) const;
    bool CriteriaNamesAreColumns(const Criteria& criteria) const;
    // SQLITE_OK when the index reads at all: a column check that failed on a
    // damaged file is no column that is missing.
    int SchemaAnswers() const;

    static int sqliteCB_Search(void* results, int count, char** texts, char** names);

protected:
    // Creates the table unless a table of the name exists.
    void CreateTableIfNeeded(const char* name, const BString& createStatement);

private:
    KQSQLiteDatabase* fDatabase;
};
