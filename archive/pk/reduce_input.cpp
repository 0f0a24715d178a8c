/*
 * Undoes two layers in one pass: next_byte picks each byte by the follower set of the byte before
 * it, and refill runs those bytes through a small state machine that yields literals and copies.
 * _state lasts between calls, so a sequence may begin in one chunk and end in the next. begin must
 * run first to create the bit reader and load the sets.
 */
#include "pk/reduce_input.h"

#include <algorithm>
#include <cstring>

#include "basic/exception.h"

namespace pk {

namespace {

// Bits needed to tell n followers apart, at least 1.
int follower_bits(unsigned n)
{
    // 5 followers need 3 bits, since 1 << 2 is only 4.
    int bits = 1;
    while ((1u << bits) < n) ++bits;
    return bits;
}

}  // namespace

reduce_input::reduce_input(nio::input& source, int factor, std::uint64_t uncompressed_size)
    : filter_input(source), _factor(factor), _remaining(uncompressed_size)
{
    // refill indexes its mask table and builds its shifts from the factor, so other values must
    // stop here.
    if (factor < 1 || factor > 4) throw basic::format_exception("unsupported zip compression method");
}

void reduce_input::begin()
{
    _bits = std::make_unique<nio::deflate_bit_input>(*_source);
    _bits->begin();
    // The sets are stored from byte 255 down to 0. A 6-bit count is at most 63, which fits the 64
    // places of a row.
    for (int c = 255; c >= 0; --c) {
        unsigned count = static_cast<unsigned>(_bits->read_bits(6));
        _follower_count[c] = static_cast<unsigned char>(count);
        for (unsigned i = 0; i < count; ++i) _followers[c][i] = static_cast<unsigned char>(_bits->read_bits(8));
    }
    // Positions before the first byte read as zeros until the window has filled once.
    _window.assign(window_size, 0);
    _window_position = 0;
    _chunk.clear();
    _chunk_read = 0;
    _ended = false;
}

void reduce_input::end()
{
    _ended = true;
}

unsigned char reduce_input::next_byte()
{
    unsigned count = _follower_count[_last];
    // With an empty set no flag bit is read; the byte follows directly as 8 raw bits.
    if (count == 0 || _bits->read_bits(1) == 1) {
        _last = static_cast<unsigned char>(_bits->read_bits(8));
    } else {
        unsigned index = static_cast<unsigned>(_bits->read_bits(follower_bits(count)));
        // An index beyond the set is damage; the byte stays within the table and the CRC tells.
        _last = _followers[_last][std::min(index, 63u)];
    }
    return _last;
}

void reduce_input::emit(unsigned char byte)
{
    if (_remaining == 0) return;
    _window[_window_position] = byte;
    _window_position = (_window_position + 1) % window_size;
    _chunk.push_back(static_cast<char>(byte));
    --_remaining;
}

void reduce_input::copy(std::uint32_t distance, std::uint32_t length)
{
    std::size_t from = (_window_position + window_size - (distance % window_size)) % window_size;
    for (std::uint32_t i = 0; i < length && _remaining > 0; ++i) {
        // emit writes before from moves on, so a copy may overlap its own output: distance 1
        // repeats the last byte.
        emit(_window[from]);
        from = (from + 1) % window_size;
    }
}

void reduce_input::refill()
{
    static const unsigned length_mask[] = {127, 63, 31, 15};
    // One byte holds the high distance bits above the length bits. With factor 2, 0x85 splits into
    // 2 and 5; a following byte of 10 then gives distance 2 * 256 + 10 + 1 = 523 and length 5 + 3
    // = 8.
    const unsigned mask_l = length_mask[_factor - 1];
    const int shift = 8 - _factor;
    const unsigned distance_mask = (1u << _factor) - 1;
    _chunk.clear();
    _chunk_read = 0;
    while (_remaining > 0 && _chunk.size() < window_size) {
        unsigned char byte = next_byte();
        // Past the end the bits read as zeros: decoding them would only spin
        // up to the recorded size (a tiny file can claim gigabytes).
        if (_bits->overrun()) throw basic::algorithm_exception("reduce data ends before the entry's size");
        switch (_state) {
        case 0:
            // 144 opens a copy; a 0 after it stands for a literal 144.
            if (byte == 144) {
                _state = 1;
            } else {
                emit(byte);
            }
            break;
        case 1:
            if (byte == 0) {
                emit(144);
                _state = 0;
            } else {
                _length_byte = byte;
                _length = byte & mask_l;
                // A length field with all bits set means that one more byte is added to the length
                // before the distance byte comes.
                _state = _length == mask_l ? 2 : 3;
            }
            break;
        case 2:
            _length += byte;
            _state = 3;
            break;
        default:
            copy(((_length_byte >> shift) & distance_mask) * 256 + byte + 1, _length + 3);
            _state = 0;
            break;
        }
    }
}

std::size_t reduce_input::_read(char* buffer, std::size_t n)
{
    std::size_t done = 0;
    // After end, reading stops at once, even with bytes left in the chunk.
    while (done < n && !_ended) {
        if (_chunk_read == _chunk.size()) {
            if (_remaining == 0) break;
            refill();
            if (_chunk.empty()) break;
        }
        std::size_t take = std::min(n - done, _chunk.size() - _chunk_read);
        std::memcpy(buffer + done, _chunk.data() + _chunk_read, take);
        _chunk_read += take, done += take;
    }
    _position += done;
    return done;
}

}  // namespace pk
