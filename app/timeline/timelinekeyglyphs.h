#pragma once
#include "pf_baseimage.h"
#include "pf_rgbcolor.h"

class InterpSetting;

// The thirteen tinted key glyph sheets of the timeline (plain, selected, and
// one per label 1 to 11), each a strip of square cells cut from a greyscale
// resource image scaled to the glyph height in device pixels. Cells: 0 to 11
// the interpolation modes, 12 a marker, 13 a selection, 14 a selected cycle,
// 15 a selected pose, 16 a selected marker. Main thread.
class TimelineKeyGlyphs {
public:
    static constexpr int kLabels = 11;
    static constexpr int kMarkerMode = 1000;
    static constexpr int kCells = 17;

    TimelineKeyGlyphs();

    // Rebuilds the sheets (from the resource images "keyframes8", "16", "32"
    // or "64", whichever suits the height) when the size, the scale, the
    // darkness of the window background or the key selection colour changed.
    // The size is limited to 8 .. 64 logical pixels.
    void Build(int glyphSize, int backingScale);
    // The glyph of a key, a view into a sheet valid until the next call; at
    // scale 2 and above it reports half the size and carries the full one.
    const PF_image* KeyframeImage(const InterpSetting& s);
    // The cell of a key: the same rules as KeyframeImage.
    static int Cell(int mode, bool selected);
    static int EffectiveMode(int mode);
    // Timeline label colours 1 to 11; the plain tint for any other label.
    static rgb_color LabelColor(int label);

    int GlyphSize() const { return fGlyphSize; }
    int BackingScale() const { return fBackingScale; }
    const char* ResourceName() const { return fResourceName; }
    int BuildCount() const { return fBuildCount; }
    const PF_BaseImage& Sheet(int index) const { return fSheets[index]; }  // 0 plain, 1 selected, 1 + k label k
    rgb_color KeySelColor() const { return fKeySelColor; }

private:
    void Tint(PF_BaseImage* sheet, rgb_color color);

    PF_BaseImage fSheets[2 + kLabels];
    int fGlyphSize = 8;
    int fBackingScale = 1;
    int fDarkBackground = -1;
    rgb_color fKeySelColor{0, 0, 0, 0};
    const char* fResourceName = "";
    int fBuildCount = 0;
    PF_image fView;
    PF_image fHiResView;
};
