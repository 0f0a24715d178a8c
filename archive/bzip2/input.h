#pragma once
// Reading this input yields the decompressed bytes of bzip2 streams; the
// decompressor runs on a thread of its own behind a pipe.
#include "nio/transform_input.h"

namespace bzip2 {

class input : public nio::transform_input {
public:
    explicit input(nio::input& source);
};

}  // namespace bzip2
