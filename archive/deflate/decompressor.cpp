#include "deflate/decompressor.h"

#include <cstring>
#include <memory>
#include <vector>

#include "basic/exception.h"
#include "deflate/tables.h"
#include "huffman/decoder.h"
#include "lz/output_window.h"
#include "nio/bit_input.h"

namespace deflate {

namespace {

using bits_in = nio::deflate_bit_input;
using literal_code = huffman::decoder<288, 15, 8>;
using distance_code = huffman::decoder<50, 15, 8>;
using length_code = huffman::decoder<19, 15, 8>;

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

class block_decoder {
public:
    block_decoder(bits_in& in, lz::output_window& window, bool deflate64, bool own_form)
        : _in(in), _window(window), _deflate64(deflate64), _own_form(own_form)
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
        _in.align();
        unsigned len = static_cast<unsigned>(required_bits(_in, 16));
        unsigned nlen = static_cast<unsigned>(required_bits(_in, 16));
        if ((len ^ 0xFFFFu) != nlen) throw basic::algorithm_exception("deflate compressed size mismatch");
        for (unsigned i = 0; i < len; ++i) _window.add_char(static_cast<unsigned char>(_in.read_bits(8)));
        check_not_past_end(_in);
    }

    void use_fixed_codes()
    {
        unsigned char lengths[288 + 32];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        std::memset(lengths + 288, 5, 32);
        _literals.construct(lengths, 288);
        _distances.construct(lengths + 288, 32);
    }

    void read_dynamic_codes()
    {
        unsigned hlit = static_cast<unsigned>(required_bits(_in, 5)) + 257;
        unsigned hdist = static_cast<unsigned>(required_bits(_in, _own_form ? 6 : 5)) + 1;
        unsigned hclen = static_cast<unsigned>(required_bits(_in, 4)) + 4;
        if (hlit > 286) throw basic::algorithm_exception("bad deflate literal count");
        if (hdist > (_own_form ? 50u : 32u)) throw basic::algorithm_exception("bad deflate distance count");
        unsigned char secondary[19] = {};
        for (unsigned i = 0; i < hclen; ++i) secondary[secondary_map[i]] = static_cast<unsigned char>(required_bits(_in, 3));
        _lengths_code.construct(secondary, 19);

        unsigned char lengths[286 + 50] = {};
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
                repeat = 11 + static_cast<unsigned>(required_bits(_in, 7));
            }
            for (; repeat > 0 && n < total; --repeat) lengths[n++] = value;
        }
        _literals.construct(lengths, hlit);
        _distances.construct(lengths + hlit, hdist);
    }

    void decode_data()
    {
        for (;;) {
            int symbol = _literals.decode(_in);
            check_not_past_end(_in);
            if (symbol < 256) {
                _window.add_char(static_cast<unsigned char>(symbol));
                continue;
            }
            if (symbol == 256) return;
            std::size_t length = read_length(symbol);
            std::size_t distance_minus_1 = read_distance();
            _window.copy(distance_minus_1, length);
        }
    }

    std::size_t read_length(int symbol)
    {
        unsigned slot = static_cast<unsigned>(symbol - 257);
        if (slot >= 29) throw basic::algorithm_exception("bad deflate length code");
        if (slot == 28 && _deflate64) return 3 + static_cast<std::size_t>(required_bits(_in, 16));
        std::size_t length = 3 + length_slot_start[slot];
        if (length_slot_bits[slot]) length += static_cast<std::size_t>(required_bits(_in, length_slot_bits[slot]));
        return length;
    }

    std::size_t read_distance()
    {
        unsigned slot = static_cast<unsigned>(_distances.decode(_in));
        check_not_past_end(_in);
        std::size_t d = distance_slot_start[slot];
        unsigned extra = distance_slot_bits[slot];
        if (extra > 16) {
            d += static_cast<std::size_t>(required_bits(_in, 16));
            d += static_cast<std::size_t>(required_bits(_in, static_cast<int>(extra - 16))) << 16;
        } else if (extra) {
            d += static_cast<std::size_t>(required_bits(_in, static_cast<int>(extra)));
        }
        return d;
    }

    bits_in& _in;
    lz::output_window& _window;
    bool _deflate64;
    bool _own_form;
    literal_code _literals;
    distance_code _distances;
    length_code _lengths_code;
};

}  // namespace

decompressor::decompressor(nio::input* source, nio::output* sink, int extent)
    : transform(source, sink), _extent(extent)
{
    if (extent != 0 && (extent < 10 || extent > 25)) throw basic::algorithm_exception("bad deflate extent");
}

void decompressor::_run()
{
    bool own_form = _extent == 0;
    int extent = own_form ? read_extent_byte(*_source) : _extent;
    bool deflate64 = !own_form && extent == 16;
    std::size_t longest = deflate64 ? 65538 : 258;
    lz::output_window window(*_sink, std::size_t(1) << extent, longest);
    bits_in in(*_source);
    in.begin();
    auto decoder = std::make_unique<block_decoder>(in, window, deflate64, own_form);
    while (!decoder->decode_block()) {
    }
    window.write_rest();
    in.end();
}

}  // namespace deflate
