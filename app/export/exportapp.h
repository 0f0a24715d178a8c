#pragma once
// What the export windows ask of the application object.
#include "pf_app.h"
#include "pf_dockprogress.h"

#include <cstring>
#include <functional>

// A localised text of the export windows from its "key path=English" request;
// the English text when no application object (and so no string table) exists.
inline const char* ExportText(const char* request)
{
    if (PF_App::gApp)
        return PF_App::gApp->AppString(request);
    const char* equals = strchr(request, '=');
    return equals ? equals + 1 : request;
}

// Ends the application after a standalone export window, once: the launcher's
// progress bar goes and `quit` asks the application to terminate.
inline void QuitExportApplication(const std::function<void()>& quit)
{
    PF_App* app = PF_App::gApp;
    if (app && app->fTerminating)
        return;
    if (app) {
        app->fDockProgress.reset();
        app->fTerminating = true;
    }
    if (quit)
        quit();
}
