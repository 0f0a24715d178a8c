/*
 * Writes one archive to a replacement file, which takes the place of the target only when Done
 * commits it. File data reaches the writer in two ways: AddPath hands it open files found on disk,
 * while StartFileEncoding, EncodeNextPortion and FinishFileEncoding push the caller's bytes
 * through fEntryPipe. Both ways describe the entry in PrepareFileEncoding, and fEntryInProgress
 * keeps them from overlapping. AddPath walks a tree twice, first to total the work for progress
 * reports and then to add the items. When the writer's worker has stopped early,
 * RaiseWriterFailure brings its error to the caller.
 */
#include "kqzip/ckqziparchiveencoder.h"

#include <sys/stat.h>

#include "basic/exception.h"
#include "fs/attributes.h"
#include "fs/directory.h"
#include "fs/filesystem_exception.h"
#include "fs/functions.h"
#include "fs/time.h"

namespace {

// Zero means that the caller gave no time.
std::uint64_t NowOr(std::uint64_t ticks)
{
    return ticks ? ticks : fs::time::_current();
}

}  // namespace

CKQZipArchiveEncoder::CKQZipArchiveEncoder() : CKQZipError(kWriterClassID), fEntryPipe(65536) {}

CKQZipArchiveEncoder::~CKQZipArchiveEncoder()
{
    // A writer still running is stopped: release it from the pipe first.
    fEntryPipe.abandon();
    // The writer works on the file that fArchive holds, so it has to go first.
    fWriter.reset();
    fArchive.reset();
}

void CKQZipArchiveEncoder::Init(const char* path, int method, int level, const char* passphrase, int encryption, bool overwrite)
{
    if (!path || !*path) throw basic::exception("no archive file is specified (zero pointer to string)");
    // Both settings are checked before the replacement file is made, so a wrong method or level
    // leaves nothing on disk.
    SpecifyCompression(method, level);
    SpecifyEncryption(passphrase, encryption);
    fArchive = std::make_unique<fs::replacement>(path, overwrite);
    fWriter = std::make_unique<zip::writer>(fArchive->file());
    fWriter->begin();
    fEntryInProgress = false;
}

void CKQZipArchiveEncoder::SpecifyCompression(int method, int level)
{
    if (level > 9) throw basic::exception("wrong compression level (valid range: 0 - 9)");
    // Level 0 means storing whatever the method is; the method is not even looked at.
    if (level == 0) {
        fMethod = 0, fLevel = 0;
        return;
    }
    // fMethod takes the method numbers of the ZIP format. PPMd levels are shifted up by one, so 1
    // to 9 become 2 to 10.
    switch (method) {
    case KQZipStored: fMethod = 0, fLevel = 0; break;
    case KQZipDeflate: fMethod = 8, fLevel = level; break;
    case KQZipDeflate64: fMethod = 9, fLevel = level; break;
    case KQZipBzip2: fMethod = 12, fLevel = level; break;
    case KQZipPPMd: fMethod = 98, fLevel = level + 1; break;
    default: throw basic::exception("unknown compression method");
    }
}

void CKQZipArchiveEncoder::SpecifyEncryption(const char* passphrase, int encryption)
{
    fPassphrase = passphrase ? passphrase : "";
    switch (encryption) {
    case KQZipAES256: fCipherSpec = "2,32"; break;
    case KQZipTraditionalEncryption: fCipherSpec = "1,0"; break;
    // The passphrase is dropped because PrepareFileEncoding decides by it: with an empty one,
    // entries are written unencrypted even when encryption is asked for.
    case KQZipNoEncryption: fCipherSpec = "0,0", fPassphrase.clear(); break;
    default: throw basic::exception("unknown encryption method");
    }
}

