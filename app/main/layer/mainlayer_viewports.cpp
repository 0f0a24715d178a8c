// MainLayer: the viewports between the bars and the docked panels, their
// 5-pixel dividers and the geometry the docking and pointer code asks for.
// Every size is at least the minimum while the bounds have room for it.
#include "mainlayer.h"

#include "ctrlview.h"
#include "imagelayer.h"
#include "statusbar.h"
#include "pf_dockingview.h"
#include "pf_layoutview.h"
#include "pf_menubar.h"
#include "pf_tabview.h"
#include "pf_toolbar.h"
#include "pf_wnd.h"
#include "toolscript.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavopanel.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Computes where the one to four viewports sit and keeps them there as bars, docked panels and
// dividers change. ViewportBounds() is the base: it derives the free area from the bars and tab
// groups on each call, and the other placing methods divide that area. CreateViewports() builds
// the views from LayoutFrames(); afterwards HandleViewportResize() and MoveDividers() only move
// and resize them through Place(). Layout 2 is side by side, 3 is one above the other, 4 is a grid
// numbered row by row, and 1 fills the area. Rectangles have inclusive edges, hence the many steps
// of one pixel.
constexpr int kGap = 5;
constexpr int kNoTimelineLimit = 10000;

// Both edges belong to the rectangle: left 0 and right 99 make a width of 100.
int WidthOf(const PF_Rect& r)
{
    return r.right - r.left + 1;
}

int HeightOf(const PF_Rect& r)
{
    return r.bottom - r.top + 1;
}

// A group that exists but has no tabs counts as absent, so it takes no room from the viewports.
bool HasTabs(const PF_TabView* group)
{
    return group && group->TabCount() > 0;
}

// True only for a panel docked in this very layer; a floating panel, one docked elsewhere or a
// null panel gives false. A true result also proves that panel->View() is not null, which
// MaxTimelineHeight() relies on.
bool IsDocked(ZavoPanel* panel, const PF_Layer* layer)
{
    auto* view = panel ? dynamic_cast<PF_DockingView*>(panel->View()) : nullptr;
    return view && view->DockedLayer() == layer;
}

// Sizes below 1 are raised to 1, so callers may pass the zero or negative result of a subtraction.
// The view is told of the change once, after both position and size are final.
void Place(ZavoView* view, int left, int top, int width, int height)
{
    view->MoveTo(left, top);
    view->SetShape(std::max(1, width), std::max(1, height));
    view->OnFrameChange();
}

// The split of a span of `total` between a first part that keeps its size and
// a second that takes the rest. The second keeps the minimum by taking from
// the first; a span too short for two minimums is shared all the same, so
// that both stay within it.
void SplitSpan(int total, int& first, int& second)
{
    constexpr int kMin = MainLayer::kMinViewportSize;
    // Parts that already fill the span are left untouched, so repeated calls do not shift the
    // divider.
    if (first + kGap + second == total)
        return;
    second = total - first - kGap;
    if (second < kMin) {
        // With a minimum of 100, a total of 300 and a first part of 250, the second would get 45;
        // it is raised to 100 and the first drops to 195. With a total of 80 the second gets 74
        // and the first 1, which with the gap is exactly 80.
        second = std::min(kMin, std::max(1, total - kGap - 1));
        first = std::max(1, total - second - kGap);
    }
}

}  // namespace

// Values outside the known layouts count as a single viewport.
int MainLayer::ViewportCount(int layout)
{
    return layout == 2 || layout == 3 ? 2 : (layout == 4 ? 4 : 1);
}

