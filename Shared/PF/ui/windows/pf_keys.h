#pragma once

// The framework's codes for keys that type no character, as key events carry
// them (printable keys carry their character), and its modifier bits.
namespace PF_Key {
constexpr int Return = -1;
constexpr int Escape = -2;
constexpr int Tab = -3;
constexpr int Backspace = -4;
constexpr int Delete = -5;
constexpr int Home = -6;
constexpr int End = -7;
constexpr int PageUp = -8;
constexpr int PageDown = -9;
constexpr int Left = -10;
constexpr int Up = -11;
constexpr int Right = -12;
constexpr int Down = -13;
constexpr int F1 = -20;  // F1 to F20 count down from here
}  // namespace PF_Key

namespace PF_Modifier {
constexpr unsigned int Shift = 1;
constexpr unsigned int Command = 2;  // Ctrl on this desktop
constexpr unsigned int Option = 4;   // Alt
constexpr unsigned int Meta = 8;
}  // namespace PF_Modifier
