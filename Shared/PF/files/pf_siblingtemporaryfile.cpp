#include "pf_siblingtemporaryfile_p.h"

#include "pf_ownwrites.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kSavePrefix[] = ".pf-save-";
constexpr size_t kSavePrefixLength = sizeof kSavePrefix - 1;
constexpr size_t kSaveNameLength = kSavePrefixLength + 8;
constexpr int kMostLinksFollowed = 40;  // as many as the system follows in one path

std::string SaveFolderOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
}

std::string JoinedPath(const std::string& folder, const char* name)
{
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

bool SameInode(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

} // namespace

PFi_SiblingTemporaryFile::PFi_SiblingTemporaryFile(const std::string& target) : fDescriptor(-1), fFile(nullptr)
{
    RemoveAbandoned(target);
    const std::string folder = SaveFolderOf(target);
    std::random_device seed;
    std::mt19937 random(seed());
    // A short name, so a target whose own name is at the length limit still works.
    for (int attempt = 0; attempt < 100 && fDescriptor < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%08x", kSavePrefix, static_cast<unsigned>(random()));
        if (!Create(JoinedPath(folder, name)) && errno != EEXIST)
            break;
    }
    if (fDescriptor < 0)
        fPath.clear();
}

// The file holds its lock when its name appears, so that no cleaner can take it
// for an abandoned one; without unnamed files in the folder the name appears
// just before the lock is taken.
bool PFi_SiblingTemporaryFile::Create(const std::string& path)
{
    fPath = path;
    const std::string folder = SaveFolderOf(path);
    // 0666 lets the umask decide, as it would for a newly created target.
    const int unnamed = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (unnamed >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        if (flock(unnamed, LOCK_EX) == 0 &&
            linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            fDescriptor = unnamed;
            fLock = dup(unnamed);
            return true;
        }
        const int cause = errno;
        close(unnamed);
        if (cause == EEXIST) {
            errno = cause;
            return false;
        }
    }
    fDescriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fDescriptor < 0)
        return false;
    if (flock(fDescriptor, LOCK_EX) == 0)
        fLock = dup(fDescriptor);
    return true;
}

void PFi_SiblingTemporaryFile::ReleaseLock()
{
    if (fLock >= 0)
        close(std::exchange(fLock, -1));
}

void PFi_SiblingTemporaryFile::RemoveAbandoned(const std::string& target)
{
    const std::string folder = SaveFolderOf(target);
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    std::vector<std::string> names;
    std::vector<std::string> companions;
    while (const dirent* entry = readdir(listing)) {
        const size_t length = std::strlen(entry->d_name);
        if (length < kSaveNameLength || std::strncmp(entry->d_name, kSavePrefix, kSavePrefixLength) != 0)
            continue;
        if (length == kSaveNameLength)
            names.emplace_back(entry->d_name);
        else if (entry->d_name[kSaveNameLength] == '.')
            companions.emplace_back(entry->d_name);
    }
    closedir(listing);
    std::vector<std::string> abandonedNames;
    for (const std::string& name : names) {
        const std::string path = JoinedPath(folder, name.c_str());
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // The name must still be the file locked: a finished save may have moved it away meanwhile.
        const bool abandoned = flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0 &&
                               S_ISREG(opened.st_mode) && lstat(path.c_str(), &named) == 0 &&
                               SameInode(opened, named);
        if (abandoned) {
            unlink(path.c_str());
            abandonedNames.push_back(name);
        }
        close(descriptor);
    }
    // A companion is made after its temporary and moved away before it: one
    // whose temporary was not listed has no writer either.
    for (const std::string& companion : companions) {
        const std::string owner = companion.substr(0, kSaveNameLength);
        const auto listed = [&owner](const std::vector<std::string>& list) {
            return std::find(list.begin(), list.end(), owner) != list.end();
        };
        if (!listed(names) || listed(abandonedNames))
            unlink(JoinedPath(folder, companion.c_str()).c_str());
    }
}

PFi_SiblingTemporaryFile::~PFi_SiblingTemporaryFile()
{
    if (fFile)
        std::fclose(fFile);
    if (fDescriptor >= 0)
        close(fDescriptor);
    if (!fPath.empty())
        unlink(fPath.c_str());
    ReleaseLock();
}

