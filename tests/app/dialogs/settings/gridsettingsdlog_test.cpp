// The grid settings: the stored style and spacing shown, a spacing outside 1
// to 1024 corrected in place with the dialog kept open, and OK storing the
// choice and switching the grid on.
#include "gridsettingsdlog.h"

#include "pf_button.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_popupmenu.h"
#include "pf_qtapplication_fixture.h"
#include "pf_textcontrol.h"
#include "zavoglobals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture for tests that read and write the static grid settings in ZavoGlobals, which outlive a
// single test. They are put back to fresh values before and after each one, so nothing a test
// stores reaches the next.
class GridSettingsDlogTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        ZavoGlobals::AssignFreshValues();
    }
    void TearDown() override
    {
        ZavoGlobals::AssignFreshValues();
        PF_QtApplicationTest::TearDown();
    }
    static void Send(PF_Dialog* dialog, int what)
    {
        PF_Message message(what);
        dialog->HandleMessage(&message);
    }
};

}  // namespace

TEST_F(GridSettingsDlogTest, OpensWithTheStoredStyleAndSpacingSelected)
{
    ZavoGlobals::GridStyle = 2;
    ZavoGlobals::GridSize = 24;
    auto* dialog = new GridSettingsDlog(nullptr);
    // The answer is queued before DoModal, which returns only once the run has ended. Checks on
    // the dialog's widgets therefore sit inside the callback, and afterwards only the globals are
    // read.
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun&) {
        // The style items are numbered from 5701 in the order of GridStyle: 2 is 5703 here, and
        // the 5702 picked in the next test is stored as 1.
        EXPECT_EQ(dialog->StylePopup()->Menu()->FirstCheckedMsg(), 5703);  // Isometric
        EXPECT_TRUE(dialog->StylePopup()->Menu()->IsChecked(5703));
        EXPECT_FALSE(dialog->StylePopup()->Menu()->IsChecked(5701));
        EXPECT_STREQ(dialog->SpacingField()->Value(), "24");
        EXPECT_TRUE(dialog->SpacingField()->HasFocus());
        // Anchor 0 and caret 2 span both digits of "24", so the first key typed replaces the whole
        // value.
        EXPECT_EQ(dialog->SpacingField()->Anchor(), 0);
        EXPECT_EQ(dialog->SpacingField()->Caret(), 2);
        dialog->SpacingField()->OnMouseWheel(1.0f, PF_Point(2, 2), 0, nullptr);
        EXPECT_STREQ(dialog->SpacingField()->Value(), "25") << "the wheel steps the spacing by whole units";
        Send(dialog, PF_Dialog::kCancel);
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    EXPECT_EQ(ZavoGlobals::GridStyle, 2);
    EXPECT_EQ(ZavoGlobals::GridSize, 24);
}

TEST_F(GridSettingsDlogTest, ASpacingOutsideTheRangeIsCorrectedAndTheDialogStaysOpen)
{
    // The range is tested before the fraction is dropped: 1024.5 is refused although it would
    // truncate to 1024, while 12.9 passes and is stored as 12. Reading stops at the first
    // character that does not fit, so "1,5" gives 1, and "0x10" gives 0, which is corrected to 1.
    // Text without a number goes to the lower bound, an overflow to the bound on its side.
    const struct {
        const char* typed;
        bool accepted;
        const char* shownAfterOK;  // the field after OK was refused
        int stored;                // GridSize once accepted
    } kCases[] = {
        {"0.5", false, "1", 0},   {"2000", false, "1024", 0}, {"abc", false, "1", 0}, {"", false, "1", 0},
        {"-3", false, "1", 0},    {"12.9", true, "", 12},     {"1", true, "", 1},     {"1024", true, "", 1024},
        {"1024.5", false, "1024", 0}, {" 7", true, "", 7}, {"1e400", false, "1024", 0}, {"1e-400", false, "1", 0},
        {" 7 ", true, "", 7},     {"+", false, "1", 0},       {"-", false, "1", 0},   {"+-5", false, "1", 0},
        {"-1e400", false, "1", 0}, {"inf", false, "1024", 0}, {"nan", false, "1", 0}, {"0x10", false, "1", 0},
        {"1,5", true, "", 1},     {"12abc", true, "", 12},
    };
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.typed);
        // The starting values differ from what an accepted row must leave: no row stores 20, Polar
        // is 1 rather than 0, and the grid is off. A match below can then only come from OK.
        ZavoGlobals::GridOn = false;
        ZavoGlobals::GridSize = 20;
        ZavoGlobals::GridStyle = 0;
        auto* dialog = new GridSettingsDlog(nullptr);
        std::string shown;
        bool stayedOpen = false;
        Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
            // Cleared first so that Polar is the one checked item, not a second one beside the
            // stored style.
            dialog->StylePopup()->Menu()->UncheckAll();
            dialog->StylePopup()->Menu()->SetChecked(5702, true);  // Polar
            dialog->SpacingField()->SetValue(entry.typed, false, false);
            Send(dialog, PF_Dialog::kOK);
            if (entry.accepted)
                return;
            stayedOpen = true;
            shown = dialog->SpacingField()->Value();
            run.fCancel();
        }));
        const int end = dialog->DoModal();
        EXPECT_EQ(end, entry.accepted ? PF_Dialog::kOK : PF_Dialog::kCancel);
        EXPECT_EQ(stayedOpen, !entry.accepted);
        if (entry.accepted) {
            EXPECT_EQ(ZavoGlobals::GridSize, entry.stored);
            EXPECT_EQ(ZavoGlobals::GridStyle, 1);
            EXPECT_TRUE(ZavoGlobals::GridOn);
        } else {
            EXPECT_EQ(shown, entry.shownAfterOK);
            // The correction stays in the field: "2000" shows 1024 there while GridSize keeps its
            // 20.
            EXPECT_EQ(ZavoGlobals::GridSize, 20);
            EXPECT_FALSE(ZavoGlobals::GridOn);
        }
    }
}

// OK pressed with Return or the mouse takes the focus from the field; once it
// is refused, the corrected spacing is selected in the field again, so that
// the next one typed replaces it.
TEST_F(GridSettingsDlogTest, ARefusedSpacingLeavesTheCorrectionSelectedInTheField)
{
    ZavoGlobals::GridSize = 24;
    auto* dialog = new GridSettingsDlog(nullptr);
    Answer(PF_ModalAnswer::Callback("dialog", [&](PF_ModalRun& run) {
        dialog->SpacingField()->SetValue("0.5", true, false);
        // The button itself is pressed, because a kOK passed through Send would bypass it and so
        // the change of focus this test is about.
        dialog->fDefaultButton->SimulateMouseDownInButton(false);
        EXPECT_STREQ(dialog->SpacingField()->Value(), "1");
        EXPECT_TRUE(dialog->SpacingField()->HasFocus());
        EXPECT_EQ(dialog->SpacingField()->Anchor(), 0);
        EXPECT_EQ(dialog->SpacingField()->Caret(), 1);
        run.fCancel();
    }));
    EXPECT_EQ(dialog->DoModal(), PF_Dialog::kCancel);
    EXPECT_EQ(ZavoGlobals::GridSize, 24);
}
