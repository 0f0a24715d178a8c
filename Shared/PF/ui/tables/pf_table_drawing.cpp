// PF_Table's geometry and drawing: the rows area and scroll bars, rows to
// pixels and back, and the drawing pass that paints the rows and places and
// fills the cells.
#include "pf_table.h"

#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_colorvector.h"
#include "pf_columnheaderbar.h"
#include "pf_disclosure.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_scrollbar.h"
#include "pf_staticpicture.h"
#include "pf_tablecolumn.h"
#include "pf_tabledatasource.h"
#include "pf_tableitem.h"
#include "pf_tableuidelegate.h"
#include "pf_textcontrol.h"
#include "pf_textcontrolconfig.h"
#include "pf_wnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Edges are inclusive: a rectangle with left equal to right is still one pixel wide. The empty
// value used for the corner box is (0, 0, -1, -1).
bool IsEmptyRect(const PF_Rect& r)
{
    return r.right < r.left || r.bottom < r.top;
}

}  // namespace

bool PF_Table::IsInWindow() const
{
    const PF_Layer* layer = Layer();
    return layer && layer->Window();
}

// A missing bar counts as unscrolled, so the geometry code needs no separate case for it.
int PF_Table::ScrollValue(const PF_ScrollBar* bar) const
{
    return bar ? bar->Value() : 0;
}

// --- Layout ---

void PF_Table::PlaceScrollBars()
{
    const int w = Width(), h = Height();
    const int vw = fVScroll ? fVScroll->Width() : 0;
    const int hh = fHScroll ? fHScroll->Height() : 0;
    // The corner is there just when both bars are. Its emptiness later decides how wide the
    // horizontal bar becomes.
    fCornerBox = fVScroll && fHScroll ? PF_Rect(w - 1 - vw, h - 1 - hh, w - 1, h - 1) : PF_Rect(0, 0, -1, -1);
    if (fVScroll) {
        int height = fHScroll ? h - hh - 1 : h - 1;
        PF_Point at(w - 1 - vw, 0);
        // With a header the bar starts at the header's bottom edge. For height 200, header height
        // 20 and a horizontal bar of 15 it is 200 - 20 - 15 + 1 = 166 long; without the header it
        // would be 184.
        if (fHeaderBar) {
            const PF_Rect header = fHeaderBar->Frame();
            height = h - fHeaderHeight - hh + 1;
            at = PF_Point(header.right - vw + 1, header.bottom);
        }
        if (fVScroll->Height() != height)
            fVScroll->SetShape(vw, height);
        fVScroll->MoveTo(at.x, at.y);
        fVScroll->OnFrameChange();
    }
    if (fHScroll) {
        // At width 300 the horizontal bar is 298 wide on its own. Beside a vertical bar of 15 the
        // corner box takes 16, which leaves 284.
        const int width = IsEmptyRect(fCornerBox) ? w - 2 : w - (fCornerBox.right - fCornerBox.left + 1);
        if (fHScroll->Width() != width)
            fHScroll->SetShape(width, hh);
        fHScroll->MoveTo(1, h - hh);
        fHScroll->OnFrameChange();
    }
    // Computed last because it reads the frames the bars have just been given. With no header and
    // no bars, a table of 300 by 200 gets (1, 1) to (298, 198), one pixel in from each side.
    fRowsArea = PF_Rect(1, fHeaderBar ? fHeaderBar->Frame().bottom + 1 : 1, fVScroll ? fVScroll->Frame().left - 1 : w - 2,
                        fHScroll ? fHScroll->Frame().top - 1 : h - 2);
}

void PF_Table::UpdateVerticalRange(bool& restart)
{
    // The extra room below the last row only lengthens a scroll the rows need.
    const int overflow = fContentHeight - (fRowsArea.bottom - fRowsArea.top + 1);
    if (fVScroll) {
        // If the area runs from 21 to 198 it holds 178 pixels, so a content height of 500 gives an
        // overflow of 322. When bars are not hidden, a bar that is not needed stays with an empty
        // range.
        if (overflow > 0) {
            fVScroll->SetRange(0, overflow + fExtraVScrollRange);
        } else if (fHidesScrollBars) {
            restart = RemoveVerticalBar();
        } else {
            fVScroll->SetRange(0, 0);
        }
    } else if (fWantsVScroll && (overflow > 0 || !fHidesScrollBars)) {
        // restart reports that a bar came or went. The rows area has then changed and the ranges
        // computed from it no longer fit.
        restart = AddVerticalBar();
    }
}

