#include "pf_drag.h"

#include "pf_baseimage.h"
#include "pf_font.h"
#include "pf_graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

// The badge fonts, largest first: the interface's bold face, then its regular one.
struct BadgeFont {
    const char* name;
    int size;
};
constexpr BadgeFont kBadgeFonts[] = {
    {"DejaVu Sans Bold", 12}, {"DejaVu Sans Bold", 10}, {"DejaVu Sans", 9}, {"DejaVu Sans", 8}};

// The badge's side in pixels with this font, wide enough that no scale wraps it.
int64_t BadgeSide(const PF_Font& font, const char* text, int scale)
{
    return std::max(int64_t{scale} * font.LineToLineHeight(), int64_t{scale} * font.StringWidth(text, scale > 1));
}

int Inset(int spare)
{
    return spare > 9 ? 4 : spare / 2;
}

}  // namespace

void PF_Drag::AddItemCountBadgeToDragImage(int count, const PF_image* image, int scale, PF_BaseImage** out)
{
    if (!out)
        return;
    *out = nullptr;
    if (!image)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%i", count);
    scale = std::max(scale, 1);  // a scale below 1 would shrink the badge to nothing or turn it inside out
    auto copy = std::make_unique<PF_BaseImage>();
    *copy = *image;
    const int width = copy->fWidth, height = copy->fHeight;
    std::unique_ptr<PF_Font> font;
    int64_t side = 0;
    for (const BadgeFont& candidate : kBadgeFonts) {
        std::unique_ptr<PF_Font> tried(PF_Font::GetNativeFont(candidate.name, candidate.size, 0, true));
        if (!tried)
            continue;
        side = BadgeSide(*tried, text, scale);
        if (int64_t{height} >= side + 2 && int64_t{width} >= 2 * side) {
            font = std::move(tried);
            break;
        }
    }
    if (font && copy->HasPixels()) {
        const int fitted = static_cast<int>(side);  // no larger than the image, as it fits
        const int ix = Inset(width - fitted), iy = Inset(height - fitted);
        const PF_Rect badge(width - fitted - ix, height - fitted - iy, width - ix, height - iy);
        // Drawn in pixels; at a higher scale the text takes the font's double size.
        PF_Graphics graphics(copy.get());
        graphics.fFont = scale > 1 && font->fDoubleFont ? font->fDoubleFont.get() : font.get();
        graphics.SetColor(255, 0, 0, 255);
        graphics.FillOval(badge);
        graphics.SetColor(255, 255, 255, 255);
        graphics.DrawString(text, badge, TEXT_CENTER, TEXT_CENTER);
        graphics.EndDraw();
    }
    *out = copy.release();
}