PF_Rect MainLayer::ViewportBounds() const
{
    PF_Rect b(0, 0, Width() - 1, Height() - 1);
    b.top = (ZavoGlobals::TopStatusBar ? fStatusBar : static_cast<PF_View*>(fTopBar))->Frame().bottom + 1;
    // A hidden bottom bar gives its own strip to the viewports: the area then ends at the bar's
    // lower edge instead of just above it.
    b.bottom = BottomBarShown() ? fBottomBar->Frame().top - 1 : fBottomBar->Frame().bottom;
    if (HasTabs(fToolGroupTabs))
        b.left = fToolGroupTabs->Frame().right + 1;
    // Stopping 6 before the group leaves five free pixels: for a group starting at 800 the
    // viewports end at 794, and 795 to 799 are the strip that LayerResizeBounds() reports. The
    // style group counts only when the layer group has no tabs.
    if (HasTabs(fLayerGroupTabs))
        b.right = fLayerGroupTabs->Frame().left - 6;
    else if (HasTabs(fStyleGroupTabs))
        b.right = fStyleGroupTabs->Frame().left - 6;
    return b;
}

void MainLayer::RemoveViewports()
{
    // It points at one of the views about to be deleted, so it is cleared first.
    fCurView = nullptr;
    // The loop variable is a reference to the slot, so setting it to null empties fViews itself.
    // Each view leaves the child list before it is deleted, which keeps the layer from holding a
    // dangling child.
    for (ZavoView*& view : fViews) {
        if (!view)
            continue;
        RemoveChild(view);
        delete view;
        view = nullptr;
    }
}

// Empty slots are ignored, but an empty first slot means there are no viewports at all, and
// CreateViewports() must then build them.
bool MainLayer::ViewportsShowDocument() const
{
    if (!fViews[0])
        return false;
    return std::all_of(fViews.begin(), fViews.end(), [this](const ZavoView* v) { return !v || v->fDoc == fDoc; });
}

void MainLayer::CreateViewports(int layout, bool dormant, bool keepViewSettings)
{
    layout = layout >= 1 && layout <= 4 ? layout : 1;
    // With the same layout and document the views survive and are only fitted again; dormant and
    // keepViewSettings play no part then.
    if (fLayout == layout && ViewportsShowDocument()) {
        HandleViewportResize();
        return;
    }
    // The tracing picture already read goes to the new view, so that its first
    // draw does not read the file again on the main thread.
    struct Kept {
        PF_Path tracing;
        std::unique_ptr<ImageLayer> tracingRead;
        bool tracingOn = false;
        bool stereo = false;
    };
    std::array<Kept, kMaxViews> kept;
    // Settings are kept slot by slot and must be taken before RemoveViewports() deletes their
    // owners. Going from four viewports to two, the settings of the last two are dropped, and
    // their pictures are freed with the array when the method ends.
    for (size_t i = 0; i < fViews.size(); ++i) {
        if (keepViewSettings && fViews[i])
            kept[i] = {fViews[i]->fTracingImagePath, fViews[i]->HandOverTracingImage(), fViews[i]->IsTracingOn(),
                       fViews[i]->IsStereoOn()};
    }
    RemoveViewports();
    // Stored even when there is no document and the method leaves without creating a view.
    fLayout = layout;
    if (!fDoc)
        return;
    // The document has its own pointers to the views, which must not outlive the ones just
    // deleted.
    fDoc->fViewportViews.fill(nullptr);
    fDoc->fCurView = nullptr;
    const std::array<PF_Rect, kMaxViews> frames = LayoutFrames(layout, ViewportBounds());
    constexpr unsigned kAll = FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM;
    // Indexed by layout, so row 0 is an empty filler. The last viewport of each row follows all
    // four edges and takes up the growth, while the others stay fixed on the sides facing a
    // divider; this matches HandleViewportResize(), where the first viewport keeps its size.
    const std::array<std::array<unsigned, kMaxViews>, 5> follow = {{
        {},
        {kAll},
        {FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_BOTTOM, kAll},
        {FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT, kAll},
        {FOLLOW_LEFT | FOLLOW_TOP, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_BOTTOM, kAll},
    }};
    for (int i = 0; i < ViewportCount(layout); ++i) {
        const auto slot = static_cast<size_t>(i);
        fViews[slot] = new ZavoView(frames[slot], fDoc, follow[static_cast<size_t>(layout)][slot], layout > 1);
        AddChild(fViews[slot]);
        if (dormant)
            fViews[slot]->fDrawingEnabled = false;
    }
    fCurView = fViews[0];
    if (fCurView->AcceptsFocus()) {
        SetFocus(fCurView);
        fCurView->OnFocus(true);
    }
    for (size_t i = 0; i < fViews.size(); ++i) {
        ZavoView* view = fViews[i];
        if (!view)
            continue;
        view->fTool = fCurTool;
        // No tool means no cursor of its own; a tool without a cursor gets the crosshair.
        view->SetCursor(!fCurTool ? nullptr : fCurTool->fCursor ? fCurTool->fCursor.get() : ZavoGlobals::Curs_crosshair);
        if (!keepViewSettings)
            continue;
        if (!kept[i].tracing.IsEmpty()) {
            // The picture changes owner here, so kept[i] no longer holds it. The view gets it
            // before tracing is switched on or off, and the redraw comes last.
            view->TakeTracingImage(kept[i].tracing.Buffer(), std::move(kept[i].tracingRead));
            view->TurnTracingOn(kept[i].tracingOn);
            view->DrawMe();
        }
        // A slot that had no view before gets the default, stereo off.
        view->TurnStereoOn(kept[i].stereo);
    }
    if (PF_Wnd* window = Window())
        window->UpdateTouchHitRects(false);
}

