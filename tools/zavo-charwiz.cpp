// Builds a character with the character wizard and saves it, without a display:
//   zavo-charwiz --preset "Boy Spiky"|Creature|Mannequin [--seed N] [--view 0-5] [--parts FOLDER] --out DOC
// A seed turns random line widths on and seeds their generator, so that the
// same seed gives the same character. With a parts folder (laid out as the
// "Character Wizard" content folder) the preset's part documents come from it.
#include "characterwizard.h"
#include "pf_documentformat.h"
#include "pf_path.h"
#include "zavodoc.h"
#include "zavoglobals.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: zavo-charwiz --preset NAME [--seed N] [--view 0-5] [--parts FOLDER] --out DOC\n");
    return 2;
}

// The part documents a preset names, read from the parts folder; a missing
// one leaves that part generated.
struct PartDocuments {
    ZavoDoc* Load(const std::string& folder, const char* category, const char* file)
    {
        auto doc = std::make_unique<ZavoDoc>();
        const std::string path = folder + "/" + category + "/" + file;
        if (!doc->Load(path.c_str(), true, false, nullptr))
            return nullptr;
        docs.push_back(std::move(doc));
        return docs.back().get();
    }
    std::vector<std::unique_ptr<ZavoDoc>> docs;
};

bool ParseInt(const char* text, long& out)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, out);
    return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string preset = "Boy Spiky", out, parts;
    long seed = -1, view = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--preset")
            preset = argv[i + 1];
        else if (option == "--out")
            out = argv[i + 1];
        else if (option == "--parts")
            parts = argv[i + 1];
        else if (option == "--seed" ? !ParseInt(argv[i + 1], seed) || seed < 0
                                    : option != "--view" || !ParseInt(argv[i + 1], view) || view < 0 || view > 5)
            return Usage();
    }
    if (out.empty() || argc % 2 == 0)
        return Usage();
    // No preferences are read here: the factory values give the stroke width its 1 pixel.
    ZavoGlobals::AssignFreshValues();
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
    PartDocuments documents;
    if (!parts.empty() && preset != "Mannequin") {
        const bool creature = preset == "Creature";
        wizard.fHandDoc = documents.Load(parts, "Hands", "Cartoon Simple.orva");
        wizard.fFeetDoc = creature ? nullptr : documents.Load(parts, "Feet", "Sneakers.orva");
        wizard.fHeadDoc = creature ? nullptr : documents.Load(parts, "Heads", "Boy Spiky.orva");
        wizard.fMouthDoc = documents.Load(parts, "Mouths", creature ? "Cartoon Red.orva" : "Boy Simple Mouth.orva");
        wizard.fEyesDoc = documents.Load(parts, "Eyes", creature ? "Animated Toon.orva" : "Boy Cartoon Blue.orva");
        wizard.fNoseDoc = creature ? nullptr : documents.Load(parts, "Noses", "Orvia Basic Boy.orva");
    }
    ZavoDoc doc;
    doc.SetShape(640, 480);
    const auto direction = static_cast<CharacterDirection>(view);
    (void)wizard.InsertCharacter(&doc, true, direction, true, false, false, nullptr);
    PF_Path path(out.c_str());
    const int type = PF_DocumentFormat::TypeForExtension(path.Extension().Buffer());
    const int result = doc.Save(out.c_str(), type, {.comment = "", .pretty = true});
    if (result != 0) {
        std::fprintf(stderr, "zavo-charwiz: cannot write %s (%d)\n", out.c_str(), result);
        return 1;
    }
    return 0;
}
