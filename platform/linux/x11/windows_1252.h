// The program's texts and key strings are Windows-1252 bytes; X11 and Qt speak
// Unicode and keysyms. These conversions bridge the two.
#pragma once

namespace platform::linux_backend {

// The Unicode code point of a Windows-1252 byte; 0 for the five unassigned bytes.
char32_t Windows1252ToUnicode(unsigned char byte);

// The keysym that stands for a code point (Latin-1 and the legacy keysyms of
// the Windows-1252 extras where X11 has them, else the Unicode keysym).
unsigned long UnicodeToKeysym(char32_t codePoint);

// The code point a keysym types; 0 for keysyms that type no character.
char32_t KeysymToUnicode(unsigned long keysym);

}  // namespace platform::linux_backend
