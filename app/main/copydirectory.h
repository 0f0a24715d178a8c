#pragma once
class PF_Path;
class PF_ProgressWnd;
class PF_StringList;

// Copies the folder tree `source` into `destination` (made when missing).
// Folders whose names begin with "." are left out, and so are the source
// folders listed in `excluded` (may be null). Every file found adds 1 to
// `count`; it is copied (replacing a file there) only when `total` is above 0
// and `foldersOnly` is false, so a run with total 0 counts what a real run would
// copy. With a window and a total, the bar moves every 20 files.
void CopyDirectory(const PF_Path& source, const PF_Path& destination, PF_ProgressWnd* window, int& count,
                   int& total, bool foldersOnly, const PF_StringList* excluded);
