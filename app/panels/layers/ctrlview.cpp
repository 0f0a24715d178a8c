/*
 * Draws a bar with a gradient and a two-line edge, then its child views on top, and can open a
 * reset menu when its second child is clicked.
 */
#include "ctrlview.h"

#include "apptext.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "zavocommands.h"

CtrlView::CtrlView(unsigned int followFlags, bool topBar, bool offersResetMenu)
    : PF_View(followFlags), fTopBar(topBar), fOffersResetMenu(offersResetMenu)
{
}

CtrlView::~CtrlView() = default;

void CtrlView::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    // The menu needs at least three children in the bar; the second one's frame, borders included,
    // is the area that opens it.
    if (fOffersResetMenu && Children().size() > 2) {
        const PF_Rect frame = Children()[1]->Frame();
        const bool inside = where.x >= frame.left && where.x <= frame.right && where.y >= frame.top &&
                            where.y <= frame.bottom;
        if (inside) {
            // Built at the first such click and used again afterwards.
            if (!fResetMenu) {
                fResetMenu = std::make_unique<PF_Menu>("Reset Tool");
                fResetMenu->AddItem(AppText("/Menus/ResetTool/ResetTool=Reset Tool"), 0, MainCommand::kResetTool, 0,
                                    nullptr);
                fResetMenu->AddItem(AppText("/Menus/ResetTool/ResetAllTools=Reset All Tools"), 0,
                                    MainCommand::kResetAllTools, 0, nullptr);
            }
            // Set at every opening, since the bar may have come under another layer since the last
            // one.
            fResetMenu->SetTarget(Layer());
            if (PF_Layer* layer = Layer(); layer && layer->Window()) {
                // ViewToWnd converts a rectangle in place, so the point travels as one without
                // size.
                PF_Rect point(where.x, where.y, where.x, where.y);
                ViewToWnd(point);
                fResetMenu->Go(layer->Window(), PF_Point(point.left, point.top), 0);
            }
        }
    }
    PF_View::OnMouseDown(where, button, modifiers, details);
}

void CtrlView::InitBackground()
{
    if (PF_Graphics* graphics = ViewGraphics()) {
        const PF_Rect bounds(0, 0, Width() - 1, Height() - 1);
        graphics->RoundedGradientFill(bounds, 0, true, PF_ColorOps::BoxGradient1, PF_ColorOps::BoxGradient2);
        // In a bar 30 high the outline lies at 29 and the shadow at 28 for a top bar, at 0 and 1
        // otherwise.
        const float edge = static_cast<float>(fTopBar ? bounds.bottom : bounds.top);
        const float inner = fTopBar ? edge - 1.0f : edge + 1.0f;
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->DrawLine(0.0f, edge, static_cast<float>(bounds.right), edge);
        graphics->SetColor(PF_ColorOps::WidgetShadow);
        graphics->DrawLine(0.0f, inner, static_cast<float>(bounds.right), inner);
    }
    // After the gradient, which would cover the children.
    for (PF_View* child : Children())
        child->InitBackground();
}
