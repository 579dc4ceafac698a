#include "keys/send_keys.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "keys/brace_form.h"
#include "keys/key_events.h"
#include "keys/key_names.h"
#include "keys/repeat_count.h"
#include "platform/keyboard.h"
#include "platform/keyboard_constants.h"

namespace SendKey32 {

using namespace platform;

CountConversionError::CountConversionError(std::string countText)
    : countText_(std::move(countText)),
      message_("'" + countText_ + "' is not a valid integer value") {}

namespace {

constexpr WORD NoKey = 0xFFFF;
constexpr WORD LeftBraceKeyScan = 0x0100 | VK_OEM_4;   // Shift + the "[{" key
constexpr WORD RightBraceKeyScan = 0x0100 | VK_OEM_6;  // Shift + the "]}" key

// The state of one SendKeys call.
struct KeyString {
  const char* keys;
  std::size_t len;
  bool wait;
  bool InParentheses = false;
  bool ShiftDown = false;
  bool ControlDown = false;
  bool AltDown = false;
};

// Sends the key-ups owed by "+", "^" and "%", unless a "(" group keeps them.
void ReleaseModifiers(KeyString& s) {
  if (s.InParentheses) return;
  if (s.ShiftDown) ReleaseKey(VK_SHIFT, s.wait);
  if (s.ControlDown) ReleaseKey(VK_CONTROL, s.wait);
  if (s.AltDown) ReleaseKey(VK_MENU, s.wait);
  s.ShiftDown = false;
  s.ControlDown = false;
  s.AltDown = false;
}

// Closes a "(" group and sends its key-ups; also before SendKeys returns or
// raises, where a modifier left down would turn the user's own typing into
// capitals and short-cuts.
void ReleaseOwedModifiers(KeyString& s) {
  s.InParentheses = false;
  ReleaseModifiers(s);
}

WORD KeyScanOf(char c) {
  return static_cast<WORD>(Keyboard().VkKeyScanA(c));
}

void Type(KeyString& s, WORD keyScan, WORD count) {
  PressKeyScan(keyScan, count, true, s.wait);
  ReleaseModifiers(s);
}

// A character that stands for itself; one no key gives is reported and
// skipped, and the modifiers held stay held for the next key.
void TypeCharacter(KeyString& s, char c) {
  const WORD keyScan = KeyScanOf(c);
  if (keyScan == NoKey) {
    ShowKeyError("Invalid KeyName");
    return;
  }
  Type(s, keyScan, 1);
}

// The brace form that starts at i; where reading goes on, or nothing when the
// call ends here ("{" without "}").
std::optional<std::size_t> TypeBraceForm(KeyString& s, std::size_t i) {
  const BraceForm form = ReadBraceForm(s.keys, s.len, i);
  switch (form.kind) {
    case BraceForm::Kind::LeftBrace:
      Type(s, LeftBraceKeyScan, 1);
      return form.next;
    case BraceForm::Kind::RightBrace:
      Type(s, RightBraceKeyScan, 1);
      return form.next;
    case BraceForm::Kind::Unclosed:
      ReleaseOwedModifiers(s);
      ShowKeyError("No Close");
      return std::nullopt;
    case BraceForm::Kind::Named:
      break;
  }

  WORD RepeatCount = 1;
  if (const std::optional<std::string_view> countText = form.CountText()) {
    const std::optional<std::int32_t> count = ConvertCount(*countText);
    if (!count) {
      ReleaseOwedModifiers(s);
      throw CountConversionError(std::string(*countText));
    }
    RepeatCount = RepeatCountOf(*count);
  }

  const std::string_view keyName = form.Name();
  WORD keyScan;
  if (keyName.size() == 1) {
    keyScan = KeyScanOf(keyName[0]);
    // Reported as the same character outside braces is.
    if (keyScan == NoKey) ShowKeyError("Invalid KeyName");
  } else {
    keyScan = LookupKeyName(keyName);
  }
  if (keyScan != NoKey) Type(s, keyScan, RepeatCount);
  return form.next;
}

}  // namespace

bool SendKeys(const char* keys, bool wait) {
  KeyString s{keys, std::strlen(keys), wait};
  if (s.len == 0) return false;

  std::size_t i = 0;
  while (i < s.len) {
    const char c = keys[i];
    switch (c) {
      case '+':
        s.ShiftDown = true;
        PressKey(VK_SHIFT, 1, false, wait);
        break;
      case '^':
        s.ControlDown = true;
        PressKey(VK_CONTROL, 1, false, wait);
        break;
      case '%':
        s.AltDown = true;
        PressKey(VK_MENU, 1, false, wait);
        break;
      case '(':
        s.InParentheses = true;
        break;
      case ')':
        ReleaseOwedModifiers(s);
        break;
      case '~':
        Type(s, VK_RETURN, 1);
        break;
      case '{': {
        const std::optional<std::size_t> next = TypeBraceForm(s, i);
        if (!next) return false;
        i = *next;
        continue;
      }
      default:
        TypeCharacter(s, c);
    }
    ++i;
  }
  // Also when the string ends inside an open "(" group.
  ReleaseOwedModifiers(s);
  return true;
}

}  // namespace SendKey32
