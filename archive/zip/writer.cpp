/*
 * Walks the user's items in order and appends an entry for each folder and for each file that has
 * a fork, asking for file data through _request and _yield. The headers of finished entries are
 * kept in _headers, and the central directory is written from them at the end. On a seekable
 * output a file's local header is written twice, before the data and again after it; otherwise the
 * descriptor flag is set.
 */
#include "zip/writer.h"

#include "basic/exception.h"
#include "nio/streams.h"
#include "zip/output.h"

namespace zip {

namespace {
// Unix tools read permissions from the high 16 bits when the host is Unix.
constexpr std::uint32_t unix_file_mode = 0100644u << 16;
constexpr std::uint32_t unix_folder_mode = 040755u << 16;
}  // namespace

item_header writer::header_for(const generic::item& item, bool folder)
{
    item_header h;
    h.folder = folder;
    h.host = 3;
    h.name = item.name;
    h.modification = fs::time(item.second_time);
    // The mask drops the DOS volume label bit, 0x08. A folder with attributes 0 gets 0x41ED0010:
    // mode 040755 in the high half, the DOS directory bit in the low.
    h.external_attributes = (item.attributes & 0x37) | (folder ? unix_folder_mode | 0x10 : unix_file_mode);
    // Taken before the local header goes out, so call this directly before writing it: the rewrite
    // in write_file seeks back to this offset.
    h.local_offset = _output.tell();
    return h;
}

void writer::write_folder(const generic::item& folder)
{
    item_header h = header_for(folder, true);
    write_item_header_local(_output, h);
    _headers.push_back(h);
}

void writer::write_file(const generic::item& file, bool seekable)
{
    generic::fork* fork = find_fork(file.name, 0);
    if (!fork) return;
    item_header h = header_for(file, false);
    if (!seekable) h.flags |= descriptor_flag;
    h.uncompressed_size = fork->size;
    h.reserve_zip64 = fork->size > 0xFFFFFFFEull;  // the rewritten header must keep its length
    // A method of -1 selects deflate, method 8; an empty file is stored, method 0, whatever was
    // chosen.
    int method = _compressor.method == -1 ? 8 : _compressor.method;
    h.method = fork->size == 0 ? 0 : static_cast<std::uint32_t>(method);
    if (_cipher.pairs.size() > 1) throw basic::format_exception("multiple encryption is not available");
    if (_cipher.pairs.size() == 1 && _cipher.pairs[0].first != 0) {
        h.encryption_kind = static_cast<std::uint32_t>(_cipher.pairs[0].first);
        if (h.encryption_kind == aes_encryption) {
            h.aes_key_length = static_cast<std::uint64_t>(_cipher.pairs[0].second);
            h.aes_vendor_version = 2;
        } else if (h.encryption_kind == traditional_encryption) {
            h.flags |= descriptor_flag;  // the check byte is the time's, so readers must not expect the CRC's
        }
        h.flags |= encrypted_flag;
    }
    // Everything that affects the header's length must be set by now, because the later rewrite
    // has to fill the same bytes; a longer one would overwrite the start of the data.
    std::size_t first_size = local_header_size(h);
    write_item_header_local(_output, h);

    _request(fork);
    _yield();
    output entry(_output, h, _cipher.passphrase, _compressor.parameter, _compressor.level, _test_mode);
    entry.begin();
    if (fork->source) nio::copy(*fork->source, entry, nio::all_bytes);
    entry.end();
    _request(nullptr);
    _yield();

    if (seekable) {
        if (local_header_size(h) != first_size) throw basic::format_exception("zip item grew beyond the size declared for it");
        std::uint64_t end = _output.tell();
        if (!_output.seek(h.local_offset)) throw basic::format_exception("zip writer cannot seek within the archive");
        write_item_header_local(_output, h);
        if (!_output.seek(end)) throw basic::format_exception("zip writer cannot seek within the archive");
    }
    _headers.push_back(h);
}

void writer::write_directory_and_end()
{
    end_header_group group;
    group.directory_offset = _output.tell();
    for (item_header& h : _headers) write_item_header(_output, h);
    group.directory_size = _output.tell() - group.directory_offset;
    group.entries_here = group.total_entries = _headers.size();
    write_end_header_group(_output, group);
    _output.flush();
}

void writer::_run()
{
    _wait_start();
    _headers.clear();
    _output.flush();
    // Seeking to the current position moves nothing and only asks whether the output can seek at
    // all.
    bool seekable = _output.seek(_output.tell());
    for (std::size_t i = 0; generic::item* item = item_at(i); ++i) {
        if (item->kind() == generic::directory_kind) {
            write_folder(*item);
        } else if (item->kind() == generic::file_kind) {
            write_file(*item, seekable);
        }
    }
    write_directory_and_end();
    _request(nullptr);
    _yield();
}

}  // namespace zip
