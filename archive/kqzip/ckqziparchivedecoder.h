#pragma once
// The object behind a reader handle: walks the entries of one archive in
// directory order, hands out one stable handle per entry name, extracts
// entries to disk and reads the decoded data of one entry at a time. The
// directory is read once, on the calling thread: a walk costs no hand-over
// between threads per entry.
#include <vector>
#include <memory>
#include <string>

#include "fs/file.h"
#include "kqzip/ckqziperror.h"
#include "kqzip/kqzip.h"
#include "zip/decoder.h"
#include "zip/directory.h"

class CKQZipArchiveDecoder : public CKQZipError {
public:
    struct zip_item_info {
        int kind = 0;  // 0 folder, 1 file
        generic::data data;
        std::string name;
        std::uint64_t packed_size = 0;
        std::uint64_t size = 0;
        std::uint64_t first_time = 0;
        std::uint64_t second_time = 0;
        std::uint32_t attributes = 0;
        std::uint32_t permissions = 0;
        std::uint32_t crc = 0;
    };

    CKQZipArchiveDecoder();
    ~CKQZipArchiveDecoder() override;

    void Init(const char* path, const char* passphrase);
    void SetPassphrase(const char* passphrase);
    void GotoBeginning();
    const zip_item_info* GetNextItemInfo(bool want_handle);  // null at the end
    void ExtractItem(const zip_item_info* info, const char* path, bool restore_times);
    void ExtractItemTo(const zip_item_info* info, const char* folder, bool keep_path, bool restore_times);
    void StartFileDecoding(const zip_item_info* info);
    std::size_t DecodeNextPortion(void* buffer, std::size_t length);
    void FinishFileDecoding();
    void AbandonFileDecoding();  // ends the open entry without its checks

    static void FillItemInfo(const zip_item_info& record, KQZipItemInfo& info);

private:
    void ReadDirectory();
    static zip_item_info RecordOf(const zip::item_header& header);
    void ExtractFile(const zip_item_info& info, const std::string& target, bool restore_times);
    void CreateDirectory(const zip_item_info& info, const std::string& target, bool restore_times);

    std::unique_ptr<zip::decoder> fDecoder;
    fs::file fDataFile;
    bool fDirectoryRead = false;            // the first walk reads it
    std::vector<zip_item_info> fRecords;    // the entries in directory order; never resized once read
    std::vector<std::uint32_t> fFirstOfName;  // per entry, the first entry of the same name: its handle
    std::size_t fNext = 0;                  // the walk's position in the directory
    nio::input* fOpenEntry = nullptr;
    std::string fPassphrase;
};
