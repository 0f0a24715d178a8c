#pragma once
// Decodes the implode format of the data compression library (zip method 10):
// fixed Shannon-Fano codes for literals, lengths and distances over a 1, 2 or
// 4 KiB dictionary. Damage ends with an error: a distance before the first
// byte, data ending before the end code, or output beyond the entry's size.
#include <cstdint>
#include <memory>
#include <vector>

#include "nio/bit_input.h"

namespace pk {

class dcl_input : public nio::filter_input {
public:
    dcl_input(nio::input& source, std::uint64_t size_limit);

    void begin() override;
    void end() override;
    std::size_t _read(char* buffer, std::size_t n) override;

    struct code {
        std::uint16_t count[14] = {};  // codes per length
        std::uint16_t symbol[256] = {};
    };

private:
    using bits = nio::bit_input<true, true, true>;
    unsigned take(int n);
    int decode(const code& c);
    void refill();
    void emit(unsigned char byte);

    std::uint64_t _size_limit;
    std::uint64_t _produced = 0;
    std::unique_ptr<bits> _bits;
    bool _coded_literals = false;
    int _dictionary_bits = 6;
    std::vector<unsigned char> _window;
    std::vector<char> _chunk;
    std::size_t _chunk_read = 0;
    bool _stream_ended = false;
};

}  // namespace pk
