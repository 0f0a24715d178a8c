#pragma once
// Expands "imploded" zip entries (method 6): Shannon-Fano trees stored in the
// entry, a 4 or 8 KiB window, literals coded or raw. Decoding stops at the
// uncompressed size; bad trees and invalid codes end with an error.
#include <cstdint>
#include <memory>
#include <vector>

#include "nio/bit_input.h"

namespace pk {

class implode_input : public nio::filter_input {
public:
    implode_input(nio::input& source, std::uint64_t uncompressed_size, bool literal_tree, bool large_window);

    void begin() override;
    void end() override;
    std::size_t _read(char* buffer, std::size_t n) override;

    struct tree {
        std::uint16_t count[17] = {};  // codes per length
        std::vector<std::uint16_t> symbols;
    };

private:
    static constexpr std::size_t window_size = 8192;
    tree read_tree(unsigned size, const char* failure);
    int decode(const tree& t, const char* failure);
    void refill();
    void emit(unsigned char byte);

    std::uint64_t _remaining;
    bool _literal_tree;
    bool _large_window;
    std::unique_ptr<nio::deflate_bit_input> _bits;
    tree _literals, _lengths, _distances;
    std::vector<unsigned char> _window;
    std::uint64_t _produced = 0;
    std::vector<char> _chunk;
    std::size_t _chunk_read = 0;
};

}  // namespace pk
