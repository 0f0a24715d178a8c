#include "pf_documentwrapper.h"

#include "pf_alert.h"
#include "pf_error.h"
#include "pf_jsonreader.h"
#include "pf_regularfile.h"
#include "pf_ziparchive.h"
#include "zavodocwriter.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

// Reasons are looked up in the string tables by key; the English follows "=".
constexpr const char* kOpenFailed = "/Document/Wrapper/OpenFailed=Failed to open project.";
constexpr const char* kProjectNotFound = "/Document/Wrapper/ProjectNotFound=Project file not found.";
constexpr const char* kReadFailed = "/Document/Wrapper/ReadFailed=Failed to extract Project file.";
constexpr const char* kProjectReadFailed = "/Document/Wrapper/ProjectReadFailed=Failed to read project.";
constexpr const char* kWriteFailed = "/Document/Wrapper/WriteFailed=Failed to write stand-alone project.";
constexpr const char* kCompressedWriteFailed =
    "/Document/Wrapper/CompressedWriteFailed=Failed to write compressed project.";
constexpr const char* kTooLarge = "/Document/Wrapper/TooLarge=The project is larger than the limit for JSON texts.";
constexpr const char* kTooLargeToSave =
    "/Document/Wrapper/TooLargeToSave=The project is larger than the limit for JSON texts and could not be opened "
    "again, so it was not saved.";
constexpr int kNoDocumentPath = -6;
// The command line reports the code; it stays the system's own.
static_assert(PF_DocumentWrapper::kErrTooLargeToSave == EFBIG);

// A text the reader would refuse must not replace the file: the document would be lost.
bool OpensAgain(const ZavoDocWriter& writer)
{
    return writer.length() <= PF_JSONReader::MaximumTextSize();
}

bool SetErrorText(PF_Error** error, int code, const std::string& reason)
{
    if (error)
        *error = PF_Error::errorWithCodeAndReason(code, reason.c_str(), PF_DocumentWrapper::kErrorDomain);
    return false;
}

// The code is taken before the lookup, which may change errno.
bool SetError(PF_Error** error, int code, const char* keyAndDefault)
{
    return SetErrorText(error, code, PF_AlertString(keyAndDefault));
}

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The extra item is optional: an unreadable file leaves it out.
bool ReadWholeFile(const char* path, std::string& bytes)
{
    File file(PF_RegularFile::OpenForReading(path));
    if (!file)
        return false;
    char chunk[65536];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.append(chunk, count);
    return !std::ferror(file.get());
}

} // namespace

PF_DocumentWrapper::PF_DocumentWrapper() = default;
PF_DocumentWrapper::~PF_DocumentWrapper() = default;

void PF_DocumentWrapper::addProjectFilename(const char* name)
{
    if (fProjectFilename.IsEmpty())
        fProjectFilename = name;
    fProjectFilenames.push_back(PF_String(name));
}

bool PF_DocumentWrapper::load(const char* path, PF_Error** error)
{
    // Only a regular file is a document: opening a FIFO would wait for a writer for ever.
    File file(PF_RegularFile::OpenForReading(path));
    if (!file)
        return SetError(error, path ? errno : ENOENT, kOpenFailed);
    if (PF_ZipArchive::isZipArchive(file.get())) {
        file.reset();
        return loadArchive(path, error);
    }
    return loadBare(file.get(), error);
}

