/*
 * Lets the user pick a texture file and its fill mode, for the dialogs that derive from it. The
 * button and the open panel share one message, which HandleMessage tells apart by the path in the
 * reply; a choice changes the working copy or the radio buttons and then sends kControlChanged, so
 * the common validate, read and preview path does the rest. CopySettings is virtual so that a
 * derived dialog can carry more settings in both directions.
 */
#include "ss_texturefiledlog.h"
#include "dialogtext.h"

#include "pf_app.h"
#include "pf_button.h"
#include "pf_imageio.h"
#include "pf_layoutview.h"
#include "pf_message.h"
#include "pf_notificationcenter.h"
#include "pf_radiobutton.h"
#include "pf_secureaccess.h"
#include "ss_texturefile.h"
#include "zavocommands.h"
#include "zavomessageids.h"

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr int kRadioIndent = 16;

}  // namespace

SS_TextureFileDlog::SS_TextureFileDlog(const Setup& setup, PF_Wnd* owner, ZavoDoc* doc, rgb_color color,
                                       rgb_color backColor, float lineWidth, SS_TextureFile* workingCopy)
    : StyleDlog(DialogText(setup.title), owner, doc, color, backColor, lineWidth, workingCopy),
      fSetup(setup),
      fFile(workingCopy)
{
}

void SS_TextureFileDlog::Run(SS_TextureFileDlog* dialog, M_ShapeStyle* effect, ZavoDoc* doc)
{
    auto* target = static_cast<SS_TextureFile*>(effect);
    // Comes before SetTarget so that the backup clone is made from an effect whose media has
    // already been reset. The effect must be an SS_TextureFile and not null.
    target->ResetMedia();
    dialog->SetTarget(effect);
    if (target != dialog->fFile)
        dialog->CopySettings(*target, *dialog->fFile);
    StyleDlog::Run(dialog, doc);
}

void SS_TextureFileDlog::CopySettings(const SS_TextureFile& from, SS_TextureFile& to)
{
    to.fTexturePath = from.fTexturePath;
    to.fFillMode = from.fFillMode;
}

void SS_TextureFileDlog::AddFileControls(PF_LayoutView* layout)
{
    fSelectButton = new PF_Button(DialogText(fSetup.selectLabel), kSelectTexture, 0, false, kFollow);
    layout->AddChildWithOptions(fSelectButton, 1, 0);
    AddLabel(layout, fSetup.fillModeLabel);
    layout->Indent(kRadioIndent);
    fTileRadio = new PF_RadioButton(DialogText(fSetup.tileLabel), kTile, kFollow);
    layout->AddChild(fTileRadio);
    fOnceRadio = new PF_RadioButton(DialogText(fSetup.onceLabel), kOnce, kFollow);
    layout->AddChild(fOnceRadio);
    layout->Unindent(kRadioIndent);
}

void SS_TextureFileDlog::ShowFileName()
{
    // Without a file the button keeps its select caption.
    if (fFile->fTexturePath.IsEmpty())
        return;
    const PF_String name = fFile->fTexturePath.Name();
    // UpdateData calls this on every change, so an unchanged name returns before the window is
    // laid out again.
    if (name == fSelectButton->Label())
        return;
    fSelectButton->SetLabel(name.Buffer(), true);
    RelayoutWindow();
}

void SS_TextureFileDlog::UpdateData(bool fromControls)
{
    ShowFileName();
    if (fromControls) {
        // Fill mode 0 is tiled; any other stored value shows as the second button and is read back
        // as 1.
        fFile->fFillMode = fTileRadio->Value() ? 0 : 1;
        return;
    }
    fOnceRadio->SetValue(fFile->fFillMode != 0, true, false);
    fTileRadio->SetValue(fFile->fFillMode == 0, true, false);
}

void SS_TextureFileDlog::HandleMessage(PF_Message* message)
{
    const int what = message ? message->fWhat : 0;
    // The two buttons exclude each other by hand: the message names the one clicked, and the other
    // is switched off before the controls are read.
    if (what == kOnce || what == kTile) {
        (what == kOnce ? fTileRadio : fOnceRadio)->SetValue(false, true, false);
        SendMessage(kControlChanged);
    } else if (what == kSelectTexture && message->HasKey("path")) {
        // A path marks the open panel's reply; the same message without one is the button's click,
        // handled in the next branch.
        fFile->SetPath(message->GetString("path").Buffer());
        fFile->ResetMedia();
        SendMessage(kControlChanged);
    } else if (what == kSelectTexture) {
        PF_String patterns = PF_ImageIo::_ReadFormatList;
        // The extra patterns start with their separator, which an empty list does not want.
        patterns += patterns.IsEmpty() ? fSetup.extraPatterns + 1 : fSetup.extraPatterns;
        PF_App::OpenFileDialog(Window(), "Open", this, kSelectTexture, patterns.Buffer(), nullptr, nullptr, false);
    } else {
        StyleDlog::HandleMessage(message);
    }
}

void SS_TextureFileDlog::ApplyStyle()
{
    // The paths are compared before CopySettings, which makes them equal and would hide the
    // change.
    if (auto* target = static_cast<SS_TextureFile*>(fTargetStyle); target && target != fFile) {
        // The working copy's picture was dropped when its path changed; the
        // edited effect drops its own only then too, so previews stay quick.
        if (target->fTexturePath != fFile->fTexturePath)
            target->ResetMedia();
        CopySettings(*fFile, *target);
        target->fTextureAccess.reset();
    }
    ApplyStyleToAllShapes(fTargetStyle, fDoc);
    // Posted on each previewed change as well as on OK, since UpdatePreview calls ApplyStyle too.
    PF_NotificationCenter::DefaultCenter()->PostNotification(ZavoMessageId::kDocumentEdited);
}
