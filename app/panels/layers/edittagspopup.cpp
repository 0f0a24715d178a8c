/*
 * Edits the tags or the comments of the selected layers in a small dialog. Prepare has to run
 * before each showing: it sets document and mode, and puts either the plain field or the field
 * with the tag menu into the row. UpdateData(false) then fills the field, and OK runs
 * UpdateData(true), which passes the text to Apply. Apply works out the new text for each layer
 * and asks the document for an undo step before the first write. EntryField names the field in use
 * for both directions.
 */
#include "edittagspopup.h"

#include "apptext.h"
#include "pf_button.h"
#include "pf_app.h"
#include "pf_combobox.h"
#include "pf_dynamictext.h"
#include "pf_layoutview.h"
#include "pf_stringlist.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ModeTexts {
    const char* prompt;
    const char* action;
};

ModeTexts TextsOf(EditTagsPopup::Mode mode)
{
    switch (mode) {
    case EditTagsPopup::Mode::kAdd:
        return {"/Popups/EditTags/EnterTagsToAddToSelectedLayers=Enter the tags to add to the selected layers:",
                "/Popups/EditTags/Add=Add"};
    case EditTagsPopup::Mode::kRemove:
        return {"/Popups/EditTags/EnterTagsToRemoveFromSelectedLayers=Enter the tags to remove from the selected "
                "layers:",
                "/Popups/EditTags/Remove=Remove"};
    case EditTagsPopup::Mode::kSet:
        return {"/Popups/EditTags/EnterTagsToSetForSelectedLayers=Enter the tags to set for the selected layers:",
                "/Popups/EditTags/Set=Set"};
    default:
        return {"/Popups/EditTags/EnterCommentsToSetForSelectedLayers=Enter the comments to set for the selected "
                "layers:",
                "/Popups/EditTags/SetComments=Set Comments"};
    }
}

std::vector<std::string> Split(const PF_String& text)
{
    std::vector<std::string> parts;
    std::unique_ptr<PF_StringList> list = text.ComponentsSeparatedByString(",");
    for (int i = 0; list && i < list->Count(); ++i)
        parts.emplace_back((*list)[i]);
    return parts;
}

// What the user typed, tag by tag: a comma typed last or twice ("a, b,")
// leaves an empty piece, which is no tag to add or remove.
std::vector<std::string> EnteredTags(const PF_String& text)
{
    // Split itself keeps empty pieces, so that a layer's stored tags come back from Joined as they
    // were.
    std::vector<std::string> tags = Split(text);
    std::erase(tags, std::string());
    return tags;
}

PF_String Joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? "," : "") + parts[i];
    return PF_String(text.c_str());
}

// ASCII blanks only: bytes of 128 and above belong to letters.
PF_String Trimmed(const char* text)
{
    std::string s(text ? text : "");
    auto blank = [](unsigned char c) { return c < 128 && (c == ' ' || (c >= '\t' && c <= '\r')); };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back())))
        s.pop_back();
    size_t start = 0;
    while (start < s.size() && blank(static_cast<unsigned char>(s[start])))
        ++start;
    return PF_String(s.substr(start).c_str());
}

PF_String WithoutBlankAfterCommas(const PF_String& text)
{
    std::string s(text.Buffer());
    // The search goes on from the same comma, so several blanks go one by one: "a,  b" becomes "a,
    // b" and then "a,b". A blank before a comma stays.
    for (size_t at = s.find(", "); at != std::string::npos; at = s.find(", ", at))
        s.erase(at + 1, 1);
    return PF_String(s.c_str());
}

}  // namespace