void PF_Table::UpdateHorizontalRange(bool& restart)
{
    // Same scheme as for the vertical bar, but with the content width and without extra room.
    const int overflow = fContentWidth - (fRowsArea.right - fRowsArea.left + 1);
    if (fHScroll) {
        if (overflow > 0) {
            fHScroll->SetRange(0, overflow);
        } else if (fHidesScrollBars) {
            restart = RemoveHorizontalBar();
        } else {
            fHScroll->SetRange(0, 0);
        }
    } else if (fWantsHScroll && (overflow > 0 || !fHidesScrollBars)) {
        restart = AddHorizontalBar();
    }
}

void PF_Table::_UpdateDisplayGeometry()
{
    fGeometryPending = false;
    fContentWidth = SumOfColumnWidths();
    // A bar that comes or goes changes the rows area: lay out again, at most
    // once per bar and direction.
    for (int round = 0; round < 4; ++round) {
        PlaceScrollBars();
        bool restart = false;
        UpdateVerticalRange(restart);
        // The width is looked at once the vertical bar has settled, because that bar takes its
        // width from the rows area.
        if (!restart)
            UpdateHorizontalRange(restart);
        if (!restart)
            break;
    }
    // Places the bars once more, so that the final rows area also holds if the last allowed round
    // changed a bar.
    PlaceScrollBars();
    const PF_Rect r = fRowsArea;
    // In a very small table the rows area can be inverted; the size is held at zero or more. The
    // container covers exactly the rows area, which is why cell positions are given relative to
    // its corner.
    fRowViewContainer->SetShapeForced(std::max(r.right - r.left + 1, 0), std::max(r.bottom - r.top + 1, 0));
    fRowViewContainer->MoveTo(r.left, r.top);
    fRowViewContainer->OnFrameChange();
    // The line step falls back to the row pitch when none is set. The page step is the visible
    // height.
    if (fVScroll)
        fVScroll->SetStepSize(fVLineStep != 0 ? fVLineStep : fRowPitch, r.bottom - r.top + 1);
}

// An owner that changed its wishes gets the table laid out and drawn anew;
// layout itself adds and removes bars through the parts below.
void PF_Table::_DisplayVScroll(bool show)
{
    // A false result means the bar was already as wanted, or is hidden because the rows fit, so
    // there is nothing to lay out.
    if (!(show ? AddVerticalBar() : RemoveVerticalBar()))
        return;
    _UpdateDisplayGeometry();
    Redraw();
}

void PF_Table::_DisplayHScroll(bool show)
{
    if (!(show ? AddHorizontalBar() : RemoveHorizontalBar()))
        return;
    _UpdateDisplayGeometry();
    Redraw();
}

