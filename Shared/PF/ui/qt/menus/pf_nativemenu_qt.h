#pragma once

class PF_Layer;
class PF_Menu;
class PFi_ContentView;
class QMenu;
struct PFi_KeyCodes;

// The framework's menus as the toolkit's. Every framework item becomes an
// action whose command id is its tag; choosing it sends the command to the
// menu layer inside the window's event bracket. Shortcuts are shown in the
// menus only: the content view offers keys to the menus itself, in the
// framework's order (PFi_PerformKeyEquivalent). Main thread only.

// Appends one native item per item of `menu`, in order, to `native`;
// `target` is the content view whose window the commands run in.
void PFi_BuildMacMenu(PF_Menu* menu, QMenu* native, PFi_ContentView* target);

// Builds the application's main menu from `layer`'s menu bar into the menu
// bar of `target`'s window, replacing any main menu built before.
void PFi_BuildMainMenu(PF_Layer* layer, PFi_ContentView* target);

// The command `command` chosen from the menus: announced before and after
// (PF_MessageId::kMenuCommand, "Completed" FALSE then TRUE) and sent to the menu layer.
void PFi_MenuEvent(int command);

// When an enabled item of the main menu has the key as its key equivalent,
// chooses it and answers true. While a modal run blocks the main menu's
// window, its key equivalents are off too.
bool PFi_PerformKeyEquivalent(const PFi_KeyCodes& codes);
