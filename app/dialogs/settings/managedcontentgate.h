#pragma once
#include "pf_path.h"    // held by value
#include "pf_string.h"  // held by value

#include <string>

// A content folder that an administrator set for every user of the machine.
// The administrator describes it in the read-only, system-wide file
// "zavo/managed-content.conf" of the first folder of XDG_CONFIG_DIRS (default
// "/etc/xdg") that holds one: lines "folder=PATH" and "group=NAME" (the group
// "admin" when the file names none). Only the members of that group may change
// the folder. Without the file nothing is managed.
class ManagedContentGate {
public:
    static constexpr const char* kFileName = "zavo/managed-content.conf";
    static constexpr const char* kDefaultGroup = "admin";

    // Reads the system-wide file. A file that others than its owner may write
    // is not trusted: the folder then counts as unmanaged.
    static ManagedContentGate Read();

    bool IsManaged() const { return fManaged; }
    const PF_Path& Folder() const { return fFolder; }
    const PF_String& Group() const { return fGroup; }
    // Whether the current user is listed among the members of the group; false
    // when the user or the group cannot be looked up.
    bool UserMayChange() const;

private:
    // The gate the lines of a trusted file describe.
    static ManagedContentGate FromLines(const std::string& text);

    bool fManaged = false;
    PF_Path fFolder;
    PF_String fGroup;
};
