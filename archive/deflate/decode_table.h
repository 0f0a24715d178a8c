#pragma once
// One Huffman code of a deflate block as look-up tables indexed by the next
// input bits, first bit lowest: codes of up to the root width resolve in one
// look-up, longer ones through a second table linked from the root. Each entry
// carries what its symbol means to the decoder, so a length or distance needs
// no further table.
#include <cstdint>
#include <vector>

namespace deflate {

class decode_table {
public:
    enum kind : std::uint8_t {
        literal,       // value: the byte
        base,          // value: a length, or a distance - 1, to which the extra bits are added
        end_of_block,
        link,          // value: offset of the second table; extra: its index bits
        unassigned,    // code space no symbol owns
        bad_symbol,    // a symbol the format does not allow
    };
    struct entry {
        std::uint32_t value;
        std::uint8_t length;  // code bits this entry stands for (the whole code, also in a second table)
        std::uint8_t extra;
        std::uint8_t kind;
    };

    explicit decode_table(unsigned root_bits) : _root(root_bits) {}

    // lengths[0..count) (0 = unused), at most 15 bits; meanings[s] is what
    // symbol s stands for (its length field is ignored). Refuses code sets that
    // are too long, over-full, or neither empty, half full nor complete.
    void construct(const unsigned char* lengths, unsigned count, const entry* meanings);

    const entry* entries() const { return _entries.data(); }
    unsigned root_bits() const { return _root; }
    // The entry for the next bits (at least 15 of them, first bit lowest).
    const entry& find(std::uint64_t bits) const
    {
        const entry* e = &_entries[bits & ((1u << _root) - 1)];
        if (e->kind == link) e = &_entries[e->value + ((bits >> _root) & ((1u << e->extra) - 1))];
        return *e;
    }

private:
    unsigned _root;
    std::vector<entry> _entries;
};

}  // namespace deflate
