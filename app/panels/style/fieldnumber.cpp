#include "fieldnumber.h"

#include <charconv>
#include <cstring>
#include <string>

bool ReadFieldNumber(const char* text, float& value)
{
    if (!text)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text == '+')
        ++text;
    float read = 0.0f;
    const auto result = std::from_chars(text, text + std::strlen(text), read);
    if (result.ec != std::errc() || result.ptr == text)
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
