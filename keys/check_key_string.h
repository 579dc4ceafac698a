// Reads a key string as SendKeys would, without typing it: for key strings
// that the user gives on the command line, so that a mistake is refused at
// start instead of opening a box at every reading.
#pragma once

#include <string>

namespace SendKey32 {

// "" when SendKeys would type the whole string without a complaint; otherwise
// what is wrong: an unknown key name, a "{" without its "}", a repeat count
// that is not an integer, or a character that no key of the current keyboard
// layout types. The empty string is fine: it types nothing.
std::string CheckKeyString(const char* keys);

}  // namespace SendKey32
