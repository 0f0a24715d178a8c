/*
 * Turns splitter positions kept in percent into pixel frames for a row or column of panes, and
 * lets a drag change those percentages. Layout runs through AdjustSubviews: it checks the
 * positions, fits them to the panes' sizes, then derives the splitter rectangles and from those
 * the pane frames. fPositions and fSplitterRects are kept at the same length, one entry for each
 * gap between panes. From press to release fDragged holds the splitter's index, and DragTo edits
 * the percentages before running the same layout. Taking the focus from a text field may delete
 * the view, so the steps after it check for that.
 */
#include "pf_splitview.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_cursor.h"
#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_textcontrol.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kOutOfSight = 10000;
// In percent of the extent: on a view 1000 pixels long this is a hundred-thousandth of a pixel, so
// what falls below it is float noise and not a pointer that moved.
constexpr float kNoMove = 0.000001f;

// Pixels made whole, halves a little past .5 rounding away from zero.
int P(float v)
{
    // The extra hundredth lets a half that float arithmetic left a hair low still round up: 2.495
    // gives 3.005, cut to 3. A negative value is rounded by its magnitude, so -2.5 gives -3, where
    // adding 0.51 and cutting would give -1.
    return v > 0 ? static_cast<int>(v + 0.51f) : -static_cast<int>(0.51f - v);
}

// The field holding the text focus gives it up, so that no edit runs while
// the panes move under it. The field commits its text as it goes, and the
// commit's handler may rebuild the panel: answers whether `view` is still there.
bool TakeTextFocusAway(PF_View* view)
{
    PF_TextControl* field = gFocusedTextControl;
    if (!field)
        return true;
    // The watch has to stand before the focus goes, because the deletion it reports would happen
    // inside LoseFocus.
    const PF_DeletionWatch self(view);
    PF_View::LoseFocus(field);
    // Cleared even when the view has gone: the variable is global and must not keep pointing at a
    // field that may have been deleted along with its panel.
    gFocusedTextControl = nullptr;
    return !self.Gone();
}

// The application's cursor, else the framework's.
PF_Cursor* Either(PF_Cursor* application, PF_Cursor* framework)
{
    return application ? application : framework;
}

}  // namespace

PF_Cursor* PF_SplitView::gHResizeCursor = nullptr;
PF_Cursor* PF_SplitView::gHResizeLeftCursor = nullptr;
PF_Cursor* PF_SplitView::gHResizeRightCursor = nullptr;
PF_Cursor* PF_SplitView::gVResizeCursor = nullptr;
PF_Cursor* PF_SplitView::gVResizeUpCursor = nullptr;
PF_Cursor* PF_SplitView::gVResizeDownCursor = nullptr;

PF_SplitView::PF_SplitView(unsigned int followFlags) : PF_View(followFlags) {}

const char* PF_SplitView::ClassName() const { return "PF_SplitView"; }

bool PF_SplitView::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_SplitView") == 0 || PF_View::IsSubClassOf(name));
}

PF_View* PF_SplitView::Clone()
{
    // The clone has no parent or layer and belongs to the caller. Its frame, positions and
    // splitter rectangles are copied as they stand, so no layout runs here.
    auto* clone = new PF_SplitView(FollowFlags());
    clone->CloneChildrenFrom(*this);  // the plain view's AddChild: the split is not reset
    *clone = *this;
    return clone;
}

PF_SplitView& PF_SplitView::operator=(const PF_SplitView& other)
{
    if (&other == this)
        return *this;
    CopyViewState(other);
    fSideBySide = other.fSideBySide;
    fBevelled = other.fBevelled;
    fFramed = other.fFramed;
    // Goes through the setter so that fHalfThickness follows: a thickness of 5 gives 2.
    SetThickness(other.fThickness);
    fPositions = other.fPositions;
    fSplitterRects = other.fSplitterRects;
    fDragOverflow = 0;
    fDragged = -1;
    return *this;
}

