/*
 * Reads one archive: Init opens the file and starts the decoder, and the first step of a walk
 * loads the directory into fRecords. Pointers into fRecords are the handles that callers pass back
 * for extraction or for reading in portions. Both ways go through StartFileDecoding and
 * FinishFileDecoding, with fOpenEntry marking the one entry that can be open at a time. Extraction
 * to a name taken from the archive checks that name and the links on its way before anything is
 * written.
 */
#include "kqzip/ckqziparchivedecoder.h"

#include <algorithm>
#include <exception>

#include "basic/exception.h"
#include "basic/tokenizer.h"
#include "fs/attributes.h"
#include "fs/directory.h"
#include "fs/functions.h"
#include "fs/replacement.h"
#include "nio/buffered_output.h"
#include "nio/paths.h"
#include "nio/streams.h"

namespace {

// Marker handed out when the caller walks without asking for handles.
CKQZipArchiveDecoder::zip_item_info gWalkMarker;

// Entry names come from outside: they must not lead out of the destination.
void CheckEntryName(const std::string& name)
{
    // A zero byte is refused too, since C file functions would end the name there and use a
    // different path from the one checked.
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos)
        throw basic::format_exception("zip item name would lead outside the destination folder");
    // Whole parts are compared, so "a/../b" is refused while "a..b" passes.
    for (const std::string& part : basic::tokenizer(name, '/'))
        if (part == "..") throw basic::format_exception("zip item name would lead outside the destination folder");
}

// Never write through a symbolic link, whether it is the target or a folder on the way.
void CheckNoLinks(const std::string& base, const std::string& relative)
{
    // With base "out" and relative "a/b", the paths tested are "out/a" and then "out/a/b"; the
    // base itself is not tested.
    std::string path = base;
    for (const std::string& part : basic::tokenizer(relative, '/')) {
        // Doubled or trailing slashes give empty parts, which add nothing to the path.
        if (part.empty()) continue;
        nio::append(path, part);
        if (fs::is_link(path)) throw basic::format_exception("zip item would be written through a symbolic link");
    }
}

}  // namespace

CKQZipArchiveDecoder::CKQZipArchiveDecoder() : CKQZipError(kReaderClassID) {}

CKQZipArchiveDecoder::~CKQZipArchiveDecoder()
{
    // The decoder is built over fDataFile but declared before it, so by default it would be
    // destroyed after the file. Resetting it here ends it while the file still exists.
    fOpenEntry = nullptr;
    fDecoder.reset();
}

void CKQZipArchiveDecoder::Init(const char* path, const char* passphrase)
{
    // The records and the walk position are not reset here, so an object serves one archive.
    if (!fs::exists(path)) throw basic::exception("the archive does not exist");
    fPassphrase = passphrase ? passphrase : "";
    fDataFile.set_path(path);
    fDataFile.open();
    fDecoder = std::make_unique<zip::decoder>(fDataFile);
    fDecoder->passphrase(fPassphrase);
    fDecoder->begin();
}

void CKQZipArchiveDecoder::SetPassphrase(const char* passphrase)
{
    // Needs a non-null pointer, unlike Init. A passphrase set before Init does not last, because
    // Init stores its own.
    fPassphrase = passphrase;
    if (fDecoder) fDecoder->passphrase(fPassphrase);
}

void CKQZipArchiveDecoder::GotoBeginning()
{
    // Only the position moves; the records stay in place, so handles already given out remain
    // valid.
    fNext = 0;
}

