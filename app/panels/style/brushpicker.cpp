/*
 * Draws the brush grid into the view's background and turns clicks into a choice of brush. Cell
 * numbers run one ahead of the brush list, since cell 0 means no brush. The chosen brush is kept
 * by the dialog, not here, so a click first stores it there and then repaints, which finds the
 * cell to highlight by asking the dialog.
 */
#include "brushpicker.h"

#include "apptext.h"
#include "brushdlog.h"
#include "m_brush.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_graphics.h"
#include "zavoglobals.h"

namespace {

// The index counts from 0 in the brush list, one less than the cell number; callers keep it below
// the list's count.
M_Brush* BrushAt(int i)
{
    return static_cast<M_Brush*>(ZavoGlobals::BrushList.ItemAt(i));
}

// A brush from the user's own folders (the loader marks them).
bool IsUserBrush(const M_Brush* brush)
{
    return brush && brush->fLoadFlag == 1;
}

// Right and bottom are the cell's own last pixels. Cell 17 is column 2 of row 1, so it spans 64 to
// 95 across and 32 to 63 down.
PF_Rect CellRect(int index)
{
    const int left = (index % BrushPicker::kColumns) * BrushPicker::kCell;
    const int top = (index / BrushPicker::kColumns) * BrushPicker::kCell;
    return PF_Rect(left, top, left + BrushPicker::kCell - 1, top + BrushPicker::kCell - 1);
}

void DrawCellEdges(PF_Graphics* g, const PF_Rect& r)
{
    g->DrawLine(r.left, r.bottom, r.right, r.bottom);
    g->DrawLine(r.right, r.top, r.right, r.bottom);
}

void HighlightCell(PF_Graphics* g, const PF_Rect& r)
{
    rgb_color selection = PF_ColorOps::Selection;
    selection.a = 128;
    g->SetColor(selection);
    g->FillRect(r);
}

}  // namespace

BrushPicker::BrushPicker(BrushDlog* dialog) : PF_View(FOLLOW_LEFT | FOLLOW_TOP), fDialog(dialog) {}

BrushPicker::~BrushPicker() = default;

int BrushPicker::CellAt(PF_Point where, int brushes)
{
    // Without the right-hand limit, x = 480 would give column 15 and so count as the first cell of
    // the next row.
    if (where.x < 0 || where.y < 0 || where.x >= kColumns * kCell)
        return -1;
    const int index = (where.y / kCell) * kColumns + where.x / kCell;
    return index > brushes ? -1 : index;
}

PF_Point BrushPicker::SizeFor(int brushes)
{
    // With the none cell there are brushes + 1 cells: 14 brushes fill one row exactly, 15 need a
    // second.
    return PF_Point(kColumns * kCell, kCell * (brushes / kColumns + 1));
}

void BrushPicker::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    const int index = CellAt(where, ZavoGlobals::BrushList.Count());
    if (index < 0)
        return;
    // This comes before the repaint, which reads the dialog's brush to place the highlight.
    fDialog->ChooseBrush(index == 0 ? nullptr : BrushAt(index - 1));
    InitBackground();
    Refresh();
    fDialog->ShowBrushSettings();
}

void BrushPicker::InitBackground()
{
    PF_Graphics* g = ViewGraphics();
    if (!g)
        return;
    const int n = ZavoGlobals::BrushList.Count();
    PF_Rect cell = CellRect(0);
    g->SetColor(PF_ColorOps::White);
    g->FillRect(cell);
    g->SetColor(PF_ColorOps::Black);
    g->fFont = PF_App::gRegularSmallFont;
    g->DrawString(AppText("/Dialogs/BrushPicker/None=None"), cell, TEXT_CENTER, TEXT_CENTER);
    // The edges take the current colour: a highlighted cell's edges stay in its highlight.
    if (!fDialog->Brush())
        HighlightCell(g, cell);
    DrawCellEdges(g, cell);
    // Right less than left means that no boundary has been found yet.
    PF_Rect boundary(0, 0, -1, -1);
    for (int i = 1; i <= n; ++i) {
        M_Brush* brush = BrushAt(i - 1);
        cell = CellRect(i);
        g->SetColor(PF_ColorOps::White);
        g->FillRect(cell);
        g->SetColor(PF_ColorOps::Black);
        if (PF_BaseImage* thumbnail = brush->Thumbnail(); thumbnail && thumbnail->fPixels)
            g->StretchBlitAlpha(thumbnail, static_cast<float>(cell.left), static_cast<float>(cell.top),
                                static_cast<float>(kCell), static_cast<float>(kCell), true, false);
        if (BrushDlog::IsMultiImage(brush)) {
            // Three small dots mark a multi-image brush. Pen width and smoothing go back
            // afterwards because the cell edges use the same graphics.
            g->SetSmoothing(true);
            g->SetPenWidth(2);
            for (int dx : {2, 5, 8})
                g->FillOval(PF_Rect(cell.left + dx, cell.top + 2, cell.left + dx + 1, cell.top + 3));
            g->SetPenWidth(1);
            g->SetSmoothing(false);
        }
        if (brush == fDialog->Brush())
            HighlightCell(g, cell);
        DrawCellEdges(g, cell);
        // Only the first step from other brushes to the user's own is kept. Here i is already the
        // list index of the next brush, hence the check against n.
        if (boundary.right < boundary.left && i < n && !IsUserBrush(brush) && IsUserBrush(BrushAt(i)))
            boundary = PF_Rect(cell.right, cell.top, cell.right, cell.bottom);
    }
    // Cells draw just their right and bottom edges, so the grid's outer top and left lines are
    // added here.
    g->DrawLine(0, 0, Width() - 1, 0);
    g->DrawLine(0, 0, 0, Height() - 1);
    if (boundary.right >= boundary.left) {
        // Drawn after the loop, as the next cell's white fill would cover part of this three-pixel
        // line.
        g->SetColor(PF_ColorOps::HighlightColor);
        for (int dx : {-1, 0, 1})
            g->DrawLine(boundary.left + dx, boundary.top, boundary.left + dx, boundary.bottom);
    }
}
