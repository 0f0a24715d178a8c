#include "pf_combobox.h"

#include "pf_deletionwatch.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_stringlist.h"
#include "pf_textcontrol.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned int kFollowAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
constexpr int kButtonWidth = 20;

void FillMenu(PF_Menu* menu, PF_StringList& items, const PF_String& emptyMenuText)
{
    for (int i = 0; i < items.Count(); ++i) {
        if (PF_MenuItem* item = menu->AddItem(items[i], 0, 0, 0, nullptr))
            item->fCommand = PF_ComboBox::kChoiceCommand;
    }
    if (items.Count() == 0 && !emptyMenuText.IsEmpty()) {
        if (PF_MenuItem* item = menu->AddItem(emptyMenuText.Buffer(), 0, 0, 0, nullptr))
            item->fEnabled = false;
    }
}

}  // namespace

PF_String PF_ComboBox::MenuItemsKey = "PFComboBoxMenuItemsKey";

PF_ComboBox::PF_ComboBox(PF_TextControlConfig& config, PF_StringList& items, int, unsigned int followFlags,
                         const char* emptyMenuText)
    : PF_BaseWidget(followFlags, true), fEmptyMenuText(emptyMenuText ? emptyMenuText : "")
{
    fField = new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP);
    AddChild(fField);
    fField->SetFollowFlags(kFollowAll);
    ObserveField();
    fPopup = new PF_PopupMenu(kButtonWidth, false, FOLLOW_TOP | FOLLOW_RIGHT, nullptr);
    auto* menu = new PF_Menu("");
    FillMenu(menu, items, fEmptyMenuText);
    fPopup->SetMenu(menu);
    fPopup->SetOwnerWidget(this);
    AddChild(fPopup);
    const PF_Point field = fField->PreferredSize();
    SetShapeEventless(field.x + fPopup->Width(), field.y);
}

PF_ComboBox::PF_ComboBox(const PF_ComboBox& source)
    : PF_BaseWidget(source.FollowFlags(), source.KeepsBackImage()),
      fAppend(source.fAppend),
      fSeparator(source.fSeparator),
      fEmptyMenuText(source.fEmptyMenuText),
      fAllowDuplicates(source.fAllowDuplicates)
{
    PF_BaseWidget::operator=(source);
    if (source.fField) {
        fField = static_cast<PF_TextControl*>(source.fField->Clone());
        AddChild(fField);
        ObserveField();
    }
    if (source.fPopup) {
        fPopup = source.fPopup->Clone();
        fPopup->SetOwnerWidget(this);
        AddChild(fPopup);
    }
}

PF_ComboBox::~PF_ComboBox()
{
    if (fField)
        fField->RemoveKeyValueObserver(_TextControlKVONotificationProc, WidgetValueKey.Buffer(), this);
}

void PF_ComboBox::ObserveField()
{
    fField->AddKeyValueObserver(_TextControlKVONotificationProc, PFKeyValueObservingOptionPrior,
                                WidgetValueKey.Buffer(), this);
}

// Observers of the combo box see every change of the field's text as its own.
void PF_ComboBox::_TextControlKVONotificationProc(PF_Object* object, const char* key, void* context,
                                                  PF_Message* change)
{
    auto* box = static_cast<PF_ComboBox*>(context);
    if (change && change->GetInt(PFKeyValueChangeKindKey) == PFKeyValueChangeDestruction) {
        object->RemoveKeyValueObserver(_TextControlKVONotificationProc, key, context);
        box->fField = nullptr;
        return;
    }
    if (change && change->GetBool(PFKeyValueChangeNotificationIsPriorKey))
        box->WillChangeValueForKey(key);
    else
        box->DidChangeValueForKey(key);
}

const char* PF_ComboBox::ClassName() const { return "PF_ComboBox"; }

bool PF_ComboBox::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_ComboBox") == 0 || PF_BaseWidget::IsSubClassOf(name));
}

const char* PF_ComboBox::Description()
{
    char head[96];
    std::snprintf(head, sizeof head, "%s (%p) \"", ClassName(), static_cast<void*>(this));
    PF_String& text = DescriptionString();
    text = head;
    if (fField)
        text += fField->Value();
    text += "\"";
    return text.Buffer();
}

bool PF_ComboBox::SupportsKVOForKey(const char* key)
{
    if (key && MenuItemsKey == key)
        return true;
    return fField && fField->SupportsKVOForKey(key);
}

