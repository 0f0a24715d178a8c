#include "nio/bit_input.h"

#include <vector>

namespace nio {

namespace {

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

}  // namespace

template <bool L, bool M, bool S>
std::uint32_t bit_input<L, M, S>::reversed(std::uint32_t byte)
{
    static const reversal_table table;
    return table.t[byte & 0xFF];
}

template <bool L, bool M, bool S>
void bit_input<L, M, S>::begin()
{
    _bits = _mirror = 0;
    _count = 0;
    _padding = 0;
    _ahead_index = _ahead_fill = 0;
}

template <bool L, bool M, bool S>
int bit_input<L, M, S>::read_ahead()
{
    _ahead_index = 0;
    _ahead_fill = _source->read(reinterpret_cast<char*>(_ahead), ahead_size);
    if (_ahead_fill == 0) return -1;
    return _ahead[_ahead_index++];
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
    whole.resize(real);
    whole.insert(whole.end(), _ahead + _ahead_index, _ahead + _ahead_fill);
    _source->unread(whole.data(), whole.size());
    _bits = _mirror = 0;
    _count = 0;
    _padding = 0;
    _ahead_index = _ahead_fill = 0;
}

template <bool L, bool M, bool S>
std::size_t bit_input<L, M, S>::_read(char* buffer, std::size_t n)
{
    std::size_t got = 0;
    for (; got < n; ++got) {
        int v = read_bits(8);
        if (v < 0) break;
        buffer[got] = static_cast<char>(v);
    }
    _position += got;
    return got;
}

template <bool L, bool M, bool S>
std::uint64_t bit_input<L, M, S>::_tell() const
{
    std::uint64_t held = _count > 0 ? static_cast<std::uint64_t>(_count + 7) / 8 : 0;
    return _source->tell() - (_ahead_fill - _ahead_index) - held;
}

template class bit_input<false, false, true>;
template class bit_input<true, true, false>;
template class bit_input<true, true, true>;

}  // namespace nio
