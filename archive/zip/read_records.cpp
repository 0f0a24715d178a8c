// Reading the records of a zip archive.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "basic/exception.h"
#include "nio/block.h"
#include "nio/paths.h"
#include "nio/streams.h"
#include "nio/text.h"
#include "zip/records.h"

namespace zip {

namespace {

// Reads little-endian fields straight from the stream and throws format_exception with the given
// message when the input runs short. It buffers nothing, so several readers over one stream can
// follow each other, as read_item_header and read_end_header_group do to change the message. It
// owns neither the stream nor the message text.
class little_endian_reader {
public:
    little_endian_reader(nio::input& in, const char* failure) : _in(in), _failure(failure) {}

    // Takes 1 to 8 bytes, the size of the local buffer, and shifts them in from the last byte
    // down. The bytes 50 4B 03 04 build up as 04, 0403, 04034B and end as 0x04034B50, which is
    // local_signature.
    std::uint64_t take(int bytes)
    {
        unsigned char b[8];
        if (_in.read(reinterpret_cast<char*>(b), static_cast<std::size_t>(bytes)) < static_cast<std::size_t>(bytes))
            throw basic::format_exception(_failure);
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[i];
        return v;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::uint64_t u64() { return take(8); }
    // A zero length returns an empty string without touching the stream, so absent names and extra
    // data cost no read.
    std::string bytes(std::size_t n)
    {
        std::string s(n, '\0');
        if (n && _in.read(s.data(), n) < n) throw basic::format_exception(_failure);
        return s;
    }

private:
    nio::input& _in;
    const char* _failure;
};

// The zip64 record holds the fields whose header value is all ones, in the
// fixed order uncompressed size, compressed size, offset, disk; a local
// header's record holds both sizes when either is marked. Some writers store
// every value up to the last marked one instead (an offset beyond 4 GiB brings
// both sizes along): a record longer than its marked fields is read by
// position. A marked field the record is too short for keeps its mark, which
// the directory checks catch.
void read_extra_0001(little_endian_reader& r, item_header& h, std::uint16_t size)
{
    std::uint16_t left = size;
    // Consumes a field even when it is not wanted, because the fields behind it are found by
    // position. A field that no longer fits in the record is left alone and nothing is read for
    // it.
    auto take = [&](auto& field, int bytes, bool wanted) {
        if (left < bytes) return;
        const std::uint64_t value = r.take(bytes);
        if (wanted) field = static_cast<std::remove_reference_t<decltype(field)>>(value);
        left = static_cast<std::uint16_t>(left - bytes);
    };
    const bool uncompressed = h.uncompressed_size == 0xFFFFFFFFu, compressed = h.compressed_size == 0xFFFFFFFFu;
    const bool offset = h.central && h.local_offset == 0xFFFFFFFFu, disk = h.central && h.disk_start == 0xFFFF;
    const bool both_sizes = !h.central && (uncompressed || compressed);
    // The length the record has if it holds just the marked fields. A central header with only the
    // offset marked gives 8; a record of 24 bytes is longer, so both sizes are read and dropped
    // (left goes 24, 16, 8) and the third value becomes local_offset. A record of exactly 8 bytes
    // takes the path below and its one value is the offset.
    const int marked_bytes = 8 * (both_sizes ? 2 : uncompressed + compressed) + 8 * offset + 4 * disk;
    if (size > marked_bytes) {
        take(h.uncompressed_size, 8, uncompressed);
        take(h.compressed_size, 8, compressed);
        take(h.local_offset, 8, offset);
        take(h.disk_start, 4, disk);
        return;
    }
    if (uncompressed || both_sizes) take(h.uncompressed_size, 8, true);
    if (compressed || both_sizes) take(h.compressed_size, 8, true);
    if (offset) take(h.local_offset, 8, true);
    if (disk) take(h.disk_start, 4, true);
}

// Relies on running after the fixed header fields: the method there is 99 for AES entries, and the
// compression method stored here replaces it. The key length is in bytes, so strengths 1, 2 and 3
// give 16, 24 and 32.
void read_extra_9901(little_endian_reader& r, item_header& h, std::uint16_t size)
{
    if (size < 7) throw basic::format_exception("zip extra data cannot be fully read");
    h.aes_vendor_version = r.u16();
    r.u16();  // vendor identifier "AE"
    unsigned strength = r.u8();
    h.method = r.u16();
    h.aes_key_length = strength * 8 + 8;
}

// Walks a list of sub-records, a two-byte tag and a two-byte length before each value. A "u8"
// value replaces the name that decode_name set, and the last one wins if there are several. With
// size 10 and a value of 6 bytes, left goes 10, 6, 0; a remainder of one to three bytes is an
// error.
void read_extra_a2a2(little_endian_reader& r, item_header& h, std::uint16_t size)
{
    std::size_t left = size;
    while (left >= 4) {
        std::string tag = r.bytes(2);
        std::uint16_t length = r.u16();
        left -= 4;
        if (length > left) throw basic::format_exception("bad zip extra data");
        std::string value = r.bytes(length);
        left -= length;
        if (tag == "u8") h.name = value;
    }
    if (left > 0) throw basic::format_exception("zip extra data cannot be fully read");
}

void read_extra_0017(little_endian_reader& r, item_header& h, std::uint16_t size)
{
    if (size < 8) throw basic::format_exception("zip extra data cannot be fully read");
    if (r.u16() != 2) throw basic::format_exception("unknown zip strong encryption format");
    std::uint16_t algorithm = r.u16();
    r.u16();  // bit length
    std::uint16_t flags = r.u16();
    // Overwrites the kind that read_item_header derived from the flags and method, so
    // encryption_kind can hold a value outside the encryption enum.
    if (flags & 1) h.encryption_kind = algorithm;
}

// Splits h.extra into tagged records and lets the known ones refine the header, so the fixed
// fields and the name must already be set. The handlers change other members of h but not h.extra,
// which keeps the reference and the record pointers valid. One to three leftover bytes at the end
// are ignored.
void parse_extra_block(item_header& h)
{
    const std::string& block = h.extra;
    std::size_t at = 0;
    while (block.size() - at >= 4) {
        std::uint16_t tag = static_cast<std::uint16_t>(static_cast<unsigned char>(block[at]) | static_cast<unsigned char>(block[at + 1]) << 8);
        std::uint16_t size = static_cast<std::uint16_t>(static_cast<unsigned char>(block[at + 2]) | static_cast<unsigned char>(block[at + 3]) << 8);
        at += 4;
        // at never passes the end of the block, since the loop made sure of the four bytes just
        // skipped; the subtraction therefore cannot wrap.
        bool fits = size <= block.size() - at;
        bool known = tag == 0x0001 || tag == 0x9901 || tag == 0xA2A2 || tag == 0x0017;
        if (!fits) {
            if (known) throw basic::format_exception("zip extra data cannot be fully read");
            continue;  // a record running past the block: parsing goes on after its tag and size
        }
        // The record gets a stream of its own, so a handler that asks for too much fails instead
        // of reading into the next record. Bytes a handler leaves unread are skipped by the step
        // over the full size below.
        nio::block record(block.data() + at, size);
        little_endian_reader r(record, "zip extra data cannot be fully read");
        switch (tag) {
        case 0x0001: read_extra_0001(r, h, size); break;
        case 0x9901: read_extra_9901(r, h, size); break;
        case 0xA2A2: read_extra_a2a2(r, h, size); break;
        case 0x0017: read_extra_0017(r, h, size); break;
        default: break;
        }
        at += size;
    }
}

// Printable ASCII reads the same in every code page names come in.
bool printable_ascii(const std::string& s)
{
    // Bytes from 0x80 up fail whether char is signed or not: signed they are negative and so below
    // 0x20, unsigned they are above 0x7E.
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Needs host, flags and external_attributes, so it runs after those are read. A local header
// carries no host, and h.host then keeps the value it came in with, 3 in a fresh item_header.
void decode_name(item_header& h, const std::string& raw)
{
    bool utf8 = h.host == 3 || (h.flags & utf8_flag);
    if (printable_ascii(raw)) {
        h.name = raw;
    } else {
        nio::block source(raw.data(), raw.size());
        h.name = nio::read(source, utf8 ? nio::utf8_codepage : nio::system_codepage, raw.size());
    }
    // The folder mark is taken from the trailing slash before trim removes it. For host 0 the
    // directory bit 0x10 of the DOS attributes counts as well.
    h.folder = (!h.name.empty() && h.name.back() == '/') || (h.host == 0 && (h.external_attributes & 0x10));
    // Backslashes become separators only if the host is not 3 and the name has no slash yet. From
    // host 0, "a\b\" is a folder named "a/b"; on host 3 a backslash stays part of the name.
    if (h.host != 3 && h.name.find('/') == std::string::npos) {
        if (!h.name.empty() && h.name.back() == '\\') h.folder = true;
        nio::translate(h.name, '\\', '/');
    }
    nio::trim(h.name, '/');
}

// A failed seek or a short read counts as no match rather than an error, so the caller can try
// another position. It moves the stream, and the caller has to seek again before reading the
// record.
bool at_signature(nio::input& in, std::uint64_t position, std::uint32_t signature)
{
    unsigned char b[4];
    if (!in.seek(position) || in.read(reinterpret_cast<char*>(b), 4) != 4) return false;
    return (b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24) == signature;
}

}  // namespace

// Accepts a local or a central header at the current position and leaves the stream behind its
// variable-length parts. A leading marker or digital signature record is stepped over first. The
// caller passes a fresh item_header, since fields that a local header lacks are not reset.
void read_item_header(nio::input& in, item_header& h)
{
    little_endian_reader r(in, "bad zip item header");
    std::uint32_t signature = r.u32();
    if (signature == descriptor_signature) h.marker_seen = true;
    if (signature == descriptor_signature || signature == spanning_signature) {
        h.spanning_marker = true;
        signature = r.u32();
    }
    if (signature == digital_signature) {
        nio::skip(in, r.u16());
        signature = r.u32();
    }
    if (signature == central_signature) {
        if (h.spanning_marker) throw basic::format_exception("bad zip item header");
        h.central = true;
        h.made_by = r.u8();
        h.host = r.u8();
    } else if (signature == local_signature) {
        h.central = false;
    } else {
        throw basic::format_exception("bad zip item header");
    }
    h.version_needed = r.u16();
    h.flags = r.u16();
    h.method = r.u16();
    // Provisional values: the extra data parsed further down can change both the method and the
    // encryption kind.
    h.encryption_kind = (h.flags & encrypted_flag) ? (h.method == 99 ? aes_encryption : traditional_encryption) : no_encryption;
    unsigned dos_time = r.u16();
    unsigned dos_date = r.u16();
    h.modification.set_dos(dos_date, dos_time);
    // The high byte of the DOS time, so a time of 0x6B20 gives 0x6B.
    h.check_byte = static_cast<std::uint8_t>(dos_time >> 8);
    h.crc = r.u32();
    h.compressed_size = r.u32();
    h.uncompressed_size = r.u32();
    std::uint16_t name_length = r.u16();
    std::uint16_t extra_length = r.u16();
    std::uint16_t comment_length = 0;
    if (h.central) {
        comment_length = r.u16();
        h.disk_start = r.u16();
        h.internal_attributes = r.u16();
        h.external_attributes = r.u32();
        h.local_offset = r.u32();
    }
    decode_name(h, r.bytes(name_length));
    h.extra = little_endian_reader(in, "input is too short for zip item header").bytes(extra_length);
    parse_extra_block(h);
    if (comment_length) h.comment = r.bytes(comment_length);
}

void read_data_descriptor(nio::input& in, data_descriptor& d)
{
    little_endian_reader r(in, "unexpected end of input in zip::read_data_descriptor");
    char signature[4];
    std::size_t got = in.read(signature, 4);
    if (got < 4) throw basic::format_exception("unexpected end of input in zip::read_data_descriptor");
    // The signature in front of a descriptor is optional. Without it these four bytes are already
    // the CRC and go back to the stream to be read as such.
    if (std::string(signature, 4) != std::string("PK\x07\x08", 4)) in.unread(signature, 4);
    d.crc = r.u32();
    d.compressed_size = r.u32();
    d.uncompressed_size = r.u32();
}

// Looks for the end record first where it stands without an archive comment, then backwards
// through the tail. It fills g from that record and replaces marked fields from the zip64 record.
// The result is the position of the plain end record even for zip64 archives; records_start is the
// one that moves to the zip64 record.
std::uint64_t read_end_header_group(nio::input& in, end_header_group& g)
{
    const char* not_found = "cannot locate the zip end header group";
    std::int64_t size = in.size();
    if (size < 22) throw basic::format_exception(not_found);
    std::uint64_t end_position = static_cast<std::uint64_t>(size) - 22;
    if (!in.seek(end_position)) throw basic::format_exception(not_found);
    little_endian_reader probe(in, not_found);
    if (probe.u32() != end_signature) {
        // 65557 is the 22 fixed bytes of the end record plus the longest comment, 65535 bytes.
        std::uint64_t window = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), 65557);
        std::uint64_t window_start = static_cast<std::uint64_t>(size) - window;
        if (!in.seek(window_start)) throw basic::format_exception(not_found);
        std::string bytes = little_endian_reader(in, not_found).bytes(static_cast<std::size_t>(window));
        std::size_t at = bytes.size() - 22;
        bool found = false;
        // Searches from the last place a whole record fits, so the match nearest the end wins. In
        // a file of 1000 bytes with a 10-byte comment the window is the whole file, i starts at
        // 978 and the signature is found at 968.
        for (std::size_t i = at + 1; i-- > 0;) {
            if (bytes.compare(i, 4, "PK\x05\x06", 4) == 0) {
                at = i;
                found = true;
                break;
            }
        }
        if (!found) throw basic::format_exception(not_found);
        end_position = window_start + at;
    }
    if (!in.seek(end_position)) throw basic::format_exception(not_found);
    little_endian_reader r(in, "bad zip end header");
    if (r.u32() != end_signature) throw basic::format_exception("bad zip end header");
    // Each declarator is evaluated before the next, so the order of the names here is the order of
    // the fields on disk.
    std::uint16_t this_disk = r.u16(), directory_disk = r.u16(), here = r.u16(), total = r.u16();
    std::uint32_t directory_size = r.u32(), directory_offset = r.u32();
    std::uint16_t comment_length = r.u16();
    g = end_header_group();
    g.this_disk = this_disk;
    g.directory_disk = directory_disk;
    g.entries_here = here;
    g.total_entries = total;
    g.directory_size = directory_size;
    g.directory_offset = directory_offset;
    g.comment = r.bytes(comment_length);

