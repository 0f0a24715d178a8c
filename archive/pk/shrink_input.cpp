/*
 * Expands LZW codes, keeping each string as a last byte and a link to the code of the string
 * before it. begin sets up the table and emits the first code; refill then reads codes, and
 * decode_code writes out each string and adds a table entry. Each entry builds on _previous, so
 * codes must be decoded in stream order.
 */
#include "pk/shrink_input.h"

#include <algorithm>
#include <cstring>

#include "basic/exception.h"

namespace pk {

namespace {

constexpr std::size_t chunk_size = 4096;
constexpr int control_code = 256;

[[noreturn]] void data_error()
{
    throw basic::algorithm_exception("bad shrink data");
}

}  // namespace

shrink_input::shrink_input(nio::input& source, std::uint64_t uncompressed_size) : filter_input(source), _remaining(uncompressed_size)
{
}

void shrink_input::begin()
{
    _bits = std::make_unique<bits>(*_source);
    _bits->begin();
    // A parent of -1 marks a free code. Single bytes get 0 just to count as defined; the walk in
    // decode_code stops before following it.
    _parent.assign(code_count, -1);
    _final.assign(code_count, 0);
    for (int c = 0; c < 256; ++c) _parent[c] = 0, _final[c] = static_cast<unsigned char>(c);
    _width = 9;
    _next_free = 257;
    _chunk.clear();
    _chunk_read = 0;
    _previous = -1;
    if (_remaining == 0) return;
    int first = _bits->read_bits(9);
    if (first < 0) throw basic::algorithm_exception("end of channel reading the first shrink code");
    // The first code must be a plain byte, as there is no earlier string to build on.
    if (first > 255) data_error();
    emit(static_cast<unsigned char>(first));
    _previous = first;
    _previous_first = static_cast<unsigned char>(first);
}

void shrink_input::end()
{
    if (_bits) _bits->end();
    _remaining = 0;
}

int shrink_input::take(int width)
{
    int v = _bits->read_bits(width);
    if (v < 0) throw basic::algorithm_exception("shrink data ends before the entry's size");
    return v;
}

void shrink_input::emit(unsigned char byte)
{
    // The last string may run past the entry's size; its surplus bytes are dropped.
    if (_remaining == 0) return;
    _chunk.push_back(static_cast<char>(byte));
    --_remaining;
}

// Codes that are parents of other codes stay; every other code above 256 is freed.
void shrink_input::partial_clear()
{
    // All parents are marked before any code is freed, so a code whose only child goes in this
    // pass still stays until a later one.
    std::vector<bool> is_parent(code_count, false);
    for (int c = 257; c < code_count; ++c)
        if (_parent[c] > 256) is_parent[static_cast<std::size_t>(_parent[c])] = true;
    for (int c = 257; c < code_count; ++c)
        if (!is_parent[static_cast<std::size_t>(c)]) _parent[c] = -1;
    _next_free = 257;
    while (_next_free < code_count && _parent[_next_free] != -1) ++_next_free;
}

void shrink_input::decode_code(int code)
{
    _stack.clear();
    int current = code;
    // If 97 was the last code and 257 is still free, code 257 gives the bytes 97, 97, and the
    // entry added below then defines it that way.
    if (_parent[code] == -1) {
        // A code not yet defined stands for the previous string and its own first byte.
        _stack.push_back(_previous_first);
        current = _previous;
    }
    while (current > 256) {
        if (_stack.size() >= code_count || _parent[current] < 0) data_error();  // a loop or a freed link
        _stack.push_back(_final[current]);
        current = _parent[current];
    }
    if (current == control_code) data_error();
    unsigned char first = static_cast<unsigned char>(current);
    _stack.push_back(first);
    // The walk collects bytes from last to first, so they are emitted in reverse.
    for (std::size_t i = _stack.size(); i-- > 0;) emit(_stack[i]);

    // The new entry is the previous string plus the first byte of this one. Once the table is
    // full, decoding goes on without adding.
    if (_next_free < code_count) {
        _parent[_next_free] = static_cast<std::int16_t>(_previous);
        _final[_next_free] = first;
        ++_next_free;
        while (_next_free < code_count && _parent[_next_free] != -1) ++_next_free;
    }
    _previous = code;
    _previous_first = first;
}

void shrink_input::refill()
{
    _chunk.clear();
    _chunk_read = 0;
    while (_remaining > 0 && _chunk.size() < chunk_size) {
        int code = take(_width);
        if (code != control_code) {
            decode_code(code);
            continue;
        }
        // The action is read at the current width: 1 widens the codes after it by one bit, 2 frees
        // codes, and other values change nothing.
        int action = take(_width);
        if (action == 1) {
            if (++_width > 13) throw basic::algorithm_exception("shrink code width beyond 13 bits");
        } else if (action == 2) {
            partial_clear();
        }
    }
}

std::size_t shrink_input::_read(char* buffer, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        if (_chunk_read == _chunk.size()) {
            if (_remaining == 0) break;
            refill();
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
