#include "pf_menubar.h"

#include "pf_app.h"
#include "pf_colorops.h"
#include "pf_deletionwatch.h"
#include "pf_font.h"
#include "pf_graphics.h"
#include "pf_layer.h"
#include "pf_menu.h"
#include "pf_wnd.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// A press this soon after a menu of the bar closed is the press that closed it.
constexpr float kSwallowSeconds = 0.25f;

int BarHeight()
{
    if (!PF_App::gMenuFont)
        return PF_MenuBar::kHeight;
    const int line = PF_App::gMenuFont->LineToLineHeight();
    return line + line / 2;
}

}  // namespace

PF_MenuBar::PF_MenuBar() : PF_BaseWidget(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT, true)
{
    SetFont(PF_App::gMenuFont);
    SetShapeEventless(64, BarHeight());
}

PF_MenuBar::~PF_MenuBar()
{
    if (gMenuBar == this)
        gMenuBar = nullptr;
}

const char* PF_MenuBar::ClassName() const { return "PF_MenuBar"; }

bool PF_MenuBar::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "PF_MenuBar") == 0 || PF_BaseWidget::IsSubClassOf(name));
}

PF_Point PF_MenuBar::PreferredSize()
{
    return PF_Point(Width(), Height());
}

bool PF_MenuBar::AddMenu(PF_Menu* menu)
{
    std::unique_ptr<PF_Menu> owned(menu);
    if (!menu || fCount >= kMaxMenus)
        return false;
    menu->SetTarget(this);
    menu->SetOwningMenuBar(this);
    fMenus[static_cast<size_t>(fCount++)] = std::move(owned);
    return true;
}

PF_Menu* PF_MenuBar::MenuAt(int index) const
{
    if (index < 0 || index >= fCount)
        return nullptr;
    return fMenus[static_cast<size_t>(index)].get();
}

PF_MenuBar* PF_MenuBar::Clone()
{
    auto* copy = new PF_MenuBar;
    copy->SetShapeEventless(Width(), Height());
    for (int i = 0; i < fCount; ++i)
        copy->AddMenu(fMenus[static_cast<size_t>(i)]->Clone());
    copy->fQuitMenu = fQuitMenu;
    copy->fPreferencesMenu = fPreferencesMenu;
    copy->fApplicationItems = fApplicationItems;
    copy->fApplicationShortcuts = fApplicationShortcuts;
    return copy;
}

void PF_MenuBar::PlaceApplicationCommands(int quitMenu, int preferencesMenu)
{
    fQuitMenu = quitMenu;
    fPreferencesMenu = preferencesMenu;
}

void PF_MenuBar::AddApplicationItem(const char* text, int command)
{
    fApplicationItems.push_back({PF_String(text), command});
}

void PF_MenuBar::SetApplicationShortcut(int command, int key, unsigned modifiers)
{
    for (auto& [known, shortcut] : fApplicationShortcuts) {
        if (known == command) {
            shortcut = {key, modifiers};
            return;
        }
    }
    fApplicationShortcuts.emplace_back(command, ApplicationShortcut{key, modifiers});
}

PF_MenuBar::ApplicationShortcut PF_MenuBar::ApplicationShortcutOf(int command, ApplicationShortcut fallback) const
{
    for (const auto& [known, shortcut] : fApplicationShortcuts) {
        if (known == command)
            return shortcut;
    }
    return fallback;
}

PF_MenuItem* PF_MenuBar::FindItem(int command) const
{
    for (int i = 0; i < fCount; ++i) {
        if (PF_MenuItem* found = fMenus[static_cast<size_t>(i)]->FindItem(command))
            return found;
    }
    return nullptr;
}

// --- Title cells ---

