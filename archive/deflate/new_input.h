#pragma once
// Price-optimal parser for compression levels 10 to 15: at each decision it
// looks ahead over a horizon of up to 4,095 positions and takes the cheapest
// path of literals and matches, priced with the code lengths of the block before.
#include <vector>

#include "deflate/match_input.h"
#include "nio/input.h"

namespace deflate {

class new_input final : public match_input {
public:
    static constexpr unsigned horizon = 4095;
    static constexpr unsigned default_cutoff = 256;
    static constexpr std::uint32_t infinite_price = 0x0FFFFFFF;

    new_input(nio::input& source, unsigned window, unsigned fast_length, unsigned longest);

    void init() override;
    unsigned longest_match(std::uint32_t& distance, unsigned char& literal) override;
    bool ended() override;
    bool bytes_at(std::uint64_t stream_offset, std::size_t n, unsigned char* out) const override;
    void set_literal_costs(const unsigned char* lengths) override;
    void set_distance_costs(const unsigned char* lengths) override;
    bool steps_pending() const override { return _next_step < _steps.size(); }

private:
    struct step {
        std::uint16_t length;  // 1 for a literal
        std::uint32_t distance_minus_1;
    };

    void fill();
    void slide();
    unsigned available(unsigned position) const { return _end - position; }
    unsigned find_matches(unsigned position);  // longest length found; nearest distances in _distances
    void plan();
    std::uint32_t match_price(unsigned length, std::uint32_t distance_minus_1) const;

    nio::input& _source;
    unsigned _window;
    unsigned _fast_length;
    unsigned _longest;
    unsigned _lookahead_needed;
    std::vector<unsigned char> _buffer;
    std::vector<unsigned> _head;
    std::vector<unsigned> _previous;
    unsigned _position = 0;  // next byte to hand out
    unsigned _inserted = 0;  // positions up to here are in the hash chains
    unsigned _end = 0;       // end of the data held
    bool _source_ended = false;
    std::uint64_t _buffer_offset = 0;  // stream offset of buffer byte 0
    std::vector<std::uint32_t> _distances;  // by length: distance - 1 of the nearest match
    std::vector<step> _steps;
    std::size_t _next_step = 0;
    std::uint32_t _literal_price[256];
    std::uint32_t _length_price[256];
    std::uint32_t _distance_price[50];
};

}  // namespace deflate
