#pragma once
#include "pf_scrollingview.h"
#include "pf_string.h"

#include <vector>

class PF_LayoutView;
class PF_ListEntry;

// A scrolling list of entries that are whole views of varying size, stacked
// in a column (or placed in a row). Entries pass a text filter or are hidden;
// positions count the shown entries. One or several entries are selected with
// the mouse and the arrow keys, and the owner hears of it through the list's
// message (with "doubleclick" set for a double click). The list owns its
// entries. Main thread only.
class PF_ListView : public PF_ScrollingView {
public:
    PF_ListView(int message, int width, int height, unsigned int followFlags, unsigned int option, unsigned int unused = 0);
    ~PF_ListView() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    void HandleMessage(PF_Message* message) override;
    void DoLayout() override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void _OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void _OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void _OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;

    virtual void SelectEntry(int position, bool select, bool redraw);
    virtual void SelectEntry(PF_ListEntry* entry, bool select, bool redraw);
    virtual void SelectOnlyEntry(int position);
    virtual void SelectEntries(int first, int count, bool select, bool redraw);
    virtual void EntrySelectionChanged(PF_ListEntry* entry, bool selected);
    virtual void ClearSelection();
    virtual void UpdateSelection(int position, unsigned int modifiers);

    void AddEntry(PF_ListEntry* entry, bool unused = false);  // takes ownership
    void InsertEntry(PF_ListEntry* entry, int index, bool unused = false);
    void RemoveEntry(int position, bool relayout);
    void MoveEntry(int from, int to, bool unused = false);
    void SwapEntries(int a, int b);
    PF_ListEntry* EntryWithID(const char* id) const;
    void SetFilterString(const char* text);
    void UpdateFilteredList();
    void UpdateLayout();
    void ScrollItemIntoView(int position, bool alignStart);
    const std::vector<int>& Selection() const { return fSelection; }
    const std::vector<PF_ListEntry*>& ShownEntries() const { return fShownEntries; }
    int CountEntries() const { return static_cast<int>(fEntries.size()); }

    bool fMultipleSelection = false;
    bool fEmptySelectionAllowed = false;
    bool fSelectionEnabled = true;
    PF_LayoutView* fLayoutView = nullptr;  // the scrolled view, rebuilt by UpdateLayout
    unsigned int fDirection = 1;           // 1 a column, 0 a row

private:
    int EntryAt(PF_Point where) const;
    int PositionOf(const PF_ListEntry* entry) const;
    PF_ListEntry* ShownAt(int position) const;
    bool PassesFilter(const PF_ListEntry* entry) const;
    void SelectQuietly(int position);
    int AnchorFor(int position) const;
    void SelectRange(int anchor, int position);
    void RedrawList();
    void SetBar(PF_ScrollBar* bar, int value, int message);

    std::vector<PF_ListEntry*> fEntries;       // owned
    std::vector<PF_ListEntry*> fShownEntries;  // not owned
    std::vector<int> fSelection;               // shown positions, ascending
    bool fMouseTracking = false;
    int fTrackedPosition = -1;  // the entry the tracked pointer was last over
    int fDragAnchor = -1;       // the end of the selection a Shift drag stretches from
    int fKeyDirection = 0;
    int fMessage;
    PF_String fFilterString;
};
