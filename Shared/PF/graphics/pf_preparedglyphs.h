#pragma once
// The glyphs interface text is made of, worked out once for a face at one
// pixel size: each printable Latin-1 character's glyph and unhinted advance
// and, at interface sizes, each printable ASCII character's coverage at each
// of the 64 sub-pixel offsets text is drawn at. A table is filled completely
// when the first font of its face and size is made and is only read
// afterwards, so every font of that face and size shares it and measuring or
// drawing text never changes it.
#include "pf_convertutf.h"
#include "pf_image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FT_FaceRec_;   // FreeType face handle (FT_Face)
struct FT_GlyphRec_;  // FreeType glyph image handle (FT_Glyph)

class PFi_PreparedGlyphs {
public:
    static constexpr int kSubpixels = 64;  // the pen is placed to 1/64 pixel

    struct Glyph {
        unsigned index = 0;     // in the face; 0 for a character the face lacks
        long advance = 0;       // unhinted, 16.16 pixels
        bool loadable = false;  // false: FreeType cannot load it, so it measures and draws nothing
        bool rendered = false;  // its coverage is kept at every sub-pixel offset
    };
    // A glyph's coverage at one sub-pixel offset and where it sits against the pen.
    struct Rendering {
        uint32_t start = 0;  // first byte in the table's coverage
        uint16_t width = 0;  // 0: the glyph draws nothing at this offset
        uint16_t rows = 0;
        int16_t left = 0;    // from the pen's whole pixel to the first column
        int16_t top = 0;     // from the baseline up to the first row
    };

    // The table of face `index` of file at pixelSize, shared by every font of
    // that face and size. face is the new font's own face, its size set and
    // not yet seen by any other thread; the first font of a face and size
    // fills the table from it.
    static std::shared_ptr<const PFi_PreparedGlyphs> For(FT_FaceRec_* face, const std::string& file, long index,
                                                         int pixelSize);

    // Null when the character is not prepared: the font asks FreeType itself.
    const Glyph* Find(UTF32 c) const;
    // Null unless Find(c) is rendered; subpixel is taken modulo 64.
    const Rendering* RenderingAt(UTF32 c, long subpixel) const;
    // An 8-bit image record over a rendering's coverage; it must not be written.
    PF_image CoverageOf(const Rendering& rendering) const;

private:
    PFi_PreparedGlyphs() = default;
    void Measure(FT_FaceRec_* face);
    void Render(FT_FaceRec_* face);
    // Renders outline moved right by subpixel/64 pixel into the table; false
    // when FreeType cannot or the rendering is too large to place.
    bool Keep(FT_GlyphRec_* outline, int subpixel, Rendering* rendering);

    std::vector<Glyph> fGlyphs;          // by slot: U+0020 to U+007E, then U+00A0 to U+00FF
    std::vector<Rendering> fRenderings;  // by ASCII slot and sub-pixel offset; empty above interface sizes
    std::vector<uint8_t> fCoverage;      // one byte a pixel, rows packed
};
