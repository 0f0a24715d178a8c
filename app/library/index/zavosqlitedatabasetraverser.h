#pragma once
#include "kqsqlitedatabaseagent.h"
#include "kqsqlitedatabasetraverser.h"

// The application's rules for the index walk: which files are library content,
// which folders are walked, and the columns of their rows.
class ZavoSQLiteDatabaseTraverser : public KQSQLiteDatabaseTraverser {
public:
    using KQSQLiteDatabaseTraverser::KQSQLiteDatabaseTraverser;

    // The pairs of one resource row: 18 for a file, 17 for a folder.
    static void BuildPhase1FieldsAndValues(const char* uri, const char* label, bool isDir,
                                           KQSQLiteDatabaseAgent::FieldValuePairs& pairs);
    // The same pairs with an empty label and address.
    static KQSQLiteDatabaseAgent::FieldValuePairs BuildEmptyRow(bool isDir);
    // Whether a file is content the index lists, by its extension or media type.
    static bool IsIndexedFile(const BPath& path);

protected:
    int64_t GetPathSystemModTime(const BPath& path) override;
    bool FileTypeOk(const BPath& path, int flags) override;
    bool DirOk(const BString& name, int flags) override;
    bool DirWalked(const BString& name) override;
    void UpdatePhase(const BPath& path, const BString& label, bool isDir) override;
};
