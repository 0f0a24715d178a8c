#pragma once
#include <cstdarg>
#include <cstddef>
#include <optional>

// Numbers as text in the C locale, whatever the process locale. Files, messages
// and strings format and parse their numbers only through this class, so a user
// locale with a decimal comma never leaks into stored text.
class PF_NumberText {
public:
    // printf-family formatting into a buffer of `size` bytes (always terminated when
    // size > 0); returns the length the complete text needs, or -1 on an encoding error.
    static int Format(char* buffer, size_t size, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    static int FormatV(char* buffer, size_t size, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

    // strtod-family parsing: leading white space is skipped. `end` (when given)
    // receives the position after the number, or `text` itself when none was read
    // (the result is then 0). A null text reads nothing.
    static double ParseDouble(const char* text, const char** end);
    static float ParseFloat(const char* text, const char** end);
    // Up to `count` floats one after another, as sscanf with "%f %f ..." reads
    // them; returns how many were read. The values not read are left alone.
    static int ParseFloats(const char* text, float* values, int count);

    // Decimal integers read as scanf's "%d" and "%lld" read them (white space,
    // optional sign, digits), except that values out of range saturate.
    static int ParseInt(const char* text, const char** end);
    static long long ParseLongLong(const char* text, const char** end);

    // A number a user typed, or a preference a user may edit, read as "%f" reads
    // it in the C locale: leading blanks, one sign, the number, the rest ignored.
    // Too large (or "inf") is infinite and too small is 0, for the caller to hold
    // to its range. Empty when the text starts with no number or with "nan", so
    // NaN never reaches a value. "0x10" reads as 16 only where kAlsoHexadecimal
    // is asked for, as its leading 0 otherwise.
    enum class Digits { kDecimal, kAlsoHexadecimal };
    static std::optional<double> ReadTypedDouble(const char* text, Digits digits = Digits::kDecimal);
    static std::optional<float> ReadTypedFloat(const char* text, Digits digits = Digits::kDecimal);
    // A whole number a user typed or may edit, as "%d" reads it; beyond an int
    // saturates. Empty when the text starts with no number.
    static std::optional<int> ReadTypedInt(const char* text);
    // Two of them one after the other, as "%d %d" reads them; false unless both read.
    static bool ReadTypedIntPair(const char* text, int* first, int* second);

    // Float to int for numbers from outside data: truncates towards zero,
    // out-of-range values saturate, NaN gives 0.
    static int SaturatedInt(double value);
};
