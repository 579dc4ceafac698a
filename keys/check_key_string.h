// Reads a key string as SendKeys would, without typing it: for key strings
// that the user gives on the command line, so that a mistake is refused at
// start, and what a later layout cannot type is left out, instead of
// opening a box at every reading.
#pragma once

#include <string>

namespace SendKey32 {

// "" when SendKeys would type the whole string without a complaint; otherwise
// what is wrong: an unknown key name, a "{" without its "}", a repeat count
// that is not an integer, or a character that no key of the current keyboard
// layout types. The empty string is fine: it types nothing.
std::string CheckKeyString(const char* keys);

// keys without the characters that no key of the current layout types, as
// a character of its own or alone in braces ({x 3}): what SendKeys would
// type of it, without its box for each. The characters left out go into
// *leftOut, each once, in order.
std::string TypeableKeyString(const char* keys, std::string* leftOut);

}  // namespace SendKey32