bool PF_Table::AddVerticalBar()
{
    const int rowsHeight = fRowsArea.bottom - fRowsArea.top + 1;
    const int overflow = fContentHeight - rowsHeight;
    // Refuses a second bar, and a bar that would have nothing to scroll while unneeded bars are
    // hidden. UpdateVerticalRange relies on the false result to end its layout rounds.
    if (fVScroll || (fHidesScrollBars && overflow <= 0))
        return false;
    fVScroll = new PF_ScrollBar(std::max(rowsHeight, 1), true, 0, FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fVScroll->fSquareEnds = true;
    fVScroll->SetStepSize(fVLineStep != 0 ? fVLineStep : fRowPitch, rowsHeight);
    AddChild(fVScroll);
    // The bar must be in fVScroll by now, since placing it is what shrinks the rows area the
    // columns are fitted to below.
    PlaceScrollBars();
    // A first range without the extra room; the layout that follows adds it in
    // UpdateVerticalRange.
    fVScroll->SetRange(0, std::max(overflow, 0));
    // Changes of the bar's value reach the table through this observer. RemoveVerticalBar takes it
    // off with the same key and context.
    fVScroll->AddKeyValueObserver(_KVONotificationProc, PFKeyValueObservingOptionNew,
                                  PF_BaseWidget::WidgetValueKey.Buffer(), this);
    if (fHeaderBar) {
        fHeaderBar->fRightInset = PF_BaseWidget::Round(StandardWidgetSize() * 0.889f);
        fHeaderBar->UpdateTabs();
    }
    if (!fKeepWidths)
        FitColumnsToRowsArea(false);
    return true;
}

bool PF_Table::RemoveVerticalBar()
{
    if (!fVScroll)
        return false;
    // The observer goes first and the bar is deleted last, so that no notification comes from a
    // bar on its way out.
    fVScroll->RemoveKeyValueObserver(_KVONotificationProc, PF_BaseWidget::WidgetValueKey.Buffer(), this);
    RemoveChild(fVScroll);
    delete fVScroll;
    // Must be null before PlaceScrollBars runs, which then gives the bar's strip back to the rows
    // area.
    fVScroll = nullptr;
    if (fHeaderBar) {
        fHeaderBar->fRightInset = 0;
        fHeaderBar->UpdateTabs();
    }
    PlaceScrollBars();
    if (!fKeepWidths)
        FitColumnsToRowsArea(false);
    return true;
}

bool PF_Table::AddHorizontalBar()
{
    const int rowsWidth = fRowsArea.right - fRowsArea.left + 1;
    const int overflow = fContentWidth - rowsWidth;
    // The same two refusals as for the vertical bar, measured by width.
    if (fHScroll || (fHidesScrollBars && overflow <= 0))
        return false;
    fHScroll = new PF_ScrollBar(std::max(rowsWidth, 1), false, 0, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_BOTTOM);
    fHScroll->fSquareEnds = true;
    AddChild(fHScroll);
    PlaceScrollBars();
    fHScroll->SetRange(0, std::max(overflow, 0));
    fHScroll->AddKeyValueObserver(_KVONotificationProc, PFKeyValueObservingOptionNew,
                                  PF_BaseWidget::WidgetValueKey.Buffer(), this);
    // The columns are not fitted again here, because this bar takes height and no width.
    return true;
}

bool PF_Table::RemoveHorizontalBar()
{
    if (!fHScroll)
        return false;
    fHScroll->RemoveKeyValueObserver(_KVONotificationProc, PF_BaseWidget::WidgetValueKey.Buffer(), this);
    RemoveChild(fHScroll);
    delete fHScroll;
    fHScroll = nullptr;
    // Called with fHScroll already null, so the horizontal offset now reads as 0.
    SyncHeaderOffset();
    PlaceScrollBars();
    return true;
}

// --- Rows and pixels ---

int PF_Table::PitchOf(const PF_TableItem* item) const
{
    // A height of -1 means the row has none of its own and uses the common pitch. A null item gets
    // the common pitch too.
    return item && item->fRowHeight != -1 ? PitchFor(item->fRowHeight, fRowSpacing) : fRowPitch;
}

// The top of a shown row in content coordinates; custom heights are walked.
// Counted wide and held to the content height's limit, so a tall row or a
// huge row count cannot wrap it.
int PF_Table::TopOfRow(int row) const
{
    // With a pitch of 20 and row 2 having a pitch of 50, row 5 starts at 2 * 20 + 50 = 90 plus 2 *
    // 20, which is 130.
    int64_t top = 0;
    int next = 0;
    for (const PF_TableItem* custom : fCustomHeights) {
        const int index = custom->fVisibleRowIndex;
        // A negative index belongs to a row that is not shown and takes no room.
        if (index < 0)
            continue;
        // Rows at or below the asked one add nothing to its top. Stopping here requires
        // fCustomHeights to be in the order of the shown rows.
        if (index >= row || top >= kMaxContentHeight)
            break;
        top += int64_t {index - next} * fRowPitch + PitchOf(custom);
        next = index + 1;
    }
    top += int64_t {row - next} * fRowPitch;
    return static_cast<int>(std::min<int64_t>(top, kMaxContentHeight));
}

int PF_Table::RowAtContentY(int y) const
{
    // The reverse of TopOfRow. With a pitch of 20 and row 2 having 50, y 45 falls in 40 to 89 and
    // gives row 2; y 95 gives 3 + 5 / 20 = 3. The pitch must not be 0.
    int64_t top = 0;
    int next = 0;
    for (const PF_TableItem* custom : fCustomHeights) {
        const int index = custom->fVisibleRowIndex;
        if (index < 0)
            continue;
        const int64_t plainEnd = top + int64_t {index - next} * fRowPitch;
        if (y < plainEnd)
            return next + static_cast<int>((y - top) / fRowPitch);
        if (y < plainEnd + PitchOf(custom))
            return index;
        top = plainEnd + PitchOf(custom);
        next = index + 1;
    }
    // Not checked against the number of rows: a y below the last row gives an index past the end,
    // which the caller has to test.
    return static_cast<int>(std::min<int64_t>(next + (y - top) / fRowPitch, INT_MAX));
}

PF_Rect PF_Table::RectForRow(int row) const
{
    if (row < 0 || row >= CountVisibleRows())
        return PF_Rect();
    // From content to view coordinates: the area's corner minus the scroll value plus the position
    // in the content. Rows scrolled out of view get rectangles outside the area.
    const int left = fRowsArea.left - ScrollValue(fHScroll);
    const int top = fRowsArea.top - ScrollValue(fVScroll) + TopOfRow(row);
    const int width = fHeaderBar ? fHeaderBar->Width() : fContentWidth;
    // The bottom is the top plus the full pitch, so it equals the top of the next row. The two
    // rectangles share that line of pixels.
    return PF_Rect(left, top, left + width, top + PitchOf(VisibleRowAt(row)));
}

int PF_Table::RowAtPoint(PF_Point where, PF_Rect& rect) const
{
    rect = PF_Rect();
    if (!fRowsArea.Contains(where))
        return -1;
    // The opposite shift to RectForRow, from a point in the view to a y in the content.
    const int y = where.y - fRowsArea.top + ScrollValue(fVScroll);
    if (y > fContentHeight)
        return -1;
    const int row = RowAtContentY(y);
    if (row < 0 || row >= CountVisibleRows())
        return -1;
    rect = RectForRow(row);
    // Widens the row to the rows area at least, so that narrow columns still leave a row that can
    // be painted across the whole width.
    rect.right = rect.left + std::max(fContentWidth, fRowsArea.right - fRowsArea.left + 1);
    return row;
}

PF_Rect PF_Table::RectForColumnAtIndex(int index) const
{
    if (index < 0 || index >= CountColumns())
        return PF_Rect();
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += fColumns[static_cast<size_t>(i)]->fWidth;
    const int dx = fRowsArea.left - ScrollValue(fHScroll), dy = fRowsArea.top - ScrollValue(fVScroll);
    // Covers the whole content height from the first row on and is not clipped to the rows area.
    return PF_Rect(left + dx, dy, left + fColumns[static_cast<size_t>(index)]->fWidth + dx, fContentHeight + dy);
}

void PF_Table::_ScrollRowIntoView(int row, bool toTop)
{
    if (!fVScroll || row < 0 || row >= CountVisibleRows())
        return;
    const PF_Rect r = RectForRow(row);
    // Negative scrolls up, positive down, 0 means the row is fully in view. With the area from 21
    // to 200, a row from 190 to 210 gives 10.
    int d = r.top < fRowsArea.top ? r.top - fRowsArea.top : std::max(0, r.bottom - fRowsArea.bottom);
    // Brings the row up to the top edge, but no further than the bar can still go. For a row at
    // 190 and an area starting at 21 that is 169, or less near the end.
    if (d > 0 && toTop)
        d = std::min(r.top - fRowsArea.top, fVScroll->GetRange().y - fVScroll->Value());
    if (d != 0)
        fVScroll->SetValue(fVScroll->Value() + d, true, true);
    Redraw();
}

// --- Window ---

void PF_Table::AttachedToWindow()
{
    // The rows are loaded before the columns are fitted, and the base class is told last.
    ReloadData();
    if (fAutoSizeBehavior != 0 && !fKeepWidths)
        FitColumnsToRowsArea(true);
    PF_View::AttachedToWindow();
}

void PF_Table::DetachedFromWindow()
{
    // The timers are ended and rows and row views removed before the base class detaches.
    // Attaching again loads the rows afresh.
    KillTimer(fAutoScrollTimer);
    KillTimer(fDelayedFocusTimer);
    DeleteAllRows();
    _RemoveAllRowViews();
    PF_View::DetachedFromWindow();
}

void PF_Table::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_View::OnResize(oldSize, newSize);
    // The message's line count was worked out for the old width. ShowEmptyMessage makes a new
    // field when it is next needed.
    DeleteMessageField();
    if (fAutoSizeBehavior != 0 && !fKeepWidths) {
        // Fitting reads the rows area, which still has the old size until the bars are placed.
        PlaceScrollBars();
        FitColumnsToRowsArea(false);
    }
    _UpdateDisplayGeometry();
}

