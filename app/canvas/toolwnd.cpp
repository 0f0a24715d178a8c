/*
 * Shows the document's tools as a palette of tool bars, one bar for each run of tools with the
 * same group name, and turns button presses into tool activations. The tool lists are fetched
 * afresh through fLists whenever they are needed. Building, tooltips, enabling and choosing all
 * derive groups, grid cells and command numbers from them by the same helpers, so these must stay
 * in step. Enabling and choosing run tool scripts, which may close the palette or the document, so
 * code after such a call checks a deletion watch or fDoc before it touches members again.
 */
#include "toolwnd.h"

#include "mainlayer.h"
#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_keybinding.h"
#include "pf_keybindingmanager.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"
#include "pf_notificationcenter.h"
#include "pf_screen.h"
#include "pf_scrollbar.h"
#include "pf_shortbutton.h"
#include "pf_toolbar.h"
#include "scriptinterface.h"
#include "scriptmanager.h"
#include "toolscript.h"
#include "zavo.h"
#include "zavocommands.h"
#include "zavodoc.h"
#include "zavoglobals.h"
#include "zavolayer.h"
#include "zavoview.h"
#include "zavownd.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int kNormalColumns = 4;
// Twice the columns of the smaller cells keep the beginner palette about as wide on a small
// screen: 8 x 25 = 200 against 4 x 49 = 196.
constexpr int kSmallScreenColumns = 8;
const PF_Point kSmallCell(25, 21);
const PF_Point kLargeCell(49, 41);
constexpr int kSmallScreenHeight = 768;
constexpr int kDescriptionHeight = 128;
constexpr int kPlaceholderInset = 6;
constexpr int kDisabledAlpha = -192;
constexpr const char* kTitle = "/Windows/Tools/Title=Tools";
constexpr const char* kBeginnerTitle = "/Windows/Tools/BeginnersModeTools=Beginner's Mode Tools";
constexpr const char* kGroupName = "kDockingTabGroupName_ToolWnd";

// DrawFaces stores a group's images in this order and BuildGroup hands them to the tool bar by
// position, so a change of order here would swap the looks of the buttons.
enum Face { kNormalFace, kSelectedFace, kDisabledFace, kRolloverFace };

PF_String Localized(const char* request)
{
    return ScriptManager::LocalText(request);
}

int LineHeight(PF_Font* font)
{
    // A null font counts as height 0, so the layout can be computed without one.
    return font ? font->LineToLineHeight() : 0;
}

// A key as the shortcut editor writes it: a function key by its name, a
// letter in upper case, any other character whole.
PF_String KeyText(int key)
{
    // Function keys run downwards from -20: -20 gives F1 and -31 gives F12.
    if (PF_KeyBindingManager::IsFunctionKey(key))
        return PF_String::StringWithFormat("F%d", -19 - key);
    // toupper gets only codes 1 to 127 here, so 's' (115) becomes "S". Other keys are left to the
    // key binding's own text.
    if (key > 0 && key < 0x80) {
        const char letter[2] = {static_cast<char>(std::toupper(key)), 0};
        return PF_String(letter);
    }
    return PF_KeyBinding::KeyToKeyString(key);
}

ScriptManager* AppScripts()
{
    auto* app = dynamic_cast<Zavo*>(PF_App::gApp);
    // Null when the running application is not a Zavo; DefaultLists then takes nothing from the
    // scripts.
    return app ? app->fScriptManager.get() : nullptr;
}

}  // namespace

ToolWnd::ToolWnd(PF_Wnd* owner, ZavoDoc* doc)
    : PF_DockingView(Localized(ZavoGlobals::BeginnerMode ? kBeginnerTitle : kTitle).Buffer(),
                     PF_Rect(32, 32, 132, 332), false, 6, owner, "ToolWnd"),
      fDoc(doc),
      fVideoButton(std::make_unique<PF_ShortButton>(Localized("/Windows/Tools/Video=Video").Buffer(), kVideo, 0, 3))
{
    SetTabGroupName(kGroupName);
    // Both functions must be set before SetupToolbars, which calls them.
    fLists = [this] { return DefaultLists(); };
    fScreenHeight = [this] {
        PFScreenInfo info;
        PF_Wnd* window = OwnerWindow();
        // -1 means the height is unknown, and SetupToolbars then leaves fSmallScreen unchanged.
        return window && PF_Screen::ScreenInfoForWnd(window, &info) ? info.visibleFrame.bottom - info.visibleFrame.top
                                                                    : -1;
    };
    SetupToolbars();
    PF_NotificationCenter::DefaultCenter()->AddObserver(this, AppNotice::kKeyBindingsChanged);
}

