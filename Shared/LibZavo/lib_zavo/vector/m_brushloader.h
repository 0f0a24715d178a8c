#pragma once
#include "pf_path.h"  // held by value

#include <functional>
#include <set>
#include <string>

// Builds the process-wide brush library, ZavoGlobals::BrushList, whose brushes
// live until UnloadBrushes: the factory brushes of the program's resources,
// then the user's own. Brush files come before image and folder brushes,
// factory brushes before the user's, and within each pass the folder's entries
// in name order. A path is loaded once, and an image that a brush file lists
// is not loaded again as a brush of its own. Main thread only, before any
// document is drawn.
class M_BrushLoader {
public:
    // The factory brush folders "Support/Common/Brushes" and "Support/Brushes"
    // of `resources`, then the user's brush folder `userFolder` (may be empty);
    // brushes already in the library are not loaded again.
    static void LoadBrushes(const PF_Path& resources, const PF_Path& userFolder);
    // Deletes every brush of the library and empties it.
    static void UnloadBrushes();

    // Appends a brush made of `path` (M_Brush's constructor reads its settings)
    // unless the path does not exist or is taken already; a brush file that
    // cannot be read still gives a brush, with the default settings.
    void LoadBrush(const PF_Path& path, bool flag);
    // Calls `visit(folder/name)` for each entry of `folder` whose name does not
    // begin with ".", in name order, not recursively; nothing when `folder` is
    // empty or no folder.
    static void IterateBrushFolder(const PF_Path& folder, const std::function<void(const PF_Path&)>& visit);

private:
    // Brush files first, then image files and folders.
    void LoadFolder(const PF_Path& folder, bool flag);

    std::set<std::string> fTaken;  // paths already loaded, brush files' images included
};
