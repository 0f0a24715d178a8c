#include "pf_ziparchive.h"

#include "pf_error.h"
#include "pf_regularfile.h"
#include "pf_string.h"

#include "kqzip/kqzip.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kFirstExtractChunk = size_t(1) << 16;

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr int kDeflate = 1;
constexpr int kLevel = 5;

bool SetError(PF_Error** error, int code, const char* reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, reason, PF_ZipArchive::kErrorDomain);
    return false;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The temporaries of one document share a prefix made from its file name. A
// writer holds an exclusive lock on its lock file ("<prefix><random>") while the
// archive ("<lock file>.zip", and the zip writer's own temporaries beside it) is
// written; a lock that can be taken marks the group as abandoned, whichever
// document it was saving (a document saved under another name, an autosave).
constexpr const char* kTemporaryPrefix = ".zavo-zip-";

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TemporaryPrefixFor(const std::string& target)
{
    uint64_t hash = 14695981039346656037ull;  // FNV-1a of the file name
    for (const unsigned char c : NameOf(target)) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(kTemporaryPrefix) + text + "-";
}

// A folder that held no temporaries when it was last listed, as it was then.
// Thumbnails of every file in a large folder would otherwise list it once per
// file. A new temporary changes the folder's modification time; a folder is
// remembered only once that time has settled, so that one made in the same
// clock tick as the listing is not missed.
struct QuietFolder {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified {};
};

std::mutex gQuietFoldersLock;
std::map<std::string, QuietFolder> gQuietFolders;

constexpr time_t kSettledSeconds = 2;

bool SameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsQuiet(const std::string& folder, const struct stat& now)
{
    const std::lock_guard<std::mutex> hold(gQuietFoldersLock);
    const auto found = gQuietFolders.find(folder);
    return found != gQuietFolders.end() && found->second.device == now.st_dev && found->second.inode == now.st_ino &&
           SameTime(found->second.modified, now.st_mtim);
}

void NoteListing(const std::string& folder, const struct stat& before, bool quiet)
{
    const std::lock_guard<std::mutex> hold(gQuietFoldersLock);
    if (quiet && before.st_mtim.tv_sec + kSettledSeconds < std::time(nullptr))
        gQuietFolders[folder] = QuietFolder {before.st_dev, before.st_ino, before.st_mtim};
    else
        gQuietFolders.erase(folder);
}

// Removes the temporaries in the folder of `target` whose writer is gone.
void RemoveAbandonedTemporaries(const std::string& target)
{
    const std::string folder = FolderOf(target);
    const std::string prefix = kTemporaryPrefix;
    struct stat before {};
    const bool stated = stat(folder.c_str(), &before) == 0;
    if (stated && IsQuiet(folder, before))
        return;
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    std::vector<std::string> locks;
    std::vector<std::string> others;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        (name.find('.', prefix.size()) == std::string::npos ? locks : others).push_back(name);
    }
    closedir(listing);
    if (stated)
        NoteListing(folder, before, locks.empty() && others.empty());
    for (const std::string& lock : locks) {
        const std::string lockPath = folder + "/" + lock;
        const int descriptor = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        // The name must still be the file locked: a finished writer may have replaced it meanwhile.
        const bool abandoned = flock(descriptor, LOCK_EX | LOCK_NB) == 0 && fstat(descriptor, &opened) == 0 &&
                               lstat(lockPath.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
                               opened.st_dev == named.st_dev;
        if (abandoned) {
            for (const std::string& other : others)
                if (other.compare(0, lock.size() + 1, lock + ".") == 0)
                    ::unlink((folder + "/" + other).c_str());
            ::unlink(lockPath.c_str());
        }
        ::close(descriptor);
    }
}

std::string RandomSuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937_64 random(seed());
    std::string text(10, ' ');
    for (char& c : text)
        c = kLetters[random() % (sizeof kLetters - 1)];
    return text;
}

