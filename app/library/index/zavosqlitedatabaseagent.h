#pragma once
#include "kqsqlitedatabaseagent.h"

#include <string>

// The application's index agent: the resource table's own layout and the
// assets table.
class ZavoSQLiteDatabaseAgent : public KQSQLiteDatabaseAgent {
public:
    static constexpr const char* DBDEF_resource_user_comments = "user_comments";
    static constexpr const char* DBDEF_assets = "assets";
    static constexpr const char* DBDEF_asset_name = "asset_name";
    static constexpr const char* DBDEF_asset_uri = "asset_uri";
    static constexpr const char* DBDEF_asset_doc_uri = "uri";
    static constexpr int kIndexVersion = 1;

    using KQSQLiteDatabaseAgent::KQSQLiteDatabaseAgent;

    void CreateResourceTableIfNeeded() override;
    void CreateAssetsTableIfNeeded();
    void CreateAllTablesIfNeeded();

    // Appends one page of distinct resources that have an asset meeting the
    // criteria, in the database's order.
    int SearchAssets(const Criteria& criteria, SearchResults& results, int limit, int offset,
                      const std::atomic<bool>* keepRunning = nullptr) const;

    // The address a file's rows carry in the index ("file://" and the path).
    static std::string AddressOfPath(const std::string& path);
    // Removes the file's resource row at once, as DeleteDirectoryAtOnce does.
    int DeleteResource(const std::string& path);

    // The folder of the index file ("LibraryIndex_1.db"): the program gives its
    // cache folder before the first use. A later call opens the index in the
    // new folder for the agents made from then on.
    static void SetIndexFolder(const std::string& folder);
    static std::string IndexPath();
    // Moves the index file of this version, with the journal files SQLite
    // keeps beside it, from an earlier folder into `folder`, unless `folder`
    // holds one already; true when it moved. Other versions' files stay.
    static bool MoveIndex(const std::string& from, const std::string& folder);
};

// The process-wide index, opened on first use, with every table made.
ZavoSQLiteDatabaseAgent ZavoDatabaseAgent();
