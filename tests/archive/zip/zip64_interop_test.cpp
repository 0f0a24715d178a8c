// Entries that start past 4 GiB, written by us and by other programs. The
// first entry holds 4 GiB of zeros, written as a hole of a sparse file, so the
// test costs reading time but no disk space.
#include <gtest/gtest.h>

#include "archive_tools.h"

#include <fcntl.h>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "fs/file.h"
#include "generic/writer.h"
#include "kqzip/kqzip.h"
#include "memory_streams.h"
#include "zip/writer.h"

namespace {

// 4,294,971,392 bytes, just above the 4,294,967,295 that a 32-bit field can hold. An entry stored
// after this much data starts at an offset that needs the zip64 record.
constexpr std::uint64_t kZeros = (std::uint64_t(1) << 32) + 4096;

std::string temp_path(const std::string& name)
{
    return archive_test::scratch_path("zip64_" + name);
}

// Produces the big entry's data on demand, so 4 GiB never has to sit in memory.
class zero_input : public nio::input {
public:
    explicit zero_input(std::uint64_t size) : _left(size) {}
    std::size_t _read(char* buffer, std::size_t n) override
    {
        // The minimum is taken in 64 bits and narrowed afterwards, when it can no longer exceed n.
        // With 4096 bytes left and a request for 65,536 it gives 4096, and the next call gives 0,
        // which ends the stream.
        std::size_t got = static_cast<std::size_t>(std::min<std::uint64_t>(n, _left));
        std::memset(buffer, 0, got);
        _left -= got;
        _position += got;
        return got;
    }

private:
    std::uint64_t _left;
};

// Writes whole blocks of zeros as holes.
class sparse_output : public nio::output {
public:
    // Only a reference is kept, so the file must outlive this stream.
    explicit sparse_output(fs::file& file) : _file(file) {}
    void write(const char* bytes, std::size_t n) override
    {
        static const std::string zeros(1 << 16, '\0');
        // The comparison buffer holds 65,536 zeros, so a longer block is written out as it is; the
        // length test must come first, or memcmp would read past the buffer.
        if (n <= zeros.size() && std::memcmp(bytes, zeros.data(), n) == 0) {
            _file.seek(_file.tell() + n);
            // Seeking past the end does not lengthen a file, so the size is moved along with the
            // position. Taking the maximum keeps a block written before the end from cutting off
            // what follows it.
            _file.resize(std::max<std::uint64_t>(_file.size(), _file.tell()));
        } else {
            _file.write(bytes, n);
        }
        _position = _file.tell();
    }
    bool seek(std::uint64_t position) override
    {
        _position = position;
        return _file.seek(position);
    }
    std::uint64_t tell() const override { return _position; }

private:
    fs::file& _file;
};

// Writes the zeros first and the given entries after them, so that the latter start past 4 GiB.
// Each entry goes through the same order of calls: add the file, add its fork, let next() hand the
// fork back, attach the source, then resume() to move the data.
void write_past_4_gib(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries, int method)
{
    fs::file file(path, fs::file::create_new);
    sparse_output out(file);
    zip::writer writer(out);
    writer.multi_compressor_spec({method, -1, 6});
    writer.begin();
    // ASSERT_NE inside the lambda leaves only the lambda, so after a failure the function goes on
    // with the next entry.
    auto add = [&](const std::string& name, std::uint64_t size, nio::input& source) {
        generic::file item;
        item.name = name;
        // Ten million ticks make a second. The ull suffixes keep the product,
        // 17,000,000,000,000,000, in 64 bits.
        item.second_time = fs::time::epoch_1970 + 1700000000ull * 10000000ull;
        writer.add(item);
        generic::fork fork;
        fork.name = name;
        fork.size = size;
        writer.add(fork);
        generic::fork* wanted = writer.next();
        ASSERT_NE(wanted, nullptr);
        wanted->source = &source;
        writer.resume();
    };
    // The zeros must be stored: compressed they would shrink to a few megabytes, and the entries
    // after them would start far below 4 GiB. The caller's method is set again once they are
    // written.
    writer.multi_compressor_spec({0, -1, 0});
    zero_input zeros(kZeros);
    add("zeros.bin", kZeros, zeros);
    writer.multi_compressor_spec({method, -1, 6});
    for (const auto& [name, bytes] : entries) {
        archive_test::string_input source(bytes);
        add(name, bytes.size(), source);
    }
    // A null result shows that no fork is still waiting for data before the archive is closed.
    EXPECT_EQ(writer.next(), nullptr);
    writer.end();
    file.end();
}

// The entries but the first, read through the C interface.
std::vector<std::pair<std::string, std::string>> read_after_zeros(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> files;
    KQZipArchiveHandle h;
    EXPECT_TRUE(KQZipArchiveOpen(path.c_str(), nullptr, &h));
    KQZipItemHandle item;
    while (KQZipGetNextItemHandle(h, &item)) {
        KQZipItemInfo info;
        KQZipGetItemInfo(item, &info);
        // The zeros are passed over without being opened, so 4 GiB need not fit into a string.
        if (info.nType != 1 || std::string(info.szName) == "zeros.bin") continue;
        EXPECT_TRUE(KQZipFileOpen(h, item)) << KQZipGetLastErrorMessage(h);
        // One byte more than the recorded size is asked for, so an entry that yields too much
        // shows up as a longer string. For 5000 recorded bytes the buffer holds 5001, and a
        // correct read shrinks it to 5000. A negative result becomes an empty string.
        std::string bytes(info.uSize + 1, '\0');
        bytes.resize(static_cast<std::size_t>(std::max<int64_t>(0, KQZipFileRead(h, bytes.data(), bytes.size()))));
        EXPECT_TRUE(KQZipFileClose(h)) << KQZipGetLastErrorMessage(h);
        files.emplace_back(info.szName, bytes);
    }
    // A walk that stopped early would otherwise show only as a shorter list, so the error message
    // is checked too.
    EXPECT_EQ(KQZipGetLastErrorMessage(h), nullptr);
    KQZipArchiveClose(h);
    return files;
}

// Built on the first call and kept for the whole run, so the reference stays valid and both tests
// compare with the same bytes.
const std::vector<std::pair<std::string, std::string>>& sample()
{
    static const std::vector<std::pair<std::string, std::string>> entries = {
        {"first.txt", archive_test::sample_text(70000, 11)},
        {"docs/second.bin", archive_test::sample_noise(5000, 12)},
    };
    return entries;
}

}  // namespace