// The links are followed one by one, since the system resolves no path whose
// last file is missing.
std::string PFi_SiblingTemporaryFile::ResolvedTarget(const char* path)
{
    std::string target = path;
    for (int link = 0; link < kMostLinksFollowed; ++link) {
        if (char* resolved = realpath(target.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
            return target;
        }
        std::vector<char> named(PATH_MAX);
        const ssize_t length = readlink(target.c_str(), named.data(), named.size());
        if (length <= 0 || static_cast<size_t>(length) >= named.size())
            return target;
        const std::string next(named.data(), static_cast<size_t>(length));
        const size_t slash = target.rfind('/');
        target = next[0] == '/' || slash == std::string::npos ? next : target.substr(0, slash + 1) + next;
    }
    return path;
}

bool PFi_SiblingTemporaryFile::WriteAll(const char* bytes, size_t size)
{
    if (fDescriptor < 0)
        return false;
    while (size > 0) {
        const ssize_t written = write(fDescriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

FILE* PFi_SiblingTemporaryFile::OpenStream(const char* mode)
{
    if (fDescriptor < 0 || fFile)
        return nullptr;
    fFile = fdopen(fDescriptor, mode);
    if (fFile)
        fDescriptor = -1;
    return fFile;
}

bool PFi_SiblingTemporaryFile::TakeModeOf(const std::string& target)
{
    struct stat existing {};
    if (stat(target.c_str(), &existing) != 0)
        return true;
    const int descriptor = fFile ? fileno(fFile) : fDescriptor;
    return descriptor >= 0 && fchmod(descriptor, existing.st_mode & 07777) == 0;
}

bool PFi_SiblingTemporaryFile::FlushAndClose()
{
    if (fFile) {
        // A failed write may have dropped the buffer already, so a flush alone can succeed.
        const bool flushed = std::fflush(fFile) == 0 && !std::ferror(fFile) && fsync(fileno(fFile)) == 0;
        const bool closed = std::fclose(fFile) == 0;
        fFile = nullptr;
        return flushed && closed;
    }
    if (fDescriptor < 0)
        return false;
    const bool flushed = fsync(fDescriptor) == 0;
    const bool closed = close(fDescriptor) == 0;
    fDescriptor = -1;
    return flushed && closed;
}

namespace {

int SystemMove(const char* from, const char* to, bool replace)
{
    if (replace)
        return rename(from, to);
    const int result = renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    // Some file systems cannot refuse atomically; the caller checked already.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        return rename(from, to);
    return result;
}

std::atomic<PFi_SiblingTemporaryFile::MoveFunction> gMove {SystemMove};

// A save replaces files only: moved over a pipe, a socket or a device, the
// finished file would take the node's place (as the superuser, one in /dev).
bool IsReplaceable(const std::string& target)
{
    struct stat existing {};
    if (stat(target.c_str(), &existing) != 0 || S_ISREG(existing.st_mode) || S_ISDIR(existing.st_mode))
        return true;  // none there yet; a folder refuses the move itself
    errno = ENOTSUP;
    return false;
}

// A move lasts through a power cut only once the folder that holds it is on the disk.
bool FlushFolderOf(const std::string& target)
{
    const int folder = open(SaveFolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool flushed = fsync(folder) == 0 || errno == EINVAL;
    close(folder);
    return flushed;
}

} // namespace

void PFi_SiblingTemporaryFile::SetMoveForTesting(MoveFunction move)
{
    gMove.store(move ? move : SystemMove);
}

bool PFi_SiblingTemporaryFile::MoveCompanionOver(const std::string& companion, const std::string& target)
{
    const int descriptor = open(companion.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    struct stat existing {};
    const bool moded = stat(target.c_str(), &existing) != 0 || fchmod(descriptor, existing.st_mode & 07777) == 0;
    const bool flushed = fsync(descriptor) == 0;
    const bool closed = close(descriptor) == 0;
    if (!moded || !flushed || !closed || !IsReplaceable(target))
        return false;
    const PF_OwnWrite announced(target);
    return gMove.load()(companion.c_str(), target.c_str(), true) == 0 && FlushFolderOf(target);
}

bool PFi_SiblingTemporaryFile::MoveOver(const std::string& target, bool replace)
{
    if (fPath.empty() || fFile || fDescriptor >= 0 || !IsReplaceable(target))
        return false;
    const PF_OwnWrite announced(target);
    if (gMove.load()(fPath.c_str(), target.c_str(), replace) != 0)
        return false;
    fPath.clear();
    ReleaseLock();
    return FlushFolderOf(target);
}
