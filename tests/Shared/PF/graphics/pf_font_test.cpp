/*
 * Checks fonts of three kinds, built-in bitmaps, FreeType files and native fonts found by family,
 * through what they measure and what they draw. Drawing tests put text on an image of one colour
 * and then look for changed pixels, or compare the whole buffer with that of a reference font. The
 * tests of the installed-font table scan a small folder tree built anew for each test. The
 * FreeType library and the font table are static state of PF_Font, so a test that shuts the
 * library down has to start it again for those that follow.
 */
#include "pf_font.h"

#include "pf_baseimage.h"
#include "pf_font_linux.h"
#include "pf_fonttables.h"
#include "pf_imagedump.h"
#include "pf_imageops.h"
#include "pf_scratchfolder.h"
#include "pf_stringlist.h"
#include "pf_thread.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The expected metrics and names below belong to the fonts in this folder, so the tests need them
// installed here. The closing slash matters to the default folder test, which compares whole path
// parts.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
constexpr rgb_color kBlack{0, 0, 0, 255};
constexpr rgb_color kWhite{255, 255, 255, 255};

// Both test suites call this, so in one run InitFreeType is also called while the library is
// already open and has to succeed then too.
void StartFontServices()
{
    PF_ImageOps::InitAlphaTables();
    ASSERT_TRUE(PF_Font::InitFreeType());
}

// An image of one colour.
std::unique_ptr<PF_BaseImage> MakeImage(int width, int height, int depth, rgb_color fill)
{
    // Failures are recorded with EXPECT because ASSERT returns without a value and so compiles
    // only in a void function. After a failed Initialize the loop below still runs.
    auto image = std::make_unique<PF_BaseImage>();
    EXPECT_EQ(image->Initialize(width, height, depth), PF_BaseImage::kOK);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            EXPECT_TRUE(image->WriteColor(x, y, fill));
    return image;
}

// The bounds of the pixels that differ from the background; empty when none do.
struct InkBounds {
    // The bounds are inclusive. The start values lie on the wrong side of any pixel, so the first
    // one found sets all four; right stays at -1 only when none was found.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

InkBounds FindInk(const PF_image& image, rgb_color background)
{
    // The background goes through the same conversion to the image's depth as the image did, so a
    // colour that 15 or 16 bits hold only roughly is not taken for ink.
    auto blank = MakeImage(image.fWidth, image.fHeight, image.fDepth, background);
    InkBounds ink;
    for (int y = 0; y < image.fHeight; y++)
        for (int x = 0; x < image.fWidth; x++) {
            // Raw bytes are compared, so in 32 bits a pixel whose alpha alone has changed counts
            // as ink as well.
            if (std::memcmp(image.PixelAddress(x, y), blank->PixelAddress(x, y), image.fBytesPerPixel) == 0)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

// The darkest red value inside the bounds.
int DarkestRed(const PF_image& image, const InkBounds& ink)
{
    // Empty bounds run from INT32_MAX to -1, so neither loop turns and the result stays 255.
    int darkest = 255;
    for (int y = ink.top; y <= ink.bottom; y++)
        for (int x = ink.left; x <= ink.right; x++) {
            rgb_color c{};
            EXPECT_TRUE(image.ReadColor(x, y, &c));
            darkest = std::min<int>(darkest, c.r);
        }
    return darkest;
}

class PF_FontTest : public ::testing::Test {
protected:
    // This runs once for the suite, not once per test, so whatever a test does to the library is
    // still in force for the next one.
    static void SetUpTestSuite() { StartFontServices(); }
};

// --- Built-in bitmap fonts ---

TEST_F(PF_FontTest, BuiltinFontsHaveTheInterfaceMetrics)
{
    struct Expected {
        PF_BuiltinFont which;
        int rowBytes, lineHeight, ascent;
    };
    // The menu fonts repeat the numbers of the bold fonts; the bitmap comparison at the end of the
    // test shows that they use the same glyphs and are not merely of the same size.
    const Expected fonts[] = {
        {PF_BuiltinFont::kRegularSmall, 1522, 15, 11}, {PF_BuiltinFont::kBoldSmall, 1689, 15, 11},
        {PF_BuiltinFont::kItalicSmall, 1768, 15, 11},  {PF_BuiltinFont::kMenuSmall, 1689, 15, 11},
        {PF_BuiltinFont::kRegularLarge, 1820, 18, 13}, {PF_BuiltinFont::kBoldLarge, 2011, 18, 13},
        {PF_BuiltinFont::kItalicLarge, 2048, 18, 13},  {PF_BuiltinFont::kMenuLarge, 2011, 18, 13},
    };
    for (const Expected& e : fonts) {
        SCOPED_TRACE(static_cast<int>(e.which));
        std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(e.which));
        EXPECT_EQ(font->fType, PF_Font::kBitmapType);
        EXPECT_EQ(font->fRowBytes, e.rowBytes);
        EXPECT_EQ(font->FontHeight(), e.ascent);
        EXPECT_EQ(font->LineToLineHeight(), e.lineHeight);
        EXPECT_EQ(font->DisplayName(), PF_String("Bitmap Font"));
        // Text in these fonts is measured byte by byte, so all 256 byte values need an advance. A
        // glyph whose offset plus width passed the row length would take in pixels of the next
        // row.
        for (int c = 0; c < 256; c++) {
            EXPECT_GT(font->fCharAdvance[c], 0) << "byte " << c;
            EXPECT_GE(font->fCharOffset[c], 0) << "byte " << c;
            EXPECT_LE(font->fCharOffset[c] + font->fCharWidth[c], e.rowBytes) << "byte " << c;
        }
    }
    std::unique_ptr<PF_Font> bold(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldSmall));
    std::unique_ptr<PF_Font> menu(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kMenuSmall));
    EXPECT_EQ(bold->fFontBmp, menu->fFontBmp);
}

