/*
 * Serves a PF_Table from a tree held in memory and drives it through a window, so that a test can
 * compare what the table asked and announced with what was done to it. One object answers as both
 * data source and delegate: the names of the nodes choose many of its answers, its fields choose
 * others, and its log and hook show a test the calls as they come. A test fills the tree, opens
 * the table on it, then clicks through the window or hands keys straight to the table. Tear-down
 * frees the window, and the table with it, while the source it was given is still alive.
 */
#pragma once
// A table in a headless window on the harness: a tree of named nodes served by
// a data source and delegate that log what the table tells them, text cells
// (or check boxes) in their columns, and input through the window as the
// event bridge delivers it.
#include "pf_controls_fixture.h"
#include "pf_dragiteminfo.h"
#include "pf_menu.h"
#include "pf_sortdescriptor.h"
#include "pf_table.h"
#include "pf_tablecolumn.h"
#include "pf_tabledatasource.h"
#include "pf_tableitem.h"
#include "pf_tableuidelegate.h"
#include "pf_textcontrol.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TableNode : public PF_Object {
public:
    // fText is built from fName and not from the parameter, which has been moved from by then.
    // This relies on fName being declared first, as members are initialised in declaration order.
    explicit TableNode(std::string name) : fName(std::move(name)), fText(fName.c_str()) {}
    // The returned pointer stays good as more children are added: a growing vector moves the
    // unique_ptrs, not the nodes they hold.
    TableNode* Add(const std::string& name)
    {
        fChildren.push_back(std::make_unique<TableNode>(name));
        return fChildren.back().get();
    }
    std::string fName;
    PF_String fText;  // the cell value
    std::vector<std::unique_ptr<TableNode>> fChildren;
};

