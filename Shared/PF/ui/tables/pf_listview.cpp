/*
 * Keeps the owned entries in one vector, the subset passing the filter in a second, and shows that
 * subset through a layout view that is thrown away and built anew. The selection is an ascending
 * vector of positions in the shown subset, mirrored by a flag in each entry, so code that
 * renumbers the shown entries has to bring the positions along. Mouse and key handlers find a
 * position, change the selection through SelectEntry and then send the list's message. Frames used
 * for hit testing and scrolling come from the last layout, so UpdateLayout or DoLayout must follow
 * a change first.
 */
#include "pf_listview.h"

#include "pf_deletionwatch.h"
#include "pf_keys.h"
#include "pf_layoutview.h"
#include "pf_listentry.h"
#include "pf_message.h"
#include "pf_scrollbar.h"
#include "pf_textlist.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

PF_ListView::PF_ListView(int message, int width, int height, unsigned int followFlags, unsigned int option, unsigned int)
    : PF_ScrollingView(width, height, followFlags, option), fMessage(message)
{
    fAcceptsFocus = true;
}

PF_ListView::~PF_ListView()
{
    // The layout view is not deleted here, so the entries leave it first; otherwise it would be
    // left with children already destroyed. Entries the filter hides have no place in it but are
    // deleted below all the same.
    if (fLayoutView) {
        while (!fLayoutView->Children().empty())
            fLayoutView->RemoveChild(fLayoutView->Children().back());
    }
    for (PF_ListEntry* entry : fEntries)
        delete entry;
}

const char* PF_ListView::ClassName() const { return "PF_ListView"; }

bool PF_ListView::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "PF_ListView") == 0) || PF_ScrollingView::IsSubClassOf(name);
}

void PF_ListView::HandleMessage(PF_Message* message)
{
    PF_ScrollingView::HandleMessage(message);
}

// --- Entries ---

int PF_ListView::PositionOf(const PF_ListEntry* entry) const
{
    // Gives -1 for an entry the filter hides, which callers take as "not on show".
    const auto found = std::find(fShownEntries.begin(), fShownEntries.end(), entry);
    return found == fShownEntries.end() ? -1 : static_cast<int>(found - fShownEntries.begin());
}

// Selected positions outlive a new filtering by the owner (UpdateFilteredList
// leaves the selection alone), so they may lie past the shown entries.
PF_ListEntry* PF_ListView::ShownAt(int position) const
{
    return position >= 0 && position < static_cast<int>(fShownEntries.size())
               ? fShownEntries[static_cast<size_t>(position)]
               : nullptr;
}

// Sets the flag and adds the position without a message or a redraw.
void PF_ListView::SelectQuietly(int position)
{
    PF_ListEntry* entry = fShownEntries[static_cast<size_t>(position)];
    fSelection.insert(std::upper_bound(fSelection.begin(), fSelection.end(), position), position);
    entry->fSelected = true;
    EntrySelectionChanged(entry, true);
}

// Lays nothing out: the entry appears with the next UpdateLayout, so an owner can add many entries
// and lay them out once.
void PF_ListView::AddEntry(PF_ListEntry* entry, bool)
{
    if (!entry)
        return;
    fEntries.push_back(entry);
    // The last entry is shown last: filtering every entry again for each one
    // added made filling a long list take the square of its length.
    int position = -1;
    if (PassesFilter(entry)) {
        fShownEntries.push_back(entry);
        position = static_cast<int>(fShownEntries.size()) - 1;
    }
    // When the selection may not be empty, the first selectable entry to be shown becomes
    // selected. The owner gets no message for it.
    if (fSelectionEnabled && !fEmptySelectionAllowed && entry->fSelectable && fSelection.empty() && position >= 0)
        SelectQuietly(position);
}

