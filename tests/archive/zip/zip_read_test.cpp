/*
 * Reads zip archives from fixtures, from altered copies of them and from headers built byte by
 * byte, and checks the entries or the exact error that comes out. The common helper walks the
 * central directory on one file handle, decodes each file on a second one, and cancels the walk
 * when something throws. Damage is made by overwriting bytes at known header offsets and saving
 * the copy under a name of its own, so the fixtures stay as they are. Two tests at the end go
 * around that helper: one parses a single central header from memory, the other takes the data
 * from the fork during a sequential walk.
 */
#include <gtest/gtest.h>

#include "archive_tools.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "basic/exception.h"
#include "fs/file.h"
#include "memory_streams.h"
#include "zip/records.h"
#include "zip/decoder.h"
#include "zip/reader.h"

namespace {

// For a folder the bytes stay empty, so the flag is what tells it from an empty file.
struct entry {
    bool folder = false;
    std::string name;
    std::string bytes;
};

// Suites run in parallel (and once more under another locale): each process gets its own names.
std::string temp_path(const std::string& name)
{
    return archive_test::scratch_path("archive_" + name);
}

std::string fixture(const std::string& name)
{
    return std::string(ARCHIVE_FIXTURES) + "/" + name;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Any change here must be made in the script too, or the fixtures no longer match. The line for 2
// reads: frame 2: {"x": 6.25, "y": -2.5}
std::string text(int n)  // the rule the fixture script follows
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "frame " + std::to_string(i) + ": {\"x\": " + std::to_string(i * 3) + ".25, \"y\": -" + std::to_string(i) + ".5}\n";
    return s;
}

// Every byte value four times over, 1024 bytes in all, so zeros and line ends are covered and any
// text conversion on the way would show.
std::string binary()
{
    std::string s;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// Walks the central directory and decodes every file, as the C interface does.
std::vector<entry> read_archive(const std::string& path)
{
    fs::file walk(path, fs::file::read_only);
    fs::file data(path, fs::file::read_only);
    zip::reader reader(walk, false, false);
    zip::decoder decoder(data);
    decoder.begin();
    reader.begin();
    std::vector<entry> entries;
    try {
        while (generic::element* e = reader.next()) {
            if (generic::directory* d = e->as_directory()) {
                entries.push_back({true, d->name, {}});
            } else if (generic::fork* f = e->as_fork()) {
                // The entry is recorded before its data is read, so the loop below can append to
                // the last element and an empty file still appears in the list.
                entries.push_back({false, f->name, {}});
                nio::input* in = decoder.open(f->data);
                char buf[4096];
                for (std::size_t n; (n = in->read(buf, sizeof buf)) > 0;) entries.back().bytes.append(buf, n);
                decoder.close();
            }
            // Called for each element, whether it was a folder, a fork or something the helper
            // ignores, before the next one is asked for.
            reader.done();
        }
    } catch (...) {
        reader.cancel();
        throw;
    }
    reader.end();
    return entries;
}

TEST(ArchiveZipRead, ReadsArchivesWrittenByPythonZipfile)
{
    std::vector<entry> entries = read_archive(fixture("python_mixed.zip"));
    // This has to be an ASSERT, since the lines below index the list without checking.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(entries[0].folder);
    // The folder's name comes back without a slash at its end.
    EXPECT_EQ(entries[0].name, "dir");
    EXPECT_EQ(entries[1].name, "dir/nested.txt");
    EXPECT_EQ(entries[1].bytes, text(200));
    EXPECT_EQ(entries[2].name, "hello.txt");
    EXPECT_EQ(entries[2].bytes, text(50));
    EXPECT_EQ(entries[3].bytes, binary());
    EXPECT_EQ(entries[4].name, "empty.txt");
    EXPECT_EQ(entries[4].bytes, "");
    // The literal is split after \xAF because the c of "code" is a hex digit and would otherwise
    // be taken into the escape.
    EXPECT_EQ(entries[5].name, "\xC3\xBCn\xC3\xAF" "code \xE2\x82\xAC.txt");
    EXPECT_EQ(entries[5].bytes, "utf-8 name");
}

TEST(ArchiveZipRead, ReadsStreamedEntriesWithDataDescriptors)
{
    std::vector<entry> entries = read_archive(fixture("python_streamed.zip"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].bytes, text(300));
    EXPECT_EQ(entries[1].bytes, binary());
}

TEST(ArchiveZipRead, LegacyNamesUseSlashesAndFolderBits)
{
    std::vector<entry> entries = read_archive(fixture("dos_names.zip"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "folder/file.txt");
    EXPECT_FALSE(entries[0].folder);
    EXPECT_EQ(entries[1].name, "old");
    EXPECT_TRUE(entries[1].folder);
    EXPECT_EQ(entries[2].name, "file");  // "-" stands for standard input
}

TEST(ArchiveZipRead, EmptyEndRecordAloneWalksNothing)
{
    std::string path = temp_path("empty_end.zip");
    // The end record is 22 bytes long: the 4-byte signature and 18 more, which are all zero in an
    // archive with no entries and no comment. The second file below is one byte short, so no
    // complete record can be found in it.
    write_file(path, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    EXPECT_TRUE(read_archive(path).empty());
    write_file(path, std::string("PK\x05\x06", 4) + std::string(17, '\0'));
    try {
        read_archive(path);
        FAIL();
    } catch (const basic::format_exception& e) {
        EXPECT_STREQ(e.what(), "cannot locate the zip end header group");
    }
}

TEST(ArchiveZipRead, LongCommentIsFoundButNotBeyondTheSearchWindow)
{
    std::string archive = read_file(fixture("hello_stored.zip"));
    std::string path = temp_path("comment.zip");
    // The last two bytes of the end record are the comment's length. They are replaced by 65,535,
    // the most a 16-bit field can hold, and that many bytes follow, so the record starts 65,557
    // bytes before the end. One more byte puts it out of reach.
    std::string with_comment = archive.substr(0, archive.size() - 2) + std::string("\xFF\xFF", 2) + std::string(65535, 'c');
    write_file(path, with_comment);
    EXPECT_EQ(read_archive(path).size(), 1u);
    write_file(path, with_comment + "x");  // the end record now lies too far from the end
    EXPECT_THROW(read_archive(path), basic::format_exception);
}

// Every damaged copy must end in one of the library's errors: never a crash, a hang or a success with wrong data.
TEST(ArchiveZipRead, DamagedArchivesFailCleanly)
{
    std::string good = read_file(fixture("python_mixed.zip"));
    std::string path = temp_path("damaged.zip");
    // Starts with an empty file and stops short of the full length, so every copy lacks at least
    // its last byte and has to fail.
    for (std::size_t cut = 0; cut < good.size(); cut += 97) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        write_file(path, good.substr(0, cut));
        EXPECT_THROW(read_archive(path), basic::exception);
    }
    for (std::size_t at = 0; at < good.size(); at += 13) {
        std::string flipped = good;
        // XOR with a value other than zero always changes the byte.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        write_file(path, flipped);
        try {
            // A read that succeeds is accepted too, since a flip can land in a field that no data
            // depends on, such as a timestamp. An exception from outside the library's hierarchy
            // is not caught here and fails the test.
            read_archive(path);
        } catch (const basic::exception&) {
        }
    }
}

// Overwrites as many bytes as it is given, so the archive keeps its length and calls can be nested
// without moving later offsets. Patches that contain a zero byte must be passed as std::string
// with a length, because a plain literal would end at that byte.
std::string patched(std::string archive, std::size_t at, const std::string& bytes)
{
    archive.replace(at, bytes.size(), bytes);
    return archive;
}

TEST(ArchiveZipRead, BadFieldsGiveTheFormatsErrors)
{
    std::string good = read_file(fixture("hello_stored.zip"));
    std::size_t central = good.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // Both headers hold the same fields at different offsets: flags at 6 and 8, method at 8 and
    // 10, CRC at 14 and 16, stored size at 18 and 20, full size at 22 and 24. Cases that aim at a
    // later check patch both copies alike, because a change to one alone is already refused as a
    // mismatch.
    struct Case {
        const char* name;
        // In the case of the encrypted item, bit 0 of the flags is set and the stored size becomes
        // 5, less than the 12 bytes that the traditional encryption header needs.
        std::string archive;
        const char* message;
    } cases[] = {
        {"crc", patched(patched(good, 14, "\x01\x02\x03\x04"), central + 16, "\x01\x02\x03\x04"), "digest mismatch, data is invalid"},
        {"method 7", patched(patched(good, 8, std::string("\x07\x00", 2)), central + 10, std::string("\x07\x00", 2)),
         "unsupported zip compression method"},
        {"huge size", patched(patched(good, 22, "\xFF\xFF\xFF\x7F"), central + 24, "\xFF\xFF\xFF\x7F"),
         "zip item size does not match its data"},
        {"small size", patched(patched(good, 22, std::string("\x01\x00\x00\x00", 4)), central + 24, std::string("\x01\x00\x00\x00", 4)),
         "zip item is larger than its recorded size"},
        {"encrypted, too small",
         patched(patched(patched(patched(good, 6, std::string("\x01", 1)), 18, std::string("\x05\x00\x00\x00", 4)), central + 8,
                         std::string("\x01", 1)),
                 central + 20, std::string("\x05\x00\x00\x00", 4)),
         "bad zip item header"},
        {"bad offset", patched(good, central + 42, std::string("\x00\x00\x00\x70", 4)), "zip item lies beyond the central directory"},
        // The local header and the directory must agree, as unzip and 7z insist.
        {"local crc only", patched(good, 14, "\x01\x02\x03\x04"), "zip item header does not match the central directory"},
        {"central crc only", patched(good, central + 16, "\x01\x02\x03\x04"), "zip item header does not match the central directory"},
        {"local method only", patched(good, 8, std::string("\x08\x00", 2)), "zip item header does not match the central directory"},
        {"central size only", patched(good, central + 20, std::string("\x02\x00\x00\x00", 4)),
         "zip item header does not match the central directory"},
    };
    std::string path = temp_path("patched.zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.archive);
        try {
            read_archive(path);
            // FAIL returns from the test, so a case that reads without an error also keeps the
            // later cases from running.
            FAIL();
        } catch (const basic::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Writes the low byte first: 5 in two bytes becomes 05 00. The count must not exceed 8, as
// shifting a 64-bit value by 64 or more is undefined.
std::string little_endian(std::uint64_t value, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(value >> (8 * i)));
    return s;
}

// The reverse for four bytes: it starts with the highest, at + 3, and shifts it up as the others
// follow, so 78 56 34 12 gives 0x12345678.
std::uint32_t field(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// The end record, the directory and the local headers must agree; damage in any
// of them is an error, never an archive that opens with fewer entries.
TEST(ArchiveZipRead, EndRecordsThatDisagreeWithTheDirectoryFail)
{
    std::string good = read_file(fixture("python_mixed.zip"));
    // The end record comes last in the archive, so the search runs from the back and cannot stop
    // at the same four bytes inside an entry.
    std::size_t end = good.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(end, std::string::npos);
    const char* damaged = "zip central directory does not match its end record";
    // Offsets in the end record: disk number at 4, entries on this disk at 8, total entries at 10,
    // directory size at 12, directory offset at 16. The fixture has 6 entries, so 7 and 5 are one
    // off. The cases for the total change both counts alike, so that only the directory itself can
    // contradict them.
    struct Case {
        const char* name;
        std::string archive;
        const char* message;
    } cases[] = {
        {"total count 0", patched(patched(good, end + 8, little_endian(0, 2)), end + 10, little_endian(0, 2)), damaged},
        {"total count one more", patched(patched(good, end + 8, little_endian(7, 2)), end + 10, little_endian(7, 2)), damaged},
        {"total count one less", patched(patched(good, end + 8, little_endian(5, 2)), end + 10, little_endian(5, 2)), damaged},
        {"count on this disk only", patched(good, end + 8, little_endian(5, 2)), damaged},
        {"directory size one more", patched(good, end + 12, little_endian(field(good, end + 12) + 1, 4)), damaged},
        {"directory offset one more", patched(good, end + 16, little_endian(field(good, end + 16) + 1, 4)), damaged},
        {"second disk", patched(good, end + 4, little_endian(1, 2)), "multi-volume zip archives are not supported"},
    };
    std::string path = temp_path("end_record.zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.archive);
        try {
            read_archive(path);
            FAIL();
        } catch (const basic::exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A self-extractor's program in front: the recorded offsets count from the
// archive, and unzip reads it by where the directory really ends.
TEST(ArchiveZipRead, ReadsArchivesWithDataInFront)
{
    std::string stub(5000, '\0');
    // Each byte is 7 more than the one before, modulo 256, so a P is never followed by a K and the
    // stub cannot contain a zip signature.
    for (std::size_t i = 0; i < stub.size(); ++i) stub[i] = static_cast<char>(i * 7 + 1);
    for (const char* name : {"python_mixed.zip", "python_streamed.zip"}) {
        SCOPED_TRACE(name);
        std::string path = temp_path(std::string("stub_") + name);
        write_file(path, stub + read_file(fixture(name)));
        if (archive_test::tool_available("unzip")) {
            EXPECT_EQ(archive_test::run_tool({"unzip", "-tqq", path}), 1);  // a warning, yet it reads
        }
        // With the stub in front, an entry recorded at offset 0 really starts at 5000, and the
        // reader has to find that shift itself. The result is compared with a read of the
        // untouched fixture.
        std::vector<entry> with_stub = read_archive(path);
        std::vector<entry> plain = read_archive(fixture(name));
        ASSERT_EQ(with_stub.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(with_stub[i].name, plain[i].name);
            EXPECT_EQ(with_stub[i].bytes, plain[i].bytes);
        }
    }
}

}  // namespace

namespace {

// A central header whose fields overflow 32 bits carries them in its zip64
// record. Writers that follow the format's note store only the overflowing
// fields; others store every value up to the last overflowing one.
TEST(ArchiveZipRead, Zip64RecordsOfEitherFormGiveTheOverflowingFields)
{
    // The large value, 4,886,718,345, needs 33 bits. The cases use it with 1 and 2 added, so that
    // fields taken in the wrong order give a wrong number.
    constexpr std::uint64_t big = 0x123456789ull, size = 5;
    const std::uint64_t all = 0xFFFFFFFFu;
    struct Case {
        const char* name;
        // One value fills both size fields of the header. All bits set means that the real value
        // is in the zip64 record.
        std::uint64_t sizes_field, offset_field;  // header values, 32-bit
        // The record lists the uncompressed size before the compressed one, the opposite of the
        // order in the header itself.
        std::string record;
        std::uint64_t uncompressed, compressed, offset;
    } cases[] = {
        {"offset alone", size, all, little_endian(big, 8), size, size, big},
        {"offset with both sizes before it", size, all,
         little_endian(size, 8) + little_endian(size, 8) + little_endian(big, 8), size, size, big},
        {"sizes and offset", all, all, little_endian(big, 8) + little_endian(big + 1, 8) + little_endian(big + 2, 8), big,
         big + 1, big + 2},
        {"sizes alone", all, 0, little_endian(big, 8) + little_endian(big + 1, 8), big, big + 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds the 46 fixed bytes of a central header, then the one-byte name and the extra
        // field. That field is 4 bytes longer than the record, for its id and its length: 12 bytes
        // when the record holds the offset alone.
        std::string header = std::string("PK\x01\x02", 4) + little_endian(45, 1) + little_endian(3, 1) + little_endian(45, 2) +
                             little_endian(0, 2) + little_endian(0, 2) + little_endian(0, 4) + little_endian(0, 4) +
                             little_endian(c.sizes_field, 4) + little_endian(c.sizes_field, 4) + little_endian(1, 2) +
                             little_endian(4 + c.record.size(), 2) + little_endian(0, 2) + little_endian(0, 2) +
                             little_endian(0, 2) + little_endian(0, 4) + little_endian(c.offset_field, 4) + "a" +
                             little_endian(0x0001, 2) + little_endian(c.record.size(), 2) + c.record;
        archive_test::string_input in(header);
        zip::item_header h;
        zip::read_item_header(in, h);
        EXPECT_EQ(h.uncompressed_size, c.uncompressed);
        EXPECT_EQ(h.compressed_size, c.compressed);
        // In the first two cases the headers differ only in the lengths given for the record, 8 or
        // 24 bytes. A reader that always took the first eight bytes would get 5 as the offset in
        // the second case.
        EXPECT_EQ(h.local_offset, c.offset);
    }
}

TEST(ArchiveZipRead, SequentialWalkDeliversDataThroughTheFork)
{
    fs::file in(fixture("python_mixed.zip"), fs::file::read_only);
    // One file handle is enough here: no decoder is used, and the data comes through the source
    // that the reader sets on each fork.
    zip::reader reader(in, true, false);
    reader.begin();
    std::vector<std::string> names;
    std::string hello;
    while (generic::element* e = reader.next()) {
        // Names are taken from items and data from forks, so a file that appears as both is
        // counted once.
        if (generic::item* item = e->as_item()) names.push_back(item->name);
        if (generic::fork* f = e->as_fork()) {
            ASSERT_NE(f->source, nullptr);
            // The other files are left unread on purpose, so done() and next() also have to get
            // past data that nobody consumed.
            if (f->name == "hello.txt") {
                char buf[4096];
                for (std::size_t n; (n = f->source->read(buf, sizeof buf)) > 0;) hello.append(buf, n);
            }
        }
        reader.done();
    }
    reader.end();
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(hello, text(50));
}

}  // namespace
