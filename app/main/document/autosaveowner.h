#pragma once
// The folder inside the shared autosave folder where one running editor keeps
// its autosaves. Beside it lies a hidden lock file that the editor holds
// locked for as long as it runs; the system drops the lock when the process
// ends, by a crash too, and from then on the folder's autosaves are left for
// recovery. A lock another editor can take means its owner is gone.
#include "pf_path.h"  // held by value

#include <memory>
#include <vector>

class AutosaveOwner {
public:
    // Makes a fresh folder of this editor's in `autosaveFolder`, locked before
    // it appears; null when either cannot be made.
    static std::unique_ptr<AutosaveOwner> Claim(const PF_Path& autosaveFolder);
    // Deletes the files in the folder, the folder and its lock: an editor that
    // ends properly leaves nothing to recover.
    ~AutosaveOwner();
    AutosaveOwner(const AutosaveOwner&) = delete;
    AutosaveOwner& operator=(const AutosaveOwner&) = delete;

    const PF_Path& Folder() const { return fFolder; }
    // Takes the lock again, and makes the folder again, when they were
    // deleted: without its lock others take the folder for one whose editor
    // ended. False when the lock cannot be had back.
    bool Hold();

    // The editors' folders in `autosaveFolder` whose editor no longer runs, by name.
    static std::vector<PF_Path> AbandonedFolders(const PF_Path& autosaveFolder);
    // Removes an abandoned folder once it is empty, and then its lock.
    static void RemoveEmptyFolder(const PF_Path& folder);

private:
    AutosaveOwner(const PF_Path& folder, int lock) : fFolder(folder), fLock(lock) {}
    bool IsHeld() const;

    PF_Path fFolder;
    int fLock;  // descriptor of the locked file, open for the owner's life
};
