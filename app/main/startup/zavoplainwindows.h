#pragma once
#include "zavomodewindows.h"

// The program's own windows of the modes: the document window for the editor,
// the exporter's window, and, until the batch exporter exists, a plain
// framework window with its title and frame. Export profiles go to the
// running exporter, else to a new exporter process.
class ZavoPlainWindows final : public ZavoModeWindows {
public:
    PF_Rect UsableScreenArea() override;
    ZavoEditorWindow* OpenMainWindow(Zavo& app, const char* startupPath) override;
    PF_Wnd* OpenExportWindow(Zavo& app, PF_Rect frame, bool batch) override;
    void DropFiles(PF_Wnd* window, PF_StringList& paths) override;
    void LaunchExporter(const PF_StringList& profiles) override;
    bool HandToRunningExporter(const PF_StringList& paths) override;
    // The plain windows do no work.
    bool WorkFinished(PF_Wnd*) override { return true; }
    void StopWork(PF_Wnd*) override {}
};
