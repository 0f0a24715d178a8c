#include "deflate/input.h"

#include "basic/number.h"
#include "basic/tokenizer.h"
#include "deflate/decompressor.h"

namespace deflate {

input::input(nio::input& source, int extent)
    : transform_input(source, std::make_unique<decompressor>(&source, nullptr, extent))
{
}

int input_extent_from_spec(const std::string& text)
{
    basic::tokenizer fields(text, ',');
    if (fields.count() == 0 || fields[0].empty()) return 15;
    return static_cast<int>(basic::read(fields[0], 10));
}

}  // namespace deflate
