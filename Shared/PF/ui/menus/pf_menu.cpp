/*
 * Keeps a menu's items in one array and repairs what refers to them by position or address
 * whenever that array changes. Additions end in PlaceItem; they and the removals adjust parent
 * indexes and the highlight, then call ItemsChanged so that a shown menu is laid out again. The
 * parent index is the lasting link between a row and its icon sub-items, and the fSubItems
 * pointers are derived from it. Submenus are raw pointers owned through their items, so removal,
 * replacement and destruction delete them explicitly.
 */
#include "pf_menu.h"

#include "pf_alert.h"
#include "pf_app.h"
#include "pf_font.h"
#include "pf_view.h"
#include "pf_wnd.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// An item made here starts enabled, unlike a default-constructed one. Null strings become empty,
// so a null text makes a separator.
PF_MenuItem::PF_MenuItem(const char* text, char key, int command, unsigned modifiers, const char* bindingPath)
    : fText(text ? text : ""),
      fBindingPath(bindingPath ? bindingPath : ""),
      fKey(key),
      fCommand(command),
      fModifiers(modifiers),
      fEnabled(true)
{
}

PF_String PF_MenuTextForName(const char* name)
{
    return name && *name ? PF_String(name) : PF_String(PF_AlertString("/Menus/Untitled=(Untitled)"));
}

void PF_MenuItem::AddChild(PF_MenuItem* item)
{
    if (item)
        fSubItems.push_back(item);
}

PF_Menu::PF_Menu(const char* title) : PF_Layer(FOLLOW_LEFT | FOLLOW_TOP), fTitle(title ? title : "")
{
    fFont = PF_App::gMenuFont;
    const int lineHeight = fFont ? fFont->LineToLineHeight() : 16;
    // A line height of 16, also the fallback without a font, gives rows of 20 and icons of 16.
    // Open works the row height out again with the font it picks.
    fItemHeight = lineHeight + lineHeight / 4;
    fDefaultIconSize = fItemHeight - 4;
    fItems.reserve(static_cast<size_t>(fCapacity));
}

PF_Menu::~PF_Menu()
{
    // The timers were set with this menu as their receiver, so they end first, while Window()
    // still gives the window to ask.
    if (fTimerId != 0 && Window())
        Window()->KillTimer(fTimerId);
    if (fRelayoutTimerId != 0 && Window())
        Window()->KillTimer(fRelayoutTimerId);
    // A pop-up is listed by the window it stands on, not by its own window.
    if (PF_Wnd* owner = OwnerWindow())
        owner->RemoveLayer(this);
    else if (Window())
        Window()->RemoveLayer(this);
    if (fSupermenu && fSupermenu->fOpenSubmenu == this)
        fSupermenu->fOpenSubmenu = nullptr;
    // Done here in the body, while the members still exist: the destructor of a submenu that is
    // open clears fOpenSubmenu in this menu.
    DeleteSubmenus();
}

const char* PF_Menu::ClassName() const { return "PF_Menu"; }

bool PF_Menu::IsSubClassOf(const char* name) const
{
    return name && (strcmp(name, "PF_Menu") == 0 || PF_Layer::IsSubClassOf(name));
}

PF_Menu* PF_Menu::Clone() const
{
    auto* copy = new PF_Menu(fTitle.Buffer());
    copy->SetShape(Width(), Height());
    copy->SetLocation(Frame().left, Frame().top);
    copy->fTitleImage = fTitleImage;
    copy->fFont = fFont;
    copy->fItemHeight = fItemHeight;
    copy->fDefaultIconSize = fItemHeight;
    copy->fColumns = fColumns;
    copy->fColumnWidth = fColumnWidth;
    copy->fColumnHeight = fColumnHeight;
    copy->fGoProc = fGoProc;
    copy->fDrawsCheckMarks = fDrawsCheckMarks;
    copy->fFixedWidth = fFixedWidth;
    copy->fTarget = fTarget;
    copy->fCapacity = fCapacity;
    copy->fItems.reserve(static_cast<size_t>(fCapacity));
    // This copies raw pointers: for a moment both menus hold the same submenus, and the copied
    // fSubItems point into the source's array. The loop below gives the copy its own submenus, and
    // RelinkSubItems points the sub-item lists at the copy's items.
    copy->fItems = fItems;
    copy->fCount = fCount;
    for (PF_MenuItem& item : copy->fItems) {
        if (item.fSubmenu) {
            item.fSubmenu = item.fSubmenu->Clone();
            item.fSubmenu->fSupermenu = copy;
        }
    }
    copy->RelinkSubItems();
    return copy;
}

