#pragma once
#include <cstddef>

// The one number text of saved floats, shared by the line-oriented text writers
// and the JSON writer so a value always gives the same digits. Always the C locale.
// NaN is written as 0 and an infinity of either sign as 1000000. A value within
// 0.000001 of a whole number is written as that whole number, exactly at any
// magnitude; any other value with six decimals less trailing zeros.
class PF_FloatText {
public:
    // The longest text either form makes, terminating zero included: a whole
    // number near the largest float has 39 digits and a sign.
    static constexpr size_t kMaxLength = 64;

    // Line-oriented form: whole numbers without a point ("3", "-2"), others like
    // "-2.5" or "1234.567749".
    static void FormatLegacy(float value, char (&text)[kMaxLength]);
    // JSON form: whole numbers with ".0" ("3.0", "3000000000.0"), others with
    // `places` decimals less trailing zeros, always at least one digit after the point.
    static void FormatJSON(double value, int places, char (&text)[kMaxLength]);
    // Exact JSON form, for values a fixed number of decimals would change: the
    // shortest decimal that reads back as the very same float ("1.5707964",
    // "1e-07"), whole numbers with ".0" unless an exponent is shorter ("3e+09");
    // NaN and infinities stand for 0 and 1000000 as in the other forms.
    static void FormatShortestJSON(float value, char (&text)[kMaxLength]);
    // The number that the JSON form with six places reads back as, worked out
    // without the text: the decimal's digits divided by its power of ten, as the
    // JSON reader does. False for whole numbers from 2^49 on, whose reading the
    // caller leaves to the reader.
    static bool JSONValue(double value, double* readBack);
};
