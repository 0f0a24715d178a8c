#pragma once
#include "pf_textcontrol.h"

// The field of an action row in the keyboard-shortcut editor that takes the
// next key pressed, with its modifiers, as the action's new shortcut. It looks
// like a text field showing the present shortcut but never edits its text:
// every key goes to the editor as a message, and the editor decides what the
// field shows. It has no caret, no selection and no native editor.
class KeyBindingControl : public PF_TextControl {
public:
    static constexpr int kKeyPressed = 20801;    // "Key" (one byte), "Code" ("%d") and "Modifiers" ("%u")
    static constexpr int kFocusChanged = 20807;  // gained or lost
    static constexpr int kWidth = 200;

    // `font` null: the regular interface font.
    KeyBindingControl(const char* shortcut, unsigned int followFlags, PF_Font* font = nullptr);
    ~KeyBindingControl() override;

    const char* ClassName() const override;
    bool IsSubClassOf(const char* name) const override;

    void OnMouseDown(PF_Point where, int button, unsigned int modifiers, PF_Message* details) override;
    void OnMouseMove(PF_Point, unsigned int, PF_Message*) override {}
    void OnMouseWheel(float, PF_Point, unsigned int, PF_Message*) override {}
    void OnMouseUp(PF_Point, int, unsigned int, PF_Message*) override {}
    void OnKeyDown(int key, unsigned int modifiers, int plainKey) override;
    void OnFocus(bool hasFocus) override;
    // Keeps the caret's blink phase where the caret is never drawn.
    void DrawFrame(PF_Graphics*, int, float, float) override {}

private:
    void HideCaret();
};
