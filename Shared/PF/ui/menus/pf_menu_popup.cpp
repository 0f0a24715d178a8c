// The menu as a pop-up: opening beside a point, the columns, drawing, following
// the pointer through submenus, and choosing an item.
#include "pf_menu.h"

#include "pf_app.h"
#include "pf_clock.h"
#include "pf_colorops.h"
#include "pf_convertutf.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_keys.h"
#include "pf_menubar.h"
#include "pf_message.h"
#include "pf_modifierkeys.h"
#include "pf_popupmenu.h"
#include "pf_screen.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr float kBlinkSeconds = 0.06f;
constexpr float kOpeningReleaseSeconds = 0.5f;
constexpr int kBlinkSteps = 5;
constexpr int kEscapeKey = -2;
constexpr int64_t kLongestMenuSpan = 1 << 20;  // as long as a layer may be

using PF_ModifierKeys::kCommand;
using PF_ModifierKeys::kOption;
using PF_ModifierKeys::kShift;

// The shortcut label's format for a set of modifiers; null for none. The
// Command role is the Control key here.
const char* ShortcutFormat(unsigned modifiers)
{
    const bool shift = modifiers & kShift, option = modifiers & kOption;
    if (modifiers & kCommand) {
        if (shift && option)
            return "Ctrl+Alt+Shift+%s";
        if (shift)
            return "Ctrl+Shift+%s";
        return option ? "Ctrl+Alt+%s" : "Ctrl+%s";
    }
    if (shift && option)
        return "Alt+Shift+%s";
    if (shift)
        return "Shift+%s";
    return option ? "Alt+%s" : nullptr;
}

// The key as the label writes it: its character in UTF-8, beyond ASCII too,
// or a function key's name; nothing for a code that is neither.
bool IsFunctionKey(int key)
{
    return key <= PF_Key::F1 && key > PF_Key::F1 - 20;
}

std::string KeyText(int key)
{
    if (IsFunctionKey(key))
        return "F" + std::to_string(PF_Key::F1 - key + 1);
    return key > 0 ? UTF8OfCodePoint(static_cast<UTF32>(key)) : std::string();
}

int TextWidth(const PF_Font* font, const char* text)
{
    return font ? font->StringWidth(text, false) : 0;
}

