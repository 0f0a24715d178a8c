#pragma once
// Bytes written to this output are compressed into one PPMd stream; the
// compressor runs on a thread of its own behind a pipe. Ending the output
// writes the end mark and waits for the compressor.
#include "nio/transform_output.h"

namespace ppmdi {

class output : public nio::transform_output {
public:
    // Memory in MiB, model order and restoration method, brought into range as
    // ppmdi::parameters::normalized does.
    output(nio::output& sink, int memory_mb, int order, int restoration);
};

}  // namespace ppmdi
