/*
 * Keeps the tabs of a bar, turns pointer events into activations, moves and closings, and reports
 * them by messages to the owner and by key changes to observers. Hit tests and painting share
 * TabLeft and TabWidth, and rely on fVisibleCount, which InitBackground settles anew at each paint
 * for the bar's width. A press finds its tab through TabAt and may arm a close box or a drag;
 * OnMouseMove follows the gesture and OnMouseUp finishes it. Observers and message receivers may
 * delete the bar, so a PF_DeletionWatch is asked before members are used again after such calls.
 */
#include "pf_tabbar.h"

#include "pf_app.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_message.h"
#include "pf_spinner.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstring>

namespace {

// Must equal the constant of the same name in pf_tabbar_drawing.cpp, which BuildExcessTabsMenu
// gives to the menu items; with another value HandleMessage would pass the choices on to PF_View.
constexpr int kExcessMenuChoice = -1000;
constexpr int kCloseBoxSide = 13;

int BoldWidth(const char* label)
{
    return PF_App::gBoldFont ? PF_App::gBoldFont->StringWidth(label ? label : "", false) : 0;
}

// The fallback of 11 keeps a bar without a font usable: fTabHeight is then 11 + 5 + 2 = 18.
int BoldHeight()
{
    return PF_App::gBoldFont ? PF_App::gBoldFont->FontHeight() : 11;
}

const PF_image* SharedImage(const char* name)
{
    return PF_App::gApp ? PF_App::gApp->ResourceImage(name, false, nullptr) : nullptr;
}

}  // namespace

PF_String PF_TabBar::ActiveTabKey = "PF_TabBar_ActiveTabKey";
PF_String PF_TabBar::TabOrderChangedKey = "PF_TabBar_TabOrderChangedKey";

PF_TabBar::PF_TabBar(int message, unsigned int followFlags, int closeMessage, int contextMessage,
                     bool reserveDirtyMark)
    : PF_View(followFlags),
      fMessage(message),
      fTabHeight(BoldHeight() + BoldHeight() / 2 + 2),
      fCloseMessage(closeMessage),
      fChevron(SharedImage("pf_widgets/chevron")),
      fPencil(SharedImage("pf_widgets/pencil")),
      fContextMessage(contextMessage),
      fReserveDirtyMark(reserveDirtyMark)
{
    fTabs.reserve(20);
}

// The spinners are child views: the view deletes them.
PF_TabBar::~PF_TabBar() = default;

const char* PF_TabBar::ClassName() const { return "PF_TabBar"; }

bool PF_TabBar::IsSubClassOf(const char* name) const
{
    return name && (std::strcmp(name, "PF_TabBar") == 0 || PF_View::IsSubClassOf(name));
}

bool PF_TabBar::SupportsKVOForKey(const char* key)
{
    return key && (ActiveTabKey == key || TabOrderChangedKey == key);
}

// For the order key the value is a bare flag: an observer has to read the new order from the bar
// itself.
PF_Message* PF_TabBar::ValueForKey(const char* key)
{
    if (!SupportsKVOForKey(key))
        return nullptr;
    auto* value = new PF_Message();
    if (ActiveTabKey == key)
        value->Set(key, fActiveTab);
    else
        value->Set(key, true);
    return value;
}

// fPreviousActiveTab changes between the will-change and did-change calls of ActivateTab, so
// asking during the will-change call still gives the value of the change before.
PF_Message* PF_TabBar::PreviousValueForKey(const char* key)
{
    if (!SupportsKVOForKey(key))
        return nullptr;
    auto* value = new PF_Message();
    if (ActiveTabKey == key)
        value->Set(key, fPreviousActiveTab);
    else
        value->Set(key, false);
    return value;
}

// --- Tabs ---

int PF_TabBar::AddTab(const char* label, int tabId)
{
    Tab tab;
    tab.label = label ? label : "";
    tab.id = tabId;
    // Holds text and padding only: 40 pixels of text give 52 with close boxes and 56 without.
    // Extra() adds the room for box and mark whenever a width is asked for. A new tab cannot be
    // hit until a layout or paint has raised fVisibleCount.
    tab.labelWidth = BoldWidth(label) + 12 + (HasCloseBoxes() ? 0 : 4);
    fTabs.push_back(tab);
    return TabCount();
}

void PF_TabBar::SetTabLabel(int index, const char* label)
{
    if (index < 0 || index >= TabCount())
        return;
    Tab& tab = fTabs[static_cast<size_t>(index)];
    tab.label = label ? label : "";
    tab.labelWidth = BoldWidth(label) + 16;
    Repaint();
}

