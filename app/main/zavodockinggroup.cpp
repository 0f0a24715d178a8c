/*
 * Keeps an ordered list of pages alongside the child views; adding, removing and activating a page
 * all lead to PlacePages, which fits the current page to the group and parks the others.
 */
#include "zavodockinggroup.h"

ZavoDockingGroup::ZavoDockingGroup(unsigned int followFlags) : PF_View(followFlags) {}

void ZavoDockingGroup::AddPage(PF_View* page)
{
    AddChild(page);
    fPages.push_back(page);
    ActivateTab(CountTabs() - 1);
}

void ZavoDockingGroup::RemovePage(PF_View* page)
{
    const int index = PageIndex(page);
    if (index < 0)
        return;
    RemoveChild(page);
    fPages.erase(fPages.begin() + index);
    // The old index may no longer match after the erase; it stays -1 when the last page has gone.
    fCurrent = -1;
    // Removing page 2 brings page 1 forward, and removing page 0 the new page 0, even if another
    // page was in front.
    if (!fPages.empty())
        ActivateTab(index > 0 ? index - 1 : 0);
}

PF_View* ZavoDockingGroup::Page(int index) const
{
    return index >= 0 && index < CountTabs() ? fPages[static_cast<size_t>(index)] : nullptr;
}

int ZavoDockingGroup::PageIndex(const PF_View* page) const
{
    for (int i = 0; i < CountTabs(); ++i) {
        if (fPages[static_cast<size_t>(i)] == page)
            return i;
    }
    return -1;
}

void ZavoDockingGroup::ActivateTab(int index)
{
    if (index < 0 || index >= CountTabs())
        return;
    fCurrent = index;
    PlacePages();
    InitBackground();
    Refresh();
}

void ZavoDockingGroup::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_View::OnResize(oldSize, newSize);
    PlacePages();
}

void ZavoDockingGroup::PlacePages()
{
    for (int i = 0; i < CountTabs(); ++i) {
        PF_View* page = fPages[static_cast<size_t>(i)];
        if (i == fCurrent) {
            page->MoveTo(0, 0);
            page->OnFrameChange();
            page->SetShape(Width(), Height());
        } else {
            // A parked page keeps its old size through group resizes until it is activated.
            page->MoveTo(kParked, kParked);
            page->OnFrameChange();
        }
    }
}
