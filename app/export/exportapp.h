#pragma once
// What the export windows ask of the application object.
#include "pf_app.h"
#include "pf_dockprogress.h"
#include "pf_path.h"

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

// The open panel's filter for locating a moved file: "*." and its extension,
// or none for a name without one, whose "*." would hide every file it could be.
inline PF_String LocateFilter(const PF_Path& file)
{
    const PF_String extension = file.Extension();
    return extension.IsEmpty() ? PF_String() : PF_String("*.") + extension;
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