ToolWnd::~ToolWnd()
{
    PF_NotificationCenter::DefaultCenter()->RemoveObserver(this, nullptr);
    // The unique_ptr frees the button before the base class is destroyed, so the button has to
    // leave the child list first, or the list would keep a dangling pointer.
    if (fVideoButton && fVideoButton->Parent() == this)
        RemoveChild(fVideoButton.get());
    PurgeToolLists();
}

bool ToolWnd::IsSubClassOf(const char* name) const
{
    return (name && strcmp(name, "ToolWnd") == 0) || PF_DockingView::IsSubClassOf(name);
}

// The user closed the floating window: the document window forgets the
// palette, which goes.
void ToolWnd::OnClose()
{
    if (auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow()))
        window->FloaterClosed(this);
    Discard();
}

void ToolWnd::Close()
{
    Discard();
}

// --- Lists ---

ToolWndLists ToolWnd::DefaultLists() const
{
    ToolWndLists lists;
    if (ScriptManager* scripts = AppScripts()) {
        for (const auto& tool : scripts->ToolScripts())
            if (lists.full.size() < kMostTools)
                lists.full.push_back(tool.get());
        lists.beginner = scripts->BeginnerPalette();
        // A beginner tool that fell past the cut has no place in the full list, and so no command,
        // and is dropped.
        std::erase_if(lists.beginner, [&lists](ToolScript* tool) {
            return std::find(lists.full.begin(), lists.full.end(), tool) == lists.full.end();
        });
        lists.palette = scripts->Palette();
    }
    auto* window = dynamic_cast<ZavoWnd*>(OwnerWindow());
    // The window counts a button's command in the tools relevant to the
    // current layer: the palette shows those.
    if (window && window->fMainLayer)
        lists.palette = window->fMainLayer->RelevantTools();
    // Comes after the relevant tools so that it replaces them: in beginner mode commands count
    // places in the full list, and the palette list has to agree with that.
    if (ZavoGlobals::BeginnerMode)
        lists.palette = lists.full;
    if (window && window->fMainLayer)
        lists.current = window->fMainLayer->fCurTool;
    return lists;
}

// The result refers into lists, so the caller must keep its ToolWndLists alive for as long as it
// uses the tools.
const std::vector<ToolScript*>& ToolWnd::Shown(const ToolWndLists& lists) const
{
    return ZavoGlobals::BeginnerMode ? lists.beginner : lists.palette;
}

// Runs of equal group names; equal names apart make groups of their own. A
// run longer than a tool bar holds goes on in a group of the same name, so
// that no tool is drawn without a button.
std::vector<ToolWnd::Group> ToolWnd::Groups(const std::vector<ToolScript*>& shown) const
{
    // Each group is a start and a length in shown. Names A, A, B, A give (A, 0, 2), (B, 2, 1) and
    // (A, 3, 1), and tool k of a group is shown[first + k].
    std::vector<Group> groups;
    for (size_t i = 0; i < shown.size(); ++i) {
        const PF_String& name = shown[i]->fGroupDisplayName;
        if (groups.empty() || !(groups.back().name == name) ||
            groups.back().count == static_cast<size_t>(PF_ToolBar::kMaxButtons))
            groups.push_back(Group{name, i, 0});
        ++groups.back().count;
    }
    return groups;
}

int ToolWnd::Columns() const
{
    return ZavoGlobals::BeginnerMode && fSmallScreen ? kSmallScreenColumns : kNormalColumns;
}

// The beginner list is a selection, so its tools are numbered by their place in the full list: the
// tool at place 2 of the palette and 7 of the full list gets kFirstToolCommand + 7. ChooseTool
// does the reverse. Otherwise the place in the shown list is the number.
int ToolWnd::CommandOf(const ToolWndLists& lists, size_t shownIndex) const
{
    if (ZavoGlobals::BeginnerMode) {
        const auto found = std::find(lists.full.begin(), lists.full.end(), Shown(lists)[shownIndex]);
        if (found != lists.full.end())
            return kFirstToolCommand + static_cast<int>(found - lists.full.begin());
    }
    return kFirstToolCommand + static_cast<int>(shownIndex);
}

