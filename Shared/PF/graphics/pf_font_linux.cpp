/*
 * Finds installed fonts through fontconfig, then measures and draws UTF-32 text with them through
 * FreeType. Find turns a name and style into a family request, matches that to a font file, opens
 * the file's face at a pixel size and, when asked, attaches prepared glyphs. Width and Draw walk
 * the text with the same advances and kerning, trying a prepared glyph before the face. Both load
 * into the face's single glyph slot and Draw also changes its transform, so uses of one font must
 * not overlap. PFi_DefaultFontFolders separately reduces fontconfig's folder list to its outermost
 * folders.
 */
#include "pf_font_linux.h"

#include "pf_imageops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <strings.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Asking for no size gives the platform's default text size, as AppKit does.
constexpr int kDefaultPointSize = 12;

// fontconfig objects have their own release functions; unique_ptr calls these only for handles
// that are not null.
struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet* objects) const { FcObjectSetDestroy(objects); }
};
struct StrListDeleter {
    void operator()(FcStrList* list) const { FcStrListDone(list); }
};
using PatternHandle = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSetHandle = std::unique_ptr<FcFontSet, FontSetDeleter>;

bool FontconfigReady()
{
    // The static makes FcInit run once, even when threads race to get here; a failure is
    // remembered and not retried.
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

std::string StringOf(const FcPattern* pattern, const char* object)
{
    // The text found belongs to the pattern, so it is returned as a copy that outlives it. A
    // missing value gives an empty string.
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return std::string();
    return reinterpret_cast<const char*>(value);
}

int IntegerOf(const FcPattern* pattern, const char* object, int fallback)
{
    int value = fallback;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

// True when one of the pattern's values of object equals name, ignoring case.
bool HasName(const FcPattern* pattern, const char* object, const char* name)
{
    FcChar8* value = nullptr;
    // A font may carry several family names, for instance one per language, so values are tried
    // until the index runs past the last.
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; i++)
        if (value && strcasecmp(reinterpret_cast<const char*>(value), name) == 0)
            return true;
    return false;
}

// What a native font is matched by: a family and the traits wanted in it.
struct FontRequest {
    // RequestForName fills these fields by position, so their order matters; a request made from a
    // family alone takes the regular defaults.
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
};

// The installed fonts whose value of object equals name, in file order so the
// choice among several does not depend on the order of fontconfig's caches.
std::vector<FcPattern*> ListFonts(const char* object, const char* name, FontSetHandle* holder)
{
    PatternHandle pattern(FcPatternCreate());
    if (!pattern || !FcPatternAddString(pattern.get(), object, reinterpret_cast<const FcChar8*>(name)))
        return {};
    // The listed patterns carry only these properties; reading any other from them finds nothing.
    std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FILE, FC_INDEX, nullptr));
    // The holder owns the patterns. The pointers returned are borrowed, and end when the holder is
    // destroyed or passed to another ListFonts call.
    holder->reset(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!*holder)
        return {};
    std::vector<FcPattern*> fonts((*holder)->fonts, (*holder)->fonts + (*holder)->nfont);
    std::sort(fonts.begin(), fonts.end(), [](const FcPattern* a, const FcPattern* b) {
        const std::string fileA = StringOf(a, FC_FILE);
        const std::string fileB = StringOf(b, FC_FILE);
        // One collection file can hold several faces, so equal paths are ordered by face index.
        return fileA != fileB ? fileA < fileB : IntegerOf(a, FC_INDEX, 0) < IntegerOf(b, FC_INDEX, 0);
    });
    return fonts;
}

// A family name asks for its regular member; a full or PostScript name asks
// for that very font's family and traits.
std::optional<FontRequest> RequestForName(const char* name)
{
    FontSetHandle holder;
    if (!ListFonts(FC_FAMILY, name, &holder).empty())
        return FontRequest{name};
    for (const char* object : {FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
        const std::vector<FcPattern*> fonts = ListFonts(object, name, &holder);
        if (fonts.empty())
            continue;
        const FcPattern* font = fonts.front();
        // The full name of a bold italic font gives its family with bold weight and italic slant.
        // A property that is missing or not a single number takes the regular value. The family is
        // copied out before the holder frees the patterns.
        return FontRequest{StringOf(font, FC_FAMILY), IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR),
                           IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN), IntegerOf(font, FC_WIDTH, FC_WIDTH_NORMAL)};
    }
    return std::nullopt;
}

// The best installed member of the request's family; null when fontconfig can
// only offer another family.
PatternHandle MatchFont(const FontRequest& request)
{
    PatternHandle pattern(FcPatternCreate());
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, request.weight);
    FcPatternAddInteger(pattern.get(), FC_SLANT, request.slant);
    FcPatternAddInteger(pattern.get(), FC_WIDTH, request.width);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
    // whatever is still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternHandle match(FcFontMatch(nullptr, pattern.get(), &result));
    // fontconfig answers with the nearest font it has, even from an unrelated family, so the
    // family name is checked before the match is accepted.
    if (!match || !HasName(match.get(), FC_FAMILY, request.family.c_str()))
        return nullptr;
    return match;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double value)
{
    return static_cast<int>(value >= 0 ? std::floor(value + 0.5) : -std::floor(0.5 - value));
}

