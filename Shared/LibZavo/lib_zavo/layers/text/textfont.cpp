#include "textfont.h"

#include "pf_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <strings.h>

namespace {

using Pattern = std::unique_ptr<FcPattern, void (*)(FcPattern*)>;

constexpr const char* kSansSerif = "sans-serif";

// fontconfig's best match for a name; it always offers some font.
Pattern BestMatch(const char* name)
{
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)), FcPatternDestroy);
    if (!pattern || !FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return Pattern(nullptr, FcPatternDestroy);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    return Pattern(FcFontMatch(nullptr, pattern.get(), &result), FcPatternDestroy);
}

bool MatchIsNamed(const FcPattern& match, const char* name)
{
    for (const char* object : {FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
        FcChar8* value = nullptr;
        for (int i = 0; FcPatternGetString(&match, object, i, &value) == FcResultMatch; ++i)
            if (strcasecmp(reinterpret_cast<const char*>(value), name) == 0)
                return true;
    }
    return false;
}

// Only a font with an outline face can be laid out.
PF_Font* Outline(PF_Font* font)
{
    std::unique_ptr<PF_Font> held(font);
    return held && held->fFace ? held.release() : nullptr;
}

PF_Font* MatchedFile(const FcPattern& match)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(&match, FC_FILE, 0, &file) != FcResultMatch)
        return nullptr;
    return Outline(PF_Font::GetFreeTypeFontFile(reinterpret_cast<const char*>(file)));
}

// The installed font of that display name, else the font file fontconfig finds
// for the name (a family name such as "DejaVu Sans", say), when its family,
// full or PostScript name is the name asked for.
PF_Font* NamedFont(const char* name)
{
    if (!name || !*name)
        return nullptr;
    if (PF_Font* font = Outline(PF_Font::CreateFontByName(name)))
        return font;
    const Pattern match = BestMatch(name);
    return match && MatchIsNamed(*match, name) ? MatchedFile(*match) : nullptr;
}

}  // namespace

// fontconfig's choice for sans-serif depends on the machine's rules, so the
// fallback is a family named here first.
PF_Font* TextFont::Open(const char* name)
{
    if (PF_Font* font = NamedFont(name))
        return font;
    if (PF_Font* font = NamedFont(kFallbackFamily))
        return font;
    const Pattern sans = BestMatch(kSansSerif);
    return sans ? MatchedFile(*sans) : nullptr;
}

bool TextFont::IsInstalled(const char* name)
{
    return std::unique_ptr<PF_Font>(NamedFont(name)) != nullptr;
}

PF_String TextFont::FallbackName()
{
    if (IsInstalled(kFallbackFamily))
        return PF_String(kFallbackFamily);
    const Pattern sans = BestMatch(kSansSerif);
    FcChar8* family = nullptr;
    if (!sans || FcPatternGetString(sans.get(), FC_FAMILY, 0, &family) != FcResultMatch)
        return PF_String();
    return PF_String(reinterpret_cast<const char*>(family));
}
