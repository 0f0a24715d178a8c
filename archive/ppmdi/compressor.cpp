/*
 * Writes the settings word, then feeds the source to the model a byte at a time, with the range
 * coder between model and output buffer. The settings are clamped at construction, so the word
 * sent matches those the model starts with. The end mark has to be encoded before the coder is
 * closed, and the coder closed before the output.
 */
#include "ppmdi/compressor.h"

#include <algorithm>

#include "nio/buffered_input.h"
#include "nio/buffered_output.h"
#include "ppmdi/model.h"
#include "ppmdi/suballocator.h"
#include "range/encoder.h"

namespace ppmdi {

namespace {
constexpr std::size_t buffer_size = 4096;
}  // namespace

parameters parameters::normalized(int memory_mb, int order, int restoration)
{
    parameters p;
    p.memory_mb = memory_mb == -1 ? 50 : static_cast<unsigned>(std::clamp(memory_mb, 1, 256));
    p.order = order == -1 ? 8 : static_cast<unsigned>(std::clamp(order, model::min_order, model::max_order));
    p.restoration = static_cast<unsigned>(std::clamp(restoration, 0, 2));
    return p;
}

compressor::compressor(nio::input* source, nio::output* sink, int memory_mb, int order, int restoration)
    : transform(source, sink), _parameters(parameters::normalized(memory_mb, order, restoration))
{
}

void compressor::_run()
{
    nio::buffered_input in(*_source, buffer_size);
    nio::buffered_output out(*_sink, buffer_size);
    in.begin();
    out.begin();
    const unsigned word = _parameters.word();
    // The defaults, 50 MiB, order 8 and method 0, give 7 | 49 << 4 = 0x317, sent as 0x17, 0x03.
    out.write_char(static_cast<char>(word & 0xFF));
    out.write_char(static_cast<char>(word >> 8));

    suballocator memory(_parameters.memory_mb << 20);
    model ppm(memory);
    range::encoder coder(out);
    coder.begin();
    ppm.start(_parameters.order, _parameters.restoration);
    for (int c; (c = in.read_char()) >= 0;) ppm.encode_symbol(coder, c);
    ppm.encode_symbol(coder, model::end_mark);
    coder.end();
    in.end();
    out.end();
}

}  // namespace ppmdi
