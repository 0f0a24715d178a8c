#pragma once
// The deflate streams configured from parameter texts: "extent" for reading
// (0: the own stream form, which names its extent in its first byte) and
// "extent,level,zip" for writing (15, 6 and 0 for empty or missing fields).
#include <memory>
#include <string>

#include "nio/input.h"
#include "nio/output.h"

namespace deflate {

extern const char* const std_input_spec;   // "15"
extern const char* const std_output_spec;  // "15,6,0"

std::unique_ptr<nio::input> input_interface(nio::input& source, const std::string& text);
std::unique_ptr<nio::output> output_interface(nio::output& sink, const std::string& text);

}  // namespace deflate
