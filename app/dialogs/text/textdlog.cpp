#include "textdlog.h"

#include "dialogtext.h"
#include "pf_button.h"
#include "pf_textcontrol.h"
#include "textoptionsview.h"
#include "zavoglobals.h"

TextDlog::TextDlog(ZavoDoc* doc, PF_Wnd* owner, bool layerMode, bool forceNewLayer)
    : PF_Dialog(DialogText("/Dialogs/InsertText/Title=Insert Text"), owner), fDoc(doc)
{
    fWindowName = "TextDlog";
    // Every new text starts without inherited styles.
    ZavoGlobals::InsertText.InheritedStyle1 = "";
    ZavoGlobals::InsertText.InheritedStyle2 = "";
    fOptions = new TextOptionsView(doc, nullptr, layerMode, forceNewLayer);
    fOptions->PushH(ALIGN_RIGHT, 8);
    fCancelButton = new PF_Button(DialogText("/Strings/Cancel=Cancel"), kCancel, 64, false, FOLLOW_LEFT | FOLLOW_TOP);
    fOptions->AddChild(fCancelButton);
    fDefaultButton = new PF_Button(DialogText("/Strings/OK=OK"), kOK, 64, true, FOLLOW_LEFT | FOLLOW_TOP);
    fOptions->AddChild(fDefaultButton);
    fOptions->Pop();
    AddChild(fOptions);
}

TextDlog::~TextDlog() = default;

// On opening, the text entry takes the focus with its text selected, so that
// typing replaces it.
void TextDlog::UpdateData(bool fromControls)
{
    fOptions->UpdateData(fromControls);
    if (fromControls || fFocusDone || !fDoc)
        return;
    PF_TextControl* entry = fOptions->TextEntry();
    if (!entry || !entry->AcceptsFocus())
        return;
    SetFocus(entry);
    fFocusDone = true;
}

bool TextDlog::ValidateData()
{
    fOptions->ValidateData();
    return true;
}