bool PF_DocumentWrapper::loadArchive(const char* path, PF_Error** error)
{
    PF_ZipArchive archive;
    if (!archive.load(path, error))
        return false;
    for (const PF_String& name : fProjectFilenames) {
        if (name.IsEmpty())
            continue;
        PF_ZipArchive::Item item = archive.itemByName(name.Buffer(), error);
        if (!item)
            continue;
        // Refused before it inflates: parsing would need many times the entry's size.
        const size_t limit = PF_JSONReader::MaximumTextSize();
        if (archive.itemSize(item) < 0 || uint64_t(archive.itemSize(item)) > limit)
            return SetError(error, EFBIG, kTooLarge);
        int64_t length = 0;
        PF_Error* extractError = nullptr;
        std::unique_ptr<unsigned char[]> bytes(archive.extractItem(item, length, &extractError, limit));
        std::unique_ptr<PF_Error> dropped(extractError);
        if (!bytes)
            return SetError(error, -1, kReadFailed);
        fData = std::move(bytes);
        fSize = uint64_t(length);
        return true;
    }
    return SetError(error, -1, kProjectNotFound);
}

bool PF_DocumentWrapper::loadBare(FILE* file, PF_Error** error)
{
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || status.st_size < 0)
        return SetError(error, errno, kProjectReadFailed);
    const size_t size = size_t(status.st_size);
    // Refused before reading: parsing would need many times the file's size.
    if (!PF_JSONReader::CheckTextSize(size, "the project", nullptr))
        return SetError(error, EFBIG, kTooLarge);
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size ? size : 1]);
    if (!bytes)
        return SetError(error, ENOMEM, kProjectReadFailed);
    if (std::fread(bytes.get(), 1, size, file) != size)
        return SetError(error, errno ? errno : EIO, kProjectReadFailed);
    fData = std::move(bytes);
    fSize = size;
    return true;
}

bool PF_DocumentWrapper::save(const char* path, bool compressed, const char* extraFilePath, ZavoDocWriter& writer,
                              PF_Error** error, const FillFunction& fill)
{
    if (compressed)
        return saveCompressed(path, extraFilePath, writer, error, fill);
    if (const int code = fill(writer))
        return SetError(error, code, kWriteFailed);
    if (!OpensAgain(writer))
        return SetError(error, kErrTooLargeToSave, kTooLargeToSave);
    if (writer.fDocPath.IsEmpty())
        return SetError(error, kNoDocumentPath, kWriteFailed);
    // Compressed saves killed beside it left their temporaries; a compressed save clears them itself.
    PF_ZipArchive::removeAbandonedTemporaries(writer.fDocPath.Buffer());
    PF_Error* writeError = nullptr;
    if (const int code = writer.writeFile(writer.fDocPath.Buffer(), &writeError)) {
        // The stream's reason names the file and the system's cause ("No space left on device").
        std::unique_ptr<PF_Error> cause(writeError);
        const std::string reason =
            std::string(PF_AlertString(kWriteFailed)) + (cause ? std::string(" ") + cause->Reason().Buffer() : "");
        return SetErrorText(error, code, reason);
    }
    return true;
}

// The archive replaces the file at `path` only once it is complete.
bool PF_DocumentWrapper::saveCompressed(const char* path, const char* extraFilePath, ZavoDocWriter& writer,
                                        PF_Error** error, const FillFunction& fill)
{
    // An archive without its project would load as a damaged document.
    if (fProjectFilename.IsEmpty())
        return SetError(error, -1, kCompressedWriteFailed);
    PF_ZipArchive archive;
    if (!archive.create(path, error))
        return false;
    const auto abandon = [&archive](bool result) {
        archive.discard();
        return result;
    };
    if (const int code = fill(writer))
        return abandon(SetError(error, code, kCompressedWriteFailed));
    if (!writer.isComplete())
        return abandon(SetError(error, -1, kCompressedWriteFailed));
    if (!OpensAgain(writer))
        return abandon(SetError(error, kErrTooLargeToSave, kTooLargeToSave));
    if (!archive.addToArchive(fProjectFilename.Buffer(), writer.text(), writer.length(), error))
        return abandon(false);
    std::string extra;
    if (extraFilePath && !fExtraFilename.IsEmpty() && ReadWholeFile(extraFilePath, extra)) {
        if (!archive.addToArchive(fExtraFilename.Buffer(), extra.data(), extra.size(), error))
            return abandon(false);
    }
    return archive.finish(error);
}
