#include "pf_ziparchive.h"

#include "pf_error.h"
#include "pf_string.h"

#include "kqzip/kqzip.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// A free name beside the target; the zip writer creates the file itself.
std::string SiblingTemporaryPath(const std::string& target)
{
    std::string pattern = FolderOf(target) + "/.zavo-zip-XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        return std::string();
    close(descriptor);
    return pattern;
}

// mkstemp makes the file private; the document gets the target's mode, or the
// mode a new file would get.
void GiveTargetMode(const std::string& temporary, const std::string& target)
{
    struct stat existing {};
    mode_t mode = 0;
    if (stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    chmod(temporary.c_str(), mode);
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
    bool open(const char* path) override { return KQZipArchiveOpen(path, nullptr, &fHandle); }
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
    ~ArchiveWrite() override { close(); }
    bool open(const char* path) override
    {
        fTarget = path;
        fTemporary = SiblingTemporaryPath(fTarget);
        if (fTemporary.empty())
            return false;
        return KQZipArchiveCreate(fTemporary.c_str(), true, kDeflate, kLevel, nullptr, 0, &fHandle);
    }
    // Only a complete archive replaces the target.
    bool close() override
    {
        if (!fHandle && fTemporary.empty())
            return true;
        bool finished = fHandle && fFailed == false;
        if (fHandle) {
            uint64_t size = 0;
            finished = KQZipArchiveFinish(fHandle, &size) && finished;
            fHandle = nullptr;
        }
        if (finished)
            GiveTargetMode(fTemporary, fTarget);
        if (finished)
            finished = std::rename(fTemporary.c_str(), fTarget.c_str()) == 0;
        if (!finished)
            std::remove(fTemporary.c_str());
        fTemporary.clear();
        return finished;
    }
    bool isWriter() const override { return true; }

    bool fFailed = false;  // an entry failed: the archive must not replace the target

private:
    std::string fTarget;
    std::string fTemporary;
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
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return SetError(error, path ? errno : ENOENT, "Failed to open zip archive");
    const bool isZip = isZipArchive(file);
    std::fclose(file);
    if (!isZip)
        return SetError(error, -1, "file is not an archive");
    fAccess = std::make_unique<ArchiveRead>();
    if (!fAccess->open(path)) {
        fAccess.reset();
        return SetError(error, -1, "archive failed to open");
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
    const char* reason = nullptr;
    if (!name || !*name || !KQZipFileCreate(fAccess->fHandle, name, nullptr, false))
        reason = "failed to create an file in archive";
    else if (length > 0 && !KQZipFileWrite(fAccess->fHandle, bytes, length))
        reason = "failed to write file in archive";
    else if (!KQZipFileFinish(fAccess->fHandle))
        reason = "failed to finish file in archive";
    if (!reason)
        return true;
    if (fAccess->isWriter())
        static_cast<ArchiveWrite*>(fAccess.get())->fFailed = true;
    return SetError(error, -1, reason);
}

bool PF_ZipArchive::finish(PF_Error** error)
{
    if (!fAccess || !fAccess->isWriter())
        return SetError(error, -1, "archive is not open");
    const bool finished = fAccess->close();
    fAccess.reset();
    return finished || SetError(error, -1, "failed to finish the archive");
}

void PF_ZipArchive::discard()
{
    if (fAccess && fAccess->isWriter())
        static_cast<ArchiveWrite*>(fAccess.get())->fFailed = true;
    fAccess.reset();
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

unsigned char* PF_ZipArchive::extractItem(Item item, int64_t& length, PF_Error** error)
{
    length = -1;
    if (!fAccess)
        return SetError(error, -1, "archive is not open"), nullptr;
    if (!item)
        return SetError(error, -1, "item to extract is invalid"), nullptr;
    KQZipItemInfo info {};
    if (!KQZipGetItemInfo(item, &info))
        return SetError(error, -1, "failed to get item info"), nullptr;
    // The size comes from the file: refuse what no document can hold before allocating.
    if (info.uSize > kMaxEntrySize)
        return SetError(error, -1, "item is too large to extract"), nullptr;
    if (!KQZipFileOpen(fAccess->fHandle, item))
        return SetError(error, -1, "failed to open item"), nullptr;
    const size_t size = size_t(info.uSize);
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size + 1]);
    if (!buffer) {
        KQZipFileClose(fAccess->fHandle);
        return SetError(error, -1, "item is too large to extract"), nullptr;
    }
    // One byte more than the directory promises shows an entry that is longer.
    int64_t total = 0;
    for (;;) {
        const int64_t read = KQZipFileRead(fAccess->fHandle, buffer.get() + total, size + 1 - size_t(total));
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
