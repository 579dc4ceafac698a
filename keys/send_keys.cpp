#include "keys/send_keys.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "keys/key_events.h"
#include "keys/key_names.h"
#include "keys/repeat_count.h"
#include "platform/keyboard.h"
#include "platform/keyboard_constants.h"
#include "platform/short_string.h"

namespace SendKey32 {

using namespace platform;

CountConversionError::CountConversionError(std::string countText)
    : countText_(std::move(countText)),
      message_("'" + countText_ + "' is not a valid integer value") {}

namespace {

constexpr WORD NoKey = 0xFFFF;
constexpr WORD LeftBraceKeyScan = 0x0100 | VK_OEM_4;   // Shift + the "[{" key
constexpr WORD RightBraceKeyScan = 0x0100 | VK_OEM_6;  // Shift + the "]}" key
// The whole text between the braces, a count included, is cut to this.
constexpr std::size_t KeyNameCapacity = 20;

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

constexpr char UpCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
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
std::optional<std::size_t> BraceForm(KeyString& s, std::size_t i) {
  const char* keys = s.keys;
  // keys[i + 1] is at most the terminating NUL.
  if (keys[i + 1] == '{') {
    Type(s, LeftBraceKeyScan, 1);
    return i + 3;
  }

  const auto* close = static_cast<const char*>(std::memchr(keys + i + 1, '}', s.len - (i + 1)));
  if (close == nullptr) {
    ReleaseOwedModifiers(s);
    ShowKeyError("No Close");
    return std::nullopt;
  }
  const auto j = static_cast<std::size_t>(close - keys);
  // keys[j + 1] is at most the terminating NUL.
  if (keys[j + 1] == '}') {
    Type(s, RightBraceKeyScan, 1);
    return j + 2;
  }

  ShortString<KeyNameCapacity> KeyName;
  for (std::size_t k = i + 1; k < j && !KeyName.Full(); ++k) KeyName.Append(UpCase(keys[k]));

  WORD RepeatCount = 1;
  const std::string_view name = KeyName.View();
  std::string_view keyName = name;
  if (const std::size_t blank = name.find(' '); blank != std::string_view::npos) {
    const std::string_view countText = name.substr(blank + 1);
    const std::optional<std::int32_t> count = ConvertCount(countText);
    if (!count) {
      ReleaseOwedModifiers(s);
      throw CountConversionError(std::string(countText));
    }
    RepeatCount = RepeatCountOf(*count);
    keyName = name.substr(0, blank);
  }

  WORD keyScan;
  if (keyName.size() == 1) {
    keyScan = KeyScanOf(keyName[0]);
    // Reported as the same character outside braces is.
    if (keyScan == NoKey) ShowKeyError("Invalid KeyName");
  } else {
    keyScan = LookupKeyName(keyName);
  }
  if (keyScan != NoKey) Type(s, keyScan, RepeatCount);
  return j + 1;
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
        const std::optional<std::size_t> next = BraceForm(s, i);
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