TEST(ArchiveZip64, EntriesPastFourGibPassUnzip7zAndPython)
{
    for (int method : {8}) {
        SCOPED_TRACE(method);
        std::string path = temp_path("ours_" + std::to_string(method) + ".zip");
        write_past_4_gib(path, sample(), method);
        // Each outside tool is tried only where it is installed; the library's own reader checks
        // the archive in any case.
        if (archive_test::tool_available("unzip")) {
            EXPECT_EQ(archive_test::run_tool({"unzip", "-tq", path}), 0);
        }
        if (archive_test::tool_available("7z")) {
            EXPECT_EQ(archive_test::run_tool({"7z", "t", path}), 0);
        }
        if (archive_test::tool_available("python3")) {
            // The script skips the first entry, which starts at offset 0, and requires a header
            // offset above 2**32 for the others, which proves that the archive really exercises
            // the zip64 case.
            const char* check =
                "import sys, zipfile\n"
                "z = zipfile.ZipFile(sys.argv[1])\n"
                "assert z.testzip() is None\n"
                "assert all(i.header_offset > 2**32 for i in z.infolist()[1:])\n"
                "assert z.read('first.txt') == open(sys.argv[2], 'rb').read()\n";
            std::string expected = temp_path("first.txt");
            archive_test::write_file(expected, sample()[0].second);
            EXPECT_EQ(archive_test::run_tool({"python3", "-c", check, path, expected}), 0);
        }
        EXPECT_EQ(read_after_zeros(path), sample());
        unlink(path.c_str());
    }
}

// Other programs put only the marked fields in the zip64 record: the offset alone here.
TEST(ArchiveZip64, ReadsEntriesPastFourGibThatPythonWrote)
{
    if (!archive_test::tool_available("python3")) GTEST_SKIP() << "python3 is not installed";
    std::string path = temp_path("python.zip");
    std::string first = temp_path("first.txt");
    archive_test::write_file(first, sample()[0].second);
    // Python writes whole files; a sparse file of zeros stands for the big one.
    std::string zeros = temp_path("zeros.bin");
    // truncate needs an existing file, so the comma expression creates an empty one first and then
    // yields its path. Growing the file this way adds zeros without writing them.
    ASSERT_EQ(truncate((archive_test::write_file(zeros, ""), zeros).c_str(), static_cast<off_t>(kZeros)), 0);
    const char* make =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    z.write(sys.argv[3], 'zeros.bin')\n"
        "    z.write(sys.argv[2], 'first.txt', zipfile.ZIP_DEFLATED)\n"
        "    z.writestr('docs/second.bin', b'second entry')\n";
    // The script takes its arguments in the order archive, first.txt, zeros, but adds the zeros
    // first so that the other two entries land past 4 GiB.
    ASSERT_EQ(archive_test::run_tool({"python3", "-c", make, path, first, zeros}), 0);
    unlink(zeros.c_str());
    std::vector<std::pair<std::string, std::string>> expected = {{"first.txt", sample()[0].second}, {"docs/second.bin", "second entry"}};
    EXPECT_EQ(read_after_zeros(path), expected);
    unlink(path.c_str());
}
