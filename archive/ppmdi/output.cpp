/*
 * Hands its base class a compressor that writes directly to the given sink.
 */
#include "ppmdi/output.h"

#include "ppmdi/compressor.h"

namespace ppmdi {

output::output(nio::output& sink, int memory_mb, int order, int restoration)
    : transform_output(sink, std::make_unique<compressor>(nullptr, &sink, memory_mb, order, restoration))
{
}

}  // namespace ppmdi
