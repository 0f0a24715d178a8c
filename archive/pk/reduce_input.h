#pragma once
// Expands zip entries "reduced" with compression factors 1 to 4: a
// probabilistic byte stage over follower sets, then a run-length and copy
// expander over a 16 KiB window. Decoding stops at the uncompressed size
// whatever the compressed bits hold, and with an error where the bits end
// before it; the entry's CRC reports other damage.
#include <cstdint>
#include <memory>
#include <vector>

#include "nio/bit_input.h"

namespace pk {

class reduce_input : public nio::filter_input {
public:
    reduce_input(nio::input& source, int factor, std::uint64_t uncompressed_size);

    void begin() override;
    void end() override;
    std::size_t _read(char* buffer, std::size_t n) override;

private:
    static constexpr std::size_t window_size = 16384;
    unsigned char next_byte();
    void refill();
    void emit(unsigned char byte);
    void copy(std::uint32_t distance, std::uint32_t length);

    int _factor;
    std::uint64_t _remaining;
    std::unique_ptr<nio::deflate_bit_input> _bits;
    unsigned char _follower_count[256] = {};
    unsigned char _followers[256][64] = {};
    unsigned char _last = 0;
    int _state = 0;
    unsigned _length_byte = 0;
    std::uint32_t _length = 0;
    std::vector<unsigned char> _window;
    std::size_t _window_position = 0;
    std::vector<char> _chunk;
    std::size_t _chunk_read = 0;
    bool _ended = false;
};

}  // namespace pk
