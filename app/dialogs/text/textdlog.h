#pragma once
#include "pf_dialog.h"
#include "pf_rect.h"

class TextOptionsView;
class ZavoDoc;

// The modal "Insert Text" dialog: the text options with Cancel and OK below
// them. While it is open the text is previewed in the document; once it ends
// with OK, ZavoGlobals::InsertText holds the chosen settings and the caller
// makes the text from them.
class TextDlog : public PF_Dialog {
public:
    // From the layers panel `layerMode` is true (no "Create one shape" /
    // "Create text layer" row); `forceNewLayer` shows both checked and fixed,
    // for a current layer that cannot take the text as shapes.
    TextDlog(ZavoDoc* doc, PF_Wnd* owner, bool layerMode, bool forceNewLayer);
    ~TextDlog() override;

    void UpdateData(bool fromControls) override;
    bool ValidateData() override;

    TextOptionsView* Options() const { return fOptions; }

    // The canvas on the screen (framework screen coordinates): the preview
    // shows around its middle, so the dialog stands beside that.
    void StandBeside(PF_Rect canvas) { fCanvas = canvas; }
    // The top-left corner for a dialog of `size` beside the middle of
    // `canvas`, a quarter of the canvas width away from it: to the right when
    // it fits on `screen` (right and bottom one past), else to the left, else
    // against the screen edge farther from the middle; centred vertically.
    static PF_Point BesideCanvas(PF_Rect canvas, PF_Point size, PF_Rect screen);

protected:
    void PlaceModalWindow(PF_Wnd* window) override;

private:
    ZavoDoc* fDoc;                       // not owned
    TextOptionsView* fOptions = nullptr;  // in the dialog's tree
    bool fFocusDone = false;
    PF_Rect fCanvas{0, 0, -1, -1};        // none: the dialog stays centred
};
