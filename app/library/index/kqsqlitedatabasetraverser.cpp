#include "kqsqlitedatabasetraverser.h"

#include "bfsref.h"
#include "bpath.h"
#include "kqsqlitedatabase.h"
#include "kqsqlitedatabaseagent.h"
#include "kqsqlitedatabaseupdatethread.h"

#include <ctime>

namespace {

// The clock the file system stamps its times with: no later change gets an
// earlier second than this gives.
int64_t SecondsNow()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return static_cast<int64_t>(now.tv_sec);
}

}  // namespace

KQSQLiteDatabaseTraverser::KQSQLiteDatabaseTraverser(KQSQLiteDatabaseAgent* agent, KQSQLiteDatabasePhase phase)
    : fAgent(agent), fPhase(phase),
      fFailedBatches(agent && agent->Database() ? agent->Database()->FailedBatchCount() : 0)
{
}

KQSQLiteDatabaseTraverser::~KQSQLiteDatabaseTraverser() = default;

bool KQSQLiteDatabaseTraverser::Stopped() const
{
    return (fThread && fThread->ShouldStop()) || KQSQLiteDatabaseUpdateThread::IsShutDown();
}

int KQSQLiteDatabaseTraverser::OnRef(const BFSRef& ref, const BString& name, int flags)
{
    if (Stopped())
        return 0;
    if (++fReportCounter >= kReportsPerBatch) {
        CommitRows();
        fReportCounter = 0;
    }
    const BPath path(ref.Path().c_str());
    fReported.reset();
    if (flags & kFolder) {
        if (!DirWalked(name))
            return kSkipFolder;
        if (const int answer = OnFolder(path); answer != kEnter)
            return answer;
    }
    const bool isDir = DirOk(name, flags);
    if (!isDir && !FileTypeOk(path, flags))
        return 1;
    std::string label = name.String();
    if (!isDir) {
        const size_t dot = label.rfind('.');
        if (dot != std::string::npos && dot > 0)
            label.resize(dot);
    }
    UpdatePhase(path, BString(label.c_str()), isDir);
    return 1;
}

int KQSQLiteDatabaseTraverser::OnFolder(const BPath& path)
{
    const int64_t modified = GetPathSystemModTime(path);
    int64_t stored = 0;
    if (fAgent && fAgent->Database() && (fPhase == ePhase1 || fPhase == ePhase2))
        stored = fAgent->DirectoryLastModified(path.ResolvedPath().String(), fPhase);
    // A time of 0 is the index's "never seen" too: a folder stamped with it (or
    // whose time cannot be read) is examined at every update, never skipped.
    if (modified != 0 && modified == stored)
        return kEnterFoldersOnly;
    // Times are whole seconds: a folder stamped with the second it is listed in
    // (or a later one) may change again within that second and keep its time.
    // Kept as seen, the files added meanwhile would never be examined: its row
    // says "never seen" instead.
    const bool settled = modified < SecondsNow();
    fReported = FolderTime {path.ResolvedPath().String(), settled ? modified : 0};
    return kEnter;
}

void KQSQLiteDatabaseTraverser::OnPush()
{
    BDirRefTraverser::OnPush();
    fWalked.push_back(fReported);
    fReported.reset();
}

void KQSQLiteDatabaseTraverser::OnPop()
{
    BDirRefTraverser::OnPop();
    std::optional<FolderTime> walked = fWalked.back();
    fWalked.pop_back();
    // A stopped walk left the folder's rows unfinished.
    if (walked && !Stopped() && fAgent && (fPhase == ePhase1 || fPhase == ePhase2))
        fWalkedUncommitted.push_back(std::move(*walked));
}

// A folder that vanished or could not be read as the walk entered it keeps no
// time: marked as seen, its files would be skipped when it comes back unchanged.
void KQSQLiteDatabaseTraverser::OnFolderUnlisted()
{
    if (!fWalked.empty())
        fWalked.back().reset();
}

bool KQSQLiteDatabaseTraverser::CommitRows()
{
    std::vector<FolderTime> walked;
    walked.swap(fWalkedUncommitted);
    KQSQLiteDatabase* database = fAgent ? fAgent->Database() : nullptr;
    if (!database)
        return false;
    const int result = database->ExecPendingBatch();
    const uint64_t failedBatches = database->FailedBatchCount();
    const bool landed = result == 0 && failedBatches == fFailedBatches;
    fFailedBatches = failedBatches;
    if (!landed)
        return false;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const FolderTime& folder : walked)
        fAgent->QueueDirectoryModified(folder.fPath.c_str(), fPhase, folder.fModified, now);
    return true;
}
