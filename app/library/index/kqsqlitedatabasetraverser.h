#pragma once
#include "bdirreftraverser.h"
#include "kqsqlitedatabasephase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BPath;
class KQSQLiteDatabaseAgent;
class KQSQLiteDatabaseUpdateThread;

// The folder walk of an update thread: keeps the folder rows, skips the files of
// folders that have not changed since the phase last saw them, and hands every
// accepted entry to UpdatePhase.
class KQSQLiteDatabaseTraverser : public BDirRefTraverser {
public:
    static constexpr int kReportsPerBatch = 102;

    KQSQLiteDatabaseTraverser(KQSQLiteDatabaseAgent* agent, KQSQLiteDatabasePhase phase);
    ~KQSQLiteDatabaseTraverser() override;

    // The thread whose stop the walk obeys.
    void SetStopCheck(const KQSQLiteDatabaseUpdateThread* thread) { fThread = thread; }

    int OnRef(const BFSRef& ref, const BString& name, int flags) override;
    void OnPush() override;
    void OnPop() override;
    void OnFolderUnlisted() override;
    // Runs the queued rows. The times of the folders walked meanwhile are queued
    // only when every row landed: a folder whose rows were lost is examined again
    // at the next update. False when rows were lost or there is no database.
    bool CommitRows();

protected:
    virtual int64_t GetPathSystemModTime(const BPath& path) = 0;
    virtual bool FileTypeOk(const BPath& path, int flags) = 0;
    virtual bool DirOk(const BString& name, int flags) = 0;
    // Whether the walk enters the folder at all.
    virtual bool DirWalked(const BString& name) = 0;
    virtual void UpdatePhase(const BPath& path, const BString& label, bool isDir) = 0;

    KQSQLiteDatabaseAgent* Agent() const { return fAgent; }
    KQSQLiteDatabasePhase Phase() const { return fPhase; }
    bool Stopped() const;

private:
    struct FolderTime {
        std::string fPath;
        int64_t fModified;
    };
    int OnFolder(const BPath& path);

    KQSQLiteDatabaseAgent* fAgent;  // owned by the thread's step
    KQSQLiteDatabasePhase fPhase;
    const KQSQLiteDatabaseUpdateThread* fThread = nullptr;
    int fReportCounter = 0;
    // The time of the folder just reported, of each folder being walked, and of
    // the folders walked whose rows wait to be committed.
    std::optional<FolderTime> fReported;
    std::vector<std::optional<FolderTime>> fWalked;
    std::vector<FolderTime> fWalkedUncommitted;
    uint64_t fFailedBatches = 0;  // the database's count when the rows were last committed
};
