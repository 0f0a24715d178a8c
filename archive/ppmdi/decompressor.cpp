/*
 * Checks the two-byte settings word, then builds a model and a range decoder from it and writes
 * decoded bytes until the end mark. Bad settings are refused before the suballocator is created.
 * An error later in the stream throws after earlier bytes were handed to the output, so the sink
 * may hold partial data.
 */
#include "ppmdi/decompressor.h"

#include "basic/exception.h"
#include "nio/buffered_input.h"
#include "nio/buffered_output.h"
#include "ppmdi/model.h"
#include "ppmdi/suballocator.h"
#include "range/decoder.h"

namespace ppmdi {

namespace {

constexpr std::size_t buffer_size = 4096;

[[noreturn]] void data_error()
{
    throw basic::algorithm_exception("PPMd data error");
}

}  // namespace

void decompressor::_run()
{
    nio::buffered_input in(*_source, buffer_size);
    nio::buffered_output out(*_sink, buffer_size);
    in.begin();
    out.begin();
    const int low = in.read_char();
    const int high = in.read_char();
    if (low < 0 || high < 0) data_error();
    const unsigned word = static_cast<unsigned>(low) | static_cast<unsigned>(high) << 8;
    // Bytes 0x17, 0x03 form 0x317: order 7 + 1 = 8, memory 0x31 + 1 = 50 MiB, method 0.
    const unsigned order = (word & 0x0F) + 1;
    const unsigned memory_mb = ((word >> 4) & 0xFF) + 1;
    const unsigned restoration = word >> 12;
    // Order 1 would continue a model that a fresh decoder does not have.
    if (order < static_cast<unsigned>(model::min_order) || restoration > 2)
        throw basic::algorithm_exception("unsupported PPMd parameters");

    suballocator memory(memory_mb << 20);
    model ppm(memory);
    range::decoder coder(in);
    coder.begin();
    ppm.start(order, restoration);
    for (;;) {
        const int symbol = ppm.decode_symbol(coder);
        if (symbol == model::end_mark) break;
        if (symbol < 0) data_error();
        out.write_char(static_cast<char>(symbol));
    }
    in.end();
    out.end();
}

}  // namespace ppmdi
