#pragma once
#include "pf_view.h"

#include <vector>

// One docking group of the main layer: the panels docked into one place, the
// front one shown, the others kept as children parked outside the group at
// (10000, 10000). Pages fill the group without a margin.
class ZavoDockingGroup : public PF_View {
public:
    static constexpr int kParked = 10000;

    explicit ZavoDockingGroup(unsigned int followFlags);
    const char* ClassName() const override { return "ZavoDockingGroup"; }

    // Takes ownership; the new page comes to the front.
    void AddPage(PF_View* page);
    // Hands ownership back; the previous page comes to the front.
    void RemovePage(PF_View* page);
    int CountTabs() const { return static_cast<int>(fPages.size()); }
    PF_View* Page(int index) const;
    int PageIndex(const PF_View* page) const;  // -1 when it is none of the pages
    int CurrentTab() const { return fCurrent; }
    void ActivateTab(int index);
    void OnResize(PF_Point oldSize, PF_Point newSize) override;

private:
    void PlacePages();

    std::vector<PF_View*> fPages;  // children
    int fCurrent = -1;
};