// --- Drawing ---

int PF_Table::OutlineColumnIndex(PF_TableItem* item) const
{
    // A row that spans the columns has just its first cell filled, so its outline goes there. The
    // cast is needed because the delegate takes a table it may change.
    if (item && fDelegate && fDelegate->ItemSpansColumns(const_cast<PF_Table*>(this), item->fObject))
        return 0;
    for (int i = 0; i < CountColumns() && !fOutlineColumnID.IsEmpty(); ++i) {
        if (fColumns[static_cast<size_t>(i)]->fIdentifier == fOutlineColumnID)
            return i;
    }
    // No outline column set, or none with that identifier: the first column takes the role.
    return 0;
}

void PF_Table::DeleteMessageField()
{
    if (!fMessageField)
        return;
    RemoveChild(fMessageField);
    delete fMessageField;
    // Null tells ShowEmptyMessage to build the field again with the current text and width.
    fMessageField = nullptr;
}

void PF_Table::SetEmptyMessage(const char* text)
{
    // A null text counts as an empty one, for which no field is made.
    const PF_String message(text ? text : "");
    if (message == fEmptyMessage)
        return;
    fEmptyMessage = message;
    DeleteMessageField();
}

void PF_Table::ShowEmptyMessage()
{
    _PrepareRowViews(-1, 0);
    if (fEmptyMessage.IsEmpty())
        return;
    const int areaWidth = fRowsArea.right - fRowsArea.left + 1;
    if (!fMessageField) {
        PF_Font* font = PF_App::gRegularLargeFont ? PF_App::gRegularLargeFont : PF_App::gRegularFont;
        const int textWidth = font ? font->StringWidth(fEmptyMessage.Buffer(), false) : 0;
        // A rough count from the text's width. A text of 400 in an area of 215 gives 400 / 200 + 1
        // = 3 lines. An area of 15 or less would make the divisor zero or negative, so it gets one
        // line.
        const int lines = textWidth > areaWidth - 15 && areaWidth > 15 ? textWidth / (areaWidth - 15) + 1 : 1;
        PF_TextControlConfig config;
        config.fText = fEmptyMessage.Buffer();
        config.fFont = font;
        config.fEditable = false;
        config.fAlignment = 4;
        config.fFieldType = lines > 1 ? PF_TextControl::FIELD_MULTILINE : PF_TextControl::FIELD_TEXT;
        fMessageField = new PF_TextControl(config, FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT);
        const int lineHeight = font ? font->LineToLineHeight() : 13;
        // Eight pixels between lines but none after the last: 3 lines of height 14 give 3 * 22 - 8
        // = 58.
        fMessageField->SetShape(fMessageField->Width(), lines * (lineHeight + 8) - 8);
        AddChild(fMessageField);
    }
    const int areaHeight = fRowsArea.bottom - fRowsArea.top + 1;
    // The field is kept from one drawing to the next, but it is centred again each time, since the
    // rows area may have moved.
    fMessageField->MoveTo(fRowsArea.left + (areaWidth - fMessageField->Width()) / 2,
                          fRowsArea.top + (areaHeight - fMessageField->Height()) / 2);
    fMessageField->OnFrameChange();
}

