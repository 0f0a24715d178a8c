#pragma once

// The passes of an indexing request. The first writes folder times of its own
// and rewrites existing rows; the second, started when the first ends, only adds
// rows for files that have none.
enum KQSQLiteDatabasePhase {
    ePhase1 = 0,
    ePhase2 = 1,
    ePhaseDone = 2,  // reported when the second pass has ended
};
