#pragma once
#include "pf_point.h"
#include "pf_string.h"

class PF_Menu;
class PF_View;
class ZavoDoc;

// The width the style panel's layout needs; the style panel raises it.
extern int gStyleWndW;

// What the document window asks of the panels and windows that work on its
// current document (timeline, layers, tools, style, actions, library, switch
// selection, document tabs, export windows). Each panel implements what its
// kind is asked; the window owns none of them: Close makes a panel store its
// shape and go.
class ZavoPanel {
public:
    virtual ~ZavoPanel() = default;

    // The panel shows `doc` (null: none); `binding` is true when the window
    // binds a document, false when it unbinds or rebinds.
    virtual void SetDoc(ZavoDoc* doc, bool binding) = 0;
    // The panel's refresh command: AppMessage::kRefreshPanels for every panel,
    // kRefreshKeys the timeline's refresh after a change of keys,
    // kRefreshLayersPanel the layers panel's.
    virtual void Refresh(int command) = 0;
    virtual bool CloseOK() { return true; }
    virtual void Close() = 0;
    // The panel as a docked or floating view, when it is one.
    virtual PF_View* View() { return nullptr; }
    // The size the panel's own layout needs; (0, 0) when it keeps none.
    virtual PF_Point ContentSize() const { return PF_Point(0, 0); }
};

// The timeline panel.
class ZavoTimelinePanel : public ZavoPanel {
public:
    // Adds a key of the row kind that the identifier (10000 to 10134) selects.
    virtual void AddKey(int what) = 0;
    // The document moved to `frame`; `playing` while playback runs.
    virtual void SetFrame(int, bool) {}
    virtual bool IsKeyframePanelOpen() const = 0;
    // The keyframe panel that belongs to the timeline; null while it has none.
    virtual ZavoPanel* KeyframePanel() { return nullptr; }
    virtual bool IsDocked() const = 0;
    virtual int Height() const = 0;

    // What the main window's commands and keys ask of the keys shown. Until a
    // timeline answers them there are no selected keys and nothing to paste.
    // A command of the main window for the timeline: copy, cut, paste and
    // clear of its keys (MainCommand::kEditCut to kEditClear), select all keys
    // (kAnimationSelectAllKeyframes), its options bar
    // (kViewShowTimelineOptionsToolbar), auto-freeze, channels and onion skins
    // (TimelineCommand::kAutoFreezeKeys, kTimelineChannelsDialog,
    // kEnableOnionSkins) and refresh (AppMessage::kRefreshPanels).
    virtual void HandleCommand(int) {}
    // A key the main window passes on (End, Page Up, Page Down).
    virtual void HandleKey(int, unsigned int, int) {}
    virtual int CountSelectedKeys() const { return 0; }
    // The frame of the first selected key (rows in order, keys in order) and
    // the latest frame of any selected key; false when no key is selected.
    virtual bool SelectedKeyRange(int*, int*) const { return false; }
    virtual bool HasKeysOnClipboard() const { return false; }
    virtual void DeselectAllKeys() {}
    virtual void UpdateSelChannels() {}
    virtual bool IsOptionsToolbarShown() const { return false; }
    // A pointer press in the panel is going on.
    virtual bool IsPressed() const { return false; }
    // Scrolls so that `frame` shows.
    virtual void RevealFrame(int) {}
};

// The layers panel and what the view state keeps of it.
class ZavoLayersPanel : public ZavoPanel {
public:
    // The layer comps panel that belongs to the layers panel; null while it has none.
    virtual ZavoPanel* LayerCompsPanel() { return nullptr; }
    virtual bool IsLayerCompsOpen() const = 0;
    virtual PF_String FilterText() const = 0;
    virtual void SetFilterText(const char* text) = 0;
    // The checked search context's command, -1 for none; the text above is a
    // value of that kind, so the two go back together.
    virtual int FilterKind() const { return -1; }
    virtual void SetFilterKind(int) {}
    // The menu of search contexts ("No Filter" and the filter kinds, the
    // commands LayerCommand::kFirstFilterKind on, one of them checked); null
    // until the panel has built its controls.
    virtual PF_Menu* SearchContextMenu() { return nullptr; }
    // The current search context's value as scripts see it: the search text,
    // or the index of the label colour or visibility chosen.
    virtual PF_String SearchContextIndexValue() { return FilterText(); }
    virtual void SetSearchContextIndexValue(const char* value) { SetFilterText(value); }
    virtual bool FilterToggle() const = 0;
    virtual void SetFilterToggle(bool on) = 0;  // then applies it (its command LayerCommand::kSortToggle)
    // The active column's identifier; a table without one makes "Name" active.
    virtual PF_String ActiveColumn() = 0;
    virtual void SetActiveColumn(const char* identifier) = 0;
    // Whether the panel's layer settings dialog is open.
    virtual bool IsLayerSettingsOpen() const { return false; }
    // Takes the layer settings dialog down without applying anything.
    virtual void CloseLayerSettings() {}
};

// The content library panel.
class ZavoLibraryPanel : public ZavoPanel {
public:
    virtual void DocumentAdded(ZavoDoc* doc, double openTime) = 0;
    virtual void DocumentRemoved(ZavoDoc* doc) = 0;
    // Something in the folder changed: the panel shows it afresh.
    virtual void DidModifyPath(const char*) {}
    // A media file of the document changed on disk: its entry takes the
    // file's new modification time and the table is sorted and redrawn again.
    virtual void MediaFileChanged(ZavoDoc*, const char*) {}
    // Stops the content view's directory scanner: its stop flag is raised,
    // its thread joined and its pending results deleted.
    virtual void StopScanner() {}
    // Keeps the expanded folders and the split for the next run, as leaving
    // its window does: a quit ends the program with the panel still open.
    virtual void StoreState() {}
};

// The document tabs panel: its own list of documents (in the order they were
// added, at most 64) and its tab bar, whose tabs show positions of that list.
class ZavoDocumentTabsPanel : public ZavoPanel {
public:
    virtual void AddDocument(ZavoDoc* doc) = 0;
    virtual void RemoveDocument(ZavoDoc* doc) = 0;
    // The document's position in the panel's list, -1 when it has none.
    virtual int DocumentPosition(ZavoDoc* doc) const = 0;
    // The tab that shows list position `position`, -1 when none does.
    virtual int TabShowing(int position) const = 0;
    // The list position tab `tab` shows, -1 for a tab that is not there.
    virtual int KeyAtPosition(int tab) const = 0;
    virtual void ActivateTab(int tab) = 0;
    virtual void MoveTab(int from, int to) = 0;
    virtual void SetTabLabel(int tab, const char* label) = 0;
    virtual bool ShowsExcessTabsMenu() const = 0;
    virtual int VisibleTabs() const = 0;
    virtual int Height() const = 0;
};
