#pragma once
#include "pf_rect.h"

class PF_StringList;
class PF_Wnd;
class Zavo;
class ZavoEditorWindow;

// Makes the windows that keep a mode running: the editor's main window and the
// exporter's and batch exporter's windows. Until the document and export windows
// exist, the program's own maker opens plain windows; tests give a recording one.
class ZavoModeWindows {
public:
    virtual ~ZavoModeWindows() = default;

    // The first screen's usable area.
    virtual PF_Rect UsableScreenArea() = 0;
    // The editor's main window, shown; `startupPath` is the file asked for at
    // launch. The window owns itself.
    virtual ZavoEditorWindow* OpenMainWindow(Zavo& app, const char* startupPath) = 0;
    // The exporter's (batch false) or batch exporter's window at `frame`, shown.
    virtual PF_Wnd* OpenExportWindow(Zavo& app, PF_Rect frame, bool batch) = 0;
    // Files named on the command line go to the export window.
    virtual void DropFiles(PF_Wnd* window, PF_StringList& paths) = 0;
    // Whether the work of a render or export window is over (its workers set it).
    virtual bool WorkFinished(PF_Wnd* window) = 0;
    // Cancels the window's work and returns once its workers have ended.
    virtual void StopWork(PF_Wnd* window) = 0;
    // Export profiles named at launch go to the exporter (a running one or a new one).
    virtual void LaunchExporter(const PF_StringList& profiles) = 0;
    // Documents named at an exporter's launch go to the exporter that runs
    // already; false when none answers.
    virtual bool HandToRunningExporter(const PF_StringList& paths) = 0;
};