EditTagsPopup::EditTagsPopup(bool comments)
    : PF_Dialog(AppText("/Popups/EditTags/Title=Edit Tags"), nullptr),
      fCommentsMode(comments),
      fMode(comments ? Mode::kComments : Mode::kAdd)
{
    auto* column = new PF_LayoutView(1, 2, PF_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
    fPrompt = new PF_DynamicText(AppText(TextsOf(fMode).prompt), 300, TEXT_LEFT, FOLLOW_LEFT | FOLLOW_TOP);
    column->AddChild(fPrompt);
    fTextField = new PF_TextControl(300, "", 0,
                                    comments ? PF_TextControl::FIELD_MULTILINE : PF_TextControl::FIELD_TEXT,
                                    FOLLOW_LEFT | FOLLOW_TOP);
    fTextField->SetShapeForced(300, fTextField->Height() * 2 + 2);
    // The entry field sits in a row of its own, where the tags pop-up shows
    // either the plain field or the field with the menu of known tags.
    column->PushH(ALIGN_LEFT, 0);
    column->AddChild(fTextField);
    column->Pop();
    if (!comments) {
        PF_TextControlConfig config;
        config.fWidth = 300;
        // The menu starts empty; UpdateData(false) fills it for the document at hand.
        PF_StringList noTags;
        fTagsCombo = new PF_ComboBox(config, noTags, 0, FOLLOW_LEFT | FOLLOW_TOP,
                                     AppText("/Popups/EditTags/NoTagsDefined=<No Tags Defined>"));
        // Same size as the plain field, so exchanging the two does not upset the layout.
        fTagsCombo->SetShapeForced(fTextField->Width(), fTextField->Height());
        fTagsCombo->SetSeparator(",");
        fTagsCombo->SetAppending(true);
        fTagsCombo->SetAllowsDuplicates(false);
        // The plain field is in the row at first, so the other one starts as the spare.
        // fSpareField owns whichever field is out of the row and the row has the other; both must
        // not hold the same one.
        fSpareField.reset(fTagsCombo);
    }
    // The column's gap of 2 falls on either side of the padding: 2 + 4 + 2 = 8.
    column->AddPadding(8 - 2 * 2);  // 8 between the entry field and the buttons
    column->PushH(ALIGN_RIGHT, 8);
    fCancel = new PF_Button(AppText("/Strings/Cancel=Cancel"), kCancel, 100, false, FOLLOW_LEFT | FOLLOW_TOP);
    fActionButton = new PF_Button(AppText(TextsOf(fMode).action), kOK, comments ? 0 : 100, !comments,
                                  FOLLOW_LEFT | FOLLOW_TOP);
    column->AddChild(fCancel);
    column->AddChild(fActionButton);
    column->Pop();
    AddChild(column);
    fCancelButton = fCancel;
    // Without a default button Return does not apply the comments, which are typed into a
    // multi-line field.
    fDefaultButton = comments ? nullptr : fActionButton;
}

EditTagsPopup::~EditTagsPopup() = default;

// Swaps the two fields in their row; the one taken out is kept for later.
void EditTagsPopup::ShowEntryField(bool combo)
{
    PF_View* wanted = combo ? static_cast<PF_View*>(fTagsCombo) : fTextField;
    // Nothing to do in the comments dialog, which has no second field, or when the wanted field is
    // not the spare and so is already shown.
    if (!fTagsCombo || fSpareField.get() != wanted)
        return;
    PF_View* shown = combo ? static_cast<PF_View*>(fTextField) : fTagsCombo;
    // Read before the removal, as the row is known only through the field it holds.
    PF_View* row = shown->Parent();
    row->RemoveChild(shown);
    // Released before the row takes the field, so it does not have two owners. The pointer is then
    // empty, and the reset below deletes nothing.
    fSpareField.release();
    row->AddChild(wanted);
    fSpareField.reset(shown);
}

PF_TextControl* EditTagsPopup::EntryField() const
{
    // Must list the same modes as the ShowEntryField call in Prepare, or text would be read from
    // the field that is not in the row.
    const bool tagsMode = fMode == Mode::kAdd || fMode == Mode::kSet;
    return tagsMode && fTagsCombo ? fTagsCombo->TextField() : fTextField;
}

void EditTagsPopup::Prepare(ZavoDoc* doc, Mode mode)
{
    fDoc = doc;
    // The comments dialog has its own field and no tag menu, so it ignores the mode asked for.
    fMode = fCommentsMode ? Mode::kComments : mode;
    ShowEntryField(fMode == Mode::kAdd || fMode == Mode::kSet);
    fPrompt->SetValue(AppText(TextsOf(fMode).prompt), false, false);
    fActionButton->SetLabel(AppText(TextsOf(fMode).action), false);
    SetIgnoreReturnKey(fMode == Mode::kRemove);
    fDefaultButton = fMode == Mode::kRemove || fMode == Mode::kComments ? nullptr : fActionButton;
    // The button looks like the default only while Return presses it.
    fActionButton->fDefaultButton = fDefaultButton == fActionButton;
}

void EditTagsPopup::HandleMessage(PF_Message* message)
{
    if (message->fWhat == kOK) {
        // UpdateData(true) applies the text only while this is set, so saving by another route
        // than OK leaves the layers alone.
        fApplying = true;
        UpdateData(true);
        fApplying = false;
        // Emptied after the text has been applied, so the next showing does not begin with it.
        EntryField()->SetValue("", false, false);
        // The Tags and Comments cells show the new texts once the panels refresh.
        PF_Message refresh(AppMessage::kRefreshPanels);
        PF_Dialog::HandleMessage(&refresh);
        DismissDialog();
        return;
    }
    if (message->fWhat == kCancel) {
        EntryField()->SetValue("", false, false);
        DismissDialog();
        return;
    }
    PF_Dialog::HandleMessage(message);
}

void EditTagsPopup::UpdateData(bool save)
{
    if (save) {
        if (fApplying)
            Apply(EntryField()->Value());
        return;
    }
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    // Add and Remove begin with an empty field. Set and Comments begin with the text of the
    // current layer, even when several layers are selected.
    const char* shown = "";
    if (current && fMode == Mode::kComments)
        shown = current->UserComments();
    else if (current && fMode == Mode::kSet)
        shown = current->UserTags();
    if (EntryField() != fTextField) {
        // The tags in use in the document and the general ones of the preferences.
        auto* zavo = dynamic_cast<Zavo*>(PF_App::gApp);
        std::unique_ptr<PF_StringList> tags(zavo ? zavo->GetGeneralAndDocUserTags(fDoc) : nullptr);
        PF_StringList none;
        fTagsCombo->SetMenuItems(tags ? *tags : none);
    }
    EntryField()->SetValue(shown, true, false);
}

// A layer without tags takes the entered ones, each once, as a tagged one does.
PF_String EditTagsPopup::AddedTags(const PF_String& tags, const PF_String& entered)
{
    // An empty tag text is not split, since an empty first piece would turn an added "a" into
    // ",a".
    std::vector<std::string> own = tags.IsEmpty() ? std::vector<std::string>() : Split(tags);
    // The layer's own order is kept in one list while a sorted copy serves the search. New tags go
    // into both, so one entered twice is added once: "b,a" with "c,a,c" gives "b,a,c".
    std::vector<std::string> lookup = own;
    std::sort(lookup.begin(), lookup.end());
    for (const std::string& tag : EnteredTags(entered))
        if (!std::binary_search(lookup.begin(), lookup.end(), tag)) {
            own.push_back(tag);
            lookup.insert(std::upper_bound(lookup.begin(), lookup.end(), tag), tag);
        }
    return Joined(own);
}

PF_String EditTagsPopup::RemovedTags(const PF_String& tags, const PF_String& entered)
{
    std::vector<std::string> own = Split(tags);
    for (const std::string& tag : EnteredTags(entered)) {
        // Tags are compared whole and by case, and each entered one takes out the first equal
        // piece: "a,b,c" without "b,x" gives "a,c".
        const auto found = std::find(own.begin(), own.end(), tag);
        if (found != own.end())
            own.erase(found);
    }
    return Joined(own);
}

void EditTagsPopup::PrepUndo(ZavoLayer* layer, int count)
{
    // One selected layer gets a step of its own; for more, a single step covers the whole change.
    // fDoc must be set, which Apply checks.
    if (count == 1)
        fDoc->PrepUndo(nullptr, layer, false);
    else
        fDoc->PrepMultiUndo(false);
    fDoc->SetDirty();
}

void EditTagsPopup::Apply(const char* entered)
{
    if (!fDoc)
        return;
    PF_String text = Trimmed(entered);
    // Comments are free text and keep the blanks after their commas.
    if (fMode != Mode::kComments)
        text = WithoutBlankAfterCommas(text);
    const int count = fDoc->CountSelectedLayers(nullptr);
    std::vector<ZavoLayer*> layers;
    for (int i = 0; i < count; ++i)
        if (ZavoLayer* layer = count > 1 ? fDoc->GetSelectedLayer(i) : fDoc->SelLayer())
            layers.push_back(layer);
    // Leaves before any undo step is made.
    if (layers.empty())
        return;
    if (fMode == Mode::kComments || fMode == Mode::kSet) {
        // Must precede the first write, so that the step holds the old texts. An empty entry is
        // allowed here and clears the layers' text.
        PrepUndo(fDoc->SelLayer(), count);
        for (ZavoLayer* layer : layers) {
            if (fMode == Mode::kComments)
                layer->SetUserComments(text.Buffer());
            else
                layer->SetUserTags(text.Buffer());
        }
        return;
    }
    // Adding or removing nothing changes no layer, so no step is made.
    if (text.IsEmpty())
        return;
    bool prepared = false;
    for (ZavoLayer* layer : layers) {
        const PF_String tags(layer->UserTags());
        if (tags.IsEmpty() && fMode == Mode::kRemove)
            continue;
        const PF_String changed = fMode == Mode::kAdd ? AddedTags(tags, text) : RemovedTags(tags, text);
        // A layer whose tags come out the same is left alone. The undo step waits for the first
        // real change, so adding a tag that every layer already has neither records a step nor
        // marks the document modified.
        if (changed == tags)
            continue;
        if (!prepared)
            PrepUndo(layer, count);
        prepared = true;
        layer->SetUserTags(changed.Buffer());
    }
}
