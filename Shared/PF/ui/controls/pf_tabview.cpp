/*
 * Shows one content view at a time below a strip of overlapping tabs, icon cells or, for a single
 * tab, a title bar. ActivateTab is the centre of it: it takes the other children away or moves
 * them out of sight, places and attaches the chosen view and repaints; presses, layout and the
 * removal of the active tab go through it. The tabs own their views whether or not these are
 * attached as children. Losing the focus or detaching a view may run code that deletes this
 * object, so a PF_DeletionWatch is asked after those steps.
 */
#include "pf_tabview.h"

#include "pf_app.h"
#include "pf_basewidget.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_layer.h"

#include <algorithm>

namespace {

// Where ActivateTab moves inactive views with fKeepViews set: they remain children but lie far
// outside the area shown.
constexpr int kOutOfSight = 10000;
constexpr int kIconLabelTop = 32 + 12;

int HeightOf(const PF_Font* font) { return font ? font->FontHeight() : 11; }
int LineHeightOf(const PF_Font* font) { return font ? font->LineToLineHeight() : 14; }
int WidthIn(const PF_Font* font, const char* text) { return font ? font->StringWidth(text, false) : 0; }

}  // namespace

// A style other than 1 or 2 becomes 0, so later code need not expect further values.
PF_TabView::PF_TabView(unsigned int followFlags, int style, int message, int)
    : PF_View(followFlags), fStyle(style == 1 || style == 2 ? style : 0), fMessage(message)
{
    if (fStyle == 0) {
        fFont = PF_App::gBoldFont;
        // With a font height of 11 the strip is 11 + 5 + 2 = 18 high here, and 63 for style 1
        // below.
        const int h = HeightOf(fFont);
        fStripHeight = h + h / 2 + 2;
    } else {
        fFont = PF_App::gBoldSmallFont ? PF_App::gBoldSmallFont : PF_App::gBoldFont;
        fStripHeight = fStyle == 1 ? HeightOf(fFont) + 32 + 20 : LineHeightOf(fFont) + 1;
    }
}

// The content views belong to the tabs, not to the view tree.
PF_TabView::~PF_TabView()
{
    // Children are detached before the tabs delete their views; a view still in the tree would be
    // deleted a second time by the base class.
    while (!Children().empty())
        RemoveChild(Children().back());
    for (Tab& tab : fTabs)
        delete tab.view;
}

// --- Tabs ---

void PF_TabView::SetIconTabWidths()
{
    // Gives all icon cells one width, that of the widest text or the icon, plus 10. labelWidth
    // already contains that 10, hence the subtraction: texts of 40 and 64 with a smaller icon make
    // every cell 74. As labelWidth itself is not changed, the cells can shrink again when the
    // widest tab goes.
    int widest = 0;
    for (const Tab& tab : fTabs)
        widest = std::max({widest, tab.labelWidth - 10, fIconSize});
    for (Tab& tab : fTabs)
        tab.width = widest + 10;
}

// The tab arrays grow with the tabs, so there is no limit to their number.
void PF_TabView::_AddTab(const char* label, PF_View* view, const PF_image* icon, int* index)
{
    Tab tab;
    tab.label = label ? label : "";
    // The tab keeps its own PF_image object, so it does not hold on to the caller's pointer.
    if (icon)
        tab.icon = std::make_unique<PF_image>(*icon);
    tab.view = view;
    const int textWidth = WidthIn(fFont, tab.label.Buffer());
    tab.width = textWidth + 16;
    tab.labelWidth = textWidth + 10;
    // No index means the end, and one out of range is pulled in: with 3 tabs, -1 becomes 0 and 9
    // becomes 3.
    const int at = index ? std::clamp(*index, 0, TabCount()) : TabCount();
    fTabs.insert(fTabs.begin() + at, std::move(tab));
    if (fStyle == 1)
        SetIconTabWidths();
}

void PF_TabView::InsertTab(const char* label, PF_View* view, int index, const PF_image* icon)
{
    int at = index;
    _AddTab(label, view, icon, &at);
    // Without fKeepViews the view stays unattached until ActivateTab chooses it.
    if (fKeepViews && view)
        AddChild(view);  // told AttachedToWindow when the tab view is in a window
}

std::vector<PF_TabView::Tab>::iterator PF_TabView::TabOf(const PF_View* view)
{
    // A null view matches nothing, not even a tab without a view. RemoveTab relies on this before
    // it uses the pointer.
    return std::find_if(fTabs.begin(), fTabs.end(), [view](const Tab& tab) { return view && tab.view == view; });
}