// A lock file beside the target that already holds its lock when its name
// appears, so that no cleaner can take it for an abandoned one. Without unnamed
// files in the folder the name appears just before the lock is taken.
int CreateLockedFile(const std::string& target, std::string& path)
{
    const std::string stem = FolderOf(target) + "/" + TemporaryPrefixFor(target);
    const int unnamed = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0 && flock(unnamed, LOCK_EX) == 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path = stem + RandomSuffix();
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return unnamed;
            if (errno != EEXIST)
                break;
        }
    }
    if (unnamed >= 0)
        ::close(unnamed);
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = stem + RandomSuffix();
        const int descriptor = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor >= 0) {
            flock(descriptor, LOCK_EX);
            return descriptor;
        }
        if (errno != EEXIST)
            break;
    }
    path.clear();
    return -1;
}

// The process's file mode creation mask, read without changing it: setting it
// to learn it would let files other threads create meanwhile escape the mask.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 6, "Umask:") == 0)
            return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;  // the usual mask, where the status file cannot be read
}

// mkstemp makes the file private; the document gets the target's mode, or the
// mode a new file would get.
void GiveTargetMode(const std::string& temporary, const std::string& target)
{
    struct stat existing {};
    const mode_t mode = stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0666 & ~CurrentUmask();
    chmod(temporary.c_str(), mode);
}

// The rename is only lasting once the folder that holds it is on disk.
bool FlushFolderOf(const std::string& path)
{
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool flushed = fsync(folder) == 0 || errno == EINVAL;
    ::close(folder);
    return flushed;
}

std::string WithSystemReason(const char* what, int number)
{
    return std::string(what) + ": " + std::strerror(number);
}

} // namespace

class PF_ZipArchiveAccess {
public:
    virtual ~PF_ZipArchiveAccess() = default;
    virtual bool open(const char* path) = 0;
    virtual bool close() = 0;
    virtual bool isWriter() const = 0;
    KQZipArchiveHandle fHandle = nullptr;
};

namespace {

class ArchiveRead final : public PF_ZipArchiveAccess {
public:
    ~ArchiveRead() override { close(); }
    // The directory is read and checked here: a damaged one fails the load
    // instead of opening as an archive with fewer entries.
    bool open(const char* path) override
    {
        if (!KQZipArchiveOpen(path, nullptr, &fHandle))
            return false;
        if (!KQZipGetNextItemHandle(fHandle, nullptr) && KQZipGetLastErrorMessage(fHandle))
            return false;
        return KQZipArchiveGotoBeginning(fHandle);
    }
    bool close() override
    {
        const bool closed = !fHandle || KQZipArchiveClose(fHandle);
        fHandle = nullptr;
        return closed;
    }
    bool isWriter() const override { return false; }
};

class ArchiveWrite final : public PF_ZipArchiveAccess {
public:
    ~ArchiveWrite() override { discard(); }
    bool open(const char* path) override
    {
        fTarget = path;
        RemoveAbandonedTemporaries(fTarget);
        fLock = CreateLockedFile(fTarget, fLockPath);
        if (fLock < 0)
            return false;
        fTemporary = fLockPath + ".zip";
        return KQZipArchiveCreate(fTemporary.c_str(), true, kDeflate, kLevel, nullptr, 0, &fHandle);
    }
    // Only a complete archive replaces the target. The archive library flushes
    // the new file to disk before it is renamed; the folder is flushed after.
    bool close() override
    {
        if (!fHandle && fTemporary.empty()) {
            ReleaseLock();
            return true;
        }
        bool finished = fHandle && !fFailed;
        if (fHandle) {
            char reason[512] = "";
            uint64_t size = 0;
            const bool complete = KQZipArchiveFinishWithReason(fHandle, &size, reason, sizeof reason);
            if (!complete && finished)
                fReason = reason;
            finished = complete && finished;
            fHandle = nullptr;
        }
        if (finished)
            GiveTargetMode(fTemporary, fTarget);
        if (finished && std::rename(fTemporary.c_str(), fTarget.c_str()) != 0) {
            fReason = WithSystemReason("cannot replace the document", errno);
            finished = false;
        }
        if (finished && !FlushFolderOf(fTarget)) {
            fReason = WithSystemReason("cannot flush the document's folder", errno);
            finished = false;
        }
        if (!finished)
            std::remove(fTemporary.c_str());
        fTemporary.clear();
        ReleaseLock();
        return finished;
    }
    // Gives the archive up: the target stays as it was.
    void discard()
    {
        fFailed = true;
        close();
    }
    bool isWriter() const override { return true; }

