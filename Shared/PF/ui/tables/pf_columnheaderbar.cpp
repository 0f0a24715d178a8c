#include "pf_columnheaderbar.h"

#include "pf_colorops.h"
#include "pf_cursor.h"
#include "pf_deletionwatch.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_message.h"
#include "pf_tabbar.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstring>

PF_String PF_ColumnHeaderBar::ColumnResizedKey("PF_ColumnHeaderBar_ColumnResizedKey");
PF_String PF_ColumnHeaderBar::SortDirectionChangedKey("PF_ColumnHeaderBar_SortDirectionChangedKey");
PF_String PF_ColumnHeaderBar::AutosizeColumnKey("PF_ColumnHeaderBar_AutosizeColumnKey");
PF_Cursor* PF_ColumnHeaderBar::gResizeCursor = nullptr;
PF_Cursor* PF_ColumnHeaderBar::gGrowCursor = nullptr;
PF_Cursor* PF_ColumnHeaderBar::gShrinkCursor = nullptr;

namespace {

constexpr int kDragThreshold = 3;
const PF_Point kParked(-10000, -10000);

bool Sortable(const PF_TableColumn* column)
{
    return column && !column->fSortDescriptor.IsEmpty();
}

}  // namespace

PF_ColumnHeaderBar::PF_ColumnHeaderBar(unsigned int followFlags) : PF_View(followFlags) {}

PF_ColumnHeaderBar::~PF_ColumnHeaderBar()
{
    for (PF_TableColumn* column : fColumns)
        column->fOwnsViews = false;  // their header views go with this bar's containers
}

const char* PF_ColumnHeaderBar::ClassName() const { return "PF_ColumnHeaderBar"; }

bool PF_ColumnHeaderBar::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "PF_ColumnHeaderBar") == 0) || PF_View::IsSubClassOf(name);
}

// --- Key-value answers ---

bool PF_ColumnHeaderBar::SupportsKVOForKey(const char* key)
{
    return key && (ColumnResizedKey == key || SortDirectionChangedKey == key || AutosizeColumnKey == key ||
                   PF_TabBar::ActiveTabKey == key || PF_TabBar::TabOrderChangedKey == key);
}

PF_Message* PF_ColumnHeaderBar::ValueForKey(const char* key)
{
    if (!SupportsKVOForKey(key))
        return nullptr;
    auto* message = new PF_Message;
    if (PF_TabBar::ActiveTabKey == key)
        message->Set(key, fActiveTab);
    else if (AutosizeColumnKey == key)
        message->Set(key, fAutosizeColumn);
    else
        message->Set(key, true);
    return message;
}

PF_Message* PF_ColumnHeaderBar::PreviousValueForKey(const char* key)
{
    if (!SupportsKVOForKey(key))
        return nullptr;
    auto* message = new PF_Message;
    if (PF_TabBar::ActiveTabKey == key)
        message->Set(key, fPreviousActiveTab);
    else
        message->Set(key, false);
    return message;
}

// --- Columns ---

PF_TableColumn* PF_ColumnHeaderBar::ColumnAt(int index) const
{
    return index < 0 || index >= CountTabs() ? nullptr : fColumns[static_cast<size_t>(index)];
}

void PF_ColumnHeaderBar::AddColumn(PF_TableColumn* column)
{
    InsertColumn(column, CountTabs());
}

// A column with a header view gets a plain container for it, parked out of
// sight: header views are drawn into their tabs, never shown in place.
void PF_ColumnHeaderBar::InsertColumn(PF_TableColumn* column, int index)
{
    if (!column)
        return;
    index = std::clamp(index, 0, CountTabs());
    PF_View* container = nullptr;
    if (PF_View* header = column->fHeaderView) {
        container = new PF_View(0);
        container->SetShape(header->Width(), header->Height());
        header->MoveTo(0, 0);
        container->AddChild(header);
        AddChild(container);
        container->MoveTo(-1000, -1000);
    }
    ForgetPress();
    fColumns.insert(fColumns.begin() + index, column);
    fHeaderContainers.insert(fHeaderContainers.begin() + index, container);
    if (fActiveTab < 0)
        fActiveTab = 0;
    else if (index <= fActiveTab && CountTabs() > 1)
        ++fActiveTab;  // the sort column stays the same column
}

