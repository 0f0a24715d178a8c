/*
 * Turns a byte source into a deflate stream, block by block. compressor::_run() picks one of two
 * matchers by level, and the matcher's literals and matches collect in block_writer until a block
 * is full or the input ends. block_writer::write() then builds the Huffman codes from the counts
 * and emits the block either stored or with dynamic codes. The code lengths of each block go back
 * to the matcher as symbol costs before the next one starts.
 */
#include "deflate/compressor.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "basic/exception.h"
#include "deflate/new_input.h"
#include "deflate/old_input.h"
#include "deflate/secondary_encoder.h"
#include "deflate/tables.h"
#include "huffman/encoder.h"
#include "nio/bit_output.h"
#include "nio/buffered_input.h"
#include "nio/buffered_output.h"

namespace deflate {

namespace {

// A code and its extra bits, as written: the code's bits first, then the extra bits.
struct coded {
    std::uint32_t bits;
    unsigned char count;
};

class block_writer {
public:
    block_writer(nio::bit_output& out, match_input& matcher, unsigned window, bool own_form)
        : _out(out), _matcher(matcher), _window(window), _own_form(own_form), _entries(compressor::_buffer_size)
    {
        _literals.init(286, length_slot_bits, 257, 15);
        _distances.init(distance_slots, distance_slot_bits, 0, 15);
        begin_block();
    }

    bool full() const { return _used >= compressor::_buffer_size; }
    std::uint64_t bytes() const { return _bytes; }

    // Room for the symbols of the block still to come, filled by a matcher and then taken.
    std::size_t room() const { return compressor::_buffer_size - _used; }
    symbol* free_entries() { return _entries.data() + _used; }

    // Counts the n symbols just placed at free_entries() into the block.
    void take(std::size_t n)
    {
        std::uint64_t bytes = 0;
        for (const symbol* e = free_entries(), *end = e + n; e != end; ++e) {
            // Length 1 marks a literal. Matches are at least 3 long, so length - 3 indexes a
            // 256-entry table: 3 becomes 0 and 258 becomes 255.
            if (e->length == 1) {
                ++_literal_counts[e->literal];
                ++bytes;
            } else {
                ++_literal_counts[257 + length_slot_index[e->length - 3]];
                ++_distance_counts[distance_slot(e->distance_minus_1)];
                bytes += e->length;
            }
        }
        _bytes += bytes;
        _used += n;
    }

    void add(const symbol& s)
    {
        *free_entries() = s;
        // take() reads the entry at free_entries(), so the symbol has to be stored there first.
        take(1);
    }

    void write(bool final)
    {
        for (unsigned c = 0; c < 286; ++c) _literals.count(c, _literal_counts[c]);
        for (unsigned c = 0; c < distance_slots; ++c) _distances.count(c, _distance_counts[c]);
        // Symbol 256 ends every block, so it is counted once before the tree is made; otherwise it
        // could be left without a code.
        _literals.count(256);
        _literals.make_tree();
        _distances.make_tree();
        // Trailing symbols without a code are not sent, down to the format's minimum of 257
        // literal and 1 distance lengths. If 264 is the highest symbol with a code, hlit becomes
        // 265.
        unsigned hlit = 286;
        while (hlit > 257 && _literals.length(hlit - 1) == 0) --hlit;
        unsigned hdist = distance_slots;
        while (hdist > 1 && _distances.length(hdist - 1) == 0) --hdist;
        _secondary.begin();
        _secondary.acquire(_literals.lengths(), hlit);
        _secondary.acquire(_distances.lengths(), hdist);
        _secondary.make_preamble();

        // The 14 bits are the three count fields (5 + 5 + 4); the own form's distance count takes
        // one more. The final bit and block type are left out, as both kinds of block have them.
        std::uint64_t dynamic_cost = _literals.cost() + _distances.cost() + _secondary.cost() + 3 * _secondary.hclen() + 14 +
                                     (_own_form ? 1 : 0);
        // A stored block costs 8 bits a byte plus 32 for its length and complement, so 1000 bytes
        // are stored once the dynamic form needs 8032 bits or more. The bytes must also lie within
        // the window, to be fetched back from the matcher, and fit a 16-bit length.
        bool stored = 8 * _bytes + 32 <= dynamic_cost && _bytes <= _window && _bytes <= compressor::_max_uncompressed_block_size;
        if (stored) {
            _stored_bytes.resize(_bytes);
            // If the matcher cannot supply the bytes, the block falls back to the dynamic form,
            // which needs only the symbols.
            stored = _matcher.bytes_at(_block_start, _bytes, _stored_bytes.data());
        }
        _out.write_bits(final ? 1 : 0, 1);
        if (stored) {
            write_stored();
        } else {
            write_dynamic(hlit, hdist);
        }
        // The lengths are handed over before begin_block() starts the encoders afresh for the next
        // block.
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
        std::fill(std::begin(_literal_counts), std::end(_literal_counts), 0);
        std::fill(std::begin(_distance_counts), std::end(_distance_counts), 0);
        _used = 0;
        _bytes = 0;
    }

