// The label colours and their menu.
#include "pf_labellayercolor.h"

#include "pf_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that filling a menu with the label colours replaces what the menu held and gives each
// entry its command, and that the shared instance returns the colour for each label. The label
// number ties the two tests together: a command is the base passed in plus that number, and the
// same number indexes the colours.
TEST(PF_LabelLayerColor, TheMenuReadsPlainThenTheColoursInByteOrderEachWithItsCommand)
{
    PF_Menu menu("Label");
    // The menu starts with a submenu row and a checked row, so leftovers would show up in the
    // count, submenu and check expectations.
    menu.AddItem("Old", 0, 1, 0, nullptr);
    menu.SetSubmenuOfLastItem(new PF_Menu("Old submenu"));
    menu.AddItem("Checked", 0, 2, 0, nullptr)->fChecked = true;
    PF_LabelLayerColor::AddLabelColorsToMenu(&menu, 500);
    struct Entry {
        std::string text;
        int command;
    };
    // With base 500, Red is label 1 and gets 501, while Coral is label 11 and gets 511: sorting by
    // name must not renumber the commands. The empty text with command 0 is the separator.
    const std::vector<Entry> expected = {
        {"Plain", 500}, {"", 0},         {"Blue", 505},   {"Cadet Blue", 510}, {"Coral", 511},
        {"Green", 504}, {"Orange", 502}, {"Pink", 508},   {"Purple", 506},     {"Red", 501},
        {"Tan", 507},   {"Turquoise", 509}, {"Yellow", 503},
    };
    ASSERT_EQ(menu.CountItems(), static_cast<int>(expected.size()));
    for (int i = 0; i < menu.CountItems(); ++i) {
        SCOPED_TRACE(i);
        const PF_MenuItem* item = menu.ItemAt(i);
        EXPECT_EQ(std::string(item->fText.Buffer()), expected[static_cast<size_t>(i)].text);
        EXPECT_EQ(item->fCommand, expected[static_cast<size_t>(i)].command);
        EXPECT_FALSE(item->fChecked);
        EXPECT_EQ(item->fSubmenu, nullptr);
        EXPECT_EQ(item->fKey, 0);
    }
}

TEST(PF_LabelLayerColor, TheSharedInstanceHoldsTheTwelveColours)
{
    PF_LabelLayerColor* shared = PF_LabelLayerColor::Shared();
    EXPECT_EQ(shared, PF_LabelLayerColor::Shared());
    EXPECT_EQ(shared, PF_LabelLayerColor::fSharedPF_LabelLayerColor);
    const rgb_color expected[] = {{128, 128, 128, 255}, {235, 94, 88, 255},   {243, 171, 46, 255},
                                  {241, 231, 48, 255},  {129, 219, 80, 255},  {87, 123, 236, 255},
                                  {197, 130, 232, 255}, {210, 180, 140, 255}, {255, 192, 203, 255},
                                  {64, 224, 208, 255},  {95, 158, 160, 255},  {255, 127, 80, 255}};
    for (int label = 0; label < PF_LabelLayerColor::kLabelCount; ++label)
        EXPECT_EQ(shared->ColorAt(label), expected[label]) << label;
    // The colours are numbered 0 to 11, so 12 and -1 fall just outside on either side and get the
    // colour of label 0.
    EXPECT_EQ(shared->ColorAt(12), expected[0]);
    EXPECT_EQ(shared->ColorAt(-1), expected[0]);
}

}  // namespace
