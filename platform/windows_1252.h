// The system's ANSI code page, Windows-1252: the character each byte of a
// text or reading stands for. One table for every platform's code, beside
// the seams; portable, not a call into the platform.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace platform {

// The five bytes that stand for no character.
constexpr std::array<unsigned char, 5> kBytesWithoutCharacter = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

// The byte's character as its UTF-16 unit; 0 for kBytesWithoutCharacter.
// Every character of the code page lies in the basic multilingual plane, so
// one unit is the whole character (and its code point).
char16_t Windows1252ToUnicode(unsigned char byte);

// The character as UTF-8, for messages and the Linux backends.
std::string Utf8Of(char32_t codePoint);

// A text of the code page as UTF-8: for standard error, which a terminal reads
// as UTF-8. A byte without a character becomes U+FFFD.
std::string Utf8FromWindows1252(std::string_view text);

// UTF-8 text (a command line on Linux, the program's own literals) in the
// code page. `refused` is empty when every character has its byte; otherwise
// it names the first that has none ("→", as UTF-8) or the first byte that is
// not UTF-8 ("\xC3"), and `text` holds what came before it.
struct Windows1252Text {
  std::string text;
  std::string refused;
  char32_t refusedCodePoint = 0;  // the refused character's; 0 for a byte that is not UTF-8
};
Windows1252Text Windows1252FromUtf8(std::string_view utf8);

// UTF-8 text in the code page for showing it: the program's own literals,
// which have only characters of it, and a system's message or a path, whose
// characters without a byte become "?".
std::string Ansi(std::string_view utf8);

}  // namespace platform
