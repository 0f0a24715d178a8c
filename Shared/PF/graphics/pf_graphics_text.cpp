// Text drawing of the drawing interface: placement at a point and in a
// rectangle, word wrapping and the drop-shadow forms.
#include "pf_graphics.h"

#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_imageops.h"
#include "pf_saturate_p.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using pf_saturate::RoundHalfAway;

// The world point through the current matrix with z = 0; false behind the
// viewer and for points more than 2^28 pixels away (or not a number): text
// there would need millions of characters to reach the target, and refusing
// it keeps the placement arithmetic that follows inside the int range.
bool ProjectText(const PF_Graphics& g, float x, float y, int* px, int* py)
{
    constexpr double kFarAway = 1 << 28;
    const float* m = g.fMatrices[g.fMatrixIndex].m;
    const float w = m[3] * x + m[7] * y + m[15];
    if (!(w > 0.0f))
        return false;
    const double tx = (m[0] * x + m[4] * y + m[12]) / w, ty = (m[1] * x + m[5] * y + m[13]) / w;
    if (!(std::fabs(tx) <= kFarAway && std::fabs(ty) <= kFarAway))
        return false;
    *px = RoundHalfAway(tx);
    *py = RoundHalfAway(ty);
    return true;
}

// More than a line above or below the target shows nothing.
bool RowVisible(const PF_Graphics& g, int y, int lineHeight)
{
    return y >= -lineHeight && y <= g.fImage.fHeight + lineHeight;
}

// Native fonts measure in device pixels; the view measures in points.
int PointDivisor(const PF_Graphics& g)
{
    return g.fViewPixelScaling != 1 && g.fViewPixelScaling != 0 && g.fFont->fType == PF_Font::kNativeType
               ? g.fViewPixelScaling
               : 1;
}

int MeasureDivided(const PF_Font* font, const char* text, void* context)
{
    return font->StringWidth(text, false) / *static_cast<const int*>(context);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string LineText(const char* text, const PF_WrappedLine& line, bool trim)
{
    int end = line.fEnd;
    while (trim && end > line.fStart && IsBlank(text[end - 1]))
        --end;
    return std::string(text + line.fStart, static_cast<size_t>(end - line.fStart));
}

// Runs draw with the double-size font when the view is at pixel scale 2 or
// more and the font has one; true when it did.
template <typename Draw>
bool DrawWithDoubleFont(PF_Graphics& g, Draw draw)
{
    if (g.fViewPixelScaling < 2 || !g.fFont->fDoubleFont)
        return false;
    PF_Font* const single = g.fFont;
    g.fFont = single->fDoubleFont.get();
    draw();
    g.fFont = single;
    return true;
}

void DrawGlyphs(PF_Graphics& g, const char* text, int x, int y, const rgb_color& color)
{
    g.fFont->DrawString(&g.fClipImage, text, x - g.fClipRect.left, y - g.fClipRect.top, color);
}

// The blurred silhouette of the text under it, then the text; (x, y) is the
// baseline start in target pixels.
void DrawShadowed(PF_Graphics& g, int blur, int opacity, const char* text, int x, int y)
{
    const PF_Font& font = *g.fFont;
    const int ascent = font.FontHeight();
    const int width = font.StringWidth(text, false) + 4 * blur;
    const int height = font.LineToLineHeight() + 4 * blur;
    PF_BaseImage& shadow = g.fShadowImage;
    if ((!shadow.fPixels || shadow.fWidth < width || shadow.fHeight < height) &&
        shadow.Initialize(width, height, 32) != 0)
        return;
    PF_ImageOps::Clear(&shadow, rgb_color{0, 0, 0, 0});
    font.DrawString(&shadow, text, 2 * blur, ascent + 2 * blur, PF_ColorOps::Black);
    PF_ImageOps::AlphaBlurQuick(&shadow, blur);
    if (opacity <= 254)
        PF_ImageOps::RescaleAlpha(&shadow, 0, 255, opacity);
    PF_ImageOps::BlitAlpha(&shadow, &g.fClipImage, x - 2 * blur - g.fClipRect.left,
                           y - ascent - 2 * blur - g.fClipRect.top, true);
    DrawGlyphs(g, text, x, y, g.fColor);
}

// Extent and middle of a rectangle's edges in 64 bits: its edges may lie
// anywhere in the int range. Extents are limited to the int range.
int Extent(int low, int high)
{
    return static_cast<int>(std::min<int64_t>(static_cast<int64_t>(high) - low + 1, INT32_MAX));
}

float Middle(int low, int high)
{
    return static_cast<float>(low + (static_cast<int64_t>(high) - low + 1) / 2);
}

// Baseline shift of a point's vertical placement.
int BaselineShift(const PF_Font& font, PF_textAlignment v)
{
    const int ascent = font.FontHeight();
    if (v == TEXT_BOTTOM)
        return ascent - ascent / 8;
    if (v == TEXT_CENTER)
        return ascent / 2 - ascent / 8;
    return 0;
}

}  // namespace

void PF_Graphics::DrawString(const char* text, PF_textAlignment h, PF_textAlignment v)
{
    if (!fFont || !text)
        return;
    if (DrawWithDoubleFont(*this, [&] { DrawString(text, h, v); }))
        return;
    int x = 0, y = 0;
    if (!ProjectText(*this, fPenPos.x, fPenPos.y, &x, &y))
        return;
    y += BaselineShift(*fFont, v);
    if (!RowVisible(*this, y, fFont->LineToLineHeight()))
        return;
    const int width = fFont->StringWidth(text, false);
    if (h == TEXT_CENTER)
        x -= width / 2;
    else if (h == TEXT_LEFT)
        x -= width;
    DrawGlyphs(*this, text, x, y, fColor);
}