void PF_SplitView::AddChild(PF_View* child)
{
    PF_View::AddChild(child);
    // This changes percentages, not frames: the pane gets its place at the next AdjustSubviews.
    // Positions set earlier are lost, so SetSplitPositions belongs after the last AddChild.
    _SetDefaultSplit();
}

void PF_SplitView::RemoveChild(PF_View* child)
{
    PF_View::RemoveChild(child);
    _SetDefaultSplit();
}

void PF_SplitView::OnResize(PF_Point oldSize, PF_Point newSize)
{
    // The plain view first shifts and stretches the panes by their follow flags; the layout after
    // it replaces those frames with ones worked out from the percentages. With room enough, a
    // splitter at 50 percent goes from pixel 100 to 150 as the extent grows from 200 to 300.
    PF_View::OnResize(oldSize, newSize);
    AdjustSubviews();
}

void PF_SplitView::SetSplitPositions(const float* positions, int count)
{
    // A negative count is taken as none. Unless the count is one less than the number of panes,
    // validation drops the given positions for the equal split.
    fPositions.assign(positions, positions + std::max(count, 0));
    fSplitterRects.assign(fPositions.size(), PF_Rect());
    _ValidateSplitPositions();
    AdjustSubviews();
}

// --- Positions ---

void PF_SplitView::_SetDefaultSplit()
{
    fPositions.clear();
    fSplitterRects.clear();
    const int panes = PaneCount();
    if (panes < 2)
        return;
    const float scale = static_cast<float>(Extent()) / 100.0f;
    const float step = 100.0f / static_cast<float>(panes);
    float sum = 0;
    for (int i = 0; i < panes - 1; ++i) {
        sum += step;
        // Every pane gives up the same share of the splitters' thickness, so the
        // splitters before the middle move towards the start and those after it
        // towards the end (with two panes, not at all).
        const float shift = static_cast<float>(fThickness * (2 * i + 2 - panes)) / static_cast<float>(2 * panes);
        // Three panes in 300 pixels with a thickness of 6: the scale is 3 and the shifts are -1
        // and 1, so the splitters come to 33.33 - 4 / 3 = 32 and 66.67 - 2 / 3 = 66 percent,
        // pixels 96 and 198. That leaves 96 pixels before, between and after the bars. Without an
        // extent the plain shares are stored, which avoids a division by zero.
        fPositions.push_back(scale > 0 ? sum - (static_cast<float>(fHalfThickness) - shift) / scale : sum);
    }
    fSplitterRects.assign(fPositions.size(), PF_Rect());
}

// Pane `splitter` lies between splitters splitter - 1 (at `previous`) and
// splitter; the splitter comes back so that the pane keeps within its MaxSize.
void PF_SplitView::LowerToPaneMax(int splitter, float previous)
{
    // With an extent of 400 the scale is 4: from 25 to 75 percent there are 200 pixels, and a
    // MaxSize of 120 brings the splitter back by 80 / 4 = 20, to 55 percent. The room is measured
    // between near edges, so it includes the thickness of the bar before the pane.
    const float scale = Scale();
    const float room = (fPositions[static_cast<size_t>(splitter)] - previous) * scale;
    const int max = PaneMax(splitter);
    if (room > static_cast<float>(max))
        fPositions[static_cast<size_t>(splitter)] -= (room - static_cast<float>(max)) / scale;
}

void PF_SplitView::_ValidateSplitPositions()
{
    if (PaneCount() != SplitCount() + 1) {
        _SetDefaultSplit();
        return;
    }
    const float scale = Scale();
    const float thick = scale > 0 ? static_cast<float>(fThickness) / scale : 0.0f;
    float previous = 0;
    for (int i = 0; i < SplitCount(); ++i) {
        float& position = fPositions[static_cast<size_t>(i)];
        // NaN has to be caught first, because std::clamp works by comparisons and would hand it
        // back unchanged.
        position = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 100.0f);  // percent, whatever was given
        // Splitter i has i bars before it and can stand no nearer the start than their thickness
        // together: with bars of 1 percent, the third is held at 2 or more.
        position = std::max(position, static_cast<float>(i) * thick);
        if (i >= 1)
            LowerToPaneMax(i, previous);
        // The reference shows what LowerToPaneMax left. Positions out of order are not sorted
        // here: one that lies before its predecessor stays, and the next pane is measured from one
        // bar past the predecessor.
        previous = position < previous ? previous + thick : position;
    }
}

