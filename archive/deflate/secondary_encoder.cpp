#include "deflate/secondary_encoder.h"

#include "deflate/tables.h"

namespace deflate {

namespace {
const unsigned char secondary_extra_bits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
}

secondary_encoder::secondary_encoder()
{
    _code.init(19, secondary_extra_bits, 0, 7);
}

// Calls emit(symbol, extra value) for each code-length symbol of the list.
template <class Emit>
void secondary_encoder::runs(const unsigned char* lengths, unsigned count, Emit emit)
{
    int previous = -1;
    int next = lengths[0];
    unsigned run = 0;
    unsigned max_run = next == 0 ? 138 : 7;
    unsigned min_run = next == 0 ? 3 : 4;
    for (unsigned n = 0; n < count; ++n) {
        int current = next;
        next = n + 1 < count ? lengths[n + 1] : -1;  // the end of the list is a change of length
        if (++run < max_run && current == next) continue;
        if (run < min_run) {
            for (unsigned k = 0; k < run; ++k) emit(current, 0);
        } else if (current != 0) {
            if (current != previous) {
                emit(current, 0);
                --run;
            }
            emit(16, run - 3);
        } else if (run <= 10) {
            emit(17, run - 3);
        } else {
            emit(18, run - 11);
        }
        run = 0;
        previous = current;
        if (next == 0) {
            max_run = 138, min_run = 3;
        } else if (current == next) {
            max_run = 6, min_run = 3;
        } else {
            max_run = 7, min_run = 4;
        }
    }
}

void secondary_encoder::acquire(const unsigned char* lengths, unsigned count)
{
    runs(lengths, count, [this](int symbol, unsigned) { _code.count(static_cast<unsigned>(symbol)); });
}

void secondary_encoder::make_preamble()
{
    _code.make_tree();
    _hclen = 19;
    while (_hclen > 4 && _code.length(secondary_map[_hclen - 1]) == 0) --_hclen;
}

void secondary_encoder::write_preamble(nio::bit_output& out) const
{
    for (unsigned i = 0; i < _hclen; ++i) out.write_bits(_code.length(secondary_map[i]), 3);
}

void secondary_encoder::write(const unsigned char* lengths, unsigned count, nio::bit_output& out) const
{
    runs(lengths, count, [&](int symbol, unsigned extra) {
        out.write_bits(_code.code(static_cast<unsigned>(symbol)), static_cast<int>(_code.length(static_cast<unsigned>(symbol))));
        if (symbol >= 16) out.write_bits(extra, secondary_extra_bits[symbol]);
    });
}

}  // namespace deflate
