#pragma once
// The modifier bits that events, key bindings and menu items carry. On this
// desktop Command is the Ctrl key, Option the Alt key and Control the Meta key.
namespace PF_ModifierKeys {

constexpr unsigned kShift = 1;
constexpr unsigned kCommand = 2;
constexpr unsigned kOption = 4;
constexpr unsigned kControl = 8;
constexpr unsigned kAll = kShift | kCommand | kOption | kControl;

}  // namespace PF_ModifierKeys
