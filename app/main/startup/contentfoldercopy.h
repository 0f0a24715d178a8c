#pragma once
#include "copydirectory.h"
#include "pf_path.h"
#include "pf_string.h"

// Fills the user's content folder from the factory folders: first a run that
// only counts the files, then one that copies them and moves the bar. Made on
// the main thread with everything it needs; Run touches nothing but files and
// the progress record, so it runs on a worker.
class ContentFolderCopy {
public:
    struct Folders {
        PF_Path fCommon;          // the factory's shared content
        PF_Path fOwn;             // the factory's content of this application
        PF_Path fFactoryScripts;  // may be empty
        PF_Path fUser;            // the content folder being filled
    };
    // `readme` names the versioned read-me folder, `pastedImages` the
    // library's folder of pasted pictures (already localised).
    ContentFolderCopy(Folders folders, PF_String readme, PF_String pastedImages);

    void Run(CopyProgress& progress);

private:
    void OneRun(CopyProgress& progress, int& count, int& total, bool copying);
    void CopyToolList();

    Folders fFolders;
    PF_String fReadme;
    PF_String fPastedImages;
};
