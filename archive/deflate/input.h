#pragma once
// Reading this input yields the decompressed bytes of a deflate stream; the
// decompressor runs on a thread of its own behind a 65,536-byte pipe.
#include <string>

#include "nio/transform_input.h"

namespace deflate {

class input : public nio::transform_input {
public:
    input(nio::input& source, int extent);
};

// extent from the first field of a text such as "15" (15 when empty).
int input_extent_from_spec(const std::string& text);

}  // namespace deflate
