#pragma once
#include <atomic>

class PF_Path;
class PF_StringList;

// What a folder copy running on a worker shares with the thread that shows
// its progress.
struct CopyProgress {
    std::atomic<float> fBar {0.0f};        // 0 to 1: the share of the files done
    std::atomic<bool> fCancelled {false};  // set by the watcher; the copy stops at the next entry
};

// Copies the folder tree `source` into `destination` (made when missing).
// Folders whose names begin with "." are left out, and so are the source
// folders listed in `excluded` (may be null). Every file found adds 1 to
// `count`; it is copied (replacing a file there) only when `total` is above 0
// and `foldersOnly` is false, so a run with total 0 counts what a real run would
// copy. With a progress record and a total, the bar moves every 20 files; once
// the record is cancelled nothing more is copied or made. A source folder that
// holds the destination, or one that a link leads back to from inside the
// copied tree, is left out: it would be copied into itself.
void CopyDirectory(const PF_Path& source, const PF_Path& destination, CopyProgress* progress, int& count,
                   int& total, bool foldersOnly, const PF_StringList* excluded);
