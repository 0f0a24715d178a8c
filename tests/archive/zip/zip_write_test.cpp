/*
 * Checks the zip writer and its header functions by reading the bytes they produce at fixed record
 * offsets. The writer pulls its data: next() hands back a fork that needs a source, resume()
 * carries on, next() gives null when no fork is waiting, and end() closes the archive. Whether the
 * output can seek decides where the CRC and compressed size land, so the same ten bytes go to both
 * kinds of output.
 */
#include <gtest/gtest.h>

#include "basic/exception.h"
#include "memory_streams.h"
#include "zip/records.h"
#include "zip/writer.h"

using archive_test::string_input;
using archive_test::vector_output;

namespace {

// Little-endian: the bytes C6 C7 84 A6 read as 0xA684C7C6. The casts to unsigned char stop bytes
// from 0x80 up spreading their sign over the other bits, and the top byte is widened first
// because, shifted by 24, it may not fit an int.
std::uint32_t u32_at(const std::string& s, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
                                      static_cast<unsigned char>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24);
}

std::uint16_t u16_at(const std::string& s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// A seekable memory output, as an archive file is.
class seekable_output : public vector_output {
public:
    void write(const char* bytes, std::size_t n) override
    {
        // Grows only for what passes the end: with 100 bytes held, four written at 14 overwrite
        // and the length stays 100.
        if (_position + n > data.size()) data.resize(_position + n);
        std::copy(bytes, bytes + n, data.begin() + static_cast<std::ptrdiff_t>(_position));
        _position += n;
    }
    bool seek(std::uint64_t position) override
    {
        // Refusing a position past the end keeps write() from leaving a gap; the end itself is
        // allowed, for appending.
        if (position > data.size()) return false;
        _position = position;
        return true;
    }
};

// Writes one deflated file "a.txt" of ten bytes through the zip writer.
void write_one_file(nio::output& out, const std::string& bytes)
{
    zip::writer writer(out);
    writer.multi_compressor_spec({8, -1, 6});
    writer.begin();
    generic::file file;
    file.name = "a.txt";
    file.second_time = fs::time::epoch_1970 + 1700000000ull * 10000000ull;
    writer.add(file);
    generic::fork fork;
    fork.name = "a.txt";
    fork.size = bytes.size();
    writer.add(fork);
    // The fork that waits for data gets its source before resume(). The source is a local, so
    // end() must come before this function returns.
    generic::fork* wanted = writer.next();
    ASSERT_NE(wanted, nullptr);
    string_input source(bytes);
    wanted->source = &source;
    writer.resume();
    EXPECT_EQ(writer.next(), nullptr);
    writer.end();
}

TEST(ArchiveZipWrite, SeekableOutputRewritesTheLocalHeader)
{
    seekable_output out;
    write_one_file(out, "0123456789");
    std::string zip = out.text();
    ASSERT_EQ(u32_at(zip, 0), zip::local_signature);
    EXPECT_EQ(u16_at(zip, 4), 20);  // version needed
    EXPECT_EQ(u16_at(zip, 6), 0);   // no data descriptor
    EXPECT_EQ(u16_at(zip, 8), 8);   // deflate
    EXPECT_EQ(u32_at(zip, 14), 0xA684C7C6u);  // CRC-32 of 0123456789
    EXPECT_EQ(u32_at(zip, 22), 10u);
    std::size_t central = zip.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(zip[central + 4]), 20);  // made-by version
    EXPECT_EQ(static_cast<unsigned char>(zip[central + 5]), 3);   // Unix
    // The upper 16 bits of the external attributes hold the Unix mode: 0100000 marks a regular
    // file and 0644 is rw-r--r--.
    EXPECT_EQ(u32_at(zip, central + 38) >> 16, 0100644u);       // ordinary permissions
    std::size_t end = zip.find(std::string("PK\x05\x06", 4));
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(u16_at(zip, end + 10), 1);
    EXPECT_EQ(zip.find(std::string("PK\x07\x08", 4)), std::string::npos);
    EXPECT_EQ(zip.find(std::string("PK\x06\x06", 4)), std::string::npos);
}