bool InsideInclusive(const PF_Rect& r, PF_Point p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The visible frame of the screen that holds the point (framework screen
// coordinates, right and bottom one past), else the last screen's full frame;
// false when there is no screen at all.
bool ScreenFrameAt(PF_Point screenPoint, PF_Rect* frame)
{
    PFScreenInfo info;
    bool any = false;
    for (int i = 0; PF_Screen::ScreenInfoAtIndex(i, &info); ++i) {
        any = true;
        if (screenPoint.x >= info.frame.left && screenPoint.x < info.frame.right && screenPoint.y >= info.frame.top
            && screenPoint.y < info.frame.bottom) {
            *frame = info.visibleFrame;
            return true;
        }
    }
    if (any)
        *frame = info.frame;
    return any;
}

}  // namespace

// --- Opening ---

void PF_Menu::Go(PF_Wnd* window, PF_Point point, int avoidWidth, int)
{
    if (!window || IsShown())
        return;
    if (fGoProc)
        fGoProc(this);
    fBlinkCounter = -1;
    fChosen = false;
    fHighlighted = -1;
    fOpenSubmenu = nullptr;
    fOpening.Start();
    Open(window, point, avoidWidth);
    fCloseTime = 0;
}

// The free part of the screen at a point of the window.
PF_Rect PF_Menu::VisibleFrame(PF_Wnd* window, PF_Point point)
{
    const PF_Point location = window->GetLocation();
    PF_Rect visible;
    if (!ScreenFrameAt(PF_Point(location.x + point.x + 1, location.y + point.y + 1), &visible)) {
        // No screen: the parent window bounds the menu.
        const PF_Rect content = window->ContentBounds();
        visible = PF_Rect(location.x, location.y, location.x + content.right - content.left + 1,
                          location.y + content.bottom - content.top + 1);
    }
    return visible;
}

void PF_Menu::Open(PF_Wnd* window, PF_Point point, int avoidWidth)
{
    // A point from a stray message may lie anywhere; the screen takes it from here.
    const auto bounded = [](int v) { return static_cast<int>(std::clamp<int64_t>(v, -kLongestMenuSpan, kLongestMenuSpan)); };
    point = PF_Point(bounded(point.x), bounded(point.y));
    fOpenPoint = point;
    fOpenAvoidWidth = avoidWidth;
    const PF_Rect visible = VisibleFrame(window, point);
    fFont = fMenuBar || fSupermenu ? PF_App::gMenuFont : PF_App::gRegularFont;
    const int lineHeight = fFont ? fFont->LineToLineHeight() : 16;
    fItemHeight = lineHeight + lineHeight / 4;
    Place(window, point, avoidWidth, visible, LayOutColumns(visible.bottom - visible.top));
    window->AddLayer(this, true);
}

// Items that change while the menu is shown (a listing that arrives fills
// it) are laid out and drawn anew once the changes are done, at the place the
// menu opened; a choice that blinks is left to finish.
void PF_Menu::ItemsChanged()
{
    if (IsShown() && fRelayoutTimerId == 0 && fBlinkCounter < 0)
        fRelayoutTimerId = Window()->SetTimer(0, this, kRelayoutMessage, nullptr);
}

// A menu of the same size is drawn again where it stands; one that needs
// another size opens anew in a window of that size.
void PF_Menu::Relayout()
{
    PF_Wnd* owner = OwnerWindow();
    if (!IsShown() || !owner || fBlinkCounter >= 0)
        return;
    const int kept = fHighlighted;
    const PF_MenuItem* item = ItemAt(kept);
    const PF_Rect visible = VisibleFrame(owner, fOpenPoint);
    const PF_Point size = LayOutColumns(visible.bottom - visible.top);
    const int width = std::min(size.x, std::max(1, visible.right - visible.left));
    const int height = std::min(size.y, std::max(1, visible.bottom - visible.top));
    if (width != Width() || height != Height()) {
        CloseOpenSubmenu();
        TakeOffWindow();
        Open(owner, fOpenPoint, fOpenAvoidWidth);
    } else if (!item || item->fSubmenu != fOpenSubmenu) {
        CloseOpenSubmenu();  // it belongs to an item that went or moved
    }
    SetHighlight(item && !item->fText.IsEmpty() && item->fEnabled ? kept : -1);
}

// The widest label (with room for a row's icon buttons), the widest shortcut
// format, the check and arrow margins and the icon column.
int PF_Menu::Measure() const
{
    const int h = fItemHeight;
    int width = 8;
    unsigned seen = 0;
    int bareKeys = 0;  // function keys without modifiers, which have labels of their own
    for (const PF_MenuItem& item : fItems) {
        const int icons = static_cast<int>(item.fSubItems.size()) * (h + 8);
        width = std::max(width, TextWidth(fFont, item.fText.Buffer()) + icons);
        if (item.fKey)
            seen |= item.fModifiers & (kShift | kCommand | kOption);
        if (IsFunctionKey(item.fKey) && !ShortcutFormat(item.fModifiers))
            bareKeys = std::max(bareKeys, TextWidth(PF_App::gRegularFont, ShortcutLabel(item).c_str()));
    }
    if (const char* format = ShortcutFormat(seen))
        width += 8 + std::max(TextWidth(fFont, format), bareKeys);
    else if (bareKeys > 0)
        width += 8 + bareKeys;
    width += 24;
    if (fIconSize.x != 0 && fIconSize.y != 0)
        width += fIconSize.x + 4;
    return width + 16;
}

void PF_Menu::SizeForScreen(int visibleHeight)
{
    const PF_Point size = LayOutColumns(visibleHeight);
    SetShape(size.x, size.y);
}

// A menu of many items or very wide labels may be far larger than any screen:
// its size is worked out in 64 bits and bounded, and only the part that fits
// the screen ever gets pixels.
PF_Point PF_Menu::LayOutColumns(int visibleHeight)
{
    const int h = fItemHeight;
    fColumnWidth = Measure();
    int rows = 0, separators = 0;
    for (const PF_MenuItem& item : fItems) {
        if (item.fIconSubItem)
            continue;
        (item.fText.IsEmpty() ? separators : rows) += 1;
    }
    int64_t height = int64_t{rows} * h + int64_t{separators} * (h / 3);
    fItemsPerColumn = fCount;
    // At least one item a column, however short the screen.
    if (visibleHeight - 7 < height && fItemsPerColumn > 1) {
        fItemsPerColumn = std::clamp((visibleHeight - 7) / std::max(1, h), 1, fItemsPerColumn - 1);
        height = int64_t{fItemsPerColumn} * h;
    }
    fColumnHeight = static_cast<int>(std::min<int64_t>(height, kLongestMenuSpan));
    fColumns = fItemsPerColumn >= fCount || fItemsPerColumn <= 0 ? 1 : (fCount + fItemsPerColumn - 1) / fItemsPerColumn;
    const int64_t width = fFixedWidth ? Width() : int64_t{fColumns} * fColumnWidth;
    return PF_Point(static_cast<int>(std::clamp<int64_t>(width, 1, kLongestMenuSpan)), fColumnHeight + 8);
}

void PF_Menu::Place(PF_Wnd* window, PF_Point point, int avoidWidth, const PF_Rect& visible, PF_Point size)
{
    const int width = std::min(size.x, std::max(1, visible.right - visible.left));
    const int height = std::min(size.y, std::max(1, visible.bottom - visible.top));
    SetShape(width, height);
    const PF_Point location = window->GetLocation();
    PF_Point at = point;
    const int overflowX = location.x + point.x + width - visible.right;
    if (overflowX > 0)
        at.x = avoidWidth != 0 ? point.x - (width + avoidWidth) : at.x - overflowX;
    const int overflowY = location.y + point.y + height - visible.bottom;
    if (overflowY > 0)
        at.y -= overflowY;
    // A submenu too wide for either side of its item, like any menu moved
    // back from the right or bottom, stops at the screen's left and top.
    at.x = std::max(at.x, visible.left - location.x);
    at.y = std::max(at.y, visible.top - location.y);
    SetLocation(at.x, at.y);
}

// --- Geometry ---

std::vector<int> PF_Menu::RowTops() const
{
    const int h = fItemHeight;
    std::vector<int> tops(static_cast<size_t>(std::max(0, fCount)));
    int y = 2;
    for (int i = 0; i < fCount; ++i) {
        tops[static_cast<size_t>(i)] = y;
        const PF_MenuItem& item = fItems[static_cast<size_t>(i)];
        if (item.fIconSubItem)
            continue;
        const bool nextSeparator = i + 1 < fCount && fItems[static_cast<size_t>(i + 1)].fText.IsEmpty();
        y += item.fText.IsEmpty() || nextSeparator ? 2 * h / 3 : h;
    }
    return tops;
}

PF_Rect PF_Menu::ItemRect(int index) const
{
    return ItemRectAt(index, RowTops());
}

PF_Rect PF_Menu::ItemRectAt(int index, const std::vector<int>& tops) const
{
    if (index < 0 || index >= fCount)
        return PF_Rect(0, 0, -1, -1);
    const PF_MenuItem& item = fItems[static_cast<size_t>(index)];
    const int h = fItemHeight;
    if (item.fIconSubItem) {
        const PF_Rect parent = ItemRectAt(item.fParentIndex, tops);
        const PF_MenuItem& row = fItems[static_cast<size_t>(item.fParentIndex)];
        const auto k = std::find(row.fSubItems.begin(), row.fSubItems.end(), &item) - row.fSubItems.begin();
        const int x = 16 + static_cast<int>(k) * (h + 2);
        return PF_Rect(x, parent.top, x + h, parent.bottom);
    }
    const int y = tops[static_cast<size_t>(index)];
    PF_Rect r(2, y, 0, y + h - 1);
    // Items beyond a column's count move into the columns to the right.
    // Columns far beyond the screen stay beyond it rather than wrap round.
    const int column = fItemsPerColumn > 0 ? index / fItemsPerColumn : 0;
    r.left = static_cast<int>(std::min<int64_t>(2 + int64_t{column} * fColumnWidth, kLongestMenuSpan));
    r.top -= column * fColumnHeight;
    r.bottom -= column * fColumnHeight;
    r.right = static_cast<int>(std::min<int64_t>(int64_t{r.left} - 5 + fColumnWidth, kLongestMenuSpan));
    if (!item.fSubItems.empty()) {
        r.left = 16 + static_cast<int>(item.fSubItems.size()) * (h + 2);
        r.right = Width() - 1 - 2;
    }
    return r;
}

int PF_Menu::PickItem(PF_Point where) const
{
    const std::vector<int> tops = RowTops();
    for (int i = 0; i < fCount; ++i) {
        if (!InsideInclusive(ItemRectAt(i, tops), where))
            continue;
        const PF_MenuItem& item = fItems[static_cast<size_t>(i)];
        return !item.fText.IsEmpty() && item.fEnabled ? i : -1;
    }
    return -1;
}

// --- Drawing ---

void PF_Menu::InitBackground()
{
    PF_Layer::InitBackground();
    DrawMe();
}

std::string PF_Menu::ShortcutLabel(const PF_MenuItem& item)
{
    const char* format = item.fKey ? ShortcutFormat(item.fModifiers) : nullptr;
    const std::string key = KeyText(item.fKey);
    // A function key is a shortcut by itself; a character needs a modifier.
    if (!format && IsFunctionKey(item.fKey))
        return key;
    if (!format || key.empty())
        return std::string();
    char label[48];
    snprintf(label, sizeof label, format, key.c_str());
    return label;
}

void PF_Menu::DrawMe()
{
    PF_Graphics* graphics = LayerGraphics();
    if (!graphics)
        return;
    const int w = Width() - 1, h = Height() - 1;
    graphics->Clear(PF_ColorOps::WidgetFill);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->DrawLine(0, 0, 0, static_cast<float>(h));
    graphics->DrawLine(static_cast<float>(w), 0, static_cast<float>(w), static_cast<float>(h));
    graphics->DrawLine(0, 0, static_cast<float>(w), 0);
    graphics->DrawLine(0, static_cast<float>(h), static_cast<float>(w), static_cast<float>(h));
    for (int i = 1; i < fColumns; ++i) {
        const float x = static_cast<float>(i * fColumnWidth);
        graphics->DrawLine(x - 1, 4, x - 1, static_cast<float>(h - 4));
        graphics->DrawLine(x, 4, x, static_cast<float>(h - 4));
    }
    graphics->SetSmoothing(true);
    graphics->fFont = fFont;
    const std::vector<int> tops = RowTops();
    for (int i = 0; i < fCount; ++i)
        DrawItem(graphics, i, ItemRectAt(i, tops));
    graphics->SetSmoothing(false);
}

void PF_Menu::DrawItem(PF_Graphics* graphics, int index, const PF_Rect& r)
{
    const PF_MenuItem& item = fItems[static_cast<size_t>(index)];
    const int mid = r.top + (r.bottom - r.top + 1) / 2;
    const bool highlighted = index == fHighlighted;
    if (highlighted) {
        graphics->SetColor(PF_ColorOps::Selection);
        graphics->FillRect(r);
    }
    if (item.fText.IsEmpty()) {
        graphics->SetSmoothing(false);
        graphics->SetColor(PF_ColorOps::WidgetOutline);
        graphics->DrawLine(static_cast<float>(r.left + 8), static_cast<float>(mid), static_cast<float>(r.right - 8),
                           static_cast<float>(mid));
        graphics->DrawLine(static_cast<float>(r.left + 8), static_cast<float>(mid + 1),
                           static_cast<float>(r.right - 8), static_cast<float>(mid + 1));
        graphics->SetSmoothing(true);
        return;
    }
    const rgb_color text = highlighted      ? PF_ColorOps::ListSelectionText
                           : !item.fEnabled ? PF_ColorOps::DisabledText
                                            : PF_ColorOps::Text;
    graphics->SetColor(text);
    PF_Rect textRect = r;
    if (!item.fIconSubItem && fIconSize.x == 0 && fIconSize.y == 0)
        textRect.left += item.fSubItems.empty() ? 16 : 2;
    else if (!item.fIconSubItem) {
        PF_Rect box(r.left + 16, r.top, r.left + 16 + fIconSize.x, r.bottom);
        if (box.bottom - box.top > fIconSize.y)
            box.top += (box.bottom - box.top - fIconSize.y) / 2;
        if (item.fIcon && item.fIcon->fPixels)
            DrawIcon(graphics, *item.fIcon, box);
        textRect.left = box.right + 4;
    }
    if (item.fIconSubItem && item.fIcon) {
        graphics->BlitAlpha(item.fIcon, static_cast<float>(r.left + (r.right - r.left - item.fIcon->fWidth + 1) / 2),
                            static_cast<float>(r.top + (r.bottom - r.top - item.fIcon->fHeight + 1) / 2), false);
        return;
    }
    // In a rectangle TEXT_LEFT keeps to the left edge and TEXT_RIGHT to the right one.
    graphics->DrawString(item.fText.Buffer(), textRect, TEXT_LEFT, TEXT_CENTER);
    const std::string label = ShortcutLabel(item);
    if (!label.empty()) {
        graphics->fFont = PF_App::gRegularFont;
        graphics->DrawString(label.c_str(), textRect, TEXT_RIGHT, TEXT_CENTER);
        graphics->fFont = fFont;
    }
    if (fDrawsCheckMarks && item.fChecked) {
        graphics->SetPenWidth(2);
        graphics->DrawLine(static_cast<float>(r.left + 2), static_cast<float>(mid + 1), static_cast<float>(r.left + 4),
                           static_cast<float>(mid + 3));
        graphics->DrawLine(static_cast<float>(r.left + 4), static_cast<float>(mid + 3),
                           static_cast<float>(r.left + 10), static_cast<float>(mid - 3));
        graphics->SetPenWidth(1);
    }
    if (item.fSubmenu) {
        const float s = static_cast<float>((r.bottom - r.top + 1) / 5);
        const float cx = static_cast<float>(r.right - (r.bottom - r.top + 1) / 2);
        const float cy = static_cast<float>(r.top + (r.bottom - r.top + 1) / 2);
        const PF_Vector2 corners[] = {{cx - s, cy - s}, {cx + s, cy}, {cx - s, cy + s}};
        graphics->BeginShape();
        for (int i = 0; i < 3; ++i) {
            PF_Vector2 edge[2] = {corners[i], corners[(i + 1) % 3]};
            graphics->AddLine(edge, -1, -1);
        }
        graphics->EndShape();
    }
}

// A small icon keeps its own size, a pixel in from the box's edge where the
// box has room to spare; one larger than the box is squeezed into it.
void PF_Menu::DrawIcon(PF_Graphics* graphics, const PF_image& icon, const PF_Rect& box)
{
    const auto place = [](int start, int room, int size, int* at) {
        *at = size < room ? start + (room - size) / 2 + 1 : start;
        return std::min(size, room);
    };
    int x = 0, y = 0;
    const int w = place(box.left, box.right - box.left + 1, icon.fWidth, &x);
    const int h = place(box.top, box.bottom - box.top + 1, icon.fHeight, &y);
    if (w == icon.fWidth && h == icon.fHeight)
        graphics->BlitAlpha(&icon, static_cast<float>(x), static_cast<float>(y), false);
    else
        graphics->StretchBlitAlpha(&icon, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                   static_cast<float>(h), true, false);
}

// --- Pointer ---

PF_Point PF_Menu::ToScreen(PF_Point where) const
{
    const PF_Point location = Window() ? Window()->GetLocation() : PF_Point();
    return PF_Point(where.x + Frame().left + location.x, where.y + Frame().top + location.y);
}

PF_Point PF_Menu::FromScreen(PF_Point screenPoint) const
{
    const PF_Point location = Window() ? Window()->GetLocation() : PF_Point();
    return PF_Point(screenPoint.x - Frame().left - location.x, screenPoint.y - Frame().top - location.y);
}

void PF_Menu::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_Layer::OnMouseMove(where, modifiers, details);
    if (fBlinkCounter >= 0)
        return;
    const bool outside = !InsideInclusive(PF_Rect(0, 0, Width() - 1, Height() - 1), where);
    if (outside && (fOpenSubmenu || fSupermenu || fMenuBar)) {
        const PF_Point screen = ToScreen(where);
        if (fSupermenu && fSupermenu->OnMouseMoveFromSubmenu(screen, modifiers, details))
            return;
        if (fOpenSubmenu && fOpenSubmenu->OnMouseMoveFromSupermenu(screen, modifiers, details))
            return;
        if (fMenuBar) {
            fMenuBar->OnMenuMove(screen, modifiers, details);
            return;
        }
    }
    int pick = PickItem(where);
    if (pick < 0 && fHighlighted >= 0 && fItems[static_cast<size_t>(fHighlighted)].fSubmenu)
        pick = fHighlighted;
    if (pick == fHighlighted)
        return;
    CloseOpenSubmenu();
    SetHighlight(pick);
    if (pick >= 0 && fItems[static_cast<size_t>(pick)].fSubmenu) {
        const PF_Rect r = ItemRect(pick);
        // Submenus open on the window this menu stands on, beside it rather
        // than inside its window, so that a chain can close from within any of
        // its menus without taking a window that is still handling the event.
        fOpenSubmenu = fItems[static_cast<size_t>(pick)].fSubmenu;
        const PF_Point home = HomeLocation();
        fOpenSubmenu->Go(OwnerWindow(), PF_Point(home.x + r.right, home.y + r.top), r.right - r.left + 1);
    }
}