int PF_SplitView::PaneSize(int index) const
{
    const PF_Rect& f = Pane(index)->Frame();
    return FarEdge(f) - NearEdge(f) + 1;
}

bool PF_SplitView::_AllViewsCollapsed(int first, int count) const
{
    // Judged by the frames of the last layout, not by the percentages. A collapsible pane is out
    // of play once it lies wholly outside the view, a fixed one when it is smaller than its
    // minimum. An empty range answers true.
    const PF_Rect own(0, 0, Width() - 1, Height() - 1);
    for (int i = first; i < first + count && i < PaneCount(); ++i) {
        PF_View* pane = Pane(i);
        const bool outOfPlay = pane->IsSplitView() ? !pane->Frame().Intersects(own) : PaneSize(i) < PaneMin(i);
        if (!outOfPlay)
            return false;
    }
    return true;
}

// --- Layout ---

// Collapses the collapsible panes up to `splitter`, nearest the start first,
// until the splitter reaches its minimum; failing that it moves to it. A
// collapsed pane's splitter meets the one before it, so the panes around it
// keep their places, whether or not the panes before it collapsed too.
void PF_SplitView::CollapseTowardsStart(int splitter, std::vector<int>& minimums, std::vector<bool>& collapsed)
{
    const float scale = Scale();
    const auto fits = [&] {
        return P(fPositions[static_cast<size_t>(splitter)] * scale) >= minimums[static_cast<size_t>(splitter)];
    };
    for (int l = 0; l <= splitter && !fits(); ++l) {
        if (!Pane(l)->IsSplitView() || collapsed[static_cast<size_t>(l)])
            continue;
        collapsed[static_cast<size_t>(l)] = true;
        const int met = l == 0 ? 0 : P(fPositions[static_cast<size_t>(l - 1)] * scale) + fThickness;
        // With a scale of 1 and a thickness of 2, a collapsible first pane with a minimum of 30
        // and its splitter at 20 does not fit. It collapses, its splitter and minimum become 0,
        // and a second pane with a minimum of 40 now needs its splitter at 0 + 2 + 40 = 42 instead
        // of 72.
        fPositions[static_cast<size_t>(l)] = static_cast<float>(met) / scale;
        minimums[static_cast<size_t>(l)] = met;
        for (int k = l + 1; k < SplitCount(); ++k)
            minimums[static_cast<size_t>(k)] = minimums[static_cast<size_t>(k - 1)] + fThickness + PaneMin(k);
    }
    // Reached with the splitter still short when the panes that could collapse did not free
    // enough; the fixed panes before it then get their minimums.
    if (!fits())
        fPositions[static_cast<size_t>(splitter)] = static_cast<float>(minimums[static_cast<size_t>(splitter)]) / scale;
    // DragTo moved the later splitters forward with the dragged one. Once the pane before the
    // dragged splitter has collapsed, they go back by the same step, or the panes after it would
    // creep along with the pointer.
    if (fDragOverflow > 0 && splitter == fDragged && collapsed[static_cast<size_t>(splitter)]) {
        for (int k = splitter + 1; k < SplitCount(); ++k)
            fPositions[static_cast<size_t>(k)] -= fDragOverflow;
    }
}

