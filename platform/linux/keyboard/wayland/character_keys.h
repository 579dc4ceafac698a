// The virtual keyboard's keymap is the program's own to upload: before it goes
// to the compositor, the Windows-1252 characters that no key of the layout
// gives are put on keys that the layout leaves empty (and, when those run
// out, on keys added after its last one), one character a key, so that each
// types with one press and no remapping.
#pragma once

#include <map>
#include <string>

#include "platform/linux/keyboard/key_output.h"

namespace platform::linux_backend {

// The highest key code the output uses for keys of its own.
constexpr XkbKeycode kMaxVirtualKeycode = 1023;

struct CharacterKeys {
  std::string keymapText;                 // the layout with the added keys
  std::map<char32_t, XkbKeycode> keyFor;  // code point -> the key that types it alone
};

// Adds keys to keymapText (XKB text, format v1). Characters for which no
// empty key is left stay without one. When the text does not compile, it is
// returned as it is with no keys.
CharacterKeys AddCharacterKeys(const std::string& keymapText);

}  // namespace platform::linux_backend
