// The main window's bars: only the top bar's second child opens the reset
// menu, and every click still reaches the children.
#include "layerpaneltest.h"

#include "ctrlview.h"
#include "pf_colorops.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_wnd.h"
#include "zavocommands.h"

#include <array>
#include <memory>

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

// A bar runs from the first box colour at its top to the second at its
// bottom, with its outline and then its shadow line on the edge that faces
// the document: the top bar's bottom, the status bar's bar's top.
TEST_F(CtrlViewTest, EachBarDrawsItsTwoEdgeLinesTowardTheDocument)
{
    const std::array<rgb_color*, 4> colours = {&PF_ColorOps::BoxGradient1, &PF_ColorOps::BoxGradient2,
                                               &PF_ColorOps::WidgetOutline, &PF_ColorOps::WidgetShadow};
    struct Kept {
        std::array<rgb_color*, 4> of;
        std::array<rgb_color, 4> was{*of[0], *of[1], *of[2], *of[3]};
        ~Kept()
        {
            for (size_t i = 0; i < of.size(); ++i)
                *of[i] = was[i];
        }
    } const kept{colours};
    PF_ColorOps::BoxGradient1 = PF_ColorOps::RgbColor(240, 240, 240);
    PF_ColorOps::BoxGradient2 = PF_ColorOps::RgbColor(160, 160, 160);
    PF_ColorOps::WidgetOutline = PF_ColorOps::RgbColor(255, 0, 0);
    PF_ColorOps::WidgetShadow = PF_ColorOps::RgbColor(0, 0, 255);
    const struct {
        bool topBar;
        int outlineRow, shadowRow;  // of the bar's 20
    } cases[] = {{true, 19, 18}, {false, 0, 1}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.topBar);
        PF_Wnd window;
        auto* holder = new PF_Layer;
        holder->SetShape(100, 40);
        window.AddLayer(holder);
        auto* bar = new CtrlView(FOLLOW_LEFT | FOLLOW_TOP, test.topBar, test.topBar);
        holder->AddChild(bar);
        bar->MoveTo(0, 10);
        bar->SetShape(100, 20);
        holder->InitBackground();
        const auto rgb = [&](int row) {
            const uint8_t* pixel = holder->Image().PixelAddress(50, 10 + row);  // a, r, g, b
            return std::array<int, 3>{pixel[1], pixel[2], pixel[3]};
        };
        EXPECT_EQ(rgb(test.outlineRow), (std::array<int, 3>{255, 0, 0}));
        EXPECT_EQ(rgb(test.shadowRow), (std::array<int, 3>{0, 0, 255}));
        const int firstFill = test.topBar ? 0 : 2, lastFill = test.topBar ? 17 : 19;
        EXPECT_GT(rgb(firstFill)[0], rgb(lastFill)[0]) << "lighter at the top";
        EXPECT_LE(rgb(firstFill)[0], 240);
        EXPECT_GE(rgb(lastFill)[0], 160);
        for (int row = firstFill; row <= lastFill; ++row)
            EXPECT_EQ(rgb(row)[0], rgb(row)[2]) << "grey all the way, row " << row;
    }
}