    bool fFailed = false;  // an entry failed: the archive must not replace the target
    std::string fReason;   // why close() failed, with the system's reason

private:
    // The lock file goes last: until then a cleaner leaves the group alone.
    void ReleaseLock()
    {
        if (fLock < 0)
            return;
        ::unlink(fLockPath.c_str());
        ::close(fLock);
        fLock = -1;
        fLockPath.clear();
    }

    std::string fTarget;
    std::string fTemporary;
    std::string fLockPath;
    int fLock = -1;
};

} // namespace

PF_ZipArchive::PF_ZipArchive() = default;
PF_ZipArchive::~PF_ZipArchive() = default;

bool PF_ZipArchive::isZipArchive(FILE* file)
{
    unsigned char bytes[4];
    const size_t count = std::fread(bytes, 1, sizeof bytes, file);
    std::rewind(file);
    if (count != sizeof bytes)
        return false;
    const uint32_t signature = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                               uint32_t(bytes[3]) << 24;
    return signature == kLocalHeaderSignature;
}

bool PF_ZipArchive::load(const char* path, PF_Error** error)
{
    // Only a regular file is an archive: opening a FIFO would wait for a writer for ever.
    FILE* file = PF_RegularFile::OpenForReading(path);
    if (!file)
        return SetError(error, path ? errno : ENOENT, "Failed to open zip archive");
    const bool isZip = isZipArchive(file);
    std::fclose(file);
    RemoveAbandonedTemporaries(path);
    if (!isZip)
        return SetError(error, -1, "file is not an archive");
    fAccess = std::make_unique<ArchiveRead>();
    if (!fAccess->open(path)) {
        const char* cause = fAccess->fHandle ? KQZipGetLastErrorMessage(fAccess->fHandle) : nullptr;
        const std::string reason = cause ? std::string("archive failed to open: ") + cause : "archive failed to open";
        fAccess.reset();
        return SetError(error, -1, reason.c_str());
    }
    return true;
}

bool PF_ZipArchive::create(const char* path, PF_Error** error)
{
    fAccess.reset();
    if (!path)
        return SetError(error, -1, "failed to create an archive");
    fAccess = std::make_unique<ArchiveWrite>();
    if (!fAccess->open(path)) {
        fAccess.reset();
        return SetError(error, -1, "failed to create an archive");
    }
    return true;
}

bool PF_ZipArchive::addToArchive(const char* name, const void* bytes, size_t length, PF_Error** error)
{
    if (!fAccess)
        return SetError(error, -1, "archive is not open");
    const bool created = name && *name && KQZipFileCreate(fAccess->fHandle, name, nullptr, false);
    const char* reason = nullptr;
    if (!created)
        reason = "failed to create an file in archive";
    else if (length > 0 && !KQZipFileWrite(fAccess->fHandle, bytes, length))
        reason = "failed to write file in archive";
    else if (!KQZipFileFinish(fAccess->fHandle))
        reason = "failed to finish file in archive";
    if (!reason)
        return true;
    if (fAccess->isWriter())
        static_cast<ArchiveWrite*>(fAccess.get())->fFailed = true;
    // The library's own message carries the system's reason (a full disk, say).
    const char* cause = created ? KQZipGetLastErrorMessage(fAccess->fHandle) : nullptr;
    const std::string text = cause ? std::string(reason) + ": " + cause : std::string(reason);
    return SetError(error, -1, text.c_str());
}

bool PF_ZipArchive::finish(PF_Error** error)
{
    if (!fAccess || !fAccess->isWriter())
        return SetError(error, -1, "archive is not open");
    auto* writer = static_cast<ArchiveWrite*>(fAccess.get());
    const bool finished = writer->close();
    const std::string reason = writer->fReason.empty() ? "failed to finish the archive"
                                                       : "failed to finish the archive: " + writer->fReason;
    fAccess.reset();
    return finished || SetError(error, -1, reason.c_str());
}

void PF_ZipArchive::discard()
{
    fAccess.reset();  // a writer gives its archive up as it goes
}

