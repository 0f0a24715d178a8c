#include "deflate/decode_table.h"

#include <algorithm>

#include "basic/exception.h"

namespace deflate {

namespace {

constexpr unsigned longest_code = 15;

unsigned reversed(unsigned code, unsigned length)
{
    unsigned r = 0;
    for (unsigned i = 0; i < length; ++i, code >>= 1) r = (r << 1) | (code & 1);
    return r;
}

// Checks the code lengths as a canonical code must be: none too long, the
// code space not over-full, and empty, half used (a single code of one bit)
// or exactly full.
void check_lengths(const unsigned* per_length)
{
    const std::uint32_t full = 1u << longest_code;
    std::uint32_t sum = 0;
    for (unsigned j = 1; j <= longest_code; ++j) {
        sum += per_length[j] << (longest_code - j);
        if (sum > full) throw basic::algorithm_exception("invalid Huffman codeword size set");
    }
    if (sum != 0 && sum != full / 2 && sum != full) throw basic::algorithm_exception("incomplete Huffman codeword size set");
}

}  // namespace

void decode_table::construct(const unsigned char* lengths, unsigned count, const entry* meanings)
{
    unsigned per_length[longest_code + 1] = {};
    for (unsigned s = 0; s < count; ++s) {
        if (lengths[s] > longest_code) throw basic::algorithm_exception("Huffman codeword is too long");
        ++per_length[lengths[s]];
    }
    check_lengths(per_length);

    per_length[0] = 0;  // unused symbols own no code
    unsigned next_code[longest_code + 1] = {};
    for (unsigned j = 1, code = 0; j <= longest_code; ++j) {
        code = (code + per_length[j - 1]) << 1;
        next_code[j] = code;
    }

    // Each root entry that begins a longer code links to a second table wide
    // enough for the longest code behind it.
    const unsigned root_size = 1u << _root;
    std::vector<unsigned char> second_bits(root_size, 0);
    unsigned code[longest_code + 1];
    std::copy(next_code, next_code + longest_code + 1, code);
    for (unsigned s = 0; s < count; ++s) {
        unsigned len = lengths[s];
        if (len <= _root) {
            if (len) ++code[len];
            continue;
        }
        unsigned prefix = reversed(code[len]++, len) & (root_size - 1);
        second_bits[prefix] = static_cast<unsigned char>(std::max<unsigned>(second_bits[prefix], len - _root));
    }
    std::size_t size = root_size;
    for (unsigned p = 0; p < root_size; ++p)
        if (second_bits[p]) size += std::size_t(1) << second_bits[p];
    _entries.assign(size, entry{0, 0, 0, unassigned});
    std::size_t offset = root_size;
    for (unsigned p = 0; p < root_size; ++p) {
        if (!second_bits[p]) continue;
        _entries[p] = entry{static_cast<std::uint32_t>(offset), static_cast<std::uint8_t>(_root), second_bits[p], link};
        offset += std::size_t(1) << second_bits[p];
    }

    for (unsigned s = 0; s < count; ++s) {
        unsigned len = lengths[s];
        if (len == 0) continue;
        unsigned r = reversed(next_code[len]++, len);
        entry e = meanings[s];
        e.length = static_cast<std::uint8_t>(len);
        if (len <= _root) {
            for (unsigned i = r; i < root_size; i += 1u << len) _entries[i] = e;
        } else {
            const entry& to = _entries[r & (root_size - 1)];
            unsigned width = to.extra;
            for (unsigned i = r >> _root; i < (1u << width); i += 1u << (len - _root)) _entries[to.value + i] = e;
        }
    }
}

}  // namespace deflate