// A null item stands for the hidden root. Rows pick their behaviour by name, and parts combine: a
// row named "tall locked" asks for fTallHeight and refuses selection.
class TableSource : public PF_TableDataSource, public PF_TableUIDelegate {
public:
    int NumChildrenOfItem(PF_Table*, PF_Object* item) override { return static_cast<int>(Of(item)->fChildren.size()); }
    PF_Object* ChildOfItem(PF_Table*, int index, PF_Object* item) override
    {
        TableNode* node = Of(item);
        // An index outside the children, on either side, gives nullptr instead of reading past the
        // vector.
        return index >= 0 && index < static_cast<int>(node->fChildren.size())
                   ? node->fChildren[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    // The columns share one text per node. The pointer leads into the node itself, so it is good
    // for as long as the node lives.
    PF_Object* ObjectValueForColumnItem(PF_Table*, PF_TableColumn*, PF_Object* item) override { return &Of(item)->fText; }
    bool IsItemExpandable(PF_Table*, PF_Object* item) override { return !Of(item)->fChildren.empty(); }
    void SetObjectValueForColumnItem(PF_Table*, PF_TableColumn* column, PF_Object* item, PF_Object* value) override
    {
        // A null value, or one that is no PF_Message, logs an empty text after the row's name. A
        // message holding "1" for row a in column c0 logs "set c0 a 1". The node's own text stays
        // as it was.
        auto* message = dynamic_cast<PF_Message*>(value);
        fLog.push_back("set " + std::string(column->fIdentifier.Buffer()) + " " + Of(item)->fName + " " +
                       (message ? message->GetString("WidgetValue").Buffer() : ""));
        Inside("set", item);
    }
    // A first letter k refuses deletion, as in "keep". An empty name reads its terminator here and
    // counts as deletable.
    bool IsItemDeletable(PF_Table*, PF_Object* item) override { return Of(item)->fName[0] != 'k'; }
    void DeleteItem(PF_Table*, PF_Object* item) override
    {
        fLog.push_back("delete " + Of(item)->fName);
        // The node is still in the tree at this point; a test that wants it gone takes it out in
        // the hook. The log entry comes first because it needs the name.
        Inside("delete", item);
    }
    void DidClickTable(PF_Table*, PF_Point, int, int) override { Inside("click", nullptr); }
    bool WantsBeginDrag(PF_Table*, unsigned int, PF_Point, int, PF_Object*) override
    {
        Inside("wants", nullptr);
        // Read after the hook has run, so a hook can still change the answer.
        return fDrags;
    }
    // Begins a drag only when given a payload to hand out.
    bool BeginDrag(PF_Table*, PF_Point, unsigned int, std::vector<PF_Object*>&, PF_DragData** data) override
    {
        *data = fPayload;
        Inside("begin", nullptr);
        return fPayload != nullptr;
    }
    void DragMoved(PF_Table*, PF_Point, PF_DragData*) override { Inside("moved", nullptr); }
    int DragOpForItem(PF_Table*, PF_Point, unsigned int, PF_Object** parent, PF_Object** item, bool& before,
                      const PFDragItemInfo&) override
    {
        // Logs the place the table proposes and leaves it unchanged. With no parent and row a, the
        // entry reads "op - a before" or "op - a after".
        fLog.push_back("op " + Name(*parent) + " " + Name(*item) + (before ? " before" : " after"));
        Inside("op", nullptr);
        return fDropOperation;
    }
    // The answer when the drop is released; without fValidate: refused.
    int ValidateDrop(PF_Table*, PF_Point, unsigned int, PF_Object** parent, PF_Object** item, bool& before,
                     const PFDragItemInfo&) override
    {
        Inside("validate", nullptr);
        // fValidate gets the table's own out-parameters, so it can redirect the drop as well as
        // answer for it.
        return fValidate ? fValidate(parent, item, before) : 0;
    }
    bool AcceptDrop(PF_Table*, PF_Point, unsigned int, PF_Object* parent, PF_Object* item, bool before,
                    const PFDragItemInfo&) override
    {
        fLog.push_back("drop " + Name(parent) + " " + Name(item) + (before ? " before" : " after"));
        Inside("drop", nullptr);
        return true;
    }
    bool CanSelectItem(PF_Table*, PF_Point, unsigned int, PF_Object* item) override
    {
        // Matches a part of the name, so "unlocked" is refused as well.
        return Of(item)->fName.find("locked") == std::string::npos;
    }
    PF_BaseWidget* ViewTemplateForColumnItem(PF_Table*, PF_TableColumn*, PF_Object* item) override
    {
        // Rows named this way share the one widget in fSpecial, which stays owned here and is null
        // until a test sets it.
        return Of(item)->fName.find("special") != std::string::npos ? fSpecial.get() : nullptr;
    }
    bool ItemSpansColumns(PF_Table*, PF_Object* item) override
    {
        return Of(item)->fName.find("wide") != std::string::npos;
    }
    int RowHeightForItem(PF_Table*, PF_Object* item) override
    {
        return Of(item)->fName.find("tall") != std::string::npos ? fTallHeight : -1;
    }
    const char* TypeSelectStringForItemInColumn(PF_Table*, PF_TableColumn*, PF_Object* item) override
    {
        return Of(item)->fName.c_str();
    }
    // By name once a sort column is chosen; descending reverses.
    int CompareItems(PF_Table*, PF_Object* a, PF_Object* b, const std::vector<PFSortDescriptor*>& keys) override
    {
        if (keys.empty())
            return 0;
        // Decided before the direction is looked at, so opened rows lead in a descending sort too:
        // an opened "a" comes before a closed "b", although descending names alone would put b
        // first.
        if (fOpenFirst && Opened(a) != Opened(b))
            return Opened(a) ? -1 : 1;
        // The first key alone counts, and of it just the direction; its name is not looked at.
        const int order = Of(a)->fName.compare(Of(b)->fName);
        return keys.front()->fAscending ? order : -order;
    }
    void ColumnWantsAutosize(PF_Table*, PF_TableColumn* column) override
    {
        fLog.push_back("autosize " + std::string(column->fIdentifier.Buffer()));
        Inside("autosize", nullptr);
    }
    void DidResizeColumn(PF_Table*, PF_TableColumn* column) override
    {
        fLog.push_back("resized " + std::string(column->fIdentifier.Buffer()));
        Inside("resized", nullptr);
    }
    void DidReorderColumns(PF_Table*) override { Inside("reordered", nullptr); }
    PF_Menu* ContextMenuForItem(PF_Table*, PF_Object* item, PF_TableColumn*) override
    {
        fLog.push_back("menu for " + Of(item)->fName);
        return fMenu;
    }
    PF_Menu* ContextMenuForEmptySelection(PF_Table*) override
    {
        fLog.emplace_back("menu for nothing");
        return fMenu;
    }
    bool DisplaysTooltipsForCells(PF_Table*) override { return true; }
    void ToolTipForItem(PF_Table*, PF_Object* item, PF_TableColumn* column, PF_String& text) override
    {
        text = (Of(item)->fName + " in " + column->fIdentifier.Buffer()).c_str();
    }
    void SelectionMayChange(PF_Table*) override
    {
        fLog.emplace_back("may change");
        Inside("may change", nullptr);
    }
    void SelectionChanged(PF_Table*, bool doubleClick) override
    {
        // Unlike "may change", this notice is logged without running the hook.
        fLog.emplace_back(doubleClick ? "changed twice" : "changed");
    }
    void WillExpandOrCollapseItem(PF_Table*, PF_Object* item, bool) override { Inside("will expand", item); }
    void DidExpandOrCollapseItem(PF_Table*, PF_Object* item, bool expanding) override
    {
        fLog.push_back((expanding ? "expanded " : "collapsed ") + Of(item)->fName);
        // Erasing first keeps a row from being listed twice when its expansion is reported again;
        // for a collapse the erasing is all there is to do.
        std::erase(fOpened, item);
        if (expanding)
            fOpened.push_back(item);
    }
    bool Opened(PF_Object* item) const { return std::find(fOpened.begin(), fOpened.end(), item) != fOpened.end(); }

    void Inside(const char* call, PF_Object* item)
    {
        // Calling an empty std::function throws, so tests that set no hook depend on this check.
        if (fInside)
            fInside(call, item);
    }
    // The cast is unchecked: the items passed in must be TableNodes.
    TableNode* Of(PF_Object* item) { return item ? static_cast<TableNode*>(item) : &fRoot; }
    // Null becomes "-" and not "root", so the log tells a missing item from the root node.
    std::string Name(PF_Object* item) { return item ? Of(item)->fName : "-"; }

    TableNode fRoot {"root"};
    std::vector<std::string> fLog;
    bool fDrags = false;
    int fTallHeight = 40;  // what rows named "tall" ask for
    int fDropOperation = kPFDragOperationMove;
    std::unique_ptr<PF_BaseWidget> fSpecial;
    PF_DragData* fPayload = nullptr;  // not owned
    PF_Menu* fMenu = nullptr;  // not owned
    bool fOpenFirst = false;  // sorts the rows it heard were expanded first
    std::vector<PF_Object*> fOpened;
    // Runs inside the named calls, as a source that changes its rows from there would.
    std::function<void(const std::string& call, PF_Object* item)> fInside;
    std::function<int(PF_Object** parent, PF_Object** item, bool& before)> fValidate;
};

class PF_TableTest : public PF_QtApplicationTest {
protected:
    void SetUp() override
    {
        PF_QtApplicationTest::SetUp();
        fFonts = std::make_unique<PF_PinnedInterfaceFonts>();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window and its table go while the pinned fonts and the
        // application are still there. fTable is not to be used after this.
        fWindow.reset();
        fFonts.reset();
        PF_QtApplicationTest::TearDown();
    }

    // Top-level nodes with the given names; a name "a/b" adds b under a.
    void Fill(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            // For "a/b" the slash is at 1: substr(0, 1) gives the parent "a" and substr(2) the
            // child "b". The parent must come earlier in the list, or nothing is added. The first
            // slash alone splits, so the tree gets two levels at most.
            const size_t slash = name.find('/');
            if (slash == std::string::npos) {
                fSource.fRoot.Add(name);
                continue;
            }
            for (auto& top : fSource.fRoot.fChildren) {
                if (top->fName == name.substr(0, slash))
                    top->Add(name.substr(slash + 1));
            }
        }
    }

    // A table of width x height in a headless window, with text columns of the
    // given widths; drawn once.
    PF_Table* Open(int width, int height, std::vector<int> widths = {100, 100}, bool outline = true,
                   bool keepWidths = false, bool headers = false)
    {
        // A second Open frees the earlier window, so the table pointer returned before is dead
        // from here on.
        fWindow = std::make_unique<PF_Wnd>();
        auto* layer = new PF_LoggingLayer(width, height);
        fTable = new PF_Table(PF_Point(width, height), outline, keepWidths, FOLLOW_LEFT | FOLLOW_TOP);
        fTable->SetDataSource(&fSource);
        fTable->SetDelegate(&fSource);
        fTable->SetDisplaysColumnHeaders(headers);
        for (size_t i = 0; i < widths.size(); ++i) {
            auto* column = new PF_TableColumn;
            // Columns are named by position: the first is "c0" with sort key "key0", the second
            // "c1" with "key1". Log entries and tooltips use the "c" names.
            column->fIdentifier = ("c" + std::to_string(i)).c_str();
            column->fWidth = widths[i];
            column->fMinWidth = 10;
            column->fSortDescriptor = PFSortDescriptor(("key" + std::to_string(i)).c_str());
            column->fItemViewTemplate =
                new PF_TextControl(40, nullptr, 0, PF_TextControl::FIELD_TEXT, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP);
            fTable->AddColumn(column);
        }
        layer->AddChild(fTable);
        fWindow->AddLayer(layer);
        // Drawn once the table, its layer and the window are joined, so tests start from a table
        // that has been through a draw.
        fTable->Redraw();
        return fTable;
    }

    // The centre of shown row r, in window coordinates (the table sits at the origin).
    PF_Point RowPoint(int row, int x = 150) const
    {
        // A row from 20 to 40 gives y 30.
        const PF_Rect r = fTable->RectForRow(row);
        return PF_Point(x, (r.top + r.bottom) / 2);
    }
    void Click(PF_Point where, unsigned int modifiers = 0, bool doubleClick = false, int button = 1)
    {
        PF_Message details;
        // A double click is one press and release with this flag set, not two clicks.
        details.Set("doubleclick", doubleClick);
        details.Set("button", button);
        fWindow->OnMouseDown(where, button, modifiers, &details);
        fWindow->OnMouseUp(where, button, modifiers, &details);
    }
    // Goes straight to the table and not through the window, so focus plays no part. The key also
    // serves as the third argument.
    void Key(int key, unsigned int modifiers = 0) { fTable->OnKeyDown(key, modifiers, key); }
    std::vector<std::string> SelectedNames()
    {
        std::vector<std::string> names;
        for (PF_TableItem* item : fTable->Selection())
            names.push_back(fSource.Of(item->fObject)->fName);
        return names;
    }
    // Looks through two levels, as deep as Fill builds. Of two nodes with one name the first in
    // tree order wins, and a child of an earlier top node comes before a later top node.
    TableNode* Node(const std::string& name)
    {
        for (auto& top : fSource.fRoot.fChildren) {
            if (top->fName == name)
                return top.get();
            for (auto& child : top->fChildren) {
                if (child->fName == name)
                    return child.get();
            }
        }
        return nullptr;
    }

    std::unique_ptr<PF_PinnedInterfaceFonts> fFonts;
    std::unique_ptr<PF_Wnd> fWindow;
    PF_Table* fTable = nullptr;  // owned by the window's layer
    TableSource fSource;
};