// A press under way holds tab indexes that a change of the columns makes
// point elsewhere: the drag or resize ends there.
void PF_ColumnHeaderBar::ForgetPress()
{
    fResizingColumn = fPressedTab = fDragTab = -1;
    fDragging = false;
}

// The sort column's arrow moves to a neighbour as the column goes; the
// table hears of it as of a click, and sorts by that column, or the arrow
// would show an order the rows do not have and a click on it would only turn
// the arrow round.
void PF_ColumnHeaderBar::RemoveColumn(int index)
{
    if (index < 0 || index >= CountTabs())
        return;
    const bool sortColumnGoes = index == fActiveTab && CountTabs() > 1;
    if (sortColumnGoes) {
        WillChangeValueForKey(PF_TabBar::ActiveTabKey.Buffer());
        fPreviousActiveTab = fActiveTab;
    }
    if (PF_View* container = fHeaderContainers[static_cast<size_t>(index)]) {
        PF_TableColumn* column = fColumns[static_cast<size_t>(index)];
        if (column->fHeaderView)
            container->RemoveChild(column->fHeaderView);
        RemoveChild(container);
        delete container;
    }
    ForgetPress();
    fColumns.erase(fColumns.begin() + index);
    fHeaderContainers.erase(fHeaderContainers.begin() + index);
    if (index <= fActiveTab || fActiveTab >= CountTabs())
        fActiveTab = std::max(fActiveTab - 1, 0);
    if (CountTabs() == 0)
        fActiveTab = -1;
    if (sortColumnGoes)
        DidChangeValueForKey(PF_TabBar::ActiveTabKey.Buffer());
}

void PF_ColumnHeaderBar::ClearColumns()
{
    while (CountTabs() > 0)
        RemoveColumn(CountTabs() - 1);
}

void PF_ColumnHeaderBar::MoveTab(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= CountTabs())
        return;
    to = std::min(to, CountTabs() - 1);
    PF_TableColumn* active = ColumnAt(fActiveTab);
    WillChangeValueForKey(PF_TabBar::TabOrderChangedKey.Buffer());
    PF_TableColumn* column = fColumns[static_cast<size_t>(from)];
    PF_View* container = fHeaderContainers[static_cast<size_t>(from)];
    fColumns.erase(fColumns.begin() + from);
    fHeaderContainers.erase(fHeaderContainers.begin() + from);
    fColumns.insert(fColumns.begin() + to, column);
    fHeaderContainers.insert(fHeaderContainers.begin() + to, container);
    fActiveTab = static_cast<int>(std::find(fColumns.begin(), fColumns.end(), active) - fColumns.begin());
    const PF_DeletionWatch self(this);
    DidChangeValueForKey(PF_TabBar::TabOrderChangedKey.Buffer());
    if (!self.Gone())
        Redraw();
}

int PF_ColumnHeaderBar::SumOfWidths() const
{
    int sum = 0;
    for (const PF_TableColumn* column : fColumns)
        sum += column->fWidth;
    return sum;
}

int PF_ColumnHeaderBar::TabLeft(int index) const
{
    int left = 1;
    for (int i = 0; i < index && i < CountTabs(); ++i)
        left += fColumns[static_cast<size_t>(i)]->fWidth;
    return left;
}

// Columns that give and take width fit the bar and leave nothing to scroll,
// unless their minimum widths add up to more than it holds: the rows then
// scroll, and the headers go with them.
void PF_ColumnHeaderBar::ClampScrollOffset()
{
    const int largest = std::max(0, SumOfWidths() - (Width() - fRightInset - 1));
    fScrollOffset = std::clamp(fScrollOffset, 0, largest);
}

// --- Geometry ---

void PF_ColumnHeaderBar::SetShape(int width, int height)
{
    PF_View::SetShape(width, height);
    fTabHeight = height - 2;
}

PF_Point PF_ColumnHeaderBar::PreferredSize()
{
    return PF_Point(Width(), Height());
}

void PF_ColumnHeaderBar::OnResize(PF_Point oldSize, PF_Point newSize)
{
    PF_View::OnResize(oldSize, newSize);
    UpdateTabs();
}