    void write_stored()
    {
        _out.write_bits(0, 2);
        _out.align();
        _out.write_bits(static_cast<std::uint32_t>(_bytes), 16);
        _out.write_bits(static_cast<std::uint32_t>(~_bytes & 0xFFFF), 16);
        // The raw bytes go straight to the sink and bypass the bit writer, so the header bits it
        // holds must get there first.
        _out.drain();
        _out.sink()->write(reinterpret_cast<const char*>(_stored_bytes.data()), _stored_bytes.size());
    }

    // The codes of the block are looked up once per block: literals, and each
    // match length's code joined with its extra bits.
    void make_code_tables()
    {
        for (unsigned c = 0; c < 256; ++c) _literal_codes[c] = {_literals.code(c), static_cast<unsigned char>(_literals.length(c))};
        for (unsigned l = 0; l < 256; ++l) {
            unsigned slot = length_slot_index[l];
            unsigned length = _literals.length(257 + slot);
            // The extra bits sit directly above the code, so one write emits both. Length 14 has l
            // = 11 in a slot starting at 10: with a 7-bit code, the extra value 1 is shifted left
            // by 7 and the count is 8.
            _length_codes[l] = {_literals.code(257 + slot) | (static_cast<std::uint32_t>(l - length_slot_start[slot]) << length),
                                static_cast<unsigned char>(length + length_slot_bits[slot])};
        }
        for (unsigned s = 0; s < distance_slots; ++s) _distance_codes[s] = {_distances.code(s), static_cast<unsigned char>(_distances.length(s))};
    }

    void write_dynamic(unsigned hlit, unsigned hdist)
    {
        _out.write_bits(2, 2);
        _out.write_bits(hlit - 257, 5);
        // The own form can use more than 32 distance slots, too many for a 5-bit field.
        _out.write_bits(hdist - 1, _own_form ? 6 : 5);
        _out.write_bits(_secondary.hclen() - 4, 4);
        _secondary.write_preamble(_out);
        _secondary.write(_literals.lengths(), hlit, _out);
        _secondary.write(_distances.lengths(), hdist, _out);
        make_code_tables();
        // The symbols' bits gather in a local register and reach the bit
        // writer 32 at a time.
        std::uint64_t pending = 0;
        unsigned count = 0;
        // Fewer than 32 bits remain between calls, so adding up to 32 cannot overflow the 64-bit
        // register. With 20 bits waiting, 15 more make 35: 32 go out and 3 stay.
        auto put = [&](std::uint32_t bits, unsigned n) {  // n <= 32, bits above n clear
            pending |= static_cast<std::uint64_t>(bits) << count;
            count += n;
            if (count >= 32) {
                _out.write_bits(static_cast<std::uint32_t>(pending), 32);
                pending >>= 32;
                count -= 32;
            }
        };
        for (const symbol* e = _entries.data(), *end = e + _used; e != end; ++e) {
            if (e->length == 1) {
                put(_literal_codes[e->literal].bits, _literal_codes[e->literal].count);
                continue;
            }
            const coded length = _length_codes[e->length - 3];
            put(length.bits, length.count);
            unsigned slot = distance_slot(e->distance_minus_1);
            const coded distance = _distance_codes[slot];
            unsigned extra = distance_slot_bits[slot];
            std::uint32_t value = e->distance_minus_1 - distance_slot_start[slot];
            // Zip distances fit in one call, with at most 15 code bits and 14 extra bits. The own
            // form's largest windows need up to 23 extra bits, and 38 bits exceed what put()
            // takes.
            if (distance.count + extra <= 32) {
                put(distance.bits | value << distance.count, distance.count + extra);
            } else {
                put(distance.bits, distance.count);
                put(value, extra);
            }
        }
        put(_literals.code(256), _literals.length(256));
        if (count) _out.write_bits(static_cast<std::uint32_t>(pending), static_cast<int>(count));
    }

