#pragma once
// Builds length-limited canonical Huffman codes from symbol frequencies, with
// codes stored bit-reversed for least-significant-bit-first writers.
#include <cstdint>
#include <vector>

namespace huffman {

class encoder {
public:
    // extra_bits[s - extra_base] are the extra bits of symbols from extra_base on (may be null).
    void init(unsigned symbols, const unsigned char* extra_bits, unsigned extra_base, unsigned longest);
    void begin();  // zero all frequencies
    void count(unsigned symbol, std::uint32_t times = 1) { _frequency[symbol] += times; }
    void make_tree();

    unsigned length(unsigned symbol) const { return _length[symbol]; }
    std::uint32_t code(unsigned symbol) const { return _code[symbol]; }
    std::uint32_t frequency(unsigned symbol) const { return _frequency[symbol]; }
    const unsigned char* lengths() const { return _length.data(); }
    std::uint64_t cost() const { return _cost; }  // bits of the counted symbols, extra bits included
    unsigned symbols() const { return _symbols; }

private:
    void assign_lengths();
    void limit_lengths(const std::vector<unsigned>& used, std::vector<unsigned>& lengths_of);
    void assign_codes();

    unsigned _symbols = 0;
    unsigned _longest = 15;
    unsigned _extra_base = 0;
    const unsigned char* _extra_bits = nullptr;
    std::vector<std::uint32_t> _frequency;
    std::vector<unsigned char> _length;
    std::vector<std::uint32_t> _code;
    std::uint64_t _cost = 0;
};

}  // namespace huffman
