/*
 * Draws text into an in-memory 32-bit image and checks where the ink lands. The fixture clears the
 * image, runs a draw and reduces the result to a bounding box or a full pixel copy. Most checks
 * compare two draws and derive the expected shift from font metrics, so they don't depend on glyph
 * shapes. The pen, font, matrix, clip and shadow scratch live in one graphics object and carry
 * over between draws within a test, while each test gets a fresh fixture.
 */
#include "pf_graphics.h"

#include "pf_baseimage.h"
#include "pf_font.h"
#include "pf_imageops.h"

#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Smallest rectangle holding every pixel with any alpha; empty (right < left)
// when nothing was drawn.
struct Ink {
    // The start values lose to the first inked pixel, so the scan needs no first-pixel case. All
    // four edges are updated together, which is why testing one axis is enough to detect
    // emptiness.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < left; }
};

class GraphicsText : public ::testing::Test {
protected:
    void SetUp() override
    {
        fFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularLarge));
        Target(200, 120);
    }

    // The image must have its pixels before it is attached, and drawing begins only after that. A
    // failed ASSERT here returns from this helper alone, not from its caller.
    void Target(int w, int h)
    {
        ASSERT_EQ(fImage.Initialize(w, h, 32), 0);
        Clear();
        ASSERT_EQ(fG.AttachToImage(&fImage), 0);
        fG.BeginDraw();
        fG.fFont = fFont.get();
        fG.SetColor(rgb_color{0, 0, 0, 255});
    }

    void Clear()
    {
        for (int y = 0; y < fImage.fHeight; ++y)
            std::memset(fImage.PixelAddress(0, y), 0, static_cast<size_t>(fImage.fWidth * 4));
    }

    // Byte 0 of each 4-byte pixel is read as its alpha. Both right and bottom are inclusive, so a
    // single inked pixel gives left == right.
    Ink InkBounds() const
    {
        Ink ink;
        for (int y = 0; y < fImage.fHeight; ++y)
            for (int x = 0; x < fImage.fWidth; ++x)
                if (fImage.PixelAddress(x, y)[0] != 0) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    }

    // Only the pixels are reset before the draw. The pen, font, matrix and clip stay as the
    // previous draw left them, so point-based callers set the pen inside the callable.
    template <typename Draw>
    Ink InkOf(Draw draw)
    {
        Clear();
        draw();
        return InkBounds();
    }

    // Copies every row for exact comparison, which also catches changes in coverage or colour that
    // leave the bounding box the same.
    std::vector<uint8_t> Pixels() const
    {
        std::vector<uint8_t> out;
        for (int y = 0; y < fImage.fHeight; ++y)
            out.insert(out.end(), fImage.PixelAddress(0, y), fImage.PixelAddress(0, y) + fImage.fWidth * 4);
        return out;
    }

    void PenAt(float x, float y) { fG.fPenPos = PF_Vector2(x, y); }

    int Ascent() const { return fFont->FontHeight(); }
    int Line() const { return fFont->LineToLineHeight(); }
    int Width(const char* text) const { return fFont->StringWidth(text, false); }

    // Members are destroyed in reverse order, so the graphics object goes before the image and
    // font it points to. Keep this order.
    std::unique_ptr<PF_Font> fFont;
    PF_BaseImage fImage;
    PF_Graphics fG;
};

// Checking all four edges proves that the ink kept its size as well as moved. Without the guard on
// the base, two blank images would match for a shift of zero.
void ExpectShifted(const Ink& moved, const Ink& base, int dx, int dy)
{
    ASSERT_FALSE(base.Empty());
    EXPECT_EQ(moved.left, base.left + dx);
    EXPECT_EQ(moved.right, base.right + dx);
    EXPECT_EQ(moved.top, base.top + dy);
    EXPECT_EQ(moved.bottom, base.bottom + dy);
}

}  // namespace