PF_MenuItem* PF_Menu::ItemAt(int index)
{
    return index < 0 || index >= fCount ? nullptr : &fItems[static_cast<size_t>(index)];
}

const PF_MenuItem* PF_Menu::ItemAt(int index) const
{
    return index < 0 || index >= fCount ? nullptr : &fItems[static_cast<size_t>(index)];
}

PF_MenuItem* PF_Menu::AddItem(const char* text, char key, int command, unsigned modifiers, const char* bindingPath)
{
    return PlaceItem(fCount, PF_MenuItem(text, key, command, modifiers, bindingPath));
}

PF_MenuItem* PF_Menu::AddItem(int parentIndex, const char* text, char key, int timerMessage, int command,
                              unsigned modifiers, const char* bindingPath)
{
    if (fCount == 0)
        return nullptr;  // an icon sub-item needs a row to sit in
    PF_MenuItem item(text, key, command, modifiers, bindingPath);
    item.fIconSubItem = true;
    // With three items, 9 becomes 2 and -5 becomes 0. The return for an empty menu also keeps the
    // upper bound from being -1, below the lower one, which std::clamp does not allow.
    item.fParentIndex = std::clamp(parentIndex, 0, fCount - 1);
    item.fTimerMessage = timerMessage;
    if (PF_App::gApp) {
        const char* image = strcmp(item.fText.Buffer(), "DELETE_OPT") == 0 ? "pf_widgets/path_delete" : "pf_widgets/frame_del";
        item.fIcon = PF_App::gApp->ResourceImage(image, false, nullptr);
    }
    return PlaceItem(fCount, std::move(item));
}

PF_MenuItem* PF_Menu::InsertItem(int index, const char* text, char key, int command, unsigned modifiers,
                                 const char* bindingPath)
{
    return PlaceItem(std::clamp(index, 0, fCount), PF_MenuItem(text, key, command, modifiers, bindingPath));
}

PF_MenuItem* PF_Menu::AddItemAlphabetically(const char* text, char key, int command, unsigned modifiers,
                                            const char* bindingPath)
{
    const char* own = text ? text : "";
    int index = 0;
    // Equal texts are passed over, so a new item goes behind its equals. The walk stops at the
    // first greater text and so gives a sorted menu only if the items are sorted already: "Green"
    // into Blue, Red stops at 1.
    while (index < fCount && strcmp(fItems[static_cast<size_t>(index)].fText.Buffer(), own) <= 0)
        ++index;
    return InsertItem(index, own, key, command, modifiers, bindingPath);
}

void PF_Menu::AddSubMenu(const char* title, PF_Menu* submenu)
{
    // Command 0 keeps a release or Return on the title from choosing it; the row only leads to its
    // submenu.
    AddItem(title, 0, 0, 0, nullptr);
    SetSubmenuOfLastItem(submenu);
}

bool PF_Menu::SetSubmenuOfLastItem(PF_Menu* submenu)
{
    return SetSubmenuOfItem(fCount - 1, submenu);
}

bool PF_Menu::SetSubmenuOfItem(int index, PF_Menu* submenu)
{
    if (index < 0 || index >= fCount) {
        // Ownership passes even on failure, so the caller must not use the pointer after false. An
        // empty menu gets here from SetSubmenuOfLastItem with index -1.
        delete submenu;
        return false;
    }
    PF_MenuItem& item = fItems[static_cast<size_t>(index)];
    delete item.fSubmenu;
    item.fSubmenu = submenu;
    if (submenu) {
        // The target is copied once: a later SetTarget on this menu does not reach the submenu.
        // One left with a null target finds its supermenu's through ChainTarget when an item is
        // chosen.
        submenu->fTarget = fTarget;
        submenu->fSupermenu = this;
    }
    return true;
}