PF_Rect PF_MenuBar::MenuRect(int index) const
{
    PF_Rect cell(0, 0, -1, Height() - 1);
    for (int i = 0; i <= index && i < fCount; ++i) {
        cell.left = cell.right + 1;
        const PF_Menu& menu = *fMenus[static_cast<size_t>(i)];
        if (!menu.Title().IsEmpty())
            cell.right = cell.left + (Font() ? Font()->StringWidth(menu.Title().Buffer(), false) : 0) + 15;
        else if (menu.TitleImage().fPixels)
            cell.right = cell.left + menu.TitleImage().fWidth + 7;
    }
    return cell;
}

int PF_MenuBar::PickMenu(PF_Point where) const
{
    for (int i = 0; i < fCount; ++i) {
        const PF_Rect cell = MenuRect(i);
        if (where.x >= cell.left && where.x <= cell.right && where.y >= cell.top && where.y <= cell.bottom)
            return i;
    }
    return -1;
}

// --- Drawing ---

void PF_MenuBar::RedrawMe(PF_Graphics* graphics)
{
    const int w = Width() - 1, h = Height() - 1;
    const PF_Rect all(0, 0, w, h);
    graphics->RoundedGradientFill(all, 0, true, PF_ColorOps::ButtonGradient1, PF_ColorOps::ButtonGradient2);
    graphics->SetColor(PF_ColorOps::WidgetOutline);
    graphics->DrawLine(0, 0, 0, static_cast<float>(h));
    graphics->DrawLine(static_cast<float>(w), 0, static_cast<float>(w), static_cast<float>(h));
    graphics->DrawLine(0, 0, static_cast<float>(w), 0);
    graphics->DrawLine(0, static_cast<float>(h), static_cast<float>(w), static_cast<float>(h));
    graphics->SetSmoothing(true);
    graphics->FrameRoundedRect(all, Round(static_cast<float>(RegularFontHeight()) / 11.0f * (2 * gWidgetRoundness + 1)));
    graphics->fFont = Font();
    for (int i = 0; i < fCount; ++i) {
        PF_Rect cell = MenuRect(i);
        graphics->SetColor(PF_ColorOps::Text);
        if (i == fOpenIndex || i == fHoverIndex) {
            graphics->SetColor(PF_ColorOps::Selection);
            graphics->FillRect(PF_Rect(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1));
            graphics->SetColor(PF_ColorOps::SelectedText);
            cell = PF_Rect(cell.left + 2, cell.top + 2, cell.right, cell.bottom);
        }
        const PF_Menu& menu = *fMenus[static_cast<size_t>(i)];
        if (!menu.Title().IsEmpty() || !menu.TitleImage().fPixels) {
            graphics->DrawString(menu.Title().Buffer(), cell, TEXT_CENTER, TEXT_CENTER);
            continue;
        }
        const PF_image& image = menu.TitleImage();
        graphics->BlitAlpha(&image, static_cast<float>(cell.left + (cell.right - cell.left + 1) / 2 - image.fWidth / 2),
                            static_cast<float>(cell.top + (cell.bottom - cell.top + 1) / 2 - image.fHeight / 2), false);
    }
    graphics->SetSmoothing(false);
}

// --- Pointer ---

void PF_MenuBar::OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseDown(where, button, modifiers, details);
    fSwallowPress = false;
    if (fLastClosedIndex >= 0) {
        if (fClosing.IsRunning() && fClosing.ElapsedTime() < kSwallowSeconds) {
            fSwallowPress = true;
            return;
        }
        fClosing.Stop();
        fLastClosedIndex = -1;
    }
    const int pick = PickMenu(where);
    fHoverIndex = pick;
    RedrawWidget();
    fHoverIndex = -1;
    if (PF_Layer* layer = Layer()) {
        layer->OpenedMenu();
        layer->UpdateMenus();
    }
    if (pick != fOpenIndex) {
        fOpenIndex = pick;
        if (pick >= 0)
            OpenMenu(pick);
    }
    RedrawWidget();
}

