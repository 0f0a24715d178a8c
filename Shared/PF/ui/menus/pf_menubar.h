#pragma once
#include "pf_view.h"

#include <memory>
#include <vector>

class PF_Menu;
class PF_Message;
struct PF_MenuItem;

// The menu-bar view of a layer: its menus in order, each with its title. A
// layer places it above its content; the window system shows its menus in
// the window's native menu bar.
class PF_MenuBar : public PF_View {
public:
    static constexpr int kHeight = 22;  // interface units

    PF_MenuBar();
    ~PF_MenuBar() override;

    const char* ClassName() const override;
    PF_Point PreferredSize() override;

    void AddMenu(PF_Menu* menu);  // takes ownership
    int CountMenus() const { return static_cast<int>(fMenus.size()); }
    PF_Menu* MenuAt(int index) const;  // null out of range
    // A copy with copies of every menu and item.
    PF_MenuBar* Clone() const;

    // Told by a menu of the bar when it closes.
    void MenuClosed();
    // A pointer move that left the bar's open menu, in screen coordinates.
    void OnMenuMove(PF_Point screenPoint, unsigned int modifiers, PF_Message* details);

    // The item with the command in the first menu that contains it, or null.
    PF_MenuItem* FindItem(int command) const;

private:
    std::vector<std::unique_ptr<PF_Menu>> fMenus;
};