TEST_F(GraphicsText, AtAPointTheHorizontalPlacementPicksTheSideOfThePoint)
{
    const char* text = "Wavy frames";
    auto at = [&](PF_textAlignment h) {
        return InkOf([&] {
            PenAt(100, 60);
            fG.DrawString(text, h, TEXT_LEFT);
        });
    };
    // TEXT_RIGHT places the text to the right of the point, so it starts at the pen, and TEXT_LEFT
    // makes it end there. The small range from 100 to 102 leaves room for the blank columns before
    // the first glyph.
    const Ink starts = at(TEXT_RIGHT);
    EXPECT_GE(starts.left, 100);
    EXPECT_LE(starts.left, 102);
    EXPECT_LT(starts.top, 60);     // the baseline passes through the point
    EXPECT_LE(starts.bottom, 62);
    ExpectShifted(at(TEXT_LEFT), starts, -Width(text), 0);
    ExpectShifted(at(TEXT_CENTER), starts, -(Width(text) / 2), 0);
    ExpectShifted(at(TEXT_WRAP), starts, 0, 0);
}

TEST_F(GraphicsText, AtAPointTheVerticalPlacementMovesTheBaseline)
{
    auto at = [&](PF_textAlignment v) {
        return InkOf([&] {
            PenAt(20, 40);
            fG.DrawString("Keyframe", TEXT_RIGHT, v);
        });
    };
    const Ink baseline = at(TEXT_LEFT);
    const int a = Ascent();
    ExpectShifted(at(TEXT_TOP), baseline, 0, 0);
    // Each division truncates separately, so the terms can't be merged. With a = 15 the bottom
    // shift is 15 - 1 = 14, but 7 * 15 / 8 would give 13; the centre shift is 7 - 1 = 6, but 3 *
    // 15 / 8 would give 5.
    ExpectShifted(at(TEXT_BOTTOM), baseline, 0, a - a / 8);
    ExpectShifted(at(TEXT_CENTER), baseline, 0, a / 2 - a / 8);
}

TEST_F(GraphicsText, TabsAdvanceTheTextAfterThem)
{
    const Ink tabbed = InkOf([&] {
        PenAt(10, 40);
        fG.DrawString("a\tb", TEXT_RIGHT, TEXT_LEFT);
    });
    const Ink alone = InkOf([&] {
        PenAt(10.0f + static_cast<float>(Width("a\t")), 40);
        fG.DrawString("b", TEXT_RIGHT, TEXT_LEFT);
    });
    // Matching right edges show that drawing and measuring agree on the tab. This check is needed
    // as well, since they would also agree if both treated a tab as a space.
    EXPECT_GT(Width("a\t"), Width("a "));
    EXPECT_EQ(tabbed.right, alone.right);
}

TEST_F(GraphicsText, InARectangleTheTextMeetsTheChosenEdges)
{
    const PF_Rect r(30, 20, 169, 89);
    const char* text = "Onion skin";
    auto in = [&](PF_textAlignment h, PF_textAlignment v) {
        return InkOf([&] { fG.DrawString(text, r, h, v); });
    };
    const Ink topLeft = in(TEXT_LEFT, TEXT_LEFT);
    const int a = Ascent();
    // The default hangs the text from the top-left corner.
    EXPECT_GE(topLeft.left, r.left);
    EXPECT_GE(topLeft.top, r.top);
    EXPECT_LT(topLeft.top, r.top + a);
    // Right alignment subtracts the text width from the inclusive right edge, without adding one.
    // For a width of 70 the shift is 169 - 70 - 30 = 69, while centring uses the full 140 columns
    // and gives 70 - 35 = 35.
    const int toRight = r.right - Width(text) - r.left;
    ExpectShifted(in(TEXT_RIGHT, TEXT_LEFT), topLeft, toRight, 0);
    // The top placement has its baseline at r.top + a - a / 8, and the bottom placement puts it on
    // r.bottom. With a = 16 that is 20 + 14 = 34, so the shift is 89 - 34 = 55.
    ExpectShifted(in(TEXT_LEFT, TEXT_BOTTOM), topLeft, 0, r.bottom - (r.top + a - a / 8));
    ExpectShifted(in(TEXT_CENTER, TEXT_LEFT), topLeft, (r.right - r.left + 1) / 2 - Width(text) / 2, 0);
    ExpectShifted(in(TEXT_LEFT, TEXT_CENTER), topLeft, 0,
                  (r.bottom - r.top + 1) / 2 + a / 2 - a / 8 - (a - a / 8));
}

