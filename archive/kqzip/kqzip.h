/* The archive library's C interface: write and read zip archives through
   opaque handles; a failed call returns false (or -1) and leaves its reason
   in the handle (KQZipGetLastErrorMessage). */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* KQZipArchiveHandle;
typedef void* KQZipItemHandle;

typedef struct KQZipItemInfo {
    int32_t nType;              /* reading: 1 file, 0 folder */
    const char* szName;         /* UTF-8; reading: valid until the archive is closed */
    uint64_t uPackedSize;       /* reading */
    uint64_t uSize;             /* writing: the expected size (0: unknown) */
    uint64_t uCreationTime;     /* 100 ns since 1601-01-01 UTC; writing: 0 means now */
    uint64_t uModificationTime; /* the entry's date; writing: 0 means now */
    uint32_t uAttributes;       /* DOS attribute bits; writing a folder: 0 means 0x10 */
    uint32_t uCRC;              /* reading */
} KQZipItemInfo;

/* kind: 0 folder, 1 file; the counts include the item reported. */
typedef int (*KQZipProgressCallback)(const char* path, int kind, uint64_t size, uint32_t items_left, uint32_t files_left,
                                     uint64_t bytes_left, uint64_t archive_size, void* user_data);

enum { KQZipStored = 0, KQZipDeflate = 1, KQZipDeflate64 = 2, KQZipBzip2 = 3, KQZipPPMd = 4 };
enum { KQZipNoEncryption = 0, KQZipTraditionalEncryption = 1, KQZipAES256 = 2 };

uint32_t KQZipCRC(uint32_t crc, const void* buffer, size_t length);
const char* KQZipGetLastErrorMessage(KQZipArchiveHandle handle);

/* Writing. The handle is stored even when creation fails; KQZipArchiveFinish frees it. */
bool KQZipArchiveCreate(const char* path, bool overwrite, int compression, int level, const char* passphrase, int encryption,
                        KQZipArchiveHandle* handle);
bool KQZipSpecifyCompression(KQZipArchiveHandle handle, int compression, int level);
bool KQZipSpecifyEncryption(KQZipArchiveHandle handle, const char* passphrase, int encryption);
bool KQZipGetCurrentArchiveSize(KQZipArchiveHandle handle, uint64_t* size);
bool KQZipSetProgressCallback(KQZipArchiveHandle handle, KQZipProgressCallback callback, void* user_data);
bool KQZipAddPath(KQZipArchiveHandle handle, const char* path, const char* root, bool encrypt);
bool KQZipDirectoryCreate(KQZipArchiveHandle handle, const char* name, KQZipItemInfo* info);
bool KQZipFileCreate(KQZipArchiveHandle handle, const char* name, KQZipItemInfo* info, bool encrypt);
bool KQZipFileWrite(KQZipArchiveHandle handle, const void* bytes, size_t length);
bool KQZipFileFinish(KQZipArchiveHandle handle);
/* Writes the central directory and frees the handle. False when the archive
   is not complete: an earlier call failed or the directory could not be written. */
bool KQZipArchiveFinish(KQZipArchiveHandle handle, uint64_t* size);
/* The same, and when it fails the reason (with the system's, such as "No space
   left on device") is copied into `reason`, cut to `capacity` bytes with its end. */
bool KQZipArchiveFinishWithReason(KQZipArchiveHandle handle, uint64_t* size, char* reason, size_t capacity);

/* Reading. The handle is stored even when opening fails; KQZipArchiveClose frees it. */
bool KQZipArchiveOpen(const char* path, const char* passphrase, KQZipArchiveHandle* handle);
bool KQZipSetEncryptionKey(KQZipArchiveHandle handle, const char* passphrase);
bool KQZipArchiveGotoBeginning(KQZipArchiveHandle handle);
bool KQZipGetNextItemHandle(KQZipArchiveHandle handle, KQZipItemHandle* item);
bool KQZipGetItemInfo(KQZipItemHandle item, KQZipItemInfo* info);
bool KQZipExtractItem(KQZipArchiveHandle handle, KQZipItemHandle item, const char* path, bool restore_times);
bool KQZipExtractItemTo(KQZipArchiveHandle handle, KQZipItemHandle item, const char* folder, bool keep_folders, bool restore_times);
bool KQZipFileOpen(KQZipArchiveHandle handle, KQZipItemHandle item);
int64_t KQZipFileRead(KQZipArchiveHandle handle, void* buffer, size_t size);
bool KQZipFileClose(KQZipArchiveHandle handle);
bool KQZipArchiveClose(KQZipArchiveHandle handle);

#ifdef __cplusplus
}
#endif
