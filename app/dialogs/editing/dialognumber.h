#pragma once
// How the editing dialogs read a number typed in a field.
#include "pf_numbertext.h"

#include <algorithm>
#include <optional>

// The leading number of the text, read in the C locale whatever the user's
// (as "%f" reads it there), held to +-limit; 0 when the text starts with no
// number, which `parsed` then tells.
inline float ReadDialogNumber(const char* text, float limit, bool* parsed = nullptr)
{
    const std::optional<float> value = PF_NumberText::ReadTypedFloat(text);
    if (parsed)
        *parsed = value.has_value();
    return value ? std::clamp(*value, -limit, limit) : 0.0f;
}
