#include "pf_floattext.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kWholeTolerance = 0.000001f;

// NaN and infinities never reach a file: they would not read back as numbers.
float Storable(float value)
{
    if (std::isnan(value))
        return 0.0f;
    if (std::isinf(value))
        return 1000000.0f;
    return value;
}

// Doubles beyond the float range become infinities, as the conversion would on
// this hardware, without the undefined behaviour of converting them.
float ToFloat(double value)
{
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Rounds half away from zero. Held in a double so every float magnitude is exact;
// adding 0.0 turns a negative zero into zero.
double Rounded(float value)
{
    const double x = value;
    const double n = x > 0 ? std::trunc(x + 0.5) : -std::trunc(0.5 - x);
    return n + 0.0;
}

bool IsNearlyWhole(float value, double rounded)
{
    return std::fabs(value - static_cast<float>(rounded)) < kWholeTolerance;
}

// to_chars writes as printf does in the C locale, whatever the process locale.
void FormatFixed(double value, int places, char (&text)[PF_FloatText::kMaxLength])
{
    const std::to_chars_result result = std::to_chars(text, text + PF_FloatText::kMaxLength - 1, value,
                                                      std::chars_format::fixed, places);
    *(result.ec == std::errc() ? result.ptr : text) = 0;
}

void StripTrailingZeros(char* text)
{
    if (!std::strchr(text, '.'))
        return;
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '0')
        text[--length] = 0;
}

} // namespace

void PF_FloatText::FormatLegacy(float value, char (&text)[kMaxLength])
{
    const float x = Storable(value);
    const double n = Rounded(x);
    if (IsNearlyWhole(x, n)) {
        FormatFixed(n, 0, text);
        return;
    }
    FormatFixed(x, 6, text);
    StripTrailingZeros(text);
    const size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '.')
        text[length - 1] = 0;
}

void PF_FloatText::FormatJSON(double value, int places, char (&text)[kMaxLength])
{
    const float x = Storable(ToFloat(value));
    const double n = Rounded(x);
    if (IsNearlyWhole(x, n)) {
        FormatFixed(n, 0, text);
        std::strcat(text, ".0");
        return;
    }
    FormatFixed(x, places < 0 ? 0 : (places > 17 ? 17 : places), text);
    StripTrailingZeros(text);
    const size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '.' && length + 1 < kMaxLength) {
        text[length] = '0';
        text[length + 1] = 0;
    }
}
