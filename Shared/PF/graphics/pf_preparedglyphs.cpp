/*
 * Prepares glyph indices, advances and, at small pixel sizes, antialiased coverage for printable
 * ASCII and upper Latin-1, so that text drawing need not go back to FreeType for them. For builds
 * one table per font file, face index and pixel size under a lock and hands out shared read-only
 * pointers. Measure has to run before Render, which relies on its indices; the lookups then only
 * read the finished arrays.
 */
#include "pf_preparedglyphs.h"

#include <map>
#include <mutex>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

namespace {

constexpr UTF32 kFirstAscii = 0x20, kLastAscii = 0x7E;
constexpr UTF32 kFirstLatin1 = 0xA0, kLastLatin1 = 0xFF;
constexpr int kAsciiSlots = static_cast<int>(kLastAscii - kFirstAscii + 1);
// 95 ASCII slots followed by 96 Latin-1 slots, 191 in all. ASCII comes first so that the rendered
// slots form a prefix of the table.
constexpr int kSlots = kAsciiSlots + static_cast<int>(kLastLatin1 - kFirstLatin1 + 1);
// Renderings are kept for the ASCII characters of interface sizes only: 64 of
// them a glyph take long to make, and larger text would keep big bitmaps for
// glyphs it may never draw.
constexpr int kRenderedSlots = kAsciiSlots;
constexpr int kLargestRenderedSize = 16;

// The character of a slot and the slot of a character (-1 when not prepared).
UTF32 CharacterOf(int slot)
{
    return slot < kAsciiSlots ? kFirstAscii + slot : kFirstLatin1 + (slot - kAsciiSlots);
}

// Inverse of CharacterOf: 0x41 gives slot 33, 0xE9 gives 73 + 95 = 168, and the control range 0x7F
// to 0x9F gives -1.
int SlotOf(UTF32 c)
{
    if (c >= kFirstAscii && c <= kLastAscii)
        return static_cast<int>(c - kFirstAscii);
    if (c >= kFirstLatin1 && c <= kLastLatin1)
        return static_cast<int>(c - kFirstLatin1) + kAsciiSlots;
    return -1;
}

constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// Tables stay for the rest of the run: a font made for one drawing and
// deleted after it finds its table ready the next time.
using RegistryKey = std::tuple<std::string, long, int>;
std::mutex gRegistryMutex;
std::map<RegistryKey, std::shared_ptr<const PFi_PreparedGlyphs>> gRegistry;

}  // namespace

// The face must already be set to the given file, index and pixel size: the table is measured from
// its current state, while the other arguments only form the key and decide whether to render.
std::shared_ptr<const PFi_PreparedGlyphs> PFi_PreparedGlyphs::For(FT_FaceRec_* face, const std::string& file,
                                                                  long index, int pixelSize)
{
    // Held while a table is built, so a second caller with the same key waits and then gets the
    // finished table.
    std::lock_guard lock(gRegistryMutex);
    std::shared_ptr<const PFi_PreparedGlyphs>& entry = gRegistry[RegistryKey(file, index, pixelSize)];
    if (!entry) {
        std::shared_ptr<PFi_PreparedGlyphs> table(new PFi_PreparedGlyphs());
        table->Measure(face);
        if (pixelSize <= kLargestRenderedSize)
            table->Render(face);
        entry = std::move(table);
    }
    return entry;
}

void PFi_PreparedGlyphs::Measure(FT_FaceRec_* face)
{
    fGlyphs.resize(kSlots);
    for (int slot = 0; slot < kSlots; slot++) {
        Glyph& glyph = fGlyphs[static_cast<size_t>(slot)];
        // A character the font lacks gets index 0, whose missing-glyph shape is measured like any
        // other.
        glyph.index = FT_Get_Char_Index(face, CharacterOf(slot));
        glyph.loadable = FT_Load_Glyph(face, glyph.index, kLoadFlags) == 0;
        if (glyph.loadable)
            glyph.advance = face->glyph->linearHoriAdvance;
    }
}

