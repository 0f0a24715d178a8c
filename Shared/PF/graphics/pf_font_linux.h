#pragma once
// The platform side of native fonts: fontconfig finds a font file by name and
// style, FreeType measures and draws it at the asked point size (one point is
// one pixel at a scale of 1).
#include "pf_convertutf.h"
#include "pf_font_p.h"
#include "pf_image.h"
#include "pf_preparedglyphs.h"
#include "pf_string.h"

#include <memory>
#include <string>
#include <vector>

class PFi_NativeFont {
public:
    enum class Glyphs { kPrepared, kFromFreeType };
    // Null when no installed family, full name or PostScript name equals name
    // (ignoring case, as fontconfig compares them). kFromFreeType makes a font
    // that asks FreeType for every glyph, the reference the prepared ones are
    // checked against.
    static std::unique_ptr<PFi_NativeFont> Find(const char* name, int size, int style,
                                                Glyphs glyphs = Glyphs::kPrepared);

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
    // The advance (16.16 pixels) and glyph of c, asking FreeType when c is not
    // prepared; false when the glyph cannot be loaded. The caller holds the font's lock.
    bool Advance(UTF32 c, unsigned* glyph, long* advance) const;

    PFi_FaceHandle fFace;
    std::shared_ptr<const PFi_PreparedGlyphs> fPrepared;  // null for kFromFreeType
    int fPixelSize = 0;
    int fAscent = 0;
    int fDescent = 0;
    PF_String fName;
    PF_String fDisplayName;
};

// The font folders of the fontconfig configuration, outermost folders only
// (a folder inside another listed one is dropped), in the configuration's order.
std::vector<std::string> PFi_DefaultFontFolders();
