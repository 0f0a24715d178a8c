#include "aboutwnd.h"

#include "pf_layer.h"
#include "pf_message.h"

void AboutWnd::OnPressOnBlockedWindow()
{
    PressOutside();
}

void AboutWnd::OnPressOnFloatingPanel()
{
    PressOutside();
}

void AboutWnd::PressOutside()
{
    if (LayerCount() == 0)
        return;
    PF_Message details;
    LayerAt(LayerCount() - 1)->OnMouseDownOutside(PF_Point(-1, -1), 1, 0, &details);
}
