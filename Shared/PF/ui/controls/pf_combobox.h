#pragma once
#include "pf_basewidget.h"
#include "pf_string.h"

class PF_PopupMenu;
class PF_StringList;
class PF_TextControl;
struct PF_TextControlConfig;

// A text field with a small pop-up button at its right end whose menu offers
// ready-made entries. A choice replaces the text, or in append mode adds the
// entry to a list in the field separated by the separator (left out when
// duplicates are not allowed and the entry is there already). The value, the
// message and the key-value notification are the text field's, relayed.
// Main thread only.
class PF_ComboBox : public PF_BaseWidget {
public:
    // `unused`: the field's configuration carries the message. Without items
    // the menu shows `emptyMenuText` (when given) as its one disabled item.
    PF_ComboBox(PF_TextControlConfig& config, PF_StringList& items, int unused, unsigned int followFlags,
                const char* emptyMenuText);
    ~PF_ComboBox() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;
    bool SupportsKVOForKey(const char* key) override;
    PF_Message* ValueForKey(const char* key) override;          // caller owns
    PF_Message* PreviousValueForKey(const char* key) override;  // caller owns
    void HandleMessage(PF_Message* message) override;
    PF_BaseWidget* Clone() override;
    void SetShape(int width, int height) override;
    void SetShapeEventless(int width, int height) override;
    void OnResize(PF_Point oldSize, PF_Point newSize) override;
    void DoLayout() override;
    void DoReLayout() override;
    void OnEnable(bool enabled) override;
    void TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify) override;

    void SetMenuItems(PF_StringList& items);
    // What choosing the menu's item at `index` does; an index that is no
    // choice does nothing.
    void ChooseItem(int index);

    PF_TextControl* TextField() const { return fField; }
    PF_PopupMenu* PopupButton() const { return fPopup; }
    bool IsAppending() const { return fAppend != 0; }
    void SetAppending(bool append) { fAppend = append ? 1 : 0; }
    const PF_String& Separator() const { return fSeparator; }
    void SetSeparator(const char* separator) { fSeparator = separator ? separator : ""; }
    bool AllowsDuplicates() const { return fAllowDuplicates; }
    void SetAllowsDuplicates(bool allow) { fAllowDuplicates = allow; }

    static PF_String MenuItemsKey;  // "PFComboBoxMenuItemsKey"
    static constexpr int kChoiceCommand = -1026;

private:
    PF_ComboBox(const PF_ComboBox& source);  // for Clone
    void ObserveField();
    void _PositionControls();
    static void _TextControlKVONotificationProc(PF_Object* object, const char* key, void* context,
                                                PF_Message* change);

    PF_TextControl* fField = nullptr;  // first child, owned by the view tree
    PF_PopupMenu* fPopup = nullptr;    // second child, owned by the view tree
    int fAppend = 0;
    PF_String fSeparator;
    PF_String fEmptyMenuText;
    bool fAllowDuplicates = true;
};