// The table changes the right inset as its vertical bar comes and goes: the
// offset is held to what the columns then allow, as the table's horizontal
// bar is, or headers scrolled to their end would stand off the rows.
void PF_ColumnHeaderBar::UpdateTabs()
{
    ClampScrollOffset();
    Redraw();
}

void PF_ColumnHeaderBar::Redraw()
{
    if (!Layer())
        return;
    InitBackground();
    Refresh();
}

int PF_ColumnHeaderBar::TabAt(int x) const
{
    for (int i = 0; i < CountTabs(); ++i) {
        const int left = TabLeft(i);
        if (x >= left && x < left + fColumns[static_cast<size_t>(i)]->fWidth)
            return i;
    }
    return -1;
}

int PF_ColumnHeaderBar::DrawnTabLeft(int index) const
{
    const int left = TabLeft(index);
    if (!fDragging || fDragTab < 0 || fDragTab >= CountTabs())
        return left;
    const int dragged = fDragTab, d = fDragCurrentX - fDragStartX;
    const int draggedWidth = fColumns[static_cast<size_t>(dragged)]->fWidth;
    if (index == dragged) {
        const int lastRight = TabLeft(CountTabs()) - 1;
        return std::max(0, std::min(left + d, lastRight - draggedWidth + 1));
    }
    const int middle = left + fColumns[static_cast<size_t>(index)]->fWidth / 2;
    if (d > 0 && index > dragged && fDragCurrentX + fGrabRight >= middle)
        return left - draggedWidth;
    if (d < 0 && index < dragged && middle > fDragCurrentX - fGrabOffset)
        return left + draggedWidth;
    return left;
}

// The place a released tab goes to: past each neighbour whose whole step the
// drag covers, and past the next one too when the drag covers half of it.
int PF_ColumnHeaderBar::DropTarget() const
{
    int i = fDragTab;
    if (i < 0 || i >= CountTabs())
        return i;
    const int d = fDragCurrentX - fDragStartX;
    int covered = 0;
    if (d > 0) {
        while (i + 1 < CountTabs()) {
            const int step = fColumns[static_cast<size_t>(i) + 1]->fWidth;
            if (covered + step >= d)
                return d >= covered + step / 2 ? i + 1 : i;
            covered += step;
            ++i;
        }
        return CountTabs() - 1;
    }
    if (d < 0) {
        while (i > 0) {
            const int step = fColumns[static_cast<size_t>(i) - 1]->fWidth;
            --i;
            if (covered + step >= -d)
                return -d < covered + step / 2 ? i + 1 : i;
            covered += step;
        }
        return 0;
    }
    return i;
}

int PF_ColumnHeaderBar::ResizeZoneAt(PF_Point where) const
{
    if (where.y < 0 || where.y > fTabHeight - 1)
        return -1;
    for (int i = 0; i < CountTabs(); ++i) {
        const int end = TabLeft(i) + fColumns[static_cast<size_t>(i)]->fWidth;
        if (where.x >= end - 2 && where.x <= end + 1)
            return i;
    }
    return -1;
}

bool PF_ColumnHeaderBar::CanResizeColumn(int index, bool* canGrow, bool* canShrink) const
{
    bool grow = false, shrink = false;
    const PF_TableColumn* column = ColumnAt(index);
    if (column && (column->fResizeFlags & PF_TableColumn::kUserResizes)) {
        grow = column->fWidth < column->fMaxWidth;
        shrink = column->fWidth > column->fMinWidth;
        if (grow && !fKeepWidths) {
            bool rightGives = false;
            for (int i = index + 1; i < CountTabs(); ++i)
                rightGives = rightGives || fColumns[static_cast<size_t>(i)]->fWidth > fColumns[static_cast<size_t>(i)]->fMinWidth;
            grow = rightGives || SumOfWidths() < Width() - fRightInset - 1;
        }
    }
    if (canGrow)
        *canGrow = grow;
    if (canShrink)
        *canShrink = shrink;
    return grow || shrink;
}

// --- Pointer ---

// What a press would do: resize both ways, grow only, shrink only, or nothing.
void PF_ColumnHeaderBar::ShowResizeCursor(bool grow, bool shrink)
{
    PF_Cursor* cursor = nullptr;
    if (grow && shrink)
        cursor = gResizeCursor ? gResizeCursor : PF_Cursor::hResizeCursor;
    else if (grow)
        cursor = gGrowCursor ? gGrowCursor : PF_Cursor::hResizeRightCursor;
    else if (shrink)
        cursor = gShrinkCursor ? gShrinkCursor : PF_Cursor::hResizeLeftCursor;
    SetCursor(cursor);
    if (PF_Layer* layer = Layer())
        layer->ApplyCursor(cursor);
}