// An observer may answer a change with a new bar, deleting this one: nothing
// of it is touched after that.
void PF_TabBar::ActivateTab(int index)
{
    const PF_DeletionWatch self(this);
    WillChangeValueForKey(ActiveTabKey.Buffer());
    if (self.Gone())
        return;
    fPreviousActiveTab = fActiveTab;
    // The minimum is taken first so that an empty bar gives 0, not -1; index 7 of 3 tabs gives 2.
    // With no tabs fActiveTab is thus 0 although no such tab exists, and code that reads a tab by
    // it must check the count.
    fActiveTab = std::max(0, std::min(index, TabCount() - 1));
    Repaint();
    DidChangeValueForKey(ActiveTabKey.Buffer());
}

void PF_TabBar::MoveTab(int from, int to)
{
    const int count = TabCount();
    // The bar never asks for a place past the end; such a place means the end.
    to = std::min(to, count - 1);
    // The owner or an observer may answer a new order with a new bar,
    // deleting this one.
    const PF_DeletionWatch self(this);
    if (from != to && from >= 0 && to >= 0 && from < count) {
        WillChangeValueForKey(TabOrderChangedKey.Buffer());
        if (self.Gone())
            return;
        // A copy, because erase invalidates references into the vector. `to` counts in the list
        // without the moved tab: moving 0 to 2 in A B C D gives B C A D. The spinner pointer
        // travels with its tab.
        const Tab moved = fTabs[static_cast<size_t>(from)];
        fTabs.erase(fTabs.begin() + from);
        fTabs.insert(fTabs.begin() + to, moved);
        DidChangeValueForKey(TabOrderChangedKey.Buffer());
        if (self.Gone())
            return;
        if (fReorderMessage != 0) {
            PF_Message message(fReorderMessage);
            message.SetPtr("tabbar", this);
            SendMessage(&message);
            if (self.Gone())
                return;
        }
    }
    // Runs also when nothing moved, so a drag released at its starting place still activates that
    // tab. If `to` is already the active index, ActiveTabKey observers hear nothing.
    if (to != fActiveTab)
        ActivateTab(to);
}

int PF_TabBar::TabIndexForId(int tabId) const
{
    for (int i = 0; i < TabCount(); ++i) {
        if (fTabs[static_cast<size_t>(i)].id == tabId)
            return i;
    }
    return -1;
}

void PF_TabBar::SetTabIsDirty(int tabId, bool dirty)
{
    const int index = TabIndexForId(tabId);
    if (index < 0 || fTabs[static_cast<size_t>(index)].dirty == dirty)
        return;
    fTabs[static_cast<size_t>(index)].dirty = dirty;
    Repaint();
}

void PF_TabBar::SetTabIsBusy(int tabId, bool busy)
{
    const int index = TabIndexForId(tabId);
    // More than a saved repaint: a second busy call would overwrite the spinner pointer, and the
    // first spinner could no longer be removed here.
    if (index < 0 || fTabs[static_cast<size_t>(index)].busy == busy)
        return;
    Tab& tab = fTabs[static_cast<size_t>(index)];
    tab.busy = busy;
    if (busy) {
        // The spinner gets its place from the Repaint below: DrawTab puts it at the mark of a
        // visible tab, ParkHiddenSpinners moves that of a hidden tab out of the bar.
        tab.spinner = new PF_Spinner(1, true);
        AddChild(tab.spinner);
    } else if (tab.spinner) {
        RemoveChild(tab.spinner);
        delete tab.spinner;
        tab.spinner = nullptr;
    }
    Repaint();
}

void PF_TabBar::DidClickTab(int) {}

// --- Geometry ---

int PF_TabBar::Extra() const
{
    int extra = HasCloseBoxes() ? 24 : 0;
    if (fReserveDirtyMark)
        extra += (fPencil ? fPencil->fWidth : 0) + 4;
    return extra;
}

int PF_TabBar::TabWidth(int index) const
{
    return fTabs[static_cast<size_t>(index)].labelWidth + Extra();
}

int PF_TabBar::TabLeft(int index) const
{
    // With an overlap of 2, tabs 60 and 50 wide start at 1 and 59, and a third would start at 107.
    int left = 1;
    for (int i = 0; i < index; ++i)
        left += TabWidth(i) - TabOverlap();
    return left;
}

int PF_TabBar::TabAt(PF_Point where) const
{
    // Both comparisons are strict and each side gives up half the overlap: a tab 60 wide at 1 is
    // hit from 3 to 59, the next one from 61, and 60 hits neither. Only x is looked at, so callers
    // test y themselves or through InCloseBox.
    const int half = TabOverlap() / 2;
    int left = 1;
    for (int i = 0; i < fVisibleCount && i < TabCount(); ++i) {
        const int width = TabWidth(i);
        if (left + half < where.x && where.x < left + width - half)
            return i;
        left += width - TabOverlap();
    }
    return -1;
}