// A fixed pane short of its minimum takes the room from the panes before it,
// nearest first.
void PF_SplitView::CoverShortfalls(const std::vector<bool>& collapsed)
{
    const float scale = Scale();
    const auto at = [&](int splitter) { return fPositions[static_cast<size_t>(splitter)]; };
    for (int j = PaneCount() - 1; j >= 1; --j) {
        if (collapsed[static_cast<size_t>(j)] || Pane(j)->IsSplitView())
            continue;
        const float end = j < SplitCount() ? at(j) : 100.0f;
        // The splitter before the pane takes its thickness from the room.
        const int room = static_cast<int>((end - at(j - 1)) * scale) - fThickness;
        // In 200 pixels with a thickness of 2 and a splitter at 90 percent, the last pane has 20 -
        // 2 = 18 pixels. With a minimum of 40 it lacks 22, so the splitter goes back by 22 / 2 =
        // 11, to 79 percent, if the pane before can spare that much.
        int shortfall = PaneMin(j) - room;
        for (int k = j - 1; k >= 0 && shortfall > 0; --k) {
            const int span = k > 0 ? static_cast<int>((at(j - 1) - at(k - 1)) * scale) - fThickness
                                   : static_cast<int>(at(j - 1) * scale);
            if (PaneMin(k) >= span)
                continue;
            const int given = std::min(shortfall, span - PaneMin(k));
            // The splitters from k up to the one before pane j move together, so the panes between
            // them keep their sizes.
            for (int s = k; s <= j - 1; ++s)
                fPositions[static_cast<size_t>(s)] -= static_cast<float>(given) / scale;
            shortfall -= given;
        }
    }
}

// A pane that has no room left at the end of the view collapses there. One
// collapsed towards the start stays where its splitters meet: sent to the end,
// its splitter would pass the later ones and the panes around it would overlap.
void PF_SplitView::CollapseAtEnd(const std::vector<bool>& collapsedTowardsStart)
{
    const float scale = Scale();
    const int extent = Extent();
    for (int j = PaneCount() - 1; j >= 1; --j) {
        if (collapsedTowardsStart[static_cast<size_t>(j)])
            continue;
        // Where splitter j - 1 stands when it and the later ones are stacked against the end. With
        // an extent of 200, a thickness of 2 and one splitter this is 198; a splitter at 180
        // leaves 18, and a last pane with a minimum of 40 sends it to 198, or 99 percent.
        const int far = extent - (SplitCount() - j + 1) * fThickness;
        if (far - P(fPositions[static_cast<size_t>(j - 1)] * scale) < PaneMin(j))
            fPositions[static_cast<size_t>(j - 1)] = static_cast<float>(far) / scale;
    }
}

void PF_SplitView::PlaceSplitters()
{
    const float scale = Scale();
    for (int i = 0; i < SplitCount(); ++i) {
        const int p = P(fPositions[static_cast<size_t>(i)] * scale);
        fSplitterRects[static_cast<size_t>(i)] = fSideBySide ? PF_Rect(p, 0, p + fThickness - 1, Height() - 1)
                                                             : PF_Rect(0, p, Width() - 1, p + fThickness - 1);
    }
}

void PF_SplitView::PlacePanes()
{
    const int last = (fSideBySide ? Width() : Height()) - 1;
    for (int i = 0; i < PaneCount(); ++i) {
        PF_View* pane = Pane(i);
        const int nextNear = i < SplitCount() ? NearEdge(fSplitterRects[static_cast<size_t>(i)]) : last;
        const int previousFar = i > 0 ? FarEdge(fSplitterRects[static_cast<size_t>(i - 1)]) : 0;
        // With an extent of 200 and a bar on pixels 99 and 100, the first pane gets 99 pixels, 0
        // to 98. The second starts on 100, the bar's far line, and gets 199 - 100 = 99, up to 198.
        const int space = nextNear - previousFar;
        // The first test catches a splitter at 0, which hides the pane before it even if that
        // pane's minimum is 0. MoveTo keeps the size, so a hidden pane still has its former one.
        if (nextNear < 1 || space < PaneMin(i)) {
            pane->MoveTo(kOutOfSight, kOutOfSight);
            pane->OnFrameChange();
            continue;
        }
        const int start = i == 0 ? 0 : NearEdge(fSplitterRects[static_cast<size_t>(i - 1)]) + fThickness - 1;
        pane->MoveTo(fSideBySide ? start : 0, fSideBySide ? 0 : start);
        pane->OnFrameChange();
        if (fSideBySide)
            pane->SetShape(space, Height());
        else
            pane->SetShape(Width(), space);
    }
}

