#pragma once
#include <cstdarg>
#include <cstddef>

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

    // Decimal integers read as scanf's "%d" and "%lld" read them (white space,
    // optional sign, digits), except that values out of range saturate.
    static int ParseInt(const char* text, const char** end);
    static long long ParseLongLong(const char* text, const char** end);

    // Float to int for numbers from outside data: truncates towards zero,
    // out-of-range values saturate, NaN gives 0.
    static int SaturatedInt(double value);
};