TEST_F(PF_FontTest, BitmapWidthsCountBytesAndTabs)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    const int* advance = font->fCharAdvance;
    EXPECT_EQ(font->StringWidth(nullptr, false), 0);
    EXPECT_EQ(font->StringWidth("", false), 0);
    EXPECT_EQ(font->StringWidth("ab", false), advance['a'] + advance['b']);
    // A tab is worth four blanks wherever it stands; it does not move on to a tab stop.
    EXPECT_EQ(font->StringWidth("a\tb", false), advance['a'] + 4 * advance[' '] + advance['b']);
    // The two bytes are one character in UTF-8, but a bitmap font looks up each byte by itself and
    // adds two advances.
    EXPECT_EQ(font->StringWidth("\xC3\xA9", false), advance[0xC3] + advance[0xA9]);
    EXPECT_EQ(font->StringWidth("ab", true), font->StringWidth("ab", false));  // no double font
    // The result is the width of the widest line, here the second of three, not the sum of the
    // lines.
    EXPECT_EQ(font->StringWidthWithNewlines("ab\nabcd\na", false), font->StringWidth("abcd", false));
    EXPECT_EQ(font->StringWidthWithNewlines(nullptr, false), 0);
    // Text is measured up to 4095 bytes and the rest is ignored, so 5000 letters give the width of
    // 4095.
    EXPECT_EQ(font->StringWidth(std::string(5000, 'i').c_str(), false), 4095 * advance['i']);
}

TEST_F(PF_FontTest, WrappedHeightFollowsBreaksAndWidth)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    const int line = font->LineToLineHeight();
    // This width includes the blank after the word and the next one does not; the cases below
    // depend on the difference.
    const int aaa = font->StringWidth("aaa ", false);
    const int abc = font->StringWidth("abc", false);
    struct Case {
        const char* name;
        const char* text;
        int width;
        int lines;
    };
    // Each carriage return and each line feed ends a line by itself, so "a\r\nb" is "a", an empty
    // line and "b". Breaks at the very start or end add no line, and empty or null text still
    // takes the height of one. Blanks at the end of a line may stick out of the box: "aaa bbb"
    // followed by three blanks fits the width of "aaa bbb" alone.
    const Case cases[] = {
        {"two words in a wide box", "one two", 1000, 1},
        {"carriage return and line feed are two breaks", "a\r\nb", 1000, 3},
        {"a leading line feed starts no line", "\nab", 1000, 1},
        {"a final line break adds nothing", "ab\n", 1000, 1},
        {"a break between words", "aaa bbb", aaa, 2},
        {"trailing blanks are not measured", "aaa bbb   ", font->StringWidth("aaa bbb", false), 1},
        {"a word that fits is not split by its trailing blank", "aaa bbb", font->StringWidth("aaa", false), 2},
        {"a long word breaks inside", "abcdef", abc, 2},
        {"tab counts as white space", "aaa\tbbb", font->StringWidth("aaa", false) + 1, 2},
        {"empty text", "", 10, 1},
        {"null text", nullptr, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(font->StringHeightWithWordWrap(c.text, c.width, false), c.lines * line);
    }
}

TEST_F(PF_FontTest, WrapLinesReportsLineRanges)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    // The caller supplies the measuring function, so wrapping does not depend on one way of
    // finding widths. The last parameter hands the caller's own data through; this function needs
    // none and null is passed.
    auto measure = [](const PF_Font* f, const char* text, void*) { return f->StringWidth(text, false); };
    // In this text "aaa " takes bytes 0 to 3, "bbb" bytes 4 to 6, the line feeds are bytes 7 and
    // 8, and "c" is byte 9. The width holds one word, so the first line ends by wrapping and the
    // second at a line feed.
    const std::vector<PF_WrappedLine> lines =
        PF_Font::WrapLines(font.get(), "aaa bbb\n\nc", font->StringWidth("aaa ", false), true, measure, nullptr);
    ASSERT_EQ(lines.size(), 3u);
    // fEnd is the position after the last byte of the line, so the range 0 to 4 holds the word and
    // its blank, and the next line starts at 4.
    EXPECT_EQ(lines[0].fStart, 0);
    EXPECT_EQ(lines[0].fEnd, 4);
    EXPECT_TRUE(lines[0].fAdvances);
    EXPECT_EQ(lines[1].fStart, 4);
    EXPECT_EQ(lines[1].fEnd, 8);  // just after the first line feed
    // The empty line gets no entry of its own. It is counted on the line before it, and the next
    // start follows from the two: 8 + 1 = 9.
    EXPECT_EQ(lines[1].fSkippedBreaks, 1);
    EXPECT_EQ(lines[2].fStart, 9);
    EXPECT_EQ(lines[2].fEnd, 10);
    // Only the last line does not advance, since no line follows it.
    EXPECT_FALSE(lines[2].fAdvances);
}

TEST_F(PF_FontTest, BitmapTextLandsOnTheBaseline)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    auto image = MakeImage(60, 30, 32, kWhite);
    // The y given is the baseline, the first row below the capitals. With y = 20 the lowest ink is
    // in row 19, and the ascent of 11 allows nothing above row 9.
    font->DrawString(image.get(), "HH", 10, 20, kBlack);
    DumpForInspection(*image, "font_bitmap_HH");
    const InkBounds ink = FindInk(*image, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_EQ(ink.bottom, 19);           // capitals stand on the baseline
    EXPECT_GE(ink.top, 20 - 11);         // and stay below the ascent
    EXPECT_LE(ink.top, 20 - 7);          // a capital is most of the ascent high
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + font->StringWidth("HH", false));
    EXPECT_LT(DarkestRed(*image, ink), 40);  // the stems are solid
}

TEST_F(PF_FontTest, BitmapTextIsCutAtTheBufferSize)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    const int lead = font->fCharAdvance[' '];
    // The buffer takes 4095 bytes. After 4094 blanks there is room for one W, after 4095 for none.
    for (int blanks : {4094, 4095}) {
        SCOPED_TRACE(blanks);
        auto image = MakeImage(40, 20, 32, kWhite);
        const std::string text = std::string(blanks, ' ') + "WWW";
        // The text starts so far to the left that the first W would stand at x = 5 for either
        // number of blanks. The image can then be empty only because the W was cut off, not
        // because it fell outside.
        font->DrawString(image.get(), text.c_str(), 5 - blanks * lead, 15, kBlack);
        EXPECT_EQ(FindInk(*image, kWhite).Empty(), blanks == 4095);
    }
}

