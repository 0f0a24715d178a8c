#pragma once
// The built-in interface fonts (font height 11), installed for a benchmark
// program's lifetime so that controls size and draw as in the program.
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
