/*
 * Hands transform_input a decompressor that reads the source and starts without a sink.
 */
#include "bzip2/input.h"

#include "bzip2/decompressor.h"

namespace bzip2 {

input::input(nio::input& source) : transform_input(source, std::make_unique<decompressor>(&source, nullptr))
{
}

}  // namespace bzip2
