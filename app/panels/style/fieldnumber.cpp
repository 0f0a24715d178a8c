/*
 * Converts between a field's typed text and a float, keeping no state between calls.
 */
#include "fieldnumber.h"

#include "pf_numbertext.h"

#include <charconv>
#include <optional>
#include <string>

// These fields have always read "0x10" as 16.
bool ReadFieldNumber(const char* text, float& value)
{
    const std::optional<float> read = PF_NumberText::ReadTypedFloat(text, PF_NumberText::Digits::kAlsoHexadecimal);
    if (!read)
        return false;
    value = *read;
    return true;
}

PF_String FieldNumberText(float value)
{
    char text[32];
    // to_chars adds no terminating null, so result.ptr marks the end; 0.25 fills four characters.
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general);
    return PF_String(std::string(text, result.ptr).c_str());
}