// Does not delete the view: once its tab is erased, the caller has to take care of it.
void PF_TabView::RemoveTab(PF_View* view)
{
    if (TabOf(view) == fTabs.end())
        return;
    if (view->Parent() == this) {
        // A panel that leaves serves events as it waits for its workers,
        // which may close the window with this tab view or change its tabs.
        const PF_DeletionWatch self(this);
        RemoveChild(view);
        if (self.Gone())
            return;
    }
    // Looked up again, because the tabs may have changed while the view was leaving and the
    // earlier iterator could be invalid.
    const auto found = TabOf(view);
    if (found == fTabs.end())
        return;
    const int index = static_cast<int>(found - fTabs.begin());
    fTabs.erase(found);
    if (fStyle == 1)
        SetIconTabWidths();
    if (index == fActiveTab) {
        if (fTabs.empty())
            fActiveTab = 0;
        else
            ActivateTab(index < TabCount() ? index : index - 1);
    } else if (index < fActiveTab) {
        // Keeps the same view active: with tab 2 active, removing tab 0 makes it tab 1.
        --fActiveTab;
    }
}

PF_View* PF_TabView::ActiveView() const
{
    return fActiveTab >= 0 && fActiveTab < TabCount() ? fTabs[static_cast<size_t>(fActiveTab)].view : nullptr;
}

// With no tabs left (the last panel of a group taken away) nothing is shown
// but the frame.
void PF_TabView::ActivateTab(int index)
{
    // A field that commits as it loses the focus, and a view that serves
    // events as it leaves, may rebuild the dialog, this tab view with it.
    const PF_DeletionWatch self(this);
    PF_Layer* layer = Layer();
    if (layer) {
        // Done while the old view is still attached, so that a field commits in its usual place.
        // Afterwards the layer is compared too, since this view may have been moved to another one
        // and the pointer would no longer be the right one.
        layer->SetFocus(nullptr);
        if (self.Gone() || Layer() != layer)
            return;
    }
    // With no tabs this gives 0 and ActiveView returns null, so the rest detaches children and
    // paints without a view.
    fActiveTab = std::max(0, std::min(index, TabCount() - 1));
    PF_View* active = ActiveView();
    // A copy, because RemoveChild changes the list that the loop would be walking.
    const std::vector<PF_View*> children = Children();
    for (PF_View* child : children) {
        if (child == active)
            continue;
        if (fKeepViews) {
            child->MoveTo(kOutOfSight, kOutOfSight);
            child->OnFrameChange();
        } else {
            RemoveChild(child);
            if (self.Gone())
                return;
        }
    }
    // Placed before it is attached, so that the view joins the tree at its final position. With
    // fKeepViews it usually has a parent already and is only moved back into sight.
    UpdateActiveTabPosition();
    if (active && !active->Parent())
        AddChild(active);
    if (layer && !layer->IsAttached())
        return;  // drawn whole when it is attached to its window
    InitBackground();
    if (layer) {
        layer->SetFocus(nullptr);
        layer->OnDraw(PF_Rect(0, 0, layer->Width() - 1, layer->Height() - 1));
    } else {
        Refresh();
    }
}

void PF_TabView::UpdateActiveTabPosition()
{
    PF_View* view = ActiveView();
    if (!view)
        return;
    const int inset = fFrameless ? 0 : 8;
    const PF_Rect area(inset, fStripHeight + (fFrameless ? 2 : 8), Width() - 1 - inset, Height() - 1 - inset);
    const int areaWidth = area.right - area.left + 1;
    // Centres a narrower view: in a width of 300 with the inset of 8 the area is 284 wide, and a
    // view of 200 starts at 8 + 42 = 50. A wider one starts at the area's left edge and runs past
    // its right; the view is never resized here.
    const int left = view->Width() < areaWidth ? area.left + (areaWidth - view->Width()) / 2 : area.left;
    view->MoveTo(left, area.top);
    view->OnFrameChange();
}

// --- Layout ---

int PF_TabView::TabRowWidth() const
{
    int width = 0;
    for (const Tab& tab : fTabs)
        width += tab.width;
    // Neighbours share two pixels. The condition keeps an empty row at 0, where the formula would
    // give 2.
    return TabCount() > 1 ? width - 2 * (TabCount() - 1) : width;
}

