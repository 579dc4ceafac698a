// The system's ANSI code page, Windows-1252: the character each byte of a
// text or reading stands for. One table for every platform's code, beside
// the seams; portable, not a call into the platform.
#pragma once

#include <array>
#include <string>

namespace platform {

// The five bytes that stand for no character.
constexpr std::array<unsigned char, 5> kBytesWithoutCharacter = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

// The byte's character as its UTF-16 unit; 0 for kBytesWithoutCharacter.
// Every character of the code page lies in the basic multilingual plane, so
// one unit is the whole character (and its code point).
char16_t Windows1252ToUnicode(unsigned char byte);

// The character as UTF-8, for messages and the Linux backends.
std::string Utf8Of(char32_t codePoint);

}  // namespace platform
