// Windows-1252 text as UTF-8, the way a test writes what a window shows. Its
// own table, apart from the one the program types with, so that a fault in
// either shows in the tests.
#pragma once

#include <string>
#include <string_view>

namespace fakes {

// UTF-8 of one UTF-16 unit of the basic multilingual plane.
std::string Utf8FromUnit(char16_t unit);

// Whether Windows-1252 has a character for the byte.
bool HasCharacter(unsigned char byte);

// UTF-8 of the text; a byte without a character in Windows-1252 becomes
// U+FFFD.
std::string Utf8FromAnsi(std::string_view text);

}  // namespace fakes