PF_Point PF_TabView::PreferredSize()
{
    // Measures every tab's view, not just the active one, so that switching tabs needs no new
    // size.
    int maxWidth = 1, maxHeight = 1;
    for (const Tab& tab : fTabs) {
        if (!tab.view)
            continue;
        const PF_Point size = tab.view->PreferredSize();
        maxWidth = std::max(maxWidth, size.x);
        maxHeight = std::max(maxHeight, size.y);
    }
    const int margin = fFrameless ? 0 : 16;
    // Matches UpdateActiveTabPosition: content of 200 by 100 under a strip of 18 asks for 216 by
    // 134 if the tab row is no wider, which leaves 8 pixels on each side of the content.
    return PF_Point(std::max(maxWidth, TabRowWidth()) + margin, maxHeight + fStripHeight + (fFrameless ? 3 : 16));
}

void PF_TabView::DoLayout()
{
    // The contents are laid out first, as PreferredSize then asks them for their sizes.
    for (const Tab& tab : fTabs) {
        if (tab.view)
            tab.view->DoLayout();
    }
    const PF_Point size = PreferredSize();
    SetShape(size.x, size.y);
    ActivateTab(fActiveTab);
}

// --- Pointer ---

// Icon cells lie side by side from the left edge; the other tabs overlap by
// two pixels from the inset and are hit inside their overlap.
int PF_TabView::TabAt(PF_Point where) const
{
    if (where.y < 0 || where.y >= fStripHeight)
        return -1;
    int x = fStyle == 1 ? 0 : FirstTabLeft();
    for (int i = 0; i < TabCount(); ++i) {
        const int width = TabWidth(i);
        // A tab of width 60 at x = 8 is hit from 10 to 66; the next starts at 66 and is hit from
        // 68, so 67 belongs to neither.
        if (fStyle == 1 ? (x <= where.x && where.x < x + width) : (x + 1 < where.x && where.x < x + width - 1))
            return i;
        x += fStyle == 1 ? width : width - 2;
    }
    return -1;
}

void PF_TabView::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    const PF_DeletionWatch self(this);
    PF_View::OnMouseDown(where, button, modifiers, details);
    if (self.Gone() || !IsEnabled())
        return;  // a disabled tab view shows its tabs but keeps the one it has
    const int tab = TabAt(where);
    if (tab < 0 || tab == fActiveTab)
        return;
    // Comes before the message, so the receiver finds the new tab already active.
    ActivateTab(tab);
    if (!self.Gone() && fMessage != 0)
        SendMessage(fMessage);
}

// --- Focus ---

PF_View* PF_TabView::AdvanceFocus(bool backward)
{
    PF_View* shown = ActiveView();
    // The active view may not be attached yet, for example before the first ActivateTab; then
    // there is nothing to focus.
    return shown && shown->Parent() == this ? shown->AdvanceFocus(backward) : nullptr;
}

// --- Drawing ---

int PF_TabView::CornerRadius() const
{
    // The same rule as in PF_TabBar: a font height of 11 with roundness 0.5 gives a radius of 4.
    const float font = static_cast<float>(PF_BaseWidget::RegularFontHeight());
    return PF_BaseWidget::Round(font / 11.0f * (PF_BaseWidget::gWidgetRoundness * 4.0f + 2.0f));
}

void PF_TabView::DrawIconTabs(PF_Graphics* g)
{
    // Steps by the full cell width, as TabAt does for this style; the two must agree for clicks to
    // hit the drawn cell.
    int x = 0;
    for (int i = 0; i < TabCount(); ++i) {
        const Tab& tab = fTabs[static_cast<size_t>(i)];
        if (i == fActiveTab) {
            g->SetColor(PF_ColorOps::WidgetOutline);
            g->FillRect(PF_Rect(x, 0, x + tab.width, fStripHeight));
        }
        if (tab.icon) {
            const int iconLeft = tab.width - fIconSize > 0 ? x + (tab.width - fIconSize) / 2 : x;
            if (IsEnabled())
                g->BlitAlpha(tab.icon.get(), static_cast<float>(iconLeft), 8.0f, false);
            else
                g->BlitAlphaMod(tab.icon.get(), static_cast<float>(iconLeft), 8.0f, -160);
        }
        g->SetColor(PF_ColorOps::Text);
        g->DrawString(tab.label.Buffer(), PF_Rect(x, kIconLabelTop, x + tab.width, fStripHeight), TEXT_CENTER,
                      TEXT_TOP);
        x += tab.width;
    }
    const int r = CornerRadius();
    g->SetColor(PF_ColorOps::WidgetShadow);
    // The shadow lies one pixel further in and down, and is drawn first so that the outline stays
    // on top.
    g->FrameRoundedRect(PF_Rect(1, fStripHeight + 1, Width() - 2, Height()), r);
    g->SetColor(PF_ColorOps::WidgetOutline);
    g->FrameRoundedRect(PF_Rect(0, fStripHeight, Width() - 1, Height() - 1), r);
}

