// Copies and moves of whole items with progress, for the asynchronous file operations.
#include "pf_fileop_p.h"
#include "pf_filedescriptor_p.h"

#include "pf_fileop.h"
#include "pf_path.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes copied between two progress reports.
constexpr size_t kChunkSize = 1 << 20;
// A rename that has to become a copy because the two paths lie on different file systems.
constexpr int kOtherFileSystem = -EXDEV;

struct FolderCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

std::string Join(const std::string& folder, const char* name)
{
    return folder + "/" + name;
}

// Tests the bytes one by one, so a hidden name such as ".a" or "..b" is kept: the zero must come
// right after the first or second dot.
bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// The names in a folder, without "." and "..".
bool ListFolder(const std::string& path, std::vector<std::string>& names)
{
    Folder folder(opendir(path.c_str()));
    if (!folder)
        return false;
    while (const dirent* entry = readdir(folder.get())) {
        if (!IsDotOrDotDot(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    return true;
}

// The bytes of the regular files in the tree; links are not followed.
uint64_t TreeSize(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return 0;
    if (S_ISREG(status.st_mode))
        return static_cast<uint64_t>(status.st_size);
    if (!S_ISDIR(status.st_mode))
        return 0;
    std::vector<std::string> names;
    ListFolder(path, names);
    uint64_t total = 0;
    for (const std::string& name : names) {
        const uint64_t size = TreeSize(Join(path, name.c_str()));
        // Adds without wrapping: a sum that would pass UINT64_MAX stays at UINT64_MAX, where a
        // wrapped total could be smaller than the bytes copied.
        total = size > UINT64_MAX - total ? UINT64_MAX : total + size;
    }
    return total;
}

// write may take fewer bytes than asked, so this goes on from where it stopped: of 1000 bytes with
// 600 taken, the next call offers the last 400. A signal before any byte was written only repeats
// the call.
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

// lstat sees a link to a folder as a link, so the link is unlinked and the folder it names stays.
// No failure is reported, so a caller that needs to know must look again, as PFi_MoveItem does.
void RemoveItem(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        PF_Path(path.c_str()).RemoveDir(false);
    else
        unlink(path.c_str());
}

// Whether `inner` is `outer` itself or lies inside it, once links are resolved.
bool IsWithin(const char* inner, const char* outer)
{
    std::unique_ptr<char, decltype(&std::free)> resolvedInner(realpath(inner, nullptr), &std::free);
    std::unique_ptr<char, decltype(&std::free)> resolvedOuter(realpath(outer, nullptr), &std::free);
    if (!resolvedInner || !resolvedOuter)
        return false;
    const std::string in(resolvedInner.get());
    const std::string out(resolvedOuter.get());
    // A matching prefix is not enough: "/a/bc" begins with "/a/b", but its character at index 4 is
    // 'c', not '/', so it lies outside. The root needs its own case because its slash is already
    // part of the prefix.
    return in == out || (in.compare(0, out.size(), out) == 0 && (out == "/" || in[out.size()] == '/'));
}

// Renames without ever replacing an item at `to`.
int RenameNoReplace(const char* from, const char* to)
{
    // The kernel tests and renames in one step. The result kOtherFileSystem is internal, so
    // callers must act on it or turn it into a public code.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno == EEXIST)
        return kPFFileOpItemExists;
    if (errno != EINVAL && errno != ENOSYS)
        return errno == EXDEV ? kOtherFileSystem : kPFFileOpFailed;
    // File systems without the no-replace flag: test first, then rename.
    struct stat status;
    // lstat, so even a link whose target is gone counts as an existing item.
    if (lstat(to, &status) == 0)
        return kPFFileOpItemExists;
    if (rename(from, to) == 0)
        return 0;
    return errno == EXDEV ? kOtherFileSystem : kPFFileOpFailed;
}

// Copies a tree item by item, reporting after every file and every chunk.
class Copier {
public:
    Copier(PFi_CopyProgress& progress, uint64_t total) : fProgress(progress), fTotal(total) {}

    bool Report()
    {
        // Once stopped, the copy stays stopped, and Progress is not called again.
        fStopped = fStopped || !fProgress.Progress(fDone, fTotal);
        return !fStopped;
    }

    int Copy(const std::string& from, const std::string& to)
    {
        struct stat status;
        if (lstat(from.c_str(), &status) != 0)
            return kPFFileOpFailed;
        if (S_ISREG(status.st_mode))
            return CopyFile(from, to);
        if (S_ISDIR(status.st_mode))
            return CopyFolder(from, to, status);
        if (S_ISLNK(status.st_mode))
            return CopyLink(from, to);
        return kPFFileOpFailed;  // pipes, devices and sockets are not copied
    }

private:
    // CopyBytes returns false both for a failed read or write and for a stop; fStopped tells
    // which.
    int Stopped() const { return fStopped ? kPFFileOpCancelled : kPFFileOpFailed; }

    int CopyFile(const std::string& from, const std::string& to)
    {
        // Non-blocking and not following links, so what was measured is what is read.
        PFi_FileDescriptor in(open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat status;
        if (!in.IsOpen() || fstat(in.Get(), &status) != 0 || !S_ISREG(status.st_mode))
            return kPFFileOpFailed;
        // O_EXCL refuses a name that is taken, and 0600 keeps other users from reading the file
        // until its own mode is set at the end.
        PFi_FileDescriptor out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out.IsOpen())
            return kPFFileOpFailed;
        if (!CopyBytes(in.Get(), out.Get()))
            return Stopped();
        const timespec times[2] = {status.st_atim, status.st_mtim};
        // Mode and times come after the data, since writing changes the modification time and can
        // clear set-user-ID bits. Close is checked because some write errors appear only then.
        if (fchmod(out.Get(), status.st_mode & 07777) != 0 || futimens(out.Get(), times) != 0 || !out.Close())
            return kPFFileOpFailed;
        return Report() ? 0 : kPFFileOpCancelled;
    }

    bool CopyBytes(int from, int to)
    {
        std::unique_ptr<char[]> buffer(new char[kChunkSize]);
        for (;;) {
            const ssize_t got = read(from, buffer.get(), kChunkSize);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (!WriteAll(to, buffer.get(), static_cast<size_t>(got)))
                return false;
            fDone += static_cast<uint64_t>(got);
            // Only full chunks report here. A file of 2.5 MiB read as 1, 1 and 0.5 MiB reports
            // twice, and CopyFile's own report then covers the rest; an empty file is reported
            // there too.
            if (static_cast<size_t>(got) == kChunkSize && !Report())
                return false;
        }
    }

    int CopyFolder(const std::string& from, const std::string& to, const struct stat& status)
    {
        std::vector<std::string> names;
        // 0700 lets the entries be made even when the source folder is read-only; that mode, set
        // now, would block them.
        if (!ListFolder(from, names) || mkdir(to.c_str(), 0700) != 0)
            return kPFFileOpFailed;
        for (const std::string& name : names) {
            const int result = Copy(Join(from, name.c_str()), Join(to, name.c_str()));
            if (result != 0)
                return result;
        }
        const timespec times[2] = {status.st_atim, status.st_mtim};
        // Done last, because each entry made inside changes the folder's modification time.
        if (chmod(to.c_str(), status.st_mode & 07777) != 0 || utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
            return kPFFileOpFailed;
        return 0;
    }

    int CopyLink(const std::string& from, const std::string& to)
    {
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t length = readlink(from.c_str(), target.data(), target.size() - 1);
        // readlink cuts a long target without an error. With a PATH_MAX of 4096 it may fill 4096
        // bytes, and a result of just that length could be cut, so 4095 is the longest accepted.
        if (length < 0 || static_cast<size_t>(length) >= target.size() - 1)
            return kPFFileOpFailed;
        target[static_cast<size_t>(length)] = 0;
        return symlink(target.data(), to.c_str()) == 0 ? 0 : kPFFileOpFailed;
    }

    PFi_CopyProgress& fProgress;
    uint64_t fDone = 0;
    uint64_t fTotal;
    bool fStopped = false;
};

// A name beside the destination that no item has yet.
std::string TemporaryBeside(const char* destination)
{
    // The destination's own folder keeps the last rename within one file system. Without a parent,
    // "/a" uses the root and "a" the current folder.
    PF_Path folder = PF_Path(destination).Parent();
    if (folder.IsEmpty())
        folder = destination[0] == '/' ? "/" : ".";
    folder.Append((".zavo-copy-" + PF_Path::UniqueFileName()).Buffer());
    return folder.Buffer();
}

} // namespace

int PFi_CopyItem(const char* source, const char* destination, PFi_CopyProgress& progress)
{
    struct stat status, existing;
    if (lstat(source, &status) != 0)
        return kPFFileOpNoSource;
    if (lstat(destination, &existing) == 0)
        return kPFFileOpItemExists;
    // A folder copied into itself would grow while it is being copied; a link
    // is copied as a link, so it may go into the folder it names.
    const PF_Path folder = PF_Path(destination).Parent();
    if (S_ISDIR(status.st_mode) && IsWithin(folder.IsEmpty() ? "." : folder.Buffer(), source))
        return kPFFileOpFailed;
    Copier copier(progress, TreeSize(source));
    // Reports 0 bytes first, so a cancel that came while the tree was measured ends the copy
    // before anything is made.
    if (!copier.Report())
        return kPFFileOpCancelled;
    const std::string temporary = TemporaryBeside(destination);
    int result = copier.Copy(source, temporary);
    if (result == 0) {
        // An item may have appeared at the destination during the copy; the rename then gives
        // kPFFileOpItemExists and the finished copy is removed below.
        result = RenameNoReplace(temporary.c_str(), destination);
        if (result == kOtherFileSystem)
            result = kPFFileOpFailed;
    }
    if (result != 0)
        RemoveItem(temporary);
    return result;
}

int PFi_MoveItem(const char* source, const char* destination, PFi_CopyProgress& progress)
{
    struct stat status;
    if (lstat(source, &status) != 0)
        return kPFFileOpNoSource;
    const int renamed = RenameNoReplace(source, destination);
    // Success and every failure but a different file system end the move here, without a progress
    // report.
    if (renamed != kOtherFileSystem)
        return renamed;
    // Another file system: copy, then remove the original.
    const int copied = PFi_CopyItem(source, destination, progress);
    if (copied != 0)
        return copied;
    RemoveItem(source);
    // RemoveItem returns nothing, so the move counts as done only if the source is now gone.
    return lstat(source, &status) == 0 ? kPFFileOpFailed : 0;
}
