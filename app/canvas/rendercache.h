#pragma once
#include "pf_path.h"  // returned by value

// The folder of preview renders inside the user's custom content folder, kept
// to ZavoGlobals::MaxRenderCacheFiles files by deleting the oldest. Main thread.
namespace RenderCache {

// The folder's path, created when missing; empty without a custom content
// folder. A folder that cannot be created is not reported: the path comes
// back all the same and callers test it again.
PF_Path Folder();
// Deletes all but the newest files of the folder; hidden files are neither
// counted nor deleted, nor is a file whose age cannot be read.
void Clean();
// The same for a given folder and limit (what Clean does with the cache's).
void CleanFolder(const PF_Path& folder, int limit);

}  // namespace RenderCache