TEST(ArchiveZipWrite, UnseekableOutputWritesADataDescriptor)
{
    vector_output out;
    write_one_file(out, "0123456789");
    std::string zip = out.text();
    // Flag bit 3, value 8, announces a descriptor behind the data; the central entry carries it
    // too.
    EXPECT_EQ(u16_at(zip, 6) & 8, 8);
    EXPECT_EQ(u32_at(zip, 14), 0u);   // CRC left to the descriptor
    EXPECT_EQ(u32_at(zip, 18), 0u);   // compressed size too
    EXPECT_EQ(u32_at(zip, 22), 10u);  // the declared size
    std::size_t descriptor = zip.find(std::string("PK\x07\x08", 4));
    ASSERT_NE(descriptor, std::string::npos);
    EXPECT_EQ(u32_at(zip, descriptor + 4), 0xA684C7C6u);
    EXPECT_EQ(u32_at(zip, descriptor + 12), 10u);
    std::size_t central = zip.find(std::string("PK\x01\x02", 4));
    // Signature, CRC and two 32-bit sizes make 16 bytes, with the central directory right behind.
    EXPECT_EQ(central, descriptor + 16);
    EXPECT_EQ(u16_at(zip, central + 8) & 8, 8);
}

TEST(ArchiveZipWrite, FoldersHaveATrailingSlashAndNoData)
{
    seekable_output out;
    {
        zip::writer writer(out);
        writer.begin();
        generic::directory folder;
        folder.name = "docs";
        writer.add(folder);
        EXPECT_EQ(writer.next(), nullptr);
        writer.end();
    }
    std::string zip = out.text();
    EXPECT_EQ(u16_at(zip, 8), 0);
    EXPECT_EQ(u32_at(zip, 18), 0u);
    // Four letters plus the slash; the name begins at 30, behind the fixed part of the local
    // header.
    EXPECT_EQ(u16_at(zip, 26), 5);
    EXPECT_EQ(zip.substr(30, 5), "docs/");
}

// The name length is a 16-bit field, at most 65535. A file name of that length just fits, while a
// folder's slash makes it 65536.
TEST(ArchiveZipWrite, NameLimits)
{
    struct Case {
        bool folder;
        bool fits;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder ? "folder" : "file");
        vector_output out;
        zip::item_header h;
        h.name = std::string(65535, 'n');
        h.folder = c.folder;
        if (c.fits) {
            EXPECT_NO_THROW(zip::write_item_header_local(out, h));
        } else {
            try {
                zip::write_item_header_local(out, h);
                FAIL();
            } catch (const basic::format_exception& e) {
                EXPECT_STREQ(e.what(), "zip item name is too long");
            }
        }
    }
}

// 65535 is 0xFFFF, the value that sends a reader to the zip64 record for the real count, so 65534
// is the largest count the plain end record states itself.
TEST(ArchiveZipWrite, EntryCountsDecideOnZip64EndRecords)
{
    for (std::uint64_t count : {65534ull, 65535ull}) {
        SCOPED_TRACE(count);
        vector_output out;
        zip::end_header_group g;
        g.entries_here = g.total_entries = count;
        zip::write_end_header_group(out, g);
        std::string bytes = out.text();
        bool zip64 = bytes.find(std::string("PK\x06\x06", 4)) != std::string::npos;
        EXPECT_EQ(zip64, count == 65535);
        std::size_t end = bytes.find(std::string("PK\x05\x06", 4));
        EXPECT_EQ(u16_at(bytes, end + 10), count == 65535 ? 0xFFFF : 65534);
    }
}

TEST(ArchiveZipWrite, OneCipherAtATime)
{
    vector_output out;
    zip::writer writer(out);
    writer.cipher_spec(generic::cipher_spec(true, "pass", "1,0,2,32"));
    writer.begin();
    generic::file file;
    file.name = "x";
    writer.add(file);
    generic::fork fork;
    fork.name = "x";
    fork.size = 1;
    writer.add(fork);
    // Failure looks like the normal end of work here, a null from next(); only end() throws the
    // error.
    EXPECT_EQ(writer.next(), nullptr);  // the writer failed and released its user
    try {
        writer.end();
        FAIL();
    } catch (const basic::format_exception& e) {
        EXPECT_STREQ(e.what(), "multiple encryption is not available");
    }
    EXPECT_THROW(generic::cipher_spec(true, "", "2,32,1"), basic::format_exception);
    EXPECT_TRUE(generic::cipher_spec(true, "", "").pairs.empty());
}

TEST(ArchiveZipWrite, CancelledWriterEndsQuietly)
{
    vector_output out;
    zip::writer writer(out);
    writer.begin();
    generic::file file;
    file.name = "x";
    writer.add(file);
    generic::fork fork;
    fork.name = "x";
    fork.size = 5;
    writer.add(fork);
    ASSERT_NE(writer.next(), nullptr);
    // The fork is still waiting and has no source; resume() and end() must cope with that once the
    // writer is cancelled.
    writer.cancel();
    writer.resume();
    EXPECT_NO_THROW(writer.end());
}

}  // namespace
