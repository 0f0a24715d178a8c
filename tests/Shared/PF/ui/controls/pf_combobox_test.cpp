// The combo box: choices that replace or append, the empty menu, the menu
// items as a value, the layout of field and button, and relayed changes.
#include "pf_combobox.h"

#include "pf_controls_fixture.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_stringlist.h"
#include "pf_textcontrol.h"

namespace {

// Checks a combo box through its two parts, the text field and the popup button with its menu,
// inside the fixture's headless window. Box builds a box from a list of items and puts it in the
// panel; most choices then go through ChooseItem by index, and the result is read from the field.
// Menu items pass between boxes as a message from ValueForKey that is handed to
// TakeObjectValueFrom. The later tests cover clones and a box that is deleted while its own choice
// is still running.
constexpr int kFieldMessage = 800;

}  // namespace

class PF_ComboBoxTest : public PF_ControlsTest {
protected:
    // A null emptyText leaves an empty list with no menu items at all, while a given text appears
    // as a single disabled item. Add places the box at 10, 10 of the panel and draws it.
    PF_ComboBox* Box(std::vector<const char*> items, const char* text = "", const char* emptyText = nullptr)
    {
        PF_StringList list;
        for (const char* item : items)
            list.Add(item);
        PF_TextControlConfig config;
        config.fWidth = 120;
        config.fText = text;
        config.fMessage = kFieldMessage;
        return Add(new PF_ComboBox(config, list, 0, FOLLOW_LEFT | FOLLOW_TOP, emptyText));
    }
    // Gives the index of the first item with this text, or -1 when there is none. The caller
    // passes the result straight to ChooseItem, so a chosen text must be one of the box's items.
    static int IndexOf(PF_ComboBox* box, const char* text)
    {
        PF_Menu* menu = box->PopupButton()->Menu();
        for (int i = 0; i < menu->CountItems(); ++i) {
            if (menu->ItemAt(i)->fText == text)
                return i;
        }
        return -1;
    }
};

TEST_F(PF_ComboBoxTest, AChoiceReplacesOrAppendsTheText)
{
    // Each row starts from text, chooses one item and names the expected field text. In the last
    // row the separator is two characters long: "a, b" has to be split at the whole ", " for b to
    // be recognised, otherwise the result would be "a, b, b".
    const struct {
        bool append;
        const char* separator;
        bool duplicates;
        const char* text;
        const char* chosen;
        const char* result;
    } cases[] = {
        {false, ",", false, "x", "b", "b"},
        {true, ",", false, "a,b", "b", "a,b"},  // already there: unchanged
        {true, ",", false, "a,b", "c", "a,b,c"},
        {true, ",", false, "", "a", "a"},      // no leading separator
        {true, ",", true, "a", "a", "a,a"},
        {true, "", false, "a", "b", "ab"},
        {true, ", ", false, "a, b", "b", "a, b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " + " + c.chosen);
        PF_ComboBox* box = Box({"a", "b", "c"}, c.text);
        box->SetAppending(c.append);
        box->SetSeparator(c.separator);
        box->SetAllowsDuplicates(c.duplicates);
        fLayer->fCodes.clear();
        box->ChooseItem(IndexOf(box, c.chosen));
        EXPECT_STREQ(box->TextField()->Value(), c.result);
        EXPECT_TRUE(box->TextField()->HasFocus());
        // The caret is an offset into the text, so "a,b,c" puts it at 5, ready for typing to
        // continue.
        EXPECT_EQ(box->TextField()->Caret(), static_cast<int>(std::strlen(c.result))) << "at the end";
        // Every row's box goes to the same place, so the old one is taken out first; removing it
        // before the delete keeps the panel from holding a dead child.
        fPanel->RemoveChild(box);
        delete box;
    }
}

// A menu opened from the box and closed without a choice hands the keyboard
// back to the box's field.
TEST_F(PF_ComboBoxTest, ClosingTheMenuGivesTheFieldTheKeyboard)
{
    PF_ComboBox* box = Box({"a", "b"}, "x");
    PF_PopupMenu* button = box->PopupButton();
    ClickAt(InWindow(button, 5, 5));
    ASSERT_TRUE(button->Menu()->IsShown());
    // The open menu has taken the keyboard, so the focus seen after Stop() must come from the
    // closing and was not simply left there.
    ASSERT_FALSE(box->TextField()->HasFocus());
    button->Menu()->Stop();
    EXPECT_FALSE(button->Menu()->IsShown());
    EXPECT_TRUE(box->TextField()->HasFocus());
    EXPECT_STREQ(box->TextField()->Value(), "x");
}

TEST_F(PF_ComboBoxTest, AnEmptyMenuShowsItsTextAsADisabledItem)
{
    PF_ComboBox* box = Box({}, "x", "<No Tags Defined>");
    PF_Menu* menu = box->PopupButton()->Menu();
    ASSERT_EQ(menu->CountItems(), 1);
    EXPECT_EQ(menu->ItemAt(0)->fText, PF_String("<No Tags Defined>"));
    EXPECT_FALSE(menu->ItemAt(0)->fEnabled);
    // Choosing the disabled item must not copy its text into the field.
    box->ChooseItem(0);
    EXPECT_STREQ(box->TextField()->Value(), "x");
    PF_StringList items;
    items.Add("first");
    box->SetMenuItems(items);
    ASSERT_EQ(menu->CountItems(), 1);
    // The count is one both before and after, so the command is what tells a real item from the
    // empty menu's text.
    EXPECT_EQ(menu->ItemAt(0)->fCommand, PF_ComboBox::kChoiceCommand);
    PF_StringList none;
    PF_ComboBox* plain = Box({});
    plain->SetMenuItems(none);
    EXPECT_EQ(plain->PopupButton()->Menu()->CountItems(), 0) << "without an empty-menu text";
}

// The empty menu's text is not one of the items the box reports, so its
// items given back leave the other box empty too, its text disabled.
TEST_F(PF_ComboBoxTest, AnEmptyMenusTextTravelsAsNoItem)
{
    PF_ComboBox* empty = Box({}, "x", "<No Tags Defined>");
    // The caller owns the message that ValueForKey returns, hence the unique_ptr.
    std::unique_ptr<PF_Message> items(empty->ValueForKey(PF_ComboBox::MenuItemsKey.Buffer()));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->CountKeys(), 0);
    PF_ComboBox* other = Box({"old"}, "y", "<No Tags Defined>");
    PF_Message value;
    // release() hands the message over and leaves items null, so items must not be read after this
    // line.
    value.Set(PF_ComboBox::MenuItemsKey.Buffer(), items.release());
    other->TakeObjectValueFrom(&value, true, true);
    PF_Menu* menu = other->PopupButton()->Menu();
    ASSERT_EQ(menu->CountItems(), 1);
    EXPECT_FALSE(menu->ItemAt(0)->fEnabled);
    // The box started with "old", so this shows that its item was replaced by the disabled text
    // and not merely disabled.
    EXPECT_NE(menu->ItemAt(0)->fCommand, PF_ComboBox::kChoiceCommand);
}