void PF_SplitView::AdjustSubviews()
{
    // The panes are counted again after the focus has gone, because the commit may have taken them
    // out while leaving the view itself in place.
    if (PaneCount() == 0 || !TakeTextFocusAway(this) || PaneCount() == 0)
        return;
    _ValidateSplitPositions();
    // A view without extent yet has no room to share: its panes go out of
    // sight and the positions wait, unchanged, for its size.
    if (Extent() > 0)
        FitPositionsToPanes();
    PlaceSplitters();
    PlacePanes();
    if (PF_Layer* layer = Layer()) {
        layer->InitBackground();
        layer->Refresh(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
    }
}

void PF_SplitView::FitPositionsToPanes()
{
    const int splits = SplitCount();
    std::vector<int> minimums(static_cast<size_t>(splits));
    // The least pixel position of each splitter: thickness 2 and pane minimums 30 and 40 give 30
    // and 30 + 2 + 40 = 72.
    for (int s = 0; s < splits; ++s)
        minimums[static_cast<size_t>(s)] = (s == 0 ? 0 : minimums[static_cast<size_t>(s - 1)] + fThickness) + PaneMin(s);
    std::vector<bool> collapsed(static_cast<size_t>(PaneCount()), false);
    const float scale = Scale();
    for (int s = 0; s < splits; ++s) {
        if (P(fPositions[static_cast<size_t>(s)] * scale) < minimums[static_cast<size_t>(s)])
            CollapseTowardsStart(s, minimums, collapsed);
    }
    for (int s = 1; s < splits; ++s) {
        if (!collapsed[static_cast<size_t>(s + 1)])
            LowerToPaneMax(s, fPositions[static_cast<size_t>(s - 1)]);
    }
    // Runs after the collapses and the upper limits, which settle how much room the panes before
    // have to give, and before CollapseAtEnd, so that a fixed pane is first offered room and is
    // sent away if it still has too little.
    CoverShortfalls(collapsed);
    for (int i = 0; i < splits; ++i) {
        float& position = fPositions[static_cast<size_t>(i)];
        // Leaves space for this bar and those after it. With an extent of 200, a thickness of 2
        // and two splitters, the first may stand at 98 percent at most and the second at 99.
        position = std::min(position, 100.0f - static_cast<float>(fThickness * (splits - i)) / scale);
    }
    CollapseAtEnd(collapsed);
}

// --- Dragging ---

PF_SplitView::DragRange PF_SplitView::_GetDragRangeForSplitter(int index) const
{
    DragRange range;
    // The difference of inclusive edges, one less than the extent. For a width of 200, one bar of
    // 2 and fixed panes with minimums 30 and 40, the range is 30 to 199 - 2 - 40 = 157.
    // Collapsible panes add nothing to either limit, so the bar can be dragged over them.
    const int extent = fSideBySide ? fFrame.right - fFrame.left : fFrame.bottom - fFrame.top;
    range.min = index * fThickness;
    range.max = extent - (SplitCount() - index) * fThickness;
    const PF_Rect& splitter = fSplitterRects[static_cast<size_t>(index)];
    if (_AllViewsCollapsed(0, index + 1)) {
        range.minFixed = true;
        range.min = NearEdge(splitter);
    } else {
        for (int k = 0; k <= index; ++k)
            range.min += Pane(k)->IsSplitView() ? 0 : PaneMin(k);
    }
    if (_AllViewsCollapsed(index + 1, PaneCount() - index - 1)) {
        range.maxFixed = true;
        range.max = FarEdge(splitter);
    } else {
        for (int k = index + 1; k < PaneCount(); ++k)
            range.max -= Pane(k)->IsSplitView() ? 0 : PaneMin(k);
    }
    return range;
}

void PF_SplitView::_SetDragCursor(PF_Point where, const DragRange& range)
{
    PF_Layer* layer = Layer();
    if (!layer || !layer->Window())
        return;
    const int x = Along(where);
    // A fixed side counts as reached wherever the pointer is, which leaves the cursor for the
    // opposite direction. With both sides reached the cursor is null, as the bar cannot move.
    const int min = range.minFixed ? x : range.min;
    const int max = range.maxFixed ? x : range.max;
    PF_Cursor* cursor = nullptr;
    if (!(x <= min && x >= max)) {
        if (fSideBySide)
            cursor = min < x && x < max ? Either(gHResizeCursor, PF_Cursor::hResizeCursor)
                     : x >= max         ? Either(gHResizeLeftCursor, PF_Cursor::hResizeLeftCursor)
                                        : Either(gHResizeRightCursor, PF_Cursor::hResizeRightCursor);
        else
            cursor = min < x && x < max ? Either(gVResizeCursor, PF_Cursor::vResizeCursor)
                     : x >= max         ? Either(gVResizeUpCursor, PF_Cursor::vResizeUpCursor)
                                        : Either(gVResizeDownCursor, PF_Cursor::vResizeDownCursor);
    }
    layer->ApplyCursor(cursor);
}

void PF_SplitView::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    fDragged = -1;
    if (button != 1)
        return;
    for (int i = 0; i < SplitCount(); ++i) {
        if (!fSplitterRects[static_cast<size_t>(i)].Contains(where))
            continue;
        // The commit may have changed the number of splitters, so the index is checked again
        // before it is kept as the dragged one.
        if (!TakeTextFocusAway(this) || i >= SplitCount())
            return;
        fDragged = i;
        _SetDragCursor(where, _GetDragRangeForSplitter(i));
        PF_View::OnMouseDown(where, button, modifiers, details);
        return;
    }
}

