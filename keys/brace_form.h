// The brace form of a key string, read once for SendKeys and for the check
// of a key string before it is typed: {{} and {}} for the braces
// themselves, {NAME} or {NAME COUNT} for a named key or a character, and a
// "{" without its "}".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/short_string.h"

namespace SendKey32 {

// The whole text between the braces, a count included, is cut to this.
constexpr std::size_t KeyNameCapacity = 20;

struct BraceForm {
  enum class Kind {
    LeftBrace,   // {{}: the third character is never looked at
    RightBrace,  // {}}
    Named,       // {NAME} or {NAME COUNT}
    Unclosed,    // "{" without "}": the string ends here
  };
  Kind kind = Kind::Unclosed;
  std::size_t next = 0;  // where reading goes on after the form
  // Named: the text between the braces, upper-cased and cut to KeyNameCapacity.
  platform::ShortString<KeyNameCapacity> text;

  // The key's name: the text up to its first blank.
  std::string_view Name() const;
  // The repeat count's text after the first blank; none without a blank.
  std::optional<std::string_view> CountText() const;
};

// Reads the brace form whose "{" is keys[i]; keys holds len characters and a
// terminating NUL.
BraceForm ReadBraceForm(const char* keys, std::size_t len, std::size_t i);

}  // namespace SendKey32
