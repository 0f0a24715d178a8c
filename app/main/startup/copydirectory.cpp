#include "copydirectory.h"

#include "pf_filelister.h"
#include "pf_path.h"
#include "pf_stringlist.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kFilesPerBarStep = 20;

bool IsFolder(const PF_Path& path)
{
    struct stat info;
    return stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsExcluded(const PF_StringList* excluded, const PF_Path& folder)
{
    if (!excluded)
        return false;
    for (int i = 0; i < excluded->Count(); ++i) {
        if (PF_String((*excluded)[i]) == folder.Buffer())
            return true;
    }
    return false;
}

bool Cancelled(const CopyProgress* progress)
{
    return progress && progress->fCancelled.load(std::memory_order_relaxed);
}

// Where a folder really is, whatever links lead to it; empty when it cannot be told.
std::string RealPlace(const PF_Path& folder)
{
    std::unique_ptr<char, decltype(&free)> place(realpath(folder.Buffer(), nullptr), &free);
    return place ? std::string(place.get()) : std::string();
}

bool Holds(const std::string& outer, const std::string& inner)
{
    if (outer.empty() || inner.compare(0, outer.size(), outer) != 0)
        return false;
    return inner.size() == outer.size() || outer.back() == '/' || inner[outer.size()] == '/';
}

// `trail` holds where the whole copy goes, then the folders being copied on
// the way down. A folder that holds one of them (the user's folder made
// inside the factory's, a link back up the tree) would be copied into itself
// without end.
void CopyTree(const PF_Path& source, const PF_Path& destination, std::vector<std::string>& trail,
              CopyProgress* progress, int& count, int& total, bool foldersOnly, const PF_StringList* excluded)
{
    if (Cancelled(progress))
        return;
    destination.CreateDir(false, false);
    if (source.IsEmpty())
        return;  // no factory folder of this kind: the folder alone
    trail.push_back(RealPlace(source));
    PF_FileLister lister(source.Buffer(), true);
    while (const char* name = lister.GetNextFile()) {
        if (!*name || Cancelled(progress))
            break;
        PF_Path from = source;
        from.Append(name);
        PF_Path to = destination;
        to.Append(name);
        if (IsFolder(from)) {
            const std::string place = RealPlace(from);
            const bool loops =
                std::any_of(trail.begin(), trail.end(), [&](const std::string& inner) { return Holds(place, inner); });
            if (name[0] != '.' && !IsExcluded(excluded, from) && !loops)
                CopyTree(from, to, trail, progress, count, total, foldersOnly, excluded);
            continue;
        }
        if (!foldersOnly && total > 0)
            from.CopyFile(to.Buffer());
        ++count;
        if (total > 0 && progress && count % kFilesPerBarStep == 0)
            progress->fBar.store(static_cast<float>(count) / static_cast<float>(total), std::memory_order_relaxed);
    }
    trail.pop_back();
}

}  // namespace

void CopyDirectory(const PF_Path& source, const PF_Path& destination, CopyProgress* progress, int& count,
                   int& total, bool foldersOnly, const PF_StringList* excluded)
{
    if (Cancelled(progress))
        return;
    destination.CreateDir(false, false);
    std::vector<std::string> trail {RealPlace(destination)};
    CopyTree(source, destination, trail, progress, count, total, foldersOnly, excluded);
}
