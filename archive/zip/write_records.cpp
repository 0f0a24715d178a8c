// Writing the records of a zip archive.
#include <string>

#include "basic/exception.h"
#include "nio/text.h"
#include "zip/records.h"

namespace zip {

namespace {

// Collects a record in memory, lowest byte first, so that a record goes out in a single write and
// an exception while building it leaves the archive untouched.
class little_endian_bytes {
public:
    void put(std::uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i) text.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void u8(std::uint64_t v) { put(v, 1); }
    void u16(std::uint64_t v) { put(v, 2); }
    void u32(std::uint64_t v) { put(v, 4); }
    void u64(std::uint64_t v) { put(v, 8); }
    std::string text;
};

// One less than the largest 32-bit value, because 0xFFFFFFFF is the mark for "see the zip64
// record". A size of 0xFFFFFFFE is stored as it is; a size of 0xFFFFFFFF already needs the zip64
// record.
constexpr std::uint64_t max_32 = 0xFFFFFFFEull;

std::uint32_t clipped_32(std::uint64_t v)
{
    return v > max_32 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

bool beyond_32(std::uint64_t v)
{
    return v > max_32;
}

// A local header's zip64 record holds both sizes or none (it has no offset);
// the header then marks both as 0xFFFFFFFF. The rewritten header must keep its
// length, so a reserved record is written even while the sizes are small.
bool local_sizes_64(const item_header& h)
{
    return h.reserve_zip64 || beyond_32(h.uncompressed_size) || beyond_32(h.compressed_size);
}

// A central header's zip64 record holds exactly the fields whose header value
// is all ones, in the fixed order uncompressed size, compressed size, offset, disk.
struct central_fields {
    // These tests must agree with the marking in write_common and write_item_header, as a reader
    // finds the values by which fields are marked.
    bool uncompressed, compressed, offset, disk;
    bool any() const { return uncompressed || compressed || offset || disk; }
};

central_fields central_64(const item_header& h)
{
    return {beyond_32(h.uncompressed_size), beyond_32(h.compressed_size), beyond_32(h.local_offset), h.disk_start > 0xFFFE};
}

bool needs_zip64(const item_header& h, bool local)
{
    return local ? local_sizes_64(h) : central_64(h).any();
}

// Builds the zip64 record, if one is needed, and then the AES record. Both the header writers and
// local_header_size use it, which keeps the computed length equal to the written one.
std::string extra_block(const item_header& h, bool local)
{
    little_endian_bytes b;
    little_endian_bytes zip64;
    if (local && local_sizes_64(h)) {
        zip64.u64(h.uncompressed_size), zip64.u64(h.compressed_size);
    } else if (!local) {
        central_fields marked = central_64(h);
        if (marked.uncompressed) zip64.u64(h.uncompressed_size);
        if (marked.compressed) zip64.u64(h.compressed_size);
        if (marked.offset) zip64.u64(h.local_offset);
        if (marked.disk) zip64.u32(h.disk_start);
    }
    if (!zip64.text.empty()) {
        b.u16(0x0001), b.u16(zip64.text.size());
        b.text += zip64.text;
    }
    if (h.encryption_kind == aes_encryption) {
        if (h.aes_key_length != 16 && h.aes_key_length != 24 && h.aes_key_length != 32) throw basic::format_exception("bad AES key size");
        b.u16(0x9901), b.u16(7);
        b.u16(2);
        b.u16(0x4541);
        // Inverse of the reader's formula: 16, 24 and 32 bytes become 1, 2 and 3.
        b.u8(h.aes_key_length / 8 - 1);
        // The compression method is kept here because the header's own method field says 99 for
        // AES entries.
        b.u16(h.method);
    }
    return b.text;
}

bool has_high_bytes(const std::string& s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Writes the run of fields shared by local and central headers, from the needed version to the
// extra length. The name and extra data are handed back instead of appended, since a central
// header has more fixed fields before them. It also changes h: the UTF-8 flag may be set, which
// has to happen before the flags are written, and check_byte follows the DOS time.
void write_common(little_endian_bytes& b, item_header& h, bool local, std::string& extra, std::string& name)
{
    extra = extra_block(h, local);
    if (extra.size() >= 65536) throw basic::format_exception("zip extra data is too long");
    name = h.name;
    if (h.folder) name.push_back('/');
    if (name.size() >= 65536) throw basic::format_exception("zip item name is too long");
    // Readers decode names as code page 437 unless told otherwise.
    if (has_high_bytes(name)) h.flags |= utf8_flag;
    b.u16(needs_zip64(h, local) ? 45 : (h.method == 9 ? 21 : 20));
    b.u16(h.flags);
    b.u16(h.encryption_kind == aes_encryption ? 99 : h.method);
    std::uint32_t dos = h.modification.get_dos();
    h.check_byte = static_cast<std::uint8_t>((dos & 0xFFFF) >> 8);
    b.u16(dos & 0xFFFF);
    b.u16(dos >> 16);
    b.u32(h.crc);
    // A reserved record marks both sizes even when they are small, so the header has the same
    // layout once the final sizes are known.
    bool marked = local && local_sizes_64(h);
    b.u32(marked ? 0xFFFFFFFFu : clipped_32(h.compressed_size));
    b.u32(marked ? 0xFFFFFFFFu : clipped_32(h.uncompressed_size));
    b.u16(name.size());
    b.u16(extra.size());
}

}  // namespace

// The fixed part is 30 bytes. For "a.txt" without extra data that makes 35, and a reserved zip64
// record adds 4 + 16 for 55. A folder counts one more for the slash write_common appends.
std::size_t local_header_size(const item_header& h)
{
    return 30 + h.name.size() + (h.folder ? 1 : 0) + extra_block(h, true).size();
}

void write_item_header_local(nio::output& out, item_header& h)
{
    little_endian_bytes b;
    std::string extra, name;
    b.u32(local_signature);
    write_common(b, h, true, extra, name);
    b.text += name;
    b.text += extra;
    out.write(b.text.data(), b.text.size());
}

void write_item_header(nio::output& out, item_header& h)
{
    if (h.comment.size() > 65535) throw basic::format_exception("zip item comment is too long");
    bool big = central_64(h).any();
    little_endian_bytes b;
    std::string extra, name;
    b.u32(central_signature);
    b.u8(big ? 45 : (h.method == 9 ? 21 : 20));
    // Host 3, for which decode_name takes names as UTF-8.
    b.u8(3);
    write_common(b, h, false, extra, name);
    b.u16(h.comment.size());
    b.u16(h.disk_start > 0xFFFE ? 0xFFFF : h.disk_start);
    b.u16(h.internal_attributes);
    b.u32(h.external_attributes);
    b.u32(clipped_32(h.local_offset));
    b.text += name;
    b.text += extra;
    b.text += h.comment;
    out.write(b.text.data(), b.text.size());
}

void write_data_descriptor(nio::output& out, const data_descriptor& d)
{
    little_endian_bytes b;
    b.u32(descriptor_signature);
    b.u32(d.crc);
    b.u32(d.compressed_size);
    b.u32(d.uncompressed_size);
    out.write(b.text.data(), b.text.size());
}

void write_end_header_group(nio::output& out, const end_header_group& g)
{
    if (g.comment.size() > 65535) throw basic::format_exception("zip file comment is too long");
    // The limits match the marks written into the end record below: 70000 entries are stored there
    // as 0xFFFF and in full in the zip64 record.
    bool needs_64 = g.this_disk > 0xFFFE || g.directory_disk > 0xFFFE || g.entries_here > 0xFFFE || g.total_entries > 0xFFFE ||
                    g.directory_size > max_32 || g.directory_offset > max_32;
    little_endian_bytes b;
    if (needs_64) {
        // Nothing of the group has been written yet, so this is where the zip64 record will begin;
        // the locator repeats it.
        std::uint64_t end_64_position = out.tell();
        b.u32(end_64_signature);
        // The bytes after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
        b.u64(44);
        b.u16(45), b.u16(45);
        b.u32(0), b.u32(0);
        b.u64(g.entries_here), b.u64(g.total_entries), b.u64(g.directory_size), b.u64(g.directory_offset);
        b.u32(end_64_locator_signature);
        b.u32(0);
        b.u64(end_64_position);
        b.u32(g.total_disks);
    }
    b.u32(end_signature);
    b.u16(0), b.u16(0);
    b.u16(g.entries_here >= 0xFFFF ? 0xFFFF : g.entries_here);
    b.u16(g.total_entries >= 0xFFFF ? 0xFFFF : g.total_entries);
    b.u32(clipped_32(g.directory_size));
    b.u32(clipped_32(g.directory_offset));
    b.u16(g.comment.size());
    b.text += g.comment;
    out.write(b.text.data(), b.text.size());
}

}  // namespace zip
