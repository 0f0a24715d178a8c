#pragma once
// Reading this input yields the bytes of one PPMd stream decompressed; the
// decompressor runs on a thread of its own behind a pipe.
#include "nio/transform_input.h"

namespace ppmdi {

class input : public nio::transform_input {
public:
    explicit input(nio::input& source);
};

}  // namespace ppmdi
