#pragma once

#include "pf_string.h"
#include "viewfield.h"

class ZavoView;

// What a tool's "OnKeyDown" gets, for the one call it is made for.
struct KeyEvent {
    // `code`: the character for printable keys, a negative code for special
    // keys; `modifiers`: bits 1 Shift, 2 Command, 4 Option.
    KeyEvent(ZavoView* keyView, int code, int modifiers);

    ZavoView* view;
    PF_String key;  // the character as UTF-8 text; empty for special keys
    int keyCode;
    bool shiftKey;
    bool ctrlKey;
    bool altKey;

private:
    ViewField fViewField{&view, nullptr};  // a view closed during the call is named no more
};
