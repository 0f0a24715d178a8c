#pragma once

#include <string>

// Strict conversion of UTF-8 text to code points, for the text routines that
// need whole characters (glyph lookup in outline fonts, text outlines).
typedef unsigned char UTF8;
typedef unsigned long UTF32;  // at least 32 bits; 64 on this platform

enum ConversionResult {
    conversionOK = 0,     // every input byte was converted
    sourceExhausted = 1,  // the input ends inside a multi-byte sequence
    targetExhausted = 2,  // the target has no room for the next code point
    sourceIllegal = 3     // a byte sequence that is not well-formed UTF-8
};

// Converts the bytes from *sourceStart up to sourceEnd into code points written
// from *targetStart, never at or beyond targetEnd. Both cursors are left just
// past what was consumed and produced, so the count of code points is the
// distance the target cursor moved.
//
// On sourceExhausted and sourceIllegal the source cursor stays at the first byte
// of the incomplete or offending sequence; on targetExhausted it stays at the
// first byte of the character that did not fit. Overlong forms, the bytes 0xC0,
// 0xC1 and 0xF5 to 0xFF, stray or missing trailing bytes, UTF-16 surrogates and
// values above U+10FFFF are illegal. Illegal bytes count before the end of the
// input: a sequence cut short at the end is exhausted only when the bytes it
// has could still begin a legal character.
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd);

// The UTF-8 bytes of one code point; nothing for a UTF-16 surrogate or a value
// above U+10FFFF, which no well-formed text holds.
std::string UTF8OfCodePoint(UTF32 c);
