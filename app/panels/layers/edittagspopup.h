#pragma once
#include "pf_dialog.h"
#include "pf_string.h"
#include "pf_view.h"  // the spare field is held

#include <memory>

class PF_Button;
class PF_ComboBox;
class PF_DynamicText;
class PF_TextControl;
class ZavoDoc;
class ZavoLayer;

// The small pop-up dialog that edits the tags (add, remove, set) or the
// comments of every selected layer of a document at once, with one undo step.
// The layers panel keeps one for tags and one for comments and reuses them.
class EditTagsPopup : public PF_Dialog {
public:
    enum class Mode { kAdd, kRemove, kSet, kComments };

    explicit EditTagsPopup(bool comments);
    ~EditTagsPopup() override;

    void HandleMessage(PF_Message* message) override;
    void UpdateData(bool save) override;

    // The document whose selected layers are edited (not owned), and the mode
    // of the next showing; a comments pop-up is always in comments mode.
    void Prepare(ZavoDoc* doc, Mode mode);
    Mode CurrentMode() const { return fMode; }
    PF_DynamicText* Prompt() const { return fPrompt; }
    PF_TextControl* TextField() const { return fTextField; }
    // The tags pop-up's field with the menu of known tags, shown in its place
    // in the Add and Set modes; null in the comments pop-up.
    PF_ComboBox* TagsCombo() const { return fTagsCombo; }
    PF_Button* ActionButton() const { return fActionButton; }
    // Applies `text` to the selected layers in the current mode.
    void Apply(const char* text);

    // `tags` with each entered tag that it lacks appended (exact match), in
    // the entered order; its own order is kept.
    static PF_String AddedTags(const PF_String& tags, const PF_String& entered);
    // `tags` without the first equal tag for each entered tag.
    static PF_String RemovedTags(const PF_String& tags, const PF_String& entered);

private:
    void PrepUndo(ZavoLayer* layer, int count);
    void ShowEntryField(bool combo);
    PF_TextControl* EntryField() const;

    PF_DynamicText* fPrompt = nullptr;  // in the dialog's tree
    PF_TextControl* fTextField = nullptr;
    PF_ComboBox* fTagsCombo = nullptr;  // in the dialog's tree
    std::unique_ptr<PF_View> fSpareField;  // the one of the two fields not shown
    PF_Button* fActionButton = nullptr;
    PF_Button* fCancel = nullptr;
    ZavoDoc* fDoc = nullptr;  // not owned
    bool fApplying = false;
    bool fCommentsMode;
    Mode fMode;
};
