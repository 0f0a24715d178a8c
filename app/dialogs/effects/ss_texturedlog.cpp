#include "ss_texturedlog.h"
#include "dialogtext.h"

#include "pf_app.h"
#include "pf_button.h"
#include "pf_imageio.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_radiobutton.h"
#include "pf_secureaccess.h"
#include "pf_statictext.h"

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

void CopyFileSettings(const SS_Texture& from, SS_Texture& to)
{
    to.fTexturePath = from.fTexturePath;
    to.fFillMode = from.fFillMode;
}

}  // namespace

SS_TextureDlog::SS_TextureDlog(PF_Wnd* owner, ZavoDoc* doc, rgb_color color, rgb_color backColor, float lineWidth)
    : StyleDlog(DialogText("/Dialogs/Styles/Texture/Title=Texture"), owner, doc, color, backColor, lineWidth,
                &fEditStyle)
{
}

void SS_TextureDlog::Edit(M_ShapeStyle* effect, rgb_color color, rgb_color backColor, float lineWidth,
                           PF_Wnd* owner, ZavoDoc* doc)
{
    auto* dialog = new SS_TextureDlog(owner, doc, color, backColor, lineWidth);
    auto* target = static_cast<SS_Texture*>(effect);
    target->ResetMedia();
    dialog->SetTarget(effect);
    if (target != &dialog->fEditStyle)
        CopyFileSettings(*target, dialog->fEditStyle);
    Run(dialog, doc);
}

void SS_TextureDlog::AddControls(PF_LayoutView* layout)
{
    OpenColumn(layout);
    fSelectButton = new PF_Button(DialogText("/Dialogs/Styles/Texture/SelectImage=Select Texture..."),
                                  kSelectTexture, 0, false, kFollow);
    layout->AddChildWithOptions(fSelectButton, 1, 0);
    AddLabel(layout, "/Dialogs/Styles/Texture/FillMode=Fill mode:");
    layout->Indent(16);
    fTileRadio = new PF_RadioButton(DialogText("/Dialogs/Styles/Texture/Tile=Tile"), kTile, kFollow);
    layout->AddChild(fTileRadio);
    fOnceRadio = new PF_RadioButton(DialogText("/Dialogs/Styles/Texture/Stretch=Stretch"), kStretch,
                                    kFollow);
    layout->AddChild(fOnceRadio);
    layout->Unindent(16);
    layout->Pop();
}

void SS_TextureDlog::ShowFileName()
{
    if (fEditStyle.fTexturePath.IsEmpty())
        return;
    const PF_String name = fEditStyle.fTexturePath.Name();
    if (name == fSelectButton->Label())
        return;
    fSelectButton->SetLabel(name.Buffer(), true);
    RelayoutWindow();
}

void SS_TextureDlog::UpdateData(bool fromControls)
{
    ShowFileName();
    if (fromControls) {
        fEditStyle.fFillMode = fTileRadio->Value() ? 0 : 1;
        return;
    }
    fOnceRadio->SetValue(fEditStyle.fFillMode != 0, true, false);
    fTileRadio->SetValue(fEditStyle.fFillMode == 0, true, false);
}

void SS_TextureDlog::HandleMessage(PF_Message* message)
{
    const int what = message ? message->fWhat : 0;
    if (what == kStretch || what == kTile) {
        (what == kStretch ? fTileRadio : fOnceRadio)->SetValue(false, true, false);
        SendMessage(kControlChanged);
    } else if (what == kSelectTexture && message->HasKey("path")) {
        fEditStyle.SetPath(message->GetString("path").Buffer());
        fEditStyle.ResetMedia();
        SendMessage(kControlChanged);
    } else if (what == kSelectTexture) {
        PF_String patterns = PF_ImageIo::_ReadFormatList;
        patterns += ";*.tif;*.tiff;*.exr;*.psd";
        PF_App::OpenFileDialog(Window(), "Open", this, kSelectTexture, patterns.Buffer(), nullptr, nullptr, false);
    } else {
        StyleDlog::HandleMessage(message);
    }
}

void SS_TextureDlog::ApplyStyle()
{
    if (auto* target = static_cast<SS_Texture*>(fTargetStyle)) {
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
