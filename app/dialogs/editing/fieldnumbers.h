#pragma once
#include "pf_numbertext.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <optional>
#include <string>

// Reading the number fields of the editing dialogs and panels: the text is
// read as a whole number ("%d") or a decimal ("%f") in the C locale; a value
// that reads is limited to -1000000..1000000. False when the text does not
// start with a number, and the value is then 0.
namespace FieldNumbers {

constexpr double kLimit = 1000000.0;

inline bool ReadInt(const char* text, int* value)
{
    const std::optional<int> read = PF_NumberText::ReadTypedInt(text);
    *value = read ? std::clamp(*read, -1000000, 1000000) : 0;
    return read.has_value();
}

inline bool ReadFloat(const char* text, double* value)
{
    const std::optional<double> read = PF_NumberText::ReadTypedDouble(text);
    *value = read ? std::clamp(*read, -kLimit, kLimit) : 0;
    return read.has_value();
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