void PF_SplitView::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    // While a bar is held, moves go to the drag alone and are not handed on to the parent.
    if (fDragged >= 0 && fDragged < SplitCount()) {
        DragTo(where);
        return;
    }
    bool overSplitter = false;
    for (int i = 0; i < SplitCount() && !overSplitter; ++i) {
        if (fSplitterRects[static_cast<size_t>(i)].Contains(where)) {
            overSplitter = true;
            _SetDragCursor(where, _GetDragRangeForSplitter(i));
        }
    }
    if (!overSplitter)
        SetCursor(nullptr);
    PF_View::OnMouseMove(where, modifiers, details);
}

void PF_SplitView::DragTo(PF_Point where)
{
    const DragRange range = _GetDragRangeForSplitter(fDragged);
    _SetDragCursor(where, range);
    const float scale = Scale();
    const float thick = static_cast<float>(fThickness) / scale;
    // std::clamp needs its upper bound to be no less than the lower one, which a view too short
    // for its panes does not give; the bar then goes to the minimum.
    const int along = std::clamp(Along(where), range.min, std::max(range.min, range.max));
    const float d = static_cast<float>(along) / scale - fPositions[static_cast<size_t>(fDragged)];
    if (std::fabs(d) < kNoMove)
        return;
    // The later splitters take the same step, so the panes between them keep their sizes and the
    // last pane takes up the difference.
    for (int k = fDragged; k < SplitCount(); ++k)
        fPositions[static_cast<size_t>(k)] += d;
    fDragOverflow = d > 0 ? d : 0;
    if (d < 0) {
        for (int k = fDragged; k + 1 < SplitCount(); ++k) {
            // The next bar touching this one means that the pane between them is collapsed;
            // dragging back opens it. With a scale of 2, a thickness of 2 and a minimum of 40 the
            // gap is 1 + 20 = 21 percent.
            if (fPositions[static_cast<size_t>(k + 1)] > fPositions[static_cast<size_t>(k)] + thick)
                continue;
            const float gap = thick + static_cast<float>(PaneMin(k + 1)) / scale;
            for (int m = k + 1; m < SplitCount(); ++m)
                fPositions[static_cast<size_t>(m)] = fPositions[static_cast<size_t>(m - 1)] + gap;
        }
        for (int k = fDragged; k >= 1; --k) {
            const float room =
                (fPositions[static_cast<size_t>(k)] - fPositions[static_cast<size_t>(k - 1)]) * scale -
                static_cast<float>(fThickness);
            // A pane squeezed below its minimum pushes the splitter before it by the same step,
            // and that may squeeze the next pane towards the start in turn.
            if (room < static_cast<float>(PaneMin(k)))
                fPositions[static_cast<size_t>(k - 1)] += d;
        }
    }
    // The overflow has to last through the layout, where CollapseTowardsStart reads it, and the
    // layout may delete this view before it can be reset.
    const PF_DeletionWatch self(this);
    AdjustSubviews();
    if (!self.Gone())
        fDragOverflow = 0;
}

