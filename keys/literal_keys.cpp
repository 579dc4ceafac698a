#include "keys/literal_keys.h"

namespace SendKey32 {

// A bare "}" stands for itself and is typed wherever the layout puts it; "{"
// has only its fixed-key form.
std::string LiteralKeys(std::string_view text) {
  std::string keys;
  keys.reserve(text.size() * 3);
  for (char c : text) {
    switch (c) {
      case '+':
      case '^':
      case '%':
      case '~':
      case '(':
      case ')':
        keys += '{';
        keys += c;
        keys += '}';
        break;
      case '{':
        keys += "{{}";
        break;
      case '}':
        // Right after a brace form, "}}" would read as the form {}} and
        // swallow the character before it: an empty group "()" sends
        // nothing and keeps them apart.
        if (!keys.empty() && keys.back() == '}') keys += "()";
        keys += c;
        break;
      default:
        keys += c;
    }
  }
  return keys;
}

}  // namespace SendKey32