void PF_ColumnHeaderBar::DidClickTab(int index)
{
    fPressedTab = index;
    PF_TableColumn* column = ColumnAt(index);
    if (index != fActiveTab || !Sortable(column))
        return;
    WillChangeValueForKey(SortDirectionChangedKey.Buffer());
    column->fSortDescriptor.fAscending = !column->fSortDescriptor.fAscending;
    DidChangeValueForKey(SortDirectionChangedKey.Buffer());
    if (fSortMessage != 0)
        SendMessage(fSortMessage);
}

void PF_ColumnHeaderBar::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    fResizingColumn = fPressedTab = fAutosizeColumn = -1;
    fDragTab = -1;
    fDragging = false;
    if (button == 2 && fContextTarget && fContextMessage != 0) {
        PF_Message context(fContextMessage);
        context.Set("mouse", where);
        fContextTarget->HandleMessage(&context);
        return;
    }
    const PF_Point shifted(where.x + fScrollOffset, where.y);
    const int zone = ResizeZoneAt(shifted);
    if (zone >= 0 && CanResizeColumn(zone, &fCanGrow, &fCanShrink)) {
        fResizingColumn = zone;
        fLastX = where.x;
        ShowResizeCursor(fCanGrow, fCanShrink);
        PF_View::OnMouseDown(where, button, modifiers, details);
        return;
    }
    ShowResizeCursor(false, false);
    // As on any tab bar: the tabs end above the bar's last two rows, and a
    // press of any button that sends no context message clicks the tab.
    const int tab = shifted.y < fTabHeight ? TabAt(shifted.x) : -1;
    if (tab < 0)
        return;
    // The table sorts, and its owner hears of the click, before the press
    // goes on: either may close what holds the table.
    const PF_DeletionWatch self(this);
    DidClickTab(tab);
    if (self.Gone())
        return;
    if (tab != fActiveTab) {
        WillChangeValueForKey(PF_TabBar::ActiveTabKey.Buffer());
        fPreviousActiveTab = fActiveTab;
        fActiveTab = tab;
        DidChangeValueForKey(PF_TabBar::ActiveTabKey.Buffer());
        if (self.Gone())
            return;
        Redraw();
        if (fClickMessage != 0)
            SendMessage(fClickMessage);
        if (self.Gone())
            return;
    }
    if (fReorderTabs && CountTabs() > 1) {
        fDragTab = tab;
        fDragStartX = fDragCurrentX = shifted.x;
        fGrabOffset = shifted.x - TabLeft(tab);
        fGrabRight = TabLeft(tab) + fColumns[static_cast<size_t>(tab)]->fWidth - shifted.x;
    }
}

// How much of a growth the columns can take when they fill the bar: free room
// first, then what the auto-resizing columns to the right can give.
int PF_ColumnHeaderBar::ResizeGrowth(int delta) const
{
    const int room = Available() - SumOfWidths();
    if (room < 0)
        return 0;
    int possible = room;
    for (int i = fResizingColumn + 1; i < CountTabs() && possible < delta; ++i) {
        const PF_TableColumn* right = fColumns[static_cast<size_t>(i)];
        if (right->fResizeFlags & PF_TableColumn::kAutoResizes)
            possible += std::max(0, right->fWidth - right->fMinWidth);
    }
    return std::min(delta, possible);
}

int PF_ColumnHeaderBar::Available() const
{
    const int width = Frame().right - Frame().left;
    return fKeepWidths ? width : width - fRightInset;
}

// The columns to the right, last first, give up (growing) or take (shrinking)
// the width; one already past a limit stays as it is.
void PF_ColumnHeaderBar::Balance(int index, int delta)
{
    for (int i = CountTabs() - 1; i > index && delta != 0; --i) {
        PF_TableColumn* column = fColumns[static_cast<size_t>(i)];
        if (!(column->fResizeFlags & PF_TableColumn::kAutoResizes))
            continue;
        const int change = delta > 0 ? std::clamp(column->fWidth - column->fMinWidth, 0, delta)
                                     : std::clamp(column->fWidth - column->fMaxWidth, delta, 0);
        column->fWidth -= change;
        delta -= change;
    }
}