// Every insertion and removal shifts the items behind it, so the parent
// indexes follow and the sub-item pointers are rebuilt.
PF_MenuItem* PF_Menu::PlaceItem(int index, PF_MenuItem item)
{
    if (fCount == fCapacity)
        ExpandList();
    const bool appended = index == fCount;
    // Shifted before the insertion, so that the new item's own parent index stays as given.
    // Inserting at 0 turns a parent index of 2 into 3.
    if (!appended)
        ShiftParentIndexes(index, 1);
    if (fHighlighted >= index)
        ++fHighlighted;  // a shown menu keeps the highlighted item, wherever it moves
    // Taken after ExpandList, which relinks on its own, so a different address below means that
    // the insertion itself moved the array.
    const PF_MenuItem* before = fItems.data();
    fItems.insert(fItems.begin() + index, std::move(item));
    ++fCount;
    // An item added last moves no other, so only its own link is new: menus
    // of many items (one per layer comp) are built in linear time.
    PF_MenuItem& placed = fItems[static_cast<size_t>(index)];
    if (!appended || fItems.data() != before)
        RelinkSubItems();
    else if (placed.fParentIndex >= 0 && placed.fParentIndex < fCount - 1)
        fItems[static_cast<size_t>(placed.fParentIndex)].AddChild(&placed);
    ItemsChanged();
    return &placed;
}

void PF_Menu::RemoveItem(int index)
{
    // Checked first: every row has the parent index -1.
    if (index < 0 || index >= fCount)
        return;
    // Runs backwards because each nested call closes a gap: for row 2 with sub-items at 3 and 4,
    // it removes 4, then 3. Going forwards, the second would slide to 3 and be missed. The row's
    // own index holds meanwhile.
    for (int i = fCount - 1; i > index; --i) {
        if (fItems[static_cast<size_t>(i)].fParentIndex == index)
            RemoveItem(i);
    }
    // Erasing an item does not free its submenu, so it is deleted while the pointer is still at
    // hand.
    delete fItems[static_cast<size_t>(index)].fSubmenu;
    fItems.erase(fItems.begin() + index);
    --fCount;
    ShiftParentIndexes(index, -1);
    RelinkSubItems();
    // A shown menu may lose items under the pointer: the highlight follows its
    // item, or goes with it, so that no release chooses what is gone.
    if (fHighlighted == index)
        fHighlighted = -1;
    else if (fHighlighted > index)
        --fHighlighted;
    ItemsChanged();
}

void PF_Menu::RemoveAllItems()
{
    DeleteSubmenus();
    fItems.clear();
    fCount = 0;
    fHighlighted = -1;
    ItemsChanged();
}

void PF_Menu::ExpandList()
{
    fCapacity *= 2;
    std::vector<PF_MenuItem> grown;
    grown.reserve(static_cast<size_t>(fCapacity));
    // The copies' fSubItems still point into the old array, which is freed when this method
    // returns, so they must be relinked after the swap. Pointers that callers got from ItemAt or
    // AddItem end here too.
    grown.insert(grown.end(), fItems.begin(), fItems.end());
    fItems.swap(grown);
    RelinkSubItems();
}

void PF_Menu::ShiftParentIndexes(int from, int delta)
{
    for (PF_MenuItem& item : fItems) {
        // Rows hold -1 and `from` is at least 0, so they are left alone.
        if (item.fParentIndex >= from)
            item.fParentIndex += delta;
    }
}

void PF_Menu::RelinkSubItems()
{
    for (PF_MenuItem& item : fItems)
        item.fSubItems.clear();
    // Goes in array order, which thereby sets the order of the buttons in a row: ItemRectAt places
    // each by its position in fSubItems.
    for (PF_MenuItem& item : fItems) {
        if (item.fParentIndex >= 0 && item.fParentIndex < fCount)
            fItems[static_cast<size_t>(item.fParentIndex)].AddChild(&item);
    }
}

void PF_Menu::DeleteSubmenus()
{
    for (PF_MenuItem& item : fItems) {
        delete item.fSubmenu;
        item.fSubmenu = nullptr;
    }
}

