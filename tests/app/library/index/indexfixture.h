#pragma once
#include "kqsqlitedatabase.h"
#include "librarytestsupport.h"
#include "zavosqlitedatabaseagent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An index of its own in a scratch folder, with every table made; Trace() records
// each statement run from then on.
struct IndexFixture : ::testing::Test {
    ScratchFolder folder;
    std::string path = folder / "LibraryIndex_1.db";
    KQSQLiteDatabase database {path};
    ZavoSQLiteDatabaseAgent agent {&database};
    std::vector<std::string> trace;

    void SetUp() override { agent.CreateAllTablesIfNeeded(); }
    void Trace()
    {
        database.SetTrace([this](const std::string& sql) { trace.push_back(sql); });
    }
    std::string Rows(const std::string& sql) { return SqliteShell(path, sql); }
};