PF_Message* PF_ComboBox::ValueForKey(const char* key)
{
    PF_Menu* menu = fPopup ? fPopup->Menu() : nullptr;
    if (key && MenuItemsKey == key && menu) {
        // Keyed one by one, a menu of thousands of items would take minutes.
        // The empty menu's text is no item: given back, it would become one.
        std::vector<PF_String> keys, texts;
        for (int i = 0; i < menu->CountItems(); ++i) {
            if (menu->ItemAt(i)->fCommand != kChoiceCommand)
                continue;
            keys.emplace_back(std::to_string(keys.size() + 1).c_str());
            texts.push_back(menu->ItemAt(i)->fText);
        }
        auto* items = new PF_Message;
        items->SetTexts(keys, texts);
        return items;
    }
    return fField ? fField->ValueForKey(key) : nullptr;
}

PF_Message* PF_ComboBox::PreviousValueForKey(const char* key)
{
    return fField ? fField->PreviousValueForKey(key) : nullptr;
}

PF_BaseWidget* PF_ComboBox::Clone() { return new PF_ComboBox(*this); }

// --- Menu ---

void PF_ComboBox::SetMenuItems(PF_StringList& items)
{
    PF_Menu* menu = fPopup ? fPopup->Menu() : nullptr;
    if (!menu)
        return;
    menu->RemoveAllItems();
    FillMenu(menu, items, fEmptyMenuText);
}

// A message that carries only new menu items leaves the text as it is.
void PF_ComboBox::TakeObjectValueFrom(PF_Object* value, bool redraw, bool notify)
{
    if (value && value->IsSubClassOf("PF_Message")) {
        const auto* message = static_cast<PF_Message*>(value);
        if (const PF_Message* nested = message->GetMessage(MenuItemsKey.Buffer())) {
            PF_StringList items;
            for (int i = 0; i < nested->CountKeys(); ++i)
                items.Add(nested->TextAt(i));
            SetMenuItems(items);
            if (!message->HasKey(WidgetValueKey))
                return;
        }
    }
    if (fField)
        fField->TakeObjectValueFrom(value, redraw, notify);
}

void PF_ComboBox::HandleMessage(PF_Message* message)
{
    if (message && message->fWhat == kChoiceCommand) {
        PF_Menu* menu = fPopup ? fPopup->Menu() : nullptr;
        if (menu)
            ChooseItem(menu->ChosenIndex());
        return;
    }
    PF_BaseWidget::HandleMessage(message);
}

void PF_ComboBox::ChooseItem(int index)
{
    PF_Menu* menu = fPopup ? fPopup->Menu() : nullptr;
    const PF_MenuItem* item = menu ? menu->ItemAt(index) : nullptr;
    if (!fField || !item || item->fCommand != kChoiceCommand)
        return;
    const PF_String chosen = item->fText;
    // An observer of the new text may delete the box (its dialog closing).
    const PF_DeletionWatch self(this);
    if (!fAppend) {
        fField->SetValue(chosen.Buffer(), true, true);
    } else {
        PF_String text = fField->Value();
        bool present = false;
        if (!fSeparator.IsEmpty() && !text.IsEmpty()) {
            if (!fAllowDuplicates) {
                const auto pieces = text.ComponentsSeparatedByString(fSeparator.Buffer());
                for (int i = 0; pieces && i < pieces->Count() && !present; ++i)
                    present = chosen == (*pieces)[i];
            }
            if (!present)
                text += fSeparator;
        }
        if (!present) {
            text += chosen;
            fField->SetValue(text.Buffer(), true, true);
        }
    }
    if (self.Gone() || !fField)
        return;
    if (fField->AcceptsFocus()) {
        PF_View::GainFocus(fField);
        fField->MoveInsertionPointToEnd();
    }
}

// --- Layout ---

// The field reaches two pixels under the button.
void PF_ComboBox::_PositionControls()
{
    if (!fField)
        return;
    const int buttonWidth = fPopup ? fPopup->Width() : 0;
    fField->MoveTo(0, 0);
    fField->OnFrameChange();
    fField->SetShapeEventless(Width() - buttonWidth + 2, Height());
    if (fPopup) {
        fPopup->MoveTo(Width() - buttonWidth, 0);
        fPopup->OnFrameChange();
    }
}

void PF_ComboBox::SetShape(int width, int height)
{
    PF_View::SetShape(width, height);
    _PositionControls();
}

void PF_ComboBox::SetShapeEventless(int width, int height)
{
    PF_View::SetShapeEventless(width, height);
    _PositionControls();
}

void PF_ComboBox::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_BaseWidget::OnResize(oldSize, newSize);
    _PositionControls();
}

void PF_ComboBox::DoLayout()
{
    if (fField)
        fField->DoLayout();
    _PositionControls();
}

void PF_ComboBox::DoReLayout()
{
    if (fField)
        fField->DoReLayout();
    _PositionControls();
}

void PF_ComboBox::OnEnable(bool enabled)
{
    if (fField)
        fField->Enable(enabled);
    if (fPopup)
        fPopup->Enable(enabled);
}
