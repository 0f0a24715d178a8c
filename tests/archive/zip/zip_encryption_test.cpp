/*
 * Writes small encrypted zip archives in memory, looks at their raw header bytes, and reads them
 * back from disk with right and wrong passphrases, flipped bits and cut ends. The writing helper
 * returns the archive as a string, so a test can check fixed offsets or change bytes before saving
 * it. The reading helper opens the saved file twice, one handle for walking the entries and one
 * for decoding their data, and both sides must be given the passphrase. Failures arrive as
 * exceptions whose messages tell a refused passphrase from data that fails a later check.
 * Installed zip, unzip and python3 tools serve as a second opinion.
 */
#include <gtest/gtest.h>

#include "archive_tools.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "basic/exception.h"
#include "fs/file.h"
#include "memory_streams.h"
#include "pk/cipher.h"
#include "zip/decoder.h"
#include "zip/reader.h"
#include "zip/writer.h"

using archive_test::string_input;
using archive_test::vector_output;

namespace {

std::string temp_path(const std::string& name)
{
    return archive_test::scratch_path("archive_crypt_" + name);
}

void write_file(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are on file before a
    // test reads them.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool tool_available(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

int run(const std::string& command)
{
    // What system() returns is a wait status, not the plain exit code, so callers should only
    // compare it with 0.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::uint16_t u16_at(const std::string& s, std::size_t at)
{
    // The casts to unsigned char stop bytes from 0x80 up from turning negative and setting the
    // high bits. The low byte comes first: 34 12 gives 0x1234.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

std::uint32_t u32_at(const std::string& s, std::size_t at)
{
    // The low half comes first as well, so the bytes 78 56 34 12 give 0x12345678.
    return u16_at(s, at) | static_cast<std::uint32_t>(u16_at(s, at + 2)) << 16;
}

// Writes at the current position instead of appending, so a writer can go back and fill in a
// header field it has already passed.
class seekable_output : public vector_output {
public:
    void write(const char* bytes, std::size_t n) override
    {
        // Grows only by the part that reaches beyond the end: 4 bytes written at position 8 of 10
        // make the size 12, and the first two overwrite.
        if (_position + n > data.size()) data.resize(_position + n);
        std::copy(bytes, bytes + n, data.begin() + static_cast<std::ptrdiff_t>(_position));
        _position += n;
    }
    bool seek(std::uint64_t position) override
    {
        // The end itself is a valid position, but nothing past it, so no gap of unwritten bytes
        // can arise.
        if (position > data.size()) return false;
        _position = position;
        return true;
    }
};

std::string sample_text()
{
    std::string s;
    for (int i = 0; i < 400; ++i) s += "keyframe " + std::to_string(i) + " eases in\n";
    return s;
}

// One file "a.txt" written with the given method and cipher ("1,0" traditional, "2,16" AES-128 ...).
std::string write_encrypted(const std::string& bytes, int method, const std::string& ciphers, const std::string& passphrase)
{
    seekable_output out;
    zip::writer writer(out);
    writer.multi_compressor_spec({method, -1, 6});
    writer.cipher_spec(generic::cipher_spec(true, passphrase, ciphers));
    writer.begin();
    generic::file file;
    file.name = "a.txt";
    file.second_time = fs::time::epoch_1970 + 1700000000ull * 10000000ull;
    writer.add(file);
    generic::fork fork;
    fork.name = "a.txt";
    fork.size = bytes.size();
    writer.add(fork);
    generic::fork* wanted = writer.next();
    // A function that returns a value cannot use ASSERT, so the failure is recorded here and the
    // null pointer is guarded against below.
    EXPECT_NE(wanted, nullptr);
    string_input source(bytes);
    if (wanted) wanted->source = &source;
    writer.resume();
    EXPECT_EQ(writer.next(), nullptr);
    writer.end();
    return out.text();
}

// The bytes of every file of the archive, read with the passphrase.
std::vector<std::string> read_files(const std::string& path, const std::string& passphrase)
{
    // Walking and decoding each move their own file position, so neither disturbs the other
    // halfway through an entry.
    fs::file walk(path, fs::file::read_only);
    fs::file data(path, fs::file::read_only);
    zip::reader reader(walk, false, false);
    zip::decoder decoder(data);
    reader.passphrase(passphrase);
    decoder.passphrase(passphrase);
    decoder.begin();
    reader.begin();
    std::vector<std::string> files;
    try {
        while (generic::element* e = reader.next()) {
            if (generic::fork* f = e->as_fork()) {
                // The string is added before the entry is opened, so an empty file still counts as
                // one result.
                files.emplace_back();
                nio::input* in = decoder.open(f->data);
                char buf[4096];
                for (std::size_t n; (n = in->read(buf, sizeof buf)) > 0;) files.back().append(buf, n);
                decoder.close();
            }
            reader.done();
        }
    } catch (...) {
        // A failed walk is cancelled and only a complete one reaches end(). The files gathered so
        // far are dropped with the exception.
        reader.cancel();
        throw;
    }
    reader.end();
    return files;
}

// The caller names the exception type it expects; one of another type passes through and fails the
// test instead of being reported as a message.
template <class Exception>
std::string failure_of(const std::string& path, const std::string& passphrase)
{
    try {
        read_files(path, passphrase);
    } catch (const Exception& e) {
        return e.what();
    }
    return "no failure";
}

// Wrong passphrases are refused. The passphrase checks are short: one byte of a random
// header for traditional entries, so about one wrong passphrase in 256 passes it (two
// bytes for AES entries, one in 65,536). The entry's own checks (its digest, its
// authentication code or the compressed data) then refuse what it decrypts to. Of
// several wrong passphrases, none reads and some fail the passphrase check itself.
void expect_refusals(const std::string& path, const std::string& passphrase)
{
    int refused_by_the_check = 0;
    for (const char* change : {"X", "!", "0", "e", " ", "-", "?", "."}) {
        // Each wrong passphrase is the right one with a character added, for example "open
        // sesameX".
        std::string failure = failure_of<basic::exception>(path, passphrase + change);
        EXPECT_NE(failure, "no failure") << change;
        refused_by_the_check += failure == "bad zip passphrase";
    }
    // The encryption header is random, so the count can differ between runs. It is 0 only if all
    // eight pass the check by chance, for traditional entries about one run in 256 to the eighth
    // power.
    EXPECT_GT(refused_by_the_check, 0);
}

}  // namespace

TEST(ArchiveZipEncryption, TraditionalEntriesRoundTripAndCarryTheTimeCheckByte)
{
    std::string text = sample_text();
    for (int method : {0, 8}) {
        SCOPED_TRACE(method);
        std::string archive = write_encrypted(text, method, "1,0", "open sesame");
        std::uint16_t flags = u16_at(archive, 6);
        // 9 is bit 0 for encryption plus bit 3 for the data descriptor.
        EXPECT_EQ(flags & 9, 9);  // encrypted, with a data descriptor
        std::uint16_t dos_time = u16_at(archive, 10);
        // The 12th header byte decrypts to the high byte of the DOS time.
        pk::cipher check;
        // 11 is the length of the passphrase, given apart from the text.
        check.begin("open sesame", 11);
        // The local header has 30 fixed bytes, followed by the name and the extra field, whose
        // lengths stand at 26 and 28. With the 5-byte name and no extra field the encryption
        // header would start at 35.
        std::string header = archive.substr(30 + u16_at(archive, 26) + u16_at(archive, 28), 12);
        // All 12 bytes are decrypted in order although only the last is checked, because the
        // cipher's keys change with each byte it decrypts.
        check.decrypt(header.data(), header.size());
        EXPECT_EQ(static_cast<unsigned char>(header[11]), dos_time >> 8);
        std::uint32_t stored_size = u32_at(archive, 18);
        // Only a stored entry has a size known in advance: the text plus the 12-byte encryption
        // header.
        if (method == 0) {
            EXPECT_EQ(stored_size, text.size() + 12);
        }
        std::string path = temp_path("traditional" + std::to_string(method) + ".zip");
        write_file(path, archive);
        EXPECT_EQ(read_files(path, "open sesame"), std::vector<std::string>{text});
        expect_refusals(path, "open sesame");
        if (tool_available("unzip")) {
            EXPECT_EQ(run("unzip -t -P 'open sesame' " + path), 0);
        }
        std::remove(path.c_str());
    }
}

TEST(ArchiveZipEncryption, ReadsTraditionalEntriesOfTheZipTool)
{
    if (!tool_available("zip")) GTEST_SKIP() << "zip is not installed";
    std::string text = sample_text();
    std::string source = temp_path("plain.txt");
    std::string path = temp_path("by_zip.zip");
    write_file(source, text);
    // The zip tool adds to an archive that already exists, so a leftover would bring extra
    // entries.
    std::remove(path.c_str());
    ASSERT_EQ(run("zip -j -P 'frame by frame' " + path + " " + source), 0);
    EXPECT_EQ(read_files(path, "frame by frame"), std::vector<std::string>{text});
    expect_refusals(path, "frame by frame");
    std::remove(source.c_str());
    std::remove(path.c_str());
}

TEST(ArchiveZipEncryption, AesEntriesRoundTripWithSaltsOfHalfTheKey)
{
    std::string text = sample_text();
    for (int key_length : {16, 24, 32}) {
        SCOPED_TRACE(key_length);
        // The passphrase contains a two-byte UTF-8 character. The s after \xA4 is no hex digit, so
        // the escape ends where it should.
        std::string archive = write_encrypted(text, 0, "2," + std::to_string(key_length), "p\xC3\xA4ss");
        EXPECT_EQ(u16_at(archive, 8), 99);  // method: AES, the real one in the extra field
        EXPECT_EQ(u32_at(archive, 14), 0u);  // AE-2 entries carry no CRC
        std::uint32_t stored_size = u32_at(archive, 18);
        // The salt is half the key, and 12 more bytes are the 2-byte passphrase check and the
        // 10-byte authentication code. A 16-byte key adds 20 bytes in all, a 32-byte key 28.
        EXPECT_EQ(stored_size, text.size() + key_length / 2 + 12);
        std::string path = temp_path("aes" + std::to_string(key_length) + ".zip");
        write_file(path, archive);
        EXPECT_EQ(read_files(path, "p\xC3\xA4ss"), std::vector<std::string>{text});
        expect_refusals(path, "p\xC3\xA4ss");
        std::remove(path.c_str());
    }
}

TEST(ArchiveZipEncryption, TamperedAesDataFailsItsAuthentication)
{
    std::string text = sample_text();
    for (int method : {0, 8}) {
        SCOPED_TRACE(method);
        std::string archive = write_encrypted(text, method, "2,32", "secret");
        // After the local header come the 16-byte salt of a 32-byte key and the 2 check bytes, and
        // the encrypted data starts behind them.
        std::size_t data = 30 + u16_at(archive, 26) + u16_at(archive, 28) + 16 + 2;
        // The recorded size also covers the salt, the check bytes and the 10-byte code, so all
        // three are taken off to get the length of the data alone.
        std::size_t length = u32_at(archive, 18) - 16 - 2 - 10;
        for (std::size_t at : {data, data + length - 1, data + length + 9}) {  // first and last data byte, last code byte
            SCOPED_TRACE(at);
            std::string damaged = archive;
            // Flipping one bit changes the byte whatever its value was, so no round tests an
            // undamaged archive by accident.
            damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
            std::string path = temp_path("tampered.zip");
            write_file(path, damaged);
            std::string failure;
            try {
                read_files(path, "secret");
                failure = "no failure";
            } catch (const basic::exception& e) {
                failure = e.what();
            }
            // A stored entry always reaches the code; a damaged deflate stream may fail in the decoder first.
            if (method == 0) {
                EXPECT_EQ(failure, "digest mismatch, data is invalid");
            }
            EXPECT_NE(failure, "no failure");
            // The message must not give away the passphrase.
            EXPECT_EQ(failure.find("secret"), std::string::npos);
            std::remove(path.c_str());
        }
    }
}

TEST(ArchiveZipEncryption, TruncatedEncryptedEntriesFailCleanly)
{
    std::string text = sample_text();
    for (const char* ciphers : {"1,0", "2,16"}) {
        SCOPED_TRACE(ciphers);
        std::string archive = write_encrypted(text, 8, ciphers, "secret");
        // With a 5-byte name the local header takes at least 35 bytes, so the cuts fall shortly
        // behind that or within the entry. Each also removes the central directory and the end
        // record, which stand at the end of the archive.
        for (std::size_t keep : {40, 60, 200}) {
            std::string path = temp_path("truncated.zip");
            write_file(path, archive.substr(0, keep));
            EXPECT_ANY_THROW(read_files(path, "secret"));
            std::remove(path.c_str());
        }
    }
}

TEST(ArchiveZipEncryption, Bzip2EntriesEncryptedOrNotRoundTrip)
{
    std::string text = sample_text();
    for (const char* ciphers : {"", "1,0", "2,24"}) {
        SCOPED_TRACE(ciphers);
        std::string archive = write_encrypted(text, 12, ciphers, "bz");
        std::string path = temp_path("bzip2.zip");
        write_file(path, archive);
        EXPECT_EQ(read_files(path, "bz"), std::vector<std::string>{text});
        // The passphrase is not handed to Python, so this check is limited to the round without a
        // cipher.
        if (std::string(ciphers).empty() && tool_available("python3")) {
            // Python's zipfile reads method 12 and checks the CRC.
            EXPECT_EQ(run("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                          "assert z.infolist()[0].compress_type == 12\" " + path),
                      0);
        }
        std::remove(path.c_str());
    }
}