PF_Font* ToolWnd::TitleFont() const
{
    return ZavoGlobals::BeginnerMode && !fSmallScreen ? PF_App::gBoldFont : PF_App::gRegularSmallFont;
}

int ToolWnd::TitleHeight() const
{
    return LineHeight(TitleFont());
}

// --- Building ---

void ToolWnd::PurgeToolLists()
{
    // fGroupImages owns the faces while the tool bars are built on plain pointers to them, which
    // is why SetupToolbars deletes the bars before it calls this.
    fGroupImages.clear();
    fGroupNames.clear();
}

// Rebuilds everything from the current lists, mode, screen height and pixel scale. The small
// screen flag and the cell size are settled first, because columns, title height and faces depend
// on them.
void ToolWnd::SetupToolbars()
{
    // The window the palette is shown in decides the scale; the owner window stands in while there
    // is no such window.
    PF_Wnd* window = Layer() && Layer()->Window() ? Layer()->Window() : OwnerWindow();
    const int scale = window ? std::max(1, window->PixelScale()) : 1;
    if (const int height = fScreenHeight ? fScreenHeight() : -1; height >= 0)
        fSmallScreen = height < kSmallScreenHeight;
    for (PF_ToolBar* bar : fToolBars) {
        RemoveChild(bar);
        // fToolBars holds plain pointers, so each bar is taken out of the children and then freed
        // by hand.
        delete bar;
    }
    fToolBars.clear();
    PurgeToolLists();
    // The description's scroll bar goes with the area it scrolled; in
    // beginner mode a new one is fitted to the rebuilt area below.
    const bool scrolled = fDescriptionScrollBar != nullptr;
    DropDescriptionScrollBar();
    SetTitle(Localized(ZavoGlobals::BeginnerMode ? kBeginnerTitle : kTitle).Buffer());
    if (ZavoGlobals::BeginnerMode) {
        fCellSize = fSmallScreen ? kSmallCell : kLargeCell;
    } else {
        fCellSize = kSmallCell;
        if (fVideoButton->Parent() == this)
            RemoveChild(fVideoButton.get());
    }
    const ToolWndLists lists = fLists();
    int top = 0;
    for (const Group& group : Groups(Shown(lists))) {
        // Leaves room above the bar for its title band. With a title height of 12 the first bar
        // starts at 17, and InitBackground draws the band from 1 to 15.
        BuildGroup(lists, group, top + TitleHeight() + 5, scale);
        top = fToolBars.back()->Frame().bottom + 1;
    }
    int width = 32, height = 32;
    if (!fToolBars.empty()) {
        // The bars share one column count and cell size, so the last one gives the width for all
        // and, being lowest, the height. Without tools the size stays 32 by 32, plus the
        // description in beginner mode.
        width = fToolBars.back()->Frame().right + 2;
        height = fToolBars.back()->Frame().bottom + 2;
    }
    if (ZavoGlobals::BeginnerMode)
        height += kDescriptionHeight;
    SetShape(width, height);
    // Needs the new shape, since the button is placed from the right and bottom edges.
    PlaceVideoButton();
    if (scrolled && ZavoGlobals::BeginnerMode && !fToolBars.empty())
        FitDescriptionScrollBar();
}

void ToolWnd::BuildGroup(const ToolWndLists& lists, const Group& group, int top, int scale)
{
    const std::vector<ToolScript*>& shown = Shown(lists);
    const int columns = Columns();
    // Rounded up, so a part-filled row still counts: 9 tools in 4 columns take 2 + 1 = 3 rows.
    // DrawFaces uses the same sum, and the two must agree for buttons to lie over their pictures.
    const int rows = static_cast<int>(group.count) / columns + (group.count % columns ? 1 : 0);
    DrawFaces(shown, group, scale);
    fGroupNames.push_back(group.name);
    const size_t images = fGroupImages.size();
    // DrawFaces has just added exactly four images, so the last four belong to this group: normal,
    // selected, disabled, pointer over.
    auto* bar = new PF_ToolBar(fGroupImages[images - 4].get(), fGroupImages[images - 3].get(),
                               fGroupImages[images - 2].get(), fGroupImages[images - 1].get(), 3);
    bar->SetGrid(columns, rows);
    for (size_t k = 0; k < group.count; ++k) {
        const int position = static_cast<int>(k);
        if (position >= PF_ToolBar::kMaxButtons)
            break;
        ToolScript* tool = shown[group.first + k];
        // A spacer gets no button but uses up its cell, so the tools after it keep their
        // positions.
        if (tool->fSpacer)
            continue;
        bar->SetButton(position % columns, position / columns, CommandOf(lists, group.first + k),
                       TooltipOf(tool).Buffer(), tool->fButton ? PF_ToolBar::kPush : PF_ToolBar::kRadio);
    }
    bar->MoveTo(1, top);
    // The normal face's size is in unscaled pixels, as DrawFaces leaves a 1x image in the list: 9
    // small cells in 4 columns make 100 by 63.
    bar->SetShape(fGroupImages[images - 4]->fWidth, fGroupImages[images - 4]->fHeight);
    bar->SetRolloverTarget(this, kRollover);
    fToolBars.push_back(bar);
    AddChild(bar);
}

