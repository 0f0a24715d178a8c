#pragma once

class AnimWnd;
class PF_Wnd;
class ZavoDoc;

// Exporting the active document from a document window: the export settings
// dialog, then, on OK, the export progress window rendering inside this process.
class ExportAnimation {
public:
    // The progress window (which owns itself), or null when the dialog was
    // cancelled. `owner` parents the dialog and hears nothing else.
    static AnimWnd* Run(PF_Wnd* owner, ZavoDoc* doc);
};
