// SendKey32's public operation: types a key string into the focused window.
//
// Most characters type themselves; "+", "^" and "%" hold Shift, Control and
// Alt down for the next key (or, after "(", until ")"); "~" is Enter; braces
// name keys and repeat them: {ENTER}, {F12 3}, {a 3}, {{} and {}} for the
// braces themselves, {+} and so on for the other syntax characters.
#pragma once

#include <exception>
#include <string>

namespace SendKey32 {

// A repeat count that is not an integer, as in {ENTER x}: SendKeys stops at
// once and raises this to its caller.
class CountConversionError : public std::exception {
 public:
  explicit CountConversionError(std::string countText);
  // The count as written, upper-cased: "X" for {ENTER x}.
  const std::string& text() const { return countText_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string countText_;
  std::string message_;
};

// Types keys (NUL-terminated) into the focused window; with wait set, the
// thread's keyboard messages are dispatched after every event. Bad keys are
// reported in a box captioned "SendKeys" and skipped. False for an empty
// string or a "{" without "}"; true otherwise. No modifier is left down when
// it returns or raises CountConversionError.
bool SendKeys(const char* keys, bool wait);

}  // namespace SendKey32
