#pragma once
#include "pf_basewidget.h"
#include "pf_stopwatch.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

class PF_Menu;
class PF_Message;
struct PF_MenuItem;

// The menu bar of a layer: the titles of up to twelve menus side by side.
// A press on a title opens its menu below it, the pointer slides from title to
// title while a menu is open, and the bar fires its menus' key shortcuts. The
// layer places it above its content; the window system also shows its menus
// in the window's native menu bar. Chosen commands come to the bar, which
// passes them up to its layer.
class PF_MenuBar : public PF_BaseWidget {
public:
    static constexpr int kMaxMenus = 12;
    static constexpr int kHeight = 22;  // without a menu font (a 15-pixel line)

    PF_MenuBar();
    ~PF_MenuBar() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;
    PF_Point PreferredSize() override;

    // Takes ownership; the menu's commands come to the bar. A thirteenth menu
    // is refused (and deleted): false.
    bool AddMenu(PF_Menu* menu);
    int CountMenus() const { return fCount; }
    PF_Menu* MenuAt(int index) const;  // null out of range
    // A copy with copies of every menu and item.
    PF_MenuBar* Clone() override;

    PF_Rect MenuRect(int index) const;  // the title cell, in the bar's coordinates
    int PickMenu(PF_Point where) const;  // -1 outside every cell
    int OpenIndex() const { return fOpenIndex; }
    bool IsTracking() const { return fTracking; }

    // Told by a menu of the bar when it closes.
    void MenuClosed();
    // A pointer move that left the bar's open menu, in screen coordinates.
    void OnMenuMove(PF_Point screenPoint, unsigned int modifiers, PF_Message* details);

    // The item with the command in the first menu that contains it, or null.
    PF_MenuItem* FindItem(int command) const;

    // Where the native menu bar puts the application's own commands. Without
    // a placement they form an application menu of their own. With one there
    // is no such menu: Quit ends the menu at `quitMenu`, and Preferences
    // followed by the added application items ends the menu at
    // `preferencesMenu`; About is then an item of the bar's own menus.
    struct ApplicationItem {
        PF_String fText;
        int fCommand = 0;
    };
    void PlaceApplicationCommands(int quitMenu, int preferencesMenu);
    bool HasApplicationMenu() const { return fQuitMenu < 0; }
    int QuitMenu() const { return fQuitMenu; }
    int PreferencesMenu() const { return fPreferencesMenu; }
    void AddApplicationItem(const char* text, int command);
    const std::vector<ApplicationItem>& ApplicationItems() const { return fApplicationItems; }
    // The shortcut that the native menus give an application command in
    // place of its own default (Command-comma for Preferences, Command-Q for
    // Quit, none for the added items): a key binding sets it. `key` is lower
    // case, or a function key; 0 takes the shortcut away.
    struct ApplicationShortcut {
        int fKey = 0;
        unsigned fModifiers = 0;
    };
    void SetApplicationShortcut(int command, int key, unsigned modifiers);
    ApplicationShortcut ApplicationShortcutOf(int command, ApplicationShortcut fallback) const;

    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point where, unsigned int modifiers, PF_Message* details) override;
    void OnMouseUp(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void RedrawMe(PF_Graphics* graphics) override;

private:
    void OpenMenu(int index);
    bool FireShortcut(PF_Menu* menu, PF_Handler* target, char key, unsigned modifiers);

    bool fTracking = false;
    bool fSwallowPress = false;
    int fOpenIndex = -1;
    int fHoverIndex = -1;
    int fCount = 0;
    std::array<std::unique_ptr<PF_Menu>, kMaxMenus> fMenus;
    int fLastClosedIndex = -1;
    PF_Stopwatch fClosing;
    int fQuitMenu = -1;
    int fPreferencesMenu = -1;
    std::vector<ApplicationItem> fApplicationItems;
    std::vector<std::pair<int, ApplicationShortcut>> fApplicationShortcuts;  // by command
};
