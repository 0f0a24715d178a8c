/*
 * Declares a dialog that edits one blur radius in its own copy of the effect and writes it to the
 * target in ApplyStyle.
 */
#pragma once
#include "ss_sketchy.h"
#include "styledlog.h"

class PF_TextControl;

// The sketchy effect's settings: the blur radius in pixels (0.1 to 8).
class SS_SketchyDlog final : public StyleDlog {
public:
    SS_SketchyDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void ApplyStyle() override;

    PF_TextControl* RadiusField() const { return fRadiusText; }

    SS_Sketchy fEditStyle;

private:
    // Null until AddControls has run, and so is what RadiusField returns.
    PF_TextControl* fRadiusText = nullptr;
};