void PF_ListView::InsertEntry(PF_ListEntry* entry, int index, bool)
{
    // The index counts all entries, hidden ones included, unlike the shown positions used
    // elsewhere. An index outside the list appends.
    if (!entry)
        return;
    if (index < 0 || index >= CountEntries())
        fEntries.push_back(entry);
    else
        fEntries.insert(fEntries.begin() + index, entry);
    UpdateFilteredList();
    const int position = PositionOf(entry);
    // Selected entries at or after the new one have moved down by one: with {2, 5} selected and
    // the new entry shown at 3, the selection becomes {2, 6}. A hidden newcomer moves nothing.
    if (position >= 0) {
        for (int& selected : fSelection) {
            if (selected >= position)
                ++selected;
        }
    }
    if (fSelectionEnabled && !fEmptySelectionAllowed && entry->fSelectable && fSelection.empty() && position >= 0)
        SelectQuietly(position);
    UpdateLayout();
}

void PF_ListView::RemoveEntry(int position, bool relayout)
{
    if (position < 0 || position >= static_cast<int>(fShownEntries.size()))
        return;
    PF_ListEntry* entry = fShownEntries[static_cast<size_t>(position)];
    fEntries.erase(std::find(fEntries.begin(), fEntries.end(), entry));
    fShownEntries.erase(fShownEntries.begin() + position);
    // The removed position has to go before the later ones are renumbered. Removing 3 from {1, 3,
    // 4} leaves {1, 4}, then {1, 3}; in the other order the old 4 would become 3 and be erased
    // too.
    fSelection.erase(std::remove(fSelection.begin(), fSelection.end(), position), fSelection.end());
    for (int& selected : fSelection) {
        if (selected > position)
            --selected;
    }
    // An entry added since the last layout has no place in the layout view yet, hence the check of
    // its parent. It must leave the view before it is deleted.
    if (fLayoutView && entry->Parent() == fLayoutView)
        fLayoutView->RemoveChild(entry);
    delete entry;
    const int shown = static_cast<int>(fShownEntries.size());
    // The entry that moved into the gap takes over the selection if it is selectable. If the last
    // one was removed, the search goes upwards: with five shown and position 4 removed, it tries
    // 3, then 2, and so on.
    if (fSelectionEnabled && !fEmptySelectionAllowed && fSelection.empty() && shown > 0) {
        if (position < shown) {
            if (fShownEntries[static_cast<size_t>(position)]->fSelectable)
                SelectQuietly(position);
        } else {
            for (int p = shown - 1; p >= 0; --p) {
                if (fShownEntries[static_cast<size_t>(p)]->fSelectable) {
                    SelectQuietly(p);
                    break;
                }
            }
        }
    }
    if (relayout)
        UpdateLayout();
}

void PF_ListView::MoveEntry(int from, int to, bool)
{
    if (from < 0 || from >= static_cast<int>(fShownEntries.size()))
        return;
    PF_ListEntry* moving = fShownEntries[static_cast<size_t>(from)];
    const auto source = std::find(fEntries.begin(), fEntries.end(), moving);
    // Both positions count shown entries, but the move happens among all of them, so the target is
    // looked up before the erase. With A B C D and a move from 0 to 2, the target is 2; erasing A
    // leaves B C D, and inserting at 2 gives B C A D. A target position that is not shown means
    // the end.
    int target = CountEntries() - 1;
    if (to >= 0 && to < static_cast<int>(fShownEntries.size()))
        target = static_cast<int>(std::find(fEntries.begin(), fEntries.end(), fShownEntries[static_cast<size_t>(to)]) -
                                  fEntries.begin());
    fEntries.erase(source);
    fEntries.insert(fEntries.begin() + std::min(target, CountEntries()), moving);
    UpdateFilteredList();
}

void PF_ListView::SwapEntries(int a, int b)
{
    const int shown = static_cast<int>(fShownEntries.size());
    if (a == b || a < 0 || b < 0 || a >= shown || b >= shown)
        return;
    PF_ListEntry* first = fShownEntries[static_cast<size_t>(a)];
    PF_ListEntry* second = fShownEntries[static_cast<size_t>(b)];
    // Both vectors are swapped alike, so a later filtering, which rebuilds the shown entries from
    // all entries, keeps the new order. Hidden entries between the two stay where they are.
    std::swap(fShownEntries[static_cast<size_t>(a)], fShownEntries[static_cast<size_t>(b)]);
    std::iter_swap(std::find(fEntries.begin(), fEntries.end(), first), std::find(fEntries.begin(), fEntries.end(), second));
    UpdateLayout();
}