    g.records_start = end_position;
    bool needs_64 = this_disk == 0xFFFF || directory_disk == 0xFFFF || here == 0xFFFF || total == 0xFFFF ||
                    directory_size == 0xFFFFFFFFu || directory_offset == 0xFFFFFFFFu;
    if (!needs_64) return end_position;
    // The locator takes 20 bytes (4 + 4 + 8 + 4) and ends where the end record begins.
    if (end_position < 20 || !in.seek(end_position - 20)) throw basic::format_exception("bad zip64 end locator");
    little_endian_reader l(in, "bad zip64 end locator");
    if (l.u32() != end_64_locator_signature) throw basic::format_exception("bad zip64 end locator");
    g.end_64_disk = l.u32();
    std::uint64_t end_64_position = l.u64();
    g.total_disks = l.u32();
    // With data in front of the archive the recorded position is short by its
    // length: the record then stands right before the locator (56 bytes when
    // it carries no extensible data).
    if (!at_signature(in, end_64_position, end_64_signature)) {
        // With 100 bytes in front, a record noted at 5000 stands at 5100 and the end record at
        // 5100 + 56 + 20 = 5176; stepping back 76 from there finds it.
        if (end_position < 20 + 56 || !at_signature(in, end_position - 20 - 56, end_64_signature))
            throw basic::format_exception("bad zip64 end header");
        end_64_position = end_position - 20 - 56;
    }
    g.records_start = end_64_position;
    if (!in.seek(end_64_position)) throw basic::format_exception("bad zip64 end header");
    little_endian_reader e(in, "bad zip64 end header");
    if (e.u32() != end_64_signature) throw basic::format_exception("bad zip64 end header");
    std::uint64_t record_size = e.u64();
    // The size leaves out the signature and itself: 56 - 12 = 44 bytes is the least a record can
    // have.
    if (record_size < 44) throw basic::format_exception("bad zip64 end header");
    e.u16(), e.u16();  // made-by and needed versions
    std::uint32_t this_disk_64 = e.u32(), directory_disk_64 = e.u32();
    std::uint64_t here_64 = e.u64(), total_64 = e.u64(), size_64 = e.u64(), offset_64 = e.u64();
    // Only a field whose 16- or 32-bit value is all ones yields to its 64-bit counterpart; the
    // others keep what the end record said.
    if (this_disk == 0xFFFF) g.this_disk = this_disk_64;
    if (directory_disk == 0xFFFF) g.directory_disk = directory_disk_64;
    if (here == 0xFFFF) g.entries_here = here_64;
    if (total == 0xFFFF) g.total_entries = total_64;
    if (directory_size == 0xFFFFFFFFu) g.directory_size = size_64;
    if (directory_offset == 0xFFFFFFFFu) g.directory_offset = offset_64;
    return end_position;
}

}  // namespace zip