TEST_F(GraphicsText, WrapDrawsShortTextLikeLeftAndBreaksLinesAtLineBreaks)
{
    const PF_Rect r(10, 10, 189, 109);
    Clear();
    fG.DrawString("Short", r, TEXT_LEFT, TEXT_LEFT);
    const std::vector<uint8_t> left = Pixels();
    Clear();
    fG.DrawString("Short", r, TEXT_WRAP, TEXT_BOTTOM);  // vertical ignored only when wrapped
    EXPECT_NE(Pixels(), left);
    Clear();
    fG.DrawString("Short", r, TEXT_WRAP, TEXT_LEFT);
    EXPECT_EQ(Pixels(), left);

    const Ink one = InkOf([&] { fG.DrawString("ab", r, TEXT_WRAP, TEXT_LEFT); });
    const Ink two = InkOf([&] { fG.DrawString("ab\nab", r, TEXT_WRAP, TEXT_LEFT); });
    EXPECT_EQ(two.left, one.left);
    EXPECT_EQ(two.right, one.right);
    EXPECT_EQ(two.top, one.top);
    EXPECT_EQ(two.bottom, one.bottom + Line());
    // The empty line between two breaks still takes a full line step.
    const Ink gap = InkOf([&] { fG.DrawString("ab\n\nab", r, TEXT_WRAP, TEXT_LEFT); });
    EXPECT_EQ(gap.bottom, one.bottom + 2 * Line());
    // The pen ends at the top of the last line, not on its baseline. With a line step of 20, the
    // three lines start at 10, 30 and 50, and the pen stays at 50.
    EXPECT_EQ(fG.fPenPos.y, static_cast<float>(r.top + 2 * Line()));
}

TEST_F(GraphicsText, WrappedLinesAreCutToTheRectangleWidth)
{
    const char* text = "ease in ease out hold step linear";
    const int width = Width("ease in ease");
    // The right edge is inclusive, hence the - 1: a measured width of 80 gives columns 20 to 99,
    // exactly enough for the first three words.
    const PF_Rect r(20, 5, 20 + width - 1, 30);
    const Ink ink = InkOf([&] { fG.DrawString(text, r, TEXT_WRAP, TEXT_LEFT); });
    EXPECT_GE(ink.left, r.left);
    EXPECT_LE(ink.right, r.right);
    // Four lines: "ease in ease", "out hold step" no wider than the limit, and so on;
    // the text runs past r.bottom.
    const int lines = (ink.bottom - ink.top + Line() / 2) / Line() + 1;
    EXPECT_GE(lines, 3);
    EXPECT_GT(ink.bottom, r.bottom);
    EXPECT_EQ(fG.fPenPos.x, static_cast<float>(r.left));
}

TEST_F(GraphicsText, NothingIsDrawnWithoutAFontBehindTheViewerOrFarOffTheTarget)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float x, y;
        bool noFont;
        float perspective;
    } cases[] = {
        {"no font", 20, 40, true, 0.0f},
        {"behind the viewer", 20, 40, false, -1.0f},
        {"far below", 20, 120.0f + 200.0f, false, 0.0f},
        {"far above", 20, -200.0f, false, 0.0f},
        // Pen positions beyond the int range must neither overflow nor draw.
        {"right beyond int", 3e9f, 40, false, 0.0f},
        {"left beyond int", -3e9f, 40, false, 0.0f},
        {"huge", 1e30f, 1e30f, false, 0.0f},
        {"huge negative", -1e30f, -1e30f, false, 0.0f},
        {"infinite", kInf, 40, false, 0.0f},
        {"minus infinite", 20, -kInf, false, 0.0f},
        {"not a number", kNaN, kNaN, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Font and matrix are set again for every case, because an earlier one may have removed
        // the font or changed the matrix. The perspective value must be written after the reset,
        // which would otherwise erase it; 0 means the matrix is left alone.
        fG.fFont = c.noFont ? nullptr : fFont.get();
        fG.ResetTransformMatrix();
        if (c.perspective != 0.0f)
            fG.fMatrices[fG.fMatrixIndex].m[15] = c.perspective;
        const Ink ink = InkOf([&] {
            PenAt(c.x, c.y);
            fG.DrawString("Bones", TEXT_RIGHT, TEXT_LEFT);
            fG.DrawString("Bones", TEXT_LEFT, TEXT_CENTER);
            fG.DrawString("Bones", TEXT_CENTER, TEXT_BOTTOM);
            fG.DrawStringWithDropShadow(2, 200, "Bones", TEXT_LEFT, TEXT_LEFT);
        });
        EXPECT_TRUE(ink.Empty());
    }
}

