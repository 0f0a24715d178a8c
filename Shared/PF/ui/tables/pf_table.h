#pragma once
#include "pf_string.h"
#include "pf_view.h"

#include <memory>
#include <vector>

class PF_TableDataSource;
class PF_TableItem;
class PF_TableUIDelegate;
struct PFSortDescriptor;

// A tree of application objects shown as rows. The table never owns or
// inspects the objects: a data source gives the tree, a delegate decides
// filtering, order and heights. It keeps every loaded row in tree order, a
// lookup of rows by object address, and the filtered, sorted list of shown
// rows. Main thread.
class PF_Table : public PF_View {
public:
    explicit PF_Table(bool outline, unsigned int followFlags = 0);
    ~PF_Table() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    const char* Description() override;

    void SetDataSource(PF_TableDataSource* source) { fDataSource = source; }  // not owned
    void SetDelegate(PF_TableUIDelegate* delegate) { fDelegate = delegate; }  // not owned
    PF_TableDataSource* DataSource() const { return fDataSource; }
    PF_TableUIDelegate* Delegate() const { return fDelegate; }

    // --- Options ---
    void SetEagerLoading(bool on) { fEagerLoading = on; }
    void SetFilterWithoutText(bool on) { fFilterWithoutText = on; }
    void SetFilterLooksIntoCollapsedRows(bool on) { fFilterCollapsed = on; }
    void SetShowsAncestorsOfMatches(bool on) { fShowAncestors = on; }
    void SetDefaultRowHeight(int height) { fDefaultRowHeight = height; }
    void SetRowSpacing(int spacing) { fRowSpacing = spacing; }

    // --- Rows ---
    void ReloadData();
    void ReloadItem(PF_Object* object);
    void ReloadItemChildren(PF_Object* object);
    void NoteNumberOfRowsChanged(PF_Object* parent, bool unused = false);
    void RemoveItem(PF_Object* object);
    void ExpandItem(PF_Object* object, bool expand, bool recursively);
    void SetFilterString(const char* text);  // null: empty
    const PF_String& FilterString() const { return fFilter; }
    void Sort();
    void SetSortEnabled(bool enabled);
    // The sort keys, most recent first; the table owns them.
    void AddSortDescriptor(const char* key, bool ascending);
    const std::vector<PFSortDescriptor*>& SortDescriptors() const { return fSortDescriptors; }

    int RowForItem(PF_Object* object) const;  // the shown row, -1 when hidden or not loaded
    int CountRows() const { return static_cast<int>(fRows.size()); }
    int CountVisibleRows() const { return static_cast<int>(fVisible.size()); }
    PF_TableItem* RowAt(int rowIndex) const;          // in tree order; null out of range
    PF_TableItem* VisibleRowAt(int visibleIndex) const;  // null out of range
    PF_TableItem* ItemForObject(PF_Object* object) const;
    const std::vector<PF_TableItem*>& LookupList() const { return fLookup; }
    const std::vector<PF_TableItem*>& CustomHeightRows() const { return fCustomHeights; }
    int ContentHeight() const { return fContentHeight; }
    bool RowsReloaded() const { return fRowsReloaded; }
    void DetachedFromWindow() override;

    // Renumbers child indexes over rows[first, end) after rows were moved:
    // rows without an object count in `skipped`. The number of rows numbered.
    int _ResetItemIndexesLevel(int first, int end, int& skipped);

private:
    using RowBlock = std::vector<std::unique_ptr<PF_TableItem>>;
    int CollectItem(PF_Object* object, int childIndex, PF_TableItem* parent, int level, RowBlock& out);
    int CollectChildren(PF_TableItem* item, RowBlock& out);
    void InsertRows(int at, RowBlock& block);
    void SettleRows(int from, size_t lookupBefore);
    int LoadChildren(PF_TableItem* item, int insertAt);
    void AskRowState(PF_TableItem* item);
    void RebuildVisibleRows();
    int FilterLevel(int level, bool open, int first, int end, bool& shownBelow);
    bool IsFiltering() const { return !fFilter.IsEmpty() || fFilterWithoutText; }
    int HeightOf(const PF_TableItem* item) const;
    void SortVisible();
    void SortCustomHeights();
    int CompareRows(const PF_TableItem* a, const PF_TableItem* b);
    void RemoveChildrenOfItem(int rowIndex);
    void RemoveTableItemAt(int rowIndex);
    void ForgetRow(PF_TableItem* item);
    void RenumberRows(int from);
    void MergeNewChildren(PF_TableItem* parent, int parentRow);
    void DeleteAllRows();

    PF_TableDataSource* fDataSource = nullptr;  // not owned
    PF_TableUIDelegate* fDelegate = nullptr;    // not owned
    std::vector<std::unique_ptr<PF_TableItem>> fRows;  // tree pre-order; owns the rows
    std::vector<PF_TableItem*> fLookup;          // sorted by object address
    std::vector<PF_TableItem*> fVisible;         // display order
    std::vector<PF_TableItem*> fCustomHeights;   // by visible row index
    std::vector<PFSortDescriptor*> fSortDescriptors;  // owned
    int fContentHeight = 0;
    int fDefaultRowHeight = 18;
    int fRowSpacing = 0;
    bool fOutline;
    bool fEagerLoading = false;
    bool fSortEnabled = true;
    PF_String fFilter;
    bool fFilterWithoutText = false;
    bool fFilterCollapsed = false;
    bool fShowAncestors = true;
    bool fRowsReloaded = false;
};