    nio::bit_output& _out;
    match_input& _matcher;
    unsigned _window;
    bool _own_form;
    huffman::encoder _literals;
    huffman::encoder _distances;
    secondary_encoder _secondary;
    std::vector<symbol> _entries;  // the block's symbols, the first _used of them filled
    std::size_t _used = 0;
    std::uint32_t _literal_counts[286];
    std::uint32_t _distance_counts[distance_slots];
    coded _literal_codes[256];
    coded _length_codes[256];
    coded _distance_codes[distance_slots];
    std::vector<unsigned char> _stored_bytes;
    std::uint64_t _bytes = 0;
    std::uint64_t _block_start = 0;
};

// The optimal parser, one symbol at a time. A block that ends with the input
// is the final one, also when it is full at the same time.
void encode_all(new_input& matcher, block_writer& writer, unsigned longest)
{
    for (;;) {
        // Asked before matching, so that an empty input still gets one final block holding just
        // the end symbol.
        bool last = matcher.ended();
        if (!last) {
            symbol s{0, 0, 0};
            s.length = static_cast<std::uint16_t>(matcher.longest_match(s.distance_minus_1, s.literal));
            writer.add(s);
            // Its blocks also end where a stored block could still hold them.
            bool long_enough = writer.bytes() >= compressor::_max_uncompressed_block_size - longest && !matcher.steps_pending();
            // With longest at 258 the limit is 65277 bytes. A block still below it holds at most
            // 65276, and one more match brings it to 65534, within a stored block's 65535. Pending
            // steps of the parser put this end off.
            if (!writer.full() && !long_enough) continue;
            last = matcher.ended();
        }
        writer.write(last);
        if (last) return;
    }
}

// The hash-chain matcher fills each block's symbols straight into the block.
void encode_all(old_input& matcher, block_writer& writer)
{
    for (;;) {
        std::size_t room = writer.room();
        std::size_t got = matcher.next_symbols(writer.free_entries(), room);
        writer.take(got);
        // Fewer symbols than asked for means the input ran out. When it ends exactly as the block
        // fills, got equals room and only ended() tells.
        bool last = got < room || matcher.ended();
        writer.write(last);
        if (last) return;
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
    // The check sees the normalised extent: -1 has become 15 and passes, while 3 has become 10 and
    // is refused.
    if (_zip && _extent != 15 && _extent != 16) throw basic::algorithm_exception("deflate extent is outside zip range");
    unsigned window = 1u << _extent;
    // In deflate64 code 285 carries 16 extra bits instead of meaning 258, so matches stop at 257,
    // which code 284 still expresses.
    unsigned longest = _zip && _extent == 16 ? 257 : 258;
    static const unsigned fast_length[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 96, 128, 160, 192, 256};
    bool optimal = _level >= 10;
    // The matchers ask for up to a window at a time; taking the input in
    // large pieces spares most hand-overs with the thread that writes it.
    nio::buffered_input staged(*_source, 131072);
    staged.begin();
    std::unique_ptr<match_input> matcher;
    if (optimal) {
        matcher = std::make_unique<new_input>(staged, window, fast_length[_level], longest);
    } else {
        matcher = std::make_unique<old_input>(staged, window, longest, _level);
    }
    matcher->init();

    nio::buffered_output buffered(*_sink, 4096);
    buffered.begin();
    nio::bit_output bits(buffered);
    bits.begin();
    // The extent byte comes before any block, because the decoder needs the window size first.
    if (!_zip) bits.write_bits(static_cast<std::uint32_t>(_extent), 8);

    auto writer = std::make_unique<block_writer>(bits, *matcher, window, !_zip);
    if (optimal) {
        // The casts hold because the same flag chose the matcher's type above.
        encode_all(static_cast<new_input&>(*matcher), *writer, longest);
    } else {
        encode_all(static_cast<old_input&>(*matcher), *writer);
    }
    // The last partial byte is filled up before the buffer is flushed, so the end of the stream
    // goes out with it.
    bits.align();
    buffered.flush();
    staged.end();
}

}  // namespace deflate