// Paints the rows from `firstRow` that reach into the rows area and notes their
// rectangles; each row takes its width from `firstRect`, which spans the rows
// area at least.
void PF_Table::DrawRows(PF_Graphics* graphics, int firstRow, const PF_Rect& firstRect, int& painted,
                        std::vector<PF_Rect>& rects)
{
    PF_Rect rowRect = firstRect;
    int lastBottom = -1;
    for (int r = firstRow; r < CountVisibleRows(); ++r) {
        if (r > firstRow) {
            const int top = rowRect.bottom;
            // Starts at the bottom of the previous row, as RectForRow does, without walking the
            // custom heights again for each row.
            rowRect = PF_Rect(rowRect.left, top, rowRect.right, top + PitchOf(VisibleRowAt(r)));
        }
        if (rowRect.top > fRowsArea.bottom)
            break;
        // Noted before any test that skips the painting, so that entry j of rects stays the row
        // for prepared slot j in ArrangeCells.
        rects.push_back(rowRect);
        ++painted;
        PF_TableItem* item = VisibleRowAt(r);
        // Leaves a pixel on each side for the grid lines and keeps a first row that is scrolled
        // halfway out from painting above the area.
        PF_Rect inner(rowRect.left + 1, std::max(rowRect.top + 1, fRowsArea.top), rowRect.right - 1, rowRect.bottom - 1);
        bool cut = false;
        if (inner.bottom > fRowsArea.bottom - 1) {
            inner.bottom = fRowsArea.bottom - 1;
            // The bottom edge of a cut row lies at or beyond the area's end, so its grid line is
            // left out below.
            cut = true;
        }
        inner.left = std::max(inner.left, fRowsArea.left + 1);
        inner.right = std::min(inner.right, fRowsArea.right - 1);
        lastBottom = inner.bottom;
        if (IsEmptyRect(inner))
            continue;
        const bool highlight = IsSelected(item) && (!fDelegate || fDelegate->ItemDrawsSelectionHighlight(this, item->fObject));
        rgb_color fill = *fRowBackground;
        if (highlight) {
            // In this mode the anchor alone shows the full selection colour; other selected rows
            // get the mix made in InitBackground.
            fill = fFullSelectionForAnchorOnly && item != fAnchor ? fBlendedSelection : PF_ColorOps::Selection;
        } else {
            // Goes by the row's index, not by its place on screen, so the stripes travel with the
            // rows when scrolling.
            if (fAlternateRows && (r % 2) == 1)
                fill = PF_ColorOps::WidgetFill;
            // The delegate sees the colour chosen so far and may replace it. It is not asked for
            // rows drawn as selected.
            if (fDelegate)
                fDelegate->RowBackgroundColorForItem(this, item->fObject, fill);
        }
        graphics->SetColor(fill);
        graphics->FillRect(inner);
        graphics->SetColor(PF_ColorOps::WidgetMark);
        if (fHorizontalGrid && !cut)
            graphics->DrawLine(float(rowRect.left), float(rowRect.bottom), float(rowRect.right), float(rowRect.bottom));
        if (fVerticalGrid) {
            // From the row's own edge, not the clipped one, so the lines scroll with the columns.
            int x = rowRect.left + 1;
            for (const PF_TableColumn* column : fColumns) {
                x += column->fWidth;
                // Column edges run from left to right, so once one lies past the area the rest do
                // too. Those left of the area are skipped one by one.
                if (x > fRowsArea.right)
                    break;
                if (x > fRowsArea.left)
                    graphics->DrawLine(float(x), float(inner.top), float(x), float(inner.bottom));
            }
        }
    }
    // Carries the column lines on from the last painted row to the bottom of the area when the
    // rows do not fill it.
    if (fVerticalGrid && painted > 0 && lastBottom < fRowsArea.bottom - 1) {
        int x = rects.front().left + 1;
        for (const PF_TableColumn* column : fColumns) {
            x += column->fWidth;
            if (x > fRowsArea.right)
                break;
            if (x > fRowsArea.left)
                graphics->DrawLine(float(x), float(lastBottom), float(x), float(fRowsArea.bottom));
        }
    }
}

