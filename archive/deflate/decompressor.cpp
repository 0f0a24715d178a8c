/*
 * Decodes deflate, deflate64 or own-form data through a sliding window into the sink.
 * decompressor::_run() settles the form and window size, then calls block_decoder::decode_block()
 * until the final block is done. A block either copies stored bytes or selects two Huffman codes
 * and decodes symbols with them. While plenty of input is at hand a fast loop works on local
 * copies of the bit state and output position; near the end of the source, symbols are decoded
 * singly through the bit input. The fast loop must hand its local state back before anything else
 * uses the input or window.
 */
#include "deflate/decompressor.h"

#include <cstring>
#include <memory>
#include <vector>

#include "basic/exception.h"
#include "deflate/decode_table.h"
#include "deflate/tables.h"
#include "huffman/decoder.h"
#include "lz/output_window.h"
#include "nio/bit_input.h"

namespace deflate {

namespace {

using bits_in = nio::deflate_bit_input;
using length_code = huffman::decoder<19, 15, 8>;
using entry = decode_table::entry;

// The tables are built with these root widths and decode_fast() masks its look-ups with the same
// constants, so the two must agree. Longer codes take a second look-up.
constexpr unsigned literal_root = 10;
constexpr unsigned distance_root = 8;
constexpr unsigned longest_code = 15;
// The fast loop refills the bit register up to three times per step, 8 bytes at a time.
constexpr std::ptrdiff_t fast_input = 24;
// Output room the fast loop needs for one step: two literals and the longest deflate match.
constexpr std::size_t fast_room = 2 + 258;

int read_extent_byte(nio::input& source)
{
    int extent = source.read_char();
    if (extent < 10 || extent > 25) throw basic::algorithm_exception("bad deflate extent");
    return extent;
}

// The bit input pads the end of its source with zeros; consuming any of them
// means the stream was cut short, which would otherwise decode zeros forever.
void check_not_past_end(const bits_in& in)
{
    if (in.overrun()) throw basic::algorithm_exception("unexpected end of deflate data");
}

int required_bits(bits_in& in, int n)
{
    int v = in.read_bits(n);
    check_not_past_end(in);
    return v;
}

[[noreturn]] void refuse(const entry& e)
{
    if (e.kind == decode_table::bad_symbol) throw basic::algorithm_exception("bad deflate length code");
    throw basic::algorithm_exception("bad Huffman codeword");
}

[[noreturn]] void refuse_distance()
{
    throw basic::algorithm_exception("distance reaches before the start of the data");
}

// Needs n below 64. Zero gives 0, so codes without extra bits need no special case: low_bits(22,
// 3) is 6, low_bits(22, 0) is 0.
std::uint64_t low_bits(std::uint64_t bits, unsigned n)
{
    return bits & ((std::uint64_t(1) << n) - 1);
}

// What each literal and length symbol stands for: deflate64 gives code 285
// 16 extra bits instead of the fixed length 258; 286 and 287 are not allowed.
struct literal_meanings {
    entry e[288];
    explicit literal_meanings(bool deflate64)
    {
        for (unsigned s = 0; s < 256; ++s) e[s] = entry{s, 0, 0, decode_table::literal};
        e[256] = entry{0, 0, 0, decode_table::end_of_block};
        // Symbol 265, for example, is slot 8 with base 11 and one extra bit, so it covers lengths
        // 11 and 12.
        for (unsigned slot = 0; slot < length_slots; ++slot)
            e[257 + slot] = entry{3u + length_slot_start[slot], 0, length_slot_bits[slot], decode_table::base};
        // Replaces the entry the loop above just made, so it has to come after it. Base 3 with 16
        // extra bits reaches 65538, the longest match _run() plans for.
        if (deflate64) e[285] = entry{3, 0, 16, decode_table::base};
        e[286] = e[287] = entry{0, 0, 0, decode_table::bad_symbol};
    }
};

// Values are distances less 1, as the window's copy expects: slot 4 starts at 4 with one extra bit
// and so covers distances 5 and 6.
struct distance_meanings {
    entry e[distance_slots];
    distance_meanings()
    {
        for (unsigned slot = 0; slot < distance_slots; ++slot)
            e[slot] = entry{distance_slot_start[slot], 0, distance_slot_bits[slot], decode_table::base};
    }
};

const entry* literal_meanings_for(bool deflate64)
{
    // Built on first use and not changed afterwards, so decoders can keep plain pointers into the
    // tables.
    static const literal_meanings deflate(false), deflate64_form(true);
    return deflate64 ? deflate64_form.e : deflate.e;
}

const entry* distance_meanings_table()
{
    static const distance_meanings meanings;
    return meanings.e;
}

// The fixed codes are the same for every block: built once and shared by
// every decoder, which only reads them.
struct fixed_codes {
    decode_table literals{literal_root};
    decode_table distances{distance_root};
    explicit fixed_codes(bool deflate64)
    {
        // All 288 literal and 32 distance symbols get a length, even those that no valid data
        // uses, because construct() refuses an incomplete code. Thirty-two 5-bit codes fill the
        // code space exactly; thirty would not.
        unsigned char lengths[288 + 32];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        std::memset(lengths + 288, 5, 32);
        literals.construct(lengths, 288, literal_meanings_for(deflate64));
        distances.construct(lengths + 288, 32, distance_meanings_table());
    }
};

const fixed_codes& fixed_codes_for(bool deflate64)
{
    static const fixed_codes deflate(false), deflate64_form(true);
    return deflate64 ? deflate64_form : deflate;
}

class block_decoder {
public:
    block_decoder(bits_in& in, lz::output_window& window, bool deflate64, bool own_form)
        : _in(in), _window(window), _own_form(own_form), _fixed(fixed_codes_for(deflate64)),
          _literal_meanings(literal_meanings_for(deflate64)), _distance_meanings(distance_meanings_table())
    {
    }