// The outline is loaded once and rendered moved by each offset, which makes
// the very coverage and placement that loading it moved by that offset makes.
void PFi_PreparedGlyphs::Render(FT_FaceRec_* face)
{
    // Renderings lie slot by slot, with kSubpixels consecutive entries each; RenderingAt uses the
    // same formula.
    fRenderings.resize(static_cast<size_t>(kRenderedSlots) * kSubpixels);
    for (int slot = 0; slot < kRenderedSlots; slot++) {
        Glyph& glyph = fGlyphs[static_cast<size_t>(slot)];
        FT_Glyph outline = nullptr;
        if (!glyph.loadable || FT_Load_Glyph(face, glyph.index, kLoadFlags) != 0 ||
            FT_Get_Glyph(face->glyph, &outline) != 0)
            continue;
        glyph.rendered = true;
        // One failed offset ends the loop and leaves the glyph unrendered, so a glyph offers
        // either all its offsets or none.
        for (int subpixel = 0; subpixel < kSubpixels && glyph.rendered; subpixel++)
            glyph.rendered = Keep(outline, subpixel, &fRenderings[static_cast<size_t>(slot) * kSubpixels + subpixel]);
        FT_Done_Glyph(outline);
    }
    fCoverage.shrink_to_fit();
}

bool PFi_PreparedGlyphs::Keep(FT_GlyphRec_* outline, int subpixel, Rendering* rendering)
{
    FT_Glyph moved = nullptr;
    // Each offset works on its own copy, because the conversion to a bitmap replaces the glyph it
    // is given and the outline is needed again.
    if (FT_Glyph_Copy(outline, &moved) != 0)
        return false;
    // FreeType counts the offset in 1/64 pixel, so subpixel 32 moves the outline right by half a
    // pixel.
    FT_Vector offset{subpixel, 0};
    if (FT_Glyph_To_Bitmap(&moved, FT_RENDER_MODE_NORMAL, &offset, 1) != 0) {
        // A failed conversion leaves the copy in place, so it still has to be released here.
        FT_Done_Glyph(moved);
        return false;
    }
    const FT_BitmapGlyph rendered = reinterpret_cast<FT_BitmapGlyph>(moved);
    const FT_Bitmap& bitmap = rendered->bitmap;
    bool kept = true;
    // A glyph without ink, such as the space, skips this block and still counts as kept, with its
    // rendering left as resize made it.
    if (bitmap.rows > 0 && bitmap.width > 0 && bitmap.buffer && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        // The record stores 16-bit fields; a bitmap that does not fit is refused rather than
        // truncated.
        kept = bitmap.width <= UINT16_MAX && bitmap.rows <= UINT16_MAX && rendered->left >= INT16_MIN &&
               rendered->left <= INT16_MAX && rendered->top >= INT16_MIN && rendered->top <= INT16_MAX;
        if (kept) {
            // An offset, not a pointer, since fCoverage may move as later bitmaps are appended.
            rendering->start = static_cast<uint32_t>(fCoverage.size());
            rendering->width = static_cast<uint16_t>(bitmap.width);
            rendering->rows = static_cast<uint16_t>(bitmap.rows);
            rendering->left = static_cast<int16_t>(rendered->left);
            rendering->top = static_cast<int16_t>(rendered->top);
            for (unsigned row = 0; row < bitmap.rows; row++) {
                // The source steps by pitch, but only width bytes are stored, so rows are packed
                // without padding and CoverageOf can use the width as row bytes.
                const uint8_t* source = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
                fCoverage.insert(fCoverage.end(), source, source + bitmap.width);
            }
        }
    }
    FT_Done_Glyph(moved);
    return kept;
}

const PFi_PreparedGlyphs::Glyph* PFi_PreparedGlyphs::Find(UTF32 c) const
{
    const int slot = SlotOf(c);
    return slot < 0 ? nullptr : &fGlyphs[static_cast<size_t>(slot)];
}

const PFi_PreparedGlyphs::Rendering* PFi_PreparedGlyphs::RenderingAt(UTF32 c, long subpixel) const
{
    const Glyph* glyph = Find(c);
    if (!glyph || !glyph->rendered)
        return nullptr;
    // The mask wraps the offset into one pixel, with 64 offsets -1 becomes 63; the caller accounts
    // for whole pixels. Latin-1 slots do not get here, as Render marks ASCII glyphs only.
    return &fRenderings[static_cast<size_t>(SlotOf(c)) * kSubpixels + static_cast<size_t>(subpixel & (kSubpixels - 1))];
}

// The record borrows the table's bytes: it is valid only while the table lives, and its pixels
// must not be written, since all holders of the table share them.
PF_image PFi_PreparedGlyphs::CoverageOf(const Rendering& rendering) const
{
    PF_image record;
    record.fPixels = const_cast<uint8_t*>(fCoverage.data() + rendering.start);
    record.fWidth = rendering.width;
    record.fHeight = rendering.rows;
    record.fDepth = 8;
    record.fBytesPerPixel = 1;
    record.fRowBytes = rendering.width;
    return record;
}
