// The C interface: each function checks its handle, runs the operation and
// turns any exception into false (or -1) and a message kept in the handle.
#include "kqzip/kqzip.h"

#include <cstdio>

#include "basic/exception.h"
#include "crc/crc32.h"
#include "kqzip/ckqziparchivedecoder.h"
#include "kqzip/ckqziparchiveencoder.h"

namespace {

// Null for a null handle or one of the other kind (which then records why).
CKQZipArchiveEncoder* Writer(KQZipArchiveHandle handle)
{
    if (!handle) return nullptr;
    // The void pointer was made from a CKQZipError*, so it must be turned back into exactly that
    // type before any cast to the derived class.
    auto* error = static_cast<CKQZipError*>(handle);
    // static_cast checks nothing at run time: the class ID comparison is what makes the step down
    // to the encoder valid, so it has to come first.
    return error->ValidateClassID(CKQZipError::kWriterClassID) ? static_cast<CKQZipArchiveEncoder*>(error) : nullptr;
}

// The counterpart of Writer for handles made by KQZipArchiveOpen; a writer handle given here gets
// the "obtained for reading" message and yields null.
CKQZipArchiveDecoder* Reader(KQZipArchiveHandle handle)
{
    if (!handle) return nullptr;
    auto* error = static_cast<CKQZipError*>(handle);
    return error->ValidateClassID(CKQZipError::kReaderClassID) ? static_cast<CKQZipArchiveDecoder*>(error) : nullptr;
}

// Runs one operation so that no exception crosses the C boundary. Handle is the concrete class,
// which lets the lambda call its methods directly. Success leaves the stored message alone, so the
// text of an earlier failure can still be read after later calls succeed; callers must go by the
// returned value.
template <class Handle, class Operation>
bool Guarded(Handle* handle, const char* words, Operation operation)
{
    try {
        operation(handle);
        return true;
    } catch (const basic::exception& e) {
        handle->SetLastErrorMessage(e.what());
    } catch (...) {
        // Joining the strings allocates memory and may itself throw, and an exception leaving this
        // handler would reach the C caller; the inner catch falls back to a literal that needs no
        // joining.
        try {
            handle->SetLastErrorMessage((std::string("unidentified problem ") + words).c_str());
        } catch (...) {
            handle->SetLastErrorMessage("error message processing problem");
        }
    }
    return false;
}

using Item = CKQZipArchiveDecoder::zip_item_info;

}  // namespace

extern "C" {

uint32_t KQZipCRC(uint32_t crc, const void* buffer, size_t length)
{
    return crc::crc32(crc, buffer, length);
}

// Takes handles of both kinds and skips ValidateClassID, which could overwrite the very message
// being asked for. The pointer leads into the handle's own string: it is good only until another
// message is stored or the handle is freed. Null means that no failure is recorded.
const char* KQZipGetLastErrorMessage(KQZipArchiveHandle handle)
{
    if (!handle) return "empty archive handle has been specified (function KQZipGetLastErrorMessage)";
    auto* error = static_cast<CKQZipError*>(handle);
    return error->Failed() ? error->LastErrorMessage() : nullptr;
}

// Two kinds of failure differ for the caller: if the encoder cannot be constructed, *handle stays
// null and there is nothing to free; if Init throws, *handle is set, holds the reason and must
// still go to KQZipArchiveFinish.
bool KQZipArchiveCreate(const char* path, bool overwrite, int compression, int level, const char* passphrase, int encryption,
                        KQZipArchiveHandle* handle)
{
    if (!handle) return false;
    *handle = nullptr;
    CKQZipArchiveEncoder* encoder;
    try {
        encoder = new CKQZipArchiveEncoder();
    } catch (...) {
        return false;
    }
    *handle = static_cast<CKQZipError*>(encoder);
    // The handle is stored before Init runs, so that the message of a failed Init can be fetched
    // through it.
    return Guarded(encoder, "while creating an archive",
                   [&](CKQZipArchiveEncoder* e) { e->Init(path, compression, level, passphrase, encryption, overwrite); });
}

bool KQZipSpecifyCompression(KQZipArchiveHandle handle, int compression, int level)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    return e && Guarded(e, "while specifying compression parameters", [&](CKQZipArchiveEncoder* w) { w->SpecifyCompression(compression, level); });
}