void PF_MenuBar::OpenMenu(int index)
{
    PF_Layer* layer = Layer();
    PF_Wnd* window = layer ? layer->Window() : nullptr;
    if (!window)
        return;
    fTracking = true;
    const PF_Rect cell = MenuRect(index);
    const PF_Rect frame = LayerFrame();
    fMenus[static_cast<size_t>(index)]->Go(
        window, PF_Point(cell.left + frame.left + layer->Frame().left, cell.bottom + frame.top + layer->Frame().top), 0);
}

void PF_MenuBar::OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseMove(where, modifiers, details);
    const int pick = PickMenu(where);
    if (fTracking) {
        if (pick >= 0 && pick != fOpenIndex) {
            if (PF_Menu* open = MenuAt(fOpenIndex)) {
                fOpenIndex = -1;  // the closing menu must not end the tracking
                open->Stop();
                if (PF_Layer* layer = Layer())
                    layer->ClosedMenu();
            }
            fLastClosedIndex = -1;
            fOpenIndex = pick;
            OpenMenu(pick);
        }
        RedrawWidget();
        return;
    }
    if (!IsMouseButtonHeld() || fSwallowPress)
        return;
    if (pick != fHoverIndex) {
        fHoverIndex = pick;
        RedrawWidget();
    }
}

// A press that began beside the titles and was dragged onto one opens
// nothing: the title it left drawn pressed is released with it.
void PF_MenuBar::OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details)
{
    PF_BaseWidget::OnMouseUp(where, button, modifiers, details);
    if (fHoverIndex < 0)
        return;
    fHoverIndex = -1;
    RedrawWidget();
}

void PF_MenuBar::OnMenuMove(PF_Point screenPoint, unsigned int modifiers, PF_Message* details)
{
    PF_Layer* layer = Layer();
    PF_Wnd* window = layer ? layer->Window() : nullptr;
    if (!window)
        return;
    const PF_Point location = window->GetLocation();
    const PF_Rect frame = LayerFrame();
    OnMouseMove(PF_Point(screenPoint.x - location.x - layer->Frame().left - frame.left,
                         screenPoint.y - location.y - layer->Frame().top - frame.top),
                modifiers, details);
}

void PF_MenuBar::MenuClosed()
{
    if (fOpenIndex < 0)
        return;  // replaced by a neighbour while sliding
    fLastClosedIndex = fOpenIndex;
    fTracking = false;
    fOpenIndex = -1;
    if (PF_Layer* layer = Layer())
        layer->ClosedMenu();
    RedrawWidget();
    fClosing.Start();
}

// --- Keys ---

void PF_MenuBar::OnKeyDown(int key, unsigned int modifiers, int)
{
    if (PF_Layer* layer = Layer())
        layer->UpdateMenus();
    // A letter matches its upper case, a function key (F1 -20 down to F20 -39)
    // itself; no item's key lies outside a char.
    if (key == 0 || key < CHAR_MIN || key > 0x7F)
        return;
    const char upper = static_cast<char>(key > 0 ? std::toupper(key) : key);
    // A command may close the window and the bar with it.
    const PF_DeletionWatch self(this);
    for (int i = 0; !self.Gone() && i < fCount; ++i) {
        PF_Menu* menu = fMenus[static_cast<size_t>(i)].get();
        FireShortcut(menu, menu->Target(), upper, modifiers);
    }
}

// One command at most per menu: the first enabled match, looking into a
// submenu where it says it has one.
bool PF_MenuBar::FireShortcut(PF_Menu* menu, PF_Handler* target, char key, unsigned modifiers)
{
    for (int j = 0; j < menu->CountItems(); ++j) {
        const PF_MenuItem* item = menu->ItemAt(j);
        if (item->fKey != 0 && item->fKey == key && item->fModifiers == modifiers) {
            if (item->fEnabled && target) {
                target->SendMessage(item->fCommand);
                return true;
            }
            continue;
        }
        if (item->fSubmenu && item->fSubmenu->IsShortcutAvailable(key, modifiers))
            return FireShortcut(item->fSubmenu, item->fSubmenu->Target(), key, modifiers);
    }
    return false;
}