TEST_F(GraphicsText, RectanglesSpanningTheIntRangeCentreTextOnTheOrigin)
{
    // Centred in a rectangle from INT_MIN to INT_MAX, the text sits about the
    // origin: only its right half shows, in the first line of the target.
    const PF_Rect all(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    // The rectangle is 2^32 wide, which doesn't fit in an int. Half of that is 2^31, and INT_MIN +
    // 2^31 = 0, so about half the text width is visible.
    for (bool shadow : {false, true}) {
        SCOPED_TRACE(shadow);
        const Ink ink = InkOf([&] {
            if (shadow)
                fG.DrawStringWithDropShadow(2, 200, "Bones", all, TEXT_CENTER, TEXT_CENTER);
            else
                fG.DrawString("Bones", all, TEXT_CENTER, TEXT_CENTER);
        });
        ASSERT_FALSE(ink.Empty());
        EXPECT_LE(ink.right, Width("Bones") / 2 + 2);
        EXPECT_LT(ink.bottom, Line());
    }
    // Wrapped into it, and aligned to its far edges, nothing overflows either.
    const Ink far = InkOf([&] {
        fG.DrawString("Bones and\nmore bones", all, TEXT_WRAP, TEXT_TOP);
        fG.DrawString("Bones", all, TEXT_RIGHT, TEXT_BOTTOM);
        fG.DrawStringWithDropShadow(2, 200, "Bones", all, TEXT_RIGHT, TEXT_BOTTOM);
    });
    // The edges at INT_MIN and INT_MAX both lie far outside the target, so correct placement
    // leaves it blank, while a wrapped coordinate could bring ink back into view.
    EXPECT_TRUE(far.Empty());
}

TEST_F(GraphicsText, TextIsClippedToTheClipRectangle)
{
    fG.SetClipRect(PF_Rect(0, 0, 59, 119));
    const Ink ink = InkOf([&] {
        PenAt(40, 40);
        fG.DrawString("Motion path", TEXT_RIGHT, TEXT_LEFT);
    });
    // A blank image has right == -1 and would pass the clip check below, so ink is required first.
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.right, 59);
}

TEST_F(GraphicsText, ShadowsSitCentredUnderTheTextAndTheScratchOnlyGrows)
{
    const char* text = "Shadow";
    const Ink plain = InkOf([&] {
        PenAt(60, 60);
        fG.DrawString(text, TEXT_RIGHT, TEXT_LEFT);
    });
    const int blur = 3;
    // In the point form of the shadow call the first alignment is the vertical one, and the text
    // starts at the pen. This therefore matches the plain draw above with TEXT_RIGHT, TEXT_LEFT.
    const Ink shadowed = InkOf([&] {
        PenAt(60, 60);
        fG.DrawStringWithDropShadow(blur, 255, text, TEXT_LEFT, TEXT_CENTER);
    });
    // Not offset: the silhouette spreads about equally on every side.
    const int leftSpread = plain.left - shadowed.left, rightSpread = shadowed.right - plain.right;
    const int topSpread = plain.top - shadowed.top, bottomSpread = shadowed.bottom - plain.bottom;
    EXPECT_GT(leftSpread, 0);
    EXPECT_LE(leftSpread, 2 * blur);
    EXPECT_NEAR(leftSpread, rightSpread, 1);
    EXPECT_NEAR(topSpread, bottomSpread, 1);
    const int scratchWidth = fG.fShadowImage.fWidth, scratchHeight = fG.fShadowImage.fHeight;
    // The scratch holds the text plus a margin of 2 * blur on each side, the same limit as for the
    // spread above. With blur 3 that adds 12 to both dimensions.
    EXPECT_EQ(scratchWidth, Width(text) + 4 * blur);
    EXPECT_EQ(scratchHeight, Line() + 4 * blur);

    // One letter needs a smaller scratch than the whole word, so unchanged dimensions show that
    // the larger one is kept and reused.
    PenAt(60, 90);
    fG.DrawStringWithDropShadow(blur, 255, "S", TEXT_LEFT, TEXT_LEFT);
    EXPECT_EQ(fG.fShadowImage.fWidth, scratchWidth);
    EXPECT_EQ(fG.fShadowImage.fHeight, scratchHeight);

    // The second alignment of the point form is not read.
    Clear();
    PenAt(60, 60);
    fG.DrawStringWithDropShadow(blur, 255, text, TEXT_LEFT, TEXT_LEFT);
    const std::vector<uint8_t> first = Pixels();
    // The pen isn't set again here, so equal pixels also require that the first shadow draw left
    // it in place.
    Clear();
    fG.DrawStringWithDropShadow(blur, 255, text, TEXT_LEFT, TEXT_RIGHT);
    EXPECT_EQ(Pixels(), first);
}