// False when the bar went meanwhile: the table's delegate and the owner hear
// of the resize, and either may close what holds the table. The step is the
// pointer's own motion over the bar: the headers scroll as the widths change
// (and the table scrolls a widened column's end into sight), and a step
// measured among the scrolled headers would count that scroll again, the
// boundary running away from the pointer.
bool PF_ColumnHeaderBar::ResizeStep(int x)
{
    int delta = x - fLastX;
    fLastX = x;
    PF_TableColumn* column = ColumnAt(fResizingColumn);
    if (delta == 0 || !column)
        return true;
    // A column already past a limit stays put rather than jump against the drag.
    if (delta > 0) {
        delta = std::clamp(column->fMaxWidth - column->fWidth, 0, delta);
        if (!fKeepWidths && delta > 0)
            delta = ResizeGrowth(delta);
    } else {
        delta = std::clamp(column->fMinWidth - column->fWidth, delta, 0);
    }
    if (delta == 0)
        return true;
    const PF_DeletionWatch self(this);
    WillChangeValueForKey(ColumnResizedKey.Buffer());
    if (self.Gone())
        return false;
    column->fWidth += delta;
    fResizedColumn = fResizingColumn;
    if (!fKeepWidths) {
        int balance = delta;
        if (delta > 0)
            balance = std::min(delta, SumOfWidths() - Available());
        if (balance != 0 && (delta < 0 || balance > 0))
            Balance(fResizingColumn, balance);
    }
    UpdateTabs();
    DidChangeValueForKey(ColumnResizedKey.Buffer());
    if (self.Gone())
        return false;
    if (fResizeMessage != 0) {
        PF_Message message(fResizeMessage);
        SendMessage(&message);
    }
    return !self.Gone();
}

void PF_ColumnHeaderBar::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    const int x = where.x + fScrollOffset;
    if (fResizingColumn >= 0) {
        if (!ResizeStep(where.x))
            return;
        CanResizeColumn(fResizingColumn, &fCanGrow, &fCanShrink);
        ShowResizeCursor(fCanGrow, fCanShrink);
        return;
    }
    if (fDragTab >= 0 && IsMouseButtonHeld() && std::abs(x - fDragStartX) > kDragThreshold) {
        fDragging = true;
        fPressedTab = -1;
    }
    if (fDragging && x != fDragCurrentX) {
        fDragCurrentX = x;
        Redraw();
    }
    // A text field that took the focus during the last press keeps its cursor.
    const PF_Layer* layer = Layer();
    if (!layer || !layer->Window() || !layer->Window()->HasPendingPress()) {
        bool grow = false, shrink = false;
        const int zone = ResizeZoneAt(PF_Point(x, where.y));
        if (zone >= 0)
            CanResizeColumn(zone, &grow, &shrink);
        ShowResizeCursor(grow, shrink);
    }
    PF_View::OnMouseMove(where, modifiers, details);
}

void PF_ColumnHeaderBar::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    const int resized = fResizingColumn;
    fResizingColumn = -1;
    fPressedTab = -1;
    ShowResizeCursor(false, false);
    const bool dragged = fDragging;
    const int from = fDragTab, target = DropTarget();
    fDragging = false;
    fDragTab = -1;
    // The table's delegate hears of the new order or the autosize, and may
    // close what holds the table.
    const PF_DeletionWatch self(this);
    if (dragged) {
        MoveTab(from, target);
        if (self.Gone())
            return;
        Redraw();  // the tab leaves its dragged place
    }
    bool doubleClick = false;
    if (details)
        details->Get("doubleclick", &doubleClick);
    if (resized >= 0 && doubleClick) {
        WillChangeValueForKey(AutosizeColumnKey.Buffer());
        fAutosizeColumn = resized;
        DidChangeValueForKey(AutosizeColumnKey.Buffer());
        if (self.Gone())
            return;
    }
    PF_View::OnMouseUp(where, button, modifiers, details);
}