// The table of the layouts: halves truncate, neighbours 5 pixels apart.
std::array<PF_Rect, MainLayer::kMaxViews> MainLayer::LayoutFrames(int layout, PF_Rect b)
{
    const int w = WidthOf(b), h = HeightOf(b);
    // For a left edge of 0 and a width of 805 this is 402 - 2 = 400. The first frame covers 0 to
    // 400, the second starts at 406 and ends at 804, and 401 to 405 stay free. The maximum here
    // and those below keep every frame at least one pixel in size when the bounds are too small.
    const int midRight = std::max(b.left, b.left + w / 2 - 2);
    const int midBottom = std::max(b.top, b.top + h / 2 - 2);
    std::array<PF_Rect, kMaxViews> f{};
    switch (layout) {
    case 2:
        f[0] = PF_Rect(b.left, b.top, midRight, b.bottom);
        f[1] = PF_Rect(f[0].right + 6, b.top, std::max(f[0].right + 6, b.right), b.bottom);
        break;
    case 3:
        f[0] = PF_Rect(b.left, b.top, b.right, midBottom);
        f[1] = PF_Rect(b.left, f[0].bottom + 6, b.right, std::max(f[0].bottom + 6, b.bottom));
        break;
    case 4:
        f[0] = PF_Rect(b.left, b.top, midRight, midBottom);
        f[1] = PF_Rect(f[0].right + 6, b.top, std::max(f[0].right + 6, b.right), f[0].bottom);
        f[2] = PF_Rect(b.left, f[0].bottom + 6, f[0].right, std::max(f[0].bottom + 6, b.bottom));
        f[3] = PF_Rect(f[2].right + 6, f[2].top, std::max(f[2].right + 6, b.right), f[2].bottom);
        break;
    default:
        f[0] = b;
    }
    return f;
}

// The first viewport keeps its size, the others take the change.
void MainLayer::HandleViewportResize()
{
    // A single viewport is left alone here; FitViewportsToBounds() is the method that handles it.
    if (!fViews[0] || fLayout == 1)
        return;
    const PF_Rect b = ViewportBounds();
    const int W = WidthOf(b), H = HeightOf(b);
    std::array<PF_Point, kMaxViews> s{};
    for (size_t i = 0; i < fViews.size(); ++i) {
        // Sizes are raised to the minimum before the split, so SplitSpan() starts from a first
        // part that is large enough.
        if (fViews[i])
            s[i] = PF_Point(std::max(kMinViewportSize, fViews[i]->Width()), std::max(kMinViewportSize, fViews[i]->Height()));
    }
    if (fLayout == 2) {
        SplitSpan(W, s[0].x, s[1].x);
        Place(fViews[0], b.left, b.top, s[0].x, H);
        Place(fViews[1], b.left + s[0].x + kGap, b.top, s[1].x, H);
    } else if (fLayout == 3) {
        SplitSpan(H, s[0].y, s[1].y);
        Place(fViews[0], b.left, b.top, W, s[0].y);
        Place(fViews[1], b.left, b.top + s[0].y + kGap, W, s[1].y);
    } else if (fLayout == 4) {
        // In the grid the first row settles the widths and the first column the heights. The
        // fourth viewport's own size is never read; it takes the second's width and the third's
        // height, so the dividers stay straight.
        SplitSpan(W, s[0].x, s[1].x);
        SplitSpan(H, s[0].y, s[2].y);
        Place(fViews[0], b.left, b.top, s[0].x, s[0].y);
        Place(fViews[1], b.left + s[0].x + kGap, b.top, s[1].x, s[0].y);
        Place(fViews[2], b.left, b.top + s[0].y + kGap, s[0].x, s[2].y);
        Place(fViews[3], b.left + s[0].x + kGap, b.top + s[0].y + kGap, s[1].x, s[2].y);
    }
}

