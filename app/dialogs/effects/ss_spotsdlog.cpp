/*
 * Edits the size, spacing, angle and colour of the spots pattern in a working copy. The four sizes
 * are stored as shares of the frame height and shown as whole pixels, so the pattern is
 * independent of the frame's pixel count. CopySettings carries the values from the effect in Edit
 * and back in ApplyStyle, which then has the target cloned to the other selected shapes.
 */
#include "ss_spotsdlog.h"
#include "dialogtext.h"

#include "pf_anglewidget.h"
#include "pf_colorswatch.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"

#include <cmath>

namespace {

// Both directions go through this one list, so a new setting has to be added here to be shown on
// opening and to reach the effect.
void CopySettings(const SS_Spots& from, SS_Spots& to)
{
    to.fSpotLength = from.fSpotLength;
    to.fSpotWidth = from.fSpotWidth;
    to.fLengthSpacing = from.fLengthSpacing;
    to.fWidthSpacing = from.fWidthSpacing;
    to.fAngle = from.fAngle;
    to.fSpotColor = from.fSpotColor;
}

}  // namespace

SS_SpotsDlog::SS_SpotsDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Spots/Title=Spots"), owner, doc, color, backColor, lineWidth, &fEditStyle)
{
}

void SS_SpotsDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                        ZavoDoc* doc)
{
    auto* dialog = new SS_SpotsDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    if (effect != &dialog->fEditStyle)
        CopySettings(*static_cast<SS_Spots*>(effect), dialog->fEditStyle);
    Run(dialog, doc);
}

void SS_SpotsDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    fSpotLengthText = AddField(layout, "/Dialogs/Styles/Spots/SpotLength=Spot length", PF_TextControl::FIELD_UINT);
    fSpotWidthText = AddField(layout, "/Dialogs/Styles/Spots/SpotWidth=Spot width", PF_TextControl::FIELD_UINT);
    fLengthSpacingText =
        AddField(layout, "/Dialogs/Styles/Spots/LengthSpacing=Length spacing", PF_TextControl::FIELD_UINT);
    fWidthSpacingText =
        AddField(layout, "/Dialogs/Styles/Spots/WidthSpacing=Width spacing", PF_TextControl::FIELD_UINT);
    AddLabel(layout, "/Dialogs/Styles/Spots/Angle=Angle");
    fAngleWidget = new PF_AngleWidget(kControlChanged, true);
    layout->AddChild(fAngleWidget);
    AddLabel(layout, "/Dialogs/Styles/Spots/SpotColor=Spot color");
    // The swatch starts with the working copy's colour, which Edit has already taken from the
    // effect by the time the controls are built.
    fSpotColorSwatch = NewSwatch(fEditStyle.fSpotColor, kControlChanged);
    layout->AddChild(fSpotColorSwatch);
    layout->Pop();
}

void SS_SpotsDlog::UpdateData(bool fromControls)
{
    struct Field {
        PF_TextControl* text;
        float* size;
    };
    // Each field is paired with the size it edits so that one loop handles both directions. In a
    // frame 720 pixels high, a typed 18 is stored as 0.025 and shown as 18 again.
    const Field fields[] = {{fSpotLengthText, &fEditStyle.fSpotLength},
                            {fSpotWidthText, &fEditStyle.fSpotWidth},
                            {fLengthSpacingText, &fEditStyle.fLengthSpacing},
                            {fWidthSpacingText, &fEditStyle.fWidthSpacing}};
    for (const Field& field : fields) {
        if (fromControls)
            *field.size = FieldNumber(field.text) / FrameHeight();
        else
            ShowInt(field.text, static_cast<int>(std::lround(FrameHeight() * *field.size)));
    }
    if (fromControls) {
        // KnobAngle brings a single-turn knob's angle into the range from 0 to a full turn before
        // it is stored.
        fEditStyle.fAngle = KnobAngle(fAngleWidget);
        fEditStyle.fSpotColor = fSpotColorSwatch->Value();
    } else {
        fAngleWidget->SetValue(fEditStyle.fAngle, true, false);
        fSpotColorSwatch->SetValue(fEditStyle.fSpotColor, true, false);
    }
}

bool SS_SpotsDlog::ValidateData()
{
    // Each check corrects its own field, so all four run before the results are joined. A typed 1
    // for the length becomes 2, and an empty spacing becomes 4.
    const bool lengthOK = CheckIntField(fSpotLengthText, 2, 1024, false);
    const bool widthOK = CheckIntField(fSpotWidthText, 2, 1024, false);
    const bool lengthSpacingOK = CheckIntField(fLengthSpacingText, 4, 1024, false);
    const bool widthSpacingOK = CheckIntField(fWidthSpacingText, 4, 1024, false);
    return lengthOK && widthOK && lengthSpacingOK && widthSpacingOK;
}

void SS_SpotsDlog::ApplyStyle()
{
    // With no target, or with the working copy itself as the target, there is nothing to copy
    // back; ApplyStyleToAllShapes returns at once on null.
    if (fTargetStyle && fTargetStyle != &fEditStyle)
        CopySettings(fEditStyle, *static_cast<SS_Spots*>(fTargetStyle));
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
