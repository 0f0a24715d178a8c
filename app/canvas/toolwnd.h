#pragma once
#include "pf_baseimage.h"
#include "pf_dockingview.h"
#include "zavopanel.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class PF_Font;
class PF_ScrollBar;
class PF_ShortButton;
class PF_ToolBar;
class ToolScript;
class ZavoDoc;

// The lists of tool scripts the palette shows, each in load order. Spacers
// stay in them: they take a cell and show no button.
struct ToolWndLists {
    std::vector<ToolScript*> full;      // every entry the script host loaded
    std::vector<ToolScript*> beginner;  // the tools that call themselves beginner scripts
    std::vector<ToolScript*> palette;   // the relevant tools; in beginner mode the full list
    ToolScript* current = nullptr;      // the main window layer's current tool
};

// The tools palette: a button for every tool script, grouped into titled
// bars; pressing a button chooses its tool, and the buttons of tools that do
// not apply to the document are greyed. In beginner mode the palette also
// describes the tool under the pointer, or the current one, and offers its
// video (toolwnd_beginner.cpp). Main thread only.
class ToolWnd : public PF_DockingView, public ZavoPanel {
public:
    static constexpr int kFirstToolCommand = 21400;
    static constexpr int kLastToolCommand = 21599;
    // Tools past this many would take the commands of the window list.
    static constexpr size_t kMostTools = kLastToolCommand - kFirstToolCommand + 1;
    static constexpr int kRollover = 4401;
    static constexpr int kVideo = 4402;
    static constexpr int kDescriptionScrolled = 4403;

    // `owner` gets the palette's commands (the tool choices); not owned. The
    // document is not owned and may be null.
    ToolWnd(PF_Wnd* owner, ZavoDoc* doc);
    ~ToolWnd() override;

    const char* ClassName() const override { return "ToolWnd"; }
    bool IsSubClassOf(const char* name) const override;
    void HandleMessage(PF_Message* message) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void InitBackground() override;
    void OnClose() override;

    // What the document window asks of its panels.
    void SetDoc(ZavoDoc* doc, bool) override { fDoc = doc; }
    void Refresh(int) override {}
    void Close() override;
    PF_View* View() override { return this; }

    // Rebuilds every group's bar and pictures from the tool lists.
    void SetupToolbars();
    // Greys the buttons of tools whose "IsEnabled" says no, and makes sure an
    // enabled tool is chosen.
    void Disenable();
    void PurgeToolLists();

    // --- Beginner mode (toolwnd_beginner.cpp) ---
    // The description of the tool at `index` of the full list, or of the
    // current tool for a negative index. False when the tool's answer closed
    // the palette.
    bool DrawBeginnerDescription(bool refresh, int index);
    PF_Rect BeginnerDescriptionRect() const;

    // Opens the maker's video page of a tool (the code of the table of
    // videos) through the product's redirect page; tests put in their own.
    static void (*sOpenVideo)(const char* code);

    // Where the lists come from: the script host and the main window, unless
    // a test gives its own.
    std::function<ToolWndLists()> fLists;
    // The screen height the layout goes by (pixels): that of the owner
    // window's screen; -1 keeps the last answer.
    std::function<int()> fScreenHeight;

    ZavoDoc* fDoc;
    PF_Point fCellSize{25, 21};
    int fRolloverIndex = -100;
    std::vector<std::unique_ptr<PF_BaseImage>> fGroupImages;  // four per group
    std::vector<PF_ToolBar*> fToolBars;                       // children of the palette
    std::vector<PF_String> fGroupNames;
    std::unique_ptr<PF_ShortButton> fVideoButton;  // a child only while shown
    PF_ScrollBar* fDescriptionScrollBar = nullptr;  // a child while it exists
    bool fSmallScreen = false;

private:
    struct Group {
        PF_String name;
        size_t first = 0;  // index of its first entry in the shown list
        size_t count = 0;
    };
    const std::vector<ToolScript*>& Shown(const ToolWndLists& lists) const;
    std::vector<Group> Groups(const std::vector<ToolScript*>& shown) const;
    int Columns() const;
    // kFirstToolCommand plus the entry's index in the shown list, or in beginner mode in the full list.
    int CommandOf(const ToolWndLists& lists, size_t shownIndex) const;
    PF_Font* TitleFont() const;
    int TitleHeight() const;
    void BuildGroup(const ToolWndLists& lists, const Group& group, int top, int scale);
    void DrawFaces(const std::vector<ToolScript*>& shown, const Group& group, int scale);
    void PlaceVideoButton();
    static PF_String TooltipOf(const ToolScript* tool);
    void RebuildTooltips();
    void ChooseTool(PF_Message* message);
    // Asks a tool's script: true when it has no such method or it fails.
    bool Answers(ToolScript* tool, const char* method);
    std::map<ToolScript*, bool> EnabledAnswers();
    void GreyEveryButton();
    void ActivateToolByName(const char* name);
    ToolWndLists DefaultLists() const;
    // Beginner mode.
    void LayOutDescription();
    bool FitDescriptionScrollBar();
    void DropDescriptionScrollBar();
    void Rollover(PF_Message* message);
    void OpenVideo();
    int ScrollBarWidth() const;
    bool DescriptionShown();
    ToolScript* DescribedTool(int index) const;
};
