/*
 * Checks the bzip2 reader and writer against each other and against Python's bz2 module. Text goes
 * through encode into a memory sink and comes back through decode, while python_bz2 takes the same
 * bytes through two scratch files and a child interpreter. Both stream classes are driven as
 * begin, then reads or writes, then end. Damaged streams go through failure_of, which turns the
 * exception into its text so that a test can compare the message.
 */
#include <gtest/gtest.h>

#include "archive_tools.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "basic/exception.h"
#include "bzip2/input.h"
#include "bzip2/output.h"
#include "memory_streams.h"

using archive_test::string_input;
using archive_test::vector_output;

namespace {

std::string temp_path(const std::string& name)
{
    return archive_test::scratch_path("archive_bz_" + name);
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

// Debian's own interpreter starts fastest; any python3 on the path does the same job.
std::string python()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Runs Python's bz2 module over a file: "compress LEVEL" or "decompress".
std::string python_bz2(const std::string& bytes, const std::string& action)
{
    std::string in = temp_path("py_in"), out = temp_path("py_out");
    write_file(in, bytes);
    // "compress " is nine characters long, so substr(9) leaves the level: "compress 9" becomes
    // bz2.compress(d, 9).
    std::string script = action == "decompress" ? "bz2.decompress(d)" : "bz2.compress(d, " + action.substr(9) + ")";
    std::string command = python() + " -c \"import bz2,sys; d=open(sys.argv[1],'rb').read(); open(sys.argv[2],'wb').write(" + script +
                          ")\" " + in + " " + out + " 2>/dev/null";
    // A failing interpreter gives the text "python failed" in place of output, which a check of
    // decompressed text then shows in its mismatch.
    std::string result = std::system(command.c_str()) == 0 ? read_file(out) : "python failed";
    std::remove(in.c_str());
    std::remove(out.c_str());
    return result;
}

std::string decode(const std::string& compressed)
{
    string_input source(compressed);
    bzip2::input in(source);
    in.begin();
    std::string out;
    char buf[4096];
    // A read of 0 bytes marks the end of the data; a short read does not, so the loop goes on
    // until 0.
    for (std::size_t n; (n = in.read(buf, sizeof buf)) > 0;) out.append(buf, n);
    in.end();
    return out;
}

std::string encode(const std::string& text, int level, std::size_t piece = 100000)
{
    vector_output sink;
    bzip2::output out(sink, level);
    out.begin();
    // The last piece is cut to what is left: 260,000 bytes in pieces of 777 make 334 full writes
    // and one of 482. Empty text makes no write at all, so the stream is formed by begin and end
    // alone.
    for (std::size_t at = 0; at < text.size(); at += piece) out.write(text.data() + at, std::min(piece, text.size() - at));
    out.end();
    return sink.text();
}

std::string failure_of(const std::string& compressed)
{
    // Just the library's own exceptions become text; a different kind escapes and fails the test.
    try {
        decode(compressed);
    } catch (const basic::exception& e) {
        return e.what();
    }
    return "no failure";
}

// Text with long runs, repeats and every byte value, larger than one 100k block.
std::string sample(std::size_t size)
{
    std::string s;
    // The fixed seed makes the text the same in every run, and a shorter sample is the beginning
    // of a longer one.
    unsigned x = 12345;
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        // The choice uses bits 16 and 17, because the low bits of such a generator repeat after a
        // few steps.
        switch ((x >> 16) % 4) {
        case 0: s += "layer " + std::to_string(x % 1000) + " opacity 0.5\n"; break;
        // Runs are 0 to 299 bytes long, which works bzip2's first step, where long runs become
        // four bytes and a count.
        case 1: s.append((x >> 8) % 300, static_cast<char>(x >> 24)); break;
        case 2: s += static_cast<char>(x >> 20); break;
        default: s += "tween"; break;
        }
    }
    // The last piece added may overshoot, so the text is cut to the exact size.
    s.resize(size);
    return s;
}

}  // namespace

TEST(ArchiveBzip2, DecodesPythonStreamsOfEveryBlockSize)
{
    std::string text = sample(250000);
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(decode(python_bz2(text, "compress " + std::to_string(level))), text);
    }
}

TEST(ArchiveBzip2, ConcatenatedStreamsAndForeignData)
{
    std::string a = sample(1000), b = "second stream";
    // A second header right after the first stream carries on the same text, with its own block
    // size digit.
    EXPECT_EQ(decode(python_bz2(a, "compress 9") + python_bz2(b, "compress 1")), a + b);
    // Input that does not begin with a stream reads as empty and raises nothing.
    EXPECT_EQ(decode("not bzip2 at all"), "");
    EXPECT_EQ(decode(""), "");
    EXPECT_EQ(decode(python_bz2("", "compress 9")), "");
}

