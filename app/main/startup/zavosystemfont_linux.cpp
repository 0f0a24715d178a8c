/*
 * Has fontconfig match a "sans-serif" pattern and returns the first family name of the result; a
 * step that fails gives an empty string.
 */
#include "zavosystemfont.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

PF_String ZavoSystemFont::Family()
{
    if (!FcInit())
        return PF_String();
    Pattern request(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")));
    if (!request)
        return PF_String();
    // The configuration's substitutions and the defaults must be in the pattern before FcFontMatch
    // compares it.
    FcConfigSubstitute(nullptr, request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, request.get(), &result));
    FcChar8* family = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family)
        return PF_String();
    // The name lives inside the match, which is destroyed on return.
    return PF_String(reinterpret_cast<const char*>(family));
}
