// Builds a character with the character wizard and saves it, without a display:
//   zavo-charwiz --preset "Boy Spiky"|Creature|Mannequin [--seed N] [--view 0-5] --out DOC
// A seed turns random line widths on and seeds their generator, so that the
// same seed gives the same character.
#include "characterwizard.h"
#include "pf_documentformat.h"
#include "pf_path.h"
#include "zavodoc.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: zavo-charwiz --preset NAME [--seed N] [--view 0-5] --out DOC\n");
    return 2;
}

bool ParseInt(const char* text, long& out)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, out);
    return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string preset = "Boy Spiky", out;
    long seed = -1, view = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--preset")
            preset = argv[i + 1];
        else if (option == "--out")
            out = argv[i + 1];
        else if (option == "--seed" ? !ParseInt(argv[i + 1], seed) || seed < 0
                                    : option != "--view" || !ParseInt(argv[i + 1], view) || view < 0 || view > 5)
            return Usage();
    }
    if (out.empty() || argc % 2 == 0)
        return Usage();
    CharacterWizard wizard;
    if (preset == "Creature")
        wizard.InitializePreset(CharacterWizard::kCreaturePreset);
    else if (preset == "Mannequin")
        wizard.InitializeMannequin();
    else if (preset == "Boy Spiky")
        wizard.InitializePreset(CharacterWizard::kBoySpiky);
    else
        return Usage();
    if (seed >= 0) {
        srandom(static_cast<unsigned>(seed));
        wizard.RandomizeLineWidth = true;
    }
    ZavoDoc doc;
    doc.SetShape(640, 480);
    const auto direction = static_cast<CharacterDirection>(view);
    (void)wizard.InsertCharacter(&doc, true, direction, true, false, false, nullptr);
    PF_Path path(out.c_str());
    const int type = PF_DocumentFormat::TypeForExtension(path.Extension().Buffer());
    const int result = doc.Save(out.c_str(), type, "", false, nullptr, 0, true, false);
    if (result != 0) {
        std::fprintf(stderr, "zavo-charwiz: cannot write %s (%d)\n", out.c_str(), result);
        return 1;
    }
    return 0;
}
