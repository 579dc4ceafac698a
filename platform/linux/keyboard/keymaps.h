// Keymaps compiled with xkbcommon: from the text a compositor sends, and
// from a layout's name. Every keymap the program types by comes from here.
#pragma once

#include <string>
#include <string_view>

#include "platform/linux/keyboard/keymap_ptr.h"

namespace platform::linux_backend {

// XKB text, format v1; nullptr when it is empty or does not compile.
KeymapPtr KeymapFromText(std::string_view text);
// A layout and variant of the system's XKB rules; nullptr when xkbcommon
// knows none of that name.
KeymapPtr KeymapFromNames(const std::string& layout, const std::string& variant);
// The keymap as XKB text, format v1.
std::string KeymapText(xkb_keymap* keymap);
// "de", "de:nodeadkeys": a layout as --layout takes it.
std::string LayoutName(const std::string& layout, const std::string& variant);
// The keysym for a key that zym-usb binds to one character: the Latin-1
// keysym up to U+00FF, above it the Unicode keysym, which every toolkit reads
// back (GTK 3 has no character for some older keysyms of the same
// characters, such as permille for U+2030); 0 for none.
xkb_keysym_t CharacterKeysym(char32_t codePoint);

}  // namespace platform::linux_backend
