/*
 * Clears the layer to the window colour before its child views paint over it.
 */
#include "animlayer.h"

#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_view.h"

void AnimLayer::InitBackground()
{
    if (PF_Graphics* g = LayerGraphics())
        g->Clear(PF_ColorOps::WindowBackground);
    for (PF_View* view : Views())
        view->InitBackground();
}