// The box as DrawCloseBox puts it across the tab, so that a click on any of
// its drawn pixels closes the tab.
bool PF_TabBar::InCloseBox(int index, PF_Point where) const
{
    const int left = TabLeft(index) + 4;
    const int top = (fTabHeight - kCloseBoxSide) / 2 + 2;
    return where.x >= left && where.x <= left + 12 && where.y >= top && where.y <= top + 12;
}

bool PF_TabBar::InChevron(PF_Point where) const
{
    if (!fShowsExcessTabsMenu || fVisibleCount >= TabCount())
        return false;
    // Mirrors the place where InitBackground blits the chevron: in a bar 200 wide with a chevron
    // of 10, x from 183 to 191 hits. Without the image the range is empty.
    const int right = (Width() - 1) - 7;
    const int chevronWidth = fChevron ? fChevron->fWidth : 0;
    return right - chevronWidth < where.x && where.x < right;
}

PF_Point PF_TabBar::PreferredSize()
{
    // The 2 leaves one pixel free at each end: tabs of 60 and 50 with an overlap of 2 need 110,
    // and the last one ends at 108.
    int width = 2;
    for (int i = 0; i < TabCount(); ++i)
        width += TabWidth(i);
    if (TabCount() > 1)
        width -= (TabCount() - 1) * TabOverlap();
    return PF_Point(width, fTabHeight + 2);
}

void PF_TabBar::DoLayout()
{
    // A provisional count; the paint in ActivateTab counts again for the real width. That call
    // comes last because its observers may delete the bar.
    fVisibleCount = TabCount();
    const PF_Point size = PreferredSize();
    SetShape(size.x, size.y);
    ActivateTab(fActiveTab);
}

// --- Messages and repainting ---

void PF_TabBar::Repaint()
{
    // Has the whole layer drawn at once, where Redraw only asks for a refresh of the bar.
    InitBackground();
    if (PF_Layer* layer = Layer())
        layer->OnDraw(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
    else
        Refresh();
}

void PF_TabBar::Redraw()
{
    InitBackground();
    Refresh();
}

void PF_TabBar::SendTabMessage(int what, int tab, const PF_Point* mouse)
{
    PF_Message message(what);
    message.Set("tab", tab);
    if (mouse)
        message.Set("mouse", *mouse);
    SendMessage(&message);
}

void PF_TabBar::HandleMessage(PF_Message* message)
{
    if (!message || message->fWhat != kExcessMenuChoice || !fExcessMenu) {
        PF_View::HandleMessage(message);
        return;
    }
    const int chosen = fExcessMenu->ChosenIndex();
    fExcessMenu->UncheckAll();
    if (PF_MenuItem* item = fExcessMenu->ItemAt(chosen))
        item->fChecked = true;
    // The menu lists the hidden tabs alone, so its first item is tab fVisibleCount: with 5 visible
    // tabs, item 2 is tab 7.
    const int tab = chosen + fVisibleCount;
    if (chosen < 0 || tab >= TabCount())
        return;
    const PF_DeletionWatch self(this);
    if (fDragReorder)
        MoveTab(tab, 0);
    else
        ActivateTab(tab);
    if (!self.Gone())
        SendMessage(fMessage);
}

// --- Pointer ---

void PF_TabBar::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    const PF_DeletionWatch self(this);
    PF_View::OnMouseDown(where, button, modifiers, details);
    if (self.Gone())
        return;
    // Drops what an earlier press left behind, before the early returns, so that a press below the
    // tabs or on the chevron cannot continue an old drag.
    fDragTab = -1;
    fCloseBoxTab = -1;
    if (where.y >= fTabHeight)
        return;
    if (InChevron(where)) {
        PF_Wnd* window = nullptr;
        // The bar may have no layer of its own, so the search climbs until an ancestor's layer
        // gives a window.
        for (const PF_View* view = this; view && !window; view = view->Parent())
            window = view->Layer() ? view->Layer()->Window() : nullptr;
        if (window && fExcessMenu) {
            PF_Rect at(where.x, where.y, where.x, where.y);
            ViewToWnd(at);
            fExcessMenu->Go(window, PF_Point(at.left, at.top), 0);
        }
        return;
    }
    fCloseBoxPressed = false;
    const int tab = TabAt(where);
    if (tab < 0)
        return;
    // Returns before DidClickTab and ActivateTab: a context click leaves the active tab as it is.
    if (button == 2 && fContextMessage != 0) {
        SendTabMessage(fContextMessage, tab, &where);
        return;
    }
    DidClickTab(tab);
    if (self.Gone())
        return;
    // Arms the drag only. While both x values are equal DropTarget returns the tab itself, so a
    // plain click reorders nothing. The activation below also matters to the drag, since
    // ActiveDragOffset moves only a dragged tab that is active.
    if (fDragReorder && fVisibleCount >= 2) {
        fDragTab = tab;
        fDragStartX = fDragCurrentX = where.x;
    }
    // The close message waits for the release. Until then the press goes on as usual, so an
    // inactive tab is activated first.
    if (HasCloseBoxes() && InCloseBox(tab, where)) {
        fCloseBoxTab = tab;
        fCloseBoxPressed = true;
        fDragTab = -1;
        Redraw();
    }
    if (tab == fActiveTab) {
        if (!fShowsExcessTabsMenu)
            Repaint();
        return;
    }
    ActivateTab(tab);
    if (!self.Gone())
        SendMessage(fMessage);
}

