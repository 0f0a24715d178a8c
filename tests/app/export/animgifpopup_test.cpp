// The animated GIF options: the colour counts the menu offers, the check
// boxes, and an owner that follows every change.
#include "animgifpopup.h"

#include "pf_checkbox.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_qtapplication_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps only each message's fWhat, in order of arrival, so nothing here points to a message after
// its sender's local has gone.
class MessageCollector : public PF_Layer {
public:
    void HandleMessage(PF_Message* message) override { fCodes.push_back(message->fWhat); }
    std::vector<int> fCodes;
};

class AnimGIFPopupTest : public PF_QtApplicationTest {};

}  // namespace

// UpdateData(false) carries fNumColors into the menu, and UpdateData(true) carries the checked
// item back into fNumColors.
TEST_F(AnimGIFPopupTest, ColourCountsTheMenuLacksShowAndReadBackAs256)
{
    // Item codes rise by one per doubling, from -1000 for 2 colours: 16 is three doublings on, so
    // -997. Counts between, below or above the offered ones (3, 0, 1, 1000) land on -993, the item
    // for 256.
    const struct {
        int colors;
        int item;
        int readBack;
    } cases[] = {
        {2, -1000, 2},    {4, -999, 4},     {8, -998, 8},   {16, -997, 16},  {32, -996, 32},
        {64, -995, 64},   {128, -994, 128}, {256, -993, 256}, {3, -993, 256}, {0, -993, 256},
        {1000, -993, 256}, {1, -993, 256},
    };
    AnimGIFPopup popup(nullptr);
    ASSERT_EQ(popup.ColorsPopup()->Menu()->CountItems(), 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colors);
        popup.fNumColors = c.colors;
        popup.UpdateData(false);
        EXPECT_EQ(popup.ColorsPopup()->Menu()->FirstCheckedMsg(), c.item);
        // Overwritten first, so a read that left the field alone would fail instead of passing on
        // the old value.
        popup.fNumColors = -1;
        popup.UpdateData(true);
        EXPECT_EQ(popup.fNumColors, c.readBack);
    }
    popup.ColorsPopup()->Menu()->UncheckAll();
    popup.UpdateData(true);
    EXPECT_EQ(popup.fNumColors, 256) << "no item checked";
}

TEST_F(AnimGIFPopupTest, TheBoxesShowAndReturnTheThreeFlags)
{
    AnimGIFPopup popup(nullptr);
    EXPECT_EQ(popup.fNumColors, 256);
    EXPECT_TRUE(popup.fDithering);
    EXPECT_FALSE(popup.fTransparency);
    EXPECT_TRUE(popup.fFrameDifferencing);
    popup.UpdateData(false);
    EXPECT_TRUE(popup.DitheringBox()->Value());
    EXPECT_FALSE(popup.TransparencyBox()->Value());
    EXPECT_TRUE(popup.DifferencingBox()->Value());
    // Each box gets the opposite of its default, so all three flags must change in the read below.
    popup.DitheringBox()->SetValue(false, false, false);
    popup.TransparencyBox()->SetValue(true, false, false);
    popup.DifferencingBox()->SetValue(false, false, false);
    popup.UpdateData(true);
    EXPECT_FALSE(popup.fDithering);
    EXPECT_TRUE(popup.fTransparency);
    EXPECT_FALSE(popup.fFrameDifferencing);
}

TEST_F(AnimGIFPopupTest, AnOwnerHearsEachChangeAtOnce)
{
    // Declared before the popup that points to it, so it is destroyed after it.
    MessageCollector owner;
    AnimGIFPopup popup(&owner);
    PF_Message chosen(-997);
    popup.HandleMessage(&chosen);
    PF_Message cancel(PF_Dialog::kCancel);
    popup.HandleMessage(&cancel);
    EXPECT_EQ(owner.fCodes, (std::vector<int>{-997, PF_Dialog::kCancel}));
}