bool PF_Menu::OnMouseMoveFromSubmenu(PF_Point screenPoint, unsigned modifiers, PF_Message* details)
{
    if (!IsShown())
        return false;
    const PF_Point where = FromScreen(screenPoint);
    if (!InsideInclusive(PF_Rect(0, 0, Width() - 1, Height() - 1), where))
        return fSupermenu && fSupermenu->OnMouseMoveFromSubmenu(screenPoint, modifiers, details);
    if (PickItem(where) == fHighlighted)
        return false;
    OnMouseMove(where, modifiers, details);
    return true;
}

bool PF_Menu::OnMouseMoveFromSupermenu(PF_Point screenPoint, unsigned modifiers, PF_Message* details)
{
    if (!IsShown())
        return false;
    const PF_Point where = FromScreen(screenPoint);
    if (!InsideInclusive(PF_Rect(0, 0, Width() - 1, Height() - 1), where))
        return fOpenSubmenu && fOpenSubmenu->OnMouseMoveFromSupermenu(screenPoint, modifiers, details);
    if (PickItem(where) == fHighlighted)
        return false;
    OnMouseMove(where, modifiers, details);
    return true;
}

void PF_Menu::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_Layer::OnMouseDown(where, button, modifiers, details);
    if (!fChosen)
        fOpening.Stop();  // from now on every release counts
}

