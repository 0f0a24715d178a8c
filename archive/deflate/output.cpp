#include "deflate/output.h"

#include "basic/number.h"
#include "basic/tokenizer.h"
#include "deflate/compressor.h"

namespace deflate {

output::output(nio::output& sink, int extent, int level, bool zip)
    : transform_output(sink, std::make_unique<compressor>(nullptr, &sink, extent, level, zip))
{
}

output_settings output_settings_from_spec(const std::string& text)
{
    output_settings settings;
    basic::tokenizer fields(text, ',');
    if (fields.count() > 0 && !fields[0].empty()) settings.extent = static_cast<int>(basic::read(fields[0], 10));
    if (fields.count() > 1 && !fields[1].empty()) settings.level = static_cast<int>(basic::read(fields[1], 10));
    if (fields.count() > 2 && !fields[2].empty()) settings.zip = basic::read(fields[2], 10) != 0;
    return settings;
}

}  // namespace deflate