// The four faces of a group's cells: normal, selected, disabled, pointer over.
void ToolWnd::DrawFaces(const std::vector<ToolScript*>& shown, const Group& group, int scale)
{
    const int columns = Columns();
    const int rows = static_cast<int>(group.count) / columns + (group.count % columns ? 1 : 0);
    const PF_Point cell = fCellSize;
    const bool large = ZavoGlobals::BeginnerMode && !fSmallScreen;
    for (int face = kNormalFace; face <= kRolloverFace; ++face) {
        auto image = std::make_unique<PF_BaseImage>();
        if (image->Initialize(columns * cell.x * scale, rows * cell.y * scale, 32) != PF_BaseImage::kOK) {
            // A face that can't be allocated is stored all the same, as BuildGroup counts on four
            // images for each group.
            fGroupImages.push_back(std::move(image));
            continue;
        }
        PF_Graphics g;
        g.AttachToImage(image.get());
        // The image is scale times larger, but the drawing below stays in unscaled coordinates. At
        // scale 2, four small cells are 200 pixels wide and still drawn as 0 to 99.
        g.SetViewPixelScaling(scale);
        g.BeginDraw();
        g.Clear(PF_ColorOps::WindowBackground);
        for (size_t k = 0; k < group.count; ++k) {
            ToolScript* tool = shown[group.first + k];
            if (tool->fSpacer)
                continue;
            const int x = static_cast<int>(k) % columns * cell.x, y = static_cast<int>(k) / columns * cell.y;
            // Right and bottom edges are inclusive: the first small cell covers 0 to 24 across and
            // 0 to 20 down.
            const PF_Rect area(x, y, x + cell.x - 1, y + cell.y - 1);
            if (face == kSelectedFace) {
                g.RoundedGradientFill(area, 0, true, PF_ColorOps::ButtonDownBackground, PF_ColorOps::ButtonDownBackground);
                g.SetColor(PF_ColorOps::HighlightColor);
                g.FrameRoundedRect(area, 0);
            } else if (face == kRolloverFace) {
                g.SetColor(PF_ColorOps::WidgetHighlight);
                g.FillRect(area);
                g.SetColor(PF_ColorOps::WidgetOutline);
                g.FrameRoundedRect(area, 0);
            }
            // The icon goes on top of the face's background, so the selected and rollover looks
            // need no icons of their own.
            const PF_BaseImage& icon = large ? tool->fLargeIcon : tool->fIcon;
            if (icon.fPixels) {
                if (face == kDisabledFace)
                    g.BlitAlphaMod(&icon, static_cast<float>(x), static_cast<float>(y), kDisabledAlpha);
                else
                    g.BlitAlpha(&icon, static_cast<float>(x), static_cast<float>(y), false);
                continue;
            }
            // No icon: a crossed cell with a question mark.
            const int shift = face == kSelectedFace ? 1 : 0;
            const PF_Rect inset(area.left + kPlaceholderInset + shift, area.top + kPlaceholderInset + shift,
                                area.right - kPlaceholderInset + shift, area.bottom - kPlaceholderInset + shift);
            g.SetSmoothing(true);
            g.SetColor(PF_ColorOps::HighlightColor);
            g.DrawLine(static_cast<float>(inset.left), static_cast<float>(inset.top), static_cast<float>(inset.right),
                       static_cast<float>(inset.bottom));
            g.DrawLine(static_cast<float>(inset.left), static_cast<float>(inset.bottom), static_cast<float>(inset.right),
                       static_cast<float>(inset.top));
            g.SetSmoothing(false);
            g.SetColor(PF_ColorOps::Black);
            g.fFont = PF_App::gBoldLargeFont;
            g.DrawString("?", inset, TEXT_CENTER, TEXT_CENTER);
        }
        if (scale >= 2) {
            // Drawn once at the screen's scale: the 1x image keeps that drawing as its companion.
            auto small = std::make_unique<PF_BaseImage>();
            if (small->Initialize(image->fWidth / scale, image->fHeight / scale, 32) == PF_BaseImage::kOK) {
                PF_Graphics down;
                down.AttachToImage(small.get());
                down.BeginDraw();
                down.StretchBlit(image.get(), 0, 0, static_cast<float>(small->fWidth),
                                 static_cast<float>(small->fHeight), true);
                // Moves the large image away, so the scaled-down copy has to be drawn before this.
                small->AttachHiRes(std::move(image));
                image = std::move(small);
            }
        }
        fGroupImages.push_back(std::move(image));
    }
}

