#include "pf_menu.h"

#include <cstring>

PF_Menu::PF_Menu(const char* title) : fTitle(title ? title : "") {}

PF_Menu::~PF_Menu() = default;

const char* PF_Menu::ClassName() const { return "PF_Menu"; }

PF_MenuItem* PF_Menu::ItemAt(int index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return fItems[static_cast<size_t>(index)].get();
}

PF_MenuItem* PF_Menu::AddItem(const char* text, char key, int command, unsigned modifiers, const char* bindingPath)
{
    return InsertItem(CountItems(), text, key, command, modifiers, bindingPath);
}

PF_MenuItem* PF_Menu::InsertItem(int index, const char* text, char key, int command, unsigned modifiers,
                                 const char* bindingPath)
{
    auto item = std::make_unique<PF_MenuItem>();
    item->fText = text ? text : "";
    item->fKey = key;
    item->fCommand = command;
    item->fModifiers = modifiers;
    item->fBindingPath = bindingPath ? bindingPath : "";
    PF_MenuItem* added = item.get();
    const size_t at = index < 0 || index > CountItems() ? fItems.size() : static_cast<size_t>(index);
    fItems.insert(fItems.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return added;
}

PF_MenuItem* PF_Menu::AddItemAlphabetically(const char* text, char key, int command, unsigned modifiers,
                                            const char* bindingPath)
{
    const char* own = text ? text : "";
    int index = 0;
    while (index < CountItems() && strcmp(fItems[static_cast<size_t>(index)]->fText.Buffer(), own) <= 0)
        ++index;
    return InsertItem(index, own, key, command, modifiers, bindingPath);
}

bool PF_Menu::SetSubmenuOfLastItem(PF_Menu* submenu)
{
    std::unique_ptr<PF_Menu> owned(submenu);
    if (fItems.empty())
        return false;
    fItems.back()->fSubmenu = std::move(owned);
    return true;
}

void PF_Menu::RemoveAllItems()
{
    fItems.clear();
}

bool PF_Menu::ContainsItem(int command) const
{
    return FindItem(command) != nullptr;
}

PF_MenuItem* PF_Menu::FindItem(int command) const
{
    for (const auto& item : fItems) {
        if (!item->fSubmenu && !item->fText.IsEmpty() && item->fCommand == command)
            return item.get();
    }
    for (const auto& item : fItems) {
        if (item->fSubmenu) {
            if (PF_MenuItem* found = item->fSubmenu->FindItem(command))
                return found;
        }
    }
    return nullptr;
}