PF_String DisplayNameOf(const FcPattern* font)
{
    // Without a full name, the family and style are joined with a space.
    const std::string fullName = StringOf(font, FC_FULLNAME);
    if (!fullName.empty())
        return PF_String(fullName.c_str());
    PF_String name(StringOf(font, FC_FAMILY).c_str());
    name += " ";
    name += StringOf(font, FC_STYLE).c_str();
    return name;
}

}  // namespace

std::unique_ptr<PFi_NativeFont> PFi_NativeFont::Find(const char* name, int size, int style, Glyphs glyphs)
{
    if (!name || !*name || !FontconfigReady())
        return nullptr;
    std::optional<FontRequest> request = RequestForName(name);
    if (!request)
        return nullptr;
    // A style replaces one trait and keeps the rest, so bold asked of an italic font's full name
    // requests bold italic. Plain leaves the named font's own traits alone.
    if (style == PF_Font::kStyleBold)
        request->weight = FC_WEIGHT_BOLD;
    else if (style == PF_Font::kStyleItalic)
        request->slant = FC_SLANT_ITALIC;
    PatternHandle match = MatchFont(*request);
    if (!match)
        return nullptr;

    std::unique_ptr<PFi_NativeFont> font(new PFi_NativeFont());
    font->fFace = PFi_OpenFace(StringOf(match.get(), FC_FILE).c_str(), IntegerOf(match.get(), FC_INDEX, 0));
    FT_Face face = font->fFace.get();
    // Width and Draw divide by units_per_EM without checking it, so a face with zero must be
    // refused here.
    if (!face || !FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return nullptr;
    font->fPixelSize = size > 0 ? size : kDefaultPointSize;
    // Sizes are in 64ths of a point, and at 72 dots per inch a point is a pixel: size 12 passes
    // 768 and gives 12 pixels per em. The zero width means the same as the height.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(font->fPixelSize) * 64, 72, 72) != 0)
        return nullptr;
    const double scale = static_cast<double>(font->fPixelSize) / face->units_per_EM;
    // With 2048 units per em at 12 pixels, an ascender of 1900 is 11.13 and rounds to 11. A
    // descender of -500 is -2.93 and is stored as the positive 3.
    font->fAscent = RoundHalfAway(face->ascender * scale);
    font->fDescent = RoundHalfAway(std::fabs(face->descender * scale));
    font->fName = StringOf(match.get(), FC_POSTSCRIPT_NAME).c_str();
    font->fDisplayName = DisplayNameOf(match.get());
    if (glyphs == Glyphs::kPrepared)
        font->fPrepared = PFi_PreparedGlyphs::For(face, StringOf(match.get(), FC_FILE),
                                                  IntegerOf(match.get(), FC_INDEX, 0), font->fPixelSize);
    return font;
}

// Gives the glyph index and its unhinted advance in 65536ths of a pixel. The result is false when
// the glyph cannot be loaded, and the advance must then be ignored.
bool PFi_NativeFont::Advance(UTF32 c, unsigned* glyph, long* advance) const
{
    if (const PFi_PreparedGlyphs::Glyph* prepared = fPrepared ? fPrepared->Find(c) : nullptr) {
        *glyph = prepared->index;
        *advance = prepared->advance;
        return prepared->loadable;
    }
    FT_Face face = fFace.get();
    *glyph = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, *glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    *advance = face->glyph->linearHoriAdvance;
    return true;
}

int PFi_NativeFont::Width(const UTF32* text, size_t count) const
{
    FT_Face face = fFace.get();
    const double scale = static_cast<double>(fPixelSize) / face->units_per_EM;
    double width = 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < count; i++) {
        unsigned glyph = 0;
        long advance = 0;
        const bool loaded = Advance(text[i], &glyph, &advance);
        FT_Vector kerning{0, 0};
        // Kerning comes in font units, so it is scaled to pixels: -100 units of 2048 at 12 pixels
        // is about -0.59. Index 0, the missing glyph, takes no part in it.
        if (FT_HAS_KERNING(face) && previous && glyph &&
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kerning) == 0)
            width += kerning.x * scale;
        if (loaded) {
            width += advance / 65536.0;
            previous = glyph;
        }
    }
    // Fractions are summed first and dropped only here: three advances of 6.5 make 19.5 and return
    // 19, where cutting each one would give 18.
    return static_cast<int>(width);
}