void PF_Menu::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_Layer::OnMouseUp(where, button, modifiers, details);
    if (fChosen)
        return;
    if (fOpening.IsRunning() && fOpening.ElapsedTime() < kOpeningReleaseSeconds)
        return;  // the release of the press that opened the menu
    fChosenIndex = -1;
    if (fOpenSubmenu && fOpenSubmenu->IsShown()) {
        fOpenSubmenu->OnMouseUp(fOpenSubmenu->FromScreen(ToScreen(where)), button, modifiers, details);
        return;
    }
    if (fHighlighted < 0)
        return;
    const int pick = PickItem(where);
    if (pick >= 0 && fItems[static_cast<size_t>(pick)].fCommand != 0)
        ChooseItem(pick);
}

void PF_Menu::ChooseItem(int index)
{
    fChosenIndex = index;
    fChosen = true;
    fBlinkCounter = 0;
    fHighlighted = index;
    if (!IsShown())
        return;
    PF_MenuItem& item = fItems[static_cast<size_t>(index)];
    int message = kBlinkMessage;
    if (item.fIconSubItem) {
        OnClickPreAction(index, item);
        if (item.fTimerMessage != 0)
            message = item.fTimerMessage;
    }
    fTimerId = Window()->SetTimer(kBlinkSeconds, this, message, nullptr);
}