void PF_Graphics::DrawString(const char* text, const PF_Rect& r, PF_textAlignment h, PF_textAlignment v)
{
    if (!fFont || !text)
        return;
    if (DrawWithDoubleFont(*this, [&] { DrawString(text, r, h, v); }))
        return;
    int divisor = PointDivisor(*this);
    const int width = Extent(r.left, r.right);
    const bool wrap = h == TEXT_WRAP && (fFont->StringWidth(text, false) / divisor > width ||
                                         std::string(text).find_first_of("\r\n") != std::string::npos);
    if (!wrap) {
        PF_textAlignment pointH = TEXT_RIGHT, pointV = TEXT_BOTTOM;
        float x = static_cast<float>(r.left), y = static_cast<float>(r.top);
        if (h == TEXT_RIGHT) {
            x = static_cast<float>(r.right);
            pointH = TEXT_LEFT;
        } else if (h == TEXT_CENTER) {
            x = Middle(r.left, r.right);
            pointH = TEXT_CENTER;
        }
        if (v == TEXT_BOTTOM) {
            y = static_cast<float>(r.bottom);
            pointV = TEXT_TOP;
        } else if (v == TEXT_CENTER) {
            y = Middle(r.top, r.bottom);
            pointV = TEXT_CENTER;
        }
        fPenPos = PF_Vector2(x, y);
        DrawString(text, pointH, pointV);
        return;
    }
    const int lineHeight = fFont->LineToLineHeight() / (fViewPixelScaling != 0 ? fViewPixelScaling : 1);
    fPenPos = PF_Vector2(static_cast<float>(r.left), static_cast<float>(r.top));
    for (const PF_WrappedLine& line : PF_Font::WrapLines(fFont, text, width, true, MeasureDivided, &divisor)) {
        const float lineTop = fPenPos.y;
        DrawString(LineText(text, line, true).c_str(), TEXT_RIGHT, TEXT_BOTTOM);
        const int advance = (line.fAdvances ? 1 : 0) + line.fSkippedBreaks;
        fPenPos = PF_Vector2(static_cast<float>(r.left), lineTop + static_cast<float>(advance * lineHeight));
    }
}

void PF_Graphics::DrawStringWithDropShadow(int blur, int opacity, const char* text, PF_textAlignment v,
                                           PF_textAlignment unused)
{
    if (!fFont || !text)
        return;
    if (blur < 1 || opacity < 1) {
        DrawString(text, TEXT_RIGHT, v);
        return;
    }
    if (DrawWithDoubleFont(*this, [&] { DrawStringWithDropShadow(blur, opacity, text, v, unused); }))
        return;
    int x = 0, y = 0;
    if (!ProjectText(*this, fPenPos.x, fPenPos.y, &x, &y))
        return;
    y += BaselineShift(*fFont, v);
    if (!RowVisible(*this, y, fFont->LineToLineHeight()))
        return;
    DrawShadowed(*this, blur, opacity, text, x, y);
}

void PF_Graphics::DrawStringWithDropShadow(int blur, int opacity, const char* text, const PF_Rect& r,
                                           PF_textAlignment h, PF_textAlignment v)
{
    if (!fFont || !text)
        return;
    if (blur < 1 || opacity < 1) {
        DrawString(text, r, h, v);
        return;
    }
    if (DrawWithDoubleFont(*this, [&] { DrawStringWithDropShadow(blur, opacity, text, r, h, v); }))
        return;
    const int textWidth = fFont->StringWidth(text, false);
    const int width = Extent(r.left, r.right);
    if (h == TEXT_WRAP && textWidth > width) {
        // Wrapped text goes without a shadow; every line advances a full line.
        const int lineHeight = fFont->LineToLineHeight();
        int divisor = 1;
        float y = static_cast<float>(r.top);
        for (const PF_WrappedLine& line : PF_Font::WrapLines(fFont, text, width, false, MeasureDivided, &divisor)) {
            fPenPos = PF_Vector2(static_cast<float>(r.left), y);
            const bool endsAtBreak = line.fEnd > line.fStart && (text[line.fEnd - 1] == '\n' || text[line.fEnd - 1] == '\r');
            DrawString(LineText(text, line, endsAtBreak).c_str(), TEXT_RIGHT, TEXT_BOTTOM);
            y += static_cast<float>((1 + line.fSkippedBreaks) * lineHeight);
        }
        return;
    }
    float x = static_cast<float>(r.left);
    int shift = 0;
    if (h == TEXT_RIGHT) {
        x = static_cast<float>(r.right);
        shift = textWidth;
    } else if (h == TEXT_CENTER) {
        x = Middle(r.left, r.right);
        shift = textWidth / 2;
    }
    float y = static_cast<float>(r.top);
    if (v == TEXT_BOTTOM)
        y = static_cast<float>(r.bottom);
    else if (v == TEXT_CENTER)
        y = Middle(r.top, r.bottom);
    int px = 0, py = 0;
    if (!ProjectText(*this, x, y, &px, &py))
        return;
    // Unlike the plain form, the baseline lies on the top edge unless asked otherwise.
    const int ascent = fFont->FontHeight();
    if (v == TEXT_CENTER)
        py += ascent / 2 - ascent / 8;
    else if (v == TEXT_TOP)
        py += ascent - ascent / 8;
    if (!RowVisible(*this, py, fFont->LineToLineHeight()))
        return;
    DrawShadowed(*this, blur, opacity, text, px - shift, py);
}
