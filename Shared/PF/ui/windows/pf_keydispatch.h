#pragma once

#include <functional>
#include <vector>

class PF_Wnd;

// Who is offered a key, and in which order. Key presses with the command
// modifier are the menus' first, then the application's; other presses are
// the application's first, then the menus', unless a text field has the focus:
// typing belongs to the field, and so do its own editing commands. What none
// of them takes goes to the window, which hands it to its focused control.
// An alert's button letters go to the alert first, and while a menu is open
// over the window the presses without Command are the window's alone (its
// menu's). Releases are the application's first, then the window's, except
// those of keys a menu held. Main thread only.
class PF_KeyDispatch {
public:
    enum Receiver { kMenus, kApplication, kWindow };

    struct Key {
        int code = 0;           // the special key's code or the character's code point
        unsigned int modifiers = 0;
        int baseCharacter = 0;  // the same, as typed without Control, Alt and Meta
    };

    // The receivers of a press, in order, until one takes it; the window is last.
    static std::vector<Receiver> PressOrder(bool command, bool fieldTakesCommand, bool fieldFocused);

    // Offers a press along PressOrder for the focused field's state: to
    // `menus` (the menus' key equivalents, true when one ran), to the
    // application and to the window.
    static void Press(PF_Wnd* window, const Key& key, const std::function<bool()>& menus);
    static void Release(PF_Wnd* window, const Key& key);
};
