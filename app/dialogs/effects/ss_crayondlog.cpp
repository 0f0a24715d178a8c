/*
 * Edits a crayon effect through a working copy, fEditStyle. Edit fills the copy from the target,
 * UpdateData moves values between copy and controls, and ApplyStyle copies them back before the
 * target goes to the shapes. The line width is a fraction of the frame height shown in pixels,
 * while the density passes through unscaled.
 */
#include "ss_crayondlog.h"
#include "dialogtext.h"

#include "pf_checkbox.h"
#include "pf_layoutview.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <cmath>

SS_CrayonDlog::SS_CrayonDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Crayon/Title=Crayon"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_CrayonDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth, PF_Wnd* owner,
                         ZavoDoc* doc)
{
    auto* dialog = new SS_CrayonDlog(owner, doc, color, backColor, lineWidth);
    dialog->SetTarget(effect);
    CopyThroughLegacyText(effect, &dialog->fEditStyle, dialog->fActionName.Buffer(), dialog->fDocPath.Buffer(), doc);
    // The copy must already hold the target's settings when it is evaluated, and both steps come
    // before the dialog runs.
    dialog->EvaluateWorkingCopy();
    Run(dialog, doc);
}

void SS_CrayonDlog::AddControls(PF_LayoutView* layout)
{
    constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
    OpenColumn(layout);
    fLineWidthText = AddField(layout, "/Dialogs/Styles/Crayon/LineWidth=Line width", PF_TextControl::FIELD_UINT);
    fDensityText = AddField(layout, "/Dialogs/Styles/Crayon/Density=Density (0-1)", PF_TextControl::FIELD_UFLOAT);
    // One wheel step is a fortieth of the range from 0 to 1.
    fDensityText->SetWheelInc(0.025f);
    fClearCheck = new PF_CheckBox(DialogText("/Dialogs/Styles/Crayon/EraseToBackground=Erase to background"),
                                  kControlChanged, kFollow);
    layout->AddChild(fClearCheck);
    fReduceRandomCheck = new PF_CheckBox(
        DialogText("/Dialogs/Styles/Crayon/MinimizeFrameToFrameRandomness=Minimize frame-to-frame randomness"),
        kControlChanged, kFollow);
    layout->AddChild(fReduceRandomCheck);
    layout->Pop();
}

void SS_CrayonDlog::UpdateData(bool fromControls)
{
    SS_Crayon& e = fEditStyle;
    if (fromControls) {
        // Line width and density are stored at the property's own current frame, unlike the two
        // plain flags below. Twelve pixels in a frame 480 high become 0.025.
        StoreAt(e.fLineWidth, e.fLineWidth.fCurFrame, FieldNumber(fLineWidthText) / FrameHeight());
        StoreAt(e.fDensity, e.fDensity.fCurFrame, FieldNumber(fDensityText));
        e.fClearBackground = fClearCheck->Value();
        e.fReduceRandomization = fReduceRandomCheck->Value();
        return;
    }
    // The way back to pixels: 0.025 times 480 shows 12. A negative width is shown as 0.
    ShowInt(fLineWidthText, static_cast<int>(std::lround(std::max(0.0f, e.fLineWidth.value * FrameHeight()))));
    ShowFloat(fDensityText, e.fDensity.value);
    fClearCheck->SetValue(e.fClearBackground, true, false);
    fReduceRandomCheck->SetValue(e.fReduceRandomization, true, false);
}

bool SS_CrayonDlog::ValidateData()
{
    // Both results are taken before they are combined, so a rejected width does not keep the
    // density from being checked; calls placed directly around the && would skip the second.
    const bool widthOK = CheckIntField(fLineWidthText, 1, 128, false);
    const bool densityOK = CheckFloatField(fDensityText, 0.0f, 1.0f, true);
    return widthOK && densityOK;
}

void SS_CrayonDlog::ApplyStyle()
{
    // The same transfer as in Edit with source and destination swapped. It has to come first,
    // because the next call works from the target and not from the working copy.
    CopyThroughLegacyText(&fEditStyle, fTargetStyle, fActionName.Buffer(), fDocPath.Buffer(), fDoc);
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
}