// Read through a file of its own, so the decoder's buffered position is left alone.
void CKQZipArchiveDecoder::ReadDirectory()
{
    fs::file walk(fDataFile.path(), fs::file::read_only);
    nio::buffered_input in(walk, 65536);
    in.begin();
    std::vector<zip_item_info> records;
    zip::directory().read(
        in, [&](const zip::item_header& header) { records.push_back(RecordOf(header)); },
        [&](std::uint64_t count) { records.reserve(static_cast<std::size_t>(count)); });
    // Entries of one name share the first one's handle: sorted by name, each
    // run of equal names points to its lowest position.
    std::vector<std::uint32_t> order(records.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort is stable, so equal names keep their directory order. For the names a, b, a the
    // order becomes 0, 2, 1 and the first positions become 0, 1, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return records[a].name < records[b].name; });
    std::vector<std::uint32_t> first(records.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        first[order[i]] = i > 0 && records[order[i]].name == records[order[i - 1]].name ? first[order[i - 1]] : order[i];
    // The members change only after the whole directory was read: if reading throws,
    // fDirectoryRead stays false and the next walk tries again.
    fRecords = std::move(records);
    fFirstOfName = std::move(first);
    fDirectoryRead = true;
}

CKQZipArchiveDecoder::zip_item_info CKQZipArchiveDecoder::RecordOf(const zip::item_header& header)
{
    zip_item_info record;
    record.kind = header.folder ? 0 : 1;
    // "-" is what some writers name standard input.
    record.name = header.folder || !(header.name.empty() || header.name == "-") ? header.name : "file";
    record.first_time = record.second_time = header.modification.value();
    // The mask keeps bits 0x01, 0x02, 0x04, 0x10 and 0x20 and drops the rest, including the upper
    // half, where archives made on Unix keep file modes.
    record.attributes = header.external_attributes & 0x37;
    record.permissions = header.folder ? 0750 : 0640;  // the generic reader's defaults
    // A folder keeps zero sizes and a default data member, which is why StartFileDecoding refuses
    // it.
    if (header.folder) return record;
    record.packed_size = header.compressed_size;
    record.size = header.uncompressed_size;
    record.crc = header.crc;
    record.data.offset = header.local_offset;
    record.data.size = header.uncompressed_size;
    record.data.packed_size = header.compressed_size;
    record.data.crc = header.crc;
    record.data.method = header.method;
    return record;
}

const CKQZipArchiveDecoder::zip_item_info* CKQZipArchiveDecoder::GetNextItemInfo(bool want_handle)
{
    if (!fDecoder) return nullptr;
    if (!fDirectoryRead) ReadDirectory();
    if (fNext >= fRecords.size()) return nullptr;
    // The position moves one entry at a time even for repeated names: walking a, b, a takes three
    // steps, and the third returns the handle of the first.
    std::size_t at = fNext++;
    return want_handle ? &fRecords[fFirstOfName[at]] : &gWalkMarker;
}

void CKQZipArchiveDecoder::StartFileDecoding(const zip_item_info* info)
{
    if (fOpenEntry) throw basic::exception("cannot start file decoding while previous file decoding is in progress");
    if (!info) throw basic::exception("zero file pointer is specified");
    // This also refuses the walk marker, whose kind is left at 0.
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
    // Cleared before close(), which throws for a damaged entry; otherwise the object would still
    // count the entry as open.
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
        // These checks apply to the name stored in the archive; a path given by the caller is used
        // as it is.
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
    // Without keep_path, the file "a/b/c.txt" becomes "c.txt", while folders keep their full name
    // in both cases.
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

// The entry goes to a new file beside the target, which replaces the target
// only once the entry has passed its checks: a damaged entry never costs the
// file it would have replaced. Every failure ends the entry, so the next one
// can be read.
void CKQZipArchiveDecoder::ExtractFile(const zip_item_info& info, const std::string& target, bool restore_times)
{
    // Kept outside the try block: if it throws because another entry is being read, the handler
    // must not abandon that entry.
    StartFileDecoding(&info);
    try {
        fs::replacement out(target, true, fs::replacement::kFlushWhenReplacing);
        nio::buffered_output buffered(out.file(), 65536);
        buffered.begin();
        nio::copy(*fOpenEntry, buffered, nio::all_bytes);
        // The buffered bytes must reach the new file before commit() puts it in place of the
        // target.
        buffered.flush();
        FinishFileDecoding();  // the CRC and size checks: a damaged entry fails here
        out.commit();
    } catch (...) {
        AbandonFileDecoding();
        throw;
    }
    // This waits for the commit, since before it the target is still the old file or does not
    // exist.
    if (restore_times) {
        fs::attributes attributes;
        attributes.modification = fs::time(info.second_time);
        attributes.mode = 0666;
        attributes.apply(target);
    }
}

void CKQZipArchiveDecoder::AbandonFileDecoding()
{
    // The pointer may be null already, when FinishFileDecoding failed on its checks; the decoder
    // still has to drop the entry.
    fOpenEntry = nullptr;
    fDecoder->discard();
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
    // The name is not copied: it points into the record and is valid only while that record lives.
    info.szName = record.name.c_str();
    info.uPackedSize = record.packed_size;
    info.uSize = record.size;
    info.uCreationTime = record.first_time;
    info.uModificationTime = record.second_time;
    info.uAttributes = record.attributes;
    info.uCRC = record.crc;
}