bool KQZipSpecifyEncryption(KQZipArchiveHandle handle, const char* passphrase, int encryption)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    if (!e) return false;
    // A null passphrase is refused here and never reaches the encoder, so the earlier encryption
    // settings stay as they were.
    if (!passphrase) {
        e->SetLastErrorMessage("encryption key is not specified (function KQZipSpecifyEncryption)");
        return false;
    }
    return Guarded(e, "while specifying encryption parameters", [&](CKQZipArchiveEncoder* w) { w->SpecifyEncryption(passphrase, encryption); });
}

bool KQZipGetCurrentArchiveSize(KQZipArchiveHandle handle, uint64_t* size)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    // A missing size can be reported only if the handle is a valid writer; with a null e, Writer
    // has already recorded what could be recorded.
    if (e && !size) e->SetLastErrorMessage("no place for the size is specified (function KQZipGetCurrentArchiveSize)");
    // The chain stops at the first null pointer, so *size is written only when both pointers are
    // present, and it is left untouched if the operation throws.
    return e && size && Guarded(e, "while returning current archive size", [&](CKQZipArchiveEncoder* w) { *size = w->GetCurrentArchiveSize(); });
}

// user_data is handed over as a bare pointer, so the caller has to keep what it points to alive as
// long as the callback may use it.
bool KQZipSetProgressCallback(KQZipArchiveHandle handle, KQZipProgressCallback callback, void* user_data)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    if (!e) return false;
    e->SetProgressCallback(callback, user_data);
    return true;
}

bool KQZipAddPath(KQZipArchiveHandle handle, const char* path, const char* root, bool encrypt)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    return e && Guarded(e, "while adding path", [&](CKQZipArchiveEncoder* w) { w->AddPath(path, root, encrypt); });
}

bool KQZipDirectoryCreate(KQZipArchiveHandle handle, const char* name, KQZipItemInfo* info)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    return e && Guarded(e, "while creating directory in archive", [&](CKQZipArchiveEncoder* w) { w->CreateDirectory(name, info); });
}

bool KQZipFileCreate(KQZipArchiveHandle handle, const char* name, KQZipItemInfo* info, bool encrypt)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    return e && Guarded(e, "while creating file in archive", [&](CKQZipArchiveEncoder* w) { w->StartFileEncoding(name, info, encrypt); });
}

bool KQZipFileWrite(KQZipArchiveHandle handle, const void* bytes, size_t length)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    return e && Guarded(e, "during file encoding", [&](CKQZipArchiveEncoder* w) { w->EncodeNextPortion(bytes, length); });
}

bool KQZipFileFinish(KQZipArchiveHandle handle)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    return e && Guarded(e, "during file encoding", [&](CKQZipArchiveEncoder* w) { w->FinishFileEncoding(); });
}

// Same ending without a reason buffer: the null pointer and zero capacity make the copying step
// below be skipped, and the handle is freed all the same.
bool KQZipArchiveFinish(KQZipArchiveHandle handle, uint64_t* size)
{
    return KQZipArchiveFinishWithReason(handle, size, nullptr, 0);
}

// Frees the handle whether or not the archive is complete, so the caller must not use or finish it
// again after either result. The one exception is a handle that Writer rejects: a reader handle
// stays alive and still needs KQZipArchiveClose.
bool KQZipArchiveFinishWithReason(KQZipArchiveHandle handle, uint64_t* size, char* reason, size_t capacity)
{
    CKQZipArchiveEncoder* e = Writer(handle);
    if (!e) return false;
    bool complete = e->Done(size);
    if (!complete && reason && capacity > 0) {
        // The text lives inside the encoder, so it is copied before the delete. snprintf cuts it
        // to fit and adds the end: with capacity 8, "No space left" becomes "No spac". The "%s"
        // keeps percent signs in the message from being read as formats.
        std::snprintf(reason, capacity, "%s", e->Failed() ? e->LastErrorMessage() : "unidentified problem while finishing an archive");
    }
    delete e;
    return complete;
}

bool KQZipArchiveOpen(const char* path, const char* passphrase, KQZipArchiveHandle* handle)
{
    if (!handle) return false;
    *handle = nullptr;
    CKQZipArchiveDecoder* decoder;
    try {
        decoder = new CKQZipArchiveDecoder();
    } catch (...) {
        return false;
    }
    *handle = static_cast<CKQZipError*>(decoder);
    // As with creation, the handle is already stored, so a failed Init leaves an object that
    // explains the failure and that KQZipArchiveClose must free.
    return Guarded(decoder, "while opening an archive", [&](CKQZipArchiveDecoder* d) { d->Init(path, passphrase); });
}