    // Decodes one block; true when it was the final one.
    bool decode_block()
    {
        bool final = required_bits(_in, 1) == 1;
        switch (required_bits(_in, 2)) {
        case 0: copy_stored(); break;
        case 1: use_fixed_codes(), decode_data(); break;
        case 2: read_dynamic_codes(), decode_data(); break;
        default: throw basic::algorithm_exception("bad deflate block type");
        }
        return final;
    }

private:
    void copy_stored()
    {
        // A stored block's length starts on a byte boundary, so the rest of the current byte is
        // dropped.
        _in.align();
        std::size_t len = static_cast<unsigned>(required_bits(_in, 16));
        unsigned nlen = static_cast<unsigned>(required_bits(_in, 16));
        // The second field is the complement of the first: length 5 must come with 0xFFFA.
        if ((len ^ 0xFFFFu) != nlen) throw basic::algorithm_exception("deflate compressed size mismatch");
        _window.make_room(len);
        // The position is taken after make_room(), so that it matches the window as it then
        // stands.
        std::size_t at = _window.position();
        _in.read(reinterpret_cast<char*>(_window.data() + at), len);
        // Checked before the position moves on, so zeros padded in after a short source do not
        // count as output.
        check_not_past_end(_in);
        _window.set_position(at + len);
    }

    void use_fixed_codes()
    {
        _literals = &_fixed.literals;
        _distances = &_fixed.distances;
    }

    void read_dynamic_codes()
    {
        unsigned hlit = static_cast<unsigned>(required_bits(_in, 5)) + 257;
        unsigned hdist = static_cast<unsigned>(required_bits(_in, _own_form ? 6 : 5)) + 1;
        unsigned hclen = static_cast<unsigned>(required_bits(_in, 4)) + 4;
        // Five bits can ask for up to 288 literal lengths and six for 64 distances. These limits
        // refuse symbols the format lacks and keep the total within the lengths array.
        if (hlit > 286) throw basic::algorithm_exception("bad deflate literal count");
        if (hdist > (_own_form ? 50u : 32u)) throw basic::algorithm_exception("bad deflate distance count");
        unsigned char secondary[19] = {};
        // The lengths arrive in the order given by secondary_map; those not sent stay 0, meaning
        // unused.
        for (unsigned i = 0; i < hclen; ++i) secondary[secondary_map[i]] = static_cast<unsigned char>(required_bits(_in, 3));
        _lengths_code.construct(secondary, 19);

        unsigned char lengths[286 + 50] = {};
        // Literal and distance lengths form one sequence, because a repeat may run from the first
        // set into the second. They are split at hlit only when the tables are built.
        unsigned total = hlit + hdist;
        for (unsigned n = 0; n < total;) {
            int symbol = _lengths_code.decode(_in);
            check_not_past_end(_in);
            if (symbol < 16) {
                lengths[n++] = static_cast<unsigned char>(symbol);
                continue;
            }
            unsigned repeat;
            unsigned char value = 0;
            if (symbol == 16) {
                if (n == 0) throw basic::algorithm_exception("deflate length repeat without a previous length");
                value = lengths[n - 1];
                repeat = 3 + static_cast<unsigned>(required_bits(_in, 2));
            } else if (symbol == 17) {
                repeat = 3 + static_cast<unsigned>(required_bits(_in, 3));
            } else {
                // Seven bits give runs of 11 to 138 zeros: an extra value of 20 stands for 31
                // unused symbols.
                repeat = 11 + static_cast<unsigned>(required_bits(_in, 7));
            }
            // A run stops at the end of the sequence: with 4 lengths left, a repeat of 10 fills 4.
            // This also keeps the writes inside the array.
            for (; repeat > 0 && n < total; --repeat) lengths[n++] = value;
        }
        _dynamic_literals.construct(lengths, hlit, _literal_meanings);
        _dynamic_distances.construct(lengths + hlit, hdist, _distance_meanings);
        _literals = &_dynamic_literals;
        _distances = &_dynamic_distances;
    }

