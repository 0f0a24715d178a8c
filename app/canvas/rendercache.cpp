#include "rendercache.h"

#include "pf_app.h"
#include "pf_filelister.h"
#include "zavoglobals.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct CachedFile {
    std::string path;
    int64_t time;   // modification time in whole seconds; 0 when unreadable
    bool readable;  // its status could be read: it may be deleted
};

bool IsFolder(const PF_Path& path)
{
    struct stat info;
    return stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry's own status, a link's rather than what it leads to: a link
// that leads nowhere is as old as it is, not unreadable. Whole seconds as the
// system holds them: cut to 32 bits, a time past 2038 would pass for an old
// one. A file dated at or before 1970 is still readable and may go.
CachedFile Entry(std::string path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return {std::move(path), 0, false};
    return {std::move(path), static_cast<int64_t>(info.st_mtime), true};
}

std::vector<CachedFile> ListFolder(const PF_Path& folder)
{
    std::vector<CachedFile> files;
    PF_FileLister lister(folder.Buffer(), false);
    std::string base(folder.Buffer());
    if (!base.empty() && base.back() != '/')
        base += '/';
    while (const char* name = lister.GetNextFile()) {
        files.push_back(Entry(base + name));
    }
    return files;
}

}  // namespace

PF_Path RenderCache::Folder()
{
    if (!PF_App::gApp || PF_App::gApp->UserSupportFilesFolder("").IsEmpty())
        return PF_Path();
    PF_Path path = PF_App::gApp->UserSupportFilesFolder("Render Cache");
    struct stat info;
    if (stat(path.Buffer(), &info) != 0 || !S_ISDIR(info.st_mode))
        (void)path.CreateDir(false, false);
    return path;
}

void RenderCache::Clean()
{
    CleanFolder(Folder(), ZavoGlobals::MaxRenderCacheFiles);
}

// A negative limit keeps everything: only a limit of 0 or more says how many stay.
void RenderCache::CleanFolder(const PF_Path& folder, int limit)
{
    if (folder.IsEmpty() || limit < 0 || !IsFolder(folder))
        return;
    std::vector<CachedFile> files = ListFolder(folder);
    if (files.size() <= static_cast<size_t>(limit))
        return;
    // Newest first; of two equal times the one listed first stays first.
    std::stable_sort(files.begin(), files.end(),
                     [](const CachedFile& a, const CachedFile& b) { return a.time > b.time; });
    for (size_t i = static_cast<size_t>(limit); i < files.size(); ++i) {
        if (files[i].readable)
            (void)PF_Path(files[i].path.c_str()).DeleteFile();
    }
}
