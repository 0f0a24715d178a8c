#include "deflate/interfaces.h"

#include "deflate/input.h"
#include "deflate/output.h"

namespace deflate {

const char* const std_input_spec = "15";
const char* const std_output_spec = "15,6,0";

std::unique_ptr<nio::input> input_interface(nio::input& source, const std::string& text)
{
    return std::make_unique<input>(source, input_extent_from_spec(text));
}

std::unique_ptr<nio::output> output_interface(nio::output& sink, const std::string& text)
{
    output_settings settings = output_settings_from_spec(text);
    return std::make_unique<output>(sink, settings.extent, settings.level, settings.zip);
}

}  // namespace deflate
