#pragma once
#include <initializer_list>

// The message and notice ids the framework posts: the commands it sends the
// application (menus the desktop owns, files the desktop hands over, device
// events) and the notices it posts through the notification centre. Every id
// is defined once, here, in one table; the libraries above include this
// header instead of repeating the numbers. The values are part of the
// interface: scripts, key bindings and stored menus use these numbers.
// Notices are negative numbers from -100953 down to -101000, shared by every
// library's table, so a library adds a notice only at a value no table holds.
#define PF_MESSAGE_ID_TABLE(X)                                                                                       \
    /* Commands the framework sends to the application. */                                                           \
    X(kQuit, -1010)                                                                                                  \
    X(kAbout, -1011)                                                                                                 \
    X(kPreferences, -1012)                                                                                           \
    /* A radio button's order to its siblings to turn off. */                                                        \
    X(kRadioSiblingOff, -1015)                                                                                       \
    /* Touch and tablet device events, sent to the window's main target. */                                          \
    X(kInputDeviceEvent, -1016)                                                                                      \
    /* A document the desktop asks to open, under "path". */                                                         \
    X(kFileOpen, 3111)                                                                                               \
    /* Select All of a text field's native edit menu, when no field takes it. */                                     \
    X(kEditSelectAll, 3261)                                                                                          \
    /* Notices. A pop-up menu opens and closes (the menu under "PF_PopupMenu"). */                                   \
    X(kPopupMenuClosed, -100953)                                                                                     \
    X(kPopupMenuOpening, -100954)                                                                                    \
    /* An asynchronous file operation's progress and end (see pf_fileop.h). */                                       \
    X(kFileOpProgress, -100980)                                                                                      \
    /* A message every window takes and ignores. */                                                                  \
    X(kDroppedMessage, -100981)                                                                                      \
    /* A native menu's command, "Completed" FALSE before and TRUE after it runs. */                                  \
    X(kMenuCommand, -100984)                                                                                         \
    /* A window took or lost the keyboard (the window under "Window"). */                                            \
    X(kWindowActivation, -100986)                                                                                    \
    X(kWindowRetitled, -100988)                                                                                      \
    X(kWindowHidden, -100989)                                                                                        \
    X(kWindowShown, -100990)                                                                                         \
    /* A modeless dialog closed (the dialog under "Dialog"). */                                                      \
    X(kDialogClosed, -100993)

namespace PF_MessageId {

#define PF_DEFINE_MESSAGE_ID(name, value) inline constexpr int name = value;
PF_MESSAGE_ID_TABLE(PF_DEFINE_MESSAGE_ID)
#undef PF_DEFINE_MESSAGE_ID

// Whether no two ids of a table share a value; each library's table checks
// itself together with the tables below it.
consteval bool AllDistinct(std::initializer_list<int> ids)
{
    for (const int* a = ids.begin(); a != ids.end(); ++a)
        for (const int* b = a + 1; b != ids.end(); ++b)
            if (*a == *b)
                return false;
    return true;
}

}  // namespace PF_MessageId

// A row's value, for the checks of this table and the tables above it.
#define PF_MESSAGE_ID_VALUE(name, value) value,
static_assert(PF_MessageId::AllDistinct({PF_MESSAGE_ID_TABLE(PF_MESSAGE_ID_VALUE)}),
              "two framework message ids share a value");