TEST_F(PF_FontTest, TabDrawsNothing)
{
    std::unique_ptr<PF_Font> font(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    auto image = MakeImage(60, 20, 32, kWhite);
    // The bar after the tab proves two things: that the tab moved the pen by four blanks, and that
    // no glyph was drawn for the tab byte in the space it skipped.
    font->DrawString(image.get(), "\t|", 0, 15, kBlack);
    const InkBounds ink = FindInk(*image, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GE(ink.left, 4 * font->fCharAdvance[' ']);
}

TEST_F(PF_FontTest, TextDrawsIntoEveryDepthButTwentyFour)
{
    std::unique_ptr<PF_Font> bitmap(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    std::unique_ptr<PF_Font> outline(PF_Font::GetFreeTypeFontFile((kDejaVu + "DejaVuSans.ttf").c_str()));
    ASSERT_TRUE(outline);
    // Bitmap and outline fonts agree here: both leave a 24-bit image as it was and draw into the
    // other four depths. Native fonts have a narrower rule, tested further down.
    for (const PF_Font* font : {bitmap.get(), outline.get()})
        for (int depth : {32, 24, 16, 15, 8}) {
            SCOPED_TRACE(testing::Message() << "type " << font->fType << " depth " << depth);
            auto image = MakeImage(40, 20, depth, kWhite);
            font->DrawString(image.get(), "Hi", 2, 15, kBlack);
            EXPECT_EQ(FindInk(*image, kWhite).Empty(), depth == 24);
        }
}

// --- Glyph blending ---

TEST_F(PF_FontTest, BlitGlyphMixesCoverageAndSetsAlpha)
{
    // The glyph is only a description laid over this array: two pixels in one row, one byte of
    // coverage each.
    uint8_t coverage[2] = {255, 128};
    PF_image glyph;
    glyph.fPixels = coverage;
    glyph.fWidth = 2;
    glyph.fHeight = 1;
    glyph.fDepth = 8;
    glyph.fBytesPerPixel = 1;
    glyph.fRowBytes = 2;
    auto image = MakeImage(4, 2, 32, rgb_color{200, 100, 0, 255});
    // The alpha of 7 turns up in no result, because the alpha written comes from the coverage. The
    // second pixel has 128 of 255, about half: red goes from 200 to 100, green from 100 to 50, and
    // blue from 0 to 128.
    PF_Font::BlitGlyph(&glyph, image.get(), 1, 1, rgb_color{0, 0, 255, 7}, false);
    rgb_color c{};
    ASSERT_TRUE(image->ReadColor(1, 1, &c));
    EXPECT_EQ(c, (rgb_color{0, 0, 255, 255}));  // full coverage: the colour, opaque
    ASSERT_TRUE(image->ReadColor(2, 1, &c));
    EXPECT_EQ(c, (rgb_color{100, 50, 128, 128}));  // half way, alpha = coverage
    ASSERT_TRUE(image->ReadColor(0, 1, &c));
    EXPECT_EQ(c, (rgb_color{200, 100, 0, 255}));

    // Clipped at every edge without touching anything outside.
    for (int x : {-1, 3, 4})
        PF_Font::BlitGlyph(&glyph, image.get(), x, -1, kWhite, false);
    // Row -1 lies above the image, so none of the three calls may change a pixel; this one is in
    // the top right corner, right under two of them.
    ASSERT_TRUE(image->ReadColor(3, 0, &c));
    EXPECT_EQ(c, (rgb_color{200, 100, 0, 255}));
    // The first column falls off the left edge, so the pixel at 0 has to get the second column's
    // coverage of 128. That moves red from 200 to 228 on the way to white; starting again with the
    // first column would give full white.
    PF_Font::BlitGlyph(&glyph, image.get(), -1, 0, kWhite, false);
    ASSERT_TRUE(image->ReadColor(0, 0, &c));
    EXPECT_EQ(c, (rgb_color{228, 178, 128, 128}));
}

TEST_F(PF_FontTest, BlitGlyphReadsOneBitRowsFromTheHighBit)
{
    // Ten columns at one bit each need two bytes per row; the low six bits of the second byte are
    // padding.
    uint8_t bits[2] = {0x81, 0x80};  // columns 0, 7 and 8 set
    PF_image glyph;
    glyph.fPixels = bits;
    glyph.fWidth = 10;
    glyph.fHeight = 1;
    glyph.fDepth = 1;
    glyph.fBytesPerPixel = 1;
    glyph.fRowBytes = 2;
    auto image = MakeImage(10, 1, 32, kWhite);
    // The last argument is true for this one-bit glyph and false for the eight-bit one above. A
    // set bit writes the colour with alpha 255 even though the colour passed has 0, and a clear
    // bit leaves the pixel alone.
    PF_Font::BlitGlyph(&glyph, image.get(), 0, 0, rgb_color{9, 9, 9, 0}, true);
    for (int x = 0; x < 10; x++) {
        rgb_color c{};
        ASSERT_TRUE(image->ReadColor(x, 0, &c));
        const bool set = x == 0 || x == 7 || x == 8;
        EXPECT_EQ(c, set ? (rgb_color{9, 9, 9, 255}) : kWhite) << "column " << x;
    }
    // One-bit glyphs are not drawn into 16 bits, although eight-bit text is.
    auto sixteen = MakeImage(10, 1, 16, kWhite);
    PF_Font::BlitGlyph(&glyph, sixteen.get(), 0, 0, kBlack, true);
    EXPECT_TRUE(FindInk(*sixteen, kWhite).Empty());
}

// --- FreeType fonts ---

TEST_F(PF_FontTest, FreeTypeFontsOpenFromFontFilesOnly)
{
    // A null path, a path that leads nowhere and a file that is no font all give null, so callers
    // have to test the result before using it.
    EXPECT_EQ(PF_Font::GetFreeTypeFontFile(nullptr), nullptr);
    EXPECT_EQ(PF_Font::GetFreeTypeFontFile("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(PF_Font::GetFreeTypeFontFile("/etc/hostname"), nullptr);
    std::unique_ptr<PF_Font> font(PF_Font::GetFreeTypeFontFile((kDejaVu + "DejaVuSans-Bold.ttf").c_str()));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->fType, PF_Font::kFreeTypeType);
    EXPECT_NE(font->fFace, nullptr);
    EXPECT_EQ(font->DisplayName(), PF_String("DejaVu Sans Bold"));
    // For a font opened from a file both names are the same. A native font has a separate Name
    // without blanks, as tested below.
    EXPECT_EQ(font->Name(), font->DisplayName());
}

TEST_F(PF_FontTest, FreeTypeMetricsAtTheNominalTwelvePixels)
{
    std::unique_ptr<PF_Font> font(PF_Font::GetFreeTypeFontFile((kDejaVu + "DejaVuSans.ttf").c_str()));
    ASSERT_TRUE(font);
    // DejaVu Sans: 2048 units per em, ascender 1901, line height 2384.
    EXPECT_EQ(font->FontHeight(), 11);
    // 12 x 2384 / 2048 is 13.97, and the expected 13 shows that the fraction is dropped. The
    // native font of the same face and size has a line height of 14.
    EXPECT_EQ(font->LineToLineHeight(), 13);
    // The adjustment adds to the height above the baseline and to the line height alike. It is set
    // back to 0 so that the checks that follow use a plain font.
    font->fHeightAdjust = 2;
    EXPECT_EQ(font->FontHeight(), 13);
    EXPECT_EQ(font->LineToLineHeight(), 15);
    font->fHeightAdjust = 0;

    const int i = font->StringWidth("i", false);
    EXPECT_GT(i, 0);
    // Advances are added up as whole pixels, so three equal letters are exactly three times as
    // wide as one.
    EXPECT_EQ(font->StringWidth("iii", false), 3 * i);
    EXPECT_GT(font->StringWidth("W", false), i);
    EXPECT_EQ(font->StringWidth("\xC3\xA9", false), font->StringWidth("\xC3\xA9", false));
    EXPECT_GT(font->StringWidth("\xE2\x82\xAC", false), 0);  // the euro sign is one glyph
    // C3 opens a two-byte character whose second byte is missing here, so the text before it still
    // counts. C0 80 can never be valid UTF-8, and it takes the width of the whole string with it,
    // the two letters in front included.
    EXPECT_EQ(font->StringWidth("ii\xC3", false), 2 * i);   // an incomplete last character is left out
    EXPECT_EQ(font->StringWidth("ii\xC0\x80", false), 0);   // an illegal sequence measures nothing
    // The limit of 4095 bytes holds for outline fonts just as for bitmap fonts.
    EXPECT_EQ(font->StringWidth(std::string(5000, 'i').c_str(), false), 4095 * i);
}

TEST_F(PF_FontTest, FreeTypeTextDrawsOnTheBaselineAndSkipsIllegalText)
{
    std::unique_ptr<PF_Font> font(PF_Font::GetFreeTypeFontFile((kDejaVu + "DejaVuSans.ttf").c_str()));
    ASSERT_TRUE(font);
    auto image = MakeImage(60, 30, 32, kWhite);
    font->DrawString(image.get(), "HH", 10, 20, kBlack);
    DumpForInspection(*image, "font_freetype_HH");
    const InkBounds ink = FindInk(*image, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_EQ(ink.bottom, 19);
    EXPECT_GE(ink.top, 20 - 11);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 10 + font->StringWidth("HH", false));

    // The two letters are legal, yet they are not drawn either: the whole string is refused, which
    // agrees with its measured width of 0.
    auto untouched = MakeImage(60, 30, 32, kWhite);
    font->DrawString(untouched.get(), "HH\xC0\x80", 10, 20, kBlack);
    EXPECT_TRUE(FindInk(*untouched, kWhite).Empty());

    // A positive offset moves the text down, so the lowest row goes from 19 to 22.
    font->fBaselineOffset = 3;
    auto lowered = MakeImage(60, 30, 32, kWhite);
    font->DrawString(lowered.get(), "HH", 10, 20, kBlack);
    EXPECT_EQ(FindInk(*lowered, kWhite).bottom, 22);
}

TEST_F(PF_FontTest, OneOutlineFontServesSeveralThreads)
{
    std::unique_ptr<PF_Font> font(PF_Font::GetFreeTypeFontFile((kDejaVu + "DejaVuSans.ttf").c_str()));
    ASSERT_TRUE(font);
    // This width is taken before any thread runs, so it cannot be affected by what the threads do
    // to the font.
    const int expected = font->StringWidth("Hamburgefonts", false);
    // Each thread has a record and an image of its own; the font is the one thing they share. The
    // record goes through the thread's void pointer, since a lambda that is used as a plain
    // function cannot capture anything.
    struct Work {
        const PF_Font* font;
        int width = 0;
        bool inked = false;
    };
    auto body = [](void* data) -> long {
        Work* work = static_cast<Work*>(data);
        auto image = MakeImage(120, 20, 32, kWhite);
        // The image is not cleared between turns, so the text piles up on itself. That does no
        // harm, because only the presence of ink is checked.
        for (int i = 0; i < 50; i++) {
            work->width = work->font->StringWidth("Hamburgefonts", false);
            work->font->DrawString(image.get(), "Hamburgefonts", 2, 15, kBlack);
        }
        work->inked = !FindInk(*image, kWhite).Empty();
        return 0;
    };
    Work works[4];
    pthread_t threads[4];
    for (int i = 0; i < 4; i++) {
        works[i].font = font.get();
        threads[i] = PF_StartThread(body, &works[i]);
        ASSERT_NE(threads[i], pthread_t{});
    }
    for (int i = 0; i < 4; i++) {
        // The join comes before the results are read; without it the thread might still be writing
        // them.
        pthread_join(threads[i], nullptr);
        EXPECT_EQ(works[i].width, expected);
        EXPECT_TRUE(works[i].inked);
    }
}

// --- Native fonts ---

TEST_F(PF_FontTest, NativeFontsAreFoundByFamilyAndStyle)
{
    struct Case {
        const char* name;
        int style;
        const char* displayName;
    };
    // A name may be a family in any case of letters, a full name with its style, or the form
    // without blanks such as "DejaVuSans-Oblique". The style asked for is added to what the name
    // already says: "DejaVu Sans Bold" with italic gives the bold oblique face.
    const Case cases[] = {
        {"DejaVu Sans", PF_Font::kStylePlain, "DejaVu Sans"},
        {"DejaVu Sans", PF_Font::kStyleBold, "DejaVu Sans Bold"},
        {"DejaVu Sans", PF_Font::kStyleItalic, "DejaVu Sans Oblique"},
        {"dejavu sans", PF_Font::kStyleBold, "DejaVu Sans Bold"},
        {"DejaVu Sans Bold", PF_Font::kStylePlain, "DejaVu Sans Bold"},
        {"DejaVu Sans Bold", PF_Font::kStyleItalic, "DejaVu Sans Bold Oblique"},
        {"DejaVuSans-Oblique", PF_Font::kStylePlain, "DejaVu Sans Oblique"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " style " << c.style);
        std::unique_ptr<PF_Font> font(PF_Font::GetNativeFont(c.name, 12, c.style, false));
        ASSERT_TRUE(font);
        EXPECT_EQ(font->fType, PF_Font::kNativeType);
        EXPECT_EQ(font->fSize, 12);
        EXPECT_EQ(font->DisplayName(), PF_String(c.displayName));
    }
    std::unique_ptr<PF_Font> plain(PF_Font::GetNativeFont("DejaVu Sans", 12, PF_Font::kStylePlain, false));
    std::unique_ptr<PF_Font> bold(PF_Font::GetNativeFont("DejaVu Sans", 12, PF_Font::kStyleBold, false));
    EXPECT_EQ(plain->Name(), PF_String("DejaVuSans"));
    EXPECT_GT(bold->StringWidth("Hamburgefonts", false), plain->StringWidth("Hamburgefonts", false));
    // An unknown family gives null and not some substitute font, so the caller has to choose what
    // to fall back on.
    EXPECT_EQ(PF_Font::GetNativeFont("No Such Family Anywhere", 12, 0, false), nullptr);
    EXPECT_EQ(PF_Font::GetNativeFont(nullptr, 12, 0, false), nullptr);
}

TEST_F(PF_FontTest, NativeMetricsScaleWithThePointSize)
{
    // With true as the last argument the font carries a second font of twice the size, which has
    // no double font of its own.
    std::unique_ptr<PF_Font> font(PF_Font::GetNativeFont("DejaVu Sans", 12, 0, true));
    ASSERT_TRUE(font);
    // 12 x 1901 / 2048 = 11.14 above the baseline, 12 x 483 / 2048 = 2.83 below.
    EXPECT_EQ(font->FontHeight(), 11);
    // The parts above and below the baseline are rounded separately: 11.14 gives 11, 2.83 gives 3,
    // and together they make 14.
    EXPECT_EQ(font->LineToLineHeight(), 14);
    ASSERT_TRUE(font->fDoubleFont);
    EXPECT_EQ(font->fDoubleFont->fSize, 24);
    EXPECT_EQ(font->fDoubleFont->fDoubleFont, nullptr);
    EXPECT_EQ(font->fDoubleFont->FontHeight(), 22);
    for (const char* text : {"Hamburgefonts", "i", "x y z"}) {
        SCOPED_TRACE(text);
        // Measured with the double font, a width is that font's width halved as a whole number, so
        // an odd pixel is lost. The two sizes round separately, so twice the small width may
        // differ from the large one by up to 2.
        EXPECT_EQ(font->StringWidth(text, true), font->fDoubleFont->StringWidth(text, false) / 2);
        EXPECT_NEAR(font->fDoubleFont->StringWidth(text, false), 2 * font->StringWidth(text, false), 2);
    }
    EXPECT_EQ(font->StringWidth("ab\xC0\x80", false), 0);
}

TEST_F(PF_FontTest, NativeTextDrawsOnlyIntoThirtyTwoBits)
{
    std::unique_ptr<PF_Font> font(PF_Font::GetNativeFont("DejaVu Sans", 12, 0, false));
    ASSERT_TRUE(font);
    auto image = MakeImage(60, 30, 32, kWhite);
    font->DrawString(image.get(), "HH", 10, 20, kBlack);
    DumpForInspection(*image, "font_native_HH");
    const InkBounds ink = FindInk(*image, kWhite);
    ASSERT_FALSE(ink.Empty());
    EXPECT_EQ(ink.bottom, 19);
    EXPECT_GE(ink.top, 20 - 11);
    EXPECT_GE(ink.left, 10);
    // One pixel more than the measured width is allowed on the right, which the FreeType test does
    // not need.
    EXPECT_LE(ink.right, 10 + font->StringWidth("HH", false) + 1);
    // Here 16 and 8 bits stay untouched as well, unlike with bitmap and outline fonts, so a caller
    // with such an image needs a font of another kind.
    for (int depth : {24, 16, 8}) {
        auto other = MakeImage(60, 30, depth, kWhite);
        font->DrawString(other.get(), "HH", 10, 20, kBlack);
        EXPECT_TRUE(FindInk(*other, kWhite).Empty()) << "depth " << depth;
    }
}

// A font keeps the glyphs and widths it worked out for the next strings: what
// it drew and measured before never changes what it draws now. "ab" puts the
// "a" at a whole pixel and "ba" puts it between pixels, so a font that had
// kept the "a" of "ab" for "ba" would draw a different "a" than a new font.
TEST_F(PF_FontTest, NativeTextDrawsTheSameWhateverTheFontDrewBefore)
{
    const rgb_color kHalfBlack{0, 0, 0, 128};
    for (const rgb_color& colour : {kBlack, kHalfBlack}) {
        std::unique_ptr<PF_Font> used(PF_Font::GetNativeFont("DejaVu Sans", 13, 0, false));
        std::unique_ptr<PF_Font> fresh(PF_Font::GetNativeFont("DejaVu Sans", 13, 0, false));
        ASSERT_TRUE(used && fresh);
        auto scratch = MakeImage(80, 30, 32, kWhite);
        // This string comes first so that the used font has already worked out an "a" and a "b"
        // when "ba" is drawn.
        used->DrawString(scratch.get(), "ab", 10, 20, colour);
        EXPECT_EQ(used->StringWidth("ab", false), fresh->StringWidth("ab", false));
        for (const char* text : {"ba", "ab", "bab"}) {
            auto ours = MakeImage(80, 30, 32, kWhite);
            auto theirs = MakeImage(80, 30, 32, kWhite);
            used->DrawString(ours.get(), text, 10, 20, colour);
            // A new font is made for each string, so the reference image never depends on an
            // earlier drawing.
            std::unique_ptr<PF_Font> once(PF_Font::GetNativeFont("DejaVu Sans", 13, 0, false));
            once->DrawString(theirs.get(), text, 10, 20, colour);
            EXPECT_FALSE(FindInk(*ours, kWhite).Empty()) << text;
            // The whole buffer is compared, alpha included, so even a difference of one step at
            // the edge of a letter fails the test.
            EXPECT_EQ(std::memcmp(ours->fPixels, theirs->fPixels, static_cast<size_t>(ours->fRowBytes) * ours->fHeight), 0)
                << text << " alpha " << int(colour.a);
        }
    }
}

// Every printable Latin-1 character, with characters on either side that are
// never prepared (the euro sign, a macron, one DejaVu Sans lacks) in UTF-32.
std::vector<UTF32> PreparedAndOtherCharacters()
{
    // The loop leaves out the control characters 0x7F to 0x9F, which gives 95 + 96 = 191
    // characters, or 194 with the three added below.
    std::vector<UTF32> text;
    for (UTF32 c = 0x20; c <= 0xFF; c++)
        if (c <= 0x7E || c >= 0xA0)
            text.push_back(c);
    // Position 40 holds "H", so the three extra characters stand between "G" and "H", in the midst
    // of prepared ones. This tests the change from one kind of glyph to the other in both
    // directions.
    text.insert(text.begin() + 40, {0x20AC, 0x0101, 0x4E2D});
    return text;
}

// Fonts draw the printable Latin-1 characters from glyphs prepared when the
// font was made; they must measure and draw them byte for byte as a font that
// asks FreeType for every glyph. Each turn of the text puts every character
// after other ones, so each is drawn at many of the 64 sub-pixel offsets;
// 24 pixels is above the sizes whose renderings are kept, where only the
// advances are prepared.
TEST_F(PF_FontTest, PreparedGlyphsMeasureAndDrawAsFreeTypeDoes)
{
    struct Case {
        int size;
        int style;
        rgb_color colour;
    };
    const Case cases[] = {
        {10, PF_Font::kStylePlain, kBlack},  {10, PF_Font::kStylePlain, rgb_color{0, 0, 0, 128}},
        {13, PF_Font::kStyleItalic, kBlack}, {15, PF_Font::kStyleBold, kBlack},
        {16, PF_Font::kStylePlain, kBlack},  {24, PF_Font::kStylePlain, kBlack},
    };
    const std::vector<UTF32> characters = PreparedAndOtherCharacters();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " style " << c.style << " alpha " << int(c.colour.a));
        auto prepared = PFi_NativeFont::Find("DejaVu Sans", c.size, c.style);
        // Both fonts have the same face, size and style; the extra argument alone makes this one
        // ask FreeType for its glyphs.
        auto reference =
            PFi_NativeFont::Find("DejaVu Sans", c.size, c.style, PFi_NativeFont::Glyphs::kFromFreeType);
        ASSERT_TRUE(prepared && reference);
        // The margin of two sizes leaves room for the start at x = 3 and for ink beyond the last
        // advance. The height of three sizes puts the baseline at two thirds, for size 10 at row
        // 20 of 30.
        const int width = reference->Width(characters.data(), characters.size()) + 2 * c.size;
        auto ours = MakeImage(width, 3 * c.size, 32, kWhite);
        auto theirs = MakeImage(width, 3 * c.size, 32, kWhite);
        const size_t bytes = static_cast<size_t>(ours->fRowBytes) * ours->fHeight;
        std::vector<UTF32> text = characters;
        for (size_t turn = 0; turn < text.size(); turn++) {
            // Each turn moves the first character to the end. Over all the turns every character
            // comes first once, so the single-character check below measures each of them alone.
            std::rotate(text.begin(), text.begin() + 1, text.end());
            ASSERT_EQ(prepared->Width(text.data(), text.size()), reference->Width(text.data(), text.size()))
                << "turn " << turn;
            ASSERT_EQ(prepared->Width(text.data(), 1), reference->Width(text.data(), 1)) << "character " << text[0];
            // Bytes of 0xFF are opaque white in 32 bits, the colour the images were made with, so
            // this clears them without writing each pixel by itself.
            std::memset(ours->fPixels, 0xFF, bytes);
            std::memset(theirs->fPixels, 0xFF, bytes);
            prepared->Draw(ours.get(), text.data(), text.size(), 3, 2 * c.size, c.colour);
            reference->Draw(theirs.get(), text.data(), text.size(), 3, 2 * c.size, c.colour);
            ASSERT_EQ(std::memcmp(ours->fPixels, theirs->fPixels, bytes), 0) << "turn " << turn;
        }
        // Two empty images would also be equal; this makes sure that something was drawn.
        EXPECT_FALSE(FindInk(*ours, kWhite).Empty());
    }
}

// Fonts of one face and size share their prepared glyphs; drawing with them
// from several threads at once draws what one thread alone draws.
TEST_F(PF_FontTest, NativeFontsOfOneSizeDrawAlikeOnSeveralThreads)
{
    // The text mixes ASCII with two accented Latin-1 letters. It is static so that the thread
    // function below can use it without a capture.
    static const char* const kText = "Opacity (%) \xC3\xA9t\xC3\xA9 Hamburgefonts";
    std::unique_ptr<PF_Font> alone(PF_Font::GetNativeFont("DejaVu Sans", 12, 0, false));
    ASSERT_TRUE(alone);
    auto expected = MakeImage(200, 20, 32, kWhite);
    alone->DrawString(expected.get(), kText, 2, 15, kBlack);
    // Unlike in the outline font test, each thread has its own font. What is under test is the
    // data that fonts of the same face and size share behind them.
    struct Work {
        std::unique_ptr<PF_Font> font;
        std::unique_ptr<PF_BaseImage> image;
        int width = 0;
    };
    auto body = [](void* data) -> long {
        Work* work = static_cast<Work*>(data);
        const size_t bytes = static_cast<size_t>(work->image->fRowBytes) * work->image->fHeight;
        for (int i = 0; i < 50; i++) {
            // The image is cleared on every turn because the soft edges of letters get darker when
            // drawn twice. The last turn then has to match the single drawing of the reference.
            std::memset(work->image->fPixels, 0xFF, bytes);
            work->width = work->font->StringWidth(kText, false);
            work->font->DrawString(work->image.get(), kText, 2, 15, kBlack);
        }
        return 0;
    };
    Work works[4];
    pthread_t threads[4];
    for (int i = 0; i < 4; i++) {
        works[i].font.reset(PF_Font::GetNativeFont("DejaVu Sans", 12, 0, false));
        ASSERT_TRUE(works[i].font);
        works[i].image = MakeImage(200, 20, 32, kWhite);
    }
    // Threads start only after all fonts and images are ready, so an early return from a failed
    // setup leaves no thread running.
    for (int i = 0; i < 4; i++) {
        threads[i] = PF_StartThread(body, &works[i]);
        ASSERT_NE(threads[i], pthread_t{});
    }
    const size_t bytes = static_cast<size_t>(expected->fRowBytes) * expected->fHeight;
    for (int i = 0; i < 4; i++) {
        pthread_join(threads[i], nullptr);
        EXPECT_EQ(works[i].width, alone->StringWidth(kText, false));
        EXPECT_EQ(std::memcmp(works[i].image->fPixels, expected->fPixels, bytes), 0) << "thread " << i;
    }
}

TEST_F(PF_FontTest, FontsOutliveTheFreeTypeShutdown)
{
    std::unique_ptr<PF_Font> font(PF_Font::GetFreeTypeFontFile((kDejaVu + "DejaVuSans.ttf").c_str()));
    std::unique_ptr<PF_Font> native(PF_Font::GetNativeFont("DejaVu Sans", 12, 0, false));
    ASSERT_TRUE(font);
    ASSERT_TRUE(native);
    // Both fonts are open and one has been used before the library goes down, so the checks below
    // concern faces that are still held at that moment.
    const int width = font->StringWidth("Hamburgefonts", false);
    PF_Font::ShutdownFreeType();
    EXPECT_EQ(PF_Font::gFTLibrary, nullptr);
    // After the shutdown no new font can be opened, while a font that is already open goes on
    // measuring as before.
    EXPECT_EQ(PF_Font::GetFreeTypeFontFile((kDejaVu + "DejaVuSans.ttf").c_str()), nullptr);
    EXPECT_EQ(font->StringWidth("Hamburgefonts", false), width);
    // Deleting the fonts after the shutdown is part of the test: letting go of a face has to work
    // then too.
    font.reset();
    native.reset();
    // Later tests rely on the library that the suite started once, so it has to be running again
    // when this test ends.
    ASSERT_TRUE(PF_Font::InitFreeType());
}

TEST_F(PF_FontTest, DefaultFontFoldersHoldTheInstalledFonts)
{
    const std::vector<std::string> folders = PFi_DefaultFontFolders();
    const bool holdsDejaVu = std::any_of(folders.begin(), folders.end(), [](const std::string& folder) {
        // The added slash makes this a test for whole folders: "/usr/share/fonts" contains the
        // DejaVu folder, while "/usr/share/fon" does not, though its letters match.
        return kDejaVu.compare(0, folder.size() + 1, folder + "/") == 0;
    });
    EXPECT_TRUE(holdsDejaVu);
    // The font scan enters subfolders, so a folder inside another one on the list would have its
    // fonts found twice.
    for (const std::string& folder : folders)
        for (const std::string& other : folders)
            EXPECT_FALSE(other != folder && folder.compare(0, other.size() + 1, other + "/") == 0)
                << folder << " lies inside " << other;
}

// --- The installed-font table ---

class PF_FontTableTest : public PF_ScratchFolderTest {
protected:
    static void SetUpTestSuite() { StartFontServices(); }

    void SetUp() override
    {
        // The base class has to go first, since the paths that follow are made inside its scratch
        // folder.
        PF_ScratchFolderTest::SetUp();
        std::filesystem::create_directories(At("one/b"));
        std::filesystem::create_directories(At("one/a"));
        std::filesystem::create_directories(At("two"));
        std::filesystem::copy_file(kDejaVu + "DejaVuSans-Bold.ttf", At("one/b/bold.ttf"));
        std::filesystem::copy_file(kDejaVu + "DejaVuSans.ttf", At("one/a/regular.ttf"));
        WriteFile("one/a/readme.txt", "not a font");
        std::filesystem::copy_file(kDejaVu + "DejaVuSans.ttf", At("two/another.ttf"));
        // A hidden file, a text file and a second copy of the regular face are there on purpose:
        // the first has to be listed, the second left out, and the third gives two entries with
        // one display name.
        std::filesystem::copy_file(kDejaVu + "DejaVuSans-Oblique.ttf", At("two/.hidden.ttf"));
        PF_StringList folders;
        folders.Add(At("one").c_str());
        folders.Add(At("two").c_str());
        PF_Font::SetFontFolders(&folders);
    }

    void TearDown() override
    {
        // The folder list is static and would otherwise carry this test's paths over into the
        // tests that follow.
        PF_Font::SetFontFolders(nullptr);
        PF_ScratchFolderTest::TearDown();
    }

    // The list holds untyped pointers to C strings. Turning each into a std::string makes the
    // checks compare the text and not the addresses.
    static std::string Entry(const PF_ArrayList& list, int i) { return static_cast<const char*>(list.ItemAt(i)); }
};

TEST_F(PF_FontTableTest, ScanListsFontFilesRecursivelyInNameOrder)
{
    // The flag is passed as a pointer, so the function has the form of a thread body and can be
    // started on a worker, as the last test does. A pointer to 1 asks for a rebuild, null does
    // not.
    int force = 1;
    EXPECT_EQ(PF_Font::BuildFontTables(&force), 0);
    ASSERT_TRUE(PF_Font::gFontTablesReady);
    ASSERT_EQ(PF_Font::gNumFonts, 4);
    // Paths are relative to the font folder they were found in. The folders keep the order in
    // which they were added, and names are sorted within each; the dot sorts before letters, so
    // the hidden file leads the second folder. File names and display names are two lists with the
    // same index.
    const char* files[] = {"a/regular.ttf", "b/bold.ttf", ".hidden.ttf", "another.ttf"};
    const char* names[] = {"DejaVu Sans Book", "DejaVu Sans Bold", "DejaVu Sans Oblique", "DejaVu Sans Book"};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(Entry(PF_Font::gFontFileNames, i), files[i]);
        EXPECT_EQ(Entry(PF_Font::gFontNames, i), names[i]);
    }

    // Without force a built table stays as it is.
    std::filesystem::remove(At("one/b/bold.ttf"));
    PF_Font::BuildFontTables(nullptr);
    EXPECT_EQ(PF_Font::gNumFonts, 4);
    // The forced scan notices the removed file, and the count falls from 4 to 3.
    PF_Font::BuildFontTables(&force);
    EXPECT_EQ(PF_Font::gNumFonts, 3);
}

// A FIFO named like a font is no font: opening it waited for a writer for
// ever, holding the font library. A linked folder is not entered.
TEST_F(PF_FontTableTest, TheScanPassesOverFIFOsAndLinkedFolders)
{
    ASSERT_EQ(mkfifo(At("two/pipe.ttf").c_str(), 0600), 0);
    // The link leads back to the folder that contains it, so a scan that followed it would meet
    // the same fonts again and again.
    std::filesystem::create_directory_symlink(At("one"), At("one/b/again"));
    int force = 1;
    EXPECT_EQ(PF_Font::BuildFontTables(&force), 0);
    // The count is that of the plain tree: neither the FIFO nor anything behind the link was
    // added.
    ASSERT_EQ(PF_Font::gNumFonts, 4);
    EXPECT_EQ(Entry(PF_Font::gFontFileNames, 3), "another.ttf");
    EXPECT_EQ(PF_Font::GetFreeTypeFontFile(At("two/pipe.ttf").c_str()), nullptr);
}

// A font file rewritten in place (a font reinstalled) is cut short under an open
// face: a face that mapped its file stopped the program at its next glyph. The
// glyphs read before may still draw; those the file no longer holds fail.
TEST_F(PF_FontTableTest, AnOpenFaceOutlivesItsFileCutShort)
{
    const std::string path = At("one/a/regular.ttf");
    std::unique_ptr<PF_Font> font(PF_Font::GetFreeTypeFontFile(path.c_str()));
    ASSERT_TRUE(font);
    auto before = MakeImage(60, 30, 32, kWhite);
    // Drawing once shows that the face works while its file is whole, so what happens later comes
    // from the cut.
    font->DrawString(before.get(), "H", 10, 20, kBlack);
    ASSERT_FALSE(FindInk(*before, kWhite).Empty());

    // Cutting the file to length 0 keeps the same file on disk, so the open face is affected;
    // removing it would leave the old contents readable through an open handle.
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    auto after = MakeImage(300, 30, 32, kWhite);
    // These characters have not been drawn before, so their glyphs have to be read now. Nothing is
    // checked on the image: the test passes when the program is still running after the call.
    font->DrawString(after.get(), "Qz \u0416\u044f\u20ac\u2202\u0b95", 10, 20, kBlack);
    EXPECT_EQ(std::unique_ptr<PF_Font>(PF_Font::GetFreeTypeFontFile(path.c_str())), nullptr);
}

TEST_F(PF_FontTableTest, FontsAreCreatedByExactDisplayName)
{
    int force = 1;
    PF_Font::BuildFontTables(&force);
    std::unique_ptr<PF_Font> bold(PF_Font::CreateFontByName("DejaVu Sans Bold"));
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->fType, PF_Font::kFreeTypeType);
    EXPECT_EQ(bold->DisplayName(), PF_String("DejaVu Sans Bold"));
    // Letter case counts here, unlike in the search for native fonts.
    EXPECT_EQ(PF_Font::CreateFontByName("dejavu sans bold"), nullptr);
    EXPECT_EQ(PF_Font::CreateFontByName("Nothing Like It"), nullptr);
    EXPECT_EQ(PF_Font::CreateFontByName(nullptr), nullptr);

    // Of two fonts with one display name the first scanned is opened: once its
    // file is gone the name no longer opens, though the second file is there.
    std::filesystem::remove(At("one/a/regular.ttf"));
    // The table has not been rebuilt, so the name still leads to "a/regular.ttf", which now exists
    // in neither folder.
    EXPECT_EQ(PF_Font::CreateFontByName("DejaVu Sans Book"), nullptr);
    // A file is looked for in every folder in order.
    std::filesystem::create_directories(At("two/a"));
    // The table keeps the path without its font folder, so a file at the same place below the
    // second folder serves the old entry with no new scan.
    std::filesystem::copy_file(kDejaVu + "DejaVuSans.ttf", At("two/a/regular.ttf"));
    std::unique_ptr<PF_Font> book(PF_Font::CreateFontByName("DejaVu Sans Book"));
    EXPECT_TRUE(book);
}

TEST_F(PF_FontTableTest, ANameLookupWaitsForTheScanOnAWorker)
{
    int force = 1;
    const pthread_t worker = PF_StartThread(PF_Font::BuildFontTables, &force);
    ASSERT_NE(worker, pthread_t{});
    // The worker may still be scanning at this point. The lookup has to wait for it; a search in a
    // half-filled table could miss the font.
    std::unique_ptr<PF_Font> font(PF_Font::CreateFontByName("DejaVu Sans Oblique"));
    // The flag lives on this stack and the worker has its address, so the test must not end before
    // the join. The count is read after it for the same reason: the scan is then complete.
    pthread_join(worker, nullptr);
    EXPECT_TRUE(font);
    EXPECT_EQ(PF_Font::gNumFonts, 4);
}

}  // namespace
