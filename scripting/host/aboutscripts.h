#pragma once
#include "pf_dialog.h"

class AboutScriptsView;
class ScriptManager;

// Help > About Scripts: every loaded tool and menu script with its name,
// version, creator and description, grouped as the palette and the script
// menus group them. Read only; OK, Return and Escape close it.
class AboutScripts : public PF_Dialog {
public:
    AboutScripts(const ScriptManager& scripts, PF_Wnd* owner);

    // Builds the dialog and runs it modally.
    static void Run(const ScriptManager& scripts, PF_Wnd* owner);

    AboutScriptsView* List() const { return fList; }

private:
    AboutScriptsView* fList;  // in the dialog's view tree
};
