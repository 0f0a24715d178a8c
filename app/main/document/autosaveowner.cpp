#include "autosaveowner.h"

#include "autosavebackups.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kFolderPrefix[] = "Editor-";
constexpr char kFolderPattern[] = "Editor-XXXXXX";
constexpr char kLockSuffix[] = ".lock";
constexpr int kLockSuffixLength = sizeof(kLockSuffix) - 1;
constexpr int kClaimAttempts = 16;
constexpr mode_t kPrivateFolderMode = 0700;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// ".Editor-XXXXXX.lock" beside "Editor-XXXXXX": hidden, so that neither the
// listing of autosaves nor the folder's own deletion sees it.
std::string LockPathOf(const PF_Path& folder)
{
    return std::string(folder.Parent().Buffer()) + "/." + folder.Name().Buffer() + kLockSuffix;
}

// True when nobody holds the lock: the owner has ended. A folder whose lock
// file is missing has no owner either.
bool IsUnlocked(const std::string& lockPath)
{
    const int lock = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lock < 0)
        return errno == ENOENT;
    const bool unlocked = flock(lock, LOCK_EX | LOCK_NB) == 0;
    close(lock);
    return unlocked;
}

void DeleteFilesIn(const PF_Path& folder)
{
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.Buffer()));
    if (!dir)
        return;
    const int fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        struct stat info;
        if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            unlinkat(fd, entry->d_name, 0);
    }
}

}  // namespace

// The lock is taken before the folder exists, so no other editor ever sees
// the folder without its owner; the unique lock name reserves the folder's.
// Programs the editor starts do not inherit the lock, or one still running
// after the editor crashed would keep its autosaves from recovery.
std::unique_ptr<AutosaveOwner> AutosaveOwner::Claim(const PF_Path& autosaveFolder)
{
    if (!AutosaveBackups::CreatePrivateFolder(autosaveFolder))
        return nullptr;
    const std::string base = autosaveFolder.Buffer();
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        std::string lockPath = base + "/." + kFolderPattern + kLockSuffix;
        const int lock = mkostemps(lockPath.data(), kLockSuffixLength, O_CLOEXEC);
        if (lock < 0)
            return nullptr;
        const std::string folder = base + "/" + lockPath.substr(base.size() + 2, sizeof(kFolderPattern) - 1);
        if (flock(lock, LOCK_EX | LOCK_NB) == 0 && mkdir(folder.c_str(), kPrivateFolderMode) == 0)
            return std::unique_ptr<AutosaveOwner>(new AutosaveOwner(PF_Path(folder.c_str()), lock));
        const bool taken = errno == EEXIST;  // a folder left by an ended editor has that name
        unlink(lockPath.c_str());
        close(lock);
        if (!taken)
            return nullptr;
    }
    return nullptr;
}

AutosaveOwner::~AutosaveOwner()
{
    DeleteFilesIn(fFolder);
    rmdir(fFolder.Buffer());
    unlink(LockPathOf(fFolder).c_str());
    close(fLock);
}

bool AutosaveOwner::IsHeld() const
{
    struct stat named, held;
    return stat(LockPathOf(fFolder).c_str(), &named) == 0 && fstat(fLock, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// As a claim does: the lock before the folder.
bool AutosaveOwner::Hold()
{
    if (IsHeld())
        return mkdir(fFolder.Buffer(), kPrivateFolderMode) == 0 || errno == EEXIST;
    if (!AutosaveBackups::CreatePrivateFolder(fFolder.Parent()))
        return false;
    const std::string lockPath = LockPathOf(fFolder);
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return false;
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        unlink(lockPath.c_str());
        close(lock);
        return false;
    }
    close(fLock);
    fLock = lock;
    return mkdir(fFolder.Buffer(), kPrivateFolderMode) == 0 || errno == EEXIST;
}

std::vector<PF_Path> AutosaveOwner::AbandonedFolders(const PF_Path& autosaveFolder)
{
    std::vector<std::string> names;
    if (const std::unique_ptr<DIR, DirCloser> dir(opendir(autosaveFolder.Buffer())); dir) {
        const int fd = dirfd(dir.get());
        while (const dirent* entry = readdir(dir.get())) {
            struct stat info;
            if (std::string(entry->d_name).rfind(kFolderPrefix, 0) == 0 &&
                fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
                names.emplace_back(entry->d_name);
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<PF_Path> folders;
    for (const std::string& name : names) {
        PF_Path folder(autosaveFolder);
        folder.Append(name.c_str());
        if (IsUnlocked(LockPathOf(folder)))
            folders.push_back(folder);
    }
    return folders;
}

// The lock goes only with its folder: until then its name keeps the folder's
// taken.
void AutosaveOwner::RemoveEmptyFolder(const PF_Path& folder)
{
    if (rmdir(folder.Buffer()) == 0)
        unlink(LockPathOf(folder).c_str());
}
