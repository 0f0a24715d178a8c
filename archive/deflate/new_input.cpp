#include "deflate/new_input.h"

#include <algorithm>
#include <cstring>

#include "deflate/tables.h"

namespace deflate {

namespace {

constexpr unsigned hash_size = 1u << 16;

unsigned hash3(const unsigned char* p)
{
    return ((p[0] << 8) ^ (p[1] << 4) ^ p[2]) & (hash_size - 1);
}

}  // namespace

new_input::new_input(nio::input& source, unsigned window, unsigned fast_length, unsigned longest)
    : _source(source),
      _window(window),
      _fast_length(std::min(fast_length, longest)),
      _longest(longest),
      _lookahead_needed(horizon + longest + 1),
      _buffer(2 * static_cast<std::size_t>(window) + 4 * (horizon + longest + 1)),
      _head(hash_size, 0),
      _previous(_buffer.size(), 0),
      _distances(longest + 1, 0)
{
}

void new_input::init()
{
    std::fill(_head.begin(), _head.end(), 0);
    std::fill(_previous.begin(), _previous.end(), 0);
    // Position 0 stands for "no match", so the data start at position 1.
    _position = _inserted = _end = 1;
    _buffer_offset = 0;
    _buffer_offset -= 1;
    _source_ended = false;
    _steps.clear();
    _next_step = 0;
    for (unsigned c = 0; c < 256; ++c) _literal_price[c] = 8;
    for (unsigned l = 0; l < 256; ++l) _length_price[l] = 5 + length_slot_bits[length_slot_index[l]];
    for (unsigned s = 0; s < 50; ++s) _distance_price[s] = 5 + distance_slot_bits[s];
    fill();
}

void new_input::set_literal_costs(const unsigned char* lengths)
{
    for (unsigned c = 0; c < 256; ++c) _literal_price[c] = lengths[c] ? lengths[c] : 13;
    for (unsigned l = 0; l < 256; ++l) {
        unsigned slot = length_slot_index[l];
        _length_price[l] = (lengths[257 + slot] ? lengths[257 + slot] : 13) + length_slot_bits[slot];
    }
}

void new_input::set_distance_costs(const unsigned char* lengths)
{
    for (unsigned s = 0; s < 50; ++s) _distance_price[s] = (lengths[s] ? lengths[s] : 8) + distance_slot_bits[s];
}

void new_input::slide()
{
    // Keep a window of history behind the next byte to hand out.
    if (_position <= _window + 1) return;
    unsigned by = _position - _window - 1;
    std::memmove(_buffer.data(), _buffer.data() + by, _end - by);
    std::memmove(_previous.data(), _previous.data() + by, (_end - by) * sizeof(unsigned));
    for (unsigned& h : _head) h = h > by ? h - by : 0;
    for (unsigned i = 0; i < _end - by; ++i) _previous[i] = _previous[i] > by ? _previous[i] - by : 0;
    _position -= by;
    _inserted -= by;
    _end -= by;
    _buffer_offset += by;
}

void new_input::fill()
{
    if (_source_ended || available(_position) >= _lookahead_needed) return;
    if (_buffer.size() - _end < _lookahead_needed) slide();
    std::size_t room = _buffer.size() - _end;
    std::size_t got = _source.read(reinterpret_cast<char*>(_buffer.data() + _end), room);
    if (got < room) _source_ended = true;
    _end += static_cast<unsigned>(got);
}

unsigned new_input::find_matches(unsigned position)
{
    unsigned limit = std::min(_longest, available(position));
    if (limit < 3) return 0;
    const unsigned char* here = _buffer.data() + position;
    // Positions are inserted once, in order, whether a plan looks at them or not.
    while (_inserted <= position) {
        if (available(_inserted) >= 3) {
            unsigned h = hash3(_buffer.data() + _inserted);
            _previous[_inserted] = _head[h];
            _head[h] = _inserted;
        }
        ++_inserted;
    }
    unsigned best = 2;
    unsigned steps = default_cutoff;
    for (unsigned candidate = _previous[position]; candidate != 0 && steps-- > 0; candidate = _previous[candidate]) {
        unsigned distance = position - candidate;
        if (distance > _window) break;
        const unsigned char* there = _buffer.data() + candidate;
        if (there[best] != here[best] || there[0] != here[0] || there[1] != here[1]) continue;
        unsigned len = 0;
        while (len < limit && there[len] == here[len]) ++len;
        if (len <= best) continue;
        for (unsigned l = best + 1; l <= len; ++l) _distances[l] = distance - 1;
        best = len;
        if (len >= _fast_length || len == limit) break;
    }
    return best >= 3 ? best : 0;
}

std::uint32_t new_input::match_price(unsigned length, std::uint32_t distance_minus_1) const
{
    return _length_price[length - 3] + _distance_price[distance_slot(distance_minus_1)];
}

void new_input::plan()
{
    _steps.clear();
    _next_step = 0;
    unsigned start = _position;
    unsigned longest_here = find_matches(start);
    if (longest_here == 0) {
        _steps.push_back({1, 0});
        return;
    }
    unsigned reach = std::min<unsigned>(longest_here, horizon);
    std::vector<std::uint32_t> price(horizon + _longest + 2, infinite_price);
    std::vector<step> way(price.size(), step{0, 0});
    price[0] = 0;
    auto offer_matches = [&](unsigned at, unsigned longest) {
        for (unsigned len = 3; len <= longest; ++len) {
            std::uint32_t p = price[at] + match_price(len, _distances[len]);
            if (p < price[at + len]) price[at + len] = p, way[at + len] = {static_cast<std::uint16_t>(len), _distances[len]};
        }
    };
    auto offer_literal = [&](unsigned at) {
        std::uint32_t p = price[at] + _literal_price[_buffer[start + at]];
        if (p < price[at + 1]) price[at + 1] = p, way[at + 1] = {1, 0};
    };
    offer_literal(0);
    offer_matches(0, longest_here);
    bool long_match_taken = longest_here >= _fast_length;
    for (unsigned at = 1; at < reach && !long_match_taken; ++at) {
        offer_literal(at);
        unsigned longest = find_matches(start + at);
        if (longest == 0) continue;
        offer_matches(at, longest);
        reach = std::min<unsigned>(std::max(reach, at + longest), horizon);
        // A match this long ends the look-ahead: its positions need no search.
        if (longest >= _fast_length) long_match_taken = true, reach = at + longest;
    }
    std::vector<step> backwards;
    for (unsigned at = reach; at > 0; at -= way[at].length) backwards.push_back(way[at]);
    _steps.assign(backwards.rbegin(), backwards.rend());
}

unsigned new_input::longest_match(std::uint32_t& distance, unsigned char& literal)
{
    if (_next_step >= _steps.size()) {
        fill();
        if (available(_position) == 0) return 0;
        plan();
    }
    const step s = _steps[_next_step++];
    if (s.length == 1) {
        literal = _buffer[_position];
    } else {
        distance = s.distance_minus_1;
    }
    _position += s.length;
    return s.length;
}

bool new_input::ended()
{
    if (_next_step < _steps.size()) return false;
    fill();
    return available(_position) == 0;
}

bool new_input::bytes_at(std::uint64_t stream_offset, std::size_t n, unsigned char* out) const
{
    std::uint64_t first = _buffer_offset + 1;
    if (stream_offset < first || stream_offset + n > _buffer_offset + _end) return false;
    if (n) std::memcpy(out, _buffer.data() + (stream_offset - _buffer_offset), n);
    return true;
}

}  // namespace deflate
