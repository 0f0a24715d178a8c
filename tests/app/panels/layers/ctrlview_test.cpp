// The main window's bars: only the top bar's second child opens the reset
// menu, and every click still reaches the children.
#include "layerpaneltest.h"

#include "ctrlview.h"
#include "pf_menu.h"
#include "zavocommands.h"

using CtrlViewTest = LayerPanelTest;

TEST_F(CtrlViewTest, OnlyAClickOnTheTopBarsSecondChildOpensTheResetMenu)
{
    const struct {
        bool offers;
        int children;
        PF_Point where;
        bool opens;
    } cases[] = {
        {true, 3, PF_Point(45, 5), true},
        {true, 3, PF_Point(5, 5), false},   // the first child
        {true, 2, PF_Point(45, 5), false},  // two children only
        {false, 3, PF_Point(45, 5), false}, // the status bar's bar
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.offers << " " << test.children << " " << test.where.x);
        CtrlView bar(FOLLOW_LEFT | FOLLOW_TOP, true, test.offers);
        bar.SetShape(200, 24);
        for (int i = 0; i < test.children; ++i) {
            auto* child = new PF_View(0);
            child->SetShape(30, 20);
            bar.AddChild(child);
            child->MoveTo(i * 40, 2);
        }
        bar.OnMouseDown(test.where, 1, 0, nullptr);
        EXPECT_EQ(bar.ResetMenu() != nullptr, test.opens);
        if (bar.ResetMenu()) {
            EXPECT_EQ(bar.ResetMenu()->ItemAt(0)->fCommand, MainCommand::kResetTool);
            EXPECT_EQ(bar.ResetMenu()->ItemAt(1)->fCommand, MainCommand::kResetAllTools);
        }
    }
}