// A picture cell edits through its label.
bool PF_Table::IsBeingEdited(PF_BaseWidget* widget)
{
    if (auto* picture = dynamic_cast<PF_StaticPicture*>(widget))
        widget = picture->TextField();
    // The text control must have the focus; a widget of another kind does not count as being
    // edited. Null is allowed and gives false.
    return widget && widget->HasFocus() && dynamic_cast<PF_TextControl*>(widget);
}

int PF_Table::OutlineIndent(const PF_TableItem* item) const
{
    // With an offset of 4 and 16 per level, an indented row of level 2 starts at 36. A row that is
    // not indented gets the offset alone.
    return fOutlineOffset + (item->fIndented ? IndentationPerLevel() * item->fLevel : 0);
}

bool PF_Table::TriangleFitsCell(const PF_Disclosure* disclosure, int left, const PF_Rect& cell)
{
    // The right edge is inclusive, hence the -1: a triangle 12 wide placed at 50 ends at 61.
    return left + disclosure->Width() - 1 <= cell.right && disclosure->Height() <= cell.bottom - cell.top + 1;
}

void PF_Table::ArrangeCell(int j, PF_TableItem* item, PF_TableColumn* column, const PF_Rect& cell, bool outline)
{
    PF_Object* object = item->fObject;
    // Room taken at the cell's left by the indent and triangle. The content is placed to the right
    // of it, and it stays 0 outside the outline column.
    int c = 0;
    if (outline && fOutline) {
        c = OutlineIndent(item);
        PF_Disclosure* disclosure = PreparedDisclosure(j);
        const bool filteredOut = !fFilter.IsEmpty() && !fDisclosuresWhileFiltering;
        // The source is asked for the children last, after the conditions known to the table.
        // Expandable rows without children show no triangle.
        if (disclosure && item->fExpandable && item->fShowsDisclosure && !filteredOut && fDataSource &&
            fDataSource->NumChildrenOfItem(this, object) >= 1) {
            disclosure->SetIsTableSelItem(IsSelected(item));
            // A row held open by a filter match shows an open triangle, even though it is not
            // marked as expanded.
            const bool open = item->fExpanded || item->fShownForMatch;
            if (disclosure->Value() != open)
                disclosure->SetValue(open, false, true);
            const int left = cell.left + c;
            // Relative to the container, and centred: a triangle 12 high in a cell of 20 sits 4
            // pixels down.
            const int y = cell.top - fRowsArea.top + (cell.bottom - cell.top + 1 - disclosure->Height()) / 2;
            // A triangle that does not fit stays where ArrangeCells parked it, out of sight.
            if (TriangleFitsCell(disclosure, left, cell)) {
                disclosure->MoveTo(left - fRowsArea.left, y);
                disclosure->OnFrameChange();
            }
        }
        // The disclosure size never shrinks with the rows; the triangles do.
        c += (disclosure ? disclosure->Width() : fDisclosureSize) + fContentOffsetAfterTriangle;
    }
    const int cellWidth = cell.right - cell.left + 1, cellHeight = cell.bottom - cell.top + 1;
    PF_BaseWidget* widget = column->WidgetAt(j);
    // When indent and triangle use up the whole cell, no width is left for the content.
    if (!widget || c >= cellWidth)
        return;
    widget->SetIsTableSelItem(IsSelected(item) && (!fDelegate || fDelegate->ItemDrawsSelectionHighlight(this, object)));
    // A name being typed in the cell stays until the edit ends.
    if (fDataSource && !IsBeingEdited(widget))
        widget->TakeObjectValueFrom(fDataSource->ObjectValueForColumnItem(this, column, object), false, false);
    const unsigned int follow = widget->FollowFlags();
    int w = widget->Width(), h = widget->Height();
    // A widget that follows both opposite edges is stretched between them; otherwise it keeps its
    // own size in that direction.
    if ((follow & FOLLOW_LEFT) && (follow & FOLLOW_RIGHT))
        w = cellWidth - c;
    if ((follow & FOLLOW_TOP) && (follow & FOLLOW_BOTTOM))
        h = cellHeight;
    if (w != widget->Width() || h != widget->Height())
        widget->SetShapeForced(w, h);
    int x = c, y = 0;
    const unsigned int align = column->fCellAlignment;
    // Bit 2 alone aligns right, bits 2 and 1 together centre, anything else starts at c. In a cell
    // of 100 with c 20 and a widget of 40, right gives x 60 and centred gives 20 + 40 / 2 = 40.
    if (align & 2) {
        const int free = cellWidth - c - widget->Width();
        if (align & 1) {
            if (free > 1)
                x = c + free / 2;
        } else {
            x = cellWidth - widget->Width();
        }
    }
    // The same pattern vertically: bit 8 alone puts the widget at the bottom, 8 with 4 in the
    // middle, and without 8 it stays at the top.
    if (align & 8)
        y = (align & 4) ? (cellHeight - widget->Height()) / 2 : cellHeight - widget->Height();
    widget->MoveTo(x, y);
    widget->OnFrameChange();
    if (fDelegate) {
        const bool enabled = fDelegate->EnableCellForItem(this, column, object);
        if (enabled != widget->IsEnabled()) {
            widget->Enable(enabled);
        }
    }
}

