#pragma once

#include "script.h"

// A command of the script menu: its label and the sub-menu it goes into.
class MenuScript : public Script {
public:
    explicit MenuScript(ScriptManager* manager) : Script(manager) {}

    // Script::Load, then the label ("UILabel").
    int Load(const char* tableName) override;

    PF_String fLabel = "<No Label>";
    // Levels joined by "/"; empty for a script directly in a "Menu" folder.
    PF_String fMenuGroup;
};
