#pragma once
#include "pf_numbertext.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

// Reading the number fields of the editing dialogs and panels: the text is
// read as a whole number ("%d") or a decimal ("%f") in the C locale, leading
// blanks skipped; a value that reads is limited to -1000000..1000000. False
// when the text does not start with a number, and the value is then 0.
namespace FieldNumbers {

constexpr double kLimit = 1000000.0;

inline const char* SkipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    return text;
}

inline bool ReadInt(const char* text, int* value)
{
    text = SkipBlanks(text ? text : "");
    if (*text == '+')
        ++text;
    long long read = 0;
    const auto result = std::from_chars(text, text + std::strlen(text), read);
    if (result.ec == std::errc::result_out_of_range) {
        *value = *text == '-' ? -static_cast<int>(kLimit) : static_cast<int>(kLimit);
        return true;
    }
    if (result.ec != std::errc()) {
        *value = 0;
        return false;
    }
    *value = static_cast<int>(std::clamp<long long>(read, -1000000, 1000000));
    return true;
}

inline bool ReadFloat(const char* text, double* value)
{
    text = SkipBlanks(text ? text : "");
    if (*text == '+')
        ++text;
    double read = 0;
    const auto result = std::from_chars(text, text + std::strlen(text), read);
    if (result.ec == std::errc::result_out_of_range) {
        // As "%f" reads it: too large is infinite, too small is zero.
        *value = std::clamp(PF_NumberText::ParseDouble(text, nullptr), -kLimit, kLimit);
        return true;
    }
    if (result.ec != std::errc() || std::isnan(read)) {
        *value = 0;
        return false;
    }
    *value = std::clamp(read, -kLimit, kLimit);
    return true;
}

inline bool ReadInt(PF_TextControl* field, int* value) { return ReadInt(field->Value(), value); }
inline bool ReadFloat(PF_TextControl* field, double* value) { return ReadFloat(field->Value(), value); }

inline int IntOf(PF_TextControl* field)
{
    int value = 0;
    ReadInt(field, &value);
    return value;
}

inline double FloatOf(PF_TextControl* field)
{
    double value = 0;
    ReadFloat(field, &value);
    return value;
}

inline void ShowInt(PF_TextControl* field, int value) { field->SetValue(std::to_string(value).c_str(), true, false); }

}  // namespace FieldNumbers
