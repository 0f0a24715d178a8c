#pragma once
// The object behind a writer handle: creates one archive file, keeps the
// settings for the entries to come, adds files and folders from the disk and
// streams entry data from the caller to the zip writer's thread.
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "fs/file.h"
#include "fs/replacement.h"
#include "kqzip/ckqziperror.h"
#include "kqzip/kqzip.h"
#include "nio/pipe.h"
#include "zip/writer.h"

class CKQZipArchiveEncoder : public CKQZipError {
public:
    CKQZipArchiveEncoder();
    ~CKQZipArchiveEncoder() override;

    void Init(const char* path, int method, int level, const char* passphrase, int encryption, bool overwrite);
    void SpecifyCompression(int method, int level);
    void SpecifyEncryption(const char* passphrase, int encryption);
    std::uint64_t GetCurrentArchiveSize() const;
    void SetProgressCallback(KQZipProgressCallback callback, void* user_data);
    void AddPath(const char* path, const char* root, bool encrypt);
    void CreateDirectory(const char* name, KQZipItemInfo* info);
    void StartFileEncoding(const char* name, KQZipItemInfo* info, bool encrypt);
    void EncodeNextPortion(const void* bytes, std::size_t length);
    void FinishFileEncoding();
    bool Done(std::uint64_t* size);  // false when the archive is not complete

private:
    void AddPathBelow(const std::string& path, const std::string& root, bool encrypt);
    void CalculatePath(const std::string& path);
    void CalculateDirectory(const std::string& path);
    void CalculateFile(const std::string& path);
    void AddDirectory(const std::string& path, const std::string& root, bool encrypt);
    void AddFile(const std::string& path, const std::string& root, bool encrypt);
    void AddDirectoryEntry(const KQZipItemInfo& info, const std::string& root);
    generic::fork* PrepareFileEncoding(const KQZipItemInfo& info, const std::string& root, bool encrypt);
    void Report(const std::string& path, int kind, std::uint64_t size);
    [[noreturn]] void RaiseWriterFailure();
    static std::string Unroot(const std::string& name, const std::string& root);

    std::unique_ptr<fs::replacement> fArchive;  // the new archive until Done() puts it in place
    std::unique_ptr<zip::writer> fWriter;
    fs::file fSource;
    nio::pipe fEntryPipe;
    bool fEntryInProgress = false;
    int fMethod = 8;
    int fLevel = 6;
    std::string fPassphrase;
    std::string fCipherSpec = "0,0";
    std::uint32_t fItemsLeft = 0;
    std::uint32_t fFilesLeft = 0;
    std::uint64_t fBytesLeft = 0;
    KQZipProgressCallback fProgress = nullptr;
    void* fProgressData = nullptr;
    std::set<std::pair<std::uint64_t, std::uint64_t>> fVisitedFolders;  // device and inode
};