TEST(ArchiveBzip2, DamagedStreamsFailWithDataErrors)
{
    std::string good = python_bz2(sample(20000), "compress 9");
    std::string flipped_crc = good;
    // Bytes 0 to 3 are the header and 4 to 9 the block magic, so byte 10 is the first of the CRC.
    // The block itself still decodes, and the digest check alone can notice the change.
    flipped_crc[10] = static_cast<char>(flipped_crc[10] ^ 1);  // inside the block CRC
    EXPECT_EQ(failure_of(flipped_crc), "block digest mismatch, data is invalid");
    std::string bad_marker = good;
    bad_marker[4] = 'X';  // the block magic after the header: not a stream at all
    EXPECT_EQ(failure_of(bad_marker), "no failure");

    // At some two dozen places the stream is tried once with one bit flipped and once cut short;
    // both must raise an error.
    for (std::size_t at = 20; at < good.size(); at += good.size() / 23) {
        SCOPED_TRACE(at);
        std::string damaged = good;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        EXPECT_NE(failure_of(damaged), "no failure");
        EXPECT_NE(failure_of(good.substr(0, at)), "no failure");
    }
}

TEST(ArchiveBzip2, SelectorCountBeyondTheLargestBlockIsADataError)
{
    // "BZh9", block magic, CRC, not randomised, pointer 0, one used range and byte, 2 tables, 32767 selectors.
    std::string stream = "BZh9";
    std::string bits = "001100010100000101011001001001100101001101011001";  // 0x314159265359
    // The zeros are the 32-bit CRC, the randomised flag and the 24-bit pointer, in that order.
    bits += std::string(32, '0') + "0" + std::string(24, '0');
    bits += "1000000000000000" "1000000000000000" "010" "111111111111111";
    // Each zero bit reads as one selector. A selector covers 50 symbols, so even a 900k block
    // needs only about 18,000 of them, far below 32,767.
    bits += std::string(64, '0');
    while (bits.size() % 8) bits += '0';
    // The 219 bits are padded to 224, which gives 28 bytes after the four of the header, first bit
    // highest.
    for (std::size_t i = 0; i < bits.size(); i += 8) stream += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
    EXPECT_EQ(failure_of(stream), "bzip2 data error");
}

TEST(ArchiveBzip2, StreamsWrittenHereDecodeWithPythonAndHere)
{
    std::string text = sample(260000);
    for (int level : {1, 2, 9}) {
        SCOPED_TRACE(level);
        std::string stream = encode(text, level, 777);
        EXPECT_EQ(python_bz2(stream, "decompress"), text);
        EXPECT_EQ(decode(stream), text);
    }
    std::string runs(70000, 'a');
    runs += std::string(300, 'b') + "ab" + std::string(1000, '\xff');
    for (int i = 0; i < 5000; ++i) runs += "ab";
    EXPECT_EQ(python_bz2(encode(runs, 1), "decompress"), runs);
    std::string every_byte;
    // 7 is odd, so its multiples modulo 256 pass through all byte values, three times over in 768
    // steps.
    for (int i = 0; i < 256 * 3; ++i) every_byte += static_cast<char>(i * 7);
    EXPECT_EQ(decode(encode(every_byte, 9)), every_byte);
    EXPECT_EQ(decode(encode("x", 9)), "x");
}

TEST(ArchiveBzip2, LevelsEmptyStreamAndFinalisation)
{
    struct {
        int level;
        // A negative level picks the default of 5; 0 is raised to 1 and 12 lowered to 9.
        char digit;
    } cases[] = {{-1, '5'}, {0, '1'}, {5, '5'}, {9, '9'}, {12, '9'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        std::string stream = encode("", c.level);
        EXPECT_EQ(stream.substr(0, 4), std::string("BZh") + c.digit);
        // Four bytes of header, six of end marker and four of combined CRC, with no block between
        // them.
        EXPECT_EQ(stream.size(), 14u);
        EXPECT_EQ(decode(stream), "");
    }
    EXPECT_EQ(python_bz2(encode("", 9), "decompress"), "");

    vector_output sink;
    bzip2::output out(sink, 9);
    out.begin();
    out.write("abc", 3);
    out.end();
    // A second end() is harmless, but a write after it must be refused.
    out.end();
    try {
        out.write("d", 1);
        FAIL();
    } catch (const basic::algorithm_exception& e) {
        EXPECT_STREQ(e.what(), "bzip2 output output already finalized");
    }
}
