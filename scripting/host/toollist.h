#pragma once

#include "pf_path.h"
#include "pf_string.h"

#include <vector>

enum ToolListEntryType : int {
    TOOLLIST_GROUP = 1,
    TOOLLIST_SPACER = 2,
    TOOLLIST_TOOL = 3,
    TOOLLIST_BUTTON = 4,
};

// One line of the tool palette layout: a group, a spacer, or a tool (shown
// as a tool or as a button) by its script file's base name.
struct ToolListEntry {
    int type;
    PF_String name;  // "spacer" for a spacer

    bool operator==(const ToolListEntry& other) const { return type == other.type && name == other.name; }
};

// The tool palette layout file "_tool_list.txt": a format version, then
// groups, tools and spacers as words ("group NAME", "tool NAME", "button
// NAME", "spacer"), with "/*" ... "*/" comments. The script host reads the
// factory's and the user's list; the preferences edit the user's.
class ToolList {
public:
    // Fills the entries from the file at fPath: false (and no entries) when
    // it is missing, a folder or unreadable. Malformed content, or a line
    // past the 10,000th entry, ends the read with the entries before it,
    // still true, and marks the list damaged.
    bool Read();
    // Writes the entries to `path`, or to fPath without one; the line of the
    // catch-all group "Other" is left out where it opens the list. False, writing nothing, for an empty path;
    // false when the write fails (the file stream tells the user once), the
    // previous file then staying whole.
    [[nodiscard]] bool Write(const char* path = nullptr) const;
    void ClearEntries() { fEntries.clear(); }

    int fVersion = 0;
    bool fDamaged = false;  // the last read stopped at malformed content
    PF_Path fPath;
    std::vector<ToolListEntry> fEntries;
};