TEST_F(PF_ComboBoxTest, TheMenuItemsTravelAsAValue)
{
    PF_ComboBox* box = Box({"x", "y"}, "text");
    std::unique_ptr<PF_Message> items(box->ValueForKey(PF_ComboBox::MenuItemsKey.Buffer()));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->CountKeys(), 2);
    // Keys are decimal positions counted from 1, while ItemAt counts from 0: key "1" is the item
    // at index 0.
    EXPECT_EQ(items->GetString("1"), PF_String("x"));
    EXPECT_EQ(items->GetString("2"), PF_String("y"));
    EXPECT_TRUE(box->SupportsKVOForKey(PF_ComboBox::MenuItemsKey.Buffer()));
    EXPECT_TRUE(box->SupportsKVOForKey("WidgetValue"));

    PF_ComboBox* other = Box({"old"});
    PF_Message value;
    value.Set(PF_ComboBox::MenuItemsKey.Buffer(), items.release());
    // One message carries both the items and the field's text, and the box takes both from it.
    value.Set("WidgetValue", "chosen text");
    other->TakeObjectValueFrom(&value, true, true);
    PF_Menu* menu = other->PopupButton()->Menu();
    ASSERT_EQ(menu->CountItems(), 2);
    EXPECT_EQ(menu->ItemAt(0)->fText, PF_String("x"));
    EXPECT_EQ(menu->ItemAt(1)->fText, PF_String("y"));
    EXPECT_STREQ(other->TextField()->Value(), "chosen text");
    EXPECT_NE(std::string(box->Description()).find("\"text\""), std::string::npos);

    // New items alone keep the text.
    PF_Message itemsOnly;
    auto* fewer = new PF_Message;
    fewer->Set("1", "z");
    itemsOnly.Set(PF_ComboBox::MenuItemsKey.Buffer(), fewer);
    other->TakeObjectValueFrom(&itemsOnly, true, true);
    // The menu pointer was fetched before this change, so the box refills the same menu instead of
    // making a new one.
    ASSERT_EQ(menu->CountItems(), 1);
    EXPECT_EQ(menu->ItemAt(0)->fText, PF_String("z"));
    EXPECT_STREQ(other->TextField()->Value(), "chosen text");
}

