/*
 * Asks for a replacement action name, starting from the caller's string, and writes the answer
 * back through the same pointer with its quotes removed. ValidateData refuses a name that clashes
 * on the layer, which it finds again first because the document may have changed while the dialog
 * was up.
 */
#include "duplicateactiondlog.h"

#include "actionnames.h"
#include "apptext.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"

#include <string>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;

}  // namespace

DuplicateActionDlog* DuplicateActionDlog::sCurrent = nullptr;

// fHeld is built from fDoc, so fDoc must stay declared before it. fProposedName is a copy, so the
// comparison does not depend on the caller's string.
DuplicateActionDlog::DuplicateActionDlog(PF_String* name, PF_Wnd* owner, ZavoLayer* layer)
    : PF_Dialog(AppText("/Dialogs/DuplicateAction/Title=Duplicate Action"), owner),
      fLayer(layer),
      fDoc(layer ? layer->Doc() : nullptr),
      fHeld(fDoc, layer),
      fName(name),
      fProposedName(name ? name->Buffer() : "")
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->AddChild(new PF_StaticText(
        AppText("/Windows/Actions/ThisLayerAlreadyHasAnActionWithThatName=This layer already has an action with that name."),
        TEXT_LEFT, kFollow));
    fNameText = new PF_TextControl(0, "This is a big long name for a action.", 0, PF_TextControl::FIELD_TEXT, kFollow);
    column->AddChildWithOptions(fNameText, ALIGN_FILL, 0);
    AddStandardOKAndCancelButtons(column);
    column->DoLayout();
    AddChild(column);
    sCurrent = this;
}

DuplicateActionDlog::~DuplicateActionDlog()
{
    // A dialog opened later may have taken the slot, and it must keep it.
    if (sCurrent == this)
        sCurrent = nullptr;
}

void DuplicateActionDlog::UpdateData(bool save)
{
    if (save) {
        if (fName)
            *fName = ActionNames::WithoutQuotes(fNameText->Value()).c_str();
        return;
    }
    fNameText->SetValue(fName ? fName->Buffer() : "", true, false);
    if (fNameText->AcceptsFocus())
        SetFocus(fNameText);
    // Sends the field a Command-A, so that the whole name is selected and typing replaces it.
    fNameText->OnKeyDown('a', PF_Modifier::Command, 'a');
}

bool DuplicateActionDlog::ValidateData()
{
    std::string name;
    if (!ActionNames::KeepsText(fNameText, fProposedName, &name))
        return false;
    return !ActionNames::Clashes(OwnerOfDialog(), ActionNames::Refound(fDoc, fHeld, fLayer), name);
}
