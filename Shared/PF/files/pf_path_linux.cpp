// The operations of PF_Path that ask the operating system.
#include "pf_path.h"
#include "pf_filedescriptor_p.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kUuidBytes = 16;
constexpr int kWritePolls = 10;
constexpr uint32_t kStillWritingSeconds = 4;
constexpr size_t kCopyBufferSize = 1 << 16;
constexpr size_t kCopyRangeSize = 1 << 30;  // bytes asked of the kernel per call
constexpr mode_t kOpenFolderMode = S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;  // 1777
constexpr mode_t kSharedBits = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using MallocText = std::unique_ptr<char, FreeDeleter>;

PF_String HomeFolderOf(const char* user)  // null: the current user
{
    if (!user) {
        const char* home = std::getenv("HOME");
        if (home && *home)
            return PF_String(home);
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    const int status = user ? getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found)
                            : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    return (status == 0 && found && found->pw_dir) ? PF_String(found->pw_dir) : PF_String();
}

// "~" and "~/..." name the current user's home folder, "~name/..." that user's;
// when the home folder is unknown the text stays as it is.
PF_String ExpandTilde(const PF_String& path)
{
    const int slash = path.Find('/');
    const PF_String user = path.Slice(1, slash);
    const PF_String home = HomeFolderOf(user.IsEmpty() ? nullptr : user.Buffer());
    if (home.IsEmpty())
        return path;
    return slash >= 0 ? home + path.Slice(slash, -1) : home;
}

}  // namespace

PF_Path PF_Path::HomeFolder()
{
    return PF_Path(HomeFolderOf(nullptr).Buffer());
}

