/*
 * Moves bytes from the source through a read-ahead buffer into a 64-bit register, from which bits
 * are taken. Decoders either use the register through the class or borrow it as a cursor and hand
 * it back. begin() empties both stores, and end() returns unused whole bytes, so the source's next
 * user starts right after the bit data.
 */
#include "nio/bit_input.h"

#include <vector>

namespace nio {

namespace {

// Each entry is its index with the eight bits mirrored: 0x06 (00000110) gives 0x60 (01100000).
struct reversal_table {
    unsigned char t[256];
    reversal_table()
    {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int k = 0; k < 8; ++k)
                if (i & (1 << k)) r |= 0x80 >> k;
            t[i] = static_cast<unsigned char>(r);
        }
    }
};

const reversal_table reversal;

}  // namespace

// Mirrors each byte and swaps the outer two. For v = 1 the result is 0x800000; peek_msb_first(3)
// shifts that right by 21 and gets 4, binary 100, with the first bit on top.
template <bool L, bool M, bool S>
std::uint32_t bit_input<L, M, S>::reversed24(std::uint32_t v)
{
    return static_cast<std::uint32_t>(reversal.t[v & 0xFF]) << 16 | static_cast<std::uint32_t>(reversal.t[(v >> 8) & 0xFF]) << 8 |
           reversal.t[(v >> 16) & 0xFF];
}

template <bool L, bool M, bool S>
void bit_input<L, M, S>::begin()
{
    _bits = 0;
    _count = 0;
    _padding = 0;
    _ahead_index = _ahead_fill = 0;
}

// Overwrites the buffer from its start, so it may be called only when every byte there has been
// taken, as _refill does.
template <bool L, bool M, bool S>
int bit_input<L, M, S>::read_ahead()
{
    _ahead_index = 0;
    _ahead_fill = _source->read(reinterpret_cast<char*>(_ahead), ahead_size);
    if (_ahead_fill == 0) return -1;
    return _ahead[_ahead_index++];
}

// Moves the data, so pointers in a cursor taken earlier no longer match: return the cursor first
// and take a new one afterwards. With index 4090 and fill 4096, 6 bytes move to the front and up
// to 4090 are read.
template <bool L, bool M, bool S>
bool bit_input<L, M, S>::top_up()
{
    std::size_t held = _ahead_fill - _ahead_index;
    std::memmove(_ahead, _ahead + _ahead_index, held);
    _ahead_index = 0;
    _ahead_fill = held + _source->read(reinterpret_cast<char*>(_ahead) + held, ahead_size - held);
    return _ahead_fill > held;
}

// The cursor is a copy; the input does not see its progress until return_cursor.
template <bool L, bool M, bool S>
typename bit_input<L, M, S>::cursor bit_input<L, M, S>::take_cursor() const
{
    return cursor{_bits, _count, _ahead + _ahead_index, _ahead + _ahead_fill};
}

template <bool L, bool M, bool S>
void bit_input<L, M, S>::return_cursor(cursor c)
{
    // The cursor's refill may leave copies of coming bits above the valid ones.
    _bits = c.count < 64 ? c.bits & low_mask(c.count) : c.bits;
    _count = c.count;
    _ahead_index = static_cast<std::size_t>(c.next - _ahead);
}

template <bool L, bool M, bool S>
void bit_input<L, M, S>::end()
{
    align();
    std::vector<char> whole;
    while (_count >= 8) {
        if constexpr (L) {
            whole.push_back(static_cast<char>(_bits & 0xFF));
            _bits >>= 8;
        } else {
            whole.push_back(static_cast<char>((_bits >> (_count - 8)) & 0xFF));
        }
        _count -= 8;
    }
    // Padding bytes were never in the source: they are the last ones taken.
    std::size_t real = whole.size() > _padding ? whole.size() - static_cast<std::size_t>(_padding) : 0;
    // With three whole bytes of which one is padding, two are kept.
    whole.resize(real);
    // Register bytes were taken from the buffer earlier, so they must precede its unused rest.
    whole.insert(whole.end(), _ahead + _ahead_index, _ahead + _ahead_fill);
    _source->unread(whole.data(), whole.size());
    _bits = 0;
    _count = 0;
    _padding = 0;
    _ahead_index = _ahead_fill = 0;
}

template <bool L, bool M, bool S>
std::size_t bit_input<L, M, S>::take_register_bytes(char* buffer, std::size_t n)
{
    std::size_t got = 0;
    for (; got < n && _count >= 8; ++got) buffer[got] = static_cast<char>(read_bits(8));
    return got;
}

// Drains the register, then the read-ahead, then reads the source straight into the caller's
// buffer; another order would mix up the bytes.
template <bool L, bool M, bool S>
std::size_t bit_input<L, M, S>::_read(char* buffer, std::size_t n)
{
    std::size_t got = 0;
    if ((_count & 7) != 0) {
        // Bytes that straddle the source's bytes: taken 8 bits at a time.
        for (; got < n; ++got) {
            int v = read_bits(8);
            if (v < 0) break;
            buffer[got] = static_cast<char>(v);
        }
    } else {
        got = take_register_bytes(buffer, n);
        std::size_t ahead = std::min(n - got, _ahead_fill - _ahead_index);
        if (ahead > 0) std::memcpy(buffer + got, _ahead + _ahead_index, ahead);
        _ahead_index += ahead;
        got += ahead;
        if (got < n) got += _source->read(buffer + got, n - got);
        if constexpr (!S) {
            if (got < n) {
                std::memset(buffer + got, 0, n - got);
                // Counted so that overrun() notices the invented zeros.
                _padding += n - got;
                got = n;
            }
        }
    }
    _position += got;
    return got;
}

// A partly used byte counts as unread: 11 bits held make 2 bytes. With the source at 4096 and 3996
// bytes unused, the result is 98.
template <bool L, bool M, bool S>
std::uint64_t bit_input<L, M, S>::_tell() const
{
    std::uint64_t held = _count > 0 ? static_cast<std::uint64_t>(_count + 7) / 8 : 0;
    return _source->tell() - (_ahead_fill - _ahead_index) - held;
}

// The member templates are defined in this .cpp, so another combination of flags needs its own
// line here to link.
template class bit_input<false, false, true>;
template class bit_input<true, true, false>;
template class bit_input<true, true, true>;

}  // namespace nio
