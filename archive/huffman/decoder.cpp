/*
 * Turns a list of code lengths into the tables that decode() searches: a left-aligned upper limit
 * and a first symbol index per length, the symbols sorted by length, and, when T is above zero, a
 * direct table for short codes. Length sets that overfill the code space are refused with an
 * exception.
 */
#include "huffman/decoder.h"

namespace huffman {

template <unsigned N, unsigned L, unsigned T>
void decoder<N, L, T>::construct(const unsigned char* lengths, unsigned count)
{
    unsigned per_length[L + 1] = {};
    for (unsigned s = 0; s < count; ++s) {
        if (lengths[s] > L) throw basic::algorithm_exception("Huffman codeword is too long");
        ++per_length[lengths[s]];
    }
    const std::uint32_t full = 1u << L;
    std::uint32_t sum = 0;
    unsigned shorter = 0;
    _limit[0] = 0;
    _offset[0] = 0;
    for (unsigned j = 1; j <= L; ++j) {
        // Code space is counted in units of one L-bit code: with L = 15, a 3-bit code takes 1 <<
        // 12 = 4096 of the 32768.
        sum += per_length[j] << (L - j);
        if (sum > full) throw basic::algorithm_exception("invalid Huffman codeword size set");
        _limit[j] = sum;
        _offset[j] = shorter;
        shorter += per_length[j];
    }
    if (sum != 0 && sum != full / 2 && sum != full) throw basic::algorithm_exception("incomplete Huffman codeword size set");
    // Code space that no symbol owns makes the length search run past L,
    // which decode() rejects.
    _limit[L] = sum;
    // A peeked value has only L bits, so this sentinel stops the length search at L + 1 at the
    // latest.
    _limit[L + 1] = ~0u;
    _offset[L + 1] = shorter;
    _used = 0;
    for (unsigned j = 1; j <= L; ++j)
        for (unsigned s = 0; s < count; ++s)
            if (lengths[s] == j) _symbols[_used++] = static_cast<std::uint16_t>(s);
    if constexpr (T > 0) {
        // Each code of up to T bits owns the table entries that begin with it.
        for (unsigned j = 1; j <= T; ++j) {
            for (unsigned i = _offset[j]; i < _offset[j] + per_length[j]; ++i) {
                std::uint32_t first = _limit[j - 1] + ((i - _offset[j]) << (L - j));
                std::uint32_t entries = 1u << (T - j);
                for (std::uint32_t k = 0; k < entries; ++k) _table[(first >> (L - T)) + k] = static_cast<std::uint32_t>(_symbols[i]) << 5 | j;
            }
        }
    }
}

template class decoder<258, 20, 0>;
template class decoder<19, 15, 8>;
template class decoder<288, 15, 8>;
template class decoder<50, 15, 8>;

}  // namespace huffman
