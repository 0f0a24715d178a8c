// How the tab bar paints itself: every repaint draws the whole bar, decides
// how many tabs fit and rebuilds the menu of the others.
#include "pf_tabbar.h"

#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_menu.h"
#include "pf_spinner.h"

#include <algorithm>

namespace {

constexpr int kExcessMenuChoice = -1000;

void FillWith(PF_Graphics* g, rgb_color colour, PF_Rect r)
{
    g->SetColor(colour);
    g->FillRect(r);
}

}  // namespace

int PF_TabBar::CornerRadius() const
{
    const float font = static_cast<float>(PF_BaseWidget::RegularFontHeight());
    return PF_BaseWidget::Round(font / 11.0f * (PF_BaseWidget::gWidgetRoundness * 4.0f + 2.0f));
}

// The leading tabs that fit in `width`; the count stops at the first misfit.
int PF_TabBar::CountFitting(int width) const
{
    if (fShowAllTabs)
        return TabCount();
    int left = 1, fitting = 0;
    while (fitting < TabCount() && left + TabWidth(fitting) - TabOverlap() <= width) {
        left += TabWidth(fitting) - TabOverlap();
        ++fitting;
    }
    return fitting;
}

// The menu object outlives the repaints while it is wanted: a choice repaints
// the bar (its window closes over the bar) before the menu sends it, and the
// choice must still be known then.
void PF_TabBar::BuildExcessTabsMenu(int fitting)
{
    if (!fExcessMenu)
        fExcessMenu = std::make_unique<PF_Menu>("Tabs");
    fExcessMenu->RemoveAllItems();
    fExcessMenu->SetTarget(this);
    for (int i = fitting; i < TabCount(); ++i) {
        // An empty text would make a separator, which cannot be chosen.
        PF_MenuItem* item =
            fExcessMenu->AddItem(PF_MenuTextForName(TabLabel(i).Buffer()).Buffer(), 0, kExcessMenuChoice, 0, nullptr);
        if (item && i == fActiveTab)
            item->fChecked = true;
    }
}

// The dragged active tab's offset, kept between the bar's left edge and the
// right edge of the last visible tab.
int PF_TabBar::ActiveDragOffset(int activeLeft, int lastRight) const
{
    const int d = fDragCurrentX - fDragStartX;
    if (fDragTab < 0 || fDragTab != fActiveTab || d == 0)
        return 0;
    const int width = TabWidth(fActiveTab);
    return std::max(-activeLeft, std::min(d, lastRight - (activeLeft + width - 1)));
}

void PF_TabBar::DrawInactiveTabs(PF_Graphics* g, int hb, PF_textAlignment alignment, int& activeLeft,
                                 int& lastRight)
{
    const int ov = TabOverlap();
    const int step = fDragTab >= 0 ? TabWidth(fDragTab) - ov : 0;
    // The tabs a release would pass stand aside, by the drop's own rule, so
    // that what shows is where the tab lands.
    const int target = fDragTab >= 0 ? DropTarget() : -1;
    for (int i = fVisibleCount - 1; i >= 0; --i) {
        const int left = TabLeft(i), width = TabWidth(i);
        if (i == fActiveTab) {
            activeLeft = left;
            continue;
        }
        PF_Rect rect(left, 0, left + width - 1, hb);
        if (lastRight < 0)
            lastRight = rect.right;
        if (fDragTab >= 0) {
            int shift = 0;
            if (i > fDragTab && i <= target)
                shift = -step;
            else if (i < fDragTab && i >= target)
                shift = step;
            rect.left += shift;
            rect.right += shift;
        }
        if (fBaseLine) {
            rect.top = 1;
            rect.bottom = fTabHeight + 2;
        }
        DrawTab(rect, g, i, false, alignment);
        if (fRefetchGraphics)
            g = ViewGraphics();
    }
}

// Only the drawing places a spinner, and it draws only the visible tabs: the
// spinner of a hidden tab would stay where it was and spin over another tab.
// Out of the bar nothing of it is drawn.
void PF_TabBar::ParkHiddenSpinners()
{
    for (int i = fVisibleCount; i < TabCount(); ++i) {
        if (PF_Spinner* spinner = TabSpinner(i)) {
            spinner->MoveTo(Width(), 0);
            spinner->OnFrameChange();
        }
    }
}

