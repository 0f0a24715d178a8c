#include "pf_floatingpanelplacement.h"

#include "pf_wnd.h"

#include <algorithm>

std::function<PF_Rect(const PF_Wnd&)> PF_FloatingPanelPlacement::sFreeArea;

PF_Rect PF_FloatingPanelPlacement::Place(PF_Rect content, const PF_Wnd* owner)
{
    if (!owner || !sFreeArea)
        return content;
    const PF_Rect area = sFreeArea(*owner);
    if (area.right <= area.left || area.bottom <= area.top)
        return content;
    const int width = content.right - content.left + 1, height = content.bottom - content.top + 1;
    // Past the right or bottom edge the panel moves back, but never over the
    // area's left or top edge: a panel larger than the area hangs out below
    // and to the right, where nothing of the owner's is kept.
    const int left = std::max(area.left, std::min(area.left + content.left, area.right - width + 1));
    const int top = std::max(area.top, std::min(area.top + content.top, area.bottom - height + 1));
    return PF_Rect(left, top, left + width - 1, top + height - 1);
}
