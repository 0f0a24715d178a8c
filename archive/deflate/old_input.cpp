#include "deflate/old_input.h"

#include <algorithm>
#include <cstring>

namespace deflate {

const unsigned old_input::level_lazy_match_length[10] = {0, 4, 4, 8, 8, 16, 32, 64, 128, 258};
const unsigned old_input::level_nice_match_length[10] = {0, 4, 8, 16, 32, 32, 128, 128, 258, 258};
const unsigned old_input::level_max_chain_length[10] = {0, 4, 8, 16, 32, 64, 128, 256, 1024, 4096};

old_input::old_input(nio::input& source, unsigned window, unsigned longest, int level)
    : _source(source),
      _window(window),
      _longest(longest),
      _lazy_limit(level_lazy_match_length[level]),
      _nice_length(std::min(level_nice_match_length[level], longest)),
      _chain_length(level_max_chain_length[level]),
      _buffer(2 * static_cast<std::size_t>(window) + min_lookahead + 258),
      _head(hash_size, 0),
      _chain(window, 0)
{
}

void old_input::init()
{
    std::fill(_head.begin(), _head.end(), 0);
    std::fill(_chain.begin(), _chain.end(), 0);
    // Position 0 stands for "no match", so the data start at position 1.
    _start = 1;
    _lookahead = 0;
    _match_length = 2;
    _match_available = false;
    _source_ended = false;
    _buffer_offset = 0;
    _buffer_offset -= 1;  // stream offset 0 sits at buffer position 1
    fill_window();
    _hash = _lookahead >= 2 ? ((_buffer[_start] << hash_shift) ^ _buffer[_start + 1]) & (hash_size - 1) : 0;
}

namespace {

// Positions below the slide become 0 ("none"), the others drop by it. The
// fixed inner count lets the compiler use vector instructions; n is a
// multiple of 16 (the hash size and every window are powers of two >= 1,024).
void lower_positions(unsigned* positions, std::size_t n, unsigned by)
{
    for (std::size_t i = 0; i < n; i += 16) {
        unsigned* p = positions + i;
        for (int k = 0; k < 16; ++k) p[k] = p[k] > by ? p[k] - by : 0;
    }
}

}  // namespace

void old_input::slide()
{
    std::memmove(_buffer.data(), _buffer.data() + _window, _buffer.size() - _window);
    _start -= _window;
    _match_start = _match_start >= _window ? _match_start - _window : 0;
    _buffer_offset += _window;
    lower_positions(_head.data(), _head.size(), _window);
    lower_positions(_chain.data(), _chain.size(), _window);
}

void old_input::fill_window()
{
    while (_lookahead < min_lookahead && !_source_ended) {
        if (_start >= _window + (_window - min_lookahead)) slide();
        std::size_t end = _start + _lookahead;
        std::size_t room = _buffer.size() - 258 - end;  // the last 258 bytes let comparisons overrun safely
        std::size_t got = _source.read(reinterpret_cast<char*>(_buffer.data() + end), room);
        if (got < room) _source_ended = true;
        _lookahead += static_cast<unsigned>(got);
    }
}

namespace {

std::uint16_t load16(const unsigned char* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t load64(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Bytes equal at the start of a and b, up to limit; may read up to 7 bytes past limit.
unsigned common_length(const unsigned char* a, const unsigned char* b, unsigned limit)
{
    unsigned len = 0;
    while (len < limit) {
        std::uint64_t diff = load64(a + len) ^ load64(b + len);
        if (diff != 0) return std::min(limit, len + static_cast<unsigned>(__builtin_ctzll(diff)) / 8);
        len += 8;
    }
    return limit;
}

}  // namespace

// Only a candidate longer than the previous position's match can change what
// is emitted, so the search starts from that length. Candidates are compared
// eight bytes at a time; the buffer's slack covers the read past the end.
unsigned old_input::search(unsigned chain_head, unsigned previous_length)
{
    unsigned chain = _chain_length;
    unsigned best = previous_length;
    // With a match already pending, a shorter walk finds nearly every improvement.
    if (best >= 3) chain = chain / 4 ? chain / 4 : 1;
    unsigned limit = _start > _window - min_lookahead ? _start - (_window - min_lookahead) : 0;
    unsigned available = std::min(_longest, _lookahead);
    if (best >= available) return std::min(best, _lookahead);
    const unsigned char* base = _buffer.data();
    const unsigned char* scan = base + _start;
    const unsigned mask = _window - 1;
    const unsigned* chain_of = _chain.data();
    const std::uint16_t scan_start = load16(scan);
    std::uint16_t scan_end = load16(scan + best - 1);
    unsigned candidate = chain_head;
    do {
        const unsigned char* match = base + candidate;
        if (load16(match + best - 1) != scan_end || load16(match) != scan_start) continue;
        unsigned len = 2 + common_length(match + 2, scan + 2, available - 2);
        if (len > best) {
            _match_start = candidate;
            best = len;
            if (len >= _nice_length || len >= available) break;
            scan_end = load16(scan + best - 1);
        }
    } while ((candidate = chain_of[candidate & mask]) > limit && --chain != 0);
    return std::min(best, _lookahead);
}

unsigned old_input::longest_match(std::uint32_t& distance, unsigned char& literal)
{
    for (;;) {
        if (_lookahead < min_lookahead) fill_window();
        if (_lookahead == 0) {
            if (_match_available) {
                _match_available = false;
                literal = _buffer[_start - 1];
                return 1;
            }
            return 0;
        }
        unsigned chain_head = _lookahead >= 3 ? insert(_start) : 0;
        unsigned previous_length = _match_length;
        unsigned previous_match = _match_start;
        _match_length = 2;
        if (chain_head != 0 && previous_length < _lazy_limit && _start - chain_head <= _window - min_lookahead) {
            _match_length = search(chain_head, previous_length);
            if (_match_length == 3 && _start - _match_start > large_distance) _match_length = 2;
        }
        if (previous_length >= 3 && _match_length <= previous_length) {
            unsigned last_insert = _start + _lookahead - 3;
            distance = _start - 1 - previous_match - 1;
            _lookahead -= previous_length - 1;
            for (unsigned n = previous_length - 2; n > 0; --n)
                if (++_start <= last_insert) insert(_start);
            _match_available = false;
            _match_length = 2;
            ++_start;
            return previous_length;
        }
        if (_match_available) {
            literal = _buffer[_start - 1];
            ++_start;
            --_lookahead;
            return 1;
        }
        _match_available = true;
        ++_start;
        --_lookahead;
    }
}

bool old_input::bytes_at(std::uint64_t stream_offset, std::size_t n, unsigned char* out) const
{
    std::uint64_t first = _buffer_offset + 1;  // buffer position 0 never holds data
    if (stream_offset < first || stream_offset + n > _buffer_offset + _start + _lookahead) return false;
    if (n) std::memcpy(out, _buffer.data() + (stream_offset - _buffer_offset), n);
    return true;
}

}  // namespace deflate