// Visits a row before the contents of its submenu, to any depth. Separators and submenu titles are
// visited too, so setting a flag for command 0 reaches them.
template <typename Visit> void PF_Menu::ForEachDeep(Visit visit)
{
    for (PF_MenuItem& item : fItems) {
        visit(item);
        if (item.fSubmenu)
            item.fSubmenu->ForEachDeep(visit);
    }
}

bool PF_Menu::ContainsItem(int command) const
{
    return const_cast<PF_Menu*>(this)->FindItem(command) != nullptr;
}

PF_MenuItem* PF_Menu::FindItem(int command)
{
    for (PF_MenuItem& item : fItems) {
        // Separators and rows with a submenu are passed over, since they commonly carry command 0
        // and would otherwise answer a search for it. This menu's own rows are tried before any
        // submenu.
        if (!item.fSubmenu && !item.fText.IsEmpty() && item.fCommand == command)
            return &item;
    }
    for (PF_MenuItem& item : fItems) {
        if (item.fSubmenu) {
            if (PF_MenuItem* found = item.fSubmenu->FindItem(command))
                return found;
        }
    }
    return nullptr;
}

void PF_Menu::SetEnabled(int command, bool enabled)
{
    ForEachDeep([&](PF_MenuItem& item) {
        if (item.fCommand == command)
            item.fEnabled = enabled;
    });
}

void PF_Menu::SetChecked(int command, bool checked)
{
    ForEachDeep([&](PF_MenuItem& item) {
        if (item.fCommand == command)
            item.fChecked = checked;
    });
}

void PF_Menu::SetChecked(const char* text, bool checked)
{
    const char* own = text ? text : "";
    ForEachDeep([&](PF_MenuItem& item) {
        if (strcmp(item.fText.Buffer(), own) == 0)
            item.fChecked = checked;
    });
}

bool PF_Menu::IsEnabled(int command) const
{
    for (const PF_MenuItem& item : fItems) {
        if (item.fCommand == command)
            return item.fEnabled;
        // ContainsItem is asked first because false from the submenu alone could mean either
        // disabled or absent. The walk is in item order, so a submenu standing before a row with
        // the same command answers for it.
        if (item.fSubmenu && item.fSubmenu->ContainsItem(command))
            return item.fSubmenu->IsEnabled(command);
    }
    return false;
}

bool PF_Menu::IsChecked(int command) const
{
    for (const PF_MenuItem& item : fItems) {
        if (item.fCommand == command)
            return item.fChecked;
        if (item.fSubmenu && item.fSubmenu->ContainsItem(command))
            return item.fSubmenu->IsChecked(command);
    }
    return false;
}

bool PF_Menu::IsShortcutAvailable(char key, unsigned modifiers) const
{
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    for (const PF_MenuItem& item : fItems) {
        // A disabled match does not end the search; a later enabled item may still have the
        // shortcut. Modifiers must be equal as a whole: 2 does not match 3.
        if (item.fEnabled && item.fKey != 0 && item.fKey == upper && item.fModifiers == modifiers)
            return true;
        if (item.fSubmenu && item.fSubmenu->IsShortcutAvailable(key, modifiers))
            return true;
    }
    return false;
}

void PF_Menu::UncheckAll()
{
    for (PF_MenuItem& item : fItems)
        item.fChecked = false;
}

int PF_Menu::FirstChecked() const
{
    for (int i = 0; i < fCount; ++i) {
        if (fItems[static_cast<size_t>(i)].fChecked)
            return i;
    }
    return -1;
}

int PF_Menu::FirstCheckedMsg() const
{
    const int index = FirstChecked();
    return index < 0 ? -1 : fItems[static_cast<size_t>(index)].fCommand;
}

PF_String PF_Menu::FirstCheckedLabel() const
{
    const int index = FirstChecked();
    return index < 0 ? PF_String("") : fItems[static_cast<size_t>(index)].fText;
}

PF_String PF_Menu::ItemLabel(int command) const
{
    for (const PF_MenuItem& item : fItems) {
        if (item.fCommand == command)
            return item.fText;
    }
    return PF_String("");
}

void PF_Menu::OnClickPreAction(int, PF_MenuItem) {}
