// LayerWnd: the pop-ups that edit the tags and comments of the selected layers.
#include "layerwnd.h"

#include "edittagspopup.h"
#include "layerpopup.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_popupmenu.h"
#include "pf_table.h"
#include "zavodoc.h"
#include "zavolayer.h"

#include <algorithm>

// Finds the middle of the visible part of the current layer's row, in window coordinates. Without
// a document, a selected layer or a row for it, the result is false and `centre` keeps its old
// value.
bool LayerWnd::CurrentRowCentre(PF_Point& centre) const
{
    ZavoLayer* current = fDoc ? fDoc->SelLayer() : nullptr;
    const int row = current ? fTable->RowForItem(current) : -1;
    if (row < 0)
        return false;
    PF_Rect rect = fTable->RectForRow(row);
    const PF_Rect& area = fTable->RowsArea();
    // Clipping keeps the pop-up on the part that shows: a row from 180 to 220 in an area that ends
    // at 200 gives 190, not 200.
    rect.Set(std::max(rect.left, area.left), std::max(rect.top, area.top), std::min(rect.right, area.right),
             std::min(rect.bottom, area.bottom));
    // A row scrolled wholly out of view clips to a reversed rectangle. It collapses to the table's
    // own 0, 0 and the method still succeeds, so the pop-up opens there.
    if (rect.left > rect.right || rect.top > rect.bottom)
        rect.Set(0, 0, 0, 0);
    // ViewToWnd converts a rectangle in place, so the point travels as one without extent.
    PF_Rect point((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0, 0);
    point.right = point.left;
    point.bottom = point.top;
    fTable->ViewToWnd(point);
    centre = PF_Point(point.left, point.top);
    return true;
}

void LayerWnd::ShowTagsPopup(EditTagsPopup* popup)
{
    PF_Point centre;
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    if (window && CurrentRowCentre(centre))
        popup->DoPopup(window, centre, false);
}

void LayerWnd::HandleAddRemoveTags(bool remove)
{
    PF_Point centre;
    // Only the yes or no counts here; ShowTagsPopup works the point out again.
    if (!fDoc || !CurrentRowCentre(centre))
        return;
    if (!fTagsPopup)
        fTagsPopup = std::make_unique<EditTagsPopup>(false);
    fTagsPopup->Prepare(fDoc, remove ? EditTagsPopup::Mode::kRemove : EditTagsPopup::Mode::kAdd);
    ShowTagsPopup(fTagsPopup.get());
}

void LayerWnd::EditTags(bool comments)
{
    PF_Point centre;
    if (!fDoc || !CurrentRowCentre(centre))
        return;
    // A reference to the member, so that a pop-up made below is kept for next time. fTagsPopup
    // also serves HandleAddRemoveTags, which is why Prepare sets the mode before each showing.
    std::unique_ptr<EditTagsPopup>& popup = comments ? fCommentsPopup : fTagsPopup;
    if (!popup)
        popup = std::make_unique<EditTagsPopup>(comments);
    popup->Prepare(fDoc, comments ? EditTagsPopup::Mode::kComments : EditTagsPopup::Mode::kSet);
    ShowTagsPopup(popup.get());
}

void LayerWnd::ShowLayerPopup(PF_Point where)
{
    PF_Wnd* window = Layer() ? Layer()->Window() : nullptr;
    if (!fDoc || !fDoc->SelLayer() || !window)
        return;
    if (!fLayerPopup)
        fLayerPopup = std::make_unique<LayerPopup>();
    fLayerPopup->SetDoc(fDoc);
    fLayerPopup->DoPopup(window, where, false);
}

// Open pop-ups take the current layer's values again and close as a click
// outside closes them; open menus of the panel close too.
void LayerWnd::ClosePopups()
{
    for (PF_Dialog* popup : {static_cast<PF_Dialog*>(fLayerPopup.get()), static_cast<PF_Dialog*>(fTagsPopup.get()),
                             static_cast<PF_Dialog*>(fCommentsPopup.get())}) {
        if (!popup || !popup->Window())  // a pop-up is a layer of the window it shows in
            continue;
        if (fDoc)
            popup->UpdateData(false);
        popup->OnMouseDownOutside(PF_Point(0, 0), 1, 0, nullptr);
    }
    // These pointers and fColumnsMenu are used unchecked, so the panel's menus must be built
    // before this is called.
    for (PF_PopupMenu* popup : {fFilterPopup, fLabelFilterPopup, fVisibilityFilterPopup, fTimelineVisibilityFilterPopup})
        if (popup->Menu() && popup->Menu()->IsShown())
            popup->Menu()->Stop();
    if (fColumnsMenu->IsShown())
        fColumnsMenu->Stop();
}
