/*
 * Edits the splotchy effect's magnitude, blotch scale and monochrome flag in a working copy.
 * CopySettings moves the three settings both ways, from the effect in Edit and back to it in
 * ApplyStyle. The magnitude is a plain whole number, while the scale is stored as a share of the
 * frame height.
 */
#include "ss_splotchydlog.h"
#include "dialogtext.h"

#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_numbertext.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cmath>

namespace {

// A setting added to the dialog must be copied here too, or it would neither be shown on opening
// nor reach the effect.
void CopySettings(const SS_Splotchy& from, SS_Splotchy& to)
{
    to.fAmp = from.fAmp;
    to.fScale = from.fScale;
    to.fMono = from.fMono;
}

}  // namespace

SS_SplotchyDlog::SS_SplotchyDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor,
                                 float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Splotchy/Title=Splotchy"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_SplotchyDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth,
                           PF_Wnd* owner, ZavoDoc* doc)
{
    auto* dialog = new SS_SplotchyDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    if (effect != &dialog->fEditStyle)
        CopySettings(*static_cast<SS_Splotchy*>(effect), dialog->fEditStyle);
    Run(dialog, doc);
}

void SS_SplotchyDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    fAmpText = AddField(layout, "/Dialogs/Styles/Splotchy/Magnitude=Magnitude", PF_TextControl::FIELD_UINT);
    fScaleText = AddField(layout, "/Dialogs/Styles/Splotchy/Scale=Scale", PF_TextControl::FIELD_UINT);
    fMonoCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Splotchy/Monochrome=Monochrome"), kControlChanged,
                                 FOLLOW_LEFT | FOLLOW_TOP);
    layout->AddChild(fMonoCheck);
    layout->Pop();
}

void SS_SplotchyDlog::UpdateData(bool fromControls)
{
    if (fromControls) {
        const std::optional<int> amp = PF_NumberText::ReadTypedInt(fAmpText->Value());
        // Read as a whole number here because FieldNumber gives a float; the limits are the same,
        // and unreadable text counts as 0.
        fEditStyle.fAmp = amp ? std::clamp(*amp, -1000000, 1000000) : 0;
        fEditStyle.fScale = FieldNumber(fScaleText) / FrameHeight();
        fEditStyle.fMono = fMonoCheck->Value();
        return;
    }
    ShowInt(fAmpText, fEditStyle.fAmp);
    // A scale of 0.05 at 720 pixels shows as 36, while 0.001, which is 0.72 pixels, is raised to
    // 1.
    ShowInt(fScaleText, static_cast<int>(std::lround(std::max(1.0f, FrameHeight() * fEditStyle.fScale))));
    fMonoCheck->SetValue(fEditStyle.fMono, true, false);
}

bool SS_SplotchyDlog::ValidateData()
{
    // Both checks run before their results are joined, because each one also corrects its field,
    // and a plain && of the calls would skip the second after a failure.
    const bool ampOK = CheckIntField(fAmpText, 1, 128, false);
    const bool scaleOK = CheckIntField(fScaleText, 1, 256, false);
    return ampOK && scaleOK;
}

void SS_SplotchyDlog::ApplyStyle()
{
    if (fTargetStyle && fTargetStyle != &fEditStyle)
        CopySettings(fEditStyle, *static_cast<SS_Splotchy*>(fTargetStyle));
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
