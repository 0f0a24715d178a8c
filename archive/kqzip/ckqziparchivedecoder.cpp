#include "kqzip/ckqziparchivedecoder.h"

#include <exception>

#include "basic/exception.h"
#include "basic/tokenizer.h"
#include "fs/attributes.h"
#include "fs/directory.h"
#include "fs/functions.h"
#include "nio/buffered_output.h"
#include "nio/paths.h"
#include "nio/streams.h"

namespace {

// Marker handed out when the caller walks without asking for handles.
CKQZipArchiveDecoder::zip_item_info gWalkMarker;

// Entry names come from outside: they must not lead out of the destination.
void CheckEntryName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
        throw basic::format_exception("zip item name would lead outside the destination folder");
    for (const std::string& part : basic::tokenizer(name, '/'))
        if (part == "..") throw basic::format_exception("zip item name would lead outside the destination folder");
}

// Never write through a symbolic link, whether it is the target or a folder on the way.
void CheckNoLinks(const std::string& base, const std::string& relative)
{
    std::string path = base;
    for (const std::string& part : basic::tokenizer(relative, '/')) {
        if (part.empty()) continue;
        nio::append(path, part);
        if (fs::is_link(path)) throw basic::format_exception("zip item would be written through a symbolic link");
    }
}

}  // namespace

CKQZipArchiveDecoder::CKQZipArchiveDecoder() : CKQZipError(kReaderClassID) {}

CKQZipArchiveDecoder::~CKQZipArchiveDecoder()
{
    try {
        if (!Failed()) {
            if (fReader) fReader->end();
            if (fDecoder) fDecoder->end();
        }
    } catch (...) {
        // A walk that failed unseen is not reported when the handle closes.
    }
    fOpenEntry = nullptr;
    fDecoder.reset();
    fReader.reset();
}

void CKQZipArchiveDecoder::StartReader()
{
    fReader = std::make_unique<zip::reader>(fWalkFile, false, false);
    fReader->passphrase(fPassphrase);
    fReader->begin();
}

void CKQZipArchiveDecoder::Init(const char* path, const char* passphrase)
{
    if (!fs::exists(path)) throw basic::exception("the archive does not exist");
    fPassphrase = passphrase ? passphrase : "";
    fWalkFile.set_path(path);
    fWalkFile.open();
    StartReader();
    fDataFile.set_path(path);
    fDataFile.open();
    fDecoder = std::make_unique<zip::decoder>(fDataFile);
    fDecoder->passphrase(fPassphrase);
    fDecoder->begin();
}

void CKQZipArchiveDecoder::SetPassphrase(const char* passphrase)
{
    fPassphrase = passphrase;
    if (fReader) fReader->passphrase(fPassphrase);
    if (fDecoder) fDecoder->passphrase(fPassphrase);
}

void CKQZipArchiveDecoder::GotoBeginning()
{
    std::unique_ptr<zip::reader> old = std::move(fReader);
    std::exception_ptr failure;
    try {
        if (old) old->end();
    } catch (...) {
        failure = std::current_exception();  // reported once the walk has restarted
    }
    old.reset();
    if (!fWalkFile.seek(0)) throw basic::format_exception("zip reader cannot seek within the archive");
    StartReader();
    if (failure) std::rethrow_exception(failure);
}

const CKQZipArchiveDecoder::zip_item_info* CKQZipArchiveDecoder::GetNextItemInfo(bool want_handle)
{
    if (!fReader) return nullptr;
    zip_item_info record;
    bool file_found = false, fork_found = false;
    for (;;) {
        generic::element* e = fReader->next();
        if (!e) {
            // The walk ended: a reader that stopped on damage says why.
            fReader->end();
            return nullptr;
        }
        if (generic::directory* d = e->as_directory()) {
            record.kind = 0;
            record.name = d->name;
            record.first_time = d->first_time;
            record.second_time = d->second_time;
            record.attributes = d->attributes;
            record.permissions = d->permissions;
            file_found = fork_found = true;
        } else if (generic::file* f = e->as_file()) {
            record.first_time = f->first_time;
            record.second_time = f->second_time;
            record.attributes = f->attributes;
            record.permissions = f->permissions;
            file_found = true;
        } else if (generic::fork* k = e->as_fork()) {
            if (k->type != 0) {
                fReader->done();
                throw basic::exception("unexpected reader fork type");
            }
            record.kind = 1;
            record.data = k->data;
            record.name = k->name;
            record.packed_size = k->packed_size;
            record.size = k->size;
            record.crc = k->crc;
            fork_found = true;
        }
        fReader->done();
        if (file_found && fork_found) break;
    }
    if (!want_handle) return &gWalkMarker;
    auto inserted = fEntries.emplace(record.name, record);
    return &inserted.first->second;
}

