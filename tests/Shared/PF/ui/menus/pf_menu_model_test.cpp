// The menu as a list of items: growth, insertion, flags through submenus,
// icon sub-items, removal and clones.
#include "pf_menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Exercises the menu's item list without opening a window: growth, placement, flag lookups,
// removal, submenu ownership and cloning. This helper flattens a menu into its labels in index
// order, so a test can compare the whole order at once. Icon sub-items are entries in the same
// list as the rows, tied to their row by a parent index and by pointers held in the row. Many of
// the checks therefore confirm that both links still agree after items have moved.
std::vector<std::string> Texts(const PF_Menu& menu)
{
    std::vector<std::string> texts;
    for (int i = 0; i < menu.CountItems(); ++i)
        texts.emplace_back(menu.ItemAt(i)->fText.Buffer());
    return texts;
}

// A menu that counts its deletions, to prove each submenu goes exactly once.
class CountedMenu : public PF_Menu {
public:
    CountedMenu(const char* title, int* deletions) : PF_Menu(title), fDeletions(deletions) {}
    ~CountedMenu() override { ++*fDeletions; }

private:
    // Borrowed, not owned: the counter must outlive the menu, because the destructor writes
    // through it.
    int* fDeletions;
};

TEST(PF_MenuModel, TheNinthItemDoublesTheRoomAndKeepsEverythingInPlace)
{
    PF_Menu menu("Export");
    EXPECT_EQ(menu.CountItems(), 0);
    EXPECT_EQ(menu.Capacity(), 8);
    menu.AddItem("Recent", 'R', 1, 2, "/Menus/Export/Recent");
    // The first argument of this overload is the index of the row the sub-item belongs to. The new
    // item is appended to the list, so these two land at indexes 1 and 2.
    menu.AddItem(0, "DELETE_OPT", 0, -1004, 10, 0, nullptr);
    menu.AddItem(0, "Other", 0, 0, 11, 0, nullptr);
    menu.AddSubMenu("More", new PF_Menu("More"));
    // Four entries exist already, so these four fill the list to its capacity of 8 without growing
    // it. Their commands run from 104 to 107, which makes 105 "Item 5" and 106 "Item 6".
    for (int i = 4; i < 8; ++i)
        menu.AddItem(("Item " + std::to_string(i)).c_str(), 0, 100 + i, 0, nullptr);
    menu.SetChecked(105, true);
    menu.SetEnabled(106, false);
    // Taken before the growth, to show afterwards that the row still holds the same submenu object
    // and not a copy.
    PF_Menu* more = menu.ItemAt(3)->fSubmenu;
    ASSERT_EQ(menu.Capacity(), 8);

    menu.AddItem("Ninth", 0, 9, 0, nullptr);
    EXPECT_EQ(menu.Capacity(), 16);
    EXPECT_EQ(menu.CountItems(), 9);
    EXPECT_EQ(Texts(menu), (std::vector<std::string> {"Recent", "DELETE_OPT", "Other", "More", "Item 4", "Item 5",
                                                      "Item 6", "Item 7", "Ninth"}));
    EXPECT_STREQ(menu.ItemAt(0)->fBindingPath.Buffer(), "/Menus/Export/Recent");
    EXPECT_EQ(menu.ItemAt(0)->fKey, 'R');
    EXPECT_EQ(menu.ItemAt(0)->fModifiers, 2u);
    EXPECT_TRUE(menu.IsChecked(105));
    EXPECT_FALSE(menu.IsEnabled(106));
    EXPECT_EQ(menu.ItemAt(3)->fSubmenu, more);
    EXPECT_EQ(more->Supermenu(), &menu);
    ASSERT_EQ(menu.ItemAt(0)->fSubItems.size(), 2u);
    EXPECT_EQ(menu.ItemAt(0)->fSubItems[0], menu.ItemAt(1)) << "sub-item links point into the grown list";
    EXPECT_EQ(menu.ItemAt(0)->fSubItems[1], menu.ItemAt(2));
    EXPECT_TRUE(menu.ItemAt(1)->fIconSubItem);
    EXPECT_EQ(menu.ItemAt(1)->fTimerMessage, -1004);
}

