// Renders the built-in bitmap interface fonts from DejaVu Sans into compiled-in
// glyph tables. Usage: pf_fontgen DEJAVU_FOLDER OUTPUT.cpp
//
// Each table set has fixed metrics (strip width, line height, ascent). The
// generator picks the largest size, in quarter pixels, at which the font's
// ascender and descender fit the line and all 256 glyph cells fit the strip,
// then renders every byte's glyph (Windows-1252 / Latin-1 characters) with
// light hinting into 8-bit coverage.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Builds one bitmap font table set for each entry of kSets in memory, then writes them all as C++
// source. For an entry, BuildSet walks from large sizes to small: FitsLine checks the height,
// RenderAll renders the 256 byte cells, StripWidth adds up their columns, and PlaceGlyphs packs
// the first size that fits into one strip. The resulting FontSet goes to WriteSet, which prints
// its arrays next to the layout's metrics. The output is opened only once every set has been
// built.
struct SetLayout {
    const char* prefix;     // table name letters
    const char* fileName;   // DejaVu file the glyphs come from
    // Also the distance in bytes from one strip row to the next, since a pixel takes one byte.
    int rowBytes;           // strip width
    int lineHeight;
    // Rows above the baseline; the other lineHeight - ascent rows lie below it, as in 15 - 11 = 4.
    int ascent;
};

constexpr SetLayout kSets[] = {
    {"RG", "DejaVuSans.ttf", 1522, 15, 11},
    {"BD", "DejaVuSans-Bold.ttf", 1689, 15, 11},
    {"IT", "DejaVuSans-Oblique.ttf", 1768, 15, 11},
    {"RGLG", "DejaVuSans.ttf", 1820, 18, 13},
    {"BDLG", "DejaVuSans-Bold.ttf", 2011, 18, 13},
    {"ITLG", "DejaVuSans-Oblique.ttf", 2048, 18, 13},
};

