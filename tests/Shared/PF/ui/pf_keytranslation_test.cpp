/*
 * Runs tables of Qt key values, modifier masks and whole key events through the translation
 * functions and compares the results with the framework's own codes. The first two tests take the
 * parts separately: a key's special code and the modifier bits. The third takes whole events, in
 * which both are combined with the typed text. The last one checks which events are refused, where
 * the result is false and no codes are compared.
 */
#include "pf_keytranslation_qt.h"

#include <Qt>

#include <gtest/gtest.h>

namespace {

TEST(PF_KeyTranslation, SpecialKeysTakeTheFrameworkCodes)
{
    // Function keys count down from F1 at -20, so F12 is -20 - 11 = -31 and F20 is -39. F21 lies
    // past that range and gets -10000, the same answer as A and Insert: the key has no special
    // code.
    const struct {
        int qtKey;
        int code;
    } cases[] = {
        {Qt::Key_Return, -1}, {Qt::Key_Enter, -1},     {Qt::Key_Escape, -2},  {Qt::Key_Tab, -3},
        {Qt::Key_Backtab, -3}, {Qt::Key_Backspace, -4}, {Qt::Key_Delete, -5},  {Qt::Key_Home, -6},
        {Qt::Key_End, -7},     {Qt::Key_PageUp, -8},    {Qt::Key_PageDown, -9}, {Qt::Key_Left, -10},
        {Qt::Key_Up, -11},     {Qt::Key_Right, -12},    {Qt::Key_Down, -13},   {Qt::Key_Space, 32},
        {Qt::Key_F1, -20},     {Qt::Key_F12, -31},      {Qt::Key_F13, -32},    {Qt::Key_F20, -39},
        {Qt::Key_F21, -10000}, {Qt::Key_A, -10000},     {Qt::Key_Insert, -10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qtKey);
        EXPECT_EQ(PFi_TranslateKeyCode(c.qtKey), c.code);
    }
}

TEST(PF_KeyTranslation, ModifierBits)
{
    // Each modifier has a bit of its own, so the four together give 1 + 2 + 4 + 8 = 15. Keypad and
    // group switch leave no bit behind.
    const struct {
        unsigned qt;
        unsigned bits;
    } cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 1},
        {Qt::ControlModifier, 2},
        {Qt::AltModifier, 4},
        {Qt::MetaModifier, 8},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, 15},
        {Qt::KeypadModifier | Qt::GroupSwitchModifier, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qt);
        EXPECT_EQ(PFi_ModifiersFromQt(c.qt), c.bits);
    }
}

TEST(PF_KeyTranslation, KeyEvents)
{
    // A special code wins over text: Return brings "\r" and still gives -1. Otherwise the text
    // decides, so the alpha key 0x391, a capital, gives 0x3b1 = 945 for the small letter typed.
    // Under Control the text is a control character, so the letter comes from the key and Shift
    // picks its case. Bytes that are not valid UTF-8 give the first one as a signed value: 0xe3 is
    // 227 - 256 = -29.
    const struct {
        const char* name;
        int qtKey;
        unsigned qtModifiers;
        const char* text;
        int code;
        int base;
        unsigned modifiers;
    } cases[] = {
        {"a", Qt::Key_A, Qt::NoModifier, "a", 'a', 'a', 0},
        {"Shift+a", Qt::Key_A, Qt::ShiftModifier, "A", 'A', 'A', 1},
        {"Control+a gives a control character as text", Qt::Key_A, Qt::ControlModifier, "\x01", 'a', 'a', 2},
        {"Control+Shift+s", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "\x13", 'S', 'S', 3},
        {"Alt+x", Qt::Key_X, Qt::AltModifier, "x", 'x', 'x', 4},
        {"Shift+1", Qt::Key_Exclam, Qt::ShiftModifier, "!", '!', '!', 1},
        {"Control+Return", Qt::Key_Return, Qt::ControlModifier, "\r", -1, -1, 2},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", -1, -1, 0},
        {"Meta+F5", Qt::Key_F5, Qt::MetaModifier, "", -24, -24, 8},
        {"space", Qt::Key_Space, Qt::NoModifier, " ", 32, 32, 0},
        {"e acute, a key beyond ASCII", Qt::Key_Eacute, Qt::NoModifier, "\xc3\xa9", 233, 233, 0},
        {"a umlaut", Qt::Key_Adiaeresis, Qt::NoModifier, "\xc3\xa4", 228, 228, 0},
        {"Shift+a umlaut", Qt::Key_Adiaeresis, Qt::ShiftModifier, "\xc3\x84", 196, 196, 1},
        {"Greek alpha", 0x391, Qt::NoModifier, "\xce\xb1", 945, 945, 0},
        {"hiragana no", 0x306e, Qt::NoModifier, "\xe3\x81\xae", 12398, 12398, 0},
        {"a character beyond the basic plane", 0, Qt::NoModifier, "\xf0\x9f\x98\x80", 0x1f600, 0x1f600, 0},
        {"text that is no UTF-8 gives its first byte", 0, Qt::NoModifier, "\xe3\x81", -29, -29, 0},
        {"an over-long form is no UTF-8", 0, Qt::NoModifier, "\xc0\xaf", -64, -64, 0},
        {"a lead byte beyond UTF-8's range", 0, Qt::NoModifier, "\xf8\x88\x80\x80", -8, -8, 0},
        {"keypad Enter with Shift", Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier, "\r", -1, -1, 1},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", -3, -3, 1},
        {"F13", Qt::Key_F13, Qt::NoModifier, "", -32, -32, 0},
        {"a key with neither code nor text", Qt::Key_VolumeUp, Qt::NoModifier, "", 0, 0, 0},
        {"no text at all", Qt::Key_Question, Qt::ShiftModifier, nullptr, '?', '?', 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PFi_KeyCodes codes;
        // The assertion ends the test on a refused event, before codes that were perhaps not
        // filled in are compared.
        ASSERT_TRUE(PFi_TranslateKeyEvent(c.qtKey, c.qtModifiers, c.text, false, false, &codes));
        EXPECT_EQ(codes.fCode, c.code);
        EXPECT_EQ(codes.fBaseCharacter, c.base);
        EXPECT_EQ(codes.fModifiers, c.modifiers);
    }
}

TEST(PF_KeyTranslation, ModifierPressesAndRepeatedReleasesAreDropped)
{
    PFi_KeyCodes codes;
    for (int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_AltGr, Qt::Key_CapsLock,
                    Qt::Key_Super_L}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(PFi_TranslateKeyEvent(key, Qt::ShiftModifier, "", false, false, &codes));
        EXPECT_FALSE(PFi_TranslateKeyEvent(key, Qt::NoModifier, "", false, true, &codes));
    }
    // The last two flags are repeat and release. A repeated press passes, and so does a single
    // release; the two flags together are what gets an arrow key dropped.
    EXPECT_FALSE(PFi_TranslateKeyEvent(Qt::Key_Right, Qt::NoModifier, "", true, true, &codes));
    EXPECT_TRUE(PFi_TranslateKeyEvent(Qt::Key_Right, Qt::NoModifier, "", true, false, &codes));
    EXPECT_EQ(codes.fCode, -12);
    EXPECT_TRUE(PFi_TranslateKeyEvent(Qt::Key_Right, Qt::NoModifier, "", false, true, &codes));
}

}  // namespace
