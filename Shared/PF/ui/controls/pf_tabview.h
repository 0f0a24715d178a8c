#pragma once
#include "pf_image.h"
#include "pf_string.h"
#include "pf_view.h"

#include <memory>
#include <vector>

class PF_Font;
class PF_Graphics;

// A framed panel with a row of tabs along its top and one content view per
// tab, of which only the active one is shown. Styles: 0 ordinary tabs, 1 an
// icon above each label, 2 compact tabs. The tab view owns its content views
// (children only while shown, or parked out of sight at (10000, 10000) with
// the keep-views flag) and copies of its tabs' icon records (the pixels stay
// the caller's). A press on another tab activates it and sends the message.
// Main thread only.
class PF_TabView : public PF_View {
public:
    // Any style other than 1 or 2 is style 0. The last argument is not used.
    PF_TabView(unsigned int followFlags, int style, int message, int unused = 0);
    ~PF_TabView() override;  // deletes every tab's content view

    PF_Point PreferredSize() override;
    void DoLayout() override;
    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void InitBackground() override;
    // Only the shown tab's view takes the focus by Tab: the kept ones are out of sight.
    PF_View* AdvanceFocus(bool backward) override;

    // Puts a tab at *index (null: after the last); takes ownership of `view`.
    // Nothing is redrawn.
    void _AddTab(const char* label, PF_View* view, const PF_image* icon, int* index);
    // A tab before the tab at `index` (kept to 0 ... count).
    void InsertTab(const char* label, PF_View* view, int index, const PF_image* icon);
    // Hands the view back to the caller; nothing for a view that is no tab's.
    void RemoveTab(PF_View* view);
    // The index is kept to 0 ... count - 1; sends nothing.
    void ActivateTab(int index);
    void UpdateActiveTabPosition();

    int ActiveTab() const { return fActiveTab; }
    int TabCount() const { return static_cast<int>(fTabs.size()); }
    int Style() const { return fStyle; }
    int StripHeight() const { return fStripHeight; }
    int TabWidth(int index) const { return fTabs[static_cast<size_t>(index)].width; }
    const PF_String& TabLabel(int index) const { return fTabs[static_cast<size_t>(index)].label; }
    PF_View* ContentView(int index) const { return fTabs[static_cast<size_t>(index)].view; }
    // The tab under a point of the strip; -1 for none.
    int TabAt(PF_Point where) const;

    bool fKeepViews = false;     // inactive content views stay children, out of sight
    bool fTitleBarMode = false;  // a single tab shows as a title bar (styles 0 and 2)
    bool fFrameless = false;     // tabs and content start at the edges

private:
    struct Tab {
        PF_String label;
        std::unique_ptr<PF_image> icon;  // a copy of the record; the pixels are the caller's
        PF_View* view = nullptr;         // owned
        int width = 0;
        int labelWidth = 0;
    };

    std::vector<Tab>::iterator TabOf(const PF_View* view);
    int TabRowWidth() const;
    int FirstTabLeft() const { return fFrameless ? 0 : 8; }
    int CornerRadius() const;
    PF_View* ActiveView() const;
    void SetIconTabWidths();
    void DrawIconTabs(PF_Graphics* g);
    void DrawTitleBar(PF_Graphics* g);
    void DrawTabs(PF_Graphics* g);
    void DrawTab(PF_Graphics* g, int index, int left, bool active);

    int fActiveTab = 0;
    std::vector<Tab> fTabs;
    int fStripHeight = 0;
    int fStyle = 0;
    int fIconSize = 32;
    PF_Font* fFont = nullptr;  // not owned
    int fMessage;
};
