/*
 * Converts between integers and digit texts; both writers share digits_of for the bare digits and
 * add fill and sign themselves.
 */
#include "basic/number.h"

#include <algorithm>

namespace basic {

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string digits_of(std::uint64_t magnitude, int base)
{
    std::string digits;
    // Digits come out lowest first and are reversed below. Zero yields no digit at all, so its
    // text consists of fill only: width 2 with '0' gives "00".
    while (magnitude) {
        digits.push_back("0123456789abcdef"[magnitude % base]);
        magnitude /= base;
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

}  // namespace

int from_digit(char c, int base)
{
    int v = hex_value(c);
    return v >= 0 && v < base ? v : 0;
}

long long read(const std::string& text, int base)
{
    long long value = 0;
    for (char c : text) {
        int v = hex_value(c);
        if (v < 0) break;
        value = value * base + v;
    }
    return value;
}

std::string write(long long value, int base, int width, char fill)
{
    bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
    // does not fit the signed type.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = digits_of(magnitude, base);
    // The sign takes one place of the width: -5 in base 10, width 4, fill '0' gives "-005".
    int room = width - (negative ? 1 : 0);
    if (static_cast<int>(digits.size()) < room) digits.insert(0, room - digits.size(), fill);
    if (negative) digits.insert(0, 1, '-');
    return digits;
}

std::string write_unsigned(std::uint64_t value, int base, int width, char fill)
{
    std::string digits = digits_of(value, base);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), fill);
    return digits;
}

}  // namespace basic
