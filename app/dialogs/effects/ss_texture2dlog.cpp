#include "ss_texture2dlog.h"
#include "dialogtext.h"

#include "pf_app.h"
#include "pf_button.h"
#include "pf_checkbox.h"
#include "pf_imageio.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_radiobutton.h"
#include "pf_secureaccess.h"
#include "pf_statictext.h"

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

void CopyFileSettings(const SS_Texture2& from, SS_Texture2& to)
{
    to.fTexturePath = from.fTexturePath;
    to.fFillMode = from.fFillMode;
    to.fThroughAlpha = from.fThroughAlpha;
}

}  // namespace

SS_Texture2Dlog::SS_Texture2Dlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Texture2/Title=Texture"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_Texture2Dlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth,
                           PF_Wnd* owner, ZavoDoc* doc)
{
    auto* dialog = new SS_Texture2Dlog(owner, doc, color, backColor, lineWidth);
    auto* target = static_cast<SS_Texture2*>(effect);
    target->ResetMedia();
    dialog->SetTarget(effect);
    if (target != &dialog->fEditStyle)
        CopyFileSettings(*target, dialog->fEditStyle);
    Run(dialog, doc);
}

void SS_Texture2Dlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    fSelectButton = new PF_Button(DialogText("/Dialogs/Styles/Texture2/SelectImage=Select Texture..."),
                                  kSelectTexture, 0, false, kFollow);
    layout->AddChildWithOptions(fSelectButton, 1, 0);
    AddLabel(layout, "/Dialogs/Styles/Texture2/FillMode=Fill mode:");
    layout->Indent(16);
    fTileRadio = new PF_RadioButton(DialogText("/Dialogs/Styles/Texture2/Tile=Tile"), kTile, kFollow);
    layout->AddChild(fTileRadio);
    fOnceRadio = new PF_RadioButton(DialogText("/Dialogs/Styles/Texture2/DontRepeat=Don't Repeat"), kDontRepeat,
                                    kFollow);
    layout->AddChild(fOnceRadio);
    layout->Unindent(16);
    fThroughAlphaCheck = new PF_CheckBox(
        DialogText("/Dialogs/Styles/Texture2/ThroughTransparency=Through transparency"), kControlChanged, kFollow);
    layout->AddChild(fThroughAlphaCheck);
    layout->Pop();
}

void SS_Texture2Dlog::ShowFileName()
{
    if (fEditStyle.fTexturePath.IsEmpty())
        return;
    const PF_String name = fEditStyle.fTexturePath.Name();
    if (name == fSelectButton->Label())
        return;
    fSelectButton->SetLabel(name.Buffer(), true);
    RelayoutWindow();
}

void SS_Texture2Dlog::UpdateData(bool fromControls)
{
    ShowFileName();
    if (fromControls) {
        fEditStyle.fFillMode = fTileRadio->Value() ? 0 : 1;
        fEditStyle.fThroughAlpha = fThroughAlphaCheck->Value();
        return;
    }
    fOnceRadio->SetValue(fEditStyle.fFillMode != 0, true, false);
    fTileRadio->SetValue(fEditStyle.fFillMode == 0, true, false);
    fThroughAlphaCheck->SetValue(fEditStyle.fThroughAlpha, true, false);
}

void SS_Texture2Dlog::HandleMessage(PF_Message* message)
{
    const int what = message ? message->fWhat : 0;
    if (what == kDontRepeat || what == kTile) {
        (what == kDontRepeat ? fTileRadio : fOnceRadio)->SetValue(false, true, false);
        SendMessage(kControlChanged);
    } else if (what == kSelectTexture && message->HasKey("path")) {
        fEditStyle.SetPath(message->GetString("path").Buffer());
        fEditStyle.ResetMedia();
        SendMessage(kControlChanged);
    } else if (what == kSelectTexture) {
        PF_String patterns = PF_ImageIo::_ReadFormatList;
        patterns += ";*.tif;*.tiff;*.exr;*.psd;*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif";
        PF_App::OpenFileDialog(Window(), "Open", this, kSelectTexture, patterns.Buffer(), nullptr, nullptr, false);
    } else {
        StyleDlog::HandleMessage(message);
    }
}

void SS_Texture2Dlog::ApplyStyle()
{
    if (auto* target = static_cast<SS_Texture2*>(fTargetStyle)) {
        // The working copy's picture was dropped when its path changed; the
        // edited effect drops its own only then too, so previews stay quick.
        if (target != &fEditStyle && target->fTexturePath != fEditStyle.fTexturePath)
            target->ResetMedia();
        if (target != &fEditStyle)
            CopyFileSettings(fEditStyle, *target);
        target->fTextureAccess.reset();
    }
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
    PF_NotificationCenter::DefaultCenter()->PostNotification(kTextureApplied);
}