void PF_Menu::HandleMessage(PF_Message* message)
{
    if (message->fWhat == kBlinkMessage) {
        if (fBlinkCounter > kBlinkSteps - 1)
            return;
        ++fBlinkCounter;
        const int kept = fHighlighted;
        if (fBlinkCounter % 2 == 1)
            fHighlighted = -1;
        DrawMe();
        fHighlighted = kept;
        Refresh(ItemRect(fHighlighted));
        if (fBlinkCounter == kBlinkSteps)
            SendChosen();
        return;
    }
    if (message->fWhat == kRelayoutMessage) {
        if (fRelayoutTimerId != 0 && Window())
            Window()->KillTimer(fRelayoutTimerId);
        fRelayoutTimerId = 0;
        Relayout();
        return;
    }
    if (message->fWhat == kSendNowMessage) {
        SendChosen();
        return;
    }
    if (Window())
        Window()->HandleMessage(message);
}

// The outermost menu of the chain that has a target wins when this one has none.
PF_Handler* PF_Menu::ChainTarget() const
{
    PF_Handler* target = fTarget;
    for (const PF_Menu* menu = fSupermenu; !fTarget && menu; menu = menu->fSupermenu) {
        if (menu->fTarget)
            target = menu->fTarget;
    }
    return target;
}

