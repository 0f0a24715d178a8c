#pragma once
// The editors that use one autosave folder. Each running editor holds a shared
// lock on the file named like the folder with ".users" beside it (outside, so
// that it outlives the folder and never counts among its files); the files in
// the folder are another editor's live recovery copies, not leftovers of a run
// that ended badly, while any other editor holds it. The system drops the
// lock of a process that died.
#include "pf_path.h"  // held by value

class AutosaveFolderUsers {
public:
    AutosaveFolderUsers() = default;
    ~AutosaveFolderUsers();
    AutosaveFolderUsers(const AutosaveFolderUsers&) = delete;
    AutosaveFolderUsers& operator=(const AutosaveFolderUsers&) = delete;

    // Leaves the folder joined before, if any, and joins `folder`.
    void Use(const PF_Path& folder);
    // True when no other running editor uses the folder; also when this one
    // could not join it, as it cannot tell then.
    bool Alone();

private:
    void Join();
    void Leave();

    PF_Path fFolder;
    int fFile = -1;
};
