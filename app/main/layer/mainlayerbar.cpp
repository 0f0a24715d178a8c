/*
 * Paints a control bar's gradient and one outline edge, then hands over to the base class.
 */
#include "mainlayerbar.h"

#include "pf_colorops.h"
#include "pf_graphics.h"

MainLayerBar::MainLayerBar(unsigned int followFlags, bool edgeAtBottom)
    : PF_View(followFlags), fEdgeAtBottom(edgeAtBottom)
{
}

void MainLayerBar::InitBackground()
{
    PF_Graphics* graphics = ViewGraphics();
    if (!graphics)
        return;
    // Edges are inclusive: a bar 200 by 30 gives right 199 and bottom 29.
    const PF_Rect r(0, 0, Width() - 1, Height() - 1);
    graphics->RoundedGradientFill(r, 0, true, PF_ColorOps::ButtonGradient1, PF_ColorOps::ButtonGradient2);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    const int edge = fEdgeAtBottom ? r.bottom : 0;
    graphics->DrawLine(0, edge, r.right, edge);
    PF_View::InitBackground();
}
