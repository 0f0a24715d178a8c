#pragma once
#include "pf_string.h"

class PF_Font;

// The outline font a text is laid out in. A name this machine cannot resolve
// (unknown, empty, a broken file) gives the fallback family instead, so that the
// editor and the command-line renders draw such a text alike and never blank.
class TextFont {
public:
    TextFont() = delete;

    // The family a text falls back to; without it, fontconfig's sans-serif.
    static constexpr const char* kFallbackFamily = "DejaVu Sans";

    // The font of that name, else the fallback; null only when the fallback
    // cannot be opened either. The caller owns the font.
    static PF_Font* Open(const char* name);
    // Whether the name resolves to a font of its own, without the fallback.
    static bool IsInstalled(const char* name);
    // The family the fallback resolves to here, for messages; empty without one.
    static PF_String FallbackName();
};