void PF_Table::ArrangeCells(PF_Graphics* graphics, const std::vector<PF_Rect>& rects)
{
    // Slot j of the prepared views belongs to entry j of rects. Both counts are checked, as
    // preparing happens after the rectangles were noted.
    for (int j = 0; j < PreparedRowCount() && j < static_cast<int>(rects.size()); ++j) {
        PF_TableItem* item = VisibleRowAt(PreparedRowIndex(j));
        if (!item)
            continue;
        const PF_Rect& rowRect = rects[static_cast<size_t>(j)];
        const int outlineColumn = OutlineColumnIndex(item);
        // Slots are reused for other rows, so the triangle is first moved far away. ArrangeCell
        // brings it back if the row needs one.
        if (PF_Disclosure* disclosure = PreparedDisclosure(j))
            disclosure->MoveTo(20000, 20000);
        const bool spans = fDelegate && fDelegate->ItemSpansColumns(this, item->fObject);
        int x = rowRect.left;
        for (int k = 0; k < CountColumns(); ++k) {
            PF_TableColumn* column = fColumns[static_cast<size_t>(k)];
            // A spanning row gives its first column the full row width, and the loop ends after
            // that column.
            const int width = spans ? rowRect.right - rowRect.left : column->fWidth;
            const PF_Rect cell(x + fCellSpacing + 1, rowRect.top + 1, x + width - fCellSpacing - 1,
                               rowRect.bottom - fRowSpacing - 1);
            if (PFTableRowView* view = column->RowViewAt(j)) {
                // While the cell is being edited the view keeps the object the edit began with,
                // even if another row now falls into this slot.
                if (!IsBeingEdited(column->WidgetAt(j)))
                    view->fShownObject = item->fObject;
                // A very narrow column can give an empty cell; the view is still kept at one pixel
                // at least.
                view->fCellView->SetShape(std::max(cell.right - cell.left + 1, 1), std::max(cell.bottom - cell.top + 1, 1));
                view->fCellView->MoveTo(cell.left - fRowsArea.left, cell.top - fRowsArea.top);
                view->fCellView->OnFrameChange();
                // Cells scrolled out to the left are not filled, which saves asking the source for
                // their values.
                if (!IsEmptyRect(cell) && cell.right > fRowsArea.left)
                    ArrangeCell(j, item, column, cell, k == outlineColumn);
            }
            x += width;
            if (spans)
                break;
        }
        // Drawn after the row's cells are in place. The last prepared row is told so, as it may
        // carry the line for a drop at the end.
        if (fDropOperation != kNoDrop)
            _DrawDragHighlight(graphics, rowRect, item, j == PreparedRowCount() - 1);
    }
}

