/*
 * Edits an action's name and one-character pose key in two text fields. UpdateData(false) copies
 * the caller's variables into the fields, ValidateData tests the name against the layer's others,
 * and UpdateData(true) writes back. Either caller's pointer may be null, and that value is then
 * skipped.
 */
#include "newactiondlog.h"

#include "actionnames.h"
#include "apptext.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_statictext.h"
#include "pf_textcontrol.h"

#include <cctype>
#include <string>

namespace {

constexpr unsigned int kFollow = FOLLOW_LEFT | FOLLOW_TOP;
constexpr const char* kSizingText = "This is a big long name for a action.";

// Changes ASCII letters only: 'q' (113) becomes 'Q' (81), while digits and signs pass through.
int UpperKey(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

NewActionDlog* NewActionDlog::sCurrent = nullptr;

// fHeld is built from fDoc, so fDoc must stay declared before it in the class. The proposed name
// is a copy, kept for ValidateData.
NewActionDlog::NewActionDlog(PF_String* name, int* poseKey, PF_Wnd* owner, ZavoLayer* layer)
    : PF_Dialog(AppText("/Dialogs/NewAction/Title=Action Name"), owner),
      fLayer(layer),
      fDoc(layer ? layer->Doc() : nullptr),
      fHeld(fDoc, layer),
      fName(name),
      fProposedName(name ? name->Buffer() : ""),
      fPoseKey(poseKey)
{
    auto* column = new PF_LayoutView(1, 8, PF_Point(8, 8), kFollow);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/NewAction/ActionName=Action name"), TEXT_LEFT, kFollow));
    fNameText = new PF_TextControl(0, kSizingText, 0, PF_TextControl::FIELD_TEXT, kFollow);
    column->AddChildWithOptions(fNameText, ALIGN_FILL, 0);
    column->PushH(ALIGN_LEFT, 8);
    column->AddChild(new PF_StaticText(AppText("/Dialogs/NewAction/ShortcutKey=Shortcut key"), TEXT_LEFT, kFollow));
    fKeyText = new PF_TextControl(0, "WW", 0, PF_TextControl::FIELD_TEXT, kFollow);
    column->AddChild(fKeyText);
    column->Pop();
    AddStandardOKAndCancelButtons(column);
    column->DoLayout();
    AddChild(column);
    sCurrent = this;
}

NewActionDlog::~NewActionDlog()
{
    // Cleared only if it still points here, so that a dialog opened later keeps its entry.
    if (sCurrent == this)
        sCurrent = nullptr;
}

void NewActionDlog::UpdateData(bool save)
{
    if (!save) {
        fNameText->SetValue(fName ? fName->Buffer() : "", true, false);
        const int key = fPoseKey ? *fPoseKey : 0;
        const char shown[2] = {static_cast<char>(UpperKey(key)), '\0'};
        // Keys outside 1 to 127 show as an empty field.
        fKeyText->SetValue(key > 0 && key < 128 ? shown : "", true, false);
        if (fNameText->AcceptsFocus())
            SetFocus(fNameText);
        // Sends Command+A to the name field, so that typing replaces the proposed name.
        fNameText->OnKeyDown('a', PF_Modifier::Command, 'a');
        return;
    }
    if (fName)
        *fName = ActionNames::WithoutQuotes(fNameText->Value()).c_str();
    const char* key = fKeyText->Value();
    // Leading blanks are skipped: " q7" stores 'Q', and a field of blanks alone stores 0.
    while (key && (*key == ' ' || *key == '\t' || *key == '\n' || *key == '\r' || *key == '\f' || *key == '\v'))
        ++key;
    // A pose key is one byte, shown and heard as such: a character beyond
    // ASCII would leave only the first byte of its encoding.
    const unsigned char first = key ? static_cast<unsigned char>(*key) : 0;
    if (fPoseKey)
        *fPoseKey = first > 0 && first < 128 ? UpperKey(first) : 0;
}

bool NewActionDlog::ValidateData()
{
    std::string name;
    if (!ActionNames::KeepsText(fNameText, fProposedName, &name))
        return false;
    // An unchanged name passes at once; in a rename the layer already holds it, and it would clash
    // with itself.
    if (fName && name == fName->Buffer())
        return true;
    // The layer is looked up again, as it may have changed while the dialog was open.
    return !ActionNames::Clashes(OwnerOfDialog(), ActionNames::Refound(fDoc, fHeld, fLayer), name);
}
