#include "autosavebackups.h"

#include <cerrno>
#include <ctime>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double kUnknownAgeSeconds = 100000000.0;
constexpr mode_t kPrivateFolderMode = 0700;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The age in days as the backups count it: whole seconds since the last
// change, turned into days in single precision.
float AgeInDays(const struct stat& info, time_t now)
{
    const double seconds = info.st_mtime == 0 ? kUnknownAgeSeconds : static_cast<double>(now - info.st_mtime);
    return static_cast<float>(seconds) / 60.0f / 60.0f / 24.0f;
}

// The name the n-th backup of `name` takes: the name itself first, then the
// base name with "_n" before the extension.
std::string NumberedName(const std::string& name, int n)
{
    if (n == 1)
        return name;
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return name + "_" + std::to_string(n);
    return name.substr(0, dot) + "_" + std::to_string(n) + name.substr(dot);
}

// A backup's thirty days count from when it was kept: the autosave's own time
// may be older than that already, after a long break from a crashed editor.
void MarkKeptNow(const PF_Path& backup)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    (void)utimensat(AT_FDCWD, backup.Buffer(), times, AT_SYMLINK_NOFOLLOW);
}

}  // namespace

bool AutosaveBackups::Create() const
{
    return CreatePrivateFolder(fFolder);
}

bool AutosaveBackups::CreatePrivateFolder(const PF_Path& folder)
{
    const std::string path = folder.Buffer();
    if (path.empty())
        return false;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string level = path.substr(0, slash);
        if (mkdir(level.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_uid == geteuid() && (info.st_mode & 07777) != kPrivateFolderMode)
        chmod(path.c_str(), kPrivateFolderMode);
    return true;
}

void AutosaveBackups::Prune() const
{
    const std::unique_ptr<DIR, DirCloser> dir(opendir(fFolder.Buffer()));
    if (!dir)
        return;
    const int folder = dirfd(dir.get());
    const time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat info;
        if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;  // gone meanwhile, or not a file: the others are still looked at
        if (AgeInDays(info, now) > kKeptDays)
            unlinkat(folder, entry->d_name, 0);
    }
}

// A hard link never replaces an existing backup, so two runs keeping the same
// name at once cannot overwrite each other; the autosave goes only once its
// backup exists.
bool AutosaveBackups::Keep(const PF_Path& file) const
{
    const std::string name = file.Name().Buffer();
    if (name.empty() || fFolder.IsEmpty())
        return false;
    for (int n = 1;; ++n) {
        PF_Path target(fFolder);
        target.Append(NumberedName(name, n).c_str());
        if (link(file.Buffer(), target.Buffer()) == 0) {
            MarkKeptNow(target);
            return unlink(file.Buffer()) == 0 || errno == ENOENT;
        }
        if (errno == EEXIST)
            continue;
        // A folder on a file system without hard links: a copy, then the original goes.
        struct stat info;
        if (errno != EPERM && errno != EXDEV && errno != EMLINK)
            return false;
        if (lstat(target.Buffer(), &info) == 0)
            continue;
        PF_Path source(file);
        if (!source.CopyFile(target.Buffer()))
            return false;
        MarkKeptNow(target);
        return unlink(file.Buffer()) == 0;
    }
}
