#pragma once
#include "pf_rect.h"  // returned by value

#include <memory>

class AnimWnd;
class PF_Wnd;
class ZavoDoc;
struct ZavoRenderOptions;

// Exporting the active document from a document window: the export settings
// dialog, then, on OK, the export progress window rendering inside this
// process, or the renderer process the document window starts.
class ExportAnimation {
public:
    // The export settings dialog: on OK the confirmed options, remembered as
    // the document's and as the database's record of its file, with the save
    // path moved to a free name when the output exists and may not be
    // replaced. Null when the dialog, or the look for an existing output behind
    // its progress, was cancelled. `owner` parents the dialog.
    static std::unique_ptr<ZavoRenderOptions> Confirm(PF_Wnd* owner, ZavoDoc* doc);
    // Confirm, then the progress window (which owns itself) rendering here;
    // null when the dialog was cancelled.
    static AnimWnd* Run(PF_Wnd* owner, ZavoDoc* doc);
    // The progress window's content for a frame of `width` by `height` in the
    // usable `area` of the first screen: 32 pixels of room each way, kept 96
    // pixels inside the area, centred on it.
    static PF_Rect WindowRect(int width, int height, const PF_Rect& area);
};