void CKQZipArchiveDecoder::StartFileDecoding(const zip_item_info* info)
{
    if (fOpenEntry) throw basic::exception("cannot start file decoding while previous file decoding is in progress");
    if (!info) throw basic::exception("zero file pointer is specified");
    if (info->kind != 1) throw basic::exception("zip item is a folder and holds no data");
    fOpenEntry = fDecoder->open(info->data);
}

std::size_t CKQZipArchiveDecoder::DecodeNextPortion(void* buffer, std::size_t length)
{
    if (!fOpenEntry) throw basic::exception("cannot decode buffer - decoding is not started");
    if (length == 0) return 0;
    return fOpenEntry->read(static_cast<char*>(buffer), length);
}

void CKQZipArchiveDecoder::FinishFileDecoding()
{
    if (!fOpenEntry) throw basic::exception("cannot finish file decoding - it is not started");
    fOpenEntry = nullptr;
    fDecoder->close();
}

void CKQZipArchiveDecoder::ExtractItem(const zip_item_info* info, const char* path, bool restore_times)
{
    if (!info) throw basic::exception("zero ZIP item pointer is specified");
    std::string target;
    if (path) {
        target = path;
    } else {
        CheckEntryName(info->name);
        CheckNoLinks("", info->name);
        target = info->name;
    }
    if (info->kind == 0) {
        CreateDirectory(*info, target, restore_times);
    } else {
        ExtractFile(*info, target, restore_times);
    }
}

void CKQZipArchiveDecoder::ExtractItemTo(const zip_item_info* info, const char* folder, bool keep_path, bool restore_times)
{
    if (!info) throw basic::exception("zero ZIP item pointer is specified");
    CheckEntryName(info->name);
    std::string relative = info->kind == 1 && !keep_path ? nio::leaf(info->name) : info->name;
    std::string base = folder ? folder : "";
    CheckNoLinks(base, relative);
    std::string target = nio::concatenate(base, relative);
    if (info->kind == 0) {
        CreateDirectory(*info, target, restore_times);
    } else {
        ExtractFile(*info, target, restore_times);
    }
}

void CKQZipArchiveDecoder::ExtractFile(const zip_item_info& info, const std::string& target, bool restore_times)
{
    StartFileDecoding(&info);
    fs::file out;
    out.set_path(target);
    out.create(true);
    try {
        nio::buffered_output buffered(out, 65536);
        buffered.begin();
        nio::copy(*fOpenEntry, buffered, nio::all_bytes);
        buffered.flush();
        out.close();
        FinishFileDecoding();  // the CRC and size checks: a damaged entry fails here
    } catch (...) {
        // No half-written or unchecked file is left behind.
        out.close();
        out.unlink(false);
        throw;
    }
    if (restore_times) {
        fs::attributes attributes;
        attributes.modification = fs::time(info.second_time);
        attributes.mode = 0666;
        attributes.apply(target);
    }
}

void CKQZipArchiveDecoder::CreateDirectory(const zip_item_info& info, const std::string& target, bool restore_times)
{
    fs::directory(target).create();
    if (restore_times) {
        fs::attributes attributes;
        attributes.modification = fs::time(info.second_time);
        attributes.mode = 0777;
        attributes.apply(target);
    }
}

void CKQZipArchiveDecoder::FillItemInfo(const zip_item_info& record, KQZipItemInfo& info)
{
    info.nType = record.kind;
    info.szName = record.name.c_str();
    info.uPackedSize = record.packed_size;
    info.uSize = record.size;
    info.uCreationTime = record.first_time;
    info.uModificationTime = record.second_time;
    info.uAttributes = record.attributes;
    info.uCRC = record.crc;
}
