/*
 * Rebuilds an entry from literals and copies out of a ring window. begin must run first, as it
 * creates the bit reader and loads the code trees that decode walks. _read drains _chunk and has
 * refill decode more; each emitted byte lowers _remaining, and that count, not an end code, stops
 * decoding.
 */
#include "pk/implode_input.h"

#include <algorithm>
#include <cstring>

#include "basic/exception.h"

namespace pk {

implode_input::implode_input(nio::input& source, std::uint64_t uncompressed_size, bool literal_tree, bool large_window)
    : filter_input(source), _remaining(uncompressed_size), _literal_tree(literal_tree), _large_window(large_window)
{
}

// A tree is stored as a byte count - 1, then bytes of (codes - 1) << 4 | (bit length - 1).
implode_input::tree implode_input::read_tree(unsigned size, const char* failure)
{
    unsigned char lengths[256];
    unsigned filled = 0;
    unsigned bytes = static_cast<unsigned>(_bits->read_bits(8)) + 1;
    for (unsigned i = 0; i < bytes; ++i) {
        unsigned b = static_cast<unsigned>(_bits->read_bits(8));
        unsigned count = (b >> 4) + 1, length = (b & 15) + 1;
        // filled stays at or below size, so the subtraction cannot wrap, and a run that is too
        // long throws before it writes past the table.
        if (count > size - filled) throw basic::algorithm_exception(failure);
        for (unsigned k = 0; k < count; ++k) lengths[filled++] = static_cast<unsigned char>(length);
    }
    if (filled != size) throw basic::algorithm_exception(failure);

    tree t;
    for (unsigned s = 0; s < size; ++s) ++t.count[lengths[s]];
    // Over-subscribed sets cannot be decoded; incomplete ones are accepted.
    // Running out of codes before the longest length and at it are told apart.
    int longest = 16;
    while (longest > 1 && t.count[longest] == 0) --longest;
    // left counts the codes still unused at each length and doubles with every added bit. One code
    // of length 1 and two of length 2 give 2 - 1 = 1, then 2 - 2 = 0, a full set; three codes of
    // length 1 give -1 and throw.
    int left = 1;
    for (int length = 1; length <= longest; ++length) {
        left = left * 2 - t.count[length];
        if (left < 0)
            throw basic::algorithm_exception(length < longest ? "bad input, too many Huffman codewords"
                                                              : "short Huffman codeword set input");
    }
    // Sorts the symbols by code length, then by value, the order in which decode numbers them.
    std::uint16_t offset[18] = {};
    for (int length = 1; length <= 16; ++length) offset[length + 1] = static_cast<std::uint16_t>(offset[length] + t.count[length]);
    t.symbols.assign(size, 0);
    for (unsigned s = 0; s < size; ++s) t.symbols[offset[lengths[s]]++] = static_cast<std::uint16_t>(s);
    return t;
}

// Codes are stored with their bits inverted, first bit most significant.
int implode_input::decode(const tree& t, const char* failure)
{
    // first is the lowest code of this length, and index the place of its symbol in the sorted
    // list.
    int value = 0, first = 0, index = 0;
    for (int length = 1; length <= 16; ++length) {
        value |= _bits->read_bits(1) ^ 1;
        int count = t.count[length];
        if (value < first + count) return t.symbols[static_cast<std::size_t>(index + value - first)];
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    throw basic::algorithm_exception(failure);
}

void implode_input::begin()
{
    _bits = std::make_unique<nio::deflate_bit_input>(*_source);
    _bits->begin();
    // The trees follow each other in the stream, so this order is fixed, and the literal tree is
    // read only where the entry has one.
    if (_literal_tree) _literals = read_tree(256, "bad implode literal tree");
    _lengths = read_tree(64, "bad implode length tree");
    _distances = read_tree(64, "bad implode distance tree");
    // Positions before the first byte read as zeros until the window has filled once.
    _window.assign(window_size, 0);
    _produced = 0;
    _chunk.clear();
    _chunk_read = 0;
}

void implode_input::end()
{
    // Keeps refill from decoding more; bytes already in the chunk can still be read. begin does
    // not restore the count.
    _remaining = 0;
}

void implode_input::emit(unsigned char byte)
{
    if (_remaining == 0) return;
    _window[_produced % window_size] = byte;
    ++_produced;
    --_remaining;
    _chunk.push_back(static_cast<char>(byte));
}

void implode_input::refill()
{
    _chunk.clear();
    _chunk_read = 0;
    const int low_bits = _large_window ? 7 : 6;
    while (_remaining > 0 && _chunk.size() < window_size) {
        if (_bits->read_bits(1)) {
            emit(static_cast<unsigned char>(_literal_tree ? decode(_literals, "bad implode literal code") : _bits->read_bits(8)));
            if (_bits->overrun()) throw basic::algorithm_exception("implode data ends before the entry's size");
            continue;
        }
        // The low bits come before the coded high part, so they are read in a statement of their
        // own. With 6 low bits, low 5 and symbol 2 give a distance of 2 * 64 + 5 + 1 = 134.
        std::uint64_t low = static_cast<std::uint64_t>(_bits->read_bits(low_bits));
        std::uint64_t distance = (static_cast<std::uint64_t>(decode(_distances, "bad implode distance code")) << low_bits) + low + 1;
        int code = decode(_lengths, "bad implode length code");
        // The shortest copy is 3 bytes with a literal tree and 2 without. Symbol 63 adds one more
        // byte, so lengths go up to 63 + 3 + 255 = 321.
        unsigned length = static_cast<unsigned>(code) + (_literal_tree ? 3 : 2);
        if (code == 63) length += static_cast<unsigned>(_bits->read_bits(8));
        if (_bits->overrun()) throw basic::algorithm_exception("implode data ends before the entry's size");
        // A last copy longer than the entry still needs is cut at _remaining.
        for (unsigned i = 0; i < length && _remaining > 0; ++i)
            emit(_window[(_produced + window_size * 2 - distance % window_size) % window_size]);
    }
}

std::size_t implode_input::_read(char* buffer, std::size_t n)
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
