#pragma once
// Expands zip entries "shrunk" (method 1): LZW with codes of 9 to 13 bits and
// partial clearing. Damage ends with an error: a code width beyond 13 bits,
// a loop in the code tree, a code without a string, or input that ends early.
#include <cstdint>
#include <memory>
#include <vector>

#include "nio/bit_input.h"

namespace pk {

class shrink_input : public nio::filter_input {
public:
    shrink_input(nio::input& source, std::uint64_t uncompressed_size);

    void begin() override;
    void end() override;
    std::size_t _read(char* buffer, std::size_t n) override;

private:
    static constexpr int code_count = 8192;
    using bits = nio::bit_input<true, true, true>;
    int take(int width);
    void refill();
    void decode_code(int code);
    void partial_clear();
    void emit(unsigned char byte);

    std::uint64_t _remaining;
    std::unique_ptr<bits> _bits;
    std::vector<std::int16_t> _parent;
    std::vector<unsigned char> _final;
    std::vector<unsigned char> _stack;
    int _width = 9;
    int _next_free = 257;
    int _previous = -1;
    unsigned char _previous_first = 0;
    std::vector<char> _chunk;
    std::size_t _chunk_read = 0;
};

}  // namespace pk
