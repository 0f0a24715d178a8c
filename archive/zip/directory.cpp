/*
 * Walks a zip archive's central directory and hands out its headers. The end records give the
 * directory's size and position; these are checked before any memory is sized by them, then the
 * whole directory is read into one string and parsed from there. The archive must be seekable.
 */
#include "zip/directory.h"

#include "basic/exception.h"
#include "nio/block.h"

namespace zip {

namespace {

constexpr const char* damaged = "zip central directory does not match its end record";

}  // namespace

void directory::read(nio::input& archive, const std::function<void(const item_header&)>& each,
                     const std::function<void(std::uint64_t)>& expect)
{
    _front = 0;
    end_header_group group;
    read_end_header_group(archive, group);
    if (group.this_disk != group.directory_disk) throw basic::format_exception("multi-volume zip archives are not supported");
    if (group.entries_here != group.total_entries) throw basic::format_exception(damaged);
    // The size is compared with a difference, not added to the offset, so huge 64-bit values
    // cannot wrap around and pass.
    if (group.directory_offset > group.records_start || group.directory_size > group.records_start - group.directory_offset)
        throw basic::format_exception(damaged);
    // The directory ends where the end records start. If they start at 1500 and the directory has
    // 300 bytes with a recorded offset of 1000, it really starts at 1200, so 200 bytes lie in
    // front.
    _front = group.records_start - group.directory_size - group.directory_offset;
    std::uint64_t start = group.directory_offset + _front;
    // Each central header takes at least 46 bytes: a count the size cannot hold is a lie.
    if (group.total_entries > group.directory_size / 46) throw basic::format_exception(damaged);
    if (expect) expect(group.total_entries);
    if (group.directory_size == 0) return;

    std::string bytes(static_cast<std::size_t>(group.directory_size), '\0');
    if (!archive.seek(start) || archive.read(bytes.data(), bytes.size()) != bytes.size()) throw basic::format_exception(damaged);
    if (bytes.compare(0, 4, "PK\x01\x02", 4) != 0) throw basic::format_exception(damaged);
    nio::block records(bytes.data(), bytes.size());
    std::uint64_t count = 0;
    while (records.tell() < bytes.size()) {
        item_header header;
        read_item_header(records, header);
        if (!header.central) throw basic::format_exception("bad zip item header");
        // Both offsets are still as recorded here, counted from the archive proper; the front
        // bytes are added only after the comparison.
        if (header.local_offset >= group.directory_offset) throw basic::format_exception("zip item lies beyond the central directory");
        header.local_offset += _front;
        each(header);
        ++count;
    }
    // Writers without zip64 records keep the count's low 16 bits only.
    if (count != group.total_entries && !(group.total_entries < 0xFFFF && (count & 0xFFFF) == group.total_entries))
        throw basic::format_exception(damaged);
}

}  // namespace zip
