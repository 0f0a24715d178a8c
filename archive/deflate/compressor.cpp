#include "deflate/compressor.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "basic/exception.h"
#include "deflate/new_input.h"
#include "deflate/old_input.h"
#include "deflate/secondary_encoder.h"
#include "deflate/tables.h"
#include "huffman/encoder.h"
#include "nio/bit_output.h"
#include "nio/buffered_output.h"

namespace deflate {

namespace {

struct entry {
    std::uint32_t distance_minus_1;  // 0 for a literal
    std::uint16_t value;             // the literal, or the match length - 3
    bool match;
};

class block_writer {
public:
    block_writer(nio::bit_output& out, match_input& matcher, unsigned window, bool own_form)
        : _out(out), _matcher(matcher), _window(window), _own_form(own_form)
    {
        _literals.init(286, length_slot_bits, 257, 15);
        _distances.init(distance_slots, distance_slot_bits, 0, 15);
        _entries.reserve(compressor::_buffer_size);
        begin_block();
    }

    bool full() const { return _entries.size() >= compressor::_buffer_size; }
    std::uint64_t bytes() const { return _bytes; }

    void add_literal(unsigned char c)
    {
        _entries.push_back({0, c, false});
        _literals.count(c);
        ++_bytes;
    }

    void add_match(unsigned length, std::uint32_t distance_minus_1)
    {
        unsigned l = length - 3;
        _entries.push_back({distance_minus_1, static_cast<std::uint16_t>(l), true});
        _literals.count(257 + length_slot_index[l]);
        _distances.count(distance_slot(distance_minus_1));
        _bytes += length;
    }

    void write(bool final)
    {
        _literals.count(256);
        _literals.make_tree();
        _distances.make_tree();
        unsigned hlit = 286;
        while (hlit > 257 && _literals.length(hlit - 1) == 0) --hlit;
        unsigned hdist = distance_slots;
        while (hdist > 1 && _distances.length(hdist - 1) == 0) --hdist;
        _secondary.begin();
        _secondary.acquire(_literals.lengths(), hlit);
        _secondary.acquire(_distances.lengths(), hdist);
        _secondary.make_preamble();

        std::uint64_t dynamic_cost = _literals.cost() + _distances.cost() + _secondary.cost() + 3 * _secondary.hclen() + 14 +
                                     (_own_form ? 1 : 0);
        bool stored = 8 * _bytes + 32 <= dynamic_cost && _bytes <= _window && _bytes <= compressor::_max_uncompressed_block_size;
        if (stored) {
            _stored_bytes.resize(_bytes);
            stored = _matcher.bytes_at(_block_start, _bytes, _stored_bytes.data());
        }
        _out.write_bits(final ? 1 : 0, 1);
        if (stored) {
            write_stored();
        } else {
            write_dynamic(hlit, hdist);
        }
        _matcher.set_literal_costs(_literals.lengths());
        _matcher.set_distance_costs(_distances.lengths());
        _block_start += _bytes;
        begin_block();
    }

private:
    void begin_block()
    {
        _literals.begin();
        _distances.begin();
        _entries.clear();
        _bytes = 0;
    }

    void write_stored()
    {
        _out.write_bits(0, 2);
        _out.align();
        _out.write_bits(static_cast<std::uint32_t>(_bytes), 16);
        _out.write_bits(static_cast<std::uint32_t>(~_bytes & 0xFFFF), 16);
        _out.drain();
        _out.sink()->write(reinterpret_cast<const char*>(_stored_bytes.data()), _stored_bytes.size());
    }