namespace {

// Blends 8-bit coverage with its top-left at (x, y); a translucent colour
// draws thinner coverage, worked out in faded.
void BlitCoverage(const PF_image& coverage, const PF_image* image, int64_t x, int64_t y, const rgb_color& color,
                  std::vector<uint8_t>* faded)
{
    PF_image record = coverage;
    // BlitGlyph ignores the colour's alpha, so it is worked into the coverage here; opaque colours
    // skip the copy. The caller's buffer is reused from glyph to glyph and holds only the latest
    // one.
    if (color.a < 255) {
        const size_t width = static_cast<size_t>(coverage.fWidth);
        faded->resize(width * static_cast<size_t>(coverage.fHeight));
        for (int32_t row = 0; row < coverage.fHeight; row++)
            for (size_t column = 0; column < width; column++)
                (*faded)[static_cast<size_t>(row) * width + column] =
                    PF_ImageOps::gAlphaMask[color.a][coverage.fPixels[row * coverage.fRowBytes + column]];
        record.fPixels = faded->data();
        // The faded copy has no row padding. With width 5 and a source stride of 8, row 2 column 3
        // is read at 19 and written at 13.
        record.fRowBytes = coverage.fWidth;
    }
    PF_Font::BlitGlyph(&record, image, x, y, color, false);
}

}  // namespace

void PFi_NativeFont::Draw(const PF_image* image, const UTF32* text, size_t count, int x, int y,
                          const rgb_color& color) const
{
    // Only 32-bit images are drawn on; other depths and fully transparent colours leave the image
    // untouched.
    if (!image || image->fDepth != 32 || color.a == 0)
        return;
    FT_Face face = fFace.get();
    const double scale = static_cast<double>(fPixelSize) / face->units_per_EM;
    double pen = 0;  // pixels from x, kept fractional so glyphs sit where Width measures them
    FT_UInt previous = 0;
    std::vector<uint8_t> faded;
    for (size_t i = 0; i < count; i++) {
        const PFi_PreparedGlyphs::Glyph* prepared = fPrepared ? fPrepared->Find(text[i]) : nullptr;
        const FT_UInt glyph = prepared ? prepared->index : FT_Get_Char_Index(face, text[i]);
        FT_Vector kerning{0, 0};
        if (FT_HAS_KERNING(face) && previous && glyph &&
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kerning) == 0)
            pen += kerning.x * scale;
        // The position is in 64ths of a pixel. With x 10 and pen 6.3 it is 640 + 403 = 1043:
        // column 16 and 19/64 of a pixel. Left of zero the split still holds, as -10 gives column
        // -1 and 54/64.
        const long penFixed = static_cast<long>(x) * 64 + std::lround(pen * 64);
        const PFi_PreparedGlyphs::Rendering* rendering = prepared ? fPrepared->RenderingAt(text[i], penFixed) : nullptr;
        if (rendering) {
            previous = glyph;
            // A rendering without pixels draws nothing but still moves the pen.
            if (rendering->width > 0)
                BlitCoverage(fPrepared->CoverageOf(*rendering), image, (penFixed >> 6) + rendering->left,
                             static_cast<int64_t>(y) - rendering->top, color, &faded);
            pen += prepared->advance / 65536.0;
            continue;
        }
        FT_Vector subpixel{penFixed & 63, 0};
        // The transform applies as a glyph is loaded, so the fraction of a pixel must be set
        // before FT_Load_Glyph renders the outline.
        FT_Set_Transform(face, nullptr, &subpixel);
        // A glyph that fails to load moves the pen no further, just as Width adds no advance for
        // it.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        previous = glyph;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.rows > 0 && bitmap.width > 0 && bitmap.buffer && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            PF_image record;
            // The pixels belong to the face's glyph slot and are overwritten by the next load, so
            // they are blended before the loop goes on.
            record.fPixels = bitmap.buffer;
            record.fWidth = static_cast<int32_t>(bitmap.width);
            record.fHeight = static_cast<int32_t>(bitmap.rows);
            record.fDepth = 8;
            record.fBytesPerPixel = 1;
            record.fRowBytes = bitmap.pitch;
            BlitCoverage(record, image, (penFixed >> 6) + slot->bitmap_left,
                         static_cast<int64_t>(y) - slot->bitmap_top, color, &faded);
        }
        pen += slot->linearHoriAdvance / 65536.0;
    }
    // The transform stays on the face, so it is put back to identity; otherwise later loads would
    // be shifted by the last glyph's fraction.
    FT_Set_Transform(face, nullptr, nullptr);
}

std::vector<std::string> PFi_DefaultFontFolders()
{
    if (!FontconfigReady())
        return {};
    std::vector<std::string> folders;
    std::unique_ptr<FcStrList, StrListDeleter> list(FcConfigGetFontDirs(nullptr));
    while (FcChar8* folder = list ? FcStrListNext(list.get()) : nullptr) {
        std::string path(reinterpret_cast<const char*>(folder));
        // Trailing slashes go so that two spellings of one folder compare equal, while the root
        // keeps its only character.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (std::find(folders.begin(), folders.end(), path) == folders.end())
            folders.push_back(path);
    }
    // fontconfig also lists the folders below each configured one; the scan
    // walks those itself.
    std::vector<std::string> outermost;
    for (const std::string& folder : folders) {
        const bool nested = std::any_of(folders.begin(), folders.end(), [&](const std::string& other) {
            // The added slash makes the match end at a folder boundary: /a/fonts/ttf lies below
            // /a/fonts, but /a/fonts2 does not.
            return other != folder && folder.compare(0, other.size() + 1, other + "/") == 0;
        });
        if (!nested)
            outermost.push_back(folder);
    }
    return outermost;
}
