#pragma once
#include "pf_rect.h"
#include "pf_string.h"
#include "pf_view.h"

#include <vector>

struct PF_image;
class ScriptManager;

// The list of the About Scripts dialog: a band for the tool scripts, each
// with its icon, name and version, creator and description, under a line for
// every change of palette group; then a band for the menu scripts, grouped
// by their sub-menus. Painted once into the view's background.
class AboutScriptsView : public PF_View {
public:
    // What one piece of the list is and where it goes (view coordinates).
    struct Item {
        enum Kind { kBand, kGroupLine, kIcon, kName, kVersion, kText };
        Kind kind;
        PF_String text;
        PF_Rect rect;
        const PF_image* icon = nullptr;  // kIcon: the tool's icon, not owned
    };

    AboutScriptsView(const ScriptManager& scripts, int width);

    // The view's height for the scripts: three regular lines a script (palette
    // spacers counted) and 48 more, and two bands.
    static int HeightFor(const ScriptManager& scripts);
    std::vector<Item> Items() const;
    void InitBackground() override;

private:
    const ScriptManager& fScripts;
};
