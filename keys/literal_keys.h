// Typing a text exactly as it stands: no character of it is read as
// key-string syntax, and nothing in it ever opens a box. The hand-off types
// each reading with it, and the user's keys around it with SendKeys.
#pragma once

#include <string_view>

namespace SendKey32 {

// Each character goes by its own key on the current layout, with Shift where
// VkKeyScanA asks for it, as SendKeys types an ordinary character. A character
// that the layout has no such key for (none at all, one that needs Control or
// Alt, or a dead key) goes through the Unicode character input instead:
// Control+Alt is not AltGr everywhere (not under Wine), and a dead key would
// wait for the next key. A byte without a character in Windows-1252, or a
// character the platform cannot type at all, is left out with one line on
// standard error, and the rest is typed. Every key pressed is released.
void TypeText(std::string_view text, bool wait);

}  // namespace SendKey32
