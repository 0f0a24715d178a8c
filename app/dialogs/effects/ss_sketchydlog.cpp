/*
 * Edits the sketchy effect's blur radius through a working copy that holds it as a share of the
 * frame height, while the field shows pixels. Edit fills the copy before the dialog runs, and
 * ApplyStyle writes it back to the effect and has it cloned to the selected shapes.
 */
#include "ss_sketchydlog.h"
#include "dialogtext.h"

#include "pf_layoutview.h"
#include "pf_textcontrol.h"

#include <algorithm>

SS_SketchyDlog::SS_SketchyDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Sketchy/Title=Sketchy"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_SketchyDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth,
                          PF_Wnd* owner, ZavoDoc* doc)
{
    auto* dialog = new SS_SketchyDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    // The cast takes the effect as an SS_Sketchy without a check, so the caller must pass that
    // type and not null.
    if (effect != &dialog->fEditStyle)
        dialog->fEditStyle.fBlurRadius = static_cast<SS_Sketchy*>(effect)->fBlurRadius;
    Run(dialog, doc);
}

void SS_SketchyDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    fRadiusText = AddField(layout, "/Dialogs/Styles/Sketchy/Radius=Radius", PF_TextControl::FIELD_UFLOAT);
    layout->Pop();
}

void SS_SketchyDlog::UpdateData(bool fromControls)
{
    // In a frame 720 pixels high, a typed 3.6 is stored as 0.005 and shown as 3.6 again. A smaller
    // stored radius is shown as 0.1, the lowest value ValidateData accepts.
    if (fromControls)
        fEditStyle.fBlurRadius = FieldNumber(fRadiusText) / FrameHeight();
    else
        ShowFloat(fRadiusText, std::max(0.1f, FrameHeight() * fEditStyle.fBlurRadius));
}

bool SS_SketchyDlog::ValidateData()
{
    return CheckFloatField(fRadiusText, 0.1f, 8.0f, false);
}

void SS_SketchyDlog::ApplyStyle()
{
    if (fTargetStyle && fTargetStyle != &fEditStyle)
        static_cast<SS_Sketchy*>(fTargetStyle)->fBlurRadius = fEditStyle.fBlurRadius;
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