namespace {

// Removes empty and "." components and a trailing "/"; in an absolute path a ".."
// also removes the component before it.
PF_String Standardise(const PF_String& path)
{
    const bool absolute = path.BeginsWith("/");
    std::vector<PF_String> parts;
    int start = 0;
    while (start <= path.Length()) {
        int end = start;
        while (end < path.Length() && path.GetAt(end) != '/')
            ++end;
        const PF_String part = path.Slice(start, end);
        if (part == ".." && absolute) {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.IsEmpty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    PF_String result(absolute ? "/" : "");
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            result += '/';
        result += parts[i];
    }
    return result;
}

PF_String CurrentFolder()
{
    const MallocText cwd(getcwd(nullptr, 0));
    return PF_String(cwd ? cwd.get() : "");
}

enum class Item { kNone, kFile, kFolder };

std::atomic<PF_Path::StatCall> gStatCall{nullptr};

int StatusOf(const char* path, struct stat* status)
{
    const PF_Path::StatCall call = gStatCall.load();
    return call ? call(path, status) : stat(path, status);
}

std::atomic<PF_Path::UnlinkCall> gUnlinkCall{nullptr};

int UnlinkAt(const char* path)
{
    const PF_Path::UnlinkCall call = gUnlinkCall.load();
    return call ? call(path) : unlink(path);
}

// An open file never stops an unlink here; only a busy item or an interrupted
// call may succeed a moment later. Every other failure stays, so waiting for it
// would only stall the caller.
bool UnlinkMayPass(int error)
{
    return error == EBUSY || error == EINTR || error == EAGAIN;
}

Item ItemAt(const char* path)  // symbolic links followed
{
    struct stat status;
    if (!*path || StatusOf(path, &status) != 0)
        return Item::kNone;
    return S_ISDIR(status.st_mode) ? Item::kFolder : Item::kFile;
}

bool IsLink(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

void OneSecond()
{
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The folder that holds `path` for creating items next to it.
PF_Path ContainingFolder(const PF_Path& path)
{
    const PF_Path parent = path.Parent();
    if (!parent.IsEmpty())
        return parent;
    return PF_Path(path.BeginsWith("/") ? "/" : ".");
}

// The folder part of a path, as a file manager takes it for renaming: a trailing
// "/" does not count, and the root folder stays "/".
PF_Path FolderForRename(const PF_Path& path)
{
    PF_Path trimmed(path);
    while (trimmed.Length() > 1 && trimmed.EndsWith("/"))
        trimmed.TruncateFromEnd(1);
    const int slash = trimmed.ReverseFind('/');
    if (slash < 0)
        return PF_Path();
    return slash == 0 ? PF_Path("/") : PF_Path(trimmed.Left(slash));
}

bool WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The kernel copies between the two files itself where it can, without a round
// trip of every byte through our memory. False when it failed; `copied` tells
// whether any byte went over.
bool CopyInKernel(int from, int to, bool& copied)
{
    copied = false;
    for (;;) {
        const ssize_t got = copy_file_range(from, nullptr, to, nullptr, kCopyRangeSize, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        copied = true;
    }
}


// Writes the copy into a new file beside the destination and renames it over the
// destination only when every step succeeded.
bool CopyRegularFile(const char* source, const PF_Path& folder, const char* destination)
{
    // Non-blocking, so that a pipe or device at the path is refused instead of waited on.
    PFi_FileDescriptor in(open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status;
    if (!in.IsOpen() || fstat(in.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    std::string temporary = std::string(folder.Buffer()) + "/.zavo-copy-XXXXXX";
    PFi_FileDescriptor out(mkostemp(temporary.data(), O_CLOEXEC));
    if (!out.IsOpen())
        return false;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    const bool written = PFi_CopyFileBytes(in.Get(), out.Get()) && fchmod(out.Get(), status.st_mode & 0777) == 0 &&
                         futimens(out.Get(), times) == 0;
    if (out.Close() && written && rename(temporary.c_str(), destination) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

bool CopySymbolicLink(const char* source, const PF_Path& folder, const char* destination)
{
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(source, target.data(), target.size() - 1);
    if (length < 0 || static_cast<size_t>(length) >= target.size() - 1)
        return false;
    target[static_cast<size_t>(length)] = 0;
    PF_Path temporary(folder);
    temporary.Append((".zavo-copy-" + PF_Path::UniqueFileName()).Buffer());
    if (symlink(target.data(), temporary.Buffer()) != 0)
        return false;
    if (rename(temporary.Buffer(), destination) == 0)
        return true;
    unlink(temporary.Buffer());
    return false;
}

// Removes the entry `name` of the folder `parent`, and everything in it when it is
// a folder. Links are never followed, so nothing outside the tree is touched.
bool RemoveTreeAt(int parent, const char* name)
{
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return unlinkat(parent, name, 0) == 0;
    DIR* folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return false;
    }
    bool removedAll = true;
    while (const dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        removedAll = RemoveTreeAt(dirfd(folder), entry->d_name) && removedAll;
    }
    closedir(folder);
    return unlinkat(parent, name, AT_REMOVEDIR) == 0 && removedAll;
}

// Adds the shared bits to the entry `name` of `parent` and to everything below it;
// remembers the error number of the first failure.
void ShareTreeAt(int parent, const char* name, bool followLink, int& firstError)
{
    const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
    struct stat status;
    if (fstatat(parent, name, &status, flags) != 0) {
        if (!firstError)
            firstError = errno;
        return;
    }
    if (S_ISLNK(status.st_mode))
        return;
    if (fchmodat(parent, name, (status.st_mode & 07777) | kSharedBits, 0) != 0 && !firstError)
        firstError = errno;
    if (!S_ISDIR(status.st_mode))
        return;
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    DIR* folder = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!folder) {
        if (fd >= 0)
            close(fd);
        if (!firstError)
            firstError = errno;
        return;
    }
    while (const dirent* entry = readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ShareTreeAt(dirfd(folder), entry->d_name, false, firstError);
    }
    closedir(folder);
}

bool MakeFolderChain(const PF_Path& path)
{
    for (int i = 1; i < path.Length(); ++i) {
        if (path.GetAt(i) == '/')
            mkdir(path.Left(i).Buffer(), 0777);  // an existing folder is fine; the last step decides
    }
    return mkdir(path.Buffer(), 0777) == 0 || (errno == EEXIST && ItemAt(path.Buffer()) == Item::kFolder);
}

char HexDigit(unsigned value)
{
    return "0123456789ABCDEF"[value & 0xF];
}

// A file of a name of our own can be made in the folder; it is removed again.
bool CanMakeFilesIn(const PF_Path& folder)
{
    PF_Path probe(folder);
    probe.Append(PF_Path::UniqueFileName().Buffer());
    const int made = open(probe.Buffer(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (made < 0)
        return false;
    close(made);
    unlink(probe.Buffer());
    return true;
}

} // namespace

bool PFi_CopyFileBytes(int from, int to)
{
    bool copied = false;
    const bool inKernel = CopyInKernel(from, to, copied);
    if (copied)
        return inKernel;
    // Nothing went over: the kernel refused these files (another file system, an
    // old kernel) or reported an empty file, which some file systems do for files
    // they generate. Reading and writing settles both.
    std::unique_ptr<char[]> buffer(new char[kCopyBufferSize]);
    for (;;) {
        const ssize_t got = read(from, buffer.get(), kCopyBufferSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!WriteAll(to, buffer.get(), static_cast<size_t>(got)))
            return false;
    }
}

bool PF_Path::ItemExists() const
{
    struct stat status;
    return !IsEmpty() && StatusOf(Buffer(), &status) == 0;
}

bool PF_Path::IsSymbolicLink() const
{
    struct stat status;
    return !IsEmpty() && lstat(Buffer(), &status) == 0 && S_ISLNK(status.st_mode);
}

PF_Path PF_Path::UniqueFileName()
{
    unsigned char bytes[kUuidBytes];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return PF_Path();
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the standard variant
    char text[37];
    int at = 0;
    for (size_t i = 0; i < kUuidBytes; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[at++] = '-';
        text[at++] = HexDigit(bytes[i] >> 4);
        text[at++] = HexDigit(bytes[i]);
    }
    text[at] = 0;
    return PF_Path(text);
}

void PF_Path::AbsolutePath()
{
    if (BeginsWith("~"))
        *this = Standardise(ExpandTilde(*this));
    if (BeginsWith("/"))
        return;
    PF_Path absolute(CurrentFolder());
    if (absolute.IsEmpty())
        return;
    if (!IsEmpty())
        absolute.Append(Buffer());
    *this = absolute;
}

PF_Path PF_Path::OriginalFile() const
{
    if (IsEmpty())
        return *this;
    const MallocText resolved(realpath(Buffer(), nullptr));
    return resolved ? PF_Path(resolved.get()) : *this;
}

PF_String PF_Path::DisplayName() const
{
    PF_String name(*this);
    while (name.Length() > 1 && name.EndsWith("/"))
        name.TruncateFromEnd(1);
    if (name == "/")
        return name;
    return name.Find('/') >= 0 ? name.RightAfter('/') : name;
}

bool PF_Path::FileExists() const
{
    return ItemAt(Buffer()) == Item::kFile;
}

// A file that has settled, as nearly all have, takes one look.
int PF_Path::WaitForFileWritingToFinish(int) const
{
    bool mayBeWriting = false;
    int time = ModificationTime(&mayBeWriting);
    for (int poll = 1; mayBeWriting && poll < kWritePolls; ++poll) {
        OneSecond();
        time = ModificationTime(&mayBeWriting);
    }
    return time;
}

int PF_Path::ModificationTime(bool* mayBeWriting) const
{
    *mayBeWriting = false;
    struct stat status;
    if (IsEmpty() || StatusOf(Buffer(), &status) != 0 || S_ISDIR(status.st_mode))
        return 0;
    const int time = static_cast<int>(status.st_mtime);
    *mayBeWriting = MayStillBeWriting(time);
    return time;
}

bool PF_Path::MayStillBeWriting(int modificationTime)
{
    const uint32_t age = static_cast<uint32_t>(std::time(nullptr)) - static_cast<uint32_t>(modificationTime);
    return modificationTime != 0 && age <= kStillWritingSeconds;
}

PF_Path::StatCall PF_Path::SetStatCall(StatCall call)
{
    return gStatCall.exchange(call);
}

PF_Path::UnlinkCall PF_Path::SetUnlinkCall(UnlinkCall call)
{
    return gUnlinkCall.exchange(call);
}

bool PF_Path::NameFitsTheSystem() const
{
    struct stat status;
    return StatusOf(Buffer(), &status) == 0 || errno != ENAMETOOLONG;
}

bool PF_Path::IsWritablePath() const
{
    if (!BeginsWith("/"))
        return false;
    switch (ItemAt(Buffer())) {
    case Item::kFolder:
        return CanMakeFilesIn(*this);
    case Item::kFile: {
        FILE* file = std::fopen(Buffer(), "r+");
        if (!file)
            return false;
        std::fclose(file);
        return true;
    }
    case Item::kNone: {
        // The folder is probed under a name of our own, never the path itself:
        // a probe made and removed there would remove the file another writer
        // moves into its place meanwhile.
        const PF_Path folder = Parent();
        return NameFitsTheSystem() && ItemAt(folder.Buffer()) == Item::kFolder && CanMakeFilesIn(folder);
    }
    }
    return false;
}

bool PF_Path::CreateDir(bool openToAll, bool withIntermediates) const
{
    if (IsEmpty())
        return false;
    const bool exists = ItemAt(Buffer()) == Item::kFolder ||
                        (withIntermediates ? MakeFolderChain(*this) : mkdir(Buffer(), 0777) == 0);
    if (exists && openToAll)
        chmod(Buffer(), kOpenFolderMode);
    return exists;
}

bool PF_Path::RemoveDir(bool unlinkOnly) const
{
    if (unlinkOnly)
        return !IsEmpty() && unlink(Buffer()) == 0;
    if (ItemAt(Buffer()) != Item::kFolder)
        return false;
    return RemoveTreeAt(AT_FDCWD, Buffer());
}

bool PF_Path::DeleteFile() const
{
    if (!IsLink(Buffer()) && ItemAt(Buffer()) != Item::kFile)
        return false;
    if (UnlinkAt(Buffer()) == 0)
        return true;
    if (!UnlinkMayPass(errno))
        return false;
    OneSecond();
    return UnlinkAt(Buffer()) == 0;
}

bool PF_Path::CopyFile(const char* destination)
{
    if (!destination)
        return false;
    if (std::strcmp(Buffer(), destination) == 0)
        return true;
    if (ItemAt(Buffer()) != Item::kFile)
        return false;
    const PF_Path target(destination);
    const PF_Path folder = ContainingFolder(target);
    if (target.Name().IsEmpty() || ItemAt(folder.Buffer()) != Item::kFolder)
        return false;
    if (IsLink(Buffer()))
        return CopySymbolicLink(Buffer(), folder, destination);
    return CopyRegularFile(Buffer(), folder, destination);
}

bool PF_Path::RenameFile(const char* newName)
{
    if (!newName)
        return false;
    PF_Path renamed = FolderForRename(*this);
    renamed.Append(newName);
    if (renamed == *this)
        return true;
    if (renameat2(AT_FDCWD, Buffer(), AT_FDCWD, renamed.Buffer(), RENAME_NOREPLACE) != 0) {
        // File systems without the no-replace flag: test first, then rename.
        if ((errno != EINVAL && errno != ENOSYS) || IsLink(renamed.Buffer()) || ItemAt(renamed.Buffer()) != Item::kNone)
            return false;
        if (rename(Buffer(), renamed.Buffer()) != 0)
            return false;
    }
    *this = renamed;
    return true;
}

void PF_Path::SetGloballyReadWritable() const
{
    int firstError = 0;
    ShareTreeAt(AT_FDCWD, Buffer(), true, firstError);
    if (firstError)
        std::printf("chmod shared content folder failed with error: %d\n", firstError);
}