// Characters of the bytes 0x80 to 0x9F in Windows-1252; 0 where it has none.
constexpr unsigned kHighControls[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

// The character a byte shows, or 0 for a byte drawn as blank space.
unsigned CharacterOfByte(int byte)
{
    if (byte < 0x20 || byte == 0x7F)
        return 0;
    // Byte 0x80 becomes 0x20AC, while 0x81 has no character and becomes 0. From 0xA0 up the byte
    // value is the code point itself, so 0xE9 stays 0xE9.
    if (byte >= 0x80 && byte < 0xA0)
        return kHighControls[byte - 0x80];
    return static_cast<unsigned>(byte);
}

// The closers let unique_ptr release FreeType handles on every return path; it does not call them
// for a null handle.
struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using LibraryHandle = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// One rendered cell, copied out of the face because FreeType reuses the face's glyph slot at the
// next load.
struct Glyph {
    int width = 0;    // cell columns
    // Negative when the glyph starts left of the pen.
    int left = 0;     // pen to cell
    int top = 0;      // rows above the baseline
    int advance = 0;
    std::vector<unsigned char> rows;  // width x rows coverage
    int rowCount = 0;
};

// The four arrays are indexed by byte value. Byte b owns width[b] strip columns from offset[b],
// drawn delta[b] pixels from the pen, which then moves on by advance[b].
struct FontSet {
    int offset[256] = {};
    int width[256] = {};
    int advance[256] = {};
    int delta[256] = {};
    std::vector<unsigned char> strip;
    double pixelSize = 0;
};

bool RenderGlyph(FT_Face face, unsigned character, Glyph* glyph)
{
    // Index 0 means that the font lacks the character. Both failures return before *glyph is
    // touched.
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
        return false;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph->width = static_cast<int>(bitmap.width);
    glyph->rowCount = static_cast<int>(bitmap.rows);
    glyph->left = face->glyph->bitmap_left;
    glyph->top = face->glyph->bitmap_top;
    // FreeType gives the advance in 1/64 pixel; adding 32 rounds it to the nearest whole pixel, so
    // 442 becomes 474 >> 6 = 7.
    glyph->advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    glyph->rows.assign(static_cast<size_t>(glyph->width) * glyph->rowCount, 0);
    // Source rows lie pitch bytes apart, which can be more than the width; the copy is packed to
    // exactly width bytes a row.
    for (int y = 0; y < glyph->rowCount; y++)
        for (int x = 0; x < glyph->width; x++)
            glyph->rows[static_cast<size_t>(y) * glyph->width + x] = bitmap.buffer[y * bitmap.pitch + x];
    return true;
}

bool RenderAll(FT_Face face, double pixelSize, std::vector<Glyph>* glyphs)
{
    // The size is passed in 1/64 point, and at 72 dpi a point is a pixel: 11.25 becomes 720.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72) != 0)
        return false;
    glyphs->assign(256, Glyph());
    // The space is rendered first because blank cells borrow its advance. A face without one fails
    // at every size.
    Glyph space;
    if (!RenderGlyph(face, ' ', &space))
        return false;
    for (int byte = 0; byte < 256; byte++) {
        Glyph& glyph = (*glyphs)[byte];
        const unsigned character = CharacterOfByte(byte);
        // Control bytes, unassigned bytes and characters the font lacks all become a cell of width
        // 0 that still moves the pen like a space.
        if (character == 0 || !RenderGlyph(face, character, &glyph))
            glyph = Glyph{0, 0, 0, space.advance, {}, 0};
        // Keeps the pen moving by at least one pixel for every byte.
        if (glyph.advance < 1)
            glyph.advance = 1;
    }
    return true;
}

int StripWidth(const std::vector<Glyph>& glyphs)
{
    // Cells of widths 2, 0 and 5 need 1 + 2 + 0 + 5 = 8 columns.
    int total = 1;  // the blank column every empty cell shares
    for (const Glyph& glyph : glyphs)
        total += glyph.width;
    return total;
}

bool FitsLine(FT_Face face, double pixelSize, const SetLayout& layout)
{
    // Ascender and descender are in font units, and the descender is negative below the baseline,
    // hence the sign change. Half a pixel of excess is accepted on each side: with line height 15
    // and ascent 11, up to 11.5 above and 4.5 below.
    const double scale = pixelSize / face->units_per_EM;
    const double above = face->ascender * scale;
    const double below = -face->descender * scale;
    return above <= layout.ascent + 0.5 && below <= layout.lineHeight - layout.ascent + 0.5;
}

// Expects StripWidth(glyphs) <= layout.rowBytes, which BuildSet checks first; the copy loop tests
// rows against the line but not columns against the strip.
void PlaceGlyphs(const std::vector<Glyph>& glyphs, const SetLayout& layout, FontSet* set)
{
    set->strip.assign(static_cast<size_t>(layout.rowBytes) * layout.lineHeight, 0);
    // Column 0 stays zero in every row. Glyphs follow without gaps, so widths 2 and 4 start at
    // columns 1 and 3 and the next one at 7.
    int column = 1;
    for (int byte = 0; byte < 256; byte++) {
        const Glyph& glyph = glyphs[byte];
        set->advance[byte] = glyph.advance;
        if (glyph.width == 0) {
            // An empty cell points at the shared blank column with width 1, so its entry still
            // names a real strip column.
            set->offset[byte] = 0;
            set->width[byte] = 1;
            set->delta[byte] = 0;
            continue;
        }
        set->offset[byte] = column;
        set->width[byte] = glyph.width;
        set->delta[byte] = glyph.left;
        for (int y = 0; y < glyph.rowCount; y++) {
            // With ascent 11 and top 9, the glyph's first row lands on strip row 2.
            const int row = layout.ascent - glyph.top + y;  // rows outside the line are cut
            if (row < 0 || row >= layout.lineHeight)
                continue;
            for (int x = 0; x < glyph.width; x++)
                set->strip[static_cast<size_t>(row) * layout.rowBytes + column + x] =
                    glyph.rows[static_cast<size_t>(y) * glyph.width + x];
        }
        column += glyph.width;
    }
}

bool BuildSet(FT_Library library, const std::string& folder, const SetLayout& layout, FontSet* set)
{
    FT_Face rawFace = nullptr;
    const std::string path = folder + "/" + layout.fileName;
    if (FT_New_Face(library, path.c_str(), 0, &rawFace) != 0) {
        std::fprintf(stderr, "pf_fontgen: cannot open %s\n", path.c_str());
        return false;
    }
    // Owns the face from here on, so it is closed before main releases the library.
    FaceHandle face(rawFace);
    std::vector<Glyph> glyphs;
    // Descending order makes the first fit the largest one. The step of 0.25 is exact in binary,
    // so 6.0 itself is tried.
    for (double size = 24.0; size >= 6.0; size -= 0.25) {
        // The height test comes first as it needs no rendering. RenderAll resets the vector, so
        // nothing is left over from a larger size.
        if (!FitsLine(face.get(), size, layout) || !RenderAll(face.get(), size, &glyphs))
            continue;
        if (StripWidth(glyphs) <= layout.rowBytes) {
            set->pixelSize = size;
            PlaceGlyphs(glyphs, layout, set);
            return true;
        }
    }
    std::fprintf(stderr, "pf_fontgen: %s does not fit %d columns\n", layout.fileName, layout.rowBytes);
    return false;
}

void WriteInts(FILE* out, const char* prefix, const char* table, const int* values)
{
    std::fprintf(out, "const int k%s%s[256] = {", prefix, table);
    for (int i = 0; i < 256; i++)
        std::fprintf(out, "%s%d,", i % 16 == 0 ? "\n    " : " ", values[i]);
    std::fprintf(out, "\n};\n\n");
}

void WriteSet(FILE* out, const SetLayout& layout, const FontSet& set)
{
    std::fprintf(out, "// %s: %s at %.2f pixels per em.\n", layout.prefix, layout.fileName, set.pixelSize);
    WriteInts(out, layout.prefix, "charOffset", set.offset);
    WriteInts(out, layout.prefix, "charWidth", set.width);
    WriteInts(out, layout.prefix, "charAdvance", set.advance);
    WriteInts(out, layout.prefix, "charDelta", set.delta);
    // The declared length equals strip.size(), as PlaceGlyphs allocates rowBytes * lineHeight
    // bytes: 1522 * 15 = 22830 for RG.
    std::fprintf(out, "const unsigned char k%sfontBmp[%d] = {", layout.prefix, layout.rowBytes * layout.lineHeight);
    for (size_t i = 0; i < set.strip.size(); i++) {
        if (i % 32 == 0)
            std::fprintf(out, "\n    ");
        std::fprintf(out, "%d,", set.strip[i]);
    }
    std::fprintf(out, "\n};\n\n");
    // The initialiser is positional, so its order has to match the members of PFi_BitmapFontSet.
    std::fprintf(out, "const PFi_BitmapFontSet k%sFontSet = {k%scharOffset, k%scharWidth, k%scharAdvance, "
                      "k%scharDelta, k%sfontBmp, %d, %d, %d};\n\n",
                 layout.prefix, layout.prefix, layout.prefix, layout.prefix, layout.prefix, layout.prefix,
                 layout.rowBytes, layout.lineHeight, layout.ascent);
}

void WriteHeader(FILE* out)
{
    std::fputs(
        "// Glyph tables of the built-in bitmap interface fonts. Generated by\n"
        "// tools/pf_fontgen from DejaVu Sans and DejaVu Sans Oblique (Debian packages\n"
        "// fonts-dejavu-core and fonts-dejavu-extra); do not\n"
        "// edit by hand, run the generator again.\n"
        "//\n"
        "// The glyph pixels are renderings of the DejaVu fonts. DejaVu fonts are based\n"
        "// on the Bitstream Vera fonts, Copyright (c) 2003 by Bitstream, Inc. All Rights\n"
        "// Reserved; Bitstream Vera is a trademark of Bitstream, Inc. DejaVu changes are\n"
        "// in the public domain. The Bitstream Vera font licence permits use, copying,\n"
        "// modification and distribution of the font software provided the copyright\n"
        "// and licence notice is kept with it.\n"
        "#include \"pf_fonttables.h\"\n\n",
        out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pf_fontgen DEJAVU_FOLDER OUTPUT.cpp\n");
        return 2;
    }
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        std::fprintf(stderr, "pf_fontgen: FreeType does not start\n");
        return 1;
    }
    LibraryHandle library(rawLibrary);
    std::vector<FontSet> sets(std::size(kSets));
    for (size_t i = 0; i < std::size(kSets); i++)
        if (!BuildSet(library.get(), argv[1], kSets[i], &sets[i]))
            return 1;

    // Writing to a temporary name and renaming at the end keeps an existing output file intact if
    // a write fails.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "pf_fontgen: cannot write %s\n", temporary.c_str());
        return 1;
    }
    WriteHeader(out);
    for (size_t i = 0; i < std::size(kSets); i++)
        WriteSet(out, kSets[i], sets[i]);
    // The error flag has to be read before fclose, which ends the stream. fclose flushes the last
    // buffered data, so its own result counts as well.
    const bool written = !std::ferror(out);
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), argv[2]) != 0) {
        std::fprintf(stderr, "pf_fontgen: cannot write %s\n", argv[2]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
