/*
 * Edits the soft edge's blur radius and threshold in a working copy. The blur is an animated
 * channel, so it is shown and stored at the channel's current frame, and the settings travel
 * between the target and the copy as legacy text instead of field by field. Edit must fill and
 * evaluate the copy before the dialog runs.
 */
#include "ss_softdlog.h"
#include "dialogtext.h"

#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"

SS_SoftDlog::SS_SoftDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/SoftEdge/Title=Soft Edge"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_SoftDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                       ZavoDoc* doc)
{
    auto* dialog = new SS_SoftDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    CopyThroughLegacyText(effect, &dialog->fEditStyle, dialog->fActionName.Buffer(), dialog->fDocPath.Buffer(), doc);
    // Sets the loaded copy to the drawing layer's frame, since UpdateData shows blur.value and
    // stores at blur.fCurFrame.
    dialog->EvaluateWorkingCopy();
    Run(dialog, doc);
}

void SS_SoftDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    fBlurText = AddField(layout, "/Dialogs/Styles/SoftEdge/BlurRadius=Blur radius", PF_TextControl::FIELD_UFLOAT);
    fThresholdCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Shaded/Threshold=Threshold"), kControlChanged,
                                      FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(fThresholdCheck);
    layout->Pop();
}

void SS_SoftDlog::UpdateData(bool fromControls)
{
    AnimVal& blur = fEditStyle.fBlurRadius;
    if (fromControls) {
        // With a frame height of 1000, a typed 20 is stored as 0.02 at the channel's current
        // frame.
        StoreAt(blur, blur.fCurFrame, FieldNumber(fBlurText) / FrameHeight());
        fEditStyle.fThreshold = fThresholdCheck->Value();
        return;
    }
    const float pixels = FrameHeight() * blur.value;
    ShowFloat(fBlurText, pixels < 0.000001f ? 0.0f : pixels);
    fThresholdCheck->SetValue(fEditStyle.fThreshold, true, false);
}

bool SS_SoftDlog::ValidateData()
{
    // An empty or unreadable blur passes here and is then read as 0 by FieldNumber.
    return CheckFloatField(fBlurText, 0.0f, 256.0f, true);
}

void SS_SoftDlog::ApplyStyle()
{
    CopyThroughLegacyText(&fEditStyle, fTargetStyle, fActionName.Buffer(), fDocPath.Buffer(), fDoc);
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