void PF_Table::InitBackground()
{
    PF_ColorVector selection, background;
    selection.Set(PF_ColorOps::Selection);
    background.Set(PF_ColorOps::WindowBackground);
    // A channel of 100 in the selection and 200 in the background mixes to 130. The mix is made
    // before the test for suspended drawing, so it is up to date even when nothing is painted.
    PF_ColorVector blended = selection * 0.7f + background * 0.3f;
    blended.a = background.a;
    fBlendedSelection = blended.AsColorStruct();
    if (fDrawingSuspended)
        return;
    // The header is made on the first drawing that needs it, before the rows area is read below.
    if (fDisplaysHeaders && !fHeaderBar)
        MakeHeaderBar();
    PF_Graphics* graphics = ViewGraphics();
    if (!graphics)
        return;
    const int w = Width(), h = Height();
    graphics->Clear(PF_ColorOps::WindowBackground);
    graphics->SetColor(*fRowBackground);
    graphics->FillRect(PF_Rect(1, 0, w - 2, h - 1));
    if (fDrawsBorder) {
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->DrawLine(1, 0, float(w - 2), 0);
        graphics->DrawLine(1, float(h - 1), float(w - 2), float(h - 1));
        graphics->DrawLine(1, 0, 1, float(h - 1));
        graphics->DrawLine(float(w - 2), 0, float(w - 2), float(h - 1));
    }
    PF_Rect first;
    // The row under the area's top left corner is the first to paint; its rectangle may begin
    // above the area. No row there means no rows to show.
    const int firstRow = RowAtPoint(PF_Point(fRowsArea.left, fRowsArea.top), first);
    if (firstRow < 0) {
        ShowEmptyMessage();
        PF_View::InitBackground();
        return;
    }
    if (fMessageField) {
        // Moved out of sight and kept, ready for the next time the table is empty.
        fMessageField->MoveTo(-20000, -20000);
        fMessageField->OnFrameChange();
    }
    int painted = 0;
    std::vector<PF_Rect> rects;
    DrawRows(graphics, firstRow, first, painted, rects);
    // Comes after the painting, because that is where the number of rows in view is found out.
    _PrepareRowViews(firstRow, painted);
    // Preparing cells may draw: take the context again for the highlight.
    graphics = ViewGraphics();
    if (graphics)
        ArrangeCells(graphics, rects);
    PF_View::InitBackground();
}
