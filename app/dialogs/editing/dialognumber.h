#pragma once
// How the editing dialogs read a number typed in a field.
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
    const auto [end, error] = std::from_chars(start, start + std::strlen(start), value);
    const bool ok = error == std::errc() && end != start;
    if (parsed)
        *parsed = ok;
    return ok ? std::clamp(value, -limit, limit) : 0.0f;
}