std::uint64_t CKQZipArchiveEncoder::GetCurrentArchiveSize() const
{
    // From the file's metadata: the writer's position is left alone.
    std::int64_t size = fArchive ? fArchive->file().size() : -1;
    // Without an archive, or when the size cannot be read, the answer is 0.
    return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

void CKQZipArchiveEncoder::SetProgressCallback(KQZipProgressCallback callback, void* user_data)
{
    fProgress = callback;
    fProgressData = user_data;
}

// With root "/a/b/", the name "/a/b/c" becomes "c", and "/a/b" becomes empty, which AddDirectory
// relies on to recognise the root folder. A name outside the root, or any name when the root is
// empty, loses just one leading slash.
std::string CKQZipArchiveEncoder::Unroot(const std::string& name, const std::string& root)
{
    std::string prefix = root;
    if (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    std::string result = name;
    // The root is a folder: "/a/b" is not a root of "/a/bc".
    bool below = result.compare(0, prefix.size(), prefix) == 0 && (result.size() == prefix.size() || result[prefix.size()] == '/');
    if (!prefix.empty() && below) result.erase(0, prefix.size());
    if (!result.empty() && result[0] == '/') result.erase(0, 1);
    return result;
}

[[noreturn]] void CKQZipArchiveEncoder::RaiseWriterFailure()
{
    // Cleared first because end() is expected to throw. The throw after it covers an end() that
    // returns normally, as this method must not return.
    fEntryInProgress = false;
    fWriter->end();  // raises what ended the writer's thread
    throw basic::exception("unexpected writer behavior");
}

generic::fork* CKQZipArchiveEncoder::PrepareFileEncoding(const KQZipItemInfo& info, const std::string& root, bool encrypt)
{
    if (fEntryInProgress) throw basic::exception("cannot start file encoding while previous file encoding is in progress");
    if (!info.szName || !*info.szName) throw basic::exception("name of the file to create is missing or empty");
    if (fWriter->worker_ended()) RaiseWriterFailure();
    // The settings are passed on for each file, so a change of method or level takes effect from
    // the next file.
    fWriter->multi_compressor_spec({fMethod, -1, fLevel});
    if (encrypt && !fPassphrase.empty()) {
        fWriter->cipher_spec(generic::cipher_spec(true, fPassphrase, fCipherSpec));
    } else {
        fWriter->cipher_spec(generic::cipher_settings());
    }
    generic::file file;
    file.name = Unroot(info.szName, root);
    file.first_time = NowOr(info.uCreationTime);
    file.second_time = NowOr(info.uModificationTime);
    file.attributes = info.uAttributes;
    file.permissions = 0640;
    fWriter->add(file);
    generic::fork fork;
    fork.name = file.name;
    fork.type = 0;
    // The writer is never told a size of zero: an empty file and a caller that gave no size both
    // declare 1.
    fork.size = info.uSize ? info.uSize : 1;
    fWriter->add(fork);

    // The writer answers with the fork it wants data for. The caller must set its source before
    // letting the writer go on.
    generic::fork* wanted = fWriter->next();
    if (!wanted) {
        if (fWriter->worker_ended()) RaiseWriterFailure();
        throw basic::exception("unexpected writer behavior");
    }
    if (wanted->type != 0) throw basic::exception("unexpected writer fork type");
    return wanted;
}

void CKQZipArchiveEncoder::StartFileEncoding(const char* name, KQZipItemInfo* info, bool encrypt)
{
    // PrepareFileEncoding tests this again, but by then the caller's info would already have been
    // changed.
    if (fEntryInProgress) throw basic::exception("cannot start file encoding while previous file encoding is in progress");
    KQZipItemInfo record{};
    if (info) {
        // A name given separately wins, and it is also written into the caller's own structure.
        if (name && *name) info->szName = name;
        record = *info;
    } else {
        record.szName = name;
    }
    generic::fork* fork = PrepareFileEncoding(record, "", encrypt);
    // The pipe is made ready before the writer can read from it. The flag is set last, so a
    // failure on the way leaves no entry in progress.
    fEntryPipe.begin();
    fork->source = &fEntryPipe;
    fWriter->resume_and_return();
    fEntryInProgress = true;
}

void CKQZipArchiveEncoder::EncodeNextPortion(const void* bytes, std::size_t length)
{
    if (!fEntryInProgress) throw basic::exception("cannot encode buffer - encoding is not started");
    // An empty portion is ignored; the end of the data is told by FinishFileEncoding alone.
    if (length == 0) return;
    try {
        fEntryPipe.write(static_cast<const char*>(bytes), length);
    } catch (const basic::cancel_exception&) {
        RaiseWriterFailure();  // the writer gave up on the pipe: tell why
    }
}

void CKQZipArchiveEncoder::FinishFileEncoding()
{
    if (!fEntryInProgress) throw basic::exception("cannot finish file encoding - it is not started");
    // Ending the pipe comes first, as it tells the writer that no more bytes follow; waiting
    // before that would be waiting for an entry without an end.
    fEntryPipe.finish();
    fWriter->wait();
    fEntryInProgress = false;
    if (fWriter->worker_ended()) RaiseWriterFailure();
}

void CKQZipArchiveEncoder::AddDirectoryEntry(const KQZipItemInfo& info, const std::string& root)
{
    if (fEntryInProgress) throw basic::exception("cannot add directory while file encoding is in progress");
    if (!info.szName || !*info.szName) throw basic::exception("name of the directory to create is missing or empty");
    generic::directory folder;
    folder.name = Unroot(info.szName, root);
    folder.first_time = NowOr(info.uCreationTime);
    folder.second_time = NowOr(info.uModificationTime);
    // 0x10 is the directory attribute. It is filled in only when the caller gave no attributes at
    // all.
    folder.attributes = info.uAttributes ? info.uAttributes : 0x10;
    folder.permissions = 0750;
    fWriter->add(folder);
}

void CKQZipArchiveEncoder::CreateDirectory(const char* name, KQZipItemInfo* info)
{
    KQZipItemInfo record{};
    if (info) {
        if (name && *name) info->szName = name;
        record = *info;
    } else {
        // A null name is let through here and refused by AddDirectoryEntry.
        record.szName = name;
    }
    AddDirectoryEntry(record, "");
}

void CKQZipArchiveEncoder::Report(const std::string& path, int kind, std::uint64_t size)
{
    // The counts still include the item being reported, as callers lower them afterwards.
    if (fProgress) fProgress(path.c_str(), kind, size, fItemsLeft, fFilesLeft, fBytesLeft, GetCurrentArchiveSize(), fProgressData);
}

void CKQZipArchiveEncoder::CalculatePath(const std::string& path)
{
    if (path.empty()) throw basic::exception("empty path name");
    struct stat st;
    // lstat() describes a link itself rather than its target, which is what lets the next test see
    // links.
    if (::lstat(path.c_str(), &st) != 0) throw basic::exception("path does not exist");
    if (S_ISLNK(st.st_mode)) return;  // links are not followed
    if (S_ISDIR(st.st_mode)) {
        CalculateDirectory(path);
    } else {
        CalculateFile(path);
    }
}

void CKQZipArchiveEncoder::CalculateDirectory(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return;
    // Device and inode together identify a folder, so one reached by two paths is counted once.
    if (!fVisitedFolders.insert({st.st_dev, st.st_ino}).second) return;
    try {
        fs::directory folder(path);
        for (auto it = folder.begin(); it != folder.end(); ++it) CalculatePath(*it);
    } catch (const fs::filesystem_exception&) {
        return;
    }
    // A folder is counted only after its contents could be listed, matching AddDirectory, which
    // makes no entry for one that cannot be.
    ++fItemsLeft;
}

void CKQZipArchiveEncoder::CalculateFile(const std::string& path)
{
    try {
        // Opening the file tests that it can be read: AddFile leaves out unreadable files, so they
        // must not be counted either.
        fs::file f(path, fs::file::read_only);
        ++fItemsLeft;
        ++fFilesLeft;
        fBytesLeft += static_cast<std::uint64_t>(f.size());
    } catch (const fs::filesystem_exception&) {
    }
}

void CKQZipArchiveEncoder::AddPath(const char* path, const char* root, bool encrypt)
{
    fItemsLeft = fFilesLeft = 0;
    fBytesLeft = 0;
    fVisitedFolders.clear();
    CalculatePath(path);
    // Both walks share this set. Without clearing it, the second walk would take the folders for
    // visited and add nothing from them.
    fVisitedFolders.clear();
    AddPathBelow(path, root ? root : "", encrypt);
}

void CKQZipArchiveEncoder::AddPathBelow(const std::string& path, const std::string& root, bool encrypt)
{
    if (path.empty()) throw basic::exception("empty path name");
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) throw basic::exception("path does not exist");
    // Symbolic links are skipped: following one to a folder could recurse without end.
    if (S_ISLNK(st.st_mode)) return;
    // Sockets, pipes and devices match neither case and are passed over without an error.
    if (S_ISDIR(st.st_mode)) {
        AddDirectory(path, root, encrypt);
    } else if (S_ISREG(st.st_mode)) {
        AddFile(path, root, encrypt);
    }
}

void CKQZipArchiveEncoder::AddDirectory(const std::string& path, const std::string& root, bool encrypt)
{
    if (path.empty()) throw basic::exception("empty directory name");
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throw basic::exception("directory does not exist");
    if (!fVisitedFolders.insert({st.st_dev, st.st_ino}).second) return;
    fs::attributes attributes;
    try {
        attributes.load(path);
    } catch (const fs::filesystem_exception&) {
        return;
    }
    // The tree may have changed since it was counted, so the count is raised to 1 when needed and
    // cannot fall below zero.
    if (fItemsLeft == 0) fItemsLeft = 1;
    Report(path, 0, 0);
    --fItemsLeft;
    try {
        fs::directory folder(path);
        // The contents are added before the folder's own entry, so "a/b" comes before "a" in the
        // archive.
        for (auto it = folder.begin(); it != folder.end(); ++it) AddPathBelow(*it, root, encrypt);
    } catch (const fs::filesystem_exception&) {
        // Takes back the decrement above, because the first walk does not count a folder whose
        // listing fails. Entries already added from it stay.
        ++fItemsLeft;
        return;
    }
    std::string name = path;
    if (Unroot(name, root).empty()) return;  // the root folder itself makes no entry
    KQZipItemInfo info{};
    info.szName = name.c_str();
    info.uCreationTime = attributes.status_change.value();
    info.uModificationTime = attributes.modification.value();
    // 0x10 marks a folder and 0x01 read-only, so a read-only folder gets 0x11.
    info.uAttributes = 0x10 | (attributes.read_only ? 0x01 : 0);
    AddDirectoryEntry(info, root);
}

void CKQZipArchiveEncoder::AddFile(const std::string& path, const std::string& root, bool encrypt)
{
    if (path.empty()) throw basic::exception("empty file name");
    if (!fs::exists(path)) throw basic::exception("file does not exist");
    fs::attributes attributes;
    std::uint64_t size = 0;
    try {
        attributes.load(path);
        fSource.set_path(path);
        fSource.open();
        size = static_cast<std::uint64_t>(fSource.size());
    } catch (const fs::filesystem_exception&) {
        fSource.close();
        return;  // a file that cannot be read is left out
    }
    if (fItemsLeft == 0) fItemsLeft = 1;
    if (fFilesLeft == 0) fFilesLeft = 1;
    if (fBytesLeft == 0) fBytesLeft = size;
    Report(path, 1, size);

    std::string name = path;
    KQZipItemInfo info{};
    info.szName = name.c_str();
    info.uSize = size;
    info.uCreationTime = attributes.status_change.value();
    info.uModificationTime = attributes.modification.value();
    info.uAttributes = attributes.read_only ? 0x01 : 0;
    generic::fork* fork;
    try {
        fork = PrepareFileEncoding(info, root, encrypt);
    } catch (...) {
        // fSource is a member and would stay open after the exception.
        fSource.close();
        throw;
    }
    // The writer reads straight from the open file, so it may be closed only after resume() has
    // returned.
    fork->source = &fSource;
    fWriter->resume();
    fSource.close();
    if (fWriter->worker_ended()) RaiseWriterFailure();
    if (fItemsLeft) --fItemsLeft;
    if (fFilesLeft) --fFilesLeft;
    // A file that grew after the count must not wrap the unsigned total: with 100 bytes left and a
    // size of 120, the result is 0.
    fBytesLeft = fBytesLeft > size ? fBytesLeft - size : 0;
}

bool CKQZipArchiveEncoder::Done(std::uint64_t* size)
{
    if (size) *size = 0;
    // There is no writer before Init or after an earlier Done, so a second call returns false.
    if (!fWriter) return false;
    // An error recorded earlier means no commit: the steps below are skipped and the archive is
    // dropped.
    bool complete = !Failed();
    try {
        if (complete) {
            if (fEntryInProgress) FinishFileEncoding();  // a caller's slip: finish the entry rather than lose it
            // A fork returned here would be one still waiting for data that nobody is going to
            // supply.
            if (fWriter->next()) throw basic::exception("unexpected writer behavior");
            // The order matters: end() completes the archive, the size is read from the finished
            // file, and only then does the file replace the target. The caller's size is set last,
            // so it stays 0 on failure.
            fWriter->end();
            std::uint64_t written = GetCurrentArchiveSize();
            fArchive->commit();
            if (size) *size = written;
        }
    } catch (const basic::exception& e) {
        // Failures end up as a stored message and a false result, so the cleanup below runs in
        // either case.
        SetLastErrorMessage(e.what());
        complete = false;
    } catch (...) {
        SetLastErrorMessage("unidentified problem while finishing an archive");
        complete = false;
    }
    // The same order as in the destructor: the pipe lets go of the writer, and the writer goes
    // before its file.
    fEntryPipe.abandon();
    fWriter.reset();
    fArchive.reset();  // an archive not committed is thrown away
    return complete;
}