PF_ListEntry* PF_ListView::EntryWithID(const char* id) const
{
    if (!id || !*id)
        return nullptr;
    // Searches the shown entries, so an entry hidden by the filter is not found.
    for (PF_ListEntry* entry : fShownEntries) {
        if (entry->fID == id)
            return entry;
    }
    return nullptr;
}

// --- Filter and layout ---

void PF_ListView::UpdateFilteredList()
{
    fShownEntries.clear();
    for (PF_ListEntry* entry : fEntries)
        if (PassesFilter(entry))
            fShownEntries.push_back(entry);
}

bool PF_ListView::PassesFilter(const PF_ListEntry* entry) const
{
    if (fFilterString.IsEmpty() || entry->fFilterText.IsEmpty())
        return true;
    // Names come in the user's language: case is ignored in every script.
    return entry->fFilterText.Contains_Unicode(fFilterString.Buffer(), true);
}

void PF_ListView::SetFilterString(const char* text)
{
    // Entries are remembered instead of positions because the new filter renumbers them: with A B
    // C D shown and C selected at 2, a filter hiding A puts C at 1. The old selection is cleared
    // before the shown entries change, while its positions still lead to the right ones.
    std::vector<PF_ListEntry*> remembered;
    for (int position : fSelection)
        if (PF_ListEntry* entry = ShownAt(position))
            remembered.push_back(entry);
    if (!fSelection.empty())
        ClearSelection();
    // An entry whose position went stale keeps its flag past ClearSelection.
    for (PF_ListEntry* entry : fEntries) {
        if (entry->fSelected && std::find(remembered.begin(), remembered.end(), entry) == remembered.end()) {
            entry->fSelected = false;
            EntrySelectionChanged(entry, false);
        }
    }
    fFilterString = text ? text : "";
    UpdateFilteredList();
    int target = -1;
    for (PF_ListEntry* entry : remembered) {
        const int position = PositionOf(entry);
        if (position < 0)
            continue;
        SelectEntry(position, true, false);
        if (target < 0)
            target = position;
    }
    // The layout comes before the scrolling, which reads the entries' frames. If no selected entry
    // passed the new filter, the list scrolls to its first entry.
    DoLayout();
    if (!fShownEntries.empty())
        ScrollItemIntoView(std::max(target, 0), false);
}

void PF_ListView::SetBar(PF_ScrollBar* bar, int value, int message)
{
    if (!bar)
        return;
    bar->SetValue(value, true, true);
    DeliverInternalCode(message);  // to the list itself, not to its message target
}

// Must run after the shown entries change for the screen to follow. The entries survive it, but
// the layout view is replaced, so a pointer to the old one must not be kept across the call.
void PF_ListView::UpdateLayout()
{
    int h = 0, v = 0;
    if (fLayoutView) {
        h = fHScrollBar ? fHScrollBar->Value() : 0;
        v = fVScrollBar ? fVScrollBar->Value() : 0;
        SetBar(fVScrollBar, 0, kVerticalMessage);
        // The entries are taken out before the old view is deleted because they go into the new
        // one. fScrolledView is cleared as well, so it does not point at a deleted view in
        // between.
        while (!fLayoutView->Children().empty())
            fLayoutView->RemoveChild(fLayoutView->Children().back());
        fClipView->RemoveChild(fLayoutView);
        fScrolledView = nullptr;
        delete fLayoutView;
        fLayoutView = nullptr;
    }
    fLayoutView = new PF_LayoutView(fDirection, 0, PF_Point(0, 0), FOLLOW_LEFT | FOLLOW_TOP);
    for (PF_ListEntry* entry : fShownEntries)
        fLayoutView->AddChildWithOptions(entry, 0, 0);
    fDrawsBackground = false;
    fScrolledView = fLayoutView;
    fClipView->AddChild(fLayoutView);
    fLayoutView->DoLayout();
    // Owners refill the list and lay it out here: the bars take the new
    // entries' extent before their values come back, or entries past the old
    // extent could never be scrolled to.
    UpdateScrollbars();
    SetBar(fHScrollBar, h, kHorizontalMessage);
    SetBar(fVScrollBar, v, kVerticalMessage);
    RedrawList();
}

