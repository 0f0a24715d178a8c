/*
 * Builds the record of a key press: the code becomes UTF-8 text for scripts that compare
 * characters, the code itself is kept as it came, and the modifier bits become three flags.
 */
#include "keyevent.h"

#include "pf_modifierkeys.h"

#include <string>

namespace {

// The UTF-8 form of a character; empty for codes that are none.
std::string Utf8(int code)
{
    std::string text;
    // Refuses zero, the negative codes of special keys, values above the Unicode range and
    // surrogates, which have no UTF-8 form of their own.
    if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return text;
    const auto c = static_cast<unsigned>(code);
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes: 0x20AC gives 0xE2, 0x82, 0xAC.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Four bytes: 0x1F600 gives 0xF0, 0x9F, 0x98, 0x80.
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

}  // namespace

// Note that ctrlKey reports Command here, whereas InputDeviceEvent means Control by the same name.
// Modifiers of 5 (1 + 4) set shiftKey and altKey and leave ctrlKey false. For a special key the
// text is empty and only keyCode tells which key it was.
KeyEvent::KeyEvent(ZavoView* keyView, int code, int modifiers)
    : view(keyView),
      key(Utf8(code).c_str()),
      keyCode(code),
      shiftKey(modifiers & PF_ModifierKeys::kShift),
      ctrlKey(modifiers & PF_ModifierKeys::kCommand),
      altKey(modifiers & PF_ModifierKeys::kOption)
{
}
