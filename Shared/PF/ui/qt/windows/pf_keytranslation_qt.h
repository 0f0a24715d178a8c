#pragma once

// Translation of the toolkit's key events into the framework's key codes and
// modifier bits. Plain numbers in and out (Qt::Key and Qt::KeyboardModifiers
// values), so the tables are testable without a display.

// Framework modifier bits: Shift 1, Control 2 (the command role), Alt 4 (the
// option role), Meta 8. The keypad and group-switch flags take no part.
unsigned PFi_ModifiersFromQt(unsigned qtModifiers);

// The framework code of a special key: Return and Enter -1, Escape -2, Tab -3,
// Backspace -4, Delete -5, Home -6, End -7, Page Up -8, Page Down -9, the arrows
// left -10, up -11, right -12, down -13, Space 32, F1 to F20 -20 to -39; every
// other key gives -10000.
int PFi_TranslateKeyCode(int qtKey);

// One key event as the framework sees it.
struct PFi_KeyCodes {
    int fCode = 0;           // the special key's code or the character's code point
    int fBaseCharacter = 0;  // the same, as typed without Control, Alt and Meta
    unsigned fModifiers = 0;
    // With Shift held, the printable character of the same key without Shift
    // (the "2" of Shift+2, which arrives as "@" on many layouts); 0 when
    // Shift is up or the keyboard map does not tell.
    int fUnshiftedCharacter = 0;
};

// False for events the framework does not see: presses of a modifier key alone
// and the releases that auto-repeat sends between repeated presses. `utf8Text`
// is the event's text (may be null or empty).
bool PFi_TranslateKeyEvent(int qtKey, unsigned qtModifiers, const char* utf8Text, bool autoRepeat, bool release,
                           PFi_KeyCodes* codes);
