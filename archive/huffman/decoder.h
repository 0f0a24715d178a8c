#pragma once
// Canonical Huffman decoder for at most N symbols with codes of up to L bits,
// with a direct table for codes of up to T bits (T = 0: no table).
#include <cstdint>

#include "basic/exception.h"

namespace huffman {

template <unsigned N, unsigned L, unsigned T>
class decoder {
public:
    // lengths[0..count) (0 = unused); symbols from count up to N are unused.
    void construct(const unsigned char* lengths, unsigned count);

    template <class Bits>
    int decode(Bits& in) const
    {
        in._refill(L);
        std::uint32_t v = in.peek_msb_first(L);
        unsigned len;
        if constexpr (T > 0) {
            if (v < _limit[T]) {
                // Short codes: one look-up gives the length and the symbol.
                std::uint32_t entry = _table[v >> (L - T)];
                len = entry & 0x1F;
                if (static_cast<int>(len) > in.available_bits()) throw basic::algorithm_exception("bad Huffman codeword");
                in.consume(static_cast<int>(len));
                return static_cast<int>(entry >> 5);
            } else {
                len = T + 1;
                while (v >= _limit[len]) ++len;
            }
        } else {
            len = 1;
            while (v >= _limit[len]) ++len;
        }
        if (len > L || static_cast<int>(len) > in.available_bits()) throw basic::algorithm_exception("bad Huffman codeword");
        in.consume(static_cast<int>(len));
        std::uint32_t index = ((v - _limit[len - 1]) >> (L - len)) + _offset[len];
        if (index >= _used) throw basic::algorithm_exception("bad Huffman codeword");
        return _symbols[index];
    }

private:
    std::uint32_t _limit[L + 2] = {};
    std::uint32_t _offset[L + 2] = {};
    std::uint16_t _symbols[N] = {};
    unsigned _used = 0;
    std::uint32_t _table[T > 0 ? (1u << T) : 1] = {};  // symbol << 5 | length, for codes of up to T bits
};

}  // namespace huffman