void PF_TabBar::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    // The panel that hears the move after the bar may rebuild itself without it.
    const PF_DeletionWatch self(this);
    PF_View::OnMouseMove(where, modifiers, details);
    if (self.Gone())
        return;
    if (fDragTab >= 0) {
        if (where.x != fDragCurrentX) {
            fDragCurrentX = where.x;
            Redraw();
        }
        return;
    }
    if (!HasCloseBoxes())
        return;
    const bool hadHover = fHover;
    const int hadTab = fHoverTab;
    if (where.y >= fTabHeight) {
        fHoverTab = -1;
        fHover = false;
        if (hadHover || hadTab >= 0)
            Redraw();
        return;
    }
    fHoverTab = TabAt(where);
    fHover = fHoverTab >= 0;
    if (fCloseBoxTab >= 0 && fHover) {
        const bool wasPressed = fCloseBoxPressed;
        // While the button is held, the armed box is that of the tab under the pointer, and it
        // shows as pressed only with the pointer inside it.
        fCloseBoxTab = fHoverTab;
        fCloseBoxPressed = InCloseBox(fCloseBoxTab, where);
        if (fCloseBoxPressed || wasPressed != fCloseBoxPressed)
            Redraw();
        return;
    }
    if (hadHover != fHover || hadTab != fHoverTab)
        Redraw();
}

// Where a released drag puts the dragged tab: past a neighbour once it has
// been dragged over more than half of the neighbour's step.
int PF_TabBar::DropTarget() const
{
    // With neighbours of step 50, a drag of 20 to the right stays, 25 to 74 passes one tab and 75
    // passes two; to the left the same distances count. The result stays among the visible tabs,
    // however far the pointer goes.
    const int d = fDragCurrentX - fDragStartX;
    const int ov = TabOverlap();
    int i = fDragTab, h = 0;
    if (d > 0) {
        while (i + 1 < fVisibleCount) {
            const int s = TabWidth(i + 1) - ov;
            if (h + s < d) {
                h += s;
                ++i;
                continue;
            }
            return d >= h + s / 2 ? i + 1 : i;
        }
        return fVisibleCount - 1;
    }
    if (d < 0) {
        while (i > 0) {
            const int s = TabWidth(i - 1) - ov;
            --i;
            if (h + s < -d) {
                h += s;
                continue;
            }
            return -d < h + s / 2 ? i + 1 : i;
        }
        return 0;
    }
    return fDragTab;
}

void PF_TabBar::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    // The close message or the new order may make the owner delete this bar:
    // nothing of it is touched after that.
    const PF_DeletionWatch self(this);
    PF_View::OnMouseUp(where, button, modifiers, details);
    if (self.Gone())
        return;
    if (fDragTab < 0) {
        if (fCloseBoxTab >= 0) {
            // Kept aside and cleared before the redraw, so the box is painted released. The
            // message goes out only if the pointer is still in that tab's box.
            const int tab = fCloseBoxTab;
            fCloseBoxTab = -1;
            fCloseBoxPressed = false;
            Redraw();
            if (TabAt(where) == tab && InCloseBox(tab, where))
                SendTabMessage(fCloseMessage, tab, nullptr);
            if (self.Gone())
                return;
        }
    } else {
        const int dragged = fDragTab;
        // Needs fDragTab, so it is asked before the reset. The reset in turn precedes MoveTab,
        // whose repaint would otherwise still show the tab at its drag offset.
        const int target = DropTarget();
        fDragTab = -1;
        MoveTab(dragged, target);
        if (self.Gone())
            return;
    }
    fDragTab = -1;
    fCloseBoxTab = -1;
    if (!fShowsExcessTabsMenu)
        Repaint();
}

void PF_TabBar::OnMouseExitedWnd()
{
    PF_View::OnMouseExitedWnd();
    // Without this reset the last hovered tab would keep its close box drawn after the pointer has
    // gone.
    if (fHoverTab < 0)
        return;
    fHoverTab = -1;
    fHover = false;
    Redraw();
}
