#include "pf_convertutf.h"

namespace {

// The number of trailing bytes a lead byte announces (0 to 5). Trailing bytes
// themselves and the lead bytes of 5- and 6-byte forms are caught by the
// legality check, not here.
constexpr UTF8 trailingBytesForUTF8[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
};

// What the bytes of a sequence add up to beyond its code point (the lead
// byte's marker bits and those of the trailing bytes), by trailing bytes.
constexpr UTF32 offsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                      0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// The range the first trailing byte must fall in. Tighter ranges after some
// lead bytes rule out overlong forms (0xE0, 0xF0), surrogates (0xED) and values
// above U+10FFFF (0xF4).
void FirstTrailRange(UTF8 lead, UTF8* low, UTF8* high)
{
    *low = 0x80;
    *high = 0xBF;
    if (lead == 0xE0)
        *low = 0xA0;
    else if (lead == 0xED)
        *high = 0x9F;
    else if (lead == 0xF0)
        *low = 0x90;
    else if (lead == 0xF4)
        *high = 0x8F;
}

// Checks the lead byte and the trailing bytes that are present (`available`
// bytes from `sequence`).
bool PresentBytesAreLegal(const UTF8* sequence, int trailing, long available)
{
    const UTF8 lead = sequence[0];
    if (trailing > 3 || (lead >= 0x80 && lead < 0xC2) || lead > 0xF4)
        return false;
    for (int i = 1; i <= trailing && i < available; i++) {
        UTF8 low = 0x80;
        UTF8 high = 0xBF;
        if (i == 1)
            FirstTrailRange(lead, &low, &high);
        if (sequence[i] < low || sequence[i] > high)
            return false;
    }
    return true;
}

}  // namespace

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd)
{
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    ConversionResult result = conversionOK;
    while (source < sourceEnd) {
        if (*source < 0x80) {  // the common case, one byte one character
            if (target >= targetEnd) {
                result = targetExhausted;
                break;
            }
            *target++ = *source++;
            continue;
        }
        const int trailing = trailingBytesForUTF8[*source];
        const long available = sourceEnd - source;
        if (!PresentBytesAreLegal(source, trailing, available)) {
            result = sourceIllegal;
            break;
        }
        if (trailing >= available) {
            result = sourceExhausted;
            break;
        }
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        UTF32 ch = 0;
        for (int i = 0; i < trailing; i++) {
            ch += source[i];
            ch <<= 6;
        }
        ch += source[trailing];
        *target++ = ch - offsetsFromUTF8[trailing];
        source += trailing + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

std::string UTF8OfCodePoint(UTF32 c)
{
    if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
        return std::string();
    if (c < 0x80)
        return std::string(1, static_cast<char>(c));
    if (c < 0x800)
        return {static_cast<char>(0xc0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3f))};
    if (c < 0x10000)
        return {static_cast<char>(0xe0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3f)),
                static_cast<char>(0x80 | (c & 0x3f))};
    return {static_cast<char>(0xf0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3f)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3f)), static_cast<char>(0x80 | (c & 0x3f))};
}
