#include "pf_floattext.h"

#include "pf_numbertext.h"

#include <cmath>
#include <cstring>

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
        PF_NumberText::Format(text, kMaxLength, "%.0f", n);
        return;
    }
    PF_NumberText::Format(text, kMaxLength, "%f", static_cast<double>(x));
    StripTrailingZeros(text);
    const size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '.')
        text[length - 1] = 0;
}

void PF_FloatText::FormatJSON(double value, int places, char (&text)[kMaxLength])
{
    const float x = Storable(static_cast<float>(value));
    const double n = Rounded(x);
    if (IsNearlyWhole(x, n)) {
        PF_NumberText::Format(text, kMaxLength, "%.0f.0", n);
        return;
    }
    PF_NumberText::Format(text, kMaxLength, "%.*f", places < 0 ? 0 : (places > 17 ? 17 : places), static_cast<double>(x));
    StripTrailingZeros(text);
    const size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '.' && length + 1 < kMaxLength) {
        text[length] = '0';
        text[length + 1] = 0;
    }
}