    void write_dynamic(unsigned hlit, unsigned hdist)
    {
        _out.write_bits(2, 2);
        _out.write_bits(hlit - 257, 5);
        _out.write_bits(hdist - 1, _own_form ? 6 : 5);
        _out.write_bits(_secondary.hclen() - 4, 4);
        _secondary.write_preamble(_out);
        _secondary.write(_literals.lengths(), hlit, _out);
        _secondary.write(_distances.lengths(), hdist, _out);
        for (const entry& e : _entries) {
            if (!e.match) {
                _out.write_bits(_literals.code(e.value), static_cast<int>(_literals.length(e.value)));
                continue;
            }
            unsigned slot = length_slot_index[e.value];
            _out.write_bits(_literals.code(257 + slot), static_cast<int>(_literals.length(257 + slot)));
            if (length_slot_bits[slot]) _out.write_bits(e.value - length_slot_start[slot], length_slot_bits[slot]);
            unsigned dslot = distance_slot(e.distance_minus_1);
            _out.write_bits(_distances.code(dslot), static_cast<int>(_distances.length(dslot)));
            if (distance_slot_bits[dslot]) _out.write_bits(e.distance_minus_1 - distance_slot_start[dslot], distance_slot_bits[dslot]);
        }
        _out.write_bits(_literals.code(256), static_cast<int>(_literals.length(256)));
    }

    nio::bit_output& _out;
    match_input& _matcher;
    unsigned _window;
    bool _own_form;
    huffman::encoder _literals;
    huffman::encoder _distances;
    secondary_encoder _secondary;
    std::vector<entry> _entries;
    std::vector<unsigned char> _stored_bytes;
    std::uint64_t _bytes = 0;
    std::uint64_t _block_start = 0;
};

// Called with the matcher's own class, so the per-symbol call is a direct one.
template <class Matcher>
void encode_all(Matcher& matcher, block_writer& writer, bool optimal, unsigned longest)
{
    for (;;) {
        std::uint32_t distance = 0;
        unsigned char literal = 0;
        unsigned length = matcher.longest_match(distance, literal);
        if (length == 0) {
            writer.write(true);
            return;
        }
        if (length == 1) {
            writer.add_literal(literal);
        } else {
            writer.add_match(length, distance);
        }
        // The optimal parser's blocks also end where a stored block could still hold them.
        bool long_enough = optimal && writer.bytes() >= compressor::_max_uncompressed_block_size - longest && !matcher.steps_pending();
        if (writer.full() || long_enough) writer.write(false);
    }
}

int normalised_extent(int extent)
{
    if (extent == -1) return 15;
    return std::clamp(extent, 10, 25);
}

int normalised_level(int level)
{
    if (level == -1) return 6;
    if (level <= 0) return 1;
    return std::min(level, 15);
}

}  // namespace

compressor::compressor(nio::input* source, nio::output* sink, int extent, int level, bool zip)
    : transform(source, sink), _extent(normalised_extent(extent)), _level(normalised_level(level)), _zip(zip)
{
}

void compressor::_run()
{
    if (_zip && _extent != 15 && _extent != 16) throw basic::algorithm_exception("deflate extent is outside zip range");
    unsigned window = 1u << _extent;
    unsigned longest = _zip && _extent == 16 ? 257 : 258;
    static const unsigned fast_length[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 96, 128, 160, 192, 256};
    bool optimal = _level >= 10;
    std::unique_ptr<match_input> matcher;
    if (optimal) {
        matcher = std::make_unique<new_input>(*_source, window, fast_length[_level], longest);
    } else {
        matcher = std::make_unique<old_input>(*_source, window, longest, _level);
    }
    matcher->init();

    nio::buffered_output buffered(*_sink, 4096);
    buffered.begin();
    nio::bit_output bits(buffered);
    bits.begin();
    if (!_zip) bits.write_bits(static_cast<std::uint32_t>(_extent), 8);

    auto writer = std::make_unique<block_writer>(bits, *matcher, window, !_zip);
    if (optimal) {
        encode_all(static_cast<new_input&>(*matcher), *writer, true, longest);
    } else {
        encode_all(static_cast<old_input&>(*matcher), *writer, false, longest);
    }
    bits.align();
    buffered.flush();
}

}  // namespace deflate