bool KQZipSetEncryptionKey(KQZipArchiveHandle handle, const char* passphrase)
{
    CKQZipArchiveDecoder* d = Reader(handle);
    if (!d) return false;
    if (!passphrase) {
        d->SetLastErrorMessage("encryption key is not specified (function KQZipArchiveSetEncryptionKey)");
        return false;
    }
    return Guarded(d, "while setting encryption key", [&](CKQZipArchiveDecoder* r) { r->SetPassphrase(passphrase); });
}

bool KQZipArchiveGotoBeginning(KQZipArchiveHandle handle)
{
    CKQZipArchiveDecoder* d = Reader(handle);
    return d && Guarded(d, "while returning to the beginning of archive", [&](CKQZipArchiveDecoder* r) { r->GotoBeginning(); });
}

bool KQZipGetNextItemHandle(KQZipArchiveHandle handle, KQZipItemHandle* item)
{
    // Cleared before any check, so that no failing path leaves an old item handle in the caller's
    // variable.
    if (item) *item = nullptr;
    CKQZipArchiveDecoder* d = Reader(handle);
    if (!d) return false;
    const Item* found = nullptr;
    // item may be null; the flag then tells the decoder that the caller takes no item handle.
    bool ok = Guarded(d, "while obtaining the next item handle", [&](CKQZipArchiveDecoder* r) { found = r->GetNextItemInfo(item != nullptr); });
    // A null result without an exception also gives false, but records no message here; an older
    // message may still be stored, so its presence does not prove that this call failed.
    if (!ok || !found) return false;
    // The const is cast away only to fit the void* handle type; the functions taking the item cast
    // it back to const. The caller gets a borrowed pointer and must not free it.
    if (item) *item = const_cast<Item*>(found);
    return true;
}

// Works from the item alone, without an archive handle, so a null argument gives plain false with
// no message stored anywhere.
bool KQZipGetItemInfo(KQZipItemHandle item, KQZipItemInfo* info)
{
    if (!item || !info) return false;
    CKQZipArchiveDecoder::FillItemInfo(*static_cast<const Item*>(item), *info);
    return true;
}

bool KQZipExtractItem(KQZipArchiveHandle handle, KQZipItemHandle item, const char* path, bool restore_times)
{
    CKQZipArchiveDecoder* d = Reader(handle);
    return d && Guarded(d, "while extracting an item",
                        [&](CKQZipArchiveDecoder* r) { r->ExtractItem(static_cast<const Item*>(item), path, restore_times); });
}

bool KQZipExtractItemTo(KQZipArchiveHandle handle, KQZipItemHandle item, const char* folder, bool keep_folders, bool restore_times)
{
    CKQZipArchiveDecoder* d = Reader(handle);
    return d && Guarded(d, "while extracting an item to directory", [&](CKQZipArchiveDecoder* r) {
               r->ExtractItemTo(static_cast<const Item*>(item), folder, keep_folders, restore_times);
           });
}

bool KQZipFileOpen(KQZipArchiveHandle handle, KQZipItemHandle item)
{
    CKQZipArchiveDecoder* d = Reader(handle);
    return d && Guarded(d, "while opening file in archive", [&](CKQZipArchiveDecoder* r) { r->StartFileDecoding(static_cast<const Item*>(item)); });
}

// Returns the number of bytes delivered, or -1 on failure, so the result must be tested as a
// signed value. got is set only if the decoder returns normally: a read that throws reports -1,
// never a partial count.
int64_t KQZipFileRead(KQZipArchiveHandle handle, void* buffer, size_t size)
{
    // A request for zero bytes succeeds before the handle is looked at, even if that handle is
    // null or of the wrong kind.
    if (size == 0) return 0;
    CKQZipArchiveDecoder* d = Reader(handle);
    if (!d) return -1;
    std::size_t got = 0;
    bool ok = Guarded(d, "while reading file in archive", [&](CKQZipArchiveDecoder* r) { got = r->DecodeNextPortion(buffer, size); });
    return ok ? static_cast<int64_t>(got) : -1;
}

bool KQZipFileClose(KQZipArchiveHandle handle)
{
    CKQZipArchiveDecoder* d = Reader(handle);
    return d && Guarded(d, "while closing file in archive", [&](CKQZipArchiveDecoder* r) { r->FinishFileDecoding(); });
}

// Frees the decoder, which ends the life of the handle and of the message text obtained from it. A
// writer handle is refused and not freed; it has to go to KQZipArchiveFinish.
bool KQZipArchiveClose(KQZipArchiveHandle handle)
{
    CKQZipArchiveDecoder* d = Reader(handle);
    if (!d) return false;
    delete d;
    return true;
}

}  // extern "C"