void PF_ListView::DoLayout()
{
    UpdateLayout();
    if (fScrolledView)
        fScrolledView->DoLayout();
    UpdateScrollbars();
}

void PF_ListView::RedrawList()
{
    InitBackground();
    RedrawWidget();
}

void PF_ListView::ScrollItemIntoView(int position, bool alignStart)
{
    if (position < 0 || position >= static_cast<int>(fShownEntries.size()))
        return;
    const bool column = fDirection != 0;
    PF_ScrollBar* bar = column ? fVScrollBar : fHScrollBar;
    if (!bar)
        return;
    // Start and end are measured from the visible edge. In a column 120 high with bars 15 thick,
    // the window ends at 104; an entry at 200 to 239 with the bar at 100 runs from 100 to 139. The
    // bar moves by 35, just enough to show its end, or by 100 with alignStart, which puts the
    // entry at the top.
    const PF_Rect f = fShownEntries[static_cast<size_t>(position)]->Frame();
    const int start = (column ? f.top : f.left) - bar->Value();
    const int end = (column ? f.bottom : f.right) - bar->Value();
    const int windowEnd = column ? Height() - 1 - BarThickness() : Width() - 1;
    int delta = 0;
    if (start < 0)
        delta = start;
    else if (end > windowEnd)
        delta = alignStart ? start : end - windowEnd;
    if (delta != 0)
        SetBar(bar, bar->Value() + delta, column ? kVerticalMessage : kHorizontalMessage);
}

// --- Selection ---

void PF_ListView::EntrySelectionChanged(PF_ListEntry*, bool) {}

void PF_ListView::SelectEntry(int position, bool select, bool redraw)
{
    const bool valid = position >= 0 && position < static_cast<int>(fShownEntries.size()) && fSelectionEnabled &&
                       fShownEntries[static_cast<size_t>(position)]->fSelectable;
    if (valid && select) {
        // With single selection the old entry is dropped first, even when it is the one being
        // selected again; EntrySelectionChanged then hears false and true for it.
        if (!fMultipleSelection && !fSelection.empty()) {
            for (int selected : fSelection) {
                if (PF_ListEntry* entry = ShownAt(selected)) {
                    entry->fSelected = false;
                    EntrySelectionChanged(entry, false);
                }
            }
            fSelection.clear();
        }
        if (!std::binary_search(fSelection.begin(), fSelection.end(), position))
            fSelection.insert(std::upper_bound(fSelection.begin(), fSelection.end(), position), position);
        fShownEntries[static_cast<size_t>(position)]->fSelected = true;
        EntrySelectionChanged(fShownEntries[static_cast<size_t>(position)], true);
    } else if (valid && !(fSelection.size() == 1 && !fEmptySelectionAllowed)) {
        fSelection.erase(std::remove(fSelection.begin(), fSelection.end(), position), fSelection.end());
        fShownEntries[static_cast<size_t>(position)]->fSelected = false;
        EntrySelectionChanged(fShownEntries[static_cast<size_t>(position)], false);
    }
    if (redraw)
        RedrawList();
}

void PF_ListView::SelectEntry(PF_ListEntry* entry, bool, bool)
{
    // Acts like a click without modifiers: a selectable entry replaces the whole selection. A
    // hidden entry has no position, and nothing changes.
    const int position = PositionOf(entry);
    if (position >= 0)
        UpdateSelection(position, 0);
}

void PF_ListView::SelectOnlyEntry(int position)
{
    ClearSelection();
    SelectEntry(position, true, true);
}

void PF_ListView::SelectEntries(int first, int count, bool select, bool redraw)
{
    // Only shown positions can change: a range reaching past either end (or
    // the end of the int range) is cut to them.
    const int64_t shown = static_cast<int64_t>(fShownEntries.size());
    const int64_t from = std::max<int64_t>(first, 0);
    // With four entries shown, a first of -2 and a count of 5 give 0 up to but not including 3. A
    // negative count selects nothing.
    const int64_t to = std::min<int64_t>(int64_t {first} + std::max(count, 0), shown);
    for (int64_t p = from; p < to; ++p)
        SelectEntry(static_cast<int>(p), select, false);
    if (redraw)
        RedrawList();
}

