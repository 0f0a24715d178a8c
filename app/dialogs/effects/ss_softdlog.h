/*
 * Declares the soft edge dialog, which edits its own copy of the effect and passes that copy to
 * the target through the shared text route.
 */
#pragma once
#include "ss_soft.h"
#include "styledlog.h"

class PF_CheckBox;
class PF_TextControl;

// The soft edge's settings: the blur radius in pixels (0 to 256) and the threshold.
class SS_SoftDlog final : public StyleDlog {
public:
    SS_SoftDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void ApplyStyle() override;

    PF_TextControl* BlurField() const { return fBlurText; }
    PF_CheckBox* ThresholdBox() const { return fThresholdCheck; }

    // The base class receives this member's address before the member is constructed, so the base
    // constructor may only keep the pointer.
    SS_Soft fEditStyle;

private:
    PF_TextControl* fBlurText = nullptr;
    PF_CheckBox* fThresholdCheck = nullptr;
};
