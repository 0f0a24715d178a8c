/*
 * Expands a bit stream of literals and back-references. begin must run first: it creates the bit
 * reader, reads the two flag bytes and resets the window. _read hands out _chunk and calls refill
 * when it runs dry; refill decodes token by token and passes each byte to emit, which stores it in
 * the window for later copies and in the chunk for the reader.
 */
#include "pk/dcl_input.h"

#include <algorithm>
#include <cstring>

#include "basic/exception.h"

namespace pk {

namespace {

constexpr std::size_t window_size = 4096;
// The last length symbol with all extra bits set, 264 + 255 = 519, marks the end, so the longest
// real copy is 518 bytes.
constexpr unsigned end_length = 519;

// Code lengths in runs: each byte is (count - 1) << 4 | length, symbols in order.
const unsigned char literal_lengths[] = {
    11, 124, 8,   7,   28,  7,   188, 13, 76, 4,  10, 8,  12, 10, 12, 10, 8,  23, 8,  9,   7,  6,  7,  8,  7,  6,  55, 8,  23,  24, 12, 11, 7,
    9,  11,  12,  6,   7,   22,  5,   7,  24, 6,  11, 9,  6,  7,  22, 7,  11, 38, 7,  9,   8,  25, 11, 8,  11, 9,  12, 8,  12,  5,  38, 5,  38,
    5,  11,  7,   5,   6,   21,  6,   10, 53, 8,  7,  24, 10, 27, 44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173};
const unsigned char length_lengths[] = {2, 35, 36, 53, 38, 23};
const unsigned char distance_lengths[] = {2, 20, 53, 230, 247, 151, 248};
const std::uint16_t length_base[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
const unsigned char length_extra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

dcl_input::code make_code(const unsigned char* runs, std::size_t run_count)
{
    unsigned char lengths[256];
    unsigned symbols = 0;
    // A run byte of 124 is 7 << 4 | 12, so it gives the next 8 symbols the length 12.
    for (std::size_t r = 0; r < run_count; ++r)
        for (int k = 0; k <= (runs[r] >> 4); ++k) lengths[symbols++] = runs[r] & 15;
    dcl_input::code c;
    for (unsigned s = 0; s < symbols; ++s) ++c.count[lengths[s]];
    // Symbols are sorted by code length and, within a length, by value; offset holds the next slot
    // for each length. decode relies on this order.
    std::uint16_t offset[14] = {};
    for (int len = 1; len < 13; ++len) offset[len + 1] = static_cast<std::uint16_t>(offset[len] + c.count[len]);
    for (unsigned s = 0; s < symbols; ++s) c.symbol[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
    return c;
}

const dcl_input::code& literal_code()
{
    // Built once, on the first call; C++ makes this initialization thread-safe.
    static const dcl_input::code c = make_code(literal_lengths, sizeof literal_lengths);
    return c;
}

const dcl_input::code& length_code()
{
    static const dcl_input::code c = make_code(length_lengths, sizeof length_lengths);
    return c;
}

const dcl_input::code& distance_code()
{
    static const dcl_input::code c = make_code(distance_lengths, sizeof distance_lengths);
    return c;
}

}  // namespace

dcl_input::dcl_input(nio::input& source, std::uint64_t size_limit) : filter_input(source), _size_limit(size_limit)
{
}

unsigned dcl_input::take(int n)
{
    int v = _bits->read_bits(n);
    if (v < 0) throw basic::algorithm_exception("dcl data ends before its end code");
    return static_cast<unsigned>(v);
}

// The codes are stored with their bits inverted, first bit most significant.
int dcl_input::decode(const code& c)
{
    // first is the lowest code of the current length and index the place of its symbol. With the
    // length code, stored bits 1, 0, 1 invert to 0, 1, 0: no match at two bits, then value 2
    // equals first 2, giving symbol 1, a copy of 2 bytes.
    int value = 0, first = 0, index = 0;
    for (int len = 1; len <= 13; ++len) {
        value |= static_cast<int>(take(1) ^ 1);
        int count = c.count[len];
        if (value < first + count) return c.symbol[index + (value - first)];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    throw basic::algorithm_exception("bad dcl code");
}

void dcl_input::begin()
{
    _bits = std::make_unique<bits>(*_source);
    _bits->begin();
    int literal_flag = _bits->read_bits(8);
    if (literal_flag < 0 || literal_flag > 1) throw basic::algorithm_exception("bad dcl literal flag byte");
    int window_flag = _bits->read_bits(8);
    if (window_flag < 4 || window_flag > 6) throw basic::algorithm_exception("bad dcl window size flag byte");
    _coded_literals = literal_flag == 1;
    // The flag, 4 to 6, only sets the number of low distance bits; the window below keeps 4096
    // bytes in each case.
    _dictionary_bits = window_flag;
    _window.assign(window_size, 0);
    _produced = 0;
    _chunk.clear();
    _chunk_read = 0;
    _stream_ended = false;
}

void dcl_input::end()
{
    _stream_ended = true;
    if (_bits) _bits->end();
}

void dcl_input::emit(unsigned char byte)
{
    if (_produced >= _size_limit) throw basic::algorithm_exception("dcl data is longer than its entry");
    _window[_produced % window_size] = byte;
    ++_produced;
    _chunk.push_back(static_cast<char>(byte));
}

void dcl_input::refill()
{
    _chunk.clear();
    _chunk_read = 0;
    // The size is tested between tokens, so a copy may carry the chunk past 4096 bytes.
    while (!_stream_ended && _chunk.size() < window_size) {
        if (!take(1)) {
            emit(static_cast<unsigned char>(_coded_literals ? decode(literal_code()) : take(8)));
            continue;
        }
        int symbol = decode(length_code());
        unsigned length = length_base[symbol] + take(length_extra[symbol]);
        if (length == end_length) {
            _stream_ended = true;
            break;
        }
        // A two-byte copy reaches back at most 63 * 4 + 3 + 1 = 256 bytes. Other copies with 6 low
        // bits reach 63 * 64 + 63 + 1 = 4096, the whole window.
        int low_bits = length == 2 ? 2 : _dictionary_bits;
        std::uint64_t distance = (static_cast<std::uint64_t>(decode(distance_code())) << low_bits) + take(low_bits) + 1;
        // This also keeps _produced - distance below from wrapping under zero.
        if (distance > _produced) throw basic::algorithm_exception("dcl distance reaches before the first byte");
        // _produced grows with each emit, so the source moves along and may overlap the output:
        // distance 1 repeats the last byte.
        for (unsigned i = 0; i < length; ++i) emit(_window[(_produced - distance) % window_size]);
    }
}

std::size_t dcl_input::_read(char* buffer, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        if (_chunk_read == _chunk.size()) {
            if (_stream_ended) break;
            refill();
            // The chunk stays empty when the end code is the first token read.
            if (_chunk.empty()) break;
        }
        std::size_t take_now = std::min(n - done, _chunk.size() - _chunk_read);
        std::memcpy(buffer + done, _chunk.data() + _chunk_read, take_now);
        _chunk_read += take_now, done += take_now;
    }
    _position += done;
    return done;
}

}  // namespace pk
