#pragma once
#include "zavomodewindows.h"

// The program's own windows of the modes: the document window for the editor,
// and, until the export windows exist, plain framework windows with their
// titles and frames. Export profiles go to a new exporter process.
class ZavoPlainWindows final : public ZavoModeWindows {
public:
    PF_Rect UsableScreenArea() override;
    ZavoEditorWindow* OpenMainWindow(Zavo& app, const char* startupPath) override;
    PF_Wnd* OpenExportWindow(Zavo& app, PF_Rect frame, bool batch) override;
    void DropFiles(PF_Wnd* window, PF_StringList& paths) override;
    void LaunchExporter(const PF_StringList& profiles) override;
    // The plain windows do no work.
    bool WorkFinished(PF_Wnd*) override { return true; }
    void StopWork(PF_Wnd*) override {}
};