// The background is drawn anew whatever the layout, one viewport included.
void MainLayer::ResizeViewPorts(PF_Point divider, int which)
{
    // MoveDividers() uses the views without checking them, so this test has to come first.
    if (fViews[0] && fLayout > 1)
        MoveDividers(divider, which);
    InitBackground();
    RefreshWhole();
}

// The inverse of the placing below: a share turned back into a divider lands
// on the same pixel, so a split stored and restored never creeps.
PF_Point MainLayer::DividerAt(float leftShare, float topShare) const
{
    const PF_Rect b = ViewportBounds();
    const auto along = [](int start, int span, float share) {
        // For a span of 805 from 0, a share of 0.5 of the 800 shared pixels gives 400, and the
        // divider lies at 402. MoveDividers() turns that back into a left width of 402 - 2 = 400.
        // Rounding rather than truncating keeps a share stored slightly too low from losing a
        // pixel.
        const int shared = std::max(0, span - kGap);
        return start + 2 + static_cast<int>(std::lround(share * static_cast<float>(shared)));
    };
    return PF_Point(along(b.left, WidthOf(b), leftShare), along(b.top, HeightOf(b), topShare));
}

// The gap is centred on the divider: the first part ends 3 pixels before it.
void MainLayer::MoveDividers(PF_Point divider, int which)
{
    const PF_Rect b = ViewportBounds();
    const int W = WidthOf(b), H = HeightOf(b);
    // The outer maximum wins when the bounds cannot hold two minimums: the first side keeps its
    // room, and the other may come out negative, which Place() raises to 1.
    const int x = std::max(b.left + kMinViewportSize, std::min(divider.x, b.right - kMinViewportSize));
    const int y = std::max(b.top + kMinViewportSize, std::min(divider.y, b.bottom - kMinViewportSize));
    // The limits keep both sides within the bounds, two pixels short of the
    // minimum at either end.
    const int leftWidth = x - b.left - 2, rightWidth = b.right - x - 2;
    const int topHeight = y - b.top - 2, bottomHeight = b.bottom - y - 2;
    if (fLayout == 2) {
        Place(fViews[0], b.left, b.top, leftWidth, H);
        Place(fViews[1], x + 3, b.top, rightWidth, H);
    } else if (fLayout == 3) {
        Place(fViews[0], b.left, b.top, W, topHeight);
        Place(fViews[1], b.left, y + 3, W, bottomHeight);
    } else {
        // Only the grid looks at this mask: bit 1 moves the divider between the columns, bit 2 the
        // one between the rows, and 3 moves both.
        if (which & 1) {
            Place(fViews[0], b.left, b.top, leftWidth, fViews[0]->Height());
            Place(fViews[2], fViews[2]->Frame().left, fViews[2]->Frame().top, leftWidth, fViews[2]->Height());
            Place(fViews[1], x + 3, b.top, rightWidth, fViews[1]->Height());
            Place(fViews[3], x + 3, fViews[3]->Frame().top, rightWidth, fViews[3]->Height());
        }
        // When both bits are set, this block reads the widths and left edges the block above has
        // just placed, so their order matters.
        if (which & 2) {
            Place(fViews[0], fViews[0]->Frame().left, fViews[0]->Frame().top, fViews[0]->Width(), topHeight);
            Place(fViews[1], fViews[1]->Frame().left, fViews[1]->Frame().top, fViews[1]->Width(), topHeight);
            Place(fViews[2], b.left, y + 3, fViews[2]->Width(), bottomHeight);
            Place(fViews[3], fViews[3]->Frame().left, y + 3, fViews[3]->Width(), bottomHeight);
        }
    }
}

