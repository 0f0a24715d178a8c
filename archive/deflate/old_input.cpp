#include "deflate/old_input.h"

#include <algorithm>
#include <cstring>

namespace deflate {

const unsigned old_input::level_lazy_match_length[10] = {0, 4, 4, 8, 8, 16, 32, 64, 128, 258};
const unsigned old_input::level_nice_match_length[10] = {0, 4, 8, 16, 32, 32, 128, 128, 258, 258};
const unsigned old_input::level_max_chain_length[10] = {0, 4, 8, 16, 32, 64, 128, 256, 1024, 4096};
// Level 5 trades 0.4% of size on number-heavy text for a quarter fewer candidates.
const unsigned old_input::level_good_match_length[10] = {0, 4, 4, 8, 8, 4, 32, 64, 128, 258};

namespace {

// Comparisons read whole words and may pass the last byte held by up to 7 bytes.
constexpr std::size_t compare_overrun = 8;

}  // namespace

old_input::old_input(nio::input& source, unsigned window, unsigned longest, int level)
    : _source(source),
      _window(window),
      _longest(longest),
      _lazy_limit(level_lazy_match_length[level]),
      _nice_length(std::min(level_nice_match_length[level], longest)),
      _chain_length(level_max_chain_length[level]),
      _good_length(level_good_match_length[level]),
      _narrow(2 * static_cast<std::size_t>(window) <= 65536),
      _buffer(2 * static_cast<std::size_t>(window) + compare_overrun)
{
    if (_narrow) {
        _narrow_chains.head.resize(hash_size);
        _narrow_chains.link.resize(window);
    } else {
        _wide_chains.head.resize(hash_size);
        _wide_chains.link.resize(window);
    }
}

template <class Position>
old_input::chains<Position>& old_input::tables()
{
    if constexpr (sizeof(Position) == sizeof(std::uint16_t)) {
        return _narrow_chains;
    } else {
        return _wide_chains;
    }
}

void old_input::init()
{
    for (auto* t : {&_narrow_chains.head, &_narrow_chains.link}) std::fill(t->begin(), t->end(), 0);
    for (auto* t : {&_wide_chains.head, &_wide_chains.link}) std::fill(t->begin(), t->end(), 0);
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

// Positions below the slide become 0 ("none"), the others drop by it, in
// 16-byte vectors; n is a multiple of their lanes (the hash size and every
// window are powers of two >= 1,024).
template <class Position>
struct vector_of;
template <>
struct vector_of<std::uint16_t> {
    typedef std::uint16_t type __attribute__((vector_size(16)));
};
template <>
struct vector_of<std::uint32_t> {
    typedef std::uint32_t type __attribute__((vector_size(16)));
};

template <class Position>
void lower_positions(Position* positions, std::size_t n, unsigned by)
{
    using lanes = typename vector_of<Position>::type;
    constexpr std::size_t per_vector = sizeof(lanes) / sizeof(Position);
    const lanes slide = lanes{} + static_cast<Position>(by);
    for (std::size_t i = 0; i < n; i += per_vector) {
        lanes v;
        std::memcpy(&v, positions + i, sizeof v);
        v = v > slide ? v - slide : lanes{};
        std::memcpy(positions + i, &v, sizeof v);
    }
}

}  // namespace

template <class Position>
void old_input::slide()
{
    std::memmove(_buffer.data(), _buffer.data() + _window, _buffer.size() - _window);
    _start -= _window;
    _match_start = _match_start >= _window ? _match_start - _window : 0;
    _buffer_offset += _window;
    chains<Position>& t = tables<Position>();
    lower_positions(t.head.data(), t.head.size(), _window);
    lower_positions(t.link.data(), t.link.size(), _window);
}

// The data end at two windows at most, so no position reaches 2 * window and
// 16-bit positions suffice for windows of up to 32 KiB.
void old_input::fill_window()
{
    const std::size_t capacity = 2 * static_cast<std::size_t>(_window);
    while (_lookahead < min_lookahead && !_source_ended) {
        if (_start >= _window + (_window - min_lookahead)) _narrow ? slide<std::uint16_t>() : slide<std::uint32_t>();
        std::size_t end = _start + _lookahead;
        std::size_t room = capacity - end;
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

// The hash of the three bytes at a position, rolled on from the previous
// position's, and the heads and chain links it indexes.
template <class Position>
struct hash_chains {
    const unsigned char* buffer;
    Position* head;
    Position* link;
    unsigned mask;  // window - 1
    unsigned hash;

    // Links the position into its chain and returns the previous head.
    unsigned link_in(unsigned position)
    {
        hash = ((hash << old_input::hash_shift) ^ buffer[position + 2]) & (old_input::hash_size - 1);
        unsigned previous = head[hash];
        link[position & mask] = static_cast<Position>(previous);
        head[hash] = static_cast<Position>(position);
        return previous;
    }

    // As link_in, for a position whose match search comes next: the next
    // position's head is known now, and fetching it early hides most of its
    // cache miss behind the search.
    unsigned insert(unsigned position)
    {
        unsigned previous = link_in(position);
        __builtin_prefetch(&head[((hash << old_input::hash_shift) ^ buffer[position + 3]) & (old_input::hash_size - 1)]);
        return previous;
    }
};

// What bounds one walk along a chain.
struct walk_limits {
    unsigned chain;      // candidates to try at most
    unsigned nice;       // a match this long ends the walk
    unsigned available;  // longest match possible here
    unsigned oldest;     // candidates at or below this position are too far back
    unsigned mask;       // window - 1
};

// Walks the chain from candidate for a match longer than best at start and
// returns the longest length found, with its position in match_start. Only a
// match longer than the previous position's can change what is emitted, so
// best starts at that length. A candidate whose bytes at best - 1 and best
// differ is passed over at once; the others are compared eight bytes at a
// time, the buffer's slack covering the read past the end.
template <class Position>
unsigned walk(const unsigned char* base, const Position* link, unsigned start, unsigned candidate, unsigned best,
              const walk_limits& limits, unsigned& match_start)
{
    const unsigned char* scan = base + start;
    std::uint16_t scan_end = load16(scan + best - 1);
    const unsigned char* candidate_end = base + best - 1;  // the last two bytes of a match longer than best
    unsigned chain = limits.chain;
    do {
        if (load16(candidate_end + candidate) != scan_end) continue;
        unsigned len = common_length(base + candidate, scan, limits.available);
        if (len > best) {
            match_start = candidate;
            best = len;
            if (len >= limits.nice || len >= limits.available) break;
            scan_end = load16(scan + best - 1);
            candidate_end = base + best - 1;
        }
    } while ((candidate = link[candidate & limits.mask]) > limits.oldest && --chain != 0);
    return best;
}

}  // namespace

// The lazy evaluation keeps its state in locals while it runs and in the
// members between calls and around refills, which move the buffer.
template <class Position>
std::size_t old_input::parse(symbol* out, std::size_t n)
{
    chains<Position>& t = tables<Position>();
    hash_chains<Position> chains{_buffer.data(), t.head.data(), t.link.data(), _window - 1, _hash};
    const unsigned reach = _window - min_lookahead;  // the farthest distance
    const unsigned lazy_limit = _lazy_limit;
    const unsigned longest = _longest;
    // With a match already pending, a shorter walk finds nearly every
    // improvement, and with a good one pending the newest candidate does.
    const unsigned full_chain = _chain_length;
    const unsigned pending_chain = std::max(_chain_length / 4, 1u);
    const unsigned good_length = _good_length;
    walk_limits limits{0, _nice_length, 0, 0, _window - 1};
    unsigned start = _start;
    unsigned lookahead = _lookahead;
    unsigned match_length = _match_length;
    unsigned match_start = _match_start;
    bool match_available = _match_available;
    std::size_t produced = 0;
    while (produced < n) {
        if (lookahead < min_lookahead) {
            _start = start, _lookahead = lookahead, _match_start = match_start;
            fill_window();
            start = _start, lookahead = _lookahead, match_start = _match_start;
            if (lookahead == 0) {
                if (match_available) {
                    match_available = false;
                    out[produced++] = {0, 1, chains.buffer[start - 1]};
                }
                break;
            }
        }
        unsigned chain_head = lookahead >= 3 ? chains.insert(start) : 0;
        unsigned previous_length = match_length;
        unsigned previous_match = match_start;
        match_length = 2;
        if (chain_head != 0 && previous_length < lazy_limit && start - chain_head <= reach) {
            limits.available = std::min(longest, lookahead);
            match_length = previous_length;
            if (previous_length < limits.available) {
                limits.chain = previous_length >= good_length ? 1 : previous_length >= 3 ? pending_chain : full_chain;
                limits.oldest = start > reach ? start - reach : 0;
                match_length = walk(chains.buffer, chains.link, start, chain_head, previous_length, limits, match_start);
            }
            match_length = std::min(match_length, lookahead);
            if (match_length == 3 && start - match_start > large_distance) match_length = 2;
        }
        if (previous_length >= 3 && match_length <= previous_length) {
            // The match began at the previous position; its other positions
            // are linked in, as far as three bytes are held at them.
            unsigned match_end = start - 1 + previous_length;
            unsigned insert_end = std::min(match_end, start + lookahead - 2);
            for (unsigned p = start + 1; p < insert_end; ++p) chains.link_in(p);
            out[produced++] = {start - 2 - previous_match, static_cast<std::uint16_t>(previous_length), 0};
            lookahead -= previous_length - 1;
            start = match_end;
            match_available = false;
            match_length = 2;
            continue;
        }
        if (match_available) out[produced++] = {0, 1, chains.buffer[start - 1]};
        match_available = true;
        ++start;
        --lookahead;
    }
    _hash = chains.hash;
    _start = start;
    _lookahead = lookahead;
    _match_length = match_length;
    _match_start = match_start;
    _match_available = match_available;
    return produced;
}

template std::size_t old_input::parse<std::uint16_t>(symbol*, std::size_t);
template std::size_t old_input::parse<std::uint32_t>(symbol*, std::size_t);

unsigned old_input::longest_match(std::uint32_t& distance, unsigned char& literal)
{
    symbol s;
    if (next_symbols(&s, 1) == 0) return 0;
    if (s.length == 1) {
        literal = s.literal;
    } else {
        distance = s.distance_minus_1;
    }
    return s.length;
}

bool old_input::ended()
{
    if (_lookahead == 0) fill_window();
    return _lookahead == 0 && !_match_available;  // a pending literal is still to come
}

bool old_input::bytes_at(std::uint64_t stream_offset, std::size_t n, unsigned char* out) const
{
    std::uint64_t first = _buffer_offset + 1;  // buffer position 0 never holds data
    if (stream_offset < first || stream_offset + n > _buffer_offset + _start + _lookahead) return false;
    if (n) std::memcpy(out, _buffer.data() + (stream_offset - _buffer_offset), n);
    return true;
}

}  // namespace deflate
