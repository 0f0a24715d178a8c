// The beginner-mode area of the tools palette: the description of the tool
// under the pointer or of the current tool, its scroll bar and the Video button.
#include "toolwnd.h"

#include "launchproducturl.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_message.h"
#include "pf_scrollbar.h"
#include "pf_shortbutton.h"
#include "pf_toolbar.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "toolscript.h"
#include "zavoglobals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr int kTextInset = 4;

struct VideoCode {
    const char* tool;
    const char* code;
};

constexpr VideoCode kVideoCodes[] = {
    {"PF_CreateShape", "CSHAPE"},        {"PF_DeleteEdge", "DELEDGE"},     {"PF_Freehand", "FREEHAND"},
    {"PF_ManipulateBones", "MBONES"},    {"PF_PaintBucket", "PAINT"},      {"PF_PanW", "PAN"},
    {"PF_SelectPoints", "SELECTP"},      {"PF_SelectShape", "SELECTS"},    {"PF_Shape", "DRAW"},
    {"PF_TransformLayer", "TLAYER"},     {"PF_TransformPoints", "TPOINTS"}, {"PF_AddPoint", "ADDPOINT"},
};

const char* VideoCodeOf(const char* tool)
{
    for (const VideoCode& entry : kVideoCodes) {
        if (std::strcmp(entry.tool, tool) == 0)
            return entry.code;
    }
    return "";
}