// Empties the selection even where that is not allowed, so such callers select something
// afterwards. It neither redraws nor sends the message.
void PF_ListView::ClearSelection()
{
    for (int position : fSelection) {
        if (PF_ListEntry* entry = ShownAt(position)) {
            entry->fSelected = false;
            EntrySelectionChanged(entry, false);
        }
    }
    fSelection.clear();
}

void PF_ListView::UpdateSelection(int position, unsigned int modifiers)
{
    // Modifiers count only with multiple selection and something already selected; otherwise this
    // is a plain click. If both are held, Command wins over Shift.
    const bool withModifier =
        fMultipleSelection && (modifiers & (PF_Modifier::Shift | PF_Modifier::Command)) && !fSelection.empty();
    if (withModifier && (modifiers & PF_Modifier::Command)) {
        const bool selected = std::binary_search(fSelection.begin(), fSelection.end(), position);
        SelectEntry(position, !selected, true);
        return;
    }
    if (withModifier) {
        SelectRange(AnchorFor(position), position);
        return;
    }
    ClearSelection();
    SelectEntry(position, true, true);
}

// The end of the selection a Shift click keeps: the top when it lies above
// the clicked entry, the bottom otherwise.
int PF_ListView::AnchorFor(int position) const
{
    // The selection must not be empty. With {2, 5} selected, a click at 7 keeps 2, one at 1 keeps
    // 5, and one at 3 keeps 2.
    return fSelection.front() < position ? fSelection.front() : fSelection.back();
}

void PF_ListView::SelectRange(int anchor, int position)
{
    // A position past either end reaches as far as the shown entries go.
    const int low = std::max(std::min(anchor, position), 0);
    const int high = std::min(std::max(anchor, position), static_cast<int>(fShownEntries.size()) - 1);
    ClearSelection();
    SelectEntries(low, high - low + 1, true, true);
}

// --- Mouse and keys ---

int PF_ListView::EntryAt(PF_Point where) const
{
    if (!fLayoutView)
        return -1;
    const int h = fHScrollBar ? fHScrollBar->Value() : 0;
    const int v = fVScrollBar ? fVScrollBar->Value() : 0;
    const PF_Rect clip = fClipView->Frame();
    // The point comes in the list's coordinates and the frames are in the layout view's: with the
    // clip view's top at 1 and the bar at 100, a y of 21 becomes 120.
    const PF_Point inLayout(where.x - clip.left + h, where.y - clip.top + v);
    const auto& children = fLayoutView->Children();
    for (size_t i = 0; i < children.size(); ++i) {
        // An entry filtered out since the last layout is still a child here, but PositionOf gives
        // -1 for it, so it cannot be clicked.
        if (children[i]->Frame().Contains(inLayout))
            return PositionOf(static_cast<PF_ListEntry*>(children[i]));
    }
    return -1;
}

void PF_ListView::_OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    // The owner's handler of the list's message may close what holds the list.
    const PF_DeletionWatch self(this);
    // Entries show only inside the clip view, which sits inset in the list.
    if (fLayoutView && fClipView->Frame().Contains(where)) {
        // A press ends the run of Shift and arrow keys, so the next such key extends the selection
        // instead of shrinking it.
        fKeyDirection = 0;
        fMouseTracking = true;
        const int position = EntryAt(where);
        fTrackedPosition = position;
        // A Shift drag stretches the range from the end this press keeps.
        const bool extends = fMultipleSelection && (modifiers & PF_Modifier::Shift) && !fSelection.empty();
        // Taken before UpdateSelection changes the selection it is read from.
        fDragAnchor = extends && position >= 0 ? AnchorFor(position) : position;
        if (position >= 0 && fShownEntries[static_cast<size_t>(position)]->fSelectable) {
            UpdateSelection(position, modifiers);
            bool doubleClick = false;
            if (details)
                details->Get("doubleclick", &doubleClick);
            PF_TextList::SendListMessage(this, fMessage, doubleClick);
            if (self.Gone())
                return;
        } else if (!(modifiers & PF_Modifier::Shift)) {
            // A press on empty space or on an unselectable entry clears the selection where
            // allowed; otherwise several selected entries shrink to the bottom one, and a single
            // one stays. No message is sent.
            if (fEmptySelectionAllowed) {
                ClearSelection();
                RedrawList();
            } else if (fMultipleSelection && fSelection.size() >= 2) {
                const int bottom = fSelection.back();
                ClearSelection();
                SelectEntry(bottom, true, true);
            }
        }
    }
    PF_ScrollingView::_OnMouseDown(where, button, modifiers, details);
}

