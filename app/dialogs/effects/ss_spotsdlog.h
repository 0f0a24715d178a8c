/*
 * Declares the spots dialog, whose six controls are read into a working copy that the preview
 * draws and ApplyStyle passes on.
 */
#pragma once
#include "ss_spots.h"
#include "styledlog.h"

class PF_AngleWidget;
class PF_ColorSwatch;
class PF_TextControl;

// The spots effect's settings: spot length and width (2 to 1024 pixels), the
// spacings along and across (4 to 1024 pixels), the pattern's angle and the
// spot colour.
class SS_SpotsDlog final : public StyleDlog {
public:
    SS_SpotsDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth);

    static void Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                     ZavoDoc* doc);

    void AddControls(PF_LayoutView* layout) override;
    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void ApplyStyle() override;

    PF_TextControl* SpotLengthField() const { return fSpotLengthText; }
    PF_TextControl* SpotWidthField() const { return fSpotWidthText; }
    PF_TextControl* LengthSpacingField() const { return fLengthSpacingText; }
    PF_TextControl* WidthSpacingField() const { return fWidthSpacingText; }
    PF_AngleWidget* AngleWidget() const { return fAngleWidget; }
    PF_ColorSwatch* ColorSwatch() const { return fSpotColorSwatch; }

    // Edited by the controls; the effect in the document receives these values when ApplyStyle
    // copies them over.
    SS_Spots fEditStyle;

private:
    // AddControls creates the controls, so these pointers and the accessors that return them are
    // null before it, and UpdateData and ValidateData may run only after it.
    PF_TextControl* fSpotLengthText = nullptr;
    PF_TextControl* fSpotWidthText = nullptr;
    PF_TextControl* fLengthSpacingText = nullptr;
    PF_TextControl* fWidthSpacingText = nullptr;
    PF_AngleWidget* fAngleWidget = nullptr;
    PF_ColorSwatch* fSpotColorSwatch = nullptr;
};
