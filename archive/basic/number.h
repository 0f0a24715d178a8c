#pragma once
// Locale-free number texts in bases 2 to 16.
#include <cstdint>
#include <string>

namespace basic {

// The digit value of c in base, 0 when c is not a digit of that base.
int from_digit(char c, int base);

// The longest leading run of hexadecimal-looking digits combined in base;
// no sign, no blanks, no overflow check (callers read small numbers).
long long read(const std::string& text, int base);

// Magnitude digits (lower case), filled in front to width, then a minus sign.
std::string write(long long value, int base, int width, char fill);
std::string write_unsigned(std::uint64_t value, int base, int width, char fill);

}  // namespace basic
