#pragma once
// Bytes written to this output are deflate-compressed into the sink; the
// compressor runs on a thread of its own behind a 65,536-byte pipe.
#include <string>

#include "nio/transform_output.h"

namespace deflate {

class output : public nio::transform_output {
public:
    output(nio::output& sink, int extent, int level, bool zip);
};

struct output_settings {
    int extent = 15;
    int level = 6;
    bool zip = false;
};

// "extent,level,zip" with 15, 6 and 0 for empty or missing fields.
output_settings output_settings_from_spec(const std::string& text);

}  // namespace deflate