PF_Rect Inset(PF_Rect r, int by)
{
    return PF_Rect(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

}  // namespace

// The maker's video page of a tool, through the product's redirect page.
void (*ToolWnd::sOpenVideo)(const char* code) = [](const char* code) { LaunchProductURL("video", code); };

PF_Rect ToolWnd::BeginnerDescriptionRect() const
{
    PF_Rect r(0, 0, Width() - 1, Height() - 1);
    r.top = fToolBars.empty() ? 0 : fToolBars.back()->Frame().bottom + 1;
    r = Inset(r, 1);
    r.bottom = fVideoButton->Frame().top - 4;
    return r;
}

int ToolWnd::ScrollBarWidth() const
{
    const int h = PF_App::gRegularFont ? PF_App::gRegularFont->FontHeight() : 11;
    const int a = static_cast<int>(std::round(static_cast<double>(h) / 11.0 * 20.0));
    return static_cast<int>(std::round(a * 0.889));
}

bool ToolWnd::DescriptionShown()
{
    return ZavoGlobals::BeginnerMode && !fToolBars.empty() && ViewGraphics();
}

ToolScript* ToolWnd::DescribedTool(int index) const
{
    const ToolWndLists lists = fLists();
    if (index < 0)
        return lists.current;
    return static_cast<size_t>(index) < lists.full.size() ? lists.full[static_cast<size_t>(index)] : nullptr;
}

// The tool answers before anything is drawn: while it does, its script may
// close the palette, or rebuild and redraw the bars, which takes the
// palette's graphics to another view.
bool ToolWnd::DrawBeginnerDescription(bool refresh, int index)
{
    if (!DescriptionShown())
        return true;
    ToolScript* asked = DescribedTool(index);
    bool enabled = false;
    if (asked && fDoc) {
        const PF_DeletionWatch self(this);
        enabled = Answers(asked, "IsEnabled");
        if (self.Gone())
            return false;
        if (!DescriptionShown())
            return true;
    }
    fRolloverIndex = index;
    ToolScript* tool = DescribedTool(index);
    PF_Graphics* g = ViewGraphics();
    PF_Rect r = BeginnerDescriptionRect();
    if (fDescriptionScrollBar)
        r.right -= ScrollBarWidth();
    g->SetColor(PF_ColorOps::WidgetFill);
    g->FillRect(PF_Rect(r.left, r.top, Width() - 2, Height() - 2));
    const PF_Rect text = Inset(r, kTextInset);
    g->SetColor(PF_ColorOps::Text);
    g->fFont = PF_App::gRegularSmallFont;
    const bool currentShown = tool == fLists().current;
    // A tool that went from the lists while it answered is not described.
    if (tool && tool == asked && g->fFont) {
        // The bar was fitted to the current tool's text: another tool's, shown
        // while the pointer rests on its button, starts at the top.
        const bool scrolls = enabled && currentShown && fDescriptionScrollBar;
        const int scrolled = scrolls ? fDescriptionScrollBar->Value() : 0;
        g->SetClipRect(text);
        g->DrawString((enabled ? tool->fBeginnerDescription : tool->fBeginnerDisabledDescription).Buffer(),
                      PF_Rect(text.left, text.top - scrolled, text.right, text.bottom), TEXT_WRAP, TEXT_TOP);
        g->SetClipRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
    }
    const bool japanese = PF_App::gApp && std::strcmp(PF_App::gApp->Locale(), "JA") == 0;
    // The maker's site finds a tool's video; its placeholder address finds none.
    if (currentShown && !japanese && ProductSiteConfigured()) {
        if (fVideoButton->Parent() != this)
            AddChild(fVideoButton.get());
        fVideoButton->RedrawWidget();
    } else if (!currentShown && fVideoButton->Parent() == this) {
        RemoveChild(fVideoButton.get());
    }
    if (fDescriptionScrollBar)
        fDescriptionScrollBar->RedrawWidget();
    if (refresh)
        PF_View::Refresh();
    return true;
}

// After a tool choice: a scroll bar when the current tool's text is taller
// than the area, none otherwise.
void ToolWnd::LayOutDescription()
{
    const PF_DeletionWatch self(this);  // redrawn, the current tool's answer may close the palette
    if (ZavoGlobals::BeginnerMode && !fToolBars.empty() && FitDescriptionScrollBar()) {
        InitBackground();
        if (self.Gone())
            return;
        PF_View::Refresh();
    }
    DrawBeginnerDescription(true, -1);
}

// Makes, places and ranges the scroll bar, or removes it, as the current
// tool's description needs; nothing is drawn but the bar. False when there
// was no bar and none is needed.
bool ToolWnd::FitDescriptionScrollBar()
{
    const PF_Rect r = BeginnerDescriptionRect();
    const PF_Rect text = Inset(r, kTextInset);
    const ToolWndLists lists = fLists();
    int needed = 1000;
    if (lists.current && ViewGraphics())
        needed = PF_App::gRegularSmallFont ? PF_App::gRegularSmallFont->StringHeightWithWordWrap(
                                                 lists.current->fBeginnerDescription.Buffer(), r.right - r.left - 7, false)
                                           : 0;
    if (text.bottom - text.top + 1 >= needed) {
        const bool had = fDescriptionScrollBar != nullptr;
        DropDescriptionScrollBar();
        return had;
    }
    if (!fDescriptionScrollBar) {
        fDescriptionScrollBar = new PF_ScrollBar(r.bottom - r.top + 1, true, kDescriptionScrolled, 3);
        fDescriptionScrollBar->MoveTo(r.right - ScrollBarWidth() + 1, r.top);
        AddChild(fDescriptionScrollBar);
    }
    const int line = PF_App::gRegularSmallFont ? PF_App::gRegularSmallFont->LineToLineHeight() : 0;
    fDescriptionScrollBar->SetRange(0, needed + r.top + line - r.bottom + 31);
    fDescriptionScrollBar->SetValue(0, true, true);
    fDescriptionScrollBar->RedrawWidget();
    return true;
}

void ToolWnd::DropDescriptionScrollBar()
{
    if (!fDescriptionScrollBar)
        return;
    RemoveChild(fDescriptionScrollBar);
    delete fDescriptionScrollBar;
    fDescriptionScrollBar = nullptr;
}

void ToolWnd::Rollover(PF_Message* message)
{
    int value = -1;
    message->Get("rollover_msg", &value);
    // A command far below the tools' (down to the end of the int range) is
    // no tool: the current one is described.
    const long long index = static_cast<long long>(value) - kFirstToolCommand;
    DrawBeginnerDescription(true, static_cast<int>(std::max<long long>(index, INT_MIN)));
}

void ToolWnd::OpenVideo()
{
    const ToolWndLists lists = fLists();
    if (lists.current && sOpenVideo)
        sOpenVideo(VideoCodeOf(lists.current->fTableName.Buffer()));
}

// Off the buttons the description goes back to the current tool.
void ToolWnd::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    bool overChild = false;
    for (PF_View* child : Children())
        overChild = overChild || child->Frame().Contains(where);
    if (!overChild && fRolloverIndex != -1) {
        const PF_DeletionWatch self(this);  // the current tool's answer may close the palette
        PF_Message rollover(kRollover);
        HandleMessage(&rollover);
        if (self.Gone())
            return;
    }
    PF_View::OnMouseMove(where, modifiers, details);
}