void PF_TabBar::InitBackground()
{
    PF_Graphics* g = ViewGraphics();
    if (!g)
        return;
    g->fFont = PF_App::gBoldFont;
    g->SetBezierTolerance(2);
    g->SetSmoothing(true);
    g->Clear(PF_ColorOps::WindowBackground);
    const int barWidth = Width();
    const int chevronWidth = fChevron ? fChevron->fWidth : 0;
    fVisibleCount = CountFitting(barWidth);
    if (fShowsExcessTabsMenu && fVisibleCount < TabCount()) {
        fVisibleCount = CountFitting(barWidth - (chevronWidth + 16));
        BuildExcessTabsMenu(fVisibleCount);
    } else if (fExcessMenu && !fExcessMenu->IsShown()) {
        fExcessMenu.reset();
    }
    const int hb = fBaseLine ? fTabHeight : Height() - 1;
    const PF_textAlignment alignment = HasCloseBoxes() || fReserveDirtyMark ? TEXT_LEFT : TEXT_CENTER;
    int activeLeft = -1, lastRight = -1;
    DrawInactiveTabs(g, hb, alignment, activeLeft, lastRight);
    if (fActiveTab < fVisibleCount && activeLeft >= 0) {
        PF_Rect rect(activeLeft, 0, activeLeft + TabWidth(fActiveTab) - 1, hb);
        // The rightmost visible tab may be the active one itself.
        lastRight = std::max(lastRight, rect.right);
        const int offset = ActiveDragOffset(activeLeft, lastRight);
        rect.left += offset;
        rect.right += offset;
        if (fBaseLine) {
            rect.top = 1;
            rect.bottom = fTabHeight + CornerRadius() + 2;
        }
        DrawTab(rect, g, fActiveTab, true, alignment);
        if (fRefetchGraphics)
            g = ViewGraphics();
    }
    DrawBottomTabLine(g, activeLeft, lastRight);
    ParkHiddenSpinners();
    if (fShowsExcessTabsMenu && fVisibleCount < TabCount() && fChevron)
        g->BlitAlpha(fChevron, static_cast<float>(barWidth - chevronWidth - 8),
                     static_cast<float>(fTabHeight / 2 - fChevron->fHeight / 2), false);
    PF_View::InitBackground();
}

void PF_TabBar::DrawTab(PF_Rect rect, PF_Graphics* g, int index, bool active, PF_textAlignment alignment)
{
    const int r = CornerRadius();
    if (active) {
        g->SetColor(PF_ColorOps::TabBackground);
        g->FillRoundedRect(rect, r);
    } else {
        g->RoundedGradientFill(rect, r, true, PF_ColorOps::WidgetFill, PF_ColorOps::WidgetFill);
    }
    g->SetColor(PF_ColorOps::WidgetOutline);
    g->FrameRoundedRect(rect, r);
    if (HasCloseBoxes() && index == fHoverTab)
        DrawCloseBox(rect, g);
    if (HasCloseBoxes())
        rect.left += TabOverlap() + 20;
    g->SetColor(PF_ColorOps::Text);
    if (g->fFont)
        g->DrawString(TabLabel(index).Buffer(), PF_Rect(rect.left, rect.top - 2, rect.right, rect.bottom - 2),
                      alignment, TEXT_CENTER);
    const int markX = rect.left + LabelWidth(index) - 8;
    if (PF_Spinner* spinner = TabSpinner(index)) {
        spinner->MoveTo(markX, rect.top);
        spinner->OnFrameChange();
    } else {
        DrawTabDirty(PF_Rect(markX, rect.top, rect.right, rect.bottom), g, index);
    }
}

void PF_TabBar::DrawCloseBox(PF_Rect rect, PF_Graphics* g)
{
    const PF_Rect box(rect.left + 4, rect.top + 4, rect.left + 16, rect.top + 16);
    const auto outline = [&] {
        g->SetColor(PF_ColorOps::WidgetOutline);
        g->FillRect(PF_Rect(box.left, box.top, box.right, box.top));
        g->FillRect(PF_Rect(box.left, box.bottom, box.right, box.bottom));
        g->FillRect(PF_Rect(box.left, box.top, box.left, box.bottom));
        g->FillRect(PF_Rect(box.right, box.top, box.right, box.bottom));
    };
    if (fCloseBoxPressed) {
        FillWith(g, PF_ColorOps::WidgetMark, box);
        outline();
        return;
    }
    FillWith(g, PF_ColorOps::WidgetFill, box);
    outline();
    const PF_Rect inner(box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
    g->SetColor(PF_ColorOps::HighlightColor);
    g->SetSmoothing(true);
    g->SetPenWidth(2);
    g->DrawLine(static_cast<float>(inner.left), static_cast<float>(inner.top), static_cast<float>(inner.right + 1),
                static_cast<float>(inner.bottom + 1));
    g->DrawLine(static_cast<float>(inner.right + 1), static_cast<float>(inner.top), static_cast<float>(inner.left),
                static_cast<float>(inner.bottom + 1));
    g->SetSmoothing(false);
    g->SetPenWidth(1);
}

void PF_TabBar::DrawTabDirty(PF_Rect rect, PF_Graphics* g, int index)
{
    if (!fReserveDirtyMark || !fPencil || !IsTabDirty(index) || IsTabBusy(index))
        return;
    const int y = rect.top + (rect.bottom - rect.top + 1) / 2 - fPencil->fHeight / 2;
    g->BlitAlpha(fPencil, static_cast<float>(rect.left), static_cast<float>(y), false);
}

void PF_TabBar::DrawBottomTabLine(PF_Graphics* g, int activeLeft, int lastRight)
{
    g->SetSmoothing(false);
    const int right = Width() - 1;
    FillWith(g, PF_ColorOps::WidgetShadow, PF_Rect(0, fTabHeight + 1, right, fTabHeight + 1));
    FillWith(g, PF_ColorOps::WidgetOutline, PF_Rect(0, fTabHeight, right, fTabHeight));
    if (TabCount() == 0 || fActiveTab < 0 || activeLeft < 0)
        return;
    const int offset = ActiveDragOffset(activeLeft, lastRight);
    const PF_Rect gap(activeLeft + offset, fTabHeight, activeLeft + TabWidth(fActiveTab) - 1 + offset, fTabHeight + 1);
    FillWith(g, PF_ColorOps::WidgetShadow, gap);
    FillWith(g, PF_ColorOps::TabBackground, PF_Rect(gap.left + 1, gap.top, gap.right - 1, gap.bottom));
}
