#include "timelinekeyglyphs.h"

#include "interpsetting.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_imageops.h"
#include "pf_labellayercolor.h"
#include "zavoglobals.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr rgb_color kPlainTint{184, 184, 184, 255};
constexpr int kPlainSheet = 0;
constexpr int kSelectedSheet = 1;

// Labels 1 to 6 have tints of their own; 7 to 11 follow the shared label colours.
constexpr rgb_color kFixedLabelTints[6] = {
    {220, 64, 64, 255}, {240, 160, 0, 255}, {240, 240, 0, 255},
    {64, 220, 64, 255}, {64, 64, 220, 255}, {192, 96, 240, 255},
};

const char* ResourceForHeight(int side)
{
    switch (side) {
    case 8:
        return "keyframes8";
    case 16:
        return "keyframes16";
    case 32:
        return "keyframes32";
    default:
        return "keyframes64";
    }
}

uint8_t TintChannel(int v, int c)
{
    return static_cast<uint8_t>(InterpSetting::Nearest(static_cast<float>(v * c) / 255.0f));
}

}  // namespace

TimelineKeyGlyphs::TimelineKeyGlyphs() = default;

rgb_color TimelineKeyGlyphs::LabelColor(int label)
{
    if (label >= 1 && label <= 6)
        return kFixedLabelTints[label - 1];
    if (label >= 7 && label <= kLabels)
        return PF_LabelLayerColor::Shared()->ColorAt(label);
    return kPlainTint;
}

void TimelineKeyGlyphs::Build(int glyphSize, int backingScale)
{
    fGlyphSize = std::clamp(glyphSize, 8, 64);
    fBackingScale = std::max(1, backingScale);
    const int side = fGlyphSize * fBackingScale;
    const int dark = PF_ColorOps::WindowBackground.r < 128 ? 1 : 0;
    const rgb_color selection = ZavoGlobals::KeySelCol;
    PF_BaseImage& plain = fSheets[kPlainSheet];
    if (plain.HasPixels() && plain.fHeight == side && fDarkBackground == dark && fKeySelColor.r == selection.r &&
        fKeySelColor.g == selection.g && fKeySelColor.b == selection.b)
        return;
    fResourceName = ResourceForHeight(side);
    if (!PF_App::gApp)
        return;
    // A missing artwork is announced once and stands in as a placeholder.
    const PF_image* artwork = PF_App::gApp->ResourceImage(fResourceName, false, nullptr);
    if (!artwork->HasPixels() || artwork->fHeight < 1)
        return;
    // Only the cells in use are scaled: a custom artwork that is one row high
    // and thousands wide would otherwise ask for sheets of gigabytes.
    PF_image source = *artwork;
    source.fHiRes = nullptr;
    source.fWidth = static_cast<int>(std::min<int64_t>(source.fWidth, int64_t{kCells} * source.fHeight));
    fDarkBackground = dark;
    fKeySelColor = selection;
    ++fBuildCount;
    const int width = static_cast<int>(int64_t{source.fWidth} * side / source.fHeight);
    for (PF_BaseImage& sheet : fSheets) {
        sheet.Free();
        if (sheet.Initialize(width, side, 32) != PF_BaseImage::kOK)
            continue;
        PF_ImageOps::StretchBlit(&source, &sheet, 0, 0, width, side, true);
    }
    Tint(&fSheets[kPlainSheet], kPlainTint);
    for (int label = 1; label <= kLabels; ++label)
        Tint(&fSheets[kSelectedSheet + label], LabelColor(label));
    if (fSheets[kSelectedSheet].HasPixels())
        PF_ImageOps::ColorMultiply(&fSheets[kSelectedSheet], fKeySelColor);
}

// Red carries the grey level of the artwork; alpha stays as drawn.
void TimelineKeyGlyphs::Tint(PF_BaseImage* sheet, rgb_color color)
{
    for (int y = 0; y < sheet->fHeight; ++y) {
        for (int x = 0; x < sheet->fWidth; ++x) {
            uint8_t* p = sheet->PixelAddress(x, y);  // a, r, g, b
            const int v = p[1];
            p[1] = TintChannel(v, color.r);
            p[2] = TintChannel(v, color.g);
            p[3] = TintChannel(v, color.b);
        }
    }
}

int TimelineKeyGlyphs::EffectiveMode(int mode)
{
    if (mode < 0 || (mode >= 12 && mode <= 999))
        return ZavoGlobals::DefaultInterp >= 0 ? ZavoGlobals::DefaultInterp : INTERP_SMOOTH;
    return mode;
}

int TimelineKeyGlyphs::Cell(int mode, bool selected)
{
    const int m = EffectiveMode(mode);
    if (!selected)
        return m == kMarkerMode ? 12 : m;
    if (m == kMarkerMode)
        return 16;
    if (m == INTERP_CYCLE)
        return 14;
    return m == INTERP_POSE ? 15 : 13;
}

const PF_image* TimelineKeyGlyphs::KeyframeImage(const InterpSetting& s)
{
    const bool selected = (s.flags & KEY_SELECTED) != 0;
    const int label = s.tags & 15;
    const int sheetIndex = selected ? kSelectedSheet : (label >= 1 && label <= kLabels ? kSelectedSheet + label
                                                                                       : kPlainSheet);
    const PF_BaseImage& sheet = fSheets[sheetIndex];
    fView = PF_image();
    fHiResView = PF_image();
    if (!sheet.HasPixels())
        return &fView;
    const int side = sheet.fHeight;
    // A damaged file may hold any mode: cells past the strip show nothing.
    const int64_t left = int64_t{Cell(s.interpMode, selected)} * side;
    if (left < 0 || left >= sheet.fWidth)
        return &fView;
    fView = sheet;
    fView.fHiRes = nullptr;
    fView.fPixels = sheet.PixelAddress(static_cast<int>(left), 0);
    fView.fWidth = std::min(side, sheet.fWidth - static_cast<int>(left));
    fView.fHeight = side;
    if (fBackingScale >= 2) {
        fHiResView = fView;
        fView.fWidth /= 2;
        fView.fHeight /= 2;
        fView.fHiRes = &fHiResView;
    }
    return &fView;
}
