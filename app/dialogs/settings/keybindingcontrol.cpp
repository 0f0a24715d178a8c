#include "keybindingcontrol.h"

#include "pf_beep.h"
#include "pf_message.h"

#include <cstring>

namespace {

// The field draws its caret while its blink phase, which taking the focus
// resets to 0 and each frame advances, is 11 or less.
constexpr int kCaretHiddenPhase = 12;

}  // namespace

KeyBindingControl::KeyBindingControl(const char* shortcut, unsigned int followFlags, PF_Font* font)
    : PF_TextControl(kWidth, shortcut, kKeyPressed, FIELD_TEXT, followFlags, font)
{
    SetNoNativeEditing(true);
    HideCaret();
}

KeyBindingControl::~KeyBindingControl() = default;

const char* KeyBindingControl::ClassName() const { return "KeyBindingControl"; }

bool KeyBindingControl::IsSubClassOf(const char* name) const
{
    return (name && std::strcmp(name, "KeyBindingControl") == 0) || PF_TextControl::IsSubClassOf(name);
}

// The phase can only be advanced: from its known 0 after the focus changed,
// or from construction, by the base's own frame step.
void KeyBindingControl::HideCaret()
{
    for (int step = 0; step < kCaretHiddenPhase; ++step)
        PF_TextControl::DrawFrame(nullptr, 0, 0.0f, 0.0f);
}

void KeyBindingControl::OnMouseDown(PF_Point where, int, unsigned int, PF_Message*)
{
    BeginPlainPress(where);
    MoveInsertionPointToEnd();  // restarts the blink at a shown caret
    HideCaret();
    RedrawWidget();
}

void KeyBindingControl::OnKeyDown(int key, unsigned int modifiers, int plainKey)
{
    const int code = key != 0 ? key : plainKey;
    if (code == 0) {
        PF_Beep();
        return;
    }
    const char keyText[2] = {static_cast<char>(code & 0xFF), '\0'};
    PF_Message message(kKeyPressed);
    message.Set("Key", keyText);
    // The byte alone cannot tell a letter such as ü (0xFC) from Backspace (-4).
    message.Set("Code", PF_String::StringWithFormat("%d", code).Buffer());
    message.Set("Modifiers", PF_String::StringWithFormat("%u", modifiers).Buffer());
    SendMessage(&message);
}

void KeyBindingControl::OnFocus(bool hasFocus)
{
    PF_TextControl::OnFocus(hasFocus);
    HideCaret();
    SendMessage(kFocusChanged);
}