void PF_Menu::SendChosen()
{
    if (fTimerId != 0 && Window())
        Window()->KillTimer(fTimerId);
    fTimerId = 0;
    PF_Handler* target = ChainTarget();
    // Items may have come or gone while the choice blinked: the highlight
    // followed the item chosen, and the target reads its index from here.
    fChosenIndex = fHighlighted;
    const int command = fHighlighted >= 0 ? fItems[static_cast<size_t>(fHighlighted)].fCommand : 0;
    // Closing tells the owners, who may delete the menu and the button that
    // would take the command with it.
    const PF_DeletionWatch self(this);
    RemoveMe();
    if (self.Gone())
        return;
    if (target && command != 0)
        target->SendMessage(command);
}

// --- Closing ---

void PF_Menu::SetHighlight(int index)
{
    fHighlighted = index;
    DrawMe();
    Refresh(PF_Rect(0, 0, Width() - 1, Height() - 1));
}

// The submenu leaves its window before it is stopped: stopping a menu that is
// shown closes its supermenus too, as Escape and a choice in it should.
void PF_Menu::CloseOpenSubmenu()
{
    PF_Menu* submenu = fOpenSubmenu;
    fOpenSubmenu = nullptr;
    if (!submenu || !submenu->IsShown())
        return;
    submenu->TakeOffWindow();
    submenu->Stop();
}

