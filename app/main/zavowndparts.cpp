#include "zavowndparts.h"

#include "scriptinstaller.h"

// The panels and dialogs of the other parts join here as they are linked in.
ZavoWndParts DefaultWndParts()
{
    ZavoWndParts parts;
    parts.installScript = [](const char* packageFolder, bool overwrite) {
        PF_Path package(packageFolder);
        return ScriptInstaller::InstallScript(package, overwrite);
    };
    return parts;
}
