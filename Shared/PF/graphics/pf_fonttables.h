#pragma once

// The compiled-in glyph tables of one built-in bitmap font: a strip of
// fLineHeight rows of rowBytes 8-bit coverage values (0 empty, 255 solid) with
// every byte's glyph cell side by side, and four tables indexed by byte value.
// Row `ascent` of the strip is the row just below the baseline.
struct PFi_BitmapFontSet {
    const int* charOffset;   // column of each byte's cell in the strip
    const int* charWidth;    // cell width in pixels
    const int* charAdvance;  // pen advance after the byte; never 0
    const int* charDelta;    // pen to the cell's left column, may be negative
    const unsigned char* fontBmp;
    int rowBytes;
    int lineHeight;
    int ascent;
};

// Regular, bold and italic at the small and the large interface size.
extern const PFi_BitmapFontSet kRGFontSet;
extern const PFi_BitmapFontSet kBDFontSet;
extern const PFi_BitmapFontSet kITFontSet;
extern const PFi_BitmapFontSet kRGLGFontSet;
extern const PFi_BitmapFontSet kBDLGFontSet;
extern const PFi_BitmapFontSet kITLGFontSet;