void ToolWnd::PlaceVideoButton()
{
    const PF_Rect frame = fVideoButton->Frame();
    // The frame's edges are inclusive, hence the + 1. In a palette 102 wide, a button 40 wide goes
    // to x = 58 and covers 58 to 97.
    const int width = frame.right - frame.left + 1, height = frame.bottom - frame.top + 1;
    fVideoButton->MoveTo(Width() - 5 - width + 1, Height() - 5 - height + 1);
}

// The label, and the shortcut as "(Shift S)" when the tool has one.
PF_String ToolWnd::TooltipOf(const ToolScript* tool)
{
    // A tool without a label gets no tooltip, even when it has a shortcut.
    if (tool->fLabel.IsEmpty())
        return PF_String();
    PF_String tip = tool->fLabel;
    if (tool->fKey != 0) {
        tip += " (";
        // Shift is the one modifier that is spelled out; other modifiers don't show in the
        // tooltip.
        if (tool->fModifiers & PF_ModifierKeys::kShift)
            tip += Localized("/Windows/Tools/Shift=Shift") + " ";
        tip += KeyText(tool->fKey);
        tip += ")";
    }
    return tip;
}

// Without a document too: the shortcuts are no document's, and the next
// document shows the palette as it is.
void ToolWnd::RebuildTooltips()
{
    const ToolWndLists lists = fLists();
    const std::vector<ToolScript*>& shown = Shown(lists);
    const std::vector<Group> groups = Groups(shown);
    const int columns = Columns();
    for (size_t i = 0; i < groups.size() && i < fToolBars.size(); ++i) {
        for (size_t k = 0; k < groups[i].count && static_cast<int>(k) < PF_ToolBar::kMaxButtons; ++k) {
            ToolScript* tool = shown[groups[i].first + k];
            if (tool->fSpacer)
                continue;
            const int position = static_cast<int>(k);
            fToolBars[i]->SetButton(position % columns, position / columns, CommandOf(lists, groups[i].first + k),
                                    TooltipOf(tool).Buffer(), tool->fButton ? PF_ToolBar::kPush : PF_ToolBar::kRadio);
        }
    }
}

// --- Background ---

void ToolWnd::InitBackground()
{
    PF_Graphics* g = ViewGraphics();
    if (g) {
        g->SetColor(PF_ColorOps::WidgetOutline);
        // The whole view is filled with the outline colour first; the title bands are then painted
        // over it, and what they leave uncovered shows as lines between the parts.
        g->FillRect(PF_Rect(0, 0, Width() - 1, Height() - 1));
        PF_Font* font = TitleFont();
        for (size_t i = 0; i < fToolBars.size(); ++i) {
            // Reverses the spacing of SetupToolbars, so a change to the 5 pixels there has to be
            // matched here.
            const int bottom = fToolBars[i]->Frame().top - 2, top = bottom - TitleHeight() - 2;
            const PF_Rect band(0, top, Width() - 1, bottom);
            g->SetColor(PF_ColorOps::WindowBackground);
            g->FillRect(band);
            g->SetColor(PF_ColorOps::Text);
            g->fFont = font;
            if (font && i < fGroupNames.size())
                g->DrawString(fGroupNames[i].Buffer(), PF_Rect(band.left + 4, band.top, band.right, band.bottom), TEXT_LEFT,
                              TEXT_CENTER);
            g->SetColor(PF_ColorOps::WidgetOutline);
            g->FrameRoundedRect(band, 0);
        }
    }
    // Reached without graphics too. The description's answer decides whether the base class draws
    // its background.
    if (DrawBeginnerDescription(false, -1))
        PF_View::InitBackground();
}

