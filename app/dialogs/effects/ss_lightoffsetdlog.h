#pragma once
#include "styledlog.h"

class PF_AngleWidget;
class PF_CheckBox;
class PF_ColorSwatch;
class PF_TextControl;
class SS_LightOffset;

// What the shaded and the shadow dialogs share: the light angle, the offset
// and blur in pixels (the blur 0 to 256), the colour and the threshold, all
// keyed at the frame of the light angle's channel. The offset's limits and the
// texts are each dialog's own.
class SS_LightOffsetDlog : public StyleDlog {
public:
    struct Setup {
        const char* title;
        const char* angleLabel;
        const char* offsetLabel;
        const char* blurLabel;
        const char* colourLabel;
        int lowestOffset;       // pixels; a smaller offset is refused
        bool emptyOffsetPasses;  // a field without a number stores 0
    };

    void UpdateData(bool fromControls) override;
    bool ValidateData() override;
    void ApplyStyle() override;

    PF_AngleWidget* AngleWidget() const { return fAngleWidget; }
    PF_TextControl* OffsetField() const { return fOffsetText; }
    PF_TextControl* BlurField() const { return fBlurText; }
    PF_ColorSwatch* ColorSwatch() const { return fColorSwatch; }
    PF_CheckBox* ThresholdBox() const { return fThresholdCheck; }

protected:
    SS_LightOffsetDlog(const Setup& setup, PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor,
                       float lineWidth, SS_LightOffset* workingCopy);

    // Copies the effect into the working copy and runs the dialog.
    static void Run(SS_LightOffsetDlog* dialog, M_ShapeStyle* effect, ZavoDoc* doc);
    // The light controls down to the colour swatch, in the open column.
    void AddLightControls(PF_LayoutView* layout);
    void AddThreshold(PF_LayoutView* layout);

private:
    Setup fSetup;
    SS_LightOffset* fLight;  // the working copy
    PF_AngleWidget* fAngleWidget = nullptr;
    PF_TextControl* fOffsetText = nullptr;
    PF_TextControl* fBlurText = nullptr;
    PF_ColorSwatch* fColorSwatch = nullptr;
    PF_CheckBox* fThresholdCheck = nullptr;
};
