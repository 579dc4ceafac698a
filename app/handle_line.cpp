// The hand-off of one line: a reading is one character, the decimal comma and
// up to two decimals. Its value is shown in the panel and the application
// title and typed, followed by Enter, into the focused application.
#include <string>
#include <string_view>

#include "app/zym_usb.h"
#include "keys/send_keys.h"

namespace ZYM_USB {
namespace {
constexpr std::size_t ValueLength = 4;

// Control characters would press Control combinations, and a NUL would cut
// the key string: such a value is line noise, not a reading.
bool HoldsControlCharacter(std::string_view value) {
  for (char c : value) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) return true;
  }
  return false;
}

// The bytes come from outside: every character is typed as itself, never
// read as a modifier, a group or a brace form. The "~" appended after is the
// only Enter. A bare "}" stands for itself and is typed wherever the layout
// puts it; "{" has only its fixed-key form.
std::string LiteralKeys(std::string_view value) {
  std::string keys;
  for (char c : value) {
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
}  // namespace

void TUSBThread::HandleLine() {
  if (LineBuffer.Length() < 2 || LineBuffer[1] != ',') return;
  LineBuffer.Truncate(ValueLength);
  const std::string value(LineBuffer.View());
  if (HoldsControlCharacter(value)) return;

  Form1->Panel1.SetCaption((value + " m/s").c_str());
  platform::App().SetTitle((" " + value + " m/s").c_str());
  const std::string keys = LiteralKeys(value) + "~";
  SendKey32::SendKeys(keys.c_str(), true);
}

}  // namespace ZYM_USB
