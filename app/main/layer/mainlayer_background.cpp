// MainLayer: what shows between the views: the window colour, the bevelled
// dividers the user drags, the frames around the viewports and the highlight
// of a drop over them.
#include "mainlayer.h"

#include "pf_colorops.h"
#include "pf_graphics.h"
#include "pf_tabview.h"
#include "zavoview.h"

#include <climits>

namespace {

// Edge bits of a viewport's drop highlight.
constexpr unsigned kTop = 1, kBottom = 2, kLeft = 4, kRight = 8;
// INT_MAX sets all bits below the sign bit, so the four edge bits are among them and a test for
// one of them succeeds.
constexpr unsigned kAllEdges = INT_MAX;

// The lines run on r.right and r.bottom themselves, so a frame that must stay outside a rectangle
// needs that rectangle grown first. The colour stays set on the graphics afterwards.
void FrameRect(PF_Graphics* g, PF_Rect r, rgb_color color)
{
    g->SetColor(color);
    g->DrawLine(r.left, r.top, r.right, r.top);
    g->DrawLine(r.left, r.bottom, r.right, r.bottom);
    g->DrawLine(r.left, r.top, r.left, r.bottom);
    g->DrawLine(r.right, r.top, r.right, r.bottom);
}

void Line(PF_Graphics* g, rgb_color color, int x1, int y1, int x2, int y2)
{
    g->SetColor(color);
    g->DrawLine(x1, y1, x2, y2);
}

// Moves each edge outwards: a rectangle from 10 to 20 grown by 1 spans 9 to 21.
PF_Rect Grown(PF_Rect r, int by)
{
    return PF_Rect(r.left - by, r.top - by, r.right + by, r.bottom + by);
}

}  // namespace

void MainLayer::InitBackground()
{
    // Without graphics only the base class's part below runs.
    if (PF_Graphics* g = LayerGraphics()) {
        g->Clear(PF_ColorOps::WindowBackground);
        DrawColumnDivider(g);
        FrameRect(g, Grown(ViewportBounds(), 1), PF_ColorOps::WidgetOutline);
        DrawViewportFrames(g);
        if (fDropHighlight) {
            const PF_Rect b = ViewportBounds();
            // The pen width is put back after the highlight, because the separators drawn next
            // with the same graphics count on lines one row thick.
            const int pen = g->fPenWidth;
            g->SetPenWidth(2);
            FrameRect(g, PF_Rect(b.left + 1, b.top + 1, b.right, b.bottom), PF_ColorOps::HighlightColor);
            g->SetPenWidth(pen);
        }
        DrawPanelSeparators(g);
    }
    PF_Layer::InitBackground();
}

// A vertical bevel in the strip that resizes the right column.
void MainLayer::DrawColumnDivider(PF_Graphics* g)
{
    // Tabs in either group are enough for the divider to be drawn.
    if (fLayerGroupTabs->TabCount() == 0 && fStyleGroupTabs->TabCount() == 0)
        return;
    const PF_Rect r = LayerResizeBounds();
    Line(g, PF_ColorOps::WidgetOutline, r.left, r.top, r.left, r.bottom);
    Line(g, PF_ColorOps::WidgetOutline, r.right, r.top, r.right, r.bottom);
    // The inner columns are counted from the left edge alone, so the five lines lie side by side
    // only where right equals left + 4.
    Line(g, PF_ColorOps::WidgetHighlight, r.left + 1, r.top, r.left + 1, r.bottom);
    Line(g, PF_ColorOps::WidgetFill, r.left + 2, r.top, r.left + 2, r.bottom);
    Line(g, PF_ColorOps::WidgetShadow, r.left + 3, r.top, r.left + 3, r.bottom);
}

