/*
 * Formats and parses numbers with a dot as decimal point, whatever locale the process or thread
 * runs in. Formatting switches the calling thread to a shared C locale for one vsnprintf call;
 * parsing passes that same locale to the strto functions and switches nothing. The typed readers
 * sit on top of the plain parsers and compare the end position with the start, which tells a real
 * 0 from no number at all.
 */
#include "pf_numbertext.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>  // newlocale, uselocale, strtod_l (POSIX and GNU extensions)

namespace {

// Made once, never freed: it lives as long as the process.
locale_t CLocale()
{
    // Initialised once even when threads race to it. If newlocale fails, the null stays for good,
    // so callers test the result and fall back to the locale in force.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return cLocale;
}

// Switches the calling thread to the C locale for one call; other threads keep theirs.
class ScopedCLocale {
public:
    // A null fPrevious means that nothing was switched, so the destructor restores nothing.
    ScopedCLocale() : fPrevious(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
    ~ScopedCLocale()
    {
        if (fPrevious)
            uselocale(fPrevious);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t fPrevious;
};

void StoreEnd(const char** end, const char* position)
{
    if (end)
        *end = position;
}

// Whether the text is "0x..." after its blanks and sign: read as decimal, that
// is the number 0 followed by other text.
bool StartsHexadecimal(const char* text)
{
    // The cast is needed because isspace is undefined for negative char values other than EOF.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+' || *text == '-')
        ++text;
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

bool StartsNegative(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return *text == '-';
}

template <class Number>
std::optional<Number> ReadTyped(const char* text, PF_NumberText::Digits digits,
                                Number (*parse)(const char*, const char**))
{
    if (!text)
        return std::nullopt;
    // strtod would read "0x10" as 16, so this form is answered before parsing: "0x10" gives 0 and
    // "-0x10" gives -0.0, the sign kept as for "-0".
    if (digits == PF_NumberText::Digits::kDecimal && StartsHexadecimal(text))
        return StartsNegative(text) ? -Number(0) : Number(0);
    const char* end = text;
    const Number value = parse(text, &end);
    // "abc" leaves end at text and gives no value; an infinity passes.
    if (end == text || std::isnan(value))
        return std::nullopt;
    return value;
}

} // namespace

int PF_NumberText::Format(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = FormatV(buffer, size, format, args);
    va_end(args);
    return length;
}

int PF_NumberText::FormatV(char* buffer, size_t size, const char* format, va_list args)
{
    if (!format) {
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    ScopedCLocale cLocale;
    // A result of size or more means the text was cut: "12345" into 4 bytes stores "123" and
    // returns 5.
    return std::vsnprintf(buffer, size, format, args);
}

double PF_NumberText::ParseDouble(const char* text, const char** end)
{
    if (!text) {
        StoreEnd(end, text);
        return 0;
    }
    char* stop = nullptr;
    const double value = CLocale() ? strtod_l(text, &stop, CLocale()) : std::strtod(text, &stop);
    StoreEnd(end, stop);
    return value;
}

float PF_NumberText::ParseFloat(const char* text, const char** end)
{
    if (!text) {
        StoreEnd(end, text);
        return 0;
    }
    char* stop = nullptr;
    // Parsed straight to float, so "1e39", which fits a double, is already infinite here.
    const float value = CLocale() ? strtof_l(text, &stop, CLocale()) : std::strtof(text, &stop);
    StoreEnd(end, stop);
    return value;
}

int PF_NumberText::ParseFloats(const char* text, float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        const char* end = nullptr;
        const float value = ParseFloat(text, &end);
        // "1 2 x" with a count of 3 stores 1 and 2 and returns 2. A null text stops here too, as
        // ParseFloat hands the null back as end.
        if (end == text)
            return i;
        values[i] = value;
        text = end;
    }
    return count;
}

long long PF_NumberText::ParseLongLong(const char* text, const char** end)
{
    if (!text) {
        StoreEnd(end, text);
        return 0;
    }
    char* stop = nullptr;
    // strtoll saturates at the limits of long long by itself.
    const long long value = CLocale() ? strtoll_l(text, &stop, 10, CLocale()) : std::strtoll(text, &stop, 10);
    StoreEnd(end, stop);
    return value;
}

int PF_NumberText::ParseInt(const char* text, const char** end)
{
    // Clamped only after the 64-bit parse: "3000000000" gives 2147483647, and end still moves past
    // all its digits.
    const long long value = ParseLongLong(text, end);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::optional<double> PF_NumberText::ReadTypedDouble(const char* text, Digits digits)
{
    return ReadTyped<double>(text, digits, &ParseDouble);
}

std::optional<float> PF_NumberText::ReadTypedFloat(const char* text, Digits digits)
{
    return ReadTyped<float>(text, digits, &ParseFloat);
}

std::optional<int> PF_NumberText::ReadTypedInt(const char* text)
{
    const char* end = text;
    const int value = ParseInt(text, &end);
    if (!text || end == text)
        return std::nullopt;
    return value;
}

bool PF_NumberText::ReadTypedIntPair(const char* text, int* first, int* second)
{
    const char* afterFirst = text;
    const int firstValue = ParseInt(text, &afterFirst);
    const char* afterSecond = afterFirst;
    const int secondValue = ParseInt(afterFirst, &afterSecond);
    // "10" alone fails, because the second parse starts at the terminator and does not move. The
    // outputs are written only after this test, so they keep their values on failure.
    if (!text || afterFirst == text || afterSecond == afterFirst)
        return false;
    *first = firstValue;
    *second = secondValue;
    return true;
}

int PF_NumberText::SaturatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. Inside it, 2.9 gives 2 and -2.9 gives -2.
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}
