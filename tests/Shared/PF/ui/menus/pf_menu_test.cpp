// Framework menus: item order, command lookup, copies, and the menu bar in
// its layer.
#include "pf_menu.h"

#include "pf_layer.h"
#include "pf_menubar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<int> Sides(const PF_Rect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

std::vector<std::string> Texts(const PF_Menu& menu)
{
    std::vector<std::string> texts;
    for (int i = 0; i < menu.CountItems(); ++i)
        texts.emplace_back(menu.ItemAt(i)->fText.Buffer());
    return texts;
}

TEST(PF_Menu, ItemsGoWhereTheyAreInsertedAndAlphabeticallyByBytes)
{
    PF_Menu menu("Edit");
    menu.AddItem("Paste", 'v', 3, 0, nullptr);
    menu.InsertItem(0, "Copy", 'c', 2, 0, nullptr);
    menu.InsertItem(99, "Undo", 'z', 1, 0, nullptr);  // out of range: appended
    menu.AddItemAlphabetically("Cut", 'x', 4, 0, nullptr);
    menu.AddItemAlphabetically("Zoom", 0, 5, 0, nullptr);
    menu.AddItemAlphabetically("apple", 0, 6, 0, nullptr);  // lower case sorts after every capital
    EXPECT_EQ(Texts(menu), (std::vector<std::string> {"Copy", "Cut", "Paste", "Undo", "Zoom", "apple"}));
    EXPECT_EQ(menu.ItemAt(-1), nullptr);
    EXPECT_EQ(menu.ItemAt(6), nullptr);
    EXPECT_FALSE(menu.IsModal());
    EXPECT_TRUE(menu.HasOwner());
}

TEST(PF_Menu, CommandsAreFoundInSubmenusAtAnyDepthButNotOnSeparators)
{
    PF_Menu menu("File");
    menu.AddItem("New", 'n', 100, 0, nullptr);
    menu.AddItem("", 0, 0, 0, nullptr);
    menu.AddItem("Recent", 0, 0, 0, nullptr);
    auto* recent = new PF_Menu("Recent");
    recent->AddItem("More", 0, 0, 0, nullptr);
    auto* more = new PF_Menu("More");
    more->AddItem("Deep", 0, 120, 0, nullptr);
    recent->SetSubmenuOfLastItem(more);
    menu.SetSubmenuOfLastItem(recent);
    EXPECT_TRUE(menu.ContainsItem(100));
    EXPECT_TRUE(menu.ContainsItem(120));
    EXPECT_FALSE(menu.ContainsItem(0)) << "separators and submenu items carry no command";
    ASSERT_NE(menu.FindItem(120), nullptr);
    EXPECT_STREQ(menu.FindItem(120)->fText.Buffer(), "Deep");
    PF_Menu empty("Empty");
    auto* orphan = new PF_Menu("Orphan");
    EXPECT_FALSE(empty.SetSubmenuOfLastItem(orphan));  // deleted, not leaked
    menu.RemoveAllItems();
    EXPECT_EQ(menu.CountItems(), 0);
    EXPECT_FALSE(menu.ContainsItem(120));
}

TEST(PF_MenuBar, FindsTheFirstMenusItemAndClonesDeeply)
{
    PF_MenuBar bar;
    auto* file = new PF_Menu("File");
    file->AddItem("Close", 'w', 7, 0, nullptr)->fEnabled = false;
    auto* window = new PF_Menu("Window");
    window->AddItem("Close All", 'w', 7, 1, nullptr);
    window->AddItem("Sub", 0, 0, 0, nullptr);
    auto* sub = new PF_Menu("Sub");
    sub->AddItem("Inner", 0, 8, 0, nullptr)->fChecked = true;
    window->SetSubmenuOfLastItem(sub);
    bar.AddMenu(file);
    bar.AddMenu(window);
    ASSERT_NE(bar.FindItem(7), nullptr);
    EXPECT_STREQ(bar.FindItem(7)->fText.Buffer(), "Close");
    EXPECT_EQ(bar.FindItem(9), nullptr);

    std::unique_ptr<PF_MenuBar> copy(bar.Clone());
    ASSERT_EQ(copy->CountMenus(), 2);
    EXPECT_NE(copy->MenuAt(1), bar.MenuAt(1));
    EXPECT_STREQ(copy->MenuAt(1)->Title().Buffer(), "Window");
    EXPECT_FALSE(copy->FindItem(7)->fEnabled);
    ASSERT_NE(copy->FindItem(8), nullptr);
    EXPECT_TRUE(copy->FindItem(8)->fChecked);
    EXPECT_NE(copy->FindItem(8), bar.FindItem(8));
    EXPECT_EQ(copy->Height(), PF_MenuBar::kHeight);
}

// A view with a fixed preferred size.
class SizedView : public PF_View {
public:
    SizedView(int width, int height) { fPreferredSize = PF_Point(width, height); }
};

TEST(PF_MenuBar, TheLayerPutsItAboveItsContentWhichKeepsItsPreferredSize)
{
    PF_Layer layer;
    auto* content = new SizedView(200, 100);
    PF_MenuBar bar;
    layer.AddChild(content);
    layer.AddMenuBar(&bar);
    layer.AddChild(&bar);
    layer.DoLayout();
    EXPECT_EQ(Sides(content->Frame()), (std::vector<int> {0, PF_MenuBar::kHeight, 199, PF_MenuBar::kHeight + 99}));
    EXPECT_EQ(Sides(bar.Frame()), (std::vector<int> {0, 0, 199, PF_MenuBar::kHeight - 1}));
    EXPECT_EQ(layer.Width(), 200);
    EXPECT_EQ(layer.Height(), 100 + PF_MenuBar::kHeight);
    layer.RemoveChild(&bar);  // the layer does not own its menu bar
}

TEST(PF_MenuBar, AMenuLayerThatGoesLeavesNoMenuLayerBehind)
{
    PF_MenuBar bar;
    {
        PF_Layer layer;
        layer.AddMenuBar(&bar);
        layer.AttachedToWindow();
        EXPECT_EQ(gMenuLayer, &layer);
        EXPECT_EQ(gMenuBar, &bar);
    }
    EXPECT_EQ(gMenuLayer, nullptr);
    EXPECT_EQ(gMenuBar, nullptr);
    {
        auto gone = std::make_unique<PF_MenuBar>();
        PF_Layer layer;
        layer.AddMenuBar(gone.get());
        layer.AttachedToWindow();
        gone.reset();
        EXPECT_EQ(gMenuBar, nullptr);
    }
}

}  // namespace