// --- Messages ---

void ToolWnd::HandleMessage(PF_Message* message)
{
    const int what = message->fWhat;
    // Tool commands are a range, not single cases, because their numbers come from places in a
    // list.
    if (what >= kFirstToolCommand && what <= kLastToolCommand) {
        ChooseTool(message);
        return;
    }
    switch (what) {
    case kRollover:
        Rollover(message);
        return;
    case kVideo:
        OpenVideo();
        return;
    case kDescriptionScrolled:
        DrawBeginnerDescription(true, -1);
        return;
    case AppMessage::kRefreshPanels:
        // Ends here; it is not passed on to the owner window as unknown messages are.
        return;
    case AppNotice::kKeyBindingsChanged:
        RebuildTooltips();
        return;
    default:
        // Whatever the palette does not know goes to the owner window, if there is one.
        if (OwnerWindow())
            OwnerWindow()->HandleMessage(message);
    }
}

// The chosen mode tool's button is the one selected; a one-click tool runs
// and leaves the selection alone. The owner window then activates the tool.
void ToolWnd::ChooseTool(PF_Message* message)
{
    const ToolWndLists lists = fLists();
    const std::vector<ToolScript*>& shown = Shown(lists);
    size_t index = static_cast<size_t>(message->fWhat - kFirstToolCommand);
    // Turns a place in the full list back into a place in the shown one: command kFirstToolCommand
    // + 7 may be the tool at place 2 of the beginner palette.
    if (ZavoGlobals::BeginnerMode && index < lists.full.size()) {
        const auto found = std::find(shown.begin(), shown.end(), lists.full[index]);
        if (found != shown.end())
            index = static_cast<size_t>(found - shown.begin());
    }
    if (index < shown.size() && !shown[index]->fButton) {
        // The mode tools form one choice across all the bars, so every bar is visited: the button
        // with this command goes on and the other radio buttons go off.
        for (PF_ToolBar* bar : fToolBars) {
            for (int i = 0; i < PF_ToolBar::kMaxButtons; ++i) {
                if (bar->ButtonKind(i) == PF_ToolBar::kRadio)
                    bar->SetButtonOn(bar->ButtonMessageId(i), bar->ButtonMessageId(i) == message->fWhat);
            }
            bar->RedrawWidget();
        }
    }
    // The window runs the tool's script, which may close the palette.
    const PF_DeletionWatch self(this);
    if (OwnerWindow())
        OwnerWindow()->HandleMessage(message);
    // Members may be used again only if the palette outlived the owner window's handling.
    if (!self.Gone())
        LayOutDescription();
}

bool ToolWnd::Answers(ToolScript* tool, const char* method)
{
    // Without a document, a tool or its manager there is nothing to ask, and the answer is yes.
    if (!fDoc || !tool || !tool->fManager)
        return true;
    ScriptInterface context(fDoc, nullptr);
    // Starts as true, so a call that sets no answer leaves the tool enabled or relevant.
    bool answer = true;
    tool->fManager->CallMethod(tool->fTableName.Buffer(), method, context, &answer);
    return answer;
}

// As the main window layer chooses a tool by name: an enabled tool of the
// shown list goes through its button's command, so that the palette marks it
// and the window activates it.
void ToolWnd::ActivateToolByName(const char* name)
{
    const ToolWndLists lists = fLists();
    const std::vector<ToolScript*>& shown = Shown(lists);
    // A null name ends the loop at once. The first tool of that name settles the matter: if it is
    // not enabled, nothing happens and no later tool is tried.
    for (size_t i = 0; name && i < shown.size(); ++i) {
        ToolScript* tool = shown[i];
        if (tool->fSpacer || !(tool->fTableName == name))
            continue;
        const PF_DeletionWatch self(this);
        // The script may have closed the palette while answering, so the watch is read after the
        // call and before HandleMessage.
        if (Answers(tool, "IsEnabled") && !self.Gone()) {
            PF_Message choice(CommandOf(lists, i));
            HandleMessage(&choice);
        }
        return;
    }
}

