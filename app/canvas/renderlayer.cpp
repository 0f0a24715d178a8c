/*
 * Handles the Escape key and paints what lies behind the preview window's views.
 */
#include "renderlayer.h"

#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_view.h"
#include "pf_wnd.h"
#include "renderview.h"

RenderLayer::RenderLayer() : PF_Layer(15) {}

// Escape closes the window as its close button does.
void RenderLayer::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    if (key == PF_Key::Escape && Window()) {
        // When CloseOK refuses, the window stays open, but the key is still used up and does not
        // reach the base class.
        if (Window()->CloseOK())
            Window()->CloseWhenIdle();
        return;
    }
    PF_Layer::OnKeyDown(key, modifiers, plainKey);
}

void RenderLayer::InitBackground()
{
    PF_Graphics* g = LayerGraphics();
    if (g) {
        g->Clear(PF_ColorOps::WindowBackground);
        if (fRenderView) {
            const PF_Rect f = fRenderView->Frame();
            // Right and bottom are inclusive, so equal top and bottom fill one row. The two rows
            // include the corners; the side columns span only the frame's height.
            g->SetColor(PF_ColorOps::WidgetOutline);
            // A one-pixel outline just outside the picture's frame.
            g->FillRect(PF_Rect(f.left - 1, f.top - 1, f.right + 1, f.top - 1));
            g->FillRect(PF_Rect(f.left - 1, f.bottom + 1, f.right + 1, f.bottom + 1));
            g->FillRect(PF_Rect(f.left - 1, f.top, f.left - 1, f.bottom));
            g->FillRect(PF_Rect(f.right + 1, f.top, f.right + 1, f.bottom));
        }
    }
    // Comes after the clear, which would otherwise wipe out what the views paint.
    for (PF_View* view : Views())
        view->InitBackground();
}
