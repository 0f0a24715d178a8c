#pragma once
#include "pf_layer.h"
#include "pf_string.h"

#include <memory>
#include <vector>

class PF_Handler;
class PF_Menu;

// One entry of a menu. An empty text makes a separator.
struct PF_MenuItem {
    PF_String fText;
    char fKey = 0;             // the key character; 0 for none
    int fCommand = 0;          // sent to the menu's target when chosen
    unsigned fModifiers = 0;   // 1 Shift, 4 Option; the key always needs the command key
    PF_String fBindingPath;    // where the key bindings name the item; may be empty
    bool fEnabled = true;
    bool fChecked = false;
    std::unique_ptr<PF_Menu> fSubmenu;  // owned; none for a plain item
};

// A list of commands with a title. Menus are layers that someone else owns:
// the window they open in never deletes them. This is the part the window
// system builds its native menus from; opening one as a pop-up of its own
// comes with the menus' own drawing.
class PF_Menu : public PF_Layer {
public:
    explicit PF_Menu(const char* title);
    ~PF_Menu() override;

    const char* ClassName() const override;
    bool IsModal() override { return false; }
    bool HasOwner() override { return true; }

    const PF_String& Title() const { return fTitle; }
    int CountItems() const { return static_cast<int>(fItems.size()); }
    PF_MenuItem* ItemAt(int index) const;  // null out of range

    PF_MenuItem* AddItem(const char* text, char key, int command, unsigned modifiers, const char* bindingPath);
    // An index out of range appends.
    PF_MenuItem* InsertItem(int index, const char* text, char key, int command, unsigned modifiers,
                            const char* bindingPath);
    // Before the first item whose text sorts after it in byte order, else at the end.
    PF_MenuItem* AddItemAlphabetically(const char* text, char key, int command, unsigned modifiers,
                                       const char* bindingPath);
    // Hands the menu to the last item added (takes ownership); false without items.
    bool SetSubmenuOfLastItem(PF_Menu* submenu);
    void RemoveAllItems();  // deletes the items' submenus too

    // Whether this menu or, at any depth, one of its submenus has the command.
    bool ContainsItem(int command) const;
    // The item with the command, looked for here and then in the submenus
    // that contain it; null when none does.
    PF_MenuItem* FindItem(int command) const;

    PF_Handler* Target() const { return fTarget; }
    void SetTarget(PF_Handler* target) { fTarget = target; }  // not owned

private:
    PF_String fTitle;
    std::vector<std::unique_ptr<PF_MenuItem>> fItems;
    PF_Handler* fTarget = nullptr;
};
