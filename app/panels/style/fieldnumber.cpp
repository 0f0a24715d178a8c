#include "fieldnumber.h"

#include "pf_numbertext.h"

#include <charconv>
#include <string>

// Through the C-locale strtof: a number beyond a float's range reads as
// infinite, as "%f" reads it, so the callers' limits still apply to it.
bool ReadFieldNumber(const char* text, float& value)
{
    const char* end = text;
    const float read = PF_NumberText::ParseFloat(text, &end);
    if (!text || end == text)
        return false;
    value = read;
    return true;
}

PF_String FieldNumberText(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::general);
    return PF_String(std::string(text, result.ptr).c_str());
}