    // Runs the fast loop while the input holds enough bytes for it and steps
    // symbol by symbol near the end of the source.
    void decode_data()
    {
        for (;;) {
            _window.make_room(fast_room);
            auto cursor = _in.take_cursor();
            // A successful top-up starts the loop again with more input. When nothing more can be
            // had and fewer than 24 bytes remain, decode_one() takes over.
            if (cursor.end - cursor.next < fast_input && _in.top_up()) continue;
            bool ended = cursor.end - cursor.next >= fast_input ? decode_fast() : decode_one();
            if (ended) return;
        }
    }

    // Decodes symbols with the bit state in locals until the block ends (true),
    // the input runs low or the window needs room (false).
    bool decode_fast()
    {
        auto c = _in.take_cursor();
        // The caller has made sure of at least fast_input bytes and fast_room of output, so
        // neither limit falls before its start.
        const unsigned char* input_end = c.end - fast_input;
        unsigned char* const base = _window.data();
        unsigned char* out = base + _window.position();
        unsigned char* const out_end = base + _window.limit();
        unsigned char* const out_fast_end = out_end - fast_room;
        const std::size_t history = _window.history();
        const entry* const literals = _literals->entries();
        const entry* const distances = _distances->entries();
        const std::uint64_t literal_mask = (1u << literal_root) - 1;
        const std::uint64_t distance_mask = (1u << distance_root) - 1;
        bool ended = false;
        auto next_literal_entry = [&] {
            entry e = literals[c.bits & literal_mask];
            if (e.kind == decode_table::link) e = literals[e.value + low_bits(c.bits >> literal_root, e.extra)];
            return e;
        };
        // Each turn needs its full allowance of input and output up front, so the steps inside can
        // skip bounds checks, except for a match longer than the room left.
        while (c.next <= input_end && out <= out_fast_end) {
            c.refill();
            entry e = next_literal_entry();
            if (e.kind == decode_table::literal) {
                // 56 bits hold three codes: up to three literals per refill.
                c.consume(e.length);
                *out++ = static_cast<unsigned char>(e.value);
                e = next_literal_entry();
                if (e.kind != decode_table::literal) {
                    c.refill();  // room for a length's extra bits; the entry found stays valid
                } else {
                    c.consume(e.length);
                    *out++ = static_cast<unsigned char>(e.value);
                    e = next_literal_entry();
                    if (e.kind == decode_table::literal) {
                        c.consume(e.length);
                        *out++ = static_cast<unsigned char>(e.value);
                        continue;
                    }
                    // Two literals may have used 30 of the 56 bits. The 26 left could not hold a
                    // 15-bit code and deflate64's 16 extra bits.
                    c.refill();
                }
            }
            c.consume(e.length);
            if (e.kind == decode_table::end_of_block) {
                ended = true;
                // Leaves through the common exit, because the bit state and output position must
                // still be handed back.
                break;
            }
            if (e.kind != decode_table::base) refuse(e);
            std::size_t length = e.value + low_bits(c.bits, e.extra);
            c.consume(e.extra);

            // A distance takes up to 15 code bits and, in the own form's largest windows, 23 extra
            // bits. These 38 bits fit one refill but not what a length may leave over.
            c.refill();
            entry d = distances[c.bits & distance_mask];
            if (d.kind == decode_table::link) d = distances[d.value + low_bits(c.bits >> distance_root, d.extra)];
            if (d.kind != decode_table::base) refuse(d);
            c.consume(d.length);
            std::size_t distance_minus_1 = d.value + low_bits(c.bits, d.extra);
            c.consume(d.extra);
            // A distance must stay within the history and within the bytes that lie before out.
            // With 5 bytes there, a value of 4 reaches the first of them and 5 is refused.
            if (distance_minus_1 >= history || distance_minus_1 >= static_cast<std::size_t>(out - base)) refuse_distance();
            if (length > static_cast<std::size_t>(out_end - out)) {
                // Only deflate64's long lengths get here: the window makes room first.
                _in.return_cursor(c);
                // The window copies from its own position, so it must first learn of the bytes
                // written here. Returning afterwards drops the local pointers, which the copy
                // leaves out of date.
                _window.set_position(static_cast<std::size_t>(out - base));
                _window.copy(distance_minus_1, length);
                return false;
            }
            // Source and destination may overlap: distance 1 with length 5 repeats the last byte
            // five times.
            lz::output_window::copy_match(out, out - distance_minus_1 - 1, length);
            out += length;
        }
        _in.return_cursor(c);
        _window.set_position(static_cast<std::size_t>(out - base));
        return ended;
    }