void PF_ColumnHeaderBar::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    if (!fColumns.empty() && fColumns.front()->fTable)
        fColumns.front()->fTable->OnKeyDown(key, modifiers, plainKey);
}

void PF_ColumnHeaderBar::OnKeyUp(int key, unsigned int modifiers, int plainKey)
{
    if (!fColumns.empty() && fColumns.front()->fTable)
        fColumns.front()->fTable->OnKeyUp(key, modifiers, plainKey);
}

// --- Drawing ---

void PF_ColumnHeaderBar::InitBackground()
{
    fTabColor1 = fTabColor2 = PF_ColorOps::WidgetFill;
    fOutlineColor = PF_ColorOps::WidgetOutline;
    fTrailing = PF_Rect(0, 0, Width() - 1, 0);
    PF_Graphics* graphics = ViewGraphics();
    if (!graphics)
        return;
    // As on any tab bar, the tabs are drawn on a cleared bar: a dragged tab
    // leaves nothing behind.
    graphics->SetColor(PF_ColorOps::WindowBackground);
    graphics->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    // A dragged tab is drawn last, over the neighbours that make way for it.
    const int dragged = fDragging ? fDragTab : -1;
    for (int n = 0; n < CountTabs(); ++n) {
        const int i = n == CountTabs() - 1 && dragged >= 0 ? dragged : (dragged >= 0 && n >= dragged ? n + 1 : n);
        const int left = DrawnTabLeft(i);
        DrawTab(PF_Rect(left, 0, left + fColumns[static_cast<size_t>(i)]->fWidth, fTabHeight), graphics, i,
                i == fActiveTab);
        graphics = ViewGraphics();  // a header view drew in between
        if (!graphics)
            return;
    }
    DrawBottomTabLine(graphics);
}

void PF_ColumnHeaderBar::DrawTab(PF_Rect rect, PF_Graphics* graphics, int index, bool active)
{
    rect.left -= fScrollOffset;
    rect.right -= fScrollOffset;
    const int visible = fKeepWidths ? Width() : Width() - fRightInset;
    if (rect.left >= visible) {
        fTrailing.left = -1;
        return;
    }
    fTrailing.top = rect.top;
    fTrailing.bottom = rect.bottom;
    fTrailing.left = std::max(fTrailing.left, rect.right + 1);
    const bool swapped = IsPressedUnderPointer(index, rect) || (fHighlightActiveTab && active);
    graphics->RoundedGradientFill(rect, 0, true, swapped ? fTabColor2 : fTabColor1, swapped ? fTabColor1 : fTabColor2);
    const PF_Rect outline(rect.left, rect.top, rect.right, rect.bottom + 1);
    graphics->SetColor(fOutlineColor);
    graphics->DrawLine(float(outline.left), float(outline.top), float(outline.right), float(outline.top));
    graphics->DrawLine(float(outline.left), float(outline.bottom), float(outline.right), float(outline.bottom));
    graphics->DrawLine(float(outline.left), float(outline.top), float(outline.left), float(outline.bottom));
    graphics->DrawLine(float(outline.right), float(outline.top), float(outline.right), float(outline.bottom));
    if (outline.left < 0)
        graphics->DrawLine(0, float(outline.top), 0, float(outline.bottom));
    if (outline.right > Width())
        graphics->DrawLine(float(Width()), float(outline.top), float(Width()), float(outline.bottom));
    PF_TableColumn* column = ColumnAt(index);
    if (active && Sortable(column))
        DrawSortArrow(graphics, rect, column->fSortDescriptor.fAscending);
    DrawHeaderView(graphics, index, rect);
}

// The pressed tab looks pressed only while the pointer stays over it, so that
// a press dragged off the header no longer shows as a click to come.
bool PF_ColumnHeaderBar::IsPressedUnderPointer(int index, const PF_Rect& rect) const
{
    PF_Layer* layer = Layer();
    if (index != fPressedTab || !layer || !layer->Window())
        return false;
    const PF_Point pointer = layer->Window()->LastMousePoint();
    PF_Rect inBar(pointer.x, pointer.y, pointer.x, pointer.y);
    WndToView(inBar);
    return rect.Contains(PF_Point(inBar.left, inBar.top));
}

