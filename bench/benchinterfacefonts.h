#pragma once
// Interface fonts installed for a benchmark program's lifetime. The built-in
// ones (font height 11) size and draw controls as in the program.
#include "pf_app.h"
#include "pf_font.h"

#include <memory>

struct BenchInterfaceFonts {
    BenchInterfaceFonts()
        : fRegular(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kRegularSmall)),
          fBold(PF_Font::CreateBuiltinFont(PF_BuiltinFont::kBoldSmall))
    {
        PF_App::gRegularFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
    }
    std::unique_ptr<PF_Font> fRegular, fBold;
};

// DejaVu Sans at 10 points through FreeType, installed as the interface fonts,
// for benchmarks that draw beside QPainter with the same face. `Loaded` is
// false when FreeType could not start.
struct BenchNativeFonts {
    BenchNativeFonts()
    {
        if (!PF_Font::InitFreeType())
            return;
        fRegular.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStylePlain, false));
        fBold.reset(PF_Font::GetNativeFont("DejaVu Sans", 10, PF_Font::kStyleBold, false));
        PF_App::gRegularFont = PF_App::gItalicFont = PF_App::gItalicLargeFont = fRegular.get();
        PF_App::gBoldFont = fBold.get();
        fLoaded = true;
    }
    bool Loaded() const { return fLoaded; }
    std::unique_ptr<PF_Font> fRegular, fBold;

private:
    bool fLoaded = false;
};