void PF_TabView::DrawTitleBar(PF_Graphics* g)
{
    const PF_Rect bar(0, 0, Width() - 1, fStripHeight);
    g->RoundedGradientFill(bar, 0, true, PF_ColorOps::ButtonGradient1, PF_ColorOps::ButtonGradient2);
    g->fFont = PF_App::gBoldSmallFont ? PF_App::gBoldSmallFont : fFont;
    // InitBackground comes here only with exactly one tab, so front() is valid.
    const char* label = fTabs.front().label.Buffer();
    g->SetColor(PF_ColorOps::WidgetFill);
    g->DrawString(label, PF_Rect(bar.left + 1, bar.top + 1, bar.right + 1, bar.bottom + 1), TEXT_CENTER, TEXT_CENTER);
    g->SetColor(PF_ColorOps::Text);
    g->DrawString(label, bar, TEXT_CENTER, TEXT_CENTER);
    g->SetColor(PF_ColorOps::WidgetOutline);
    g->FillRect(PF_Rect(bar.left, bar.top, bar.right, bar.top));
    g->FillRect(PF_Rect(bar.left, bar.bottom, bar.right, bar.bottom));
    g->FillRect(PF_Rect(bar.left, bar.top, bar.left, bar.bottom));
    g->FillRect(PF_Rect(bar.right, bar.top, bar.right, bar.bottom));
}

void PF_TabView::DrawTab(PF_Graphics* g, int index, int left, bool active)
{
    const int r = CornerRadius();
    // Reaches below the strip so that the lower rounded corners vanish under the panel DrawTabs
    // fills later. The text is centred in the strip alone, without that extra height.
    const PF_Rect rect(left, 0, left + TabWidth(index) - 1, fStripHeight + r + 1);
    if (active) {
        g->SetColor(PF_ColorOps::TabBackground);
        g->FillRoundedRect(rect, r);
    } else {
        g->RoundedGradientFill(rect, r, true, PF_ColorOps::WidgetFill, PF_ColorOps::WidgetFill);
    }
    g->SetColor(PF_ColorOps::WidgetOutline);
    g->FrameRoundedRect(rect, r);
    g->SetColor(PF_ColorOps::Text);
    g->DrawString(TabLabel(index).Buffer(), PF_Rect(rect.left, rect.top, rect.right, fStripHeight - 1), TEXT_CENTER,
                  TEXT_CENTER);
}

void PF_TabView::DrawTabs(PF_Graphics* g)
{
    // The positions are worked out first because the tabs are painted from right to left, each
    // over the edge of its right neighbour, with the active one last and on top.
    std::vector<int> lefts;
    int left = FirstTabLeft();
    for (int i = 0; i < TabCount(); ++i) {
        lefts.push_back(left);
        left += TabWidth(i) - 2;
    }
    for (int i = TabCount() - 1; i >= 0; --i) {
        if (i != fActiveTab)
            DrawTab(g, i, lefts[static_cast<size_t>(i)], false);
    }
    if (fActiveTab < TabCount())
        DrawTab(g, fActiveTab, lefts[static_cast<size_t>(fActiveTab)], true);
    const int w = Width(), h = Height();
    g->SetColor(PF_ColorOps::TabBackground);
    g->FillRect(PF_Rect(1, fStripHeight + 1, w - 2, h - 1));
    g->SetColor(PF_ColorOps::WidgetOutline);
    g->FrameRoundedRect(PF_Rect(0, fStripHeight, w - 1, h - 1), CornerRadius());
    if (fActiveTab >= TabCount())
        return;
    g->SetSmoothing(false);
    const int activeLeft = lefts[static_cast<size_t>(fActiveTab)];
    g->SetColor(PF_ColorOps::TabBackground);
    // Opens the panel's top outline below the active tab: for a tab of 60 at 8 it fills 9 to 66
    // and leaves the tab's side lines at 8 and 67.
    g->FillRect(PF_Rect(activeLeft + 1, fStripHeight, activeLeft + TabWidth(fActiveTab) - 2, fStripHeight + 1));
}

void PF_TabView::InitBackground()
{
    if (PF_Graphics* g = ViewGraphics()) {
        g->fFont = fFont;
        g->SetBezierTolerance(2);
        g->SetSmoothing(true);
        g->Clear(PF_ColorOps::WindowBackground);
        // Icon style wins over title bar mode, and a title bar gives way to tabs as soon as there
        // is a second one.
        if (fStyle == 1)
            DrawIconTabs(g);
        else if (fTitleBarMode && TabCount() == 1)
            DrawTitleBar(g);
        else
            DrawTabs(g);
    }
    PF_View::InitBackground();
}
