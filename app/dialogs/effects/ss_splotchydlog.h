/*
 * Declares a dialog over three controls and a working copy: the controls are read into the copy
 * first, and the copy goes to the target afterwards.
 */
#pragma once
#include "ss_splotchy.h"
#include "styledlog.h"

class PF_CheckBox;
class PF_TextControl;

// The splotchy effect's settings: the magnitude (1 to 128 colour steps), the
// blotch size in pixels (1 to 256) and monochrome.
class SS_SplotchyDlog final : public StyleDlog {
public:
    SS_SplotchyDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void ApplyStyle() override;

    PF_TextControl* MagnitudeField() const { return fAmpText; }
    PF_TextControl* ScaleField() const { return fScaleText; }
    PF_CheckBox* MonochromeBox() const { return fMonoCheck; }

    SS_Splotchy fEditStyle;

private:
    // The controls are created in AddControls; until then these pointers are null, and the
    // accessors above return null.
    PF_TextControl* fAmpText = nullptr;
    PF_TextControl* fScaleText = nullptr;
    PF_CheckBox* fMonoCheck = nullptr;
};
