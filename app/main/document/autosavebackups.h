#pragma once
// The "Backups" folder beside the autosave files: what recovery keeps of each
// autosave it reopened or declined, for thirty days.
#include "pf_path.h"  // held by value

class AutosaveBackups {
public:
    static constexpr float kKeptDays = 30.0f;

    explicit AutosaveBackups(const PF_Path& folder) : fFolder(folder) {}

    // Makes the folder, with the folders above it, when it is missing; private
    // to this user (mode 0700), as every folder that holds the user's documents.
    bool Create() const;
    // Makes `folder` and its missing parents with mode 0700 and narrows an
    // existing folder of this user's to 0700. False when it is no folder after.
    static bool CreatePrivateFolder(const PF_Path& folder);
    // Deletes the files older than the kept days by their modification time; a
    // file whose time cannot be read counts as very old, one from the future as
    // new. Folders and hidden names stay.
    void Prune() const;
    // Moves `file` into the folder under its own name, or its base name with
    // "_2", "_3" and so on when that is taken; never replaces a backup. The
    // backup's days count from now. False, with the file still where it was,
    // when it could not be moved.
    bool Keep(const PF_Path& file) const;

    const PF_Path& Folder() const { return fFolder; }

private:
    PF_Path fFolder;
};
