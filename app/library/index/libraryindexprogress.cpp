/*
 * Keeps a single progress record for the process behind one mutex; updates change it in place,
 * while readers get a copy that later reports cannot alter.
 */
#include "libraryindexprogress.h"

#include <mutex>

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

LibraryIndexProgress::State& Shared()
{
    static LibraryIndexProgress::State state;
    return state;
}

}  // namespace

void LibraryIndexProgress::Report(KQSQLiteDatabasePhase phase)
{
    std::lock_guard<std::mutex> hold(Lock());
    State& state = Shared();
    state.fPhase = phase;
    // Requests may overlap, so the count returns to 0 only when the last one ends; an extra
    // ePhaseDone at 0 changes nothing.
    if (phase == ePhase1)
        ++state.fRunningRequests;
    else if (phase == ePhaseDone && state.fRunningRequests > 0)
        --state.fRunningRequests;
    if (state.fRunningRequests == 0) {
        state.fFolder.clear();
        state.fFoldersDone = 0;
    }
}

void LibraryIndexProgress::ReportFolder(const char* folder)
{
    std::lock_guard<std::mutex> hold(Lock());
    Shared().fFolder = folder ? folder : "";
    ++Shared().fFoldersDone;
}

LibraryIndexProgress::State LibraryIndexProgress::Current()
{
    std::lock_guard<std::mutex> hold(Lock());
    return Shared();
}
