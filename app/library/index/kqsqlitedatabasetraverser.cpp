#include "kqsqlitedatabasetraverser.h"

#include "bfsref.h"
#include "bpath.h"
#include "kqsqlitedatabase.h"
#include "kqsqlitedatabaseagent.h"
#include "kqsqlitedatabaseupdatethread.h"

#include <ctime>

KQSQLiteDatabaseTraverser::KQSQLiteDatabaseTraverser(KQSQLiteDatabaseAgent* agent, KQSQLiteDatabasePhase phase)
    : fAgent(agent), fPhase(phase)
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
    KQSQLiteDatabase* database = fAgent ? fAgent->Database() : nullptr;
    if (++fReportCounter >= kReportsPerBatch) {
        if (database)
            database->ExecPendingBatch();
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
    if (modified == stored)
        return kEnterFoldersOnly;
    fReported = FolderTime {path.ResolvedPath().String(), modified};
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
    if (!walked || Stopped() || !fAgent || (fPhase != ePhase1 && fPhase != ePhase2))
        return;
    fAgent->QueueDirectoryModified(walked->fPath.c_str(), fPhase, walked->fModified,
                                   static_cast<int64_t>(std::time(nullptr)));
}
