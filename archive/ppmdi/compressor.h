#pragma once
// Compresses its whole source into one PPMd variant I stream: the properties
// word, the range-coded symbols, the end mark and the coder's last 4 bytes.
#include "nio/transform.h"

namespace ppmdi {

// The first two bytes of every stream, little-endian: order - 1 in bits 0-3,
// memory in MiB - 1 in bits 4-11, the restoration method in bits 12-15.
struct parameters {
    unsigned memory_mb = 50;
    unsigned order = 8;
    unsigned restoration = 0;

    // Out-of-range values are brought into range: memory -1 is 50, below 1 is 1,
    // above 256 is 256; order -1 is 8, else within 2 to 16; restoration within 0 to 2.
    static parameters normalized(int memory_mb, int order, int restoration);
    unsigned word() const { return (order - 1) | (memory_mb - 1) << 4 | restoration << 12; }
};

class compressor : public nio::transform {
public:
    compressor(nio::input* source, nio::output* sink, int memory_mb, int order, int restoration);

protected:
    void _run() override;

private:
    parameters _parameters;
};

}  // namespace ppmdi