// The "IsEnabled" answer of every tool the palette shows; a tool that went
// from the lists meanwhile is not asked.
std::map<ToolScript*, bool> ToolWnd::EnabledAnswers()
{
    std::map<ToolScript*, bool> answers;
    const PF_DeletionWatch self(this);
    const ToolWndLists lists = fLists();
    for (ToolScript* tool : Shown(lists)) {
        // A tool listed twice is asked once.
        if (tool->fSpacer || answers.count(tool))
            continue;
        answers[tool] = Answers(tool, "IsEnabled");
        // Stops before Answers would read members of a deleted palette. The lists and the answers
        // are locals, so the map can still be returned, and the caller does its own check.
        if (self.Gone())
            break;
    }
    return answers;
}

void ToolWnd::GreyEveryButton()
{
    for (PF_ToolBar* bar : fToolBars) {
        for (int i = 0; i < PF_ToolBar::kMaxButtons; ++i) {
            // A message id of 0 marks a cell without a button.
            if (bar->ButtonMessageId(i) != 0)
                bar->SetButtonEnabled(bar->ButtonMessageId(i), false);
        }
        bar->RedrawWidget();
    }
}

// Sets the enabled state of the buttons and then makes sure a mode tool is selected. If no enabled
// button is on, it tries the last used tool, then the transform tool for an image layer, then the
// first enabled mode tool.
void ToolWnd::Disenable()
{
    if (!fDoc) {
        GreyEveryButton();
        return;
    }
    // Every script answers before a bar is touched: an answer may change the
    // frame, and with it the relevant tools and so the bars, close the
    // palette or close the document.
    const PF_DeletionWatch self(this);
    const std::map<ToolScript*, bool> enabled = EnabledAnswers();
    if (self.Gone())
        return;
    // A script may have closed the document while leaving the palette open.
    if (!fDoc) {
        GreyEveryButton();
        return;
    }
    // Fetched again, because the answers may have changed which tools are relevant.
    const ToolWndLists lists = fLists();
    const std::vector<ToolScript*>& shown = Shown(lists);
    const std::vector<Group> groups = Groups(shown);
    bool chosen = false;
    for (size_t g = 0; g < groups.size() && g < fToolBars.size(); ++g) {
        PF_ToolBar* bar = fToolBars[g];
        for (size_t k = 0; k < groups[g].count; ++k) {
            ToolScript* tool = shown[groups[g].first + k];
            if (tool->fSpacer)
                continue;
            const auto answer = enabled.find(tool);
            // A tool that joined the lists after the questions has no answer and counts as
            // enabled.
            bar->SetButtonEnabled(CommandOf(lists, groups[g].first + k), answer == enabled.end() || answer->second);
        }
        for (int i = 0; i < PF_ToolBar::kMaxButtons; ++i)
            chosen = chosen || (bar->IsButtonOn(i) && bar->IsButtonEnabled(i));
    }
    if (chosen)
        return;
    ToolScript* last = ZavoView::sLastUsedTool;
    // The remembered tool is looked up by pointer value before anything reads it, so one that is
    // no longer shown is never dereferenced. The watch is read between the two questions because
    // each of them runs a script.
    if (last && std::find(shown.begin(), shown.end(), last) != shown.end() && Answers(last, "IsRelevant") &&
        !self.Gone() && Answers(last, "IsEnabled")) {
        if (!self.Gone() && fDoc)
            ActivateToolByName(last->fTableName.Buffer());
        return;
    }
    if (self.Gone() || !fDoc)
        return;
    if (fDoc->SelLayer() && fDoc->SelLayer()->LayerType() == LT_IMAGE) {
        // The search ends here for an image layer, even if the palette does not show this tool or
        // it is disabled.
        ActivateToolByName("PF_TransformLayer");
        return;
    }
    for (PF_ToolBar* bar : fToolBars) {
        for (int i = 0; i < PF_ToolBar::kMaxButtons; ++i) {
            if (bar->ButtonKind(i) != PF_ToolBar::kRadio || !bar->IsButtonEnabled(i) || bar->ButtonMessageId(i) == 0)
                continue;
            const int command = bar->ButtonMessageId(i);
            // Marks the button before its command is sent; the return then ends the search at this
            // first enabled mode tool.
            for (int j = 0; j < PF_ToolBar::kMaxButtons; ++j) {
                if (bar->ButtonKind(j) == PF_ToolBar::kRadio)
                    bar->SetButtonOn(bar->ButtonMessageId(j), bar->ButtonMessageId(j) == command);
            }
            bar->RedrawWidget();
            bar->SendMessage(command);
            return;
        }
    }
}
