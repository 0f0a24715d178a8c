#pragma once
#include "kqsqlitedatabasephase.h"

#include <cstddef>
#include <string>

// How far the library's index updating has come, for a progress display: update
// threads report into it, any thread reads a copy.
class LibraryIndexProgress {
public:
    struct State {
        int fRunningRequests = 0;   // requests whose second phase has not ended
        KQSQLiteDatabasePhase fPhase = ePhaseDone;  // of the latest report
        std::string fFolder;        // the folder being walked
        size_t fFoldersDone = 0;    // listed folders walked since updating was last idle
    };

    static void Report(KQSQLiteDatabasePhase phase);
    static void ReportFolder(const char* folder);
    static State Current();
};