bool PF_ZipArchive::endsWith(const char* text, const char* suffix)
{
    const size_t textLength = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    return suffixLength <= textLength && std::memcmp(text + textLength - suffixLength, suffix, suffixLength) == 0;
}

PF_ZipArchive::Item PF_ZipArchive::itemByName(const char* suffix, PF_Error** error)
{
    if (!fAccess) {
        SetError(error, -1, "archive is not open");
        return nullptr;
    }
    if (!suffix || !KQZipArchiveGotoBeginning(fAccess->fHandle))
        return nullptr;
    KQZipItemHandle item = nullptr;
    while (KQZipGetNextItemHandle(fAccess->fHandle, &item) && item) {
        KQZipItemInfo info {};
        if (KQZipGetItemInfo(item, &info) && info.szName && endsWith(info.szName, suffix))
            return item;
    }
    return nullptr;
}

int64_t PF_ZipArchive::itemSize(Item item) const
{
    KQZipItemInfo info {};
    if (!fAccess || !item || !KQZipGetItemInfo(item, &info) || info.uSize > uint64_t(INT64_MAX))
        return -1;
    return int64_t(info.uSize);
}

unsigned char* PF_ZipArchive::extractItem(Item item, int64_t& length, PF_Error** error, uint64_t maximumSize)
{
    length = -1;
    if (!fAccess)
        return SetError(error, -1, "archive is not open"), nullptr;
    if (!item)
        return SetError(error, -1, "item to extract is invalid"), nullptr;
    KQZipItemInfo info {};
    if (!KQZipGetItemInfo(item, &info))
        return SetError(error, -1, "failed to get item info"), nullptr;
    // The size comes from the file: refuse what no document can hold before inflating.
    // The buffer never grows past one byte more than this size, so a directory
    // that claims less than the entry holds cannot take more either.
    if (info.uSize > std::min(maximumSize, kMaxEntrySize))
        return SetError(error, -1, "item is too large to extract"), nullptr;
    if (!KQZipFileOpen(fAccess->fHandle, item))
        return SetError(error, -1, "failed to open item"), nullptr;
    const size_t size = size_t(info.uSize);
    // The buffer grows with what really inflates, never past one byte more than
    // the directory promises, which shows an entry that is longer.
    std::unique_ptr<unsigned char[]> buffer;
    size_t capacity = 0;
    int64_t total = 0;
    for (;;) {
        if (size_t(total) == capacity) {
            const size_t grown = std::min(size + 1, std::max<size_t>(kFirstExtractChunk, capacity * 2));
            std::unique_ptr<unsigned char[]> larger(new (std::nothrow) unsigned char[grown]);
            if (!larger) {
                KQZipFileClose(fAccess->fHandle);
                return SetError(error, -1, "item is too large to extract"), nullptr;
            }
            if (total > 0)
                std::memcpy(larger.get(), buffer.get(), size_t(total));
            buffer = std::move(larger);
            capacity = grown;
        }
        const int64_t read = KQZipFileRead(fAccess->fHandle, buffer.get() + total, capacity - size_t(total));
        if (read <= 0) {
            if (read < 0)
                total = -1;
            break;
        }
        total += read;
        if (size_t(total) > size)
            break;
    }
    const bool closed = KQZipFileClose(fAccess->fHandle);
    if (total < 0 || !closed)
        return SetError(error, -1, "item data is damaged"), nullptr;
    if (uint64_t(total) != info.uSize)
        return SetError(error, -1, "item size does not match the archive directory"), nullptr;
    length = total;
    if (total == 0)
        return nullptr;
    return buffer.release();
}

void PF_ZipArchive::removeAbandonedTemporaries(const char* path)
{
    if (path)
        RemoveAbandonedTemporaries(path);
}

unsigned char* PF_ZipArchive::readFileFromArchive(const char* path, const char* name, int64_t& length, PF_Error** error)
{
    length = -1;
    if (!path)
        return SetError(error, -1, "archive path not specified"), nullptr;
    if (!name)
        return SetError(error, -1, "filename not specified"), nullptr;
    PF_ZipArchive archive;
    if (!archive.load(path, error))
        return nullptr;
    Item item = archive.itemByName(name, error);
    if (!item)
        return nullptr;
    return archive.extractItem(item, length, error);
}
