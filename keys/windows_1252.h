// The system's ANSI code page, Windows-1252: the character each byte of a
// reading stands for, as the UTF-16 unit that the Unicode character input
// types. Portable: a table, not a call into the platform.
#pragma once

#include <string>

namespace SendKey32 {

// The UTF-16 unit of the byte's character; 0 for the five bytes that have none
// (0x81, 0x8D, 0x8F, 0x90, 0x9D). Every character of the code page lies in the
// basic multilingual plane, so one unit is the whole character.
char16_t Windows1252ToUtf16(unsigned char byte);

// The unit as UTF-8, for messages on standard error.
std::string Utf8Of(char16_t unit);

}  // namespace SendKey32