    // One symbol through the padding bit input; true at the end of the block.
    bool decode_one()
    {
        entry e = next_entry(*_literals);
        if (e.kind == decode_table::literal) {
            _window.add_char(static_cast<unsigned char>(e.value));
            return false;
        }
        if (e.kind == decode_table::end_of_block) return true;
        std::size_t length = e.value + extra_bits(e.extra);
        entry d = next_entry(*_distances);
        std::size_t distance_minus_1 = d.value + extra_bits(d.extra);
        _window.copy(distance_minus_1, length);
        return false;
    }

    entry next_entry(const decode_table& table)
    {
        // Fifteen bits are looked at even if the code is shorter, and past the end of the source
        // they are zeros. Only the code's own bits are consumed, so a 7-bit end code in the last 7
        // real bits passes the check below.
        _in._refill(longest_code);
        entry e = table.find(_in.peek_bits(longest_code));
        if (e.kind == decode_table::unassigned || e.kind == decode_table::bad_symbol) refuse(e);
        _in.consume(e.length);
        check_not_past_end(_in);
        return e;
    }

    std::size_t extra_bits(unsigned n) { return n ? static_cast<std::size_t>(required_bits(_in, static_cast<int>(n))) : 0; }

    bits_in& _in;
    lz::output_window& _window;
    bool _own_form;
    const fixed_codes& _fixed;
    const entry* _literal_meanings;
    const entry* _distance_meanings;
    decode_table _dynamic_literals{literal_root};
    decode_table _dynamic_distances{distance_root};
    // Both stay null until use_fixed_codes() or read_dynamic_codes() sets them, so one of these
    // must run before decode_data().
    const decode_table* _literals = nullptr;  // the current block's codes, fixed or dynamic
    const decode_table* _distances = nullptr;
    length_code _lengths_code;
};

}  // namespace

decompressor::decompressor(nio::input* source, nio::output* sink, int extent)
    : transform(source, sink), _extent(extent)
{
    // Extent 0 selects the own form, whose real extent is read from the stream and checked there.
    if (extent != 0 && (extent < 10 || extent > 25)) throw basic::algorithm_exception("bad deflate extent");
}

void decompressor::_run()
{
    bool own_form = _extent == 0;
    // The extent byte is read directly from the source, so this must happen before the bit input
    // starts taking bytes from it.
    int extent = own_form ? read_extent_byte(*_source) : _extent;
    // Only a caller's extent of 16 means deflate64. An own-form stream with extent 16 keeps 258 as
    // the fixed meaning of code 285.
    bool deflate64 = !own_form && extent == 16;
    std::size_t longest = deflate64 ? 65538 : 258;
    lz::output_window window(*_sink, std::size_t(1) << extent, longest);
    bits_in in(*_source);
    in.begin();
    auto decoder = std::make_unique<block_decoder>(in, window, deflate64, own_form);
    while (!decoder->decode_block()) {
    }
    // Decoded bytes may still sit in the window after the final block, and the sink gets them
    // here.
    window.write_rest();
    in.end();
}

}  // namespace deflate
