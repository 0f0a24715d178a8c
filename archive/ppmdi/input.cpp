/*
 * Hands the base class a decompressor whose sink is null.
 */
#include "ppmdi/input.h"

#include "ppmdi/decompressor.h"

namespace ppmdi {

input::input(nio::input& source) : transform_input(source, std::make_unique<decompressor>(&source, nullptr))
{
}

}  // namespace ppmdi
