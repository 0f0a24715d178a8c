#pragma once
// How the editing dialogs read a number typed in a field.
#include "pf_numbertext.h"

#include <algorithm>
#include <charconv>
#include <cstring>

// The leading number of the text, read in the C locale whatever the user's
// (as "%f" reads it there), held to +-limit; 0 when the text starts with no
// number, which `parsed` then tells.
inline float ReadDialogNumber(const char* text, float limit, bool* parsed = nullptr)
{
    float value = 0;
    const char* start = text ? text : "";
    while (*start == ' ' || *start == '\t')
        ++start;
    if (*start == '+')
        ++start;
    auto [end, error] = std::from_chars(start, start + std::strlen(start), value);
    if (error == std::errc::result_out_of_range) {
        // As "%f" reads it: too large is infinite, too small is zero.
        value = PF_NumberText::ParseFloat(start, nullptr);
        error = std::errc();
    }
    const bool ok = error == std::errc() && end != start;
    if (parsed)
        *parsed = ok;
    return ok ? std::clamp(value, -limit, limit) : 0.0f;
}
