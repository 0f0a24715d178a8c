#pragma once
// The platform side of native fonts: fontconfig finds a font file by name and
// style, FreeType measures and draws it at the asked point size (one point is
// one pixel, as on the original platform at a scale of 1).
#include "pf_convertutf.h"
#include "pf_font_p.h"
#include "pf_image.h"
#include "pf_string.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class PFi_NativeFont {
public:
    // Null when no installed family, full name or PostScript name equals name
    // (ignoring case, as fontconfig compares them).
    static std::unique_ptr<PFi_NativeFont> Find(const char* name, int size, int style);

    int Ascent() const { return fAscent; }    // rounded, pixels
    int Descent() const { return fDescent; }  // rounded magnitude, pixels
    // The unhinted advance width, truncated toward zero. The caller holds the font's lock.
    int Width(const UTF32* text, size_t count) const;
    // Draws with the baseline on row y into a 32-bit image; the colour's alpha
    // scales the coverage. The caller holds the font's lock.
    void Draw(const PF_image* image, const UTF32* text, size_t count, int x, int y, const rgb_color& color) const;

    const PF_String& Name() const { return fName; }
    const PF_String& DisplayName() const { return fDisplayName; }

private:
    PFi_NativeFont() = default;
    // The unhinted advance of a glyph (16.16 pixels), loaded once; false when
    // the glyph cannot be loaded. The caller holds the font's lock.
    bool Advance(unsigned glyph, long* advance) const;

    // A glyph rendered at one of the 64 sub-pixel offsets: its coverage rows
    // (packed, one byte a pixel, empty when it draws nothing) and placement.
    struct RenderedGlyph {
        std::vector<uint8_t> coverage;
        unsigned width = 0;
        unsigned rows = 0;
        int left = 0;
        int top = 0;
        long advance = 0;  // unhinted, 16.16 pixels
    };
    // The glyph rendered at `subpixel` (0 to 63), kept for the next strings
    // drawn; null when it cannot be loaded. The caller holds the font's lock.
    const RenderedGlyph* Rendered(unsigned glyph, long subpixel) const;

    PFi_FaceHandle fFace;
    // Rendered glyphs by glyph index and sub-pixel offset (under the lock),
    // null for a glyph that failed to load, and the bytes they hold.
    mutable std::unordered_map<uint64_t, std::unique_ptr<RenderedGlyph>> fRendered;
    mutable size_t fRenderedBytes = 0;
    // Advances by glyph index, filled as glyphs are measured (under the lock):
    // kUnmeasured until then, kUnloadable for a glyph that failed to load.
    mutable std::vector<long> fAdvances;
    int fPixelSize = 0;
    int fAscent = 0;
    int fDescent = 0;
    PF_String fName;
    PF_String fDisplayName;
};

// The font folders of the fontconfig configuration, outermost folders only
// (a folder inside another listed one is dropped), in the configuration's order.
std::vector<std::string> PFi_DefaultFontFolders();