void PF_ColumnHeaderBar::DrawSortArrow(PF_Graphics* graphics, const PF_Rect& rect, bool ascending)
{
    const int h = rect.bottom - rect.top;
    const float x0 = float(rect.right - 11), x1 = float(rect.right - 4);
    const float y0 = float(rect.top + (h - 5) / 2), y1 = y0 + 6;
    graphics->SetSmoothing(true);
    auto polyline = [graphics](float ax, float ay, float bx, float by, float cx, float cy) {
        graphics->DrawLine(ax, ay, bx, by);
        graphics->DrawLine(bx, by, cx, cy);
    };
    graphics->SetColor(PF_ColorOps::WidgetMark);
    if (ascending) {
        polyline(x0, y1 - 1, x0 + 3, y0 + 1, x1 - 1, y1 - 1);
        polyline(x0 + 1, y1 - 1, x0 + 3, y0 + 2, x1 - 2, y1 - 1);
        graphics->SetColor(PF_ColorOps::WidgetFill);
        graphics->DrawLine(x0, y0 + 3, x0 + 2, y0 + 1);
        graphics->DrawLine(x0 + 3, y0 + 1, x1 - 1, y0 + 3);
    } else {
        polyline(x0, y0 + 2, x0 + 3, y1, x1 - 1, y0 + 2);
        polyline(x0 + 1, y0 + 2, x0 + 3, y1 - 1, x1 - 2, y0 + 2);
        graphics->SetColor(PF_ColorOps::WidgetFill);
        graphics->DrawLine(x0, y1 - 2, x0 + 2, y1);
        graphics->DrawLine(x0 + 3, y1, x1 - 1, y1 - 2);
    }
    graphics->SetSmoothing(false);
}

void PF_ColumnHeaderBar::DrawHeaderView(PF_Graphics*, int index, const PF_Rect& rect)
{
    PF_View* container = fHeaderContainers[static_cast<size_t>(index)];
    PF_TableColumn* column = ColumnAt(index);
    if (!container || !column->fHeaderView)
        return;
    PF_View* header = column->fHeaderView;
    const bool sortArrow = index == fActiveTab && Sortable(column);
    const PF_Rect room(rect.left + column->fHeaderInsetX, rect.top + column->fHeaderInsetY,
                       (sortArrow ? rect.right - 13 : rect.right) - column->fHeaderInsetX,
                       rect.bottom - column->fHeaderInsetY);
    if (room.right < room.left || room.bottom < room.top)
        return;
    const int roomWidth = room.right - room.left + 1, roomHeight = room.bottom - room.top + 1;
    const unsigned int follow = header->FollowFlags();
    int w = header->Width(), h = header->Height();
    if (follow & (FOLLOW_LEFT | FOLLOW_RIGHT))
        w = roomWidth;
    if (follow & (FOLLOW_TOP | FOLLOW_BOTTOM))
        h = roomHeight;
    int x = room.left, y = room.top;
    const int align = column->fHeaderAlignment;
    if (align & (2 | 8)) {
        if ((align & 3) == 3 && roomWidth - w >= 2)
            x += (roomWidth - w) / 2;
        else if ((align & 3) == 2)
            x = room.right - w + 1;
        if ((align & 12) == 12)
            y += (roomHeight - h) / 2;
        else if ((align & 12) == 8)
            y = room.bottom - h + 1;
    }
    header->SetShape(w, h);
    container->MoveTo(x, y);
    container->SetShape(room.right - x + 1, room.bottom - y + 1);
    container->InitBackground();
    container->MoveTo(kParked.x, kParked.y);
}

void PF_ColumnHeaderBar::DrawBottomTabLine(PF_Graphics* graphics)
{
    if (fTrailing.left <= 0)
        return;
    const PF_Rect r(fTrailing.left, fTrailing.top, fTrailing.right + 1, fTrailing.bottom);
    graphics->RoundedGradientFill(r, 0, true, fTabColor1, fTabColor2);
    graphics->SetColor(fOutlineColor);
    graphics->DrawLine(float(r.left), float(r.top), float(r.right), float(r.top));
    graphics->DrawLine(float(r.left), float(r.bottom + 1), float(r.right), float(r.bottom + 1));
    graphics->DrawLine(float(r.left), float(r.top), float(r.left), float(r.bottom + 1));
    graphics->DrawLine(float(r.right), float(r.top), float(r.right), float(r.bottom + 1));
}