// The gaps between viewports are bevelled; during a drop each viewport
// highlights its outer edges.
void MainLayer::DrawViewportFrames(PF_Graphics* g)
{
    if (!fViews[0])
        return;
    // Entries that a layout does not set stay zero, so their viewports get no highlighted edge.
    std::array<unsigned, kMaxViews> masks{};
    const PF_Rect v0 = fViews[0]->Frame();
    if (fLayout == 2 && fViews[1]) {
        // These are the first and last columns of the gap. With v0 ending at 399 and its neighbour
        // starting at 405 they are 400 and 404; the bevel takes 401 and 403, and 402 keeps the
        // window colour.
        const int left = v0.right + 1, right = fViews[1]->Frame().left - 1;
        Line(g, PF_ColorOps::WidgetOutline, left, v0.top, left, v0.bottom);
        Line(g, PF_ColorOps::WidgetOutline, right, v0.top, right, v0.bottom);
        Line(g, PF_ColorOps::WidgetHighlight, left + 1, v0.top, left + 1, v0.bottom);
        Line(g, PF_ColorOps::WidgetShadow, right - 1, v0.top, right - 1, v0.bottom);
        // The edges that face each other are left out, so the highlight runs around the pair as a
        // whole.
        masks = {kTop | kBottom | kLeft, kTop | kBottom | kRight};
    } else if (fLayout == 3 && fViews[1]) {
        const int top = v0.bottom + 1, bottom = fViews[1]->Frame().top - 1;
        Line(g, PF_ColorOps::WidgetOutline, v0.left, top, v0.right, top);
        Line(g, PF_ColorOps::WidgetOutline, v0.left, bottom, v0.right, bottom);
        Line(g, PF_ColorOps::WidgetHighlight, v0.left, top + 1, v0.right, top + 1);
        Line(g, PF_ColorOps::WidgetShadow, v0.left, bottom - 1, v0.right, bottom - 1);
        masks = {kTop | kLeft | kRight, kBottom | kLeft | kRight};
    } else if (fLayout == 4) {
        // The outlines lie one pixel outside each viewport and the shading two, so the shading of
        // a viewport does not cover its own outline.
        for (ZavoView* view : fViews) {
            if (view)
                FrameRect(g, Grown(view->Frame(), 1), PF_ColorOps::WidgetOutline);
        }
        FrameRect(g, Grown(v0, 2), PF_ColorOps::WidgetHighlight);
        if (fViews[1]) {
            const PF_Rect r = Grown(fViews[1]->Frame(), 2);
            // Only the two inner sides are shaded here, the left one towards the first viewport
            // and the bottom one towards the fourth.
            Line(g, PF_ColorOps::WidgetShadow, r.left, r.top, r.left, r.bottom);
            Line(g, PF_ColorOps::WidgetHighlight, r.left, r.bottom, r.right, r.bottom);
        }
        if (fViews[2]) {
            const PF_Rect r = Grown(fViews[2]->Frame(), 2);
            Line(g, PF_ColorOps::WidgetShadow, r.left, r.top, r.right, r.top);
            Line(g, PF_ColorOps::WidgetHighlight, r.right, r.top, r.right, r.bottom);
        }
        if (fViews[3])
            FrameRect(g, Grown(fViews[3]->Frame(), 2), PF_ColorOps::WidgetShadow);
        masks = {kTop | kLeft, kTop | kRight, kBottom | kLeft, kBottom | kRight};
    } else {
        // This also catches layouts 2 and 3 while their second viewport is missing: the first then
        // stands alone.
        masks[0] = kAllEdges;
    }
    for (size_t i = 0; i < fViews.size(); ++i) {
        // Writing zero outside a drop clears the edges left from the last one. The masks are
        // indexed by viewport, so fViews must not outgrow kMaxViews.
        if (fViews[i])
            fViews[i]->fHighlightEdges = fDropHighlight ? masks[i] : 0;
    }
}

// Five-row bevels above the docked timeline and keyframe panel, the strips
// the user drags to resize them, and a vertical one left of the keyframe panel.
void MainLayer::DrawPanelSeparators(PF_Graphics* g)
{
    const DockedPanels docked = FindDockedPanels();
    const rgb_color rows[] = {PF_ColorOps::WidgetOutline, PF_ColorOps::WidgetHighlight, PF_ColorOps::WidgetFill,
                              PF_ColorOps::WidgetShadow, PF_ColorOps::WidgetOutline};
    // The rows end just above the panel: for a top of 100 they are 95 to 99.
    auto bevel = [&](int left, int right, int top) {
        for (int i = 0; i < 5; ++i)
            Line(g, rows[i], left, top - 5 + i, right, top - 5 + i);
    };
    if (docked.timeline) {
        const PF_Rect t = docked.timeline->Frame();
        bevel(t.left, t.right, t.top);
    }
    if (docked.keyframe) {
        const PF_Rect k = docked.keyframe->Frame();
        // Starting 5 pixels further left carries the bevel over the vertical strip, whose lines
        // begin at the panel's top.
        bevel(k.left - 5, k.right + 2, k.top);
        Line(g, PF_ColorOps::WidgetOutline, k.left - 4, k.top, k.left - 4, Height() - 1);
        Line(g, PF_ColorOps::WidgetHighlight, k.left - 3, k.top, k.left - 3, Height() - 1);
        Line(g, PF_ColorOps::WidgetShadow, k.left - 2, k.top, k.left - 2, Height() - 1);
    }
}
