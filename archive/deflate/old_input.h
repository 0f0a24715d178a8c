#pragma once
// Hash-chain matcher with lazy evaluation, for compression levels 1 to 9.
// All state lives in arrays sized by the window; nothing is allocated while
// compressing.
#include <vector>

#include "deflate/match_input.h"
#include "nio/input.h"

namespace deflate {

class old_input final : public match_input {
public:
    static constexpr unsigned hash_bits = 15;
    static constexpr unsigned hash_size = 1u << hash_bits;
    static constexpr unsigned hash_shift = 5;
    static constexpr unsigned large_distance = 1024;
    static constexpr unsigned min_lookahead = 262;
    static const unsigned level_lazy_match_length[10];
    static const unsigned level_nice_match_length[10];
    static const unsigned level_max_chain_length[10];
    // A pending match at least this long is tested against the newest
    // candidate only; where it equals the lazy limit it never applies.
    static const unsigned level_good_match_length[10];

    old_input(nio::input& source, unsigned window, unsigned longest, int level);

    void init() override;
    unsigned longest_match(std::uint32_t& distance, unsigned char& literal) override;
    bool ended() override;
    // The next symbols into out, up to n; fewer only at the end of the input.
    std::size_t next_symbols(symbol* out, std::size_t n)
    {
        return _narrow ? parse<std::uint16_t>(out, n) : parse<std::uint32_t>(out, n);
    }
    bool bytes_at(std::uint64_t stream_offset, std::size_t n, unsigned char* out) const override;

private:
    // Heads and chain links hold buffer positions, which stay below two
    // windows: 16 bits wide up to 32 KiB windows, so that the tables take
    // half the cache, and 32 bits for larger ones.
    template <class Position>
    struct chains {
        std::vector<Position> head;
        std::vector<Position> link;
    };

    template <class Position>
    chains<Position>& tables();
    template <class Position>
    std::size_t parse(symbol* out, std::size_t n);
    template <class Position>
    void slide();
    void fill_window();

    nio::input& _source;
    unsigned _window;
    unsigned _longest;
    unsigned _lazy_limit;
    unsigned _nice_length;
    unsigned _chain_length;
    unsigned _good_length;
    bool _narrow;
    std::vector<unsigned char> _buffer;  // two windows plus room for comparisons to overrun
    chains<std::uint16_t> _narrow_chains;
    chains<std::uint32_t> _wide_chains;
    unsigned _hash = 0;
    unsigned _start = 0;      // current position in the buffer
    unsigned _lookahead = 0;  // bytes held at and after _start
    unsigned _match_length = 2;
    unsigned _match_start = 0;
    bool _match_available = false;
    bool _source_ended = false;
    std::uint64_t _buffer_offset = 0;  // stream offset of buffer byte 0
};

}  // namespace deflate
