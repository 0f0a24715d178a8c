/*
 * Makes an entry at least as wide as its list's layout and clip views and, while the entry is
 * selected, fills it with the selection colour before the base class's background step.
 */
#include "pf_listentry.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_listview.h"

#include <algorithm>
#include <memory>

PF_ListEntry::PF_ListEntry(PF_ListView* list, unsigned int direction, int spacing, PF_Point margin)
    : PF_LayoutView(direction, spacing, margin, FOLLOW_LEFT | FOLLOW_TOP), fListView(list)
{
    const std::unique_ptr<PF_String> id(PF_App::UUID_String());
    if (id)
        fID = *id;
}

PF_ListEntry::~PF_ListEntry() = default;

PF_Point PF_ListEntry::PreferredSize()
{
    // With content 120 wide, a layout view of 300 and a clip view of 280, the width becomes 300;
    // the height stays the content's.
    PF_Point size = PF_LayoutView::PreferredSize();
    if (fListView && fListView->fLayoutView)
        size.x = std::max(size.x, fListView->fLayoutView->Width());
    if (fListView && fListView->fClipView)
        size.x = std::max(size.x, fListView->fClipView->Width());
    return size;
}

void PF_ListEntry::InitBackground()
{
    if (IsSelected()) {
        PF_Graphics* graphics = ViewGraphics();
        if (!graphics)
            return;
        DrawSelection(*graphics);
    }
    PF_View::InitBackground();
}

void PF_ListEntry::DrawSelection(PF_Graphics& graphics)
{
    if (!fSelectable)
        return;
    graphics.SetColor(PF_ColorOps::Selection);
    graphics.FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
}