TEST_F(PF_ComboBoxTest, TheFieldFillsAllButTheButtonAndTwoPixelsUnderIt)
{
    PF_ComboBox* box = Box({"a"});
    const int button = box->PopupButton()->Width();
    EXPECT_EQ(button, 20);
    for (int width : {200, 90}) {
        box->SetShape(width, 22);
        // Rectangles include their right and bottom edges. At width 200 the button starts at 180
        // and the field ends at 181, so pixels 180 and 181 lie under the button; at width 90 the
        // field ends at 71 and the button starts at 70. A height of 22 gives a bottom of 21.
        EXPECT_EQ(static_cast<PF_View*>(box->TextField())->Frame(), PF_Rect(0, 0, width - button + 1, 21));
        EXPECT_EQ(box->PopupButton()->Frame().left, width - button);
        EXPECT_EQ(box->PopupButton()->Frame().top, 0);
    }
    // Disabling the box has to reach both parts, or one of them would still take input.
    box->Enable(false);
    EXPECT_FALSE(box->TextField()->IsEnabled());
    EXPECT_FALSE(box->PopupButton()->IsEnabled());
}

TEST_F(PF_ComboBoxTest, ChangesOfTheFieldAreChangesOfTheBox)
{
    PF_ComboBox* box = Box({"a", "b"}, "x");
    std::vector<std::string> log;
    {
        // The observer watches the box, though the text that changes is the field's. Its scope
        // ends before the clone is made, so it unregisters while the box is alive and logs this
        // one choice only.
        PF_ValueObserver observer(box, "box", &log);
        box->ChooseItem(1);
    }
    EXPECT_EQ(log, std::vector<std::string>({"box prior x", "box after b"}));
    // The clone is never added to the panel, so the test owns it.
    std::unique_ptr<PF_BaseWidget> copy(box->Clone());
    auto* clone = static_cast<PF_ComboBox*>(copy.get());
    EXPECT_NE(clone->TextField(), box->TextField());
    // The clone carries the current text "b", not the "x" the box was built with.
    EXPECT_STREQ(clone->TextField()->Value(), "b");
    ASSERT_NE(clone->PopupButton(), nullptr);
    EXPECT_EQ(clone->PopupButton()->Menu()->CountItems(), 2);
}

// Both ways a choice sets the text, with an observer that deletes the box.
TEST_F(PF_ComboBoxTest, ABoxDeletedByAnObserverOfItsChoiceIsLeftAlone)
{
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "appending" : "replacing");
        PF_ComboBox* box = Box({"a", "b"}, "x");
        box->SetAppending(append);
        box->SetSeparator(",");
        // Choosing b turns "x" into "b" or "x,b", a change either way, so the observer fires in
        // both passes.
        PF_DeleteOnChange closer(box);
        // The box is deleted inside this call, so ChooseItem must not touch its members once the
        // text is set, and the test must not use the pointer afterwards.
        box->ChooseItem(1);
        EXPECT_TRUE(closer.Deleted());
    }
}

TEST_F(PF_ComboBoxTest, ThePopupButtonBelongsToItsBoxAndACopysToTheCopy)
{
    PF_ComboBox* box = Box({"a", "b"});
    ASSERT_NE(box->PopupButton(), nullptr);
    EXPECT_EQ(box->PopupButton()->OwnerWidget(), box);
    // The menu leads back to its button and the button to its box, which is the path from a menu
    // to the control it serves.
    EXPECT_EQ(box->PopupButton()->Menu()->OwningPopup(), box->PopupButton());

    std::unique_ptr<PF_BaseWidget> copy(box->Clone());
    auto* copied = static_cast<PF_ComboBox*>(copy.get());
    ASSERT_NE(copied->PopupButton(), nullptr);
    EXPECT_NE(copied->PopupButton(), box->PopupButton());
    // A copied button that still named the source would act on the wrong box, and would hold a
    // dead pointer once the source was gone.
    EXPECT_EQ(copied->PopupButton()->OwnerWidget(), copied);
    EXPECT_EQ(box->PopupButton()->OwnerWidget(), box) << "the source keeps its own";

    // A button standing alone belongs to no control.
    PF_PopupMenu alone(40, false, FOLLOW_LEFT | FOLLOW_TOP, nullptr);
    EXPECT_EQ(alone.OwnerWidget(), nullptr);
}
