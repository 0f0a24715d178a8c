#include "pf_floattext.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr float kWholeTolerance = 0.000001f;
// Below this a whole number's text "n.0" holds at most 53 bits of digits.
constexpr double kExactWholeLimit = 562949953421312.0;  // 2^49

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

constexpr long long kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr int kFastPlaces = 6;
// From 2^23 on every float is whole, so only whole numbers reach the general path there.
constexpr double kFastFractionLimit = 8388608.0;
constexpr double kFastWholeLimit = 1e18;

// Writes `digits` decimal digits of `value`, zero-padded on the left.
char* WritePadded(char* out, long long value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

// A float below 2^23 times at most 10^6 needs at most 44 bits, so the scaled value is
// exact in a double and rounding it to a whole number (ties to even, as printf does)
// gives exactly the digits of the fixed form, without the general conversion.
char* FormatFraction(float value, int places, char* out)
{
    const long long scale = kPowersOfTen[places];
    const double scaled = std::nearbyint(static_cast<double>(value) * static_cast<double>(scale));
    const long long units = static_cast<long long>(std::fabs(scaled));
    if (value < 0)
        *out++ = '-';
    out = std::to_chars(out, out + 20, units / scale).ptr;
    if (places == 0)
        return out;
    *out++ = '.';
    return WritePadded(out, units % scale, places);
}

// Writes as printf does in the C locale, whatever the process locale; returns the end
// of the text, which is zero-terminated.
char* FormatFixed(double value, int places, char (&text)[PF_FloatText::kMaxLength])
{
    char* end = text;
    if (places == 0 && std::fabs(value) < kFastWholeLimit && value == std::trunc(value))
        end = std::to_chars(text, text + PF_FloatText::kMaxLength - 1, static_cast<long long>(value)).ptr;
    else if (places <= kFastPlaces && std::fabs(value) < kFastFractionLimit
             && static_cast<double>(static_cast<float>(value)) == value)
        end = FormatFraction(static_cast<float>(value), places, text);
    else {
        const std::to_chars_result result = std::to_chars(text, text + PF_FloatText::kMaxLength - 1, value,
                                                          std::chars_format::fixed, places);
        if (result.ec == std::errc())
            end = result.ptr;
    }
    *end = 0;
    return end;
}

// Drops the zeros after the last nonzero decimal and returns the new end.
char* StripTrailingZeros(char* text, char* end)
{
    if (!std::memchr(text, '.', static_cast<size_t>(end - text)))
        return end;
    while (end > text && end[-1] == '0')
        --end;
    *end = 0;
    return end;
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
    char* end = StripTrailingZeros(text, FormatFixed(x, 6, text));
    if (end > text && end[-1] == '.')
        end[-1] = 0;
}

void PF_FloatText::FormatJSON(double value, int places, char (&text)[kMaxLength])
{
    const float x = Storable(ToFloat(value));
    const double n = Rounded(x);
    if (IsNearlyWhole(x, n)) {
        char* end = FormatFixed(n, 0, text);
        std::memcpy(end, ".0", 3);
        return;
    }
    char* end = StripTrailingZeros(text, FormatFixed(x, places < 0 ? 0 : (places > 17 ? 17 : places), text));
    if (end > text && end[-1] == '.' && end + 1 < text + kMaxLength) {
        end[0] = '0';
        end[1] = 0;
    }
}

void PF_FloatText::FormatShortestJSON(float value, char (&text)[kMaxLength])
{
    // The shorter of the plain and the exponent notation, as printf would write
    // it ("1e-07", "3e+09"); adding 0 turns a negative zero into zero.
    const float x = Storable(value) + 0.0f;
    char* end = std::to_chars(text, text + kMaxLength - 3, x).ptr;
    const std::string_view written(text, static_cast<size_t>(end - text));
    if (written.find_first_of(".e") == std::string_view::npos) {
        *end++ = '.';
        *end++ = '0';
    }
    *end = 0;
}

bool PF_FloatText::JSONValue(double value, double* readBack)
{
    const float x = Storable(ToFloat(value));
    const double n = Rounded(x);
    if (IsNearlyWhole(x, n)) {
        if (std::fabs(n) >= kExactWholeLimit)
            return false;
        *readBack = n;
        return true;
    }
    // Only floats below 2^23 have fractions, so the six-place digits are exact in
    // a double and one correctly rounded division gives what the reader makes of
    // them, with or without their trailing zeros.
    const double units = std::fabs(std::nearbyint(static_cast<double>(x) * static_cast<double>(kPowersOfTen[6])));
    const double magnitude = units / static_cast<double>(kPowersOfTen[6]);
    *readBack = x < 0 ? -magnitude : magnitude;
    return true;
}