void PF_ListView::_OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    if (fMouseTracking) {
        const int position = EntryAt(where);
        // Command toggles: an entry the drag is still over was toggled already.
        const bool toggledAlready = (modifiers & PF_Modifier::Command) && position == fTrackedPosition;
        // Stored even when the pointer is over no entry, so leaving an entry and coming back
        // toggles it again.
        fTrackedPosition = position;
        if (position >= 0 && fShownEntries[static_cast<size_t>(position)]->fSelectable && !toggledAlready) {
            const PF_DeletionWatch self(this);
            const bool stretches = fMultipleSelection && fDragAnchor >= 0 &&
                                   (modifiers & (PF_Modifier::Shift | PF_Modifier::Command)) == PF_Modifier::Shift;
            // The range is rebuilt from the fixed anchor, so it can shrink and change sides. With
            // anchor 2, dragging to 4 selects 2 to 4 and then to 1 selects 1 to 2; an anchor taken
            // anew from the selection would be 4 and give 1 to 4.
            if (stretches)
                SelectRange(fDragAnchor, position);
            else
                UpdateSelection(position, modifiers);
            SendMessage(fMessage);
            if (self.Gone())
                return;
        }
    }
    PF_ScrollingView::_OnMouseMove(where, modifiers, details);
}

void PF_ListView::_OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    fMouseTracking = false;
    PF_ScrollingView::_OnMouseUp(where, button, modifiers, details);
}

void PF_ListView::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    if (key != PF_Key::Down && key != PF_Key::Up) {
        PF_ScrollingView::OnKeyDown(key, modifiers, plainKey);
        return;
    }
    // Without a selection there is no entry to move from. Otherwise Down starts at the bottom
    // selected entry and Up at the top one, skipping entries that cannot be selected.
    if (fSelection.empty())
        return;
    const bool down = key == PF_Key::Down;
    const int from = down ? fSelection.back() : fSelection.front();
    int next = -1;
    for (int p = from + (down ? 1 : -1); p >= 0 && p < static_cast<int>(fShownEntries.size()); p += down ? 1 : -1) {
        if (fShownEntries[static_cast<size_t>(p)]->fSelectable) {
            next = p;
            break;
        }
    }
    const int shrinkDirection = down ? 1 : -1;
    if ((modifiers & PF_Modifier::Shift) && fMultipleSelection) {
        // fKeyDirection holds the direction that undoes the last extension. From {3}, Shift-Down
        // gives {3, 4} and stores -1; Shift-Up then matches and drops 4. Another Shift-Up finds a
        // single entry left, so it extends to {2, 3} and stores 1.
        if (fKeyDirection == shrinkDirection && fSelection.size() >= 2) {
            const int dropped = down ? fSelection.front() : fSelection.back();
            ScrollItemIntoView(dropped, false);
            SelectEntry(dropped, false, true);
            SendMessage(fMessage);
            return;
        }
        if (next < 0)
            return;
        ScrollItemIntoView(next, false);
        SelectEntry(next, true, true);
        fKeyDirection = -shrinkDirection;
        SendMessage(fMessage);
        return;
    }
    if (next < 0)
        return;
    ScrollItemIntoView(next, false);
    UpdateSelection(next, 0);
    fKeyDirection = -shrinkDirection;
    // Sent last here, as in the branches above: the owner's handler may close what holds the list,
    // so no member may be touched after it.
    SendMessage(fMessage);
}