TEST_F(GraphicsText, ShadowsWithoutBlurOrOpacityDrawThePlainText)
{
    struct Case {
        int blur, opacity;
    } cases[] = {{0, 255}, {3, 0}};
    Clear();
    PenAt(30, 50);
    fG.DrawString("Plain", TEXT_RIGHT, TEXT_BOTTOM);
    const std::vector<uint8_t> plain = Pixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blur);
        Clear();
        PenAt(30, 50);
        fG.DrawStringWithDropShadow(c.blur, c.opacity, "Plain", TEXT_BOTTOM, TEXT_LEFT);
        EXPECT_EQ(Pixels(), plain);
        // The scratch has never been allocated: these calls take the plain path before reaching
        // it. This holds only while no earlier draw in the same test casts a shadow.
        EXPECT_EQ(fG.fShadowImage.fPixels, nullptr);
    }
}

TEST_F(GraphicsText, RectangleShadowsKeepTheBaselineOnTheTopEdgeAndWrapWithoutShadow)
{
    const PF_Rect r(40, 30, 159, 79);
    // The reference puts its baseline on the rectangle's top-left corner. The plain rectangle form
    // instead hangs text below the top edge, so the two forms place the same text differently.
    const Ink plainLine = InkOf([&] {
        PenAt(40, 30);
        fG.DrawString("Tween", TEXT_RIGHT, TEXT_LEFT);
    });
    const Ink shadowed = InkOf([&] { fG.DrawStringWithDropShadow(2, 255, "Tween", r, TEXT_LEFT, TEXT_LEFT); });
    EXPECT_LT(shadowed.top, plainLine.top);
    EXPECT_GT(shadowed.bottom, plainLine.bottom);
    EXPECT_NEAR(plainLine.top - shadowed.top, shadowed.bottom - plainLine.bottom, 1);

    const char* longText = "a long wrapped caption under the stage";
    const Ink wrappedShadow =
        InkOf([&] { fG.DrawStringWithDropShadow(2, 255, longText, r, TEXT_WRAP, TEXT_LEFT); });
    // The width is still that of the first shadow, 4 * 2 wider than its text. The long caption
    // would have enlarged the scratch had it been used.
    EXPECT_EQ(fG.fShadowImage.fWidth, Width("Tween") + 8);  // no scratch use for wrapped text
    EXPECT_GE(wrappedShadow.left, r.left);
    EXPECT_GT(wrappedShadow.bottom - wrappedShadow.top, Line());
}

TEST_F(GraphicsText, AtPixelScaleTwoTheDoubleFontDrawsAndWrappedLinesAdvanceHalfItsLine)
{
    std::unique_ptr<PF_Font> small(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall));
    // The small font owns its double. It is the same built-in font as the fixture's, so the draw
    // at scale 2 can be compared directly with the one at scale 1.
    small->fDoubleFont.reset(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularLarge));
    const Ink direct = InkOf([&] {
        PenAt(20, 40);
        fG.DrawString("Scaled", TEXT_RIGHT, TEXT_LEFT);
    });
    fG.fFont = small.get();
    fG.SetViewPixelScaling(2);
    const Ink doubled = InkOf([&] {
        PenAt(20, 40);
        fG.DrawString("Scaled", TEXT_RIGHT, TEXT_LEFT);
    });
    ExpectShifted(doubled, direct, 0, 0);
    // The double font is used only during the draw; the caller's font is still selected
    // afterwards.
    EXPECT_EQ(fG.fFont, small.get());

    const PF_Rect r(10, 10, 189, 109);
    const Ink one = InkOf([&] { fG.DrawString("ab", r, TEXT_WRAP, TEXT_LEFT); });
    const Ink two = InkOf([&] { fG.DrawString("ab\nab", r, TEXT_WRAP, TEXT_LEFT); });
    // Line() measures the fixture's large font, not the small one now selected. The half step
    // truncates, so a line height of 25 advances by 12.
    EXPECT_EQ(two.bottom, one.bottom + Line() / 2);
}