TEST(PF_MenuModel, ItemsArePlacedByIndexAndByByteOrder)
{
    struct Case {
        const char* name;
        std::vector<const char*> alphabetical;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"three in order", {"Beta", "Alpha", "Gamma"}, {"Alpha", "Beta", "Gamma"}},
        {"equal labels after the existing", {"Beta", "Alpha", "Beta"}, {"Alpha", "Beta", "Beta"}},
        {"empty label sorts first", {"Beta", "", "Alpha"}, {"", "Alpha", "Beta"}},
        {"null is the empty label", {"Beta", nullptr}, {"", "Beta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PF_Menu menu("Sorted");
        for (int i = 0; i < static_cast<int>(c.alphabetical.size()); ++i)
            menu.AddItemAlphabetically(c.alphabetical[static_cast<size_t>(i)], 0, i + 1, 0, nullptr);
        EXPECT_EQ(Texts(menu), c.expected);
    }
    PF_Menu menu("Insert");
    menu.AddItem("Middle", 0, 1, 0, nullptr);
    // Out-of-range indexes are clamped: -3 inserts at the top and 50 at the end.
    menu.InsertItem(-3, "Top", 0, 2, 0, nullptr);
    menu.InsertItem(50, "Bottom", 0, 3, 0, nullptr);
    EXPECT_EQ(Texts(menu), (std::vector<std::string> {"Top", "Middle", "Bottom"}));
    EXPECT_TRUE(menu.ItemAt(0)->fEnabled);
    // A default-constructed item is disabled and has no parent row, whereas one placed through the
    // menu starts enabled.
    EXPECT_FALSE(PF_MenuItem().fEnabled);
    EXPECT_EQ(PF_MenuItem().fParentIndex, -1);
}

TEST(PF_MenuModel, FlagsReachIntoSubmenusAndLabelsStayInThisMenu)
{
    PF_Menu menu("View");
    menu.AddItem("Zoom", 'Z', 4, 2, nullptr);
    auto* sub = new PF_Menu("Guides");
    sub->AddItem("Show guides", 'G', 5, 3, nullptr);
    sub->AddItem("Lock guides", 0, 6, 0, nullptr);
    menu.AddSubMenu("Guides", sub);

    // Command 5 exists only in the submenu, so the call on the outer menu has to search downwards
    // to reach it.
    menu.SetEnabled(5, false);
    EXPECT_FALSE(sub->ItemAt(0)->fEnabled);
    EXPECT_FALSE(menu.IsEnabled(5));
    EXPECT_TRUE(menu.IsEnabled(6));
    EXPECT_FALSE(menu.IsEnabled(99)) << "an id nobody carries";
    EXPECT_TRUE(menu.ContainsItem(6));

    menu.SetChecked("Lock guides", true);
    EXPECT_TRUE(menu.IsChecked(6));
    EXPECT_EQ(menu.FirstChecked(), -1) << "the checked item lies in the submenu";
    EXPECT_STREQ(menu.FirstCheckedLabel().Buffer(), "");
    EXPECT_EQ(menu.FirstCheckedMsg(), -1);
    menu.SetChecked(4, true);
    EXPECT_EQ(menu.FirstChecked(), 0);
    EXPECT_EQ(menu.FirstCheckedMsg(), 4);
    EXPECT_STREQ(menu.FirstCheckedLabel().Buffer(), "Zoom");
    menu.UncheckAll();
    EXPECT_FALSE(menu.IsChecked(4));
    EXPECT_TRUE(menu.IsChecked(6)) << "UncheckAll leaves submenus alone";
    EXPECT_STREQ(menu.ItemLabel(4).Buffer(), "Zoom");
    EXPECT_STREQ(menu.ItemLabel(6).Buffer(), "");

    struct Shortcut {
        char key;
        unsigned modifiers;
        bool available;
    };
    // The key matches in either case, but the modifiers must match exactly: Z is bound with 2, so
    // 3 finds nothing. G with 3 is bound in the submenu, yet its item was disabled above and does
    // not count until it is enabled again.
    const Shortcut shortcuts[] = {{'z', 2, true}, {'Z', 2, true}, {'Z', 3, false}, {'G', 3, false} /* disabled */,
                                  {'Q', 2, false}};
    for (const Shortcut& s : shortcuts) {
        SCOPED_TRACE(std::string(1, s.key) + " " + std::to_string(s.modifiers));
        EXPECT_EQ(menu.IsShortcutAvailable(s.key, s.modifiers), s.available);
    }
    menu.SetEnabled(5, true);
    EXPECT_TRUE(menu.IsShortcutAvailable('g', 3));
}

TEST(PF_MenuModel, RemovingARowTakesItsIconSubItemsAndKeepsTheOthersLinked)
{
    PF_Menu menu("Destinations");
    menu.AddItem("First", 0, 1, 0, nullptr);
    menu.AddItem("Second", 0, 2, 0, nullptr);
    menu.AddItem(1, "DELETE_OPT", 0, -1004, 20, 0, nullptr);
    menu.AddItem(1, "DELETE_OPT", 0, -1004, 21, 0, nullptr);
    menu.AddItem("Third", 0, 3, 0, nullptr);
    menu.AddItem(4, "DELETE_OPT", 0, 0, 30, 0, nullptr);

    // Before this call the list is First, Second, two sub-items of Second, Third and Third's
    // sub-item. Removing index 1 drops indexes 1 to 3, so Third moves from 4 to 1 and its sub-item
    // from 5 to 2. The sub-item's parent index must drop from 4 to 1 as well.
    menu.RemoveItem(1);
    EXPECT_EQ(Texts(menu), (std::vector<std::string> {"First", "Third", "DELETE_OPT"}));
    EXPECT_EQ(menu.ItemAt(2)->fParentIndex, 1) << "the later row's sub-item follows it";
    ASSERT_EQ(menu.ItemAt(1)->fSubItems.size(), 1u);
    EXPECT_EQ(menu.ItemAt(1)->fSubItems[0], menu.ItemAt(2));

    // Inserting at the top shifts everything down by one, so Third is now at 2, its sub-item at 3,
    // and the parent index has to rise with them.
    menu.InsertItem(0, "New top", 0, 4, 0, nullptr);
    EXPECT_EQ(menu.ItemAt(3)->fParentIndex, 2);
    EXPECT_EQ(menu.ItemAt(2)->fSubItems[0], menu.ItemAt(3));
    // Removing at an index outside the list does nothing, so the four items remain.
    menu.RemoveItem(-1);
    menu.RemoveItem(40);
    EXPECT_EQ(menu.CountItems(), 4);

    PF_Menu empty("Empty");
    EXPECT_EQ(empty.AddItem(0, "DELETE_OPT", 0, 0, 1, 0, nullptr), nullptr) << "a sub-item needs a row";
    empty.AddItem("Only", 0, 1, 0, nullptr);
    EXPECT_EQ(empty.AddItem(99, "DELETE_OPT", 0, 0, 2, 0, nullptr)->fParentIndex, 0) << "clamped to the rows there are";
    EXPECT_EQ(empty.AddItem(-5, "DELETE_OPT", 0, 0, 3, 0, nullptr)->fParentIndex, 0);
}

TEST(PF_MenuModel, EverySubmenuIsDeletedExactlyOnce)
{
    int deletions = 0;
    {
        PF_Menu menu("Owner");
        for (int i = 0; i < 12; ++i)
            menu.AddSubMenu(("Sub " + std::to_string(i)).c_str(), new CountedMenu("Sub", &deletions));
        // The second removal works on the list already shortened by the first; each takes one
        // submenu with it.
        menu.RemoveItem(0);
        menu.RemoveItem(3);
        EXPECT_EQ(deletions, 2);
        // The menu takes ownership of the new submenu and deletes the one the last item held.
        // Thirteen submenus have been made by now: three are gone, and the ten still held go when
        // the menu leaves this scope.
        menu.SetSubmenuOfLastItem(new CountedMenu("Replacement", &deletions));
        EXPECT_EQ(deletions, 3) << "the replaced submenu";
    }
    EXPECT_EQ(deletions, 13);
    deletions = 0;
    {
        PF_Menu menu("Owner");
        menu.AddSubMenu("A", new CountedMenu("A", &deletions));
        // The items are removed before the menu is destroyed, so the unchanged count after the
        // scope shows that the destructor does not delete the submenu a second time.
        menu.RemoveAllItems();
        EXPECT_EQ(deletions, 1);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(PF_MenuModel, AClonesItemsAndSubmenusAreItsOwn)
{
    PF_Handler target;
    PF_Menu menu("Layer");
    menu.SetTarget(&target);
    menu.SetIconSize(PF_Point(12, 12));
    menu.SetDrawsCheckMarks(false);
    menu.AddItem("Row", 0, 1, 0, nullptr);
    menu.AddItem(0, "DELETE_OPT", 0, -1004, 2, 0, nullptr);
    auto* sub = new PF_Menu("Sub");
    sub->AddItem("Inner", 0, 3, 0, nullptr);
    menu.AddSubMenu("Sub", sub);
    // Command 3 lies in the submenu, so the clone can only report it checked if the submenu's
    // items were copied with their flags.
    menu.SetChecked(3, true);

    std::unique_ptr<PF_Menu> copy(menu.Clone());
    EXPECT_EQ(Texts(*copy), Texts(menu));
    // The target is shared with the original by pointer, while the items and submenus are
    // duplicated.
    EXPECT_EQ(copy->Target(), &target);
    EXPECT_FALSE(copy->DrawsCheckMarks());
    // The icon size is not carried over: the original has 12 by 12 and the clone starts at 0 by 0.
    EXPECT_EQ(copy->IconSize().x, 0);
    EXPECT_EQ(copy->IconSize().y, 0);
    EXPECT_EQ(copy->Supermenu(), nullptr);
    // Index 2, because the sub-item of "Row" takes index 1.
    PF_Menu* copiedSub = copy->ItemAt(2)->fSubmenu;
    ASSERT_NE(copiedSub, nullptr);
    EXPECT_NE(copiedSub, sub);
    EXPECT_EQ(copiedSub->Supermenu(), copy.get());
    EXPECT_TRUE(copy->IsChecked(3));
    ASSERT_EQ(copy->ItemAt(0)->fSubItems.size(), 1u);
    // The link must lead to the clone's own item; one copied unchanged would still point into the
    // original's list.
    EXPECT_EQ(copy->ItemAt(0)->fSubItems[0], copy->ItemAt(1));
    // Changing the clone's submenu must leave the original's check mark as it was.
    copy->SetChecked(3, false);
    EXPECT_TRUE(menu.IsChecked(3));
    EXPECT_TRUE(copy->IsClonable());
    EXPECT_TRUE(copy->IsSubClassOf("PF_Menu"));
    EXPECT_TRUE(copy->IsSubClassOf("PF_Layer"));
    EXPECT_FALSE(copy->IsSubClassOf("PF_View"));
    EXPECT_FALSE(copy->IsSubClassOf(nullptr));
}

}  // namespace
