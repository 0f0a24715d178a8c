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
    int64_t time;  // modification time in whole seconds; 0 when unreadable
};

bool IsFolder(const PF_Path& path)
{
    struct stat info;
    return stat(path.Buffer(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whole seconds as the system holds them: cut to 32 bits, a time past 2038
// would pass for an old one, or for one that cannot be read.
int64_t ModificationTime(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return static_cast<int64_t>(info.st_mtime);
}

std::vector<CachedFile> ListFolder(const PF_Path& folder)
{
    std::vector<CachedFile> files;
    PF_FileLister lister(folder.Buffer(), false);
    std::string base(folder.Buffer());
    if (!base.empty() && base.back() != '/')
        base += '/';
    while (const char* name = lister.GetNextFile()) {
        std::string path = base + name;
        const int64_t time = ModificationTime(path);
        files.push_back({std::move(path), time});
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
        if (files[i].time > 0)
            (void)PF_Path(files[i].path.c_str()).DeleteFile();
    }
}