void PF_SplitView::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    // The release of whichever button ends the drag, and the splitter cursor is dropped with it.
    if (fDragged >= 0) {
        fDragged = -1;
        SetCursor(nullptr);
    }
    PF_View::OnMouseUp(where, button, modifiers, details);
}

// --- Drawing ---

void PF_SplitView::DrawSplitter(PF_Graphics* g, const PF_Rect& r)
{
    const auto line = [g](rgb_color colour, PF_Rect span) {
        g->SetColor(colour);
        g->FillRect(span);
    };
    const auto across = [&](rgb_color colour, int at) {
        line(colour, fSideBySide ? PF_Rect(at, r.top, at, r.bottom) : PF_Rect(r.left, at, r.right, at));
    };
    const int nearEdge = NearEdge(r), farEdge = FarEdge(r);
    // The bevel is made for a thickness of 5: from near edge 100 it draws outline, highlight, fill
    // and shadow on 100 to 103 and the outline again on 104. The plain style fills the default
    // thickness of 2.
    if (fBevelled) {
        across(PF_ColorOps::WidgetOutline, nearEdge);
        across(PF_ColorOps::WidgetOutline, farEdge);
        across(PF_ColorOps::WidgetHighlight, nearEdge + 1);
        across(PF_ColorOps::WidgetFill, nearEdge + 2);
        across(PF_ColorOps::WidgetShadow, nearEdge + 3);
    } else {
        across(PF_ColorOps::WidgetOutline, nearEdge);
        across(PF_ColorOps::WidgetShadow, farEdge);
    }
    // The two ends of the bar, along it.
    if (fSideBySide) {
        line(PF_ColorOps::WidgetOutline, PF_Rect(r.left, r.top, r.right, r.top));
        line(PF_ColorOps::WidgetOutline, PF_Rect(r.left, r.bottom, r.right, r.bottom));
    } else {
        line(PF_ColorOps::WidgetOutline, PF_Rect(r.left, r.top, r.left, r.bottom));
        line(PF_ColorOps::WidgetOutline, PF_Rect(r.right, r.top, r.right, r.bottom));
    }
}

void PF_SplitView::InitBackground()
{
    PF_View::InitBackground();
    // Asked for after the panes have drawn, because they may have attached the layer's shared
    // graphics to their own images.
    PF_Graphics* g = ViewGraphics();
    if (!g)
        return;
    for (const PF_Rect& r : fSplitterRects)
        DrawSplitter(g, r);
    // The frame comes last so that its lines lie over the ends of the splitters.
    if (fFramed) {
        const int w = Width(), h = Height();
        g->SetColor(PF_ColorOps::WidgetOutline);
        g->FillRect(PF_Rect(0, 0, w - 1, 0));
        g->FillRect(PF_Rect(0, h - 1, w - 1, h - 1));
        g->FillRect(PF_Rect(0, 0, 0, h - 1));
        g->FillRect(PF_Rect(w - 1, 0, w - 1, h - 1));
    }
}