void MainLayer::FitViewportsToBounds()
{
    if (!fViews[0])
        return;
    if (fLayout == 1) {
        const PF_Rect b = ViewportBounds();
        Place(fViews[0], b.left, b.top, WidthOf(b), HeightOf(b));
    } else {
        HandleViewportResize();
    }
}

void MainLayer::RefreshWhole()
{
    Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
}

PF_Rect MainLayer::LayerResizeBounds() const
{
    // With no group to resize, the rectangle lies far outside the layer, where no pointer position
    // within it can hit.
    if (!HasTabs(fLayerGroupTabs) && !HasTabs(fStyleGroupTabs))
        return PF_Rect(-1000, -1000, -900, -900);
    const bool layers = HasTabs(fLayerGroupTabs);
    const PF_Rect g = (layers ? fLayerGroupTabs : fStyleGroupTabs)->Frame();
    PF_Rect strip(g.left - 5, fTopBar->Frame().bottom + 1, g.left - 1, 0);
    ZavoWnd* window = DocumentWindow();
    // With the layer group shown and the timeline docked here, the strip runs past the bottom bar,
    // down to the layer's end or to the status bar when that one is at the bottom.
    if (layers && window && IsDocked(window->fTimelineWnd, this))
        strip.bottom = ZavoGlobals::TopStatusBar ? Height() - 1 : fStatusBar->Frame().top - 1;
    else
        strip.bottom = BottomBarShown() ? fBottomBar->Frame().top - 1 : fBottomBar->Frame().bottom;
    return strip;
}

// The height left for a docked timeline once the bars, a docked tab bar, one gap and the taller of
// the counted side groups are taken off. With a height of 900, bars adding up to 110, no tab bar
// and a column of 500, that is 900 - 110 - 5 - 500 = 285. It never falls below 1, and a timeline
// not docked here gets the large constant instead.
int MainLayer::MaxTimelineHeight() const
{
    ZavoWnd* window = DocumentWindow();
    if (!window || !IsDocked(window->fTimelineWnd, this))
        return kNoTimelineLimit;
    int column = 0;
    if (HasTabs(fToolGroupTabs))
        column = fToolGroupTabs->Height();
    if (HasTabs(fStyleGroupTabs) && !HasTabs(fLayerGroupTabs))
        column = std::max(column, fStyleGroupTabs->Height());
    const int tabBar = IsDocked(window->fDocumentTabWnd, this) ? window->fDocumentTabWnd->View()->Height() : 0;
    const int menuBar = fMenuBar ? fMenuBar->Height() : 0;
    const int room = Height() - menuBar - fTopBar->Height() - fStatusBar->Height() - fBottomBar->Height() - tabBar -
                     kGap - column;
    return std::max(1, room);
}

// Centred under the viewports, but never over the layout buttons.
void MainLayer::RepositionPlaybackControls()
{
    if (!fPlaybackBar)
        return;
    const PF_Rect b = ViewportBounds();
    int x = b.left + WidthOf(b) / 2 - fPlaybackBar->Width() / 2;
    // For bounds from 0 to 799 and a bar 200 wide, x is 300. If the layout buttons start at 480,
    // the bar's end at 500 passes the limit of 472, so x becomes 272 and 8 pixels stay free
    // between them.
    if (fViewportBar && x + fPlaybackBar->Width() > fViewportBar->Frame().left - 8)
        x = fViewportBar->Frame().left - 8 - fPlaybackBar->Width();
    fPlaybackBar->MoveTo(x, fPlaybackBar->Frame().top);
    fPlaybackBar->OnFrameChange();
}
