/*
 * Moves text between byte streams and UTF-8 strings, using a wide string with one code value per
 * element as the middle form. Reading goes through decode and to_utf8, writing through from_utf8
 * and encode, while read and write pass UTF-8 bytes through unconverted. Malformed input does not
 * raise an error in the conversions: it turns into the replacement character, or is carried as a
 * negative value that to_utf8 turns back into the original byte.
 */
#include "nio/text.h"

#include <cassert>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <vector>

#include "basic/exception.h"
#include "nio/infinite_output.h"
#include "nio/streams.h"

namespace nio {

namespace {

constexpr wchar_t replacement_character = 0xFFFD;

struct iconv_closer {
    void operator()(void* handle) const { iconv_close(static_cast<iconv_t>(handle)); }
};

}  // namespace

// Consumes read_size bytes but keeps only the first size of them, for fields with padding: size 5
// and read_size 8 take 8 bytes and return 5. A read_size of zero means size. Throws when the input
// ends before read_size bytes.
std::string read_string(input& from, std::size_t size, std::size_t read_size, bool stop_at_nul)
{
    if (read_size == 0) read_size = size;
    if (read_size == 0) return std::string();
    assert(read_size >= size);
    std::string bytes(read_size, '\0');
    if (from.read(bytes.data(), read_size) < read_size)
        throw basic::exception("input stream is too short to complete a string");
    bytes.resize(size);
    if (stop_at_nul) {
        std::size_t nul = bytes.find('\0');
        if (nul != std::string::npos) bytes.resize(nul);
    }
    return bytes;
}

std::string read(input& from, int codepage, std::size_t size, std::size_t read_size, bool stop_at_nul)
{
    std::string bytes = read_string(from, size, read_size, stop_at_nul);
    if (codepage == utf8_codepage) return bytes;
    return to_utf8(decode(bytes, codepage));
}

std::string read_c(input& from, int codepage)
{
    std::string bytes;
    // Both a zero byte and the end of input (-1) stop the loop, so a missing terminator is
    // accepted.
    for (int c; (c = from.read_char()) > 0;) bytes.push_back(static_cast<char>(c));
    return codepage == utf8_codepage ? bytes : to_utf8(decode(bytes, codepage));
}

bool read_line(input& from, basic::buffer<char>& line, bool keep_reading)
{
    std::size_t room = line.size();
    std::size_t stored = 0;
    bool took_any = false;
    int c;
    // Skipping leading line breaks means blank lines are not reported, and the '\n' left over from
    // a "\r\n" pair is swallowed by the next call.
    while ((c = from.read_char()) == '\n' || c == '\r') {
    }
    for (; c >= 0; c = from.read_char()) {
        if (c == '\n' || c == '\r') break;
        took_any = true;
        if (stored < room) {
            line[stored++] = static_cast<char>(c);
            // Without keep_reading a full buffer ends the call and the next one continues within
            // the same line; with it, the rest of the line is read and dropped.
            if (stored == room && !keep_reading) break;
        }
    }
    if (stored < room) line.resize(stored);
    // Breaks were skipped above, so false means the input ended before any character.
    return took_any;
}

void write_string(output& to, const std::string& text, std::size_t min_size, std::size_t max_size)
{
    std::size_t size = text.size();
    // A max_size of zero means no limit. Both limits count bytes: "abc" with min_size 5 is written
    // with two zero bytes after it, and with max_size 2 as "ab".
    if (max_size != 0 && max_size < size) size = max_size;
    to.write(text.data(), size);
    if (size < min_size) fill(to, min_size - size, '\0');
}

void write(output& to, const std::string& utf8, int codepage, std::size_t min_size, std::size_t max_size)
{
    if (codepage == utf8_codepage) return write_string(to, utf8, min_size, max_size);
    write_string(to, encode(from_utf8(utf8, true), codepage), min_size, max_size);
}

void write_c(output& to, const std::string& utf8, int codepage)
{
    std::string bytes = encode(from_utf8(utf8, true), codepage);
    to.write(bytes.data(), bytes.size());
    to.write_char('\0');
}

std::size_t written_size(const std::string& utf8, int codepage, std::size_t min_size, std::size_t max_size)
{
    std::size_t size = encode(from_utf8(utf8, true), codepage).size();
    // The limits must stay in step with write_string, where the minimum also wins over the
    // maximum.
    if (max_size != 0 && max_size < size) size = max_size;
    return std::max(size, min_size);
}

std::wstring decode(const std::string& bytes, int codepage)
{
    return codepage == utf8_codepage ? from_utf8(bytes, true) : _widen(bytes, codepage);
}

std::string encode(const std::wstring& wide, int codepage)
{
    return codepage == utf8_codepage ? to_utf8(wide) : _narrowen(wide);
}

std::string _codepage(int codepage)
{
    if (codepage < 0) return "CP437";
    return "CP" + std::to_string(codepage);
}

std::wstring _widen(const std::string& bytes, int codepage)
{
    std::wstring wide;
    if (bytes.empty()) return wide;
    std::unique_ptr<void, iconv_closer> converter;
    iconv_t handle = iconv_open("UTF-32LE", _codepage(codepage).c_str());
    // iconv_open reports failure as -1, not null, so only a good handle goes to the owner, which
    // would otherwise try to close the bad one.
    if (handle != reinterpret_cast<iconv_t>(-1)) converter.reset(handle);
    if (!converter) {
        // With no converter for this page, bytes are sign-extended: 0xE9 becomes -23, which
        // to_utf8 writes back as the single byte 0xE9.
        for (char c : bytes) wide.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
        return wide;
    }
    std::vector<char> in(bytes.begin(), bytes.end());
    std::vector<char> out(bytes.size() * 8);  // at most one code value per byte in single-byte pages
    char* in_at = in.data();
    char* out_at = out.data();
    std::size_t in_left = in.size();
    std::size_t out_left = out.size();
    while (in_left > 0) {
        // On failure iconv leaves the pointers at the byte it could not convert, with everything
        // before it already stored, so the loop can patch that byte and resume after it.
        if (iconv(handle, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1)) break;
        if (out_left < 4) break;
        // An unconvertible byte becomes the replacement character and the rest goes on.
        std::uint32_t r = replacement_character;
        std::memcpy(out_at, &r, 4);
        out_at += 4, out_left -= 4;
        ++in_at, --in_left;
    }
    for (const char* p = out.data(); p + 4 <= out_at; p += 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        wide.push_back(static_cast<wchar_t>(v));
    }
    return wide;
}

std::string _narrowen(const std::wstring& wide)
{
    std::string bytes;
    for (wchar_t c : wide) bytes.push_back(static_cast<char>(c & 0xFF));
    return bytes;
}

// Uses the long form of UTF-8 with up to six bytes, which covers 31-bit values.
std::size_t utf8_size(wchar_t c)
{
    std::uint32_t v = static_cast<std::uint32_t>(c);
    if (v < 0x80) return 1;
    if (v < 0x800) return 2;
    if (v < 0x10000) return 3;
    if (v < 0x200000) return 4;
    if (v < 0x4000000) return 5;
    return 6;
}

// Returns 0 for a byte that cannot start a sequence: a continuation byte (0x80 to 0xBF), 0xFE or
// 0xFF.
std::size_t utf8_size(char lead)
{
    unsigned char b = static_cast<unsigned char>(lead);
    if (b < 0x80) return 1;
    if (b < 0xC0) return 0;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    if (b < 0xFC) return 5;
    if (b < 0xFE) return 6;
    return 0;
}

std::string to_utf8(const std::wstring& wide)
{
    // Lead byte markers, indexed by sequence length.
    static const unsigned char markers[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    std::string out;
    for (wchar_t c : wide) {
        // A negative value is a raw byte from the fallback in _widen.
        if (static_cast<std::int32_t>(c) < 0) {
            out.push_back(static_cast<char>(c & 0xFF));
            continue;
        }
        std::uint32_t v = static_cast<std::uint32_t>(c);
        std::size_t n = utf8_size(c);
        if (n == 1) {
            out.push_back(static_cast<char>(v));
            continue;
        }
        char bytes[6];
        // Fills from the last byte, six bits at a time, leaving the lead's bits in v: 0x20AC gives
        // 0xAC, then 0x82, then the lead 0xE2.
        for (std::size_t i = n - 1; i > 0; --i, v >>= 6) bytes[i] = static_cast<char>(0x80 | (v & 0x3F));
        bytes[0] = static_cast<char>(markers[n] | v);
        out.append(bytes, n);
    }
    return out;
}

std::wstring from_utf8(const std::string& utf8, bool strict)
{
    // The smallest value that needs each length; anything lower was encoded with too many bytes.
    static const std::uint32_t overlong_below[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    std::wstring wide;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t announced = utf8_size(utf8[i]);
        unsigned char lead = static_cast<unsigned char>(utf8[i++]);
        if (announced == 0) {
            wide.push_back(replacement_character);
            continue;
        }
        // The mask strips the length marker: for three bytes, 0x7F >> 3 keeps the low four bits.
        std::uint32_t value = announced < 2 ? (lead & 0x7Fu) : (lead & (0x7Fu >> announced));
        std::size_t used = 1;
        while (used < announced && i < utf8.size()) {
            unsigned char b = static_cast<unsigned char>(utf8[i]);
            // The offending byte is not consumed and starts the next character: E2 82 41 gives one
            // replacement character, then 'A'.
            if (b < 0x80 || b > 0xBF) break;
            value = (value << 6) | (b & 0x3F);
            ++used, ++i;
        }
        bool bad = used < announced;
        if (!bad && strict && announced > 1) {
            // Strict decoding also refuses overlong forms (C0 80 yields 0, below 0x80),
            // surrogates, and code points ending in FFFE or FFFF.
            bad = value < overlong_below[announced] || (value >= 0xD800 && value <= 0xDFFF) ||
                  (value < 0x110000 && (value & 0xFFFF) >= 0xFFFE);
        }
        wide.push_back(bad ? replacement_character : static_cast<wchar_t>(value));
    }
    return wide;
}

std::size_t utf8_size(const std::string& text)
{
    std::size_t count = 0;
    // Counts characters. A byte that cannot lead a sequence still advances by one, or the loop
    // would never end.
    for (std::size_t i = 0; i < text.size(); ++count) i += std::max<std::size_t>(1, utf8_size(text[i]));
    return count;
}

bool utf8_valid(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = utf8_size(text[i]);
        if (n == 0) return false;
        i += n;
    }
    // A last sequence that is cut short carries i past the end, so the sizes differ.
    return i == text.size();
}

}  // namespace nio
