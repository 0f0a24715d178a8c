#include "pf_tempfile.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxPathBytes = 2048;  // terminating zero included

bool IsFolder(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

std::mutex gMadeFolderLock;
std::string gMadeFolder;  // made on first need, empty until then

void RemoveMadeFolderIfEmpty()
{
    // Files left in it may still be used by another process, so only an empty folder goes.
    rmdir(gMadeFolder.c_str());
}

// A private folder for this process's temporary files, mode 0700.
std::string MadeFolder()
{
    std::lock_guard<std::mutex> lock(gMadeFolderLock);
    if (gMadeFolder.empty()) {
        std::string pattern = "/tmp/zavo-XXXXXX";
        if (mkdtemp(pattern.data())) {
            gMadeFolder = pattern;
            std::atexit(RemoveMadeFolderIfEmpty);
        }
    }
    return gMadeFolder;
}

PF_Path TemporaryFolder()
{
    PF_Path folder(std::getenv("TMPDIR"));
    if (!folder.BeginsWith("/") || !IsFolder(folder.Buffer()))
        folder = MadeFolder().c_str();
    while (folder.Length() > 1 && folder.EndsWith("/"))
        folder.TruncateFromEnd(1);
    return folder;
}

} // namespace

PF_Path PF_TempFilename()
{
    const PF_Path name = PF_Path::UniqueFileName();
    PF_Path path = TemporaryFolder();
    if (name.IsEmpty() || path.IsEmpty() || path.Length() + 1 + name.Length() + 1 > kMaxPathBytes)
        return PF_Path();
    return path.Append(name.Buffer());
}

PF_Path PF_TempFolder()
{
    return PF_TempFilename().Parent();
}