void PF_Menu::TakeOffWindow()
{
    if (fTimerId != 0 && Window())
        Window()->KillTimer(fTimerId);
    if (fRelayoutTimerId != 0 && Window())
        Window()->KillTimer(fRelayoutTimerId);
    fTimerId = 0;
    fRelayoutTimerId = 0;
    if (PF_Wnd* owner = OwnerWindow())
        owner->RemoveLayer(this);
    else if (Window())
        Window()->RemoveLayer(this);
}

void PF_Menu::TellMenuBarClosed()
{
    if (fMenuBar)
        fMenuBar->MenuClosed();
}

void PF_Menu::RemoveMe()
{
    if (!IsShown())
        return;
    CloseOpenSubmenu();
    TakeOffWindow();
    fCloseTime = PF_ClockNow();
    TellMenuBarClosed();
    if (fSupermenu) {
        if (fSupermenu->fOpenSubmenu == this)
            fSupermenu->fOpenSubmenu = nullptr;
        fSupermenu->Stop();
    }
    if (fPopup)
        fPopup->Stop();
}

void PF_Menu::Stop()
{
    CloseOpenSubmenu();
    RemoveMe();
}

void PF_Menu::OnMouseDownOutside(PF_Point where, int, unsigned int, PF_Message*)
{
    if (fSupermenu && fSupermenu->IsShown()) {
        // A press on the item that opened this submenu leaves it open.
        const PF_Point there = fSupermenu->FromScreen(ToScreen(where));
        if (fSupermenu->fHighlighted >= 0 && fSupermenu->PickItem(there) == fSupermenu->fHighlighted)
            return;
    }
    if (!IsShown())
        return;
    CloseOpenSubmenu();
    fCloseTime = PF_PressTime();  // the press that closes the menu is told by its time
    TakeOffWindow();
    TellMenuBarClosed();
    if (fPopup)
        fPopup->Stop();
}

// Up and Down step through the items that can be chosen, round the ends;
// Return chooses the highlighted one as a release over it does.
void PF_Menu::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    if (fChosen || fBlinkCounter >= 0)
        return;
    if (key == PF_Key::Up || key == PF_Key::Down) {
        StepHighlight(key == PF_Key::Down ? 1 : -1);
        return;
    }
    if (key == PF_Key::Return) {
        if (fHighlighted >= 0 && fItems[static_cast<size_t>(fHighlighted)].fCommand != 0)
            ChooseItem(fHighlighted);
        return;
    }
    PF_Layer::OnKeyDown(key, modifiers, plainKey);
}

void PF_Menu::StepHighlight(int step)
{
    for (int tried = 1; tried <= fCount; ++tried) {
        const int index = ((fHighlighted < 0 && step < 0 ? fCount : fHighlighted) + step * tried + fCount) % fCount;
        const PF_MenuItem& item = fItems[static_cast<size_t>(index)];
        if (!item.fText.IsEmpty() && item.fEnabled) {
            CloseOpenSubmenu();
            SetHighlight(index);
            return;
        }
    }
}

void PF_Menu::OnKeyUp(int key, unsigned int modifiers, int plainKey)
{
    if (key == kEscapeKey) {
        Stop();
        return;
    }
    PF_Layer::OnKeyUp(key, modifiers, plainKey);
}
