#include "pf_keytranslation_qt.h"

#include "pf_keys.h"

#include <Qt>

namespace {

constexpr int kNoFrameworkCode = -10000;

bool IsModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

// The character a printable key gives with no modifier but Shift: the toolkit
// names letter keys by their capital.
int UnmodifiedCharacter(int qtKey, unsigned qtModifiers)
{
    if (qtKey < 0x20 || qtKey > 0x7e)
        return 0;
    if (qtKey >= 'A' && qtKey <= 'Z' && !(qtModifiers & Qt::ShiftModifier))
        return qtKey - 'A' + 'a';
    return qtKey;
}

// The first character of the text as a code point, so that key-binding files,
// which store code points, match keys beyond ASCII. Text that is no valid
// UTF-8 gives its first byte, signed.
int FirstCharacter(const char* text)
{
    if (!text || !text[0])
        return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned lead = bytes[0];
    if (lead < 0x80)
        return static_cast<int>(lead);
    const int length = lead >= 0xf0 && lead < 0xf5 ? 4 : lead >= 0xe0 && lead < 0xf0 ? 3 : lead >= 0xc2 && lead < 0xe0 ? 2 : 0;
    if (length == 0)
        return static_cast<signed char>(lead);
    unsigned codePoint = lead & (0x7fu >> length);
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xc0) != 0x80)
            return static_cast<signed char>(lead);
        codePoint = (codePoint << 6) | (bytes[i] & 0x3fu);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < least[length] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint < 0xe000))
        return static_cast<signed char>(lead);
    return static_cast<int>(codePoint);
}

}  // namespace

unsigned PFi_ModifiersFromQt(unsigned qtModifiers)
{
    unsigned bits = 0;
    if (qtModifiers & Qt::ShiftModifier)
        bits |= PF_Modifier::Shift;
    if (qtModifiers & Qt::ControlModifier)
        bits |= PF_Modifier::Command;
    if (qtModifiers & Qt::AltModifier)
        bits |= PF_Modifier::Option;
    if (qtModifiers & Qt::MetaModifier)
        bits |= PF_Modifier::Meta;
    return bits;
}

int PFi_TranslateKeyCode(int qtKey)
{
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20)
        return PF_Key::F1 - (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return PF_Key::Return;
    case Qt::Key_Escape:
        return PF_Key::Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Shift+Tab; the Shift bit stays in the modifiers
        return PF_Key::Tab;
    case Qt::Key_Backspace:
        return PF_Key::Backspace;
    case Qt::Key_Delete:
        return PF_Key::Delete;
    case Qt::Key_Home:
        return PF_Key::Home;
    case Qt::Key_End:
        return PF_Key::End;
    case Qt::Key_PageUp:
        return PF_Key::PageUp;
    case Qt::Key_PageDown:
        return PF_Key::PageDown;
    case Qt::Key_Left:
        return PF_Key::Left;
    case Qt::Key_Up:
        return PF_Key::Up;
    case Qt::Key_Right:
        return PF_Key::Right;
    case Qt::Key_Down:
        return PF_Key::Down;
    case Qt::Key_Space:
        return ' ';
    default:
        return kNoFrameworkCode;
    }
}

bool PFi_TranslateKeyEvent(int qtKey, unsigned qtModifiers, const char* utf8Text, bool autoRepeat, bool release,
                           PFi_KeyCodes* codes)
{
    if (IsModifierKey(qtKey) || (release && autoRepeat))
        return false;
    codes->fModifiers = PFi_ModifiersFromQt(qtModifiers);
    const int special = PFi_TranslateKeyCode(qtKey);
    if (special != kNoFrameworkCode) {
        codes->fCode = special;
        codes->fBaseCharacter = special;
        return true;
    }
    // Control turns letters into control characters in the text; the framework
    // wants the key's own character then, as for a plain press.
    const int unmodified = UnmodifiedCharacter(qtKey, qtModifiers);
    const int typed = FirstCharacter(utf8Text);
    codes->fBaseCharacter = unmodified ? unmodified : typed;
    codes->fCode = typed >= 0x20 && typed != 0x7f ? typed : codes->fBaseCharacter;
    return true;
}
