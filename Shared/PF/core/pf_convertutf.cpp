#include "pf_convertutf.h"

namespace {

// Number of bytes of the character a lead byte starts; 0 when no well-formed
// character can start with it (a trailing byte, 0xC0, 0xC1, 0xF5 and up).
int SequenceLength(UTF8 lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return 0;
}

// The range the second byte of a sequence must fall in. Tighter ranges after
// some lead bytes rule out overlong forms (0xE0, 0xF0), surrogates (0xED) and
// values above U+10FFFF (0xF4).
void SecondByteRange(UTF8 lead, UTF8* low, UTF8* high)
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

// Checks the bytes of one sequence that are present (`available` of `length`).
bool PresentBytesAreLegal(const UTF8* sequence, int length, int available)
{
    for (int i = 1; i < length && i < available; i++) {
        UTF8 low = 0x80;
        UTF8 high = 0xBF;
        if (i == 1)
            SecondByteRange(sequence[0], &low, &high);
        if (sequence[i] < low || sequence[i] > high)
            return false;
    }
    return true;
}

UTF32 DecodeSequence(const UTF8* sequence, int length)
{
    static constexpr UTF8 kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    UTF32 value = sequence[0] & kLeadMask[length];
    for (int i = 1; i < length; i++)
        value = (value << 6) | (sequence[i] & 0x3F);
    return value;
}

}  // namespace

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd)
{
    const UTF8* source = *sourceStart;
    UTF32* target = *targetStart;
    ConversionResult result = conversionOK;
    while (source < sourceEnd) {
        const int length = SequenceLength(*source);
        const long available = sourceEnd - source;
        if (length == 0 || !PresentBytesAreLegal(source, length, static_cast<int>(available))) {
            result = sourceIllegal;
            break;
        }
        if (length > available) {
            result = sourceExhausted;
            break;
        }
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        *target++ = DecodeSequence(source, length);
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}
