#include "timelinecanvas.h"

#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_imageops.h"
#include "pf_vector2.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

// Whole numbers plainly, others with two decimals; never through the C
// library's locale.
std::string Number(float v)
{
    char text[32];
    const float whole = static_cast<float>(static_cast<long>(v));
    const auto result = whole == v ? std::to_chars(text, text + sizeof text, static_cast<long>(v))
                                   : std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

std::string RectText(PF_Rect r)
{
    return Number(static_cast<float>(r.left)) + " " + Number(static_cast<float>(r.top)) + " " +
           Number(static_cast<float>(r.right)) + " " + Number(static_cast<float>(r.bottom));
}

}  // namespace

void TimelineCanvas::Note(const std::string& entry) const
{
    if (fLog)
        fLog->push_back(entry);
}

std::string TimelineCanvas::ColorText() const
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", fColor.r, fColor.g, fColor.b, fColor.a);
    return text;
}

void TimelineCanvas::SetColor(rgb_color color)
{
    fColor = color;
    fG->SetColor(color);
}

void TimelineCanvas::SetPenWidth(int width)
{
    fG->SetPenWidth(width);
    if (fLog)
        Note("pen " + std::to_string(width));
}

void TimelineCanvas::SetSmoothing(bool on) { fG->SetSmoothing(on); }

void TimelineCanvas::SetClip(PF_Rect r)
{
    fG->SetClipRect(r);
    if (fLog)
        Note("clip " + RectText(r));
}

void TimelineCanvas::Line(float x1, float y1, float x2, float y2)
{
    fG->DrawLine(x1, y1, x2, y2);
    if (fLog)
        Note("line " + Number(x1) + " " + Number(y1) + " " + Number(x2) + " " + Number(y2) + " " + ColorText());
}

void TimelineCanvas::FillRect(PF_Rect r)
{
    fG->FillRect(r);
    if (fLog)
        Note("fill " + RectText(r) + " " + ColorText());
}

void TimelineCanvas::FrameRect(PF_Rect r)
{
    fG->DrawLine(r.left, r.top, r.right, r.top);
    fG->DrawLine(r.right, r.top, r.right, r.bottom);
    fG->DrawLine(r.right, r.bottom, r.left, r.bottom);
    fG->DrawLine(r.left, r.bottom, r.left, r.top);
    if (fLog)
        Note("frame " + RectText(r) + " " + ColorText());
}

void TimelineCanvas::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    PF_Vector2 edges[3][2] = {{{x1, y1}, {x2, y2}}, {{x2, y2}, {x3, y3}}, {{x3, y3}, {x1, y1}}};
    fG->BeginShape();
    for (auto& edge : edges)
        fG->AddLine(edge, 0.0f, 1.0f);
    fG->EndShape();
    if (fLog)
        Note("triangle " + Number(x1) + " " + Number(y1) + " " + Number(x2) + " " + Number(y2) + " " + Number(x3) +
             " " + Number(y3) + " " + ColorText());
}

void TimelineCanvas::FillOval(PF_Rect r)
{
    fG->FillOval(r);
    if (fLog)
        Note("oval " + RectText(r) + " " + ColorText());
}

void TimelineCanvas::FillRoundedRect(PF_Rect r, int radius)
{
    fG->FillRoundedRect(r, radius);
    if (fLog)
        Note("roundfill " + RectText(r) + " " + std::to_string(radius) + " " + ColorText());
}

void TimelineCanvas::FrameRoundedRect(PF_Rect r, int radius)
{
    fG->FrameRoundedRect(r, radius);
    if (fLog)
        Note("roundframe " + RectText(r) + " " + std::to_string(radius) + " " + ColorText());
}

void TimelineCanvas::GradientFill(PF_Rect r, int radius, rgb_color from, rgb_color to)
{
    fG->RoundedGradientFill(r, radius, true, from, to);
    if (fLog)
        Note("gradient " + RectText(r) + " " + std::to_string(radius));
}

void TimelineCanvas::Text(const char* text, PF_Font* font, PF_Rect r, PF_textAlignment h, PF_textAlignment v)
{
    fG->fFont = font;
    if (font)
        fG->DrawString(text, r, h, v);
    if (fLog)
        Note("text \"" + std::string(text) + "\" " + RectText(r) + " " + ColorText());
}

void TimelineCanvas::TextAt(const char* text, PF_Font* font, int x, int y, PF_textAlignment h, PF_textAlignment v)
{
    fG->fFont = font;
    fG->fPenPos = PF_Vector2(static_cast<float>(x), static_cast<float>(y));
    if (font)
        fG->DrawString(text, h, v);
    if (fLog)
        Note("text \"" + std::string(text) + "\" " + std::to_string(x) + " " + std::to_string(y) + " " + ColorText());
}

void TimelineCanvas::Image(const PF_image* image, int x, int y, const char* name, int number)
{
    if (image && image->HasPixels())
        fG->BlitAlpha(image, static_cast<float>(x), static_cast<float>(y), false);
    if (fLog)
        Note(std::string("image ") + name + (number >= 0 ? " " + std::to_string(number) : std::string()) + " " +
             std::to_string(x) + " " + std::to_string(y));
}

void TimelineCanvas::CachedGradient(PF_Rect r, rgb_color from, rgb_color to, GradientStrip* strip)
{
    const int scale = std::max(1, fG->fViewPixelScaling);
    const int width = (r.right - r.left + 1) * scale, height = (r.bottom - r.top + 1) * scale;
    if (width < 1 || height < 1)
        return;
    PF_BaseImage& cache = strip->image;
    const bool same = cache.HasPixels() && cache.fWidth == width && cache.fHeight == height && strip->from == from &&
                      strip->to == to;
    if (!same) {
        cache.Free();
        if (cache.Initialize(width, height, 32) != PF_BaseImage::kOK)
            return;
        PF_Graphics painter(&cache);
        painter.SetViewPixelScaling(scale);
        painter.BeginDraw();
        painter.RoundedGradientFill(PF_Rect(0, 0, r.right - r.left, r.bottom - r.top), 0, true, from, to);
        painter.EndDraw();
        strip->from = from;
        strip->to = to;
    }
    PF_ImageOps::Blit(&cache, &fG->fImage, r.left * scale, r.top * scale);
    if (fLog)
        Note("gradient " + RectText(r) + " 0");
}

void TimelineCanvas::Marker(float x, float y)
{
    fG->DrawMarker(x, y);
    if (fLog)
        Note("marker " + Number(x) + " " + Number(y) + " " + ColorText());
}

void TimelineCanvas::FatMarker(float x, float y, float half)
{
    fG->FillFatMarker(x, y, half);
    if (fLog)
        Note("fatmarker " + Number(x) + " " + Number(y) + " " + Number(half) + " " + ColorText());
}
